// CPeriodStatUnit, the figures of one day bar in the history-day window
// ("数值" tab): prices, volume and amount, the change against the previous
// bar, the turnover and the share capital in effect on that day. It asks the
// server nothing: the analysis chart leaves the day's bar and the previous
// close in g_HisDayBar / g_HisDayPrevClose before the window opens and at
// each PageUp / PageDown. UI thread only.
#pragma once
#include "data/bar_record.h"
#include "pages/unit.h"

extern bar_record g_HisDayBar;
extern float g_HisDayPrevClose;   // the previous bar's close, 0 for the first bar

class CPeriodStatUnit : public CUnit {
public:
  explicit CPeriodStatUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The capital in effect on the unit's date (today's list date for 0).
  void LoadCapital();
  void Draw(CDC* dc) const;

  float tradableCapital = 0;   // 10,000 shares
  float totalCapital = 0;
};
