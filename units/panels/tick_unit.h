// CTickUnit, the trade detail list "分时成交明细" of one security: every trade
// of the day (time, price, volume, trade count or open-interest change, the
// buy/sell mark), newest at the bottom. Starts with the latest page, reaches
// back a page at a time on Page Up, grows with the pushed quotes, follows the
// intraday chart's cursor and the replay, and writes the loaded trades to a
// text file. Styles 300 (the full page of column groups) and 301 (the narrow
// list under the quote panel). UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pages/unit.h"
#include "net/series_records.h"

inline constexpr int TICK_BIG = 300;
inline constexpr int TICK_SMALL = 301;
// Trades of one page of the server's answers.
inline constexpr int kTickPageTicks = 180;

// The keys of the trade lists (the trade detail and the tick-by-tick list):
// Esc leaves the full page (the small list leaves it to its page), Up and
// Page Up page back, Down and Page Down forward (the small list leaves the
// page keys to its page; Ctrl+Up and Ctrl+Down are taken and do nothing).
// The unit's answer, or -1 for a key that is not the lists' own.
int TradeListKey(int style, unsigned key, CWnd* owner, const std::function<void()>& pageUp,
                 const std::function<void()>& pageDown);

struct quote_record;
struct security_record;
struct ds_time_record;
// The trade a pushed quote adds: its minute (the extended market's clock
// for an extended security), price and the volume since *lastVolume (the
// amount in 10,000s for an index); *lastVolume takes the new total. A total
// that went back (a corrected or replayed push) adds a trade of 0, never a
// negative volume.
tick_record PushedTrade(const security_record* s, const quote_record& q, bool isDs, const ds_time_record* dsMarketSlot, bool isIndex,
                        int decimals, int* lastVolume);

class CTickUnit : public CUnit {
public:
  explicit CTickUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Starts the text export of every loaded trade into path (GBK text, CR LF
  // lines), paging back until a trade at or before coverMinute is loaded or
  // the server has nothing older. The file is written atomically once the
  // list is complete, and only then is the user asked whether to open it.
  // Returns 1 when the export started (or was written at once), 0 when it
  // was refused (no security, a path of 260 bytes or more: the user is told).
  int ExportToFile(const char* path, int mode, int coverMinute);
  // Loads the list: from the current answer (fromAnswer) or by sending the
  // first request (sendRequest); offline today's list comes from the tick cache.
  void LoadTicks(int fromAnswer, int sendRequest);
  // The list drawn into dc (the unit's size).
  void DrawAll(CDC* dc);
  security_record* Current();
  // Futures trade nature of a volume and its flags ("多开", "空平" ...).
  static const char* FuturesTradeNature(int volume, int flags);

  int replaying = 0;
  short replayMinute = 0;
  int visibleCount = 0;
  int totalCount = 0;
  int firstShown = 0;
  int lastShown = -1;
  int pageSize = 0;
  int appended = 0;
  int lastVolume = 0;
  int lastCount = 0;
  float lastPrice = 0;
  int syncMinute = -1;
  int answered = 0;
  int pending = 0;
  int exhausted = 0;
  quote_record quote{};
  std::vector<tick_record> buffer;   // oldest first
  int exportPending = 0;
  std::string exportPath;
  int exportMode = 0;
  int coverUntil = 0;
  int requestsSent = 0;
  // A past day's previous close (the colour reference), set by the window of that day.
  float pastPrevClose = 0;

  // Rows drawn in the last paint: record index and the row's top.
  struct drawn_row {
    int index, x, y;
  };
  std::vector<drawn_row> drawnRows;
  // Requests the next older page (pending = 1); 0 when none may be sent now.
  int RequestOlder();
  int IsToday() const;

private:
  void Paint();
  void OnFirstAnswer();
  void OnOlderAnswer(int sub);
  void PageUp();
  void PageDown();
  void OnPushed(int stockNumber);
  void SyncTime(int minute);
  void ReplayTime(int minute);
  void ContinueExport();
  void WriteExportFile();
  void SendFirst(security_record* s);
  void RemoveInvalid(std::vector<tick_record>& v);
  int FirstPageCount() const;
  int ShowsCount(const security_record* s, const tick_record& t) const;
  void DrawRows(CDC* dc, security_record* s, int groupWidth, int y0, int rows, int from, int to, int W);

  char m_code[9] = {};
  int m_market = -1;
  int m_isDs = 0;
};

CUnit* CreateTickUnit(const unit_create_info* info);
