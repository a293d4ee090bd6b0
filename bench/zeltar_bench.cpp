// The formula engine against hand-written loops: MACD over 10,000 bars, and a
// full-market screen CROSS(MA(C,5),MA(C,10)) over 5,000 securities of 2,000
// bars each. Read the ratio of each engine figure to its baseline.
#include "libs/zeltar/calc_interface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times each engine computation and a plain loop over the same generated bars, so the pair differs
// only in who does the arithmetic. The bars form a random walk that a fixed seed makes repeatable:
// each one opens at the previous close and closes within 2% of it. The engine side loads the bars,
// calculates by formula number and reads the buffers it got from Allocfloat, while the loop side
// reads nothing but the closes. The screen pair also counts the securities whose last bar gives a
// signal.
std::vector<calc_bar_record> Walk(int n, unsigned seed) {
  std::vector<calc_bar_record> bars((std::size_t)n);
  unsigned s = seed;
  double c = 10;
  for (int i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    double r = (double)((s >> 8) & 0xFFFF) / 65535.0 - 0.5;
    double o = c, cl = c * (1 + r * 0.04);
    calc_bar_record& b = bars[(std::size_t)i];
    std::memset(&b, 0, sizeof b);
    b.year = 2020;
    b.month = 1;
    b.day = 1;
    b.open = (float)o;
    b.close = (float)cl;
    b.high = (float)std::max(o, cl) * 1.01f;
    b.low = (float)std::min(o, cl) * 0.99f;
    b.volume = 1e5f;
    c = cl;
  }
  return bars;
}

// Copies the four bytes by offset, so the read holds even where the field is not aligned for a
// float.
inline float CloseOf(const calc_bar_record* b) {
  float f;
  std::memcpy(&f, reinterpret_cast<const char*>(b) + offsetof(calc_bar_record, close), 4);
  return f;
}

// ---- MACD over 10,000 bars ----
constexpr int kMacdBars = 10000;

void BM_MacdEngine(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the bars are then built once.
  static const std::vector<calc_bar_record> bars = Walk(kMacdBars, 7);
  CalcInterface e;
  long no = e.GetIndexNo(0, "MACD");
  std::vector<float*> outs(50, nullptr);
  for (int k = 0; k < 3; ++k) outs[(std::size_t)k] = e.Allocfloat(kMacdBars);
  for (auto _ : state) {
    // Loading is inside the timed loop, so the engine figure includes the cost of handing over the
    // bars.
    e.InputData("600000", 1, 4, bars.data(), kMacdBars, 0, 0);
    e.Calc(0, no, outs.data());
    benchmark::DoNotOptimize(outs[2][kMacdBars - 1]);
  }
  for (float* p : outs) e.Freefloat(p);
}
BENCHMARK(BM_MacdEngine);

void BM_MacdHandLoop(benchmark::State& state) {
  static const std::vector<calc_bar_record> bars = Walk(kMacdBars, 7);
  std::vector<float> dif(kMacdBars), dea(kMacdBars), macd(kMacdBars);
  for (auto _ : state) {
    // Both averages start at the first close, so bar 0 leaves them unchanged and its difference is
    // 0.
    double e12 = CloseOf(&bars[0]), e26 = e12, d9 = 0;
    for (int i = 0; i < kMacdBars; ++i) {
      double c = CloseOf(&bars[(std::size_t)i]);
      // An average of 10 and a close of 11.3 give (22.6 + 110) / 13 = 10.2.
      e12 = (2 * c + 11 * e12) / 13;
      e26 = (2 * c + 25 * e26) / 27;
      double d = e12 - e26;
      d9 = i == 0 ? d : (2 * d + 8 * d9) / 10;
      dif[(std::size_t)i] = (float)d;
      dea[(std::size_t)i] = (float)d9;
      macd[(std::size_t)i] = (float)(2 * (d - d9));
    }
    benchmark::DoNotOptimize(macd[kMacdBars - 1]);
  }
}
BENCHMARK(BM_MacdHandLoop);

// ---- a full-market screen ----
constexpr int kSecurities = 5000;
constexpr int kScreenBars = 2000;
constexpr int kDistinct = 64;   // distinct series, reused round robin (memory)

const std::vector<std::vector<calc_bar_record>>& Market() {
  static const std::vector<std::vector<calc_bar_record>> m = [] {
    std::vector<std::vector<calc_bar_record>> v;
    for (int s = 0; s < kDistinct; ++s) v.push_back(Walk(kScreenBars, 1000u + (unsigned)s));
    return v;
  }();
  return m;
}

void BM_ScreenEngine(benchmark::State& state) {
  const auto& market = Market();
  CalcInterface e;
  ZeltarFormula f;
  f.group = ZELTAR_GROUP_CONDITION;
  f.name = "XMA";
  f.text = "CROSS(MA(C,5),MA(C,10));";
  std::string err;
  long no = e.SetFormula(1, -1, f, &err);
  std::vector<float*> outs(50, nullptr);
  outs[0] = e.Allocfloat(kScreenBars);
  for (auto _ : state) {
    int selected = 0;
    for (int s = 0; s < kSecurities; ++s) {
      // Security 4999 takes series 7, since 4999 = 78 * 64 + 7.
      const auto& bars = market[(std::size_t)(s % kDistinct)];
      e.InputData("600000", 1, 4, bars.data(), kScreenBars, 0, 0);
      if (e.Calc(1, no, outs.data()) == 0) {
        float v = outs[0][kScreenBars - 1];
        // A missing value is ruled out first; the 0.1 margin then separates a signal from zero in
        // floating point.
        selected += (!IsZeltarMissing(v) && (v > 0.1f || v < -0.1f)) ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(selected);
  }
  e.Freefloat(outs[0]);
  state.counters["securities"] = kSecurities;
}
BENCHMARK(BM_ScreenEngine)->Unit(benchmark::kMillisecond);

void BM_ScreenHandLoop(benchmark::State& state) {
  const auto& market = Market();
  std::vector<float> out(kScreenBars);
  for (auto _ : state) {
    int selected = 0;
    for (int s = 0; s < kSecurities; ++s) {
      const calc_bar_record* b = market[(std::size_t)(s % kDistinct)].data();
      double s5 = 0, s10 = 0, prevDiff = 0;
      for (int i = 0; i < kScreenBars; ++i) {
        double c = CloseOf(b + i);
        s5 += c;
        s10 += c;
        // The bar that leaves the window is subtracted, so each step costs the same whatever the
        // window length; at i = 5 bar 0 drops out.
        if (i >= 5) s5 -= CloseOf(b + i - 5);
        if (i >= 10) s10 -= CloseOf(b + i - 10);
        float v = 0;
        // Bar 9 is the first with ten closes in s10. It can only set prevDiff, so a cross is
        // possible from bar 10 on.
        if (i >= 9) {
          double diff = s5 / 5 - s10 / 10;
          v = (i >= 10 && diff > 0 && prevDiff <= 0) ? 1.0f : 0.0f;
          prevDiff = diff;
        }
        out[(std::size_t)i] = v;
      }
      selected += out[kScreenBars - 1] > 0.1f ? 1 : 0;
    }
    benchmark::DoNotOptimize(selected);
  }
}
BENCHMARK(BM_ScreenHandLoop)->Unit(benchmark::kMillisecond);

}  // namespace
