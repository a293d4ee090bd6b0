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
#include "bench/day_file_market.h"
#include "tests/data/stock_table_fixture.h"

namespace {

constexpr int kBars = 1000;

using Market = bench::DayFileMarket;

Market& TheMarket() {
  static Market m(kBars, "SCREEN_BENCH_FILES");
  return m;
}

using bench::ProcessCpuMs;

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

// The baseline of the reads on eight threads: the hand loop's plain fread of
// each whole file, on the same contiguous slices.
void FreadEach(const std::vector<std::string>& paths, std::size_t from, std::size_t to, int* last) {
  std::vector<day_file_record> buf(kBars + 1);
  for (std::size_t i = from; i < to; ++i) {
    FILE* f = std::fopen(paths[i].c_str(), "rb");
    if (!f) continue;
    const std::size_t n = std::fread(buf.data(), sizeof(day_file_record), buf.size(), f);
    std::fclose(f);
    if (n > 0) *last = buf[n - 1].close;
  }
}

void BM_PlainFreadThreads(benchmark::State& state) {
  Market& m = TheMarket();
  const std::size_t threads = (std::size_t)state.range(0), n = m.paths.size();
  std::vector<int> last(threads);
  for (auto _ : state) {
    std::vector<std::thread> ts;
    for (std::size_t t = 0; t < threads; ++t)
      ts.emplace_back([&, t] { FreadEach(m.paths, t * n / threads, (t + 1) * n / threads, &last[t]); });
    for (std::thread& t : ts) t.join();
  }
  benchmark::DoNotOptimize(last.data());
}
BENCHMARK(BM_PlainFreadThreads)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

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
