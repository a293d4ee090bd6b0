// The interval statistics: the engine, the value texts and the entry.
#include "units/zst/interval_stats.h"

#include <utility>

int g_BigVol = 500;
int g_IntervalStatTab = 0;

namespace {
std::function<int(const interval_stat_args&)>& Runner() {
  static std::function<int(const interval_stat_args&)> r;
  return r;
}
}  // namespace

void SetIntervalStatRunner(std::function<int(const interval_stat_args&)> runner) { Runner() = std::move(runner); }

int RunIntervalStatDlg(CZstUnit* owner, int stockNo, int date, int endDay, int endMinute, int startDay,
                       int startMinute) {
  interval_stat_args a;
  a.owner = owner;
  a.stockNo = stockNo;
  a.date = date;
  a.endDay = endDay;
  a.endMinute = endMinute;
  a.startDay = startDay;
  a.startMinute = startMinute;
  if (Runner()) return Runner()(a);
  return 0;
}
