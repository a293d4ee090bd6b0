// CMmpUnit, the detailed bid/ask table "详细买卖盘" of one security: per trade
// its time, price, volume and side with the five best asks and bids as they
// stood at that trade. The newest trades come first; Up past the oldest row
// asks the server for the next older page of 20. Today every pushed quote
// with new volume adds a row. Indexes have no book: the unit says so.
// Styles 700 (the full table) and 701 (the narrow panel). UI thread only.
#pragma once
#include <string>
#include <vector>

#include "net/series_records.h"
#include "units/zst/table_unit.h"

inline constexpr int MMP_BIG = 700;
inline constexpr int MMP_SMALL = 701;
inline constexpr int kMmpPage = 20;     // the most records of one answer
inline constexpr int kMmpRoom = 100;    // rows kept free behind a load for pushes

class CMmpUnit : public CTableUnit {
public:
  explicit CMmpUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawAll(CDC* dc);
  // A volume in at most 7 characters: "%d" below 10,000, "%7.1fW" of ten
  // thousands below 100,000, whole "%6dW" above.
  static std::string FormatVolumeW(int v);
  // The previous close of a past day (the colour reference), given by the
  // window that shows the day.
  void SetPastPrevClose(float prevClose);

  quote_record quote{};
  std::vector<book_snapshot> records;   // oldest first; time = clock minute, value = side
  int first = 0, last = -1, rows = 0;
  int appended = 0;
  std::uint32_t baseline = 0;
  int answered = 0, pending = 0, noMore = 0;
  int requestsSent = 0;
  struct drawn_row {
    int index, x, y;
  };
  std::vector<drawn_row> drawnRows;
  int Count() const { return (int)records.size(); }

private:
  void Load(int parse, int request);
  void OnPushed(int stockNumber);
  void OnOlderPage(int sub);
  LRESULT OnKey(WPARAM key, LPARAM lParam);
  void Paint();
  void DrawLevelPair(CDC* dc, int y, int askX, int bidX, const book_snapshot& r, int level, int W);
  void DrawSmall(CDC* dc, int h, int W);
  void DrawBig(CDC* dc, const security_record* s, int h, int W);
  // Decodes one page of at most 20 records; the count taken.
  int ParsePage(const security_record* s, bool pastDay, book_snapshot* out);

  float m_pastPrevClose = 0;
};

CUnit* CreateMmpUnit(const unit_create_info* info);
