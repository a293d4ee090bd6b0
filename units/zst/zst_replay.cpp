// The intraday chart's replay: the position moves over today's minutes (and,
// in the multi-day view, over the earlier days first) while the dialog plays.
#include <algorithm>

#include "common/globals.h"
#include "units/zst/replay_dlg.h"
#include "units/zst/zst_unit.h"

namespace {

void Redraw(CZstUnit& u) {
  if (u.style == 1) {
    u.BuildCalcRecords();
    u.m_indLayer.SetData(u.m_calcRecords.data(), u.m_calcCount, u.security);
  }
  u.RecalcRanges();
  u.ProcessMsg(WM_PAINT, 0, 0);
}

// The date of day index `day` of the multi-day view (the last one is today).
int DayDate(const CZstUnit& u, int day) {
  if (day >= u.m_dayCount) return u.date ? u.date : g_ListDate;
  return day >= 0 && day < kZstMaxDays ? u.m_earlierDate[day] : 0;
}

// The clock minute of record k of a day of the view, -1 when there is none.
int RecordMinute(const CZstUnit& u, int day, int k) {
  const std::vector<minute_record>* v = nullptr;
  if (day >= u.m_dayCount) v = &u.m_today;
  else if (day >= 0 && day < kZstMaxDays) v = &u.m_earlier[day];
  if (!v || k < 0 || k >= (int)v->size()) return -1;
  return (*v)[(size_t)k].minute;
}

}  // namespace

int ZstSetReplay(CZstUnit& u, int on) {
  if (on == 1 && u.m_minuteCount <= 0) return 0;
  if (on == 1) {
    u.m_cursorOn = 0;
    u.m_shownCount = u.m_multiDay ? 1 - u.m_dayCount * u.m_dayMinutes : 1;
  } else {
    u.m_shownCount = u.m_minuteCount;
  }
  u.m_replayOn = on == 1 ? 1 : 0;
  Redraw(u);
  return 1;
}

int ZstReplayStep(CZstUnit& u, int step) {
  if (!u.m_replayOn && !ZstSetReplay(u, 1)) return 1;
  const int dayMinutes = std::max(1, u.m_dayMinutes);
  const int base = u.m_multiDay ? u.m_dayCount * dayMinutes : 0;
  const int first = 1 - base;
  int dayBefore = -1;
  if (u.m_multiDay) {
    const int p = std::max(0, u.m_shownCount + base - 1);
    dayBefore = p / dayMinutes;
    if (p % dayMinutes == 0 && u.owner)
      u.owner->SendMessage(UM_UNIT_DATE_NOTIFY, (WPARAM)DayDate(u, dayBefore), 0);
  }
  int& shown = u.m_shownCount;
  switch (step) {
    case 0: shown = first; break;
    case 1: shown = std::max(first, shown - 10); break;
    case 2: shown = std::max(first, std::min(u.m_minuteCount, shown + 10)); break;
    case 3: shown = u.m_minuteCount; break;
    case 4: shown = std::max(first, std::min(u.m_minuteCount, shown + 1)); break;
    default: break;
  }
  Redraw(u);
  int day = u.m_dayCount, m = shown;
  if (u.m_multiDay) {
    const int p = std::max(0, shown + base - 1);
    day = p / dayMinutes;
    m = p % dayMinutes + 1;
    if (day != dayBefore && u.owner) u.owner->SendMessage(UM_UNIT_DATE_NOTIFY, (WPARAM)DayDate(u, day), 0);
  }
  if (m > 0 && u.owner) {
    const int clock = RecordMinute(u, day, m - 1);
    if (clock >= 0) u.owner->SendMessage(UM_UNIT_NOTIFY, 2, (LPARAM)clock);
  }
  return 1;
}
