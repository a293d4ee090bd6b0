// The quote grid's local sort: 5,000 rows re-sorted by a computed column
// (涨幅%, from each security's quote) against std::sort of the raw floats.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "tests/support/sample_market.h"

namespace {

// Both benchmarks share one instance, built on the first F() call before any timed loop. The fixed
// seed repeats the same prices in every run.
struct Fixture {
  kvtest::SampleMarket market{5000};
  CHqgridModel model;
  std::vector<float> raw;
  Fixture() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-0.1f, 0.1f);
    std::vector<std::int16_t> rows;
    for (int n = 0; n < 20000 && rows.size() < 5000; ++n) {
      security_record* s = g_StockTable->GetStockByIndex(n);
      if (!s) continue;
      quote_record q{};
      // With one prev_close of 10 for all rows, the change rises strictly with last (10.5 is +5%),
      // so raw has the same ordering as the computed column.
      q.prev_close = 10;
      q.last = 10 * (1 + d(rng));
      g_StockTable->SetQuote(s->market, s->position, &q);
      rows.push_back((std::int16_t)n);
      raw.push_back(q.last);
    }
    model.SetRows(rows.data(), (int)rows.size());
    model.m_Columns = {0, 1, 14};
    model.m_SortIndex = 2;
  }
};
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_GridSortLocalByChange(benchmark::State& state) {
  Fixture& f = F();
  int dir = 0;
  for (auto _ : state) {
    // dir goes 1, 0, 1, so within a run each pass must reverse the order the previous one left.
    f.model.m_SortDesc = dir ^= 1;
    f.model.SortLocal();
    benchmark::DoNotOptimize(f.model.m_Rows.data());
  }
  state.counters["rows"] = (double)f.model.m_Rows.size();
}
BENCHMARK(BM_GridSortLocalByChange)->Unit(benchmark::kMicrosecond);

void BM_BaselineStdSortRawFloats(benchmark::State& state) {
  Fixture& f = F();
  std::vector<float> v;
  for (auto _ : state) {
    // Sorting in place leaves v ordered, so each pass copies the unsorted floats again, and that
    // copy is timed.
    v = f.raw;
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_BaselineStdSortRawFloats)->Unit(benchmark::kMicrosecond);

}  // namespace
