// The cost distribution recomputed for a cursor move over 1,000 day bars (the
// chips at the new bar, its near and far windows, rows and statistics, from
// the nearest snapshot), against a hand loop that decays and spreads the same
// bars from the first one into the same 1,000 buckets (the baseline in this
// binary). A cursor move must stay within 2 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "units/panels/cost_distribution.h"

namespace {

constexpr int kBars = 1000;

std::vector<bar_record> DayBars() {
  std::vector<bar_record> v(kBars);
  for (int i = 0; i < kBars; ++i) {
    bar_record& b = v[(size_t)i];
    const float mid = 10.f + 2.f * (float)std::sin(i * 0.03) + 0.3f * (float)std::sin(i * 0.7);
    b.date = 20200101 + i;
    b.low = mid - 0.35f;
    b.high = mid + 0.35f;
    b.open = mid;
    b.close = mid + 0.05f;
    b.volume = 800000 + (i % 13) * 50000;
  }
  return v;
}

void Prepare(CCostDistribution& c, const std::vector<bar_record>& bars) {
  c.bars = bars.data();
  c.barCount = (int)bars.size();
  c.capitals.assign(3000, 5000.f);   // 50 million tradable shares
  c.topY = 20;
  c.bottomY = 620;
  c.closeY = 300;
  c.highPrice = 13;
  c.lowPrice = 7;
  c.cursorBar = kBars - 1;
  c.SetupScale();
  c.Compute();   // the take-bars notice: the snapshots are saved
}

void BM_CostDistributionCursorMove(benchmark::State& state) {
  const std::vector<bar_record> bars = DayBars();
  CCostDistribution c;
  Prepare(c, bars);
  int k = 0;
  for (auto _ : state) {
    c.cursorBar = kBars - 2 - (k++ % 98);   // one bar to the left each time, past a snapshot now and then
    c.ClearWindows();
    benchmark::DoNotOptimize(c.Compute());
    benchmark::DoNotOptimize(c.profitRatio);
  }
}
BENCHMARK(BM_CostDistributionCursorMove)->Unit(benchmark::kMicrosecond);

// The baseline: every bar from the first to the cursor, the turnover decay of
// all buckets and the uniform spread of its volume, no snapshots, no windows.
void BM_HandLoopOverTheSameBars(benchmark::State& state) {
  const std::vector<bar_record> bars = DayBars();
  std::vector<double> work(1000);
  int k = 0;
  for (auto _ : state) {
    const int cursor = kBars - 2 - (k++ % 98);
    std::fill(work.begin(), work.end(), 0.0);
    for (int i = 0; i <= cursor; ++i) {
      const double rate = std::min(1.0, bars[(size_t)i].volume / (5000.0 * 10000.0));
      for (double& x : work) x *= 1 - rate;
      const int a = (int)(bars[(size_t)i].low * 100), b = (int)(bars[(size_t)i].high * 100);
      if (a < 0 || b >= 1000 || a > b) continue;
      const double each = bars[(size_t)i].volume / (double)(b - a + 1);
      for (int j = a; j <= b; ++j) work[(size_t)j] += each;
    }
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_HandLoopOverTheSameBars)->Unit(benchmark::kMicrosecond);

}  // namespace
