// The large-order statistics: the history sums of the short and long period,
// the streaks, the amount per day from the local day bars, today's values
// with nothing to divide by, and a cancelled pass over the table.
#include "data/history_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "tests/support/sample_market.h"

namespace {

struct Item {
  std::int32_t date;
  float f[29];
};
static_assert(sizeof(Item) == kPkDayItemSize);

// A stored day: total A, shares pA1/pA2 as fields 2 and 3, big buys and sells (17, 18).
Item Day(int date, float a, float f2, float f3, float buy, float sell) {
  Item it{};
  it.date = date;
  it.f[0] = a;
  it.f[1] = f2;
  it.f[2] = f3;
  it.f[16] = buy;
  it.f[17] = sell;
  return it;
}
bar_record Bar(int date, float amount, int volume) {
  bar_record b{};
  b.date = date;
  b.amount = amount;
  b.volume = volume;
  return b;
}
std::pair<int, int> Pair(const stock_stat_record& st, int field) {
  std::int16_t p[2];
  std::memcpy(p, &st.values[field], sizeof p);
  return {p[0], p[1]};
}

class HistoryStatsTest : public ::testing::Test {
protected:
  void SetUp() override {
    keptDate = g_ListDate;
    g_ListDate = 20240110;
    s.float_shares = 100.f;   // 10,000 shares
    s.volume_unit = 100.f;
  }
  void TearDown() override { g_ListDate = keptDate; }
  int keptDate = 0;
  security_record s{};
};

TEST_F(HistoryStatsTest, ShortAndLongSumsTakeTheNewestDaysBeforeToday) {
  // Oldest first; the newest is today's item and is not a history day.
  std::vector<Item> items = {Day(20240102, 10, 1, 3, 50, 40),  Day(20240103, 10, 1, 3, 30, 40),
                             Day(20240104, 10, 1, 3, 60, 40),  Day(20240105, 10, 1, 3, 70, 40),
                             Day(20240108, 20, 2, 10, 80, 40), Day(20240110, 99, 0, 0, 9999, 0)};
  stock_stat_record st{};
  ComputeHistorySums(s, items.data(), (int)items.size(), nullptr, 0, 3, 5, &st);
  // d1 = (buy - sell) / float: 0.4, 0.3, 0.2, -0.1, 0.1 from the newest; short 2 days, long 4.
  EXPECT_FLOAT_EQ(0.4f + 0.3f, st.values[3]);
  EXPECT_FLOAT_EQ(0.4f + 0.3f + 0.2f - 0.1f, st.values[4]);
  // d2 = (f3 - f2) / A: 0.4 then 0.2 each.
  EXPECT_FLOAT_EQ(0.4f + 0.2f, st.values[7]);
  EXPECT_FLOAT_EQ(0.4f + 0.2f * 3, st.values[8]);
  // d4 = (sell + buy) / (2 float): 0.6, 0.55, 0.5, 0.35.
  EXPECT_FLOAT_EQ(0.6f + 0.55f, st.values[26]);
  EXPECT_FLOAT_EQ(0.6f + 0.55f + 0.5f + 0.35f, st.values[27]);
  // Red days from the newest: three in a row; of the newest nine (four read) three.
  EXPECT_EQ(std::make_pair(3, 3), Pair(st, 11));
  // Without day bars the amounts add nothing.
  EXPECT_EQ(0.f, st.values[22]);
  EXPECT_EQ(0.f, st.values[23]);
}

TEST_F(HistoryStatsTest, AMissingDayBarCarriesTheLastAmountToOlderDays) {
  std::vector<Item> items = {Day(20240103, 10, 0, 0, 12, 10), Day(20240104, 10, 0, 0, 13, 10),
                             Day(20240105, 10, 0, 0, 14, 10), Day(20240108, 10, 0, 0, 15, 10)};
  // Bars of the two newest days; the third-newest (0104) has none.
  std::vector<bar_record> bars = {Bar(20240103, 1000, 10), Bar(20240105, 2000, 10), Bar(20240108, 3000, 10)};
  stock_stat_record st{};
  ComputeHistorySums(s, items.data(), (int)items.size(), bars.data(), (int)bars.size(), 2, 5, &st);
  // d3 = (buy - sell) * volume_unit * amount / volume: 0108 5*100*300, 0105 4*100*200, then 0104 and 0103 take 0105's.
  const float newest = 5 * 100 * 300.f, second = 4 * 100 * 200.f;
  EXPECT_FLOAT_EQ(newest, st.values[22]);
  EXPECT_FLOAT_EQ(newest + second * 3, st.values[23]);
}

TEST_F(HistoryStatsTest, NothingToDivideByGivesZero) {
  s.float_shares = 0;
  std::vector<Item> items = {Day(20240105, 0, 5, 9, 30, 10), Day(20240108, 0, 5, 9, 30, 10)};
  stock_stat_record st{};
  ComputeHistorySums(s, items.data(), (int)items.size(), nullptr, 0, 3, 5, &st);
  quote_record q{};   // no volume, no book
  extra_brief_record brief{};
  extra_stat_record stat{};   // no trades counted
  const float big = 1000.f;
  std::memcpy(stat.data + 30, &big, 4);
  const std::uint32_t buys = 500;
  std::memcpy(stat.data + 90, &buys, 4);
  ComputeTodayStats(s, q, brief, stat, &st);
  for (int f = 0; f < 32; ++f) {
    if (f == 11 || f == 12) continue;   // the two counters
    EXPECT_TRUE(std::isfinite(st.values[f])) << f;
    EXPECT_EQ(0.f, st.values[f]) << f;
  }
}

TEST_F(HistoryStatsTest, TodayAddsToThePeriodsAndTheStreak) {
  std::vector<Item> items = {Day(20240105, 10, 0, 0, 30, 10), Day(20240108, 10, 0, 0, 30, 10)};
  stock_stat_record st{};
  ComputeHistorySums(s, items.data(), (int)items.size(), nullptr, 0, 3, 5, &st);
  quote_record q{};
  q.volume = 1000;
  q.amount = 20000;
  q.last = 20;
  extra_brief_record brief{};
  extra_stat_record stat{};
  const float buyBig = 300.f, sellBig = 100.f;
  std::memcpy(stat.data + 30, &buyBig, 4);
  std::memcpy(stat.data + 34, &sellBig, 4);
  stat.trade_count = 50;
  ComputeTodayStats(s, q, brief, stat, &st);
  EXPECT_FLOAT_EQ(2.f, st.values[0]);                 // (300 - 100) / 100
  EXPECT_FLOAT_EQ(st.values[3] + 2.f, st.values[5]);
  EXPECT_FLOAT_EQ(st.values[4] + 2.f, st.values[6]);
  EXPECT_EQ(std::make_pair(3, 3), Pair(st, 12));      // two red history days and today
  EXPECT_FLOAT_EQ(20.f, st.values[17]);               // volume per trade
  EXPECT_FLOAT_EQ(30.f, st.values[13]);               // 300 * 100 / 1000
  EXPECT_FLOAT_EQ(4000.f, st.values[20]);             // 20 per share * 200
}

TEST(HistoryStatsTable, ACancelledPassKeepsTheFlagAndTheRestAsTheyWere) {
  kvtest::SampleMarket market(60);
  const int keptSz = g_L2PermSz, keptSh = g_L2PermSh;
  g_L2PermSz = 'C';
  g_L2PermSh = 0;
  stock_stat_record* last = g_StockTable->GetStatRecord(0, g_StockTable->GetCount(0) - 1);
  ASSERT_NE(last, nullptr);
  last->values[3] = 7.f;
  g_StatsDirty = 1;
  int seen = 0;
  EXPECT_EQ(0, g_StockTable->CalcHistoryStats(10, 60, [&](int done, int, const char*) {
    seen = done;
    return done == 25 ? 1 : 0;
  }));
  EXPECT_EQ(25, seen);
  EXPECT_EQ(1, g_StatsDirty);
  EXPECT_EQ(7.f, last->values[3]);   // not reached: as it was
  // A whole pass clears the flag and the sums.
  EXPECT_EQ(1, g_StockTable->CalcHistoryStats(10, 60));
  EXPECT_EQ(0, g_StatsDirty);
  EXPECT_EQ(0.f, last->values[3]);
  g_L2PermSz = keptSz;
  g_L2PermSh = keptSh;
  g_StatsDirty = 1;
}

}  // namespace
