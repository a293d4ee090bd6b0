// The simulator's premium order queues and rankings follow the book and the
// day of the same security.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

// Side 0 is read against bidVol and side 1 against askVol. For each the lots in the queue must add
// up to the first level rounded to a whole lot, with no empty order among them.
TEST(SimPremiumQueue, TheQueueAddsUpToTheBestLevelAndItsHeadMovesOnWithTrades) {
  SimMarket market(7, 100, 100);
  market.Step();
  int checked = 0;
  for (const SimSecurity& s : market.List(1)) {
    if (s.isIndex) continue;
    for (int side : {0, 1}) {
      const std::vector<int> q = SimOrderQueue(s, side);
      const double level = side ? s.askVol[0] : s.bidVol[0];
      // A level under one lot promises no queue, so it is passed over before the queue is required
      // to hold anything.
      if (level < 1) continue;
      ASSERT_FALSE(q.empty());
      EXPECT_EQ(std::lround(level), std::accumulate(q.begin(), q.end(), 0L)) << s.code;
      for (int v : q) EXPECT_GT(v, 0);
      ++checked;
    }
  }
  // Without a floor on the number of sides compared, a market with empty books would pass having
  // checked nothing.
  EXPECT_GT(checked, 50);
  SimSecurity s;
  for (const SimSecurity& x : market.List(1))
    if (!x.isIndex && x.bid[0] > 0.0001) {
      // A copy, so the volume and trade count set below leave the market's own record alone.
      s = x;
      break;
    }
  s.bidVol[0] = 100000;   // many orders
  s.tradeCount = 30;
  const std::vector<int> before = SimOrderQueue(s, 0);
  s.tradeCount = 33;   // three more trades: one more order dealt at the head
  const std::vector<int> after = SimOrderQueue(s, 0);
  ASSERT_GT(before.size(), 3u);
  // With 30 trades and then 33, one order has left the head, so the order third in the queue
  // before is second after.
  EXPECT_EQ(before[2], after[1]);
}

TEST(SimPremiumQueue, RankingsListTheMarketsStocksLargestFirst) {
  SimMarket market(7, 100, 100);
  for (int i = 0; i < 5; ++i) market.Step();
  for (int code : {1370, 1371, 1372}) {
    const std::vector<SimRankEntry> list = SimRankList(market, 1, code, 1);
    ASSERT_EQ(list.size(), 10u) << code;
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].first, list[i].first);
    const SimSecurity* s = market.Find(1, list[0].code);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isIndex);
    // The leader's figure may reach a quarter of the day's volume times its unit; the extra 1
    // leaves room for rounding.
    EXPECT_LE(list[0].first, s->volume * s->volumeUnit * 0.25 + 1);
    if (code == 1370) {
      EXPECT_LE(list[0].second, list[0].first);
    }
    if (code == 1371) {
      EXPECT_GT(list[0].second, 0.0);
    }
  }
}

TEST(SimPremiumQueue, TheBriefRecordLeavesTheBooksTotalsWaiting) {
  SimMarket market(7, 100, 100);
  market.Step();
  const SimSecurity* s = nullptr;
  for (const SimSecurity& x : market.List(1))
    if (!x.isIndex && x.volume > 0) {
      s = &x;
      break;
    }
  ASSERT_NE(s, nullptr);
  // Two small buys, a big buy (300 lots) and a big sell.
  std::vector<SimTick> ticks(4);
  // The first three ticks keep the default side, which the record counts as bought; only the last
  // is set to sold.
  ticks[0].volume = 10;
  ticks[1].volume = 20;
  ticks[2].volume = 300;
  ticks[3].volume = 400;
  ticks[3].side = 1;
  const std::vector<unsigned char> b = SimBriefRecord(*s, ticks.data(), (int)ticks.size(), 36000);
  ASSERT_EQ(b.size(), 52u);
  auto f32 = [&](std::size_t off) {
    float v;
    std::memcpy(&v, b.data() + off, 4);
    return (double)v;
  };
  auto u32 = [&](std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
  };
  EXPECT_EQ(u32(0), 36000u);
  EXPECT_DOUBLE_EQ(f32(4), 700);   // big trades, bought, sold
  EXPECT_DOUBLE_EQ(f32(8), 300);
  EXPECT_DOUBLE_EQ(f32(12), 400);
  EXPECT_EQ(u32(16), 3u);          // trades bought and sold
  EXPECT_EQ(u32(20), 1u);
  // The big trades are counted in the order of their volumes above: two in all, the 300 bought and
  // the 400 sold. The buys of 10 and 20 lots show only in the count of 3.
  EXPECT_EQ(u32(24), 2u);
  EXPECT_EQ(u32(28), 1u);
  EXPECT_EQ(u32(32), 1u);
  // Ordered minus withdrawn minus traded: what waits in the ten levels.
  double bid = 0, ask = 0;
  SimBookTotals(*s, &bid, &ask);
  EXPECT_GT(bid, 0);
  // The volume taken off is the security's own for the day, not the 730 lots of the four ticks;
  // the tolerance of 1 covers the rounding of 32-bit floats.
  EXPECT_NEAR(f32(36) - f32(40) - s->volume, bid, 1);
  EXPECT_NEAR(f32(44) - f32(48) - s->volume, ask, 1);
}

}  // namespace
