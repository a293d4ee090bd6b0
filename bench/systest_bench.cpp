// The trading-system test over many securities: the moving-average system
// (5, 20) over 5,000 securities of 1,000 day bars each, end to end (the copy
// of the market, the day file reads, the formula, the trades and the whole
// evaluation with fees, drawdown and the trade records) on 1 and 8 workers;
// and the best-parameter search of its two parameters over 10 x 10 values
// (100 runs) over 100 securities, on 1 and 8 workers. The baseline in the
// same binary is a hand-written single-threaded loop over the same files:
// the two averages, their crossings and one return per trade, no fees and no
// drawdown. The figures to read: the 8-worker times (goals: under 150 ms and
// under 100 ms), and the search's ratio of 1 to 8 workers (goal: 4x); the
// search of one security shows its combinations shared by the workers.
// SYSTEST_BENCH_FILES=n writes fewer files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/systest_eval.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "bench/day_file_market.h"
#include "tests/data/stock_table_fixture.h"

namespace {

constexpr int kBars = 1000;

using Market = bench::DayFileMarket;

Market& TheMarket() {
  static Market m(kBars, "SYSTEST_BENCH_FILES");
  return m;
}

using bench::ProcessCpuMs;


// The baseline: fread each file, the 5- and 20-bar averages by running sums,
// buy on the upward crossing, sell on the downward one, one return per trade.
double HandLoop(const std::vector<std::string>& paths, int shortN, int longN) {
  std::vector<day_file_record> buf(kBars + 1);
  std::vector<double> close(kBars + 1);
  double total = 0;
  for (const std::string& p : paths) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) continue;
    const int n = (int)std::fread(buf.data(), sizeof(day_file_record), buf.size(), f);
    std::fclose(f);
    for (int i = 0; i < n; ++i) close[(std::size_t)i] = buf[(std::size_t)i].close / 100.0;
    double ss = 0, sl = 0, entry = 0;
    bool prevAbove = false, held = false;
    for (int i = 0; i < n; ++i) {
      ss += close[(std::size_t)i];
      sl += close[(std::size_t)i];
      if (i >= shortN) ss -= close[(std::size_t)(i - shortN)];
      if (i >= longN) sl -= close[(std::size_t)(i - longN)];
      if (i + 1 < longN) continue;
      const bool above = ss / shortN > sl / longN;
      if (i + 1 > longN && above != prevAbove) {
        if (above && !held) entry = close[(std::size_t)i], held = true;
        else if (!above && held) total += close[(std::size_t)i] / entry - 1, held = false;
      }
      prevAbove = above;
    }
  }
  return total;
}

systest_settings Settings(long formula) {
  systest_settings st;
  st.formula = formula;
  st.fromDate = 20200101;
  st.toDate = 99991231;
  st.params[0] = 5;
  st.params[1] = 20;
  return st;
}

void BM_HandLoop(benchmark::State& state) {
  Market& m = TheMarket();
  double total = 0;
  for (auto _ : state) benchmark::DoNotOptimize(total = HandLoop(m.paths, 5, 20));
  state.counters["total_return"] = total;
}
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemTest(benchmark::State& state) {
  Market& m = TheMarket();
  const systest_settings st = Settings(g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA"));
  screen_run_options o;
  o.workers = (int)state.range(0);
  systest_run_result out;
  std::string msg;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state)
    RunSystemTest(*g_CalcInterface, st, m.scope.data(), (int)m.scope.size(), &out, o, &msg);
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (double)state.iterations();
  int trades = 0;
  for (const auto& r : out.rows) trades += r.eval.trades;
  state.counters["trades"] = trades;
}
BENCHMARK(BM_SystemTest)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The best-parameter search of the MA system over its two parameters
// (3..max0 by 1, 15..max1 by 5) and the first count securities.
void RunSearch(benchmark::State& state, int max0, int max1, int count) {
  Market& m = TheMarket();
  const long formula = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA");
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, formula);
  info->params[0].minValue = 3, info->params[0].maxValue = max0, info->params[0].step = 1;
  info->params[1].minValue = 15, info->params[1].maxValue = max1, info->params[1].step = 5;
  systest_settings st = Settings(formula);
  st.search = true;
  screen_run_options o;
  o.workers = (int)state.range(0);
  systest_run_result out;
  std::string msg;
  count = std::min<int>(count, (int)m.scope.size());
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) RunSystemTest(*g_CalcInterface, st, m.scope.data(), count, &out, o, &msg);
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (double)state.iterations();
  state.counters["combinations"] = (double)out.sums.size();
}

void BM_Search(benchmark::State& state) { RunSearch(state, 12, 60, 100); }
BENCHMARK(BM_Search)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search of one security: 100 x 100 values (10,000 runs), its combinations
// in blocks on the workers.
void BM_SearchOneSecurity(benchmark::State& state) { RunSearch(state, 102, 510, 1); }
BENCHMARK(BM_SearchOneSecurity)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
