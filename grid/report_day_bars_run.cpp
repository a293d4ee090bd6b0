// The interval reports' day-file pass on the screening workers.
#include "grid/report_day_bars_run.h"

#include <algorithm>
#include <vector>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "formula/screen_data.h"
#include "formula/screen_runner.h"

namespace {

int g_reportWorkers = 0;

}  // namespace

// A negative number counts as 0, which leaves the choice to the screening default.
void SetReportDayBarsWorkers(int workers) { g_reportWorkers = std::max(0, workers); }
int ReportDayBarsWorkers() { return g_reportWorkers; }

// The market copy is taken first, on the calling thread; one() then handles a single position from
// that copy, either on the workers or in the plain loop below.
int RunOverDayBars(const std::int16_t* stocks, int count, const report_day_bars_options& options,
                   const std::function<void(int, const security_record&, const bar_record*, int)>& work) {
  if (!stocks || count <= 0 || !work) return 0;
  CScreenSnapshot snap;
  snap.Take(stocks, count);
  auto one = [&](int i, std::vector<bar_record>* buffer) {
    // A position skipped here or below gets no call of work, so its result stays as the caller
    // prepared it.
    if (stocks[i] < 0 || stocks[i] >= 10000) return;
    const screen_security* s = snap.Find(stocks[i]);
    if (!s) return;
    buffer->resize((std::size_t)kReportMaxDayBars);
    bar_record* bars = buffer->data();
    const int adjust = options.adjust ? 1 : 0;
    // With an end date the bars are read unadjusted and adjusted only after the cut, so later
    // capital changes cannot alter them.
    int n = std::clamp(snap.DayBars(*s, bars, kReportMaxDayBars, options.end > 0 ? 0 : adjust), 0, kReportMaxDayBars);
    if (options.end > 0) {
      while (n > 0 && bars[n - 1].date > options.end) --n;
      // The capital-change table was loaded with the copy; the workers only read it.
      if (n > 0 && adjust && !IsIndexSecurity(&s->sec) && g_StockTable)
        g_StockTable->Gbbq()->AdjustBars(&s->sec, bars, 0, n - 1, n, adjust, 4);
    }
    work(i, s->sec, bars, n);
  };
  const int workers = options.workers;
  if (g_CalcInterface && workers != 1) {
    screen_run_options ro;
    ro.workers = workers;
    ro.poll = options.poll;
    ro.patterns = false;
    return RunScreenWorkers(*g_CalcInterface, snap, count, [&](CScreenContext&, int i) {
      // Each worker reuses its own buffer, so bars are valid only during the call of work.
      thread_local std::vector<bar_record> buffer;
      one(i, &buffer);
    }, ro);
  }
  std::vector<bar_record> buffer;
  for (int i = 0; i < count; ++i) {
    // Polled at every tenth position; a cancel at 20 returns 20, with positions 0 to 19 done.
    if (options.poll && i % 10 == 0 && !options.poll(i, count)) return i;
    one(i, &buffer);
  }
  return count;
}
