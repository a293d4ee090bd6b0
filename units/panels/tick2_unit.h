// CTick2Unit, the tick-by-tick trade list "逐笔成交明细" of one security from
// the premium quotes: every single trade of the day to the second, newest at
// the bottom; Page Up reaches back to older trades, a one-second poll brings
// the new ones. Trades of one second are numbered, a dotted line separates
// the minutes, a mark shows each price step. Styles 300 (the full page of
// column groups) and 301 (the narrow list under the quote panel). Without
// premium quotes the list shows a notice. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/series_records.h"
#include "pages/unit.h"

// The notice of a list without premium quotes.
inline constexpr const char* kTick2Notice = "逐笔成交明细需要Level2行情";
// Trades asked for with an older or a newer page.
inline constexpr int kTick2Page = 1800;

class CTick2Unit : public CUnit {
public:
  explicit CTick2Unit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Loads the list: from the current answer or by sending the first request.
  void LoadTicks(int fromAnswer, int sendRequest);
  // The same-second numbers and price steps of the buffer.
  void BuildRowMarks();
  // The list drawn into dc (the unit's size).
  void DrawAll(CDC* dc);
  // Trades of the first request (180 on the full page, 30 / 15 / 40 in the narrow list by the screen height).
  int FirstPageCount() const;
  // Writes every loaded trade into path (GBK text, CR LF lines) atomically and
  // only then asks whether to open it. 0 when refused (no security, no trades,
  // a path of 260 bytes or more) or the file could not be written (the user is told).
  int ExportToFile(const char* path);
  security_record* Current();
  // Seconds of the day of a record.
  static int SecondsOf(const tick_by_tick_record& t) { return (int)(std::uint16_t)t.time + 21600; }

  int visibleCount = 0;
  int totalCount = 0;
  int firstShown = 0;
  int lastShown = -1;
  int pageSize = 0;
  int answered = 0;
  int pending = 0;
  int exhausted = 0;
  int olderWanted = 0;   // Page Up at the top while another request was out
  std::uint32_t nextSequence = 0;
  std::uint32_t latestSequence = 0;
  quote_record quote{};
  std::vector<tick_by_tick_record> buffer;   // oldest first
  std::vector<int> sameSecond;
  std::vector<std::uint8_t> priceSteps;
  int requestsSent = 0;
  int lastSub = -1;   // the sub-request of the last request sent
  // Rows drawn in the last paint: record index, the row's group x and top.
  struct drawn_row {
    int index, x, y;
  };
  std::vector<drawn_row> drawnRows;
  int noticeShown = 0;

private:
  void Paint();
  int Send(int sub);
  void OnAnswer(int sub);
  void TakeAnswer(int sub);
  void OnTimer();
  void PageUp();
  void PageDown();
  int Parse(std::vector<tick_by_tick_record>& out, std::uint32_t* sequence);
  void DrawRows(CDC* dc, security_record* s, int groupWidth, int y0, int rows, int from, int to, int W);

  char m_code[9] = {};
  int m_market = -1;
};

CUnit* CreateTick2Unit(const unit_create_info* info);
