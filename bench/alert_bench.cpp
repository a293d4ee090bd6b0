// One alert pass over 5,000 watch-list quotes: the radar tests of every
// security, the condition path with ten condition stocks carrying price
// conditions and two condition formulas computed by the formula engine on
// 250 day bars. Baseline: a hand-written loop over the same quotes that
// copies each one and compares its last price with two bands and a break
// price (the least any alert pass must do).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"

namespace {

// Builds a two-exchange market once, in TheMarket, and lets both benchmarks loop over the same
// watch pointers, so that their times can be compared. The Market constructor goes from fixture
// files to the stock table, then to the formula engine with BenchIO as its source of bars, then to
// the alert settings and condition tables, and makes the warn engine last. These parts meet
// through globals such as g_StockTable and g_CalcInterface, which is why the constructor sets them
// before the first pass and the destructor clears them.
constexpr int kPerExchange = 2500;
constexpr int kBars = 250;

// Answers the formula engine's bar requests with one made-up series, whatever security is asked
// for. A negative count asks only for the number of bars, 250; otherwise at most 250 records are
// written and their number is returned. A type outside 0 to 11 or a null buffer gives 0.
std::int32_t BenchIO(char*, std::int16_t, std::int16_t type, void* buffer, std::int16_t count, tag_NTime, tag_NTime,
                     std::uint8_t, std::uintptr_t) {
  if (type < 0 || type > 11) return 0;
  if (count < 0) return kBars;
  if (!buffer) return 0;
  auto* out = static_cast<calc_bar_record*>(buffer);
  const int n = std::min<int>(count, kBars);
  for (int i = 0; i < n; ++i) {
    calc_bar_record b{};
    // A year counts as 12 months of 20 days, so the dates rise and stay valid: bar 245 gets year
    // 2023 + 1, month 1 + 12 % 12 = 1 and day 1 + 5 = 6.
    b.year = (std::int16_t)(2023 + i / 240);
    b.month = (std::uint8_t)(1 + (i / 20) % 12);
    b.day = (std::uint8_t)(1 + i % 20);
    const float c = 10.0f + 2.0f * std::sin((float)i * 0.1f);
    b.open = c - 0.1f;
    b.high = c + 0.2f;
    b.low = c - 0.2f;
    b.close = c;
    b.volume = 10000;
    b.amount = 1e6f;
    out[i] = b;
  }
  return n;
}

struct Market {
  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CalcInterface> calc;
  std::unique_ptr<CWarnEngine> engine;
  std::vector<security_record*> watch;

  Market() {
    for (int m = 0; m < 2; ++m) {
      std::vector<security_record> recs;
      std::vector<quote_record> quotes;
      for (int i = 0; i < kPerExchange; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, m == 0 ? "00%04d" : "60%04d", i + 1);
        const float pc = 5.0f + (float)(i % 50);
        recs.push_back(kvtest::MakeSecurity(m, code, "BENCH", pc));
        quote_record q{};
        q.prev_close = pc;
        q.open = pc;
        // Runs from 2% below the previous close to 1.9% above it: i = 5 gives pc = 10 and a last
        // price of 10 * 0.985 = 9.85. High and low are then taken from both prices so that they
        // enclose them.
        q.last = pc * (1.0f + 0.001f * (float)(i % 40 - 20));
        q.high = std::max(q.last, pc);
        q.low = std::min(q.last, pc);
        q.trade_count = 100;
        q.volume = 100000;
        q.last_volume = 20 + (std::uint32_t)(i % 300);
        q.amount = 1e7f;
        for (int k = 0; k < 5; ++k) {
          q.bid_price[k] = q.last - 0.01f * (float)(k + 1);
          q.ask_price[k] = q.last + 0.01f * (float)(k + 1);
          q.bid_volume[k] = q.ask_volume[k] = 100;
        }
        quotes.push_back(q);
      }
      dir.WriteTnf(m, recs);
      dir.WriteQuotes(m, quotes);
    }
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    table->Load(1);
    for (int n = 0; n < table->GetCount(10); ++n)
      if (security_record* s = table->GetStockByIndex(n)) watch.push_back(s);
    calc = std::make_unique<CalcInterface>();
    calc->Init("/nonexistent/", (dir.Dir() + "/").c_str(), "", "");
    calc->RegisterDataIO(&BenchIO);
    g_CalcInterface = calc.get();
    SetDefaultWarnSettings();
    g_RadarOptions.sound = 0;
    g_ConditionAlertOptions.sound = 0;
    const char* texts[2] = {"X:CROSS(C,MA(C,N));", "X:C>REF(HHV(C,N),1);"};
    for (int k = 0; k < 2; ++k) {
      ZeltarFormula f;
      f.group = 1;
      f.name = k == 0 ? "BENCHA" : "BENCHB";
      f.params.push_back({"N", 1, 100, 1, 10});
      f.text = texts[k];
      std::string err;
      const long no = calc->SetFormula(1, -1, f, &err);
      formula_condition_slot& slot = g_FormulaConditions[k];
      // Empties the slot before the new number, name and parameter go in.
      FreeFormulaSlot(&slot);
      slot.number = (std::int32_t)no;
      slot.enabled = 1;
      std::strcpy(slot.name, f.name.c_str());
      slot.params[0] = 10;
    }
    for (int i = 0; i < 10; ++i) {
      warn_condition_stock& c = g_ConditionStocks[i];
      std::memset(&c, 0, sizeof c);
      // Spreads the ten stocks over the list at places 0, 400 and so on up to 3600, so watch must
      // hold at least 3,601 securities.
      const security_record* s = watch[(size_t)(i * 400)];
      std::memcpy(c.code, s->code, 6);
      c.market = (std::uint8_t)s->market;
      c.upperPrice = s->prev_close * 1.08f;
      c.lowerPrice = s->prev_close * 0.9f;
    }
    g_ConditionStockCount = 10;
    g_RadarOn = 1;
    g_ConditionWarnOn = 1;
    g_MainFrameReady = 1;
    engine = std::make_unique<CWarnEngine>();
    engine->createList = [](CWarnEngine&, int) -> CWarnGPDlg* { return nullptr; };
  }
  ~Market() {
    // The warn engine goes first, while the globals still point at live objects. The calc engine
    // and the table are destroyed as members after this body, when the globals are already null.
    engine.reset();
    g_CalcInterface = nullptr;
    g_StockTable = nullptr;
    g_MainFrameReady = 0;
  }
};

Market& TheMarket() {
  static Market m;
  return m;
}

void BM_AlertPass(benchmark::State& state) {
  Market& m = TheMarket();
  for (auto _ : state) {
    for (security_record* s : m.watch) {
      m.engine->OnQuote(s);
      m.engine->OnConditionQuote(s);
    }
    benchmark::DoNotOptimize(g_RadarEventCount);
  }
  state.counters["quotes"] = (double)m.watch.size();
}
BENCHMARK(BM_AlertPass)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BaselineQuoteScan(benchmark::State& state) {
  Market& m = TheMarket();
  for (auto _ : state) {
    int hits = 0;
    for (security_record* s : m.watch) {
      quote_record q;
      if (!m.table->GetQuote(s, &q)) continue;
      // The quotes written by Market stay within -2% and +1.9%, so none of the three tests is met;
      // what is timed is the copy and the comparisons.
      hits += q.last >= q.prev_close * 1.05f;
      hits += q.last <= q.prev_close * 0.95f;
      hits += q.last >= q.prev_close * 1.08f;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_BaselineQuoteScan)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
