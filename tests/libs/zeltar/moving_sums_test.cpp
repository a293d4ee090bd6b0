// Moving sums and averages against a plain sum over each window: series with
// and without missing values, windows from one bar to more bars than the
// series has, directly and through formulas that add up one series twice.
#include "tests/libs/zeltar/zeltar_test_util.h"

#include "libs/zeltar/zeltar_internal.h"

using ztest::M;

namespace {

// Values in [1, 100] with a few decimals: every window's sum is exact in
// double, so the plain sum and any order of adding agree to the bit.
std::vector<float> Series(int n, unsigned seed, const std::vector<int>& missingAt) {
  std::vector<float> x((std::size_t)n);
  unsigned s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    x[(std::size_t)i] = 1.0f + (float)((s >> 8) % 9900) / 100.0f;
  }
  for (int k : missingAt)
    if (k >= 0 && k < n) x[(std::size_t)k] = M();
  return x;
}

// The plain sum of bar i's window of w bars times scale; partial: the first
// bars sum what there is; a missing value in the window gives a missing value.
float PlainWindow(const std::vector<float>& x, int i, int w, bool partial, float scale) {
  if (i < w - 1 && !partial) return M();
  double s = 0;
  for (int j = std::max(0, i - w + 1); j <= i; ++j) {
    if (std::isnan(x[(std::size_t)j])) return M();
    s += x[(std::size_t)j];
  }
  return (float)s * scale;
}

bool SameValue(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

struct Case {
  int n;
  std::vector<int> missingAt;
};

const std::vector<Case> kCases = {
    {1, {}}, {3, {}}, {5, {}}, {15, {}}, {16, {}}, {17, {}}, {18, {}}, {19, {}}, {100, {}}, {1000, {}},
    {1001, {}}, {7, {0}}, {30, {29}}, {50, {3, 4, 20}}, {1000, {500}}, {1000, {0, 999}}, {4, {0, 1, 2, 3}},
};

TEST(ZeltarMovingSums, EqualThePlainSumOfEveryWindow) {
  for (const Case& c : kCases) {
    const std::vector<float> x = Series(c.n, 77u + (unsigned)c.n, c.missingAt);
    for (int w : {1, 2, 3, 4, 5, 10, 13, 250, c.n - 1, c.n, c.n + 1, c.n + 20}) {
      if (w < 1) continue;
      std::vector<float> ma((std::size_t)c.n), sum((std::size_t)c.n);
      zeltar::SeriesMA(x.data(), c.n, w, ma.data());
      zeltar::SeriesSum(x.data(), c.n, w, sum.data());
      for (int i = 0; i < c.n; ++i) {
        const float wantMa = PlainWindow(x, i, w, false, 1.0f / (float)w);
        const float wantSum = PlainWindow(x, i, w, true, 1.0f);
        ASSERT_TRUE(SameValue(ma[(std::size_t)i], wantMa))
            << "MA n=" << c.n << " w=" << w << " bar " << i << ": " << ma[(std::size_t)i] << " != " << wantMa;
        ASSERT_TRUE(SameValue(sum[(std::size_t)i], wantSum))
            << "SUM n=" << c.n << " w=" << w << " bar " << i << ": " << sum[(std::size_t)i] << " != " << wantSum;
      }
    }
  }
}

TEST(ZeltarMovingSums, WindowsBelowOneBar) {
  const std::vector<float> x = Series(20, 5u, {});
  std::vector<float> ma(20), sum(20);
  zeltar::SeriesMA(x.data(), 20, 0, ma.data());
  for (float v : ma) EXPECT_TRUE(std::isnan(v));
  // SUM over 0 bars is the running total.
  zeltar::SeriesSum(x.data(), 20, 0, sum.data());
  double t = 0;
  for (int i = 0; i < 20; ++i) {
    t += x[(std::size_t)i];
    EXPECT_EQ(sum[(std::size_t)i], (float)t) << i;
  }
}

// Two averages and a sum of the same closes in one formula share the sums
// they are made of; each still equals its plain window, also after an input
// with a missing close and after a shorter input.
TEST(ZeltarMovingSums, FormulasAddingUpOneSeriesTwice) {
  CalcInterface e;
  for (const Case& c : {Case{1000, {}}, Case{60, {10}}, Case{12, {}}, Case{8, {}}}) {
    const std::vector<float> closes = Series(c.n, 9u + (unsigned)c.n, c.missingAt);
    std::vector<calc_bar_record> bars = ztest::BarsFromCloses(closes);
    ztest::RunResult r = ztest::Run(e, "A:MA(C,5);B:MA(C,10);D:SUM(C,3);E:MA(C+0,10);", bars);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.out.size(), 4u);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_TRUE(SameValue(r.out[0][(std::size_t)i], PlainWindow(closes, i, 5, false, 0.2f))) << c.n << " " << i;
      EXPECT_TRUE(SameValue(r.out[1][(std::size_t)i], PlainWindow(closes, i, 10, false, 0.1f))) << c.n << " " << i;
      EXPECT_TRUE(SameValue(r.out[2][(std::size_t)i], PlainWindow(closes, i, 3, true, 1.0f))) << c.n << " " << i;
      EXPECT_TRUE(SameValue(r.out[3][(std::size_t)i], PlainWindow(closes, i, 10, false, 0.1f))) << c.n << " " << i;
    }
  }
}

}  // namespace

namespace {

// A series with infinities but no missing value: an infinity counts in the
// windows that hold it and in no other (a +inf and a -inf in one window make
// it NaN); the windows after it are plain sums again.
TEST(ZeltarMovingSums, InfinitiesCountOnlyInTheWindowsThatHoldThem) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<std::pair<int, float>>> cases = {
      {{100, inf}}, {{100, -inf}}, {{100, inf}, {300, -inf}}, {{2, -inf}, {997, inf}}, {{500, inf}, {501, inf}},
      {{500, inf}, {503, -inf}}};
  for (const auto& at : cases) {
    std::vector<float> x = Series(1000, 3u, {});
    for (const auto& [i, v] : at) x[(std::size_t)i] = v;
    for (int w : {1, 5, 10, 250}) {
      std::vector<float> ma(x.size()), sum(x.size());
      zeltar::SeriesMA(x.data(), (int)x.size(), w, ma.data());
      zeltar::SeriesSum(x.data(), (int)x.size(), w, sum.data());
      for (int i = 0; i < (int)x.size(); ++i) {
        ASSERT_TRUE(SameValue(ma[(std::size_t)i], PlainWindow(x, i, w, false, 1.0f / (float)w)))
            << at.size() << " w=" << w << " bar " << i;
        ASSERT_TRUE(SameValue(sum[(std::size_t)i], PlainWindow(x, i, w, true, 1.0f)))
            << at.size() << " w=" << w << " bar " << i;
      }
    }
  }
}

}  // namespace
