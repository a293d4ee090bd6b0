// CKlistUnit, the daily-bar report "日线报表" of one security: its recent day
// bars with date and weekday, open, high, low, close, change, change in
// percent, amplitude, volume, amount and (not for indexes) turnover, in
// blocks of 700 pixels side by side. The standard page makes it in place of
// its trade list when F1 was given on an analysis page. Loaded once per
// request (from the server, the day cache or, offline, the local day file);
// no live updates. UI thread only.
#pragma once
#include <vector>

#include "data/bar_record.h"
#include "units/zst/table_unit.h"

inline constexpr int kKlistMaxBars = 1024;

class CKlistUnit : public CTableUnit {
public:
  explicit CKlistUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawAll(CDC* dc);
  // The bars a request asks for: 140 per step of the connection setting (140..560).
  static int PageSize();

  std::vector<bar_record> bars = std::vector<bar_record>((size_t)kKlistMaxBars);   // oldest first
  int rowCount = 0;   // bars of the table; -1 when the connection refused the request
  int first = 0, last = -1, rows = 0;
  int requestsSent = 0;
  struct drawn_row {
    int index, x, y;
  };
  std::vector<drawn_row> drawnRows;
  // The column units of the table: 11 for an index (no turnover), else 12.
  int ColumnUnits() const { return isIndex ? 11 : 12; }

private:
  void Load(int parse, int request);
  void Paint();
  void DrawRow(CDC* dc, const security_record* s, int i, int X, int y);
};

CUnit* CreateKlistUnit(const unit_create_info* info);
