// CZlgjtUnit, the premium panel of the main-force money of one security,
// in two forms: the trajectory ("主力轨迹图", ZLGJT_UNIT: average main-force
// buys and sells and the cumulative net volume over the long period, the
// short period and the day) and the wind vane ("主力风向标", ZLFXB_UNIT:
// dials of active buying against selling and of main-force buying against
// selling over the same three horizons, with their volumes below). Both
// read the day statistics of the security (CStockTable::ReadPkDayStats,
// today's item refreshed from the premium statistics of request 1395) and
// follow the analysis chart's cursor to a past day. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pages/unit.h"

class CTipCtrl;

// user.ini [DDESUP] ShortPeriod and LongPeriod as the shell read them (days).
extern int g_DdeShortPeriod, g_DdeLongPeriod;
// The edition hides the maker's service offers (the right-E notice).
extern int g_HideServiceOffers;

// One day of the computed rows: value 0 the date, 1..12 as the mode says.
struct zlgjt_row {
  std::int32_t date = 0;
  float v[31] = {};
};

// The rows of the items (120-byte day statistics items, oldest first):
// mode 1 [1] [2] average main-force buys and sells of the long window, [3]
// their net sum, [4]..[6] the same of the short window, [7]..[9] the day;
// mode 2 [1]..[4] sums of active buys, active sells, main-force buys and
// sells over the long window, [5]..[8] the short window, [9]..[12] the day.
// A window is the item and the ones before it, at most the period's count;
// averages divide by the items actually in it. Periods below 1 count as 1.
std::vector<zlgjt_row> ComputeZlgjtRows(const unsigned char* items, int count, int mode, int shortDays,
                                        int longDays);
// The row shown for a cursor date: the first not dated before it, else the
// last; -1 without rows.
int ZlgjtDisplayedRow(const std::vector<zlgjt_row>& rows, int cursorDate);
// The dial's share of the buy side: a^3 / (a^3 + b^3), 0.5 when that sum is below 1.
double ZlgjtBuyShare(double a, double b);

class CZlgjtUnit : public CUnit {
public:
  static constexpr int kNoCursor = 99999999;
  static constexpr UINT kTipId = 207;

  explicit CZlgjtUnit(const unit_create_info* info);
  ~CZlgjtUnit() override;
  // 1 for the trajectory, 2 for the wind vane (returns 1); anything else
  // leaves the unit without a mode (returns 0).
  int SetMode(int m);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The premium answer parsed (answered) or the request sent (request, when
  // online); then the items read again and the rows computed. Nothing
  // without the right E or an area.
  void Reload(int answered, int request);
  void Draw(CDC* dc);
  // The tooltip text of the help icon, UTF-8.
  std::string HelpText() const;

  int mode = 0;
  int longPeriod = 60, shortPeriod = 10;
  int cursorDate = kNoCursor;
  int displayedDate = 0;
  std::vector<unsigned char> items;   // 120 bytes an item
  int itemCount = 0;
  std::vector<zlgjt_row> rows;
  int computed = 0;
  RECT helpRect{};
  int requestsSent = 0;
  int tipShown = 0;

private:
  void Paint();
  void TakePeriods();
  void DrawTrajectory(CDC* dc, const zlgjt_row& r);
  void DrawWindVane(CDC* dc, const zlgjt_row& r);
  void DrawHelpIcon(CDC* dc);
  void OnMouseMove(int x, int y);
  void HideTip();
  CTipCtrl* m_tip = nullptr;
};

CUnit* CreateZlgjtUnit(const unit_create_info* info);   // type 50 gets mode 1, 51 mode 2
