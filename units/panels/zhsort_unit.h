// CZhsortUnit, the comprehensive ranking panel: up to nine ranking lists of
// one list type (risers, fallers, amplitude, N-minute speed up and down,
// volume ratio, order ratio from the top and the bottom, amount) in a grid of
// cells under the title "综合排名 - %s". Online the server ranks (1205/1343,
// 9225 for an extended market, answer sub-request 8); offline the unit ranks
// the list type's securities from the quotes it holds. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/series_records.h"
#include "pages/unit.h"

// The ranking unit's own messages (host to unit).
enum : UINT { UM_RANK_RETITLE = 200, UM_RANK_RELOAD = 203, UM_RANK_REQUEST = 5112 };
// The host timer that refreshes the lists, and the settings command.
inline constexpr UINT kRankTimerId = 26214;
inline constexpr UINT kRankSettingsCommand = 33647;
// 7654321 marks a missing ranking value; such entries sort after all others.
inline constexpr float kNoRankValue = 7654321.0f;

// The default mode of new units (user.ini [Other] ZHSortStyle), 0..2, and
// the shell's hook that keeps the setting when a window changes it.
extern int g_ZhSortStyle;
extern void (*g_ZhSortStyleChanged)(int mode);

// One server list as the unit keeps it: up to 20 entries, price and value.
struct rank_list_record {
  std::int32_t count = 0;
  std::uint8_t market[20] = {};
  char code[20][7] = {};
  float price[20] = {};
  float value[20] = {};
};

// The title of each kind ("今日涨幅排名" ...; 3 and 4 with N = g_SpeedMinutes).
// With premium quotes on and a home list, 6 and 7 are the turnover lists.
void FillRankTitles(std::string titles[9], int extended);
// The name of a home list type ("深沪Ａ股" ...), empty for other values.
const char* RankListTypeName(int listType);

class CZhsortUnit : public CUnit {
public:
  explicit CZhsortUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetMode(int mode);
  int* GetItemOrder() { return itemOrder; }
  void SetItemOrder(const int order[9]);
  // The rows (2 or 3), the order text (nine digits) and the list type to save in a layout.
  void GetLayoutText(int* rows, std::string* order, int* listType) const;
  // The stock number of the selected row, -1 for none.
  int GetCurrentStock();

  // Pieces of the behaviour (also the tests' handles).
  void SetLayout(int mode);
  int NextVisibleSlot(int slot, int count, int forwards) const;
  int HitTestCell(int x, int y) const;
  float RankValue(int key, int stockNo) const;
  void SortStockList(int key, int descending);
  void RankLocally();
  void Draw(CDC* dc);

  int iconX = 0;
  int listLoaded = 0;
  int extended = 0;
  std::int16_t slotVisible[9] = {};
  int rows = 3, columns = 3;
  int entriesPerCell = 6;
  int rowHeight = 20;
  int itemOrder[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  int listType = 6;
  std::string titles[9];
  RECT cells[9] = {};
  std::vector<std::int16_t> stockList;
  std::int16_t localLists[9][20];
  rank_list_record serverLists[9];
  int countWanted = 20;
  int selection = 0;
  int drawItems = 1;
  int timerPass = 0;
  int mode = 1;
  int requestsSent = 0;
  int inRankWindow = 0;   // the ranking window's unit: no settings icon

private:
  void Paint();
  void Request();
  void OnAnswer();
  void DrawItem(CDC* dc, int slot, int kind);
  void ShowMenu(int x, int y, int withOptions);
  void ReloadStockList();
  const security_record* ServerEntry(int kind, int row) const;
};

CUnit* CreateZhsortUnit(const unit_create_info* info);
