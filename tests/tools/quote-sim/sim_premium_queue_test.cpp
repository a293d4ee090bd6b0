// The simulator's premium order queues and rankings follow the book and the
// day of the same security.
#include <gtest/gtest.h>

#include <numeric>

#include "tools/quote-sim/quote_sim.h"

namespace {

TEST(SimPremiumQueue, TheQueueAddsUpToTheBestLevelAndItsHeadMovesOnWithTrades) {
  SimMarket market(7, 100, 100);
  market.Step();
  int checked = 0;
  for (const SimSecurity& s : market.List(1)) {
    if (s.isIndex) continue;
    for (int side : {0, 1}) {
      const std::vector<int> q = SimOrderQueue(s, side);
      const double level = side ? s.askVol[0] : s.bidVol[0];
      if (level < 1) continue;
      ASSERT_FALSE(q.empty());
      EXPECT_EQ(std::lround(level), std::accumulate(q.begin(), q.end(), 0L)) << s.code;
      for (int v : q) EXPECT_GT(v, 0);
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
  SimSecurity s;
  for (const SimSecurity& x : market.List(1))
    if (!x.isIndex && x.bid[0] > 0.0001) {
      s = x;
      break;
    }
  s.bidVol[0] = 100000;   // many orders
  s.tradeCount = 30;
  const std::vector<int> before = SimOrderQueue(s, 0);
  s.tradeCount = 33;   // three more trades: one more order dealt at the head
  const std::vector<int> after = SimOrderQueue(s, 0);
  ASSERT_GT(before.size(), 3u);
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
    EXPECT_LE(list[0].first, s->volume * s->volumeUnit * 0.25 + 1);
    if (code == 1370) {
      EXPECT_LE(list[0].second, list[0].first);
    }
    if (code == 1371) {
      EXPECT_GT(list[0].second, 0.0);
    }
  }
}

}  // namespace
