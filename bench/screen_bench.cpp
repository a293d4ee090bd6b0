// The full-market MA-cross screen: 5,000 securities of 1,000 day bars each
// (written by the benchmark into a temporary folder; SCREEN_BENCH_FILES=n
// takes fewer), screened for "MA金叉" (5, 10) on the newest bar by condition
// screening on 1, 2 and 8 workers, end to end: the copy of the market, the
// reads of the day files and the formula. The baseline in the same binary is
// a hand-written single-threaded fread of the same files with the two
// averages of the newest bars. The figures to read: the 8-worker time
// (goal: under 100 ms) and its ratio to the baseline (goal: 3x faster).
// cpu_ms is the processor time of all threads per run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/condition_scheme.h"
#include "formula/screen_runner.h"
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
    if (const char* e = std::getenv("SCREEN_BENCH_FILES")) files = std::clamp(std::atoi(e), 1, 10000);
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

// The baseline: fread each file whole and test the cross of the 5- and
// 10-bar averages of the closes on the newest bar.
int HandLoop(const std::vector<std::string>& paths) {
  std::vector<day_file_record> buf(kBars + 1);
  int hits = 0;
  for (const std::string& p : paths) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) continue;
    const std::size_t n = std::fread(buf.data(), sizeof(day_file_record), buf.size(), f);
    std::fclose(f);
    if (n < 11) continue;
    auto ma = [&](std::size_t end, int len) {
      double s = 0;
      for (std::size_t i = end + 1 - (std::size_t)len; i <= end; ++i) s += buf[i].close / 100.0;
      return s / len;
    };
    const std::size_t e = n - 1;
    if (ma(e, 5) > ma(e, 10) && !(ma(e - 1, 5) > ma(e - 1, 10))) ++hits;
  }
  return hits;
}

void BM_HandFreadLoop(benchmark::State& state) {
  Market& m = TheMarket();
  int hits = 0;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) benchmark::DoNotOptimize(hits = HandLoop(m.paths));
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (double)state.iterations();
  state.counters["selected"] = hits;
  state.counters["securities"] = (double)m.paths.size();
}
BENCHMARK(BM_HandFreadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reads alone, for reference: open, one pread and close of each file,
// no arithmetic, on one thread and on eight (contiguous slices of the files).
// On eight threads this is the floor under any screen of these files here:
// the copies out of the page cache do not scale with the threads.
void ReadEach(const std::vector<std::string>& paths, std::size_t from, std::size_t to, int* last) {
  std::vector<day_file_record> buf(kBars + 1);
  for (std::size_t i = from; i < to; ++i) {
    const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t r = ::pread(fd, buf.data(), sizeof(day_file_record) * buf.size(), 0);
    ::close(fd);
    if (r >= (ssize_t)sizeof(day_file_record)) *last = buf[(std::size_t)r / sizeof(day_file_record) - 1].close;
  }
}

void BM_ReadsOnly(benchmark::State& state) {
  Market& m = TheMarket();
  const std::size_t threads = (std::size_t)state.range(0), n = m.paths.size();
  std::vector<int> last(threads);
  for (auto _ : state) {
    std::vector<std::thread> ts;
    for (std::size_t t = 0; t < threads; ++t)
      ts.emplace_back([&, t] { ReadEach(m.paths, t * n / threads, (t + 1) * n / threads, &last[t]); });
    for (std::thread& t : ts) t.join();
  }
  benchmark::DoNotOptimize(last.data());
}
BENCHMARK(BM_ReadsOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConditionScreen(benchmark::State& state) {
  Market& m = TheMarket();
  cos_scheme list;
  xg_cos_record r{};
  const std::string name = Utf8ToGbk("MA金叉");
  std::memcpy(r.name, name.data(), name.size());
  r.paramCount = 2;
  r.params[0] = 5;
  r.params[1] = 10;
  r.period = 5;
  list.records.push_back(r);
  cos_run_settings st;
  st.exactAdjust = 0;
  screen_run_options o;
  o.workers = (int)state.range(0);
  std::vector<std::int16_t> out;
  std::string msg;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state)
    RunConditionScreen(*g_CalcInterface, list, st, m.scope.data(), (int)m.scope.size(), &out, o, &msg);
  state.counters["cpu_ms"] = (ProcessCpuMs() - cpu0) / (double)state.iterations();
  state.counters["selected"] = (double)out.size();
  state.counters["baseline_selected"] = HandLoop(m.paths);
}
BENCHMARK(BM_ConditionScreen)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The parts of a run done before the workers start: the copy of the market
// and the engine copies of eight workers.
void BM_RunSetUp(benchmark::State& state) {
  Market& m = TheMarket();
  for (auto _ : state) {
    CScreenSnapshot snap;
    snap.Take(m.scope.data(), (int)m.scope.size());
    if (state.range(0)) {
      std::vector<std::unique_ptr<CScreenContext>> contexts;
      for (int w = 0; w < 8; ++w) contexts.push_back(std::make_unique<CScreenContext>(*g_CalcInterface));
      benchmark::DoNotOptimize(contexts.data());
    }
    benchmark::DoNotOptimize(snap.Count());
  }
}
BENCHMARK(BM_RunSetUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
