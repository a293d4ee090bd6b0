// CFsbUnit, the per-minute trade table "每分钟成交" of one security for today
// or a past day: per trading minute its time, price, change, change in
// percent, average price and volume (indexes: the amount). Today the last row
// is rebuilt from the quote whenever the volume grows, and a row is added as a
// new minute begins. Styles 500 (the full table of blocks) and 501 (the
// narrow list). UI thread only.
#pragma once
#include <vector>

#include "net/series_records.h"
#include "units/zst/table_unit.h"

inline constexpr int FSB_BIG = 500;
inline constexpr int FSB_SMALL = 501;
inline constexpr int kFsbMaxMinutes = 1500;

class CFsbUnit : public CTableUnit {
public:
  explicit CFsbUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawAll(CDC* dc);
  // Rebuilds the live minute (minute count - 1) from the quote. Nothing while
  // no minute has begun (count below 1); the minute is never past the 1,500th.
  void BuildLiveMinute();
  // The clock's trade minute of the day (1 .. total, 0 before the open).
  int NowMinute() const;

  quote_record quote{};
  std::vector<minute_record> minutes = std::vector<minute_record>((size_t)kFsbMaxMinutes);
  int minuteCount = 0;
  int first = 0, last = -1, rows = 0, rowCount = 0;
  std::uint32_t baseline = 0;
  int answered = 0;
  int requestsSent = 0;
  struct drawn_row {
    int index, x, y;
  };
  std::vector<drawn_row> drawnRows;

private:
  void Load(int parse, int request);
  void Prepare(int n);
  void OnLiveUpdate();
  void Paint();
  int RowMinute(int i);
};

CUnit* CreateFsbUnit(const unit_create_info* info);
