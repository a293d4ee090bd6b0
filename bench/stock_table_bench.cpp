// Loading a full securities table from its cache files (5,400 securities per
// exchange and 19,999 extended instruments) and lookups by market and code,
// each beside a baseline: plain reads of the same files, and std::unordered_map.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>
#include "common/globals.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPerExchange = 5400;
constexpr int kDs = 19999;

// Writes the complete set of cache files in its constructor and removes them in its destructor. It
// keeps the paths for the fread baseline and the code and market of each security for the lookups,
// 2 x 5,400 + 19,999 = 30,799 keys.
struct Market {
  std::string dir;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, int>> keys;   // code, market of every security
  Market() {
    // The process id in the name keeps two runs at the same time out of each other's folder.
    dir = (fs::temp_directory_path() / ("kivw-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(dir + "/hq_cache");
    auto write = [&](const std::string& name, const std::string& bytes) {
      // The temporary stream is closed at the end of this statement, so the bytes are handed to
      // the system before a benchmark opens the file.
      std::ofstream(dir + "/hq_cache/" + name, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
      files.push_back(dir + "/hq_cache/" + name);
    };
    for (int m = 0; m < 2; ++m) {
      tnf_header h{};
      h.list_date = 20240105;
      // The header bytes go in first and the records are appended behind them, so the string is
      // the file image as it stands.
      std::string tnf((const char*)&h, sizeof h);
      for (int i = 0; i < kPerExchange; ++i) {
        security_record r{};
        // Market 0 gets 000000 to 005399 and market 1 gets 600000 to 605399, so no code repeats.
        // The modulo would make codes repeat only above 100,000 records.
        std::snprintf(r.code, sizeof r.code, m == 0 ? "%06d" : "6%05d", i % 100000);
        std::memcpy(r.name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8);
        r.market = (std::int8_t)m;
        r.category = 1;
        r.prev_close = 10.f;
        tnf.append((const char*)&r, sizeof r);
        // The position in keys counts through both exchanges and then the extended instruments;
        // the map baseline uses it as the number it looks up.
        keys.emplace_back(r.code, m);
      }
      write(std::string(m == 0 ? "sz" : "sh") + "ex.tnf", tnf);
      // Sized as one quote record for each security in the .tnf file, so a change of kPerExchange
      // carries over to both.
      write(std::string(m == 0 ? "sz" : "sh") + ".tcu", std::string(kPerExchange * sizeof(quote_record), '\1'));
      write(std::string(m == 0 ? "sz" : "sh") + ".th2",
            std::string(kPerExchange * (sizeof(quote_aux_record) + sizeof(order_queue_record)), '\2'));
    }
    ds_market_record mk{};
    std::strcpy(mk.long_name, "HK");
    // The id 31 ties the market, its session times, its codes and the lookup keys together; it has
    // to be the same in all four places.
    mk.market_id = 31;
    std::strcpy(mk.short_name, "KH");
    write("ds_mrk.dat", std::string((const char*)&mk, sizeof mk));
    ds_time_record t{};
    t.market_id = 31;
    t.open[0] = 570;
    t.close[0] = 720;
    t.open[1] = 780;
    t.close[1] = 960;
    write("ds_time.dat", std::string((const char*)&t, sizeof t));
    ds_code_header dh{};
    // The counts must agree with what is written: kDs code records follow this header, and
    // ds_time.dat holds one record.
    dh.code_count = kDs;
    dh.time_count = 1;
    std::string codes((const char*)&dh, sizeof dh);
    for (int i = 0; i < kDs; ++i) {
      ds_code_record c{};
      c.market_id = 31;
      c.category = 2;
      c.decimals = 3;
      std::snprintf(c.code, sizeof c.code, "H%07d", i);
      std::memcpy(c.name, "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", 8);
      codes.append((const char*)&c, sizeof c);
      // The key is taken from the record's own buffer, so it matches the stored code even if
      // snprintf had to shorten it.
      keys.emplace_back(c.code, 31);
    }
    write("ds_code.dat", codes);
  }
  ~Market() {
    // The error_code overload is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The first call writes the files; every call points the globals at them again. Load is given no
// path, so a benchmark calls this before it loads a table.
Market& TheMarket() {
  static Market m;
  g_PrivatePath = m.dir + "/";
  g_DsEnabled = 1;
  return m;
}

void BM_LoadTable(benchmark::State& state) {
  Market& m = TheMarket();
  for (auto _ : state) {
    // The table is on the heap so that its destruction can be placed inside the paused stretch
    // below; allocation and Load are both timed.
    auto* t = new CStockTable();
    if (!t->Load(0)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(t->GetCount(10));
    state.PauseTiming();
    delete t;   // the save is not part of the load
    state.ResumeTiming();
  }
  (void)m;
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

// Baseline: reading the same files whole with fread.
void BM_LoadBaselineFread(benchmark::State& state) {
  Market& m = TheMarket();
  // Kept outside the loop, so after the first pass the buffer has its full capacity and the passes
  // measure reading rather than allocation.
  std::vector<char> buf;
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& f : m.files) {
      std::FILE* fp = std::fopen(f.c_str(), "rb");
      std::fseek(fp, 0, SEEK_END);
      long n = std::ftell(fp);
      std::fseek(fp, 0, SEEK_SET);
      buf.resize((std::size_t)n);
      total += std::fread(buf.data(), 1, (std::size_t)n, fp);
      std::fclose(fp);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_LoadBaselineFread)->Unit(benchmark::kMillisecond);

// One million random picks, with repeats, from the existing keys, so no lookup is a miss. The
// fixed seed gives the three lookup benchmarks the same sequence. The keys must not be empty, or
// size() - 1 would wrap round.
std::vector<std::pair<std::string, int>> Queries(const Market& m) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, m.keys.size() - 1);
  std::vector<std::pair<std::string, int>> q(1000000);
  for (auto& x : q) x = m.keys[pick(rng)];
  return q;
}

void BM_FindStock(benchmark::State& state) {
  Market& m = TheMarket();
  CStockTable t;
  if (!t.Load(0)) state.SkipWithError("load failed");
  const auto q = Queries(m);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& [code, market] : q) found += t.FindStock(code.c_str(), market) != nullptr;
    // Each query was drawn from the written files, so a smaller count means the table did not load
    // them all or cannot find them.
    if (found != q.size()) state.SkipWithError("lookup missed");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)q.size());
}
BENCHMARK(BM_FindStock)->Unit(benchmark::kMillisecond);

void BM_FindIndex(benchmark::State& state) {
  Market& m = TheMarket();
  CStockTable t;
  if (!t.Load(0)) state.SkipWithError("load failed");
  const auto q = Queries(m);
  for (auto _ : state) {
    long long sum = 0;
    for (const auto& [code, market] : q) sum += t.FindIndex(code.c_str(), market);
    benchmark::DoNotOptimize(sum);
  }
  // One pass counts as a million lookups, so the reported rate is in lookups, not passes.
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)q.size());
}
BENCHMARK(BM_FindIndex)->Unit(benchmark::kMillisecond);

// Baseline: std::unordered_map from market and code to the stock number.
void BM_LookupBaselineUnorderedMap(benchmark::State& state) {
  Market& m = TheMarket();
  // The key joins market and code, as in "31#H0000005". The codes hold no "#", so two different
  // pairs cannot give the same key.
  std::unordered_map<std::string, int> map;
  for (std::size_t i = 0; i < m.keys.size(); ++i)
    map.emplace(std::to_string(m.keys[i].second) + "#" + m.keys[i].first, (int)i);
  const auto q = Queries(m);
  // The joined keys are built before the timed loop, so the baseline is charged for hashing and
  // comparing but not for making strings.
  std::vector<std::string> keys;
  keys.reserve(q.size());
  for (const auto& [code, market] : q) keys.push_back(std::to_string(market) + "#" + code);
  for (auto _ : state) {
    long long sum = 0;
    for (const std::string& k : keys) {
      auto it = map.find(k);
      sum += it == map.end() ? -1 : it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)keys.size());
}
BENCHMARK(BM_LookupBaselineUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace
