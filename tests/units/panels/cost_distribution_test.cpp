// The chip arithmetic of the cost distribution: the triangle of a one- or
// two-bucket range, the decay of older chips, the snapshots giving the same
// result as a run from the first bar, the guards (no chips, a close on the
// low, bars past the capital list), the window orders and the settings file.
#include "units/panels/cost_distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>
#include "tests/support/temp_path.h"

namespace {

// Builds n bars whose mid price follows a sine of amplitude 2 around base. With the default base
// of 10, lows and highs stay within about 7.7 to 12.3, inside the 7 to 13 axis that Prepare sets.
// The volume cycles from 10000 to 16000 over seven bars, so neighbouring bars carry different
// weights.
std::vector<bar_record> Bars(int n, float base = 10.f) {
  std::vector<bar_record> v((size_t)n);
  for (int i = 0; i < n; ++i) {
    bar_record& b = v[(size_t)i];
    b.date = 20200101 + i;
    const float mid = base + 2.f * (float)std::sin(i * 0.05);
    b.low = mid - 0.3f;
    b.high = mid + 0.3f;
    b.open = mid;
    b.close = mid + 0.1f;
    b.volume = 10000 + (i % 7) * 1000;
  }
  return v;
}

// Stores a pointer into the bars vector, so the vector must outlive c and must not be resized
// while c uses it. SetupScale comes last, after the axis fields are filled in. Compute is left to
// the caller, which can still change prices, settings or capitals first.
void Prepare(CCostDistribution& c, const std::vector<bar_record>& bars, int cursor) {
  c.bars = bars.data();
  c.barCount = (int)bars.size();
  c.capitals.assign(std::max<size_t>(bars.size(), 3000), 100.f);   // 1,000,000 shares
  c.cursorBar = cursor;
  c.topY = 0;
  c.bottomY = 400;
  c.highPrice = 13;
  c.lowPrice = 7;
  c.closeY = 200;
  c.SetupScale();
}

double Sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

TEST(CostDistributionTest, TriangleOfANarrowRangeGoesToTheMiddleBucket) {
  struct Case {
    float low, high;
    int bucket;
  };
  // Multiplier 1000 (the chart is taller than the price range): 0.001 yuan buckets.
  const Case cases[] = {{0.500f, 0.500f, 500}, {0.500f, 0.501f, 500}};
  // Both bars share one range, so the decayed chips of the first and the new chips of the second
  // land in the same bucket. The range 0.500 to 0.501 spans buckets 500 and 501, and the expected
  // middle rounds down to 500.
  for (const Case& k : cases) {
    std::vector<bar_record> bars(2);
    for (bar_record& b : bars) {
      b.low = k.low;
      b.high = k.high;
      b.close = k.high;
      b.volume = 1000;
    }
    CCostDistribution c;
    Prepare(c, bars, 1);
    c.highPrice = 0.6;
    c.lowPrice = 0.4;
    ASSERT_EQ(1000, c.multiplier);
    ASSERT_EQ(1, c.Compute());
    int nonZero = 0, at = -1;
    for (int i = 0; i < 1000; ++i)
      if (c.work[(size_t)i] > 0) ++nonZero, at = i;
    EXPECT_EQ(1, nonZero) << k.low;
    EXPECT_EQ(k.bucket, at);
  }
}

// The first bar has no older chips to decay, so the sum is its own volume, 10000. Moving the
// cursor to bar 1 shrinks that by the turnover rate of bar 1 and adds its 11000.
TEST(CostDistributionTest, LaterBarsTakeTheirTurnoverFromOlderChips) {
  auto bars = Bars(3);
  CCostDistribution c;
  c.settings.shape = 0;
  Prepare(c, bars, 0);
  c.Compute();
  const double one = Sum(c.work);
  EXPECT_NEAR(bars[0].volume, one, 1e-6);
  c.cursorBar = 1;
  c.Compute();
  const double rate = c.Turnover(1);
  EXPECT_NEAR(one * (1 - rate) + bars[1].volume, Sum(c.work), 1e-6);
}

TEST(CostDistributionTest, SnapshotsGiveTheSameChipsAsARunFromTheFirstBar) {
  auto bars = Bars(1000);
  CCostDistribution fresh, stepped;
  Prepare(fresh, bars, 950);
  ASSERT_EQ(1, fresh.Compute());
  Prepare(stepped, bars, 999);
  stepped.Compute();   // saves the snapshots of bars 100 .. 900
  stepped.cursorBar = 950;
  ASSERT_EQ(1, stepped.Compute());
  EXPECT_EQ(50, stepped.barsProcessed) << "the cursor move starts at the snapshot of bar 900";
  // A run from the start handles bars 0 to 950, hence 951; from the snapshot of bar 900 only 901
  // to 950 remain, hence 50.
  EXPECT_EQ(951, fresh.barsProcessed);
  for (int k = 0; k < 1000; ++k) ASSERT_NEAR(fresh.work[(size_t)k], stepped.work[(size_t)k], 1e-6) << k;
  EXPECT_DOUBLE_EQ(fresh.profitRatio, stepped.profitRatio);
  EXPECT_FLOAT_EQ(fresh.averageCost, stepped.averageCost);
}

// With zero volume the chip total is 0, and a plain division by it would give NaN. The EXPECT_EQ
// checks catch that too, since NaN compares unequal to 0.
TEST(CostDistributionTest, NoChipsGiveNoRatioAndNoNaN) {
  auto bars = Bars(5);
  for (bar_record& b : bars) b.volume = 0;
  CCostDistribution c;
  Prepare(c, bars, 4);
  ASSERT_EQ(1, c.Compute());
  EXPECT_EQ(0.0, c.profitRatio);
  EXPECT_EQ(0.0, c.ProfitRatioAt(9.f));
  for (const cost_window& w : c.far) EXPECT_FALSE(std::isnan(w.share));
}

TEST(CostDistributionTest, ACloseOnTheLowStillGivesAFiniteScale) {
  auto bars = Bars(5);
  CCostDistribution c;
  Prepare(c, bars, 4);
  c.lowPrice = bars[4].close;   // close - low is 0
  ASSERT_EQ(1, c.Compute());
  // A scale divided by close - low would be infinite or NaN here, and isfinite rejects both.
  EXPECT_TRUE(std::isfinite(c.pixelsPerYuan));
  EXPECT_GT(c.pixelsPerYuan, 0);
}

TEST(CostDistributionTest, BarsPastTheCapitalListUseTheRateOfNoCapital) {
  auto bars = Bars(10);
  CCostDistribution c;
  Prepare(c, bars, 9);
  c.capitals.assign(5, 100.f);   // a later notice brought more bars than capitals
  // Index 7 is a real bar without a capital, while index 10 lies past both the 10 bars and the 5
  // capitals.
  EXPECT_DOUBLE_EQ(0.01, c.Turnover(7));
  EXPECT_DOUBLE_EQ(0.01, c.Turnover(10));
  EXPECT_LT(c.Turnover(3), 1.0);
}

TEST(CostDistributionTest, WindowOrdersAndPeriodChecks) {
  cb_settings s;
  const std::int16_t farP[6] = {5, 10, 20, 0, 0, 0};
  std::copy(farP, farP + 6, s.farPeriods);
  std::copy(farP, farP + 6, s.nearPeriods);
  CCostDistribution c;
  c.SetSettings(s);
  // Far: ascending with the empty ones first; near: descending, empty last.
  std::vector<int> farOrder, nearOrder;
  // The order arrays hold indexes into the window arrays, so the periods are read through them.
  for (int i = 0; i < 6; ++i) farOrder.push_back(c.far[c.farOrder[i]].period);
  for (int i = 0; i < 6; ++i) nearOrder.push_back(c.near[c.nearOrder[i]].period);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 5, 10, 20}), farOrder);
  EXPECT_EQ((std::vector<int>{20, 10, 5, 0, 0, 0}), nearOrder);
  EXPECT_EQ("", CheckCbPeriods({5, 10, 500}));
  EXPECT_EQ("不要重复用一个参数!", CheckCbPeriods({5, 5}));
  // Seven distinct periods within the range, so only the limit on their number can refuse them.
  EXPECT_EQ("每种类型最多只能有6个!", CheckCbPeriods({5, 6, 7, 8, 9, 10, 11}));
  EXPECT_FALSE(CheckCbPeriods({4}).empty());
}

TEST(CostDistributionTest, SettingsFileReadsShortAndMissingFiles) {
  const std::filesystem::path dir = kvtest::TempPath("kivw_cbset_test");
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "cbset.dat").string();
  std::filesystem::remove(path);
  const cb_settings d = ReadCbSettings(path);
  EXPECT_FLOAT_EQ(1.0f, d.decay);
  EXPECT_EQ(1, d.shape);
  EXPECT_EQ(10, d.farPeriods[0]);
  {
    std::ofstream f(path, std::ios::binary);
    const float decay = 2.5f;
    f.write(reinterpret_cast<const char*>(&decay), 4);
  }
  const cb_settings shortFile = ReadCbSettings(path);
  EXPECT_FLOAT_EQ(2.5f, shortFile.decay);
  // Fields past the end of a short file read as 0, not as the defaults of a missing file, which
  // are 1 for the shape and 10 for the first far period.
  EXPECT_EQ(0, shortFile.shape);
  EXPECT_EQ(0, shortFile.farPeriods[0]);
  cb_settings s;
  s.decay = 3.f;
  ASSERT_TRUE(WriteCbSettings(path, s));
  EXPECT_FLOAT_EQ(3.f, ReadCbSettings(path).decay);
  // Pins the size on disk: if the block grew, existing 62-byte files would count as short and
  // their new fields would read as 0.
  EXPECT_EQ(62u, std::filesystem::file_size(path));
  std::filesystem::remove_all(dir);
}

}  // namespace
