// The built-in indicators on a fixed price series, against values computed
// here, independently, from the textbook definitions (in double precision,
// seeded the textbook way; the seeds differ from the engine's but their
// effect has died out at the bars checked).
#include "tests/libs/zeltar/zeltar_test_util.h"

namespace {

constexpr int kBars = 300;
// Late bars, where the seeds no longer matter: the seed of a 26-bar average, set at bar 25, has a
// weight of (25 / 27)^155 at bar 180, less than 0.00001.
const int kChecked[] = {180, 220, 260, 299};

struct Series {
  std::vector<double> o, h, l, c;
};

// Copies the prices into separate double columns, so the reference values do not take on float
// rounding in their sums.
Series Prices(const std::vector<calc_bar_record>& bars) {
  Series s;
  for (const calc_bar_record& b : bars) {
    s.o.push_back(b.open);
    s.h.push_back(b.high);
    s.l.push_back(b.low);
    s.c.push_back(b.close);
  }
  return s;
}

// Exponential average with weight 2 / (n + 1), seeded with the simple average of the first n values.
std::vector<double> TextbookEma(const std::vector<double>& x, int n) {
  // Needs at least n values. Entries before index n - 1 stay 0 and are not marked as missing, so
  // callers must not read them.
  std::vector<double> y(x.size(), 0);
  double seed = 0;
  for (int i = 0; i < n; ++i) seed += x[(std::size_t)i];
  y[(std::size_t)n - 1] = seed / n;
  double a = 2.0 / (n + 1);
  for (std::size_t i = (std::size_t)n; i < x.size(); ++i) y[i] = a * x[i] + (1 - a) * y[i - 1];
  return y;
}

// Loads the bars, gives Calc one engine buffer per output line, copies the results and returns the
// buffers. The table of pointers has 50 entries, with null for the lines the formula does not
// have.
std::vector<std::vector<float>> Compute(CalcInterface& e, const char* name, const std::vector<calc_bar_record>& bars) {
  long no = e.GetIndexNo(0, name);
  EXPECT_GE(no, 0) << name;
  e.InputData("600000", 1, 4, bars.data(), (short)bars.size(), 0, 0);
  int lines = e.GetIndexInfo(0, no)->lineCount;
  std::vector<float*> outs(50, nullptr);
  for (int k = 0; k < lines; ++k) outs[(std::size_t)k] = e.Allocfloat((short)bars.size());
  EXPECT_EQ(e.Calc(0, no, outs.data()), 0) << name;
  std::vector<std::vector<float>> r;
  for (int k = 0; k < lines; ++k) {
    // Copies only the first bars.size() floats, the line itself, and does so before the buffer
    // goes back to the engine.
    r.emplace_back(outs[(std::size_t)k], outs[(std::size_t)k] + bars.size());
    e.Freefloat(outs[(std::size_t)k]);
  }
  return r;
}

// The tolerance is 0.1 % of the expected value but never below 0.001: 0.05 for a value of 50,
// 0.001 for 0.2. The floor keeps values near zero, such as those of MACD, from needing an
// impossibly close match.
void Near(float got, double want, const char* what, int bar) {
  ASSERT_FALSE(IsZeltarMissing(got)) << what << " bar " << bar;
  EXPECT_NEAR(got, want, 1e-3 * std::max(1.0, std::fabs(want))) << what << " bar " << bar;
}

class ZeltarIndicators : public ::testing::Test {
protected:
  std::vector<calc_bar_record> bars = ztest::RandomWalk(kBars);
  // Members are initialised in the order they are declared, so bars must stay above s.
  Series s = Prices(bars);
  CalcInterface e;
};

TEST_F(ZeltarIndicators, MA) {
  auto out = Compute(e, "MA", bars);   // 5 10 20 60
  const int windows[] = {5, 10, 20, 60};
  for (int k = 0; k < 4; ++k) {
    for (int i : kChecked) {
      double sum = 0;
      // The window includes bar i itself: for 60 bars at bar 180 it covers bars 121 to 180.
      for (int j = i - windows[k] + 1; j <= i; ++j) sum += s.c[(std::size_t)j];
      Near(out[(std::size_t)k][(std::size_t)i], sum / windows[k], "MA", i);
    }
    // These two lines pin the exact start: the 5-bar average is missing at index 3 and present at
    // index 4.
    EXPECT_TRUE(IsZeltarMissing(out[(std::size_t)k][(std::size_t)windows[k] - 2]));   // not enough bars yet
    EXPECT_FALSE(IsZeltarMissing(out[(std::size_t)k][(std::size_t)windows[k] - 1]));
  }
}

TEST_F(ZeltarIndicators, MACD) {
  auto out = Compute(e, "MACD", bars);
  std::vector<double> e12 = TextbookEma(s.c, 12), e26 = TextbookEma(s.c, 26);
  std::vector<double> dif(s.c.size());
  for (std::size_t i = 25; i < s.c.size(); ++i) dif[i] = e12[i] - e26[i];
  // The slow average begins at index 25, so the zeros before it are cut off; otherwise they would
  // enter the seed of DEA. Index i of dif becomes i - 25 here, and bar 180 is read from dea9[155].
  std::vector<double> tail(dif.begin() + 25, dif.end());
  std::vector<double> dea9 = TextbookEma(tail, 9);
  for (int i : kChecked) {
    double d = dif[(std::size_t)i], dea = dea9[(std::size_t)i - 25];
    Near(out[0][(std::size_t)i], d, "DIF", i);
    Near(out[1][(std::size_t)i], dea, "DEA", i);
    Near(out[2][(std::size_t)i], 2 * (d - dea), "MACD", i);
  }
}

TEST_F(ZeltarIndicators, KDJ) {
  auto out = Compute(e, "KDJ", bars);
  double k = 50, d = 50;   // the usual seed
  std::vector<double> K(s.c.size()), D(s.c.size());
  // Index 8 is the first with a full window of 9 bars.
  for (std::size_t i = 8; i < s.c.size(); ++i) {
    double hh = s.h[i], ll = s.l[i];
    for (std::size_t j = i - 8; j <= i; ++j) {
      hh = std::max(hh, s.h[j]);
      ll = std::min(ll, s.l[j]);
    }
    double rsv = (s.c[i] - ll) / (hh - ll) * 100;
    k = 2.0 / 3 * k + rsv / 3;
    // D smooths the K of the same bar, so k has to be updated first.
    d = 2.0 / 3 * d + k / 3;
    K[i] = k;
    D[i] = d;
  }
  for (int i : kChecked) {
    Near(out[0][(std::size_t)i], K[(std::size_t)i], "K", i);
    Near(out[1][(std::size_t)i], D[(std::size_t)i], "D", i);
    Near(out[2][(std::size_t)i], 3 * K[(std::size_t)i] - 2 * D[(std::size_t)i], "J", i);
  }
}

TEST_F(ZeltarIndicators, RSI) {
  auto out = Compute(e, "RSI", bars);   // 6 12 24
  const int periods[] = {6, 12, 24};
  for (int k = 0; k < 3; ++k) {
    int n = periods[k];
    // Wilder: the first averages are plain means of n changes, then (prev * (n-1) + x) / n.
    double up = 0, all = 0;
    // A change needs the bar before it, so n changes use the bars 0 to n, and the recursion below
    // begins at n + 1: for 6 periods at bar 7.
    for (int i = 1; i <= n; ++i) {
      double ch = s.c[(std::size_t)i] - s.c[(std::size_t)i - 1];
      up += std::max(ch, 0.0);
      all += std::fabs(ch);
    }
    up /= n;
    all /= n;
    std::vector<double> rsi(s.c.size());
    for (std::size_t i = (std::size_t)n + 1; i < s.c.size(); ++i) {
      double ch = s.c[i] - s.c[i - 1];
      up = (up * (n - 1) + std::max(ch, 0.0)) / n;
      // Averages rises and falls together by size, so up / all is the share of the rises and no
      // separate average of the falls is needed.
      all = (all * (n - 1) + std::fabs(ch)) / n;
      rsi[i] = up / all * 100;
    }
    for (int i : kChecked) Near(out[(std::size_t)k][(std::size_t)i], rsi[(std::size_t)i], "RSI", i);
  }
}

TEST_F(ZeltarIndicators, BOLL) {
  auto out = Compute(e, "BOLL", bars);
  for (int i : kChecked) {
    double sum = 0, sq = 0;
    for (int j = i - 19; j <= i; ++j) sum += s.c[(std::size_t)j];
    double mid = sum / 20;
    // The mean must be complete before the squares are summed, hence a second pass over the same
    // 20 bars.
    for (int j = i - 19; j <= i; ++j) sq += (s.c[(std::size_t)j] - mid) * (s.c[(std::size_t)j] - mid);
    double sd = std::sqrt(sq / 19);   // the sample deviation, as the Chinese terminals draw it
    Near(out[0][(std::size_t)i], mid, "BOLL", i);
    Near(out[1][(std::size_t)i], mid + 2 * sd, "UB", i);
    Near(out[2][(std::size_t)i], mid - 2 * sd, "LB", i);
  }
}

TEST_F(ZeltarIndicators, EveryBuiltinRunsOnTheSeries) {
  for (int g = 0; g < ZELTAR_GROUP_COUNT; ++g) {
    for (long i = 0; i < e.GetIndexNum(g); ++i) {
      e.InputData("600000", 1, 4, bars.data(), kBars, 0, 0);
      std::vector<float*> outs(50, nullptr);
      // Allocates all 50 buffers whatever the formula's line count, and frees them all below.
      for (int k = 0; k < 50; ++k) outs[(std::size_t)k] = e.Allocfloat(kBars);
      EXPECT_EQ(e.Calc(g, i, outs.data()), 0) << g << " " << e.GetIndexInfo(g, i)->name;
      const tag_INDEXINFO* info = e.GetIndexInfo(g, i);
      // Group 0 holds the indicators, whose values are not limited to 0 and 1.
      if (g != 0) {   // conditions, systems and colour K-lines give 0/1 (or missing) per bar
        for (int k = 0; k < std::min<int>(info->lineCount, 4); ++k)
          for (int b = 0; b < kBars; ++b) {
            float v = outs[(std::size_t)k][b];
            EXPECT_TRUE(IsZeltarMissing(v) || v == 0.0f || v == 1.0f) << info->name << " " << k << " " << b;
          }
      }
      for (float* p : outs) e.Freefloat(p);
    }
  }
}

}  // namespace
