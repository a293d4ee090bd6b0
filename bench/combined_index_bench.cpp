// Computing the combined indexes: 100 indexes of 50 sample stocks each over
// 1,000 trading days (5,000 day files written by the benchmark into the
// fixture market's folder), against a plain read of the same day files. The
// figure to read is the time of the whole run (the goal: within 200 ms) and
// its ratio to the reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/bar_record.h"
#include "data/combined_index.h"
#include "data/history.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"
#include "tests/support/sample_market.h"

namespace {

// Writes day files for 5,000 stocks and registers the indexes built from them, once, in Corpus;
// both benchmarks then share that corpus through TheCorpus. The home path is pointed at the
// fixture's private folder first, because the day file paths are worked out after that. One
// benchmark reads the raw files, the other runs ComputeCombinedIndex over each index in the store.
constexpr int kIndexes = 100, kMembers = 50, kDays = 1000;

struct Corpus {
  std::unique_ptr<kvtest::SampleMarket> market;
  std::unique_ptr<CLocalStockStore> store;
  std::vector<std::string> paths;
  Corpus() {
    market = std::make_unique<kvtest::SampleMarket>(kIndexes * kMembers);
    g_HomePath = g_PrivatePath;
    // Trading days (Monday to Friday) from Monday 4 January 2021 on.
    std::vector<int> dates;
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Weekday 1 is Monday, and 0 and 6 are the weekend. The loop gathers 1,001 dates, 200 weeks
    // and a day, so it ends on 20241104; within those years a division by 4 is enough to find the
    // leap year.
    for (int y = 2021, m = 1, d = 4, wd = 1; (int)dates.size() < kDays + 1;) {
      if (wd >= 1 && wd <= 5) dates.push_back(y * 10000 + m * 100 + d);
      wd = (wd + 1) % 7;
      const int len = kMonthDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
      if (++d > len) {
        d = 1;
        if (++m > 12) m = 1, ++y;
      }
    }
    g_ServerDate = dates.back();
    std::vector<day_file_record> recs(dates.size());
    store = std::make_unique<CLocalStockStore>();
    std::vector<local_sample_record> samples(kMembers);
    for (int k = 0; k < kIndexes * kMembers; ++k) {
      // Maps the running number to a code and market: 0 to 3999 become 300000 to 303999 in market
      // 0, and 4000 to 4999 become 603000 to 603999 in market 1.
      const security_record* s = g_StockTable->GetStockByIndex(
          g_StockTable->FindIndex(k < 4000 ? ("30" + Pad(k)).c_str() : ("60" + Pad(3000 + k - 4000)).c_str(), k < 4000 ? 0 : 1));
      if (!s) continue;
      for (std::size_t i = 0; i < dates.size(); ++i) {
        day_file_record& r = recs[i];
        r.date = dates[i];
        // Shifts the price pattern by stock so that members differ: day 10 of stock 3 closes at
        // 1000 + 73 % 97 = 1073, with open 1070, high 1078 and low 1065.
        r.close = 1000 + (int)((i * 7 + (std::size_t)k) % 97);
        r.open = r.close - 3;
        r.high = r.close + 5;
        r.low = r.open - 5;
        r.amount = 1e6f;
        r.volume = 10000 + (int)i;
      }
      const std::string p = ResolvePath(DayFilePath(s));
      // The folders must exist before fopen, which creates the file but not its path.
      std::filesystem::create_directories(std::filesystem::path(p).parent_path());
      if (std::FILE* out = std::fopen(p.c_str(), "wb")) {
        std::fwrite(recs.data(), sizeof(day_file_record), recs.size(), out);
        std::fclose(out);
      }
      paths.push_back(p);
      local_sample_record& smp = samples[(std::size_t)(k % kMembers)];
      smp = local_sample_record{};
      smp.market = (std::int16_t)s->market;
      std::memcpy(smp.code, s->code, 6);
      // The fiftieth member completes an index: k = 49 registers 393000, k = 99 registers 393001
      // and k = 4999 registers 393099.
      if (k % kMembers == kMembers - 1) {
        local_index_record r{};
        std::snprintf(r.code, sizeof r.code, "393%03d", k / kMembers);
        std::snprintf(r.name, sizeof r.name, "IDX%d", k / kMembers);
        // The base is the second date, which leaves one earlier bar before it and 1,000 days from
        // the base on.
        r.base_date = dates[1];
        r.base_value = 1000.f;
        r.weighting = 0;
        store->AddIndex(&r, samples.data(), kMembers);
      }
    }
  }
  static std::string Pad(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", n);
    return b;
  }
};

Corpus& TheCorpus() {
  static Corpus c;
  return c;
}

void BM_ReadSampleDayFiles(benchmark::State& state) {
  Corpus& c = TheCorpus();
  std::vector<char> buf((std::size_t)(kDays + 1) * 32);
  for (auto _ : state) {
    for (const std::string& p : c.paths) {
      std::FILE* f = std::fopen(p.c_str(), "rb");
      if (!f) continue;
      const std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
      std::fclose(f);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(buf.data());
    }
  }
}
BENCHMARK(BM_ReadSampleDayFiles)->Unit(benchmark::kMillisecond);

void BM_ComputeAllCombinedIndexes(benchmark::State& state) {
  Corpus& c = TheCorpus();
  // The work area lives outside the loop and is handed to one computation after another.
  combined_index_work work;
  int done = 0;
  for (auto _ : state) {
    // Starting again from zero makes the counter tell the indexes of one pass, not of the whole
    // run; fewer than 100 means that some did not finish and the time covers less work.
    done = 0;
    for (int i = 0; i < c.store->GetIndexCount(); ++i) done += ComputeCombinedIndex(*c.store, i, work) == kIndexDone;
    benchmark::DoNotOptimize(done);
  }
  state.counters["indexes"] = done;
}
BENCHMARK(BM_ComputeAllCombinedIndexes)->Unit(benchmark::kMillisecond);

}  // namespace
