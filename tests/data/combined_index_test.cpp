// The combined indexes: sums of the samples' day bars scaled to the base
// value, stocks joining later chained in, a base date on a holiday, new
// stocks' first days left out, the weights of a bonus issue, and the runs
// that must not leave a computed flag behind (cancelled, nothing to scale
// by, a day file that cannot be written).
#include "data/combined_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/globals.h"
#include "data/history_file.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"
#include "tests/support/sample_market.h"

namespace {

day_file_record Bar(int date, int close, int volume = 100) {
  day_file_record r{};
  r.date = date;
  r.open = r.high = r.low = r.close = close;
  r.volume = volume;
  r.amount = (float)volume * close;
  return r;
}
local_sample_record Sample(int market, const char* code) {
  local_sample_record s{};
  s.market = (std::int16_t)market;
  std::memcpy(s.code, code, 6);
  return s;
}

class CombinedIndexTest : public ::testing::Test {
protected:
  void SetUp() override {
    keptHome = g_HomePath;
    keptServer = g_ServerDate;
    g_HomePath = g_PrivatePath;
    g_ServerDate = 20240110;
  }
  void TearDown() override {
    g_HomePath = keptHome;
    g_ServerDate = keptServer;
  }
  void WriteDays(const char* code, int market, const std::vector<day_file_record>& bars) {
    const std::string p = ResolvePath(g_HomePath + "vipdoc\\" + (market ? "sh" : "sz") + "\\lday\\" + (market ? "sh" : "sz") +
                                      code + ".day");
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write((const char*)bars.data(), (std::streamsize)(bars.size() * sizeof(day_file_record)));
  }
  std::vector<day_file_record> IndexDays(const char* code = "393001") {
    const std::string p = ResolvePath(CLocalStockStore::DayFilePath(code));
    std::ifstream f(p, std::ios::binary);
    std::vector<day_file_record> out;
    day_file_record r;
    while (f.read((char*)&r, sizeof r)) out.push_back(r);
    return out;
  }
  int AddIndex(int baseDate, std::vector<local_sample_record> samples, int weighting = 3, int skip = 0) {
    local_index_record r{};
    std::strcpy(r.code, "393001");
    std::strcpy(r.name, "IDX");
    r.base_date = baseDate;
    r.base_value = 1000.f;
    r.weighting = (std::int16_t)weighting;
    r.skip_new_days = skip;
    r.computed = 1;
    return store.AddIndex(&r, samples.data(), (int)samples.size());
  }
  static std::vector<int> Closes(const std::vector<day_file_record>& v) {
    std::vector<int> c;
    for (const auto& r : v) c.push_back(r.close);
    return c;
  }
  static std::vector<int> Dates(const std::vector<day_file_record>& v) {
    std::vector<int> c;
    for (const auto& r : v) c.push_back(r.date);
    return c;
  }

  kvtest::SampleMarket market;
  CLocalStockStore store;
  combined_index_work work;
  std::string keptHome;
  int keptServer = 0;
};

// A stock's first bar (and its first skip_new_days more) adds nothing: each
// file starts with a bar before the days looked at.
TEST_F(CombinedIndexTest, TheSumOfTheSamplesIsScaledToTheBaseValue) {
  WriteDays("600000", 1, {Bar(20231229, 900), Bar(20240102, 1000), Bar(20240103, 1100), Bar(20240104, 1200)});
  WriteDays("000001", 0, {Bar(20231229, 1800), Bar(20240102, 2000), Bar(20240103, 2200), Bar(20240104, 2400)});
  ASSERT_EQ(1, AddIndex(20240102, {Sample(1, "600000"), Sample(0, "000001"), Sample(1, "688888")}));
  EXPECT_EQ(kIndexDone, ComputeCombinedIndex(store, 0, work));
  const auto days = IndexDays();
  EXPECT_EQ((std::vector<int>{20240103, 20240104}), Dates(days));   // the base day itself is not written
  EXPECT_EQ((std::vector<int>{110000, 120000}), Closes(days));      // 1000 x 33 / 30, 1000 x 36 / 30
  EXPECT_EQ(2, days[0].up_count);
  EXPECT_EQ(0, days[0].down_count);
  EXPECT_EQ(1, store.IndexRecord(0)->computed);
}

TEST_F(CombinedIndexTest, AStockJoiningLaterAndABaseDateOnAHoliday) {
  // 20240106 is a Saturday: the Friday is the base day.
  WriteDays("600000", 1, {Bar(20240104, 1000), Bar(20240105, 1000), Bar(20240108, 1100), Bar(20240109, 1210)});
  // Listed on the 8th: its first bar adds nothing, from the 9th it joins without a jump.
  WriteDays("000001", 0, {Bar(20240108, 5000), Bar(20240109, 7000)});
  ASSERT_EQ(1, AddIndex(20240106, {Sample(1, "600000"), Sample(0, "000001")}));
  EXPECT_EQ(kIndexDone, ComputeCombinedIndex(store, 0, work));
  const auto days = IndexDays();
  EXPECT_EQ((std::vector<int>{20240108, 20240109}), Dates(days));
  // 9th: (12.1 + 70) against (11 + 50), linked to 1100: 1100 x 82.1 / 61.
  EXPECT_EQ(110000, days[0].close);
  EXPECT_EQ((int)(1100.0 * 82.1 / 61.0 * 100 + 0.5), days[1].close);
}

// A day whose sums cannot be linked (every sample closed at 0 the day
// before) keeps the ratio of the last linked day: no jump back to the
// unlinked sums.
TEST_F(CombinedIndexTest, TheLinkingRatioCarriesOverADayWithoutAReference) {
  WriteDays("600000", 1, {Bar(20240104, 1000), Bar(20240105, 1000), Bar(20240108, 1100), Bar(20240109, 0),
                          Bar(20240110, 1210)});
  WriteDays("000001", 0, {Bar(20240108, 5000), Bar(20240109, 0), Bar(20240110, 7000)});
  ASSERT_EQ(1, AddIndex(20240106, {Sample(1, "600000"), Sample(0, "000001")}));
  EXPECT_EQ(kIndexDone, ComputeCombinedIndex(store, 0, work));
  const auto days = IndexDays();
  ASSERT_EQ((std::vector<int>{20240108, 20240109, 20240110}), Dates(days));
  EXPECT_EQ(110000, days[0].close);
  EXPECT_EQ(0, days[1].close);
  // The 9th linked 11 against 11 + 50; the 10th (12.1 + 70, no reference) keeps that ratio.
  const double want = (12.1 + 70.0) * 11.0 / 61.0 / 10.0 * 1000.0 * 100.0;
  EXPECT_NEAR(days[2].close, want, 3.0);
}

TEST_F(CombinedIndexTest, RunsThatEndEarlyLeaveTheFlagAtZero) {
  WriteDays("600000", 1, {Bar(20231229, 900), Bar(20240102, 1000), Bar(20240103, 1100)});
  WriteDays("000001", 0, {Bar(20231229, 1800), Bar(20240102, 2000), Bar(20240103, 3000)});
  ASSERT_EQ(1, AddIndex(20240102, {Sample(1, "600000"), Sample(0, "000001")}));
  // Cancelled before the second sample: the index of the first one, not marked computed.
  EXPECT_EQ(kIndexCancelled, ComputeCombinedIndex(store, 0, work, [](int done, int, const char*) { return done == 1; }));
  EXPECT_EQ(0, store.IndexRecord(0)->computed);
  EXPECT_EQ((std::vector<int>{110000}), Closes(IndexDays()));
  // A day file that cannot be written.
  const std::string file = ResolvePath(CLocalStockStore::DayFilePath("393001"));
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);   // a folder where the file must go
  EXPECT_EQ(kIndexNotWritten, ComputeCombinedIndex(store, 0, work));
  EXPECT_EQ(0, store.IndexRecord(0)->computed);
  std::filesystem::remove_all(file);
  // Nothing to scale by: the base day closes at 0.
  WriteDays("600000", 1, {Bar(20231229, 900), Bar(20240102, 0), Bar(20240103, 1100)});
  WriteDays("000001", 0, {Bar(20231229, 1800), Bar(20240102, 0), Bar(20240103, 3000)});
  EXPECT_EQ(kIndexFailed, ComputeCombinedIndex(store, 0, work));
  EXPECT_EQ(0, store.IndexRecord(0)->computed);
  EXPECT_FALSE(std::filesystem::exists(file));
  // No samples at all.
  ASSERT_EQ(1, store.UpdateIndex(store.IndexRecord(0), 0, nullptr, 0));
  EXPECT_EQ(kIndexFailed, ComputeCombinedIndex(store, 0, work));
}

TEST(CombinedIndexDays, NewStocksFirstDaysAndDaysWithoutABar) {
  std::vector<index_day_value> days(5);
  const int dates[] = {20240102, 20240103, 20240104, 20240105, 20240108};
  for (int i = 0; i < 5; ++i) days[(std::size_t)i].date = dates[i];
  const std::vector<day_file_record> bars = {Bar(20231229, 900), Bar(20240103, 1000), Bar(20240105, 1200)};
  BuildStockDays(bars.data(), 3, days.data(), 5, 1, 0.01f);
  // Bars 0 and 1 are left out; from bar 2 on the stock counts; the 8th carries the last close.
  EXPECT_EQ(0.f, days[0].close);
  EXPECT_EQ(0.f, days[1].close);
  EXPECT_EQ(0.f, days[2].close);
  EXPECT_FLOAT_EQ(12.f, days[3].close);
  EXPECT_FLOAT_EQ(10.f, days[3].ref_close);
  EXPECT_FLOAT_EQ(100.f, days[3].volume);
  EXPECT_FLOAT_EQ(12.f, days[4].close);
  EXPECT_FLOAT_EQ(12.f, days[4].ref_close);
  EXPECT_EQ(0.f, days[4].volume);
}

TEST(CombinedIndexWeights, ABonusIssueDoesNotMoveAFloatWeightedIndex) {
  security_record s{};
  s.float_shares = 100;
  s.finance[0] = 400;
  local_index_record rec{};
  rec.weighting = 0;
  std::vector<index_day_value> days(2);
  days[0].date = 20240102;
  days[0].open = days[0].high = days[0].low = days[0].close = days[0].ref_close = 20;
  days[1].date = 20240103;
  days[1].open = days[1].high = days[1].low = days[1].close = 10;
  days[1].ref_close = 20;
  gbbq_record bonus{};
  bonus.date = 20240103;
  bonus.kind = 1;
  bonus.v3 = 10;   // 10 bonus shares per 10
  gbbq_record shares{};
  shares.date = 20240103;
  shares.kind = 5;
  shares.v1 = 100;
  shares.v2 = 400;
  shares.v3 = 200;
  shares.v4 = 800;
  const gbbq_record changes[] = {bonus, shares};
  ASSERT_EQ(1, ApplyWeights(rec, &s, days.data(), 2, changes, 2));
  EXPECT_FLOAT_EQ(100.f, days[0].float_shares);
  EXPECT_FLOAT_EQ(200.f, days[1].float_shares);
  EXPECT_FLOAT_EQ(2000.f, days[0].close);
  // The linked close of the second day (previous close / its reference) is unchanged.
  EXPECT_FLOAT_EQ(days[0].close, days[1].close / days[1].ref_close * days[0].close);
  EXPECT_EQ(0, ApplyWeights(rec, nullptr, days.data(), 2, changes, 2));
}

}  // namespace
