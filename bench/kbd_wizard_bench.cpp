// The keyboard spirit's candidates for one keystroke over 20,000 securities
// (5,400 per exchange and 9,200 extended instruments) with the command,
// chart and sector lists, beside a baseline: one linear strncmp scan over the
// codes and initials of the same records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/kbd_wizard.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "libs/brenlo/pinyin.h"
#include "net/services/server_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPerExchange = 5400;
constexpr int kDs = 9200;

// Names cycle through a few GBK names so the initials vary.
const char* const kNames[] = {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "\xE3\xF2\xD6\xDD\xC0\xCF\xBD\xD1",
                              "\xCB\xC4\xB4\xA8\xB3\xA4\xBA\xE7", "\xF6\xCE\xBF\xC6\xB2\xC4\xC1\xCF",
                              "\xB9\xA4\xC9\xCC\xD2\xF8\xD0\xD0", "\xD6\xD0\xD0\xC5\xB9\xFA\xB0\xB2"};

struct Market {
  std::string dir;
  std::unique_ptr<CStockTable> table;
  Market() {
    dir = (fs::temp_directory_path() / ("kivw-kbd-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(dir + "/hq_cache");
    auto write = [&](const std::string& name, const std::string& bytes) {
      std::ofstream(dir + "/hq_cache/" + name, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
    };
    for (int m = 0; m < 2; ++m) {
      tnf_header h{};
      h.list_date = 20240105;
      std::string tnf((const char*)&h, sizeof h);
      for (int i = 0; i < kPerExchange; ++i) {
        security_record r{};
        std::snprintf(r.code, sizeof r.code, m == 0 ? "%06d" : "6%05d", i * 7 % 100000);
        std::strcpy(r.name, kNames[i % 6]);
        std::strncpy(r.pinyin, GetPYStr(r.name, 8).c_str(), 8);
        r.market = (std::int8_t)m;
        r.category = 1;
        r.prev_close = 10.f;
        tnf.append((const char*)&r, sizeof r);
      }
      write(std::string(m == 0 ? "sz" : "sh") + "ex.tnf", tnf);
    }
    ds_market_record mk{};
    std::strcpy(mk.long_name, "HK");
    mk.market_id = 31;
    std::strcpy(mk.short_name, "KH");
    write("ds_mrk.dat", std::string((const char*)&mk, sizeof mk));
    ds_time_record t{};
    t.market_id = 31;
    t.open[0] = 570;
    t.close[0] = 960;
    write("ds_time.dat", std::string((const char*)&t, sizeof t));
    ds_code_header dh{};
    dh.code_count = kDs;
    dh.time_count = 1;
    std::string codes((const char*)&dh, sizeof dh);
    for (int i = 0; i < kDs; ++i) {
      ds_code_record c{};
      c.market_id = 31;
      c.category = 2;
      c.decimals = 3;
      std::snprintf(c.code, sizeof c.code, "%05d", i);
      std::memcpy(c.name, "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", 8);
      codes.append((const char*)&c, sizeof c);
    }
    write("ds_code.dat", codes);
    g_PrivatePath = dir + "/";
    g_DsEnabled = 1;
    table = std::make_unique<CStockTable>();
    table->Load(1);
    g_StockTable = table.get();
  }
  ~Market() {
    g_StockTable = nullptr;
    table.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Market& TheMarket() {
  static Market m;
  return m;
}

// One keystroke of each kind: initials, a digit run, a command key, two
// initials, three digits (the 600 completion), a whole code, five digits
// (the extended codes too), a GBK name, letters and digits mixed, and a '?'.
const char* const kKeys[] = {"P",     "60", ".5", "LZ", "601", "600007", "00012", "\xC6\xD6\xB7\xA2",
                             "H00", "6?0"};
constexpr int kKeyCount = (int)(sizeof kKeys / sizeof kKeys[0]);

void BM_MatchWizardInput(benchmark::State& state) {
  TheMarket();
  std::vector<std::int32_t> out(6000);
  const char* key = kKeys[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(MatchWizardInput(key, 1, 6000, out.data()));
  state.SetLabel((unsigned char)key[0] >= 0x80 ? "GBK name" : key);
}
BENCHMARK(BM_MatchWizardInput)->DenseRange(0, kKeyCount - 1)->Unit(benchmark::kMicrosecond);

// Building the index after the table changed (once per load; the first
// keystroke after a load pays it).
void BM_WizardIndexBuild(benchmark::State& state) {
  Market& m = TheMarket();
  std::vector<std::int32_t> out(6000);
  for (auto _ : state) {
    m.table->MarkRowsChanged();
    benchmark::DoNotOptimize(MatchWizardInput("P", 1, 6000, out.data()));
  }
}
BENCHMARK(BM_WizardIndexBuild)->Unit(benchmark::kMillisecond);

// Baseline: a linear strncmp scan of every record's code and initials.
void BM_LinearStrncmpScan(benchmark::State& state) {
  Market& m = TheMarket();
  std::vector<const security_record*> all;
  for (int i = 0; i < m.table->GetCount(10); ++i) all.push_back(m.table->GetStockByIndex(i));
  for (int i = 0; i < m.table->DsCount(); ++i) all.push_back(m.table->GetDsStock(i));
  std::vector<std::int32_t> out(6000);
  const char* key = kKeys[state.range(0)];
  const std::size_t n = std::strlen(key);
  for (auto _ : state) {
    int count = 0;
    for (std::size_t i = 0; i < all.size() && count < 6000; ++i)
      if (std::strncmp(all[i]->code, key, n) == 0 || std::strncmp(all[i]->pinyin, key, n) == 0) out[count++] = (int)i;
    benchmark::DoNotOptimize(count);
  }
  state.SetLabel((unsigned char)key[0] >= 0x80 ? "GBK name" : key);
}
BENCHMARK(BM_LinearStrncmpScan)->DenseRange(0, kKeyCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
