// The history quotes report over the whole market: 5,000 securities of 250
// day bars each (written by the benchmark into a temporary folder;
// REPORT_BENCH_FILES=n takes fewer), the figures of the report's newest day
// and the MACD lines on it, end to end (the copy of the market, the reads of
// the day files, the formula) on 1 and 8 workers side by side. The figures
// to read: the 8-worker time (goal: under 200 ms) and its ratio to the
// single-threaded run (goal: at least 3x). cpu_ms is the processor time of
// all threads per run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "libs/zeltar/calc_interface.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"
#include "bench/day_file_market.h"
#include "tests/data/stock_table_fixture.h"

namespace {

constexpr int kBars = 250;

using Market = bench::DayFileMarket;

Market& TheMarket() {
  static Market m(kBars, "REPORT_BENCH_FILES");
  return m;
}

using bench::ProcessCpuMs;


void BM_HistoryReport(benchmark::State& state) {
  Market& m = TheMarket();
  history_calc_options o;
  o.date = 20200101 + kBars - 1;
  o.adjust = 0;
  o.workers = (int)state.range(0);
  const long macd = g_CalcInterface->GetIndexNo(0, "MACD");
  if (macd >= 0) o.formulas.push_back((int)macd);
  std::vector<history_record> out;
  const double cpu0 = ProcessCpuMs();
  int done = 0;
  for (auto _ : state) benchmark::DoNotOptimize(done = ComputeHistoryRecords(g_CalcInterface, m.scope.data(),
                                                                             (int)m.scope.size(), o, &out));
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (double)state.iterations();
  state.counters["rows"] = done;
  int valued = 0;
  for (int i = 0; i < done; ++i) valued += out[(std::size_t)i].v[1] != kReportNoValue ? 1 : 0;
  state.counters["with_close"] = valued;
}
BENCHMARK(BM_HistoryReport)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
