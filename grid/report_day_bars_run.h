// The day-file pass of the interval reports (区间分析报表, 热门板块分析 over a
// past interval): every security of a list read from its local day file on
// the screening workers, over a copy of the market taken on the user-interface
// thread. Results go by list position, so any number of workers gives what
// one thread gives.
#pragma once
#include <cstdint>
#include <functional>

#include "data/bar_record.h"

struct security_record;

struct report_day_bars_options {
  int adjust = 0;    // 1: bars adjusted forward for capital changes
  // YYYYMMDD: only the bars up to this date, adjusted among themselves (a
  // capital change after it leaves them as they traded); 0: all of them.
  int end = 0;
  int workers = 0;   // 0: the screening default; 1: this thread only
  // Polled on the calling thread while the workers run; false cancels.
  std::function<bool(int done, int total)> poll;
};

// The newest day bars a security is read with (about forty years of trading days).
inline constexpr int kReportMaxDayBars = 10000;

// UI thread. Calls work(i, security, bars, n) once for each i < count whose
// stock number is below 10000 and known to the table, on a worker thread
// (without a formula engine or with workers 1: on this thread), with the
// security's day bars oldest first and today's bar from its quote (n may be
// 0). work writes only what belongs to position i. Returns the number of
// leading positions done (count unless cancelled).
int RunOverDayBars(const std::int16_t* stocks, int count, const report_day_bars_options& options,
                   const std::function<void(int i, const security_record& s, const bar_record* bars, int n)>& work);

// The number of workers the reports use (0: the screening default). Tests set 1 or more.
void SetReportDayBarsWorkers(int workers);
int ReportDayBarsWorkers();
