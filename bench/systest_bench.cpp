// The trading-system test over many securities: the moving-average system
// (5, 20) over 5,000 securities of 1,000 day bars each, end to end (the copy
// of the market, the day file reads, the formula, the trades and the whole
// evaluation with fees, drawdown and the trade records) on 1 and 8 workers;
// and the best-parameter search of its two parameters over 10 x 10 values
// (100 runs) over 100 securities, on 1 and 8 workers. The baseline in the
// same binary is a hand-written single-threaded loop over the same files:
// the two averages, their crossings and one return per trade, no fees and no
// drawdown. The figures to read: the 8-worker times (goals: under 150 ms and
// under 100 ms), and the search's ratio of 1 to 8 workers (goal: 4x).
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
#include "tests/data/stock_table_fixture.h"

namespace {

constexpr int kBars = 1000;

struct Market {
  std::unique_ptr<kvtest::MarketCacheDir> dir;
  std::unique_ptr<CStockTable> table;
  std::vector<std::int16_t> scope;
  std::vector<std::string> paths;
  int expected = 0;
  Market() {
    int files = 5000;
    if (const char* e = std::getenv("SYSTEST_BENCH_FILES")) files = std::clamp(std::atoi(e), 1, 10000);
    dir = std::make_unique<kvtest::MarketCacheDir>();
    g_HomePath = dir->Dir() + "/";
    std::filesystem::create_directories(ResolvePath(g_HomePath + "vipdoc\\sz\\lday"));
    std::filesystem::create_directories(ResolvePath(g_HomePath + "vipdoc\\sh\\lday"));
    std::vector<security_record> sz, sh;
    sh.push_back(kvtest::MakeSecurity(1, "999999", "INDEX", 3000.f));
    std::vector<day_file_record> recs(kBars);
    for (int i = 0; i < files; ++i) {
      const bool shanghai = i % 2 == 1;
      char code[8];
      std::snprintf(code, sizeof code, shanghai ? "60%04d" : "00%04d", i / 2 + (shanghai ? 0 : 1));
      int date = 20200101;
      for (int k = 0; k < kBars; ++k) {
        day_file_record& r = recs[(std::size_t)k];
        r.date = date + k;   // the dates only need to rise
        r.close = 1000 + (int)std::lround(200 * std::sin(k * (0.1 + 0.003 * (i % 17)) + i));
        r.open = k ? recs[(std::size_t)k - 1].close : r.close;
        r.high = std::max(r.open, r.close) + 5;
        r.low = std::min(r.open, r.close) - 5;
        r.volume = 100000;
        r.amount = 1e6f;
      }
      const std::string p = shanghai ? "sh" : "sz";
      const std::string path = ResolvePath(g_HomePath + "vipdoc\\" + p + "\\lday\\" + p + code + ".day");
      FILE* f = std::fopen(path.c_str(), "wb");
      if (f) {
        std::fwrite(recs.data(), sizeof(day_file_record), recs.size(), f);
        std::fclose(f);
      }
      paths.push_back(path);
      (shanghai ? sh : sz).push_back(kvtest::MakeSecurity(shanghai ? 1 : 0, code, "S", recs.back().close / 100.f));
    }
    dir->WriteTnf(0, sz);
    dir->WriteTnf(1, sh);
    g_ListDate = 20240105;
    g_ServerDate = 0;
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    table->Load(1);
    for (int i = 0; i < files; ++i) {
      const std::string name = std::filesystem::path(paths[(std::size_t)i]).filename().string();
      scope.push_back((std::int16_t)table->FindIndex(name.substr(2, 6).c_str(), i % 2 == 1 ? 1 : 0));
    }
    CreateCalcEngine();
  }
  ~Market() {
    // The engine is left to the process's end: at exit its destructor would
    // store the formula library after the text converters are gone.
    g_CalcInterface = nullptr;
    g_StockTable = nullptr;
    table.reset();
    dir.reset();
  }
};

Market& TheMarket() {
  static Market m;
  return m;
}

// The processor time of the whole process (every thread, user and system)
// in milliseconds: next to the wall time it shows the work a run does
// whatever the load of the machine.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}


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

void BM_Search(benchmark::State& state) {
  Market& m = TheMarket();
  const long formula = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA");
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, formula);
  info->params[0].minValue = 3, info->params[0].maxValue = 12, info->params[0].step = 1;
  info->params[1].minValue = 15, info->params[1].maxValue = 60, info->params[1].step = 5;
  systest_settings st = Settings(formula);
  st.search = true;
  screen_run_options o;
  o.workers = (int)state.range(0);
  systest_run_result out;
  std::string msg;
  const int count = std::min<int>(100, (int)m.scope.size());
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) RunSystemTest(*g_CalcInterface, st, m.scope.data(), count, &out, o, &msg);
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (double)state.iterations();
  state.counters["combinations"] = (double)out.sums.size();
}
BENCHMARK(BM_Search)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
