// Reading local day history: 5,000 day files of 2,000 bars each (written by
// the benchmark into a temporary folder; HISTORY_BENCH_FILES=n takes fewer),
// read as day bars and as weekly bars through the securities table, against a
// plain fread of the same files. The figure to read is the ratio of the
// bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/bar_record.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"

namespace {

// Writes the same bars into one day file per security and times several ways of getting them back:
// raw bytes, day bars, weekly bars, and the weekly grouping alone. Corpus is built on first use,
// sets g_HomePath to its temporary folder and removes that folder at exit. The file benchmarks
// loop over all its securities and report the same byte total, so their rates can be set side by
// side. A benchmark has to call TheCorpus before it reads through a table, because the files and
// the home path come from there.
constexpr int kBarsPerFile = 2000;

struct Corpus {
  std::string dir;
  std::vector<security_record> secs;
  std::vector<std::string> paths;
  Corpus() {
    int files = 5000;
    // At least one file is made, even for 0 or for text that is no number, since the in-memory
    // benchmark uses the first security.
    if (const char* e = std::getenv("HISTORY_BENCH_FILES")) files = std::max(1, std::atoi(e));
    char templ[] = "/tmp/kivw_history_bench_XXXXXX";
    // mkdtemp replaces the X characters in templ itself, so it needs a writable array; if it
    // fails, a fixed folder name is used.
    dir = mkdtemp(templ) ? templ : "/tmp/kivw_history_bench";
    g_HomePath = dir + "/";
    std::filesystem::create_directories(dir + "/vipdoc/sh/lday");
    // Trading days (Monday to Friday) from Monday 4 January 2010 on.
    std::vector<day_file_record> recs(kBarsPerFile);
    std::vector<int> dates;
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Weekday 1 is Monday, and 0 and 6 are left out. The 2,000 dates fill exactly 400 weeks, from
    // 20100104 to Friday 20170901, which is why 2000 / 5 places are enough for the weekly bars.
    for (int y = 2010, m = 1, d = 4, wd = 1; (int)dates.size() < kBarsPerFile;) {
      if (wd >= 1 && wd <= 5) dates.push_back(y * 10000 + m * 100 + d);
      wd = (wd + 1) % 7;
      int len = kMonthDays[m - 1] + (m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 1 : 0);
      if (++d > len) {
        d = 1;
        if (++m > 12) {
          m = 1;
          ++y;
        }
      }
    }
    for (int i = 0; i < kBarsPerFile; ++i) {
      day_file_record& r = recs[(std::size_t)i];
      r.date = dates[(std::size_t)i];
      r.open = r.close = 1000 + i % 97;
      r.high = r.open + 5;
      r.low = r.open - 5;
      r.amount = 1e6f;
      r.volume = 10000 + i;
    }
    for (int f = 0; f < files; ++f) {
      security_record s{};
      // The remainder keeps the code at six digits, from 600000 to 999999.
      std::string code = std::to_string(600000 + f % 400000);
      // Only the six digits are copied; the zero that ends the string comes from the empty record
      // and is needed where the path is put together.
      std::memcpy(s.code, code.data(), 6);
      s.market = 1;
      s.volume_unit = 100.f;
      s.amount_factor = 1.f;
      secs.push_back(s);
      std::string p = dir + "/vipdoc/sh/lday/sh" + s.code + ".day";
      paths.push_back(p);
      std::FILE* out = std::fopen(p.c_str(), "wb");
      if (out) {
        std::fwrite(recs.data(), sizeof(day_file_record), recs.size(), out);
        std::fclose(out);
      }
    }
  }
  ~Corpus() {
    std::error_code ec;
    // The error code form does not throw when the removal fails, which matters inside a
    // destructor.
    std::filesystem::remove_all(dir, ec);
  }
  // Counts 32 bytes a bar: 5,000 files make 5,000 * 2,000 * 32 = 320,000,000 bytes.
  std::int64_t Bytes() const { return (std::int64_t)paths.size() * kBarsPerFile * 32; }
};

Corpus& TheCorpus() {
  static Corpus c;
  return c;
}

void BM_PlainFread(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::vector<char> buf((std::size_t)kBarsPerFile * 32);
  for (auto _ : state) {
    for (const std::string& p : c.paths) {
      std::FILE* f = std::fopen(p.c_str(), "rb");
      if (!f) continue;
      std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
      std::fclose(f);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(buf.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * c.Bytes());
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);

void BM_ReadDayBars(benchmark::State& state) {
  Corpus& c = TheCorpus();
  CStockTable table;
  g_ListNotCurrent = 1;
  std::vector<bar_record> out(kBarsPerFile);
  for (auto _ : state) {
    for (const security_record& s : c.secs) {
      // Period 4 asks for day bars; the weekly benchmark passes 5. The table has no list loaded,
      // as the security is handed over directly.
      int n = table.ReadBarFile(&s, out.data(), kBarsPerFile, 4, 1);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * c.Bytes());
}
BENCHMARK(BM_ReadDayBars)->Unit(benchmark::kMillisecond);

void BM_ReadWeeklyBars(benchmark::State& state) {
  Corpus& c = TheCorpus();
  CStockTable table;
  g_ListNotCurrent = 1;
  std::vector<bar_record> out(kBarsPerFile / 5);
  for (auto _ : state) {
    for (const security_record& s : c.secs) {
      int n = table.ReadBarFile(&s, out.data(), kBarsPerFile / 5, 5, 1);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Counts the bytes of the day files read, not of the weekly bars produced, to stay comparable
  // with the plain read.
  state.SetBytesProcessed(state.iterations() * c.Bytes());
}
BENCHMARK(BM_ReadWeeklyBars)->Unit(benchmark::kMillisecond);

// The same with the day-by-day fold only (the whole weeks not folded several
// days at a time), for reference.
void BM_ReadWeeklyBarsDayByDay(benchmark::State& state) {
  // The switch is global and returns its former setting, which is put back afterwards so that
  // benchmarks run later are not affected.
  const bool was = SetWideWeekFolds(false);
  BM_ReadWeeklyBars(state);
  SetWideWeekFolds(was);
}
BENCHMARK(BM_ReadWeeklyBarsDayByDay)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The grouping alone, from day bars in memory.
void BM_MakeWeeklyBarsInMemory(benchmark::State& state) {
  Corpus& c = TheCorpus();
  CStockTable table;
  std::vector<bar_record> days(kBarsPerFile), out(kBarsPerFile / 5);
  // The day bars are read once, outside the timing; n is the number really read and goes into both
  // the grouping and the item count.
  int n = table.ReadBarFile(&c.secs[0], days.data(), kBarsPerFile, 4, 1);
  for (auto _ : state) {
    int k = table.MakePeriodBars(days.data(), out.data(), (int)out.size(), n, 5, "600000", 1, 1);
    benchmark::DoNotOptimize(k);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are day bars taken in, not weeks given out.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MakeWeeklyBarsInMemory);
}  // namespace
