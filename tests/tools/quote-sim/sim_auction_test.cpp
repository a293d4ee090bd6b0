// The opening call auction of the simulated day: before 09:15 nothing has
// traded; from 09:15 a stock's book shows the price its orders match at on
// both sides while it has no last price; at 09:25 that match is the day's
// first trade (the open, stamped 09:25), counted in the first minute; the
// minutes come from 09:30 on.
#include <gtest/gtest.h>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

constexpr int kAuctionDate = 20260105;   // a Monday

struct auction_case {
  int clock;
  int visibleTicks;   // of the stock; -1: those of the first minute
  bool indicative;    // no last price, bid 1 = ask 1
};

class SimAuction : public ::testing::TestWithParam<auction_case> {};

TEST_P(SimAuction, TheQuoteAndTheTradesAgreeAtTheClock) {
  const auction_case c = GetParam();
  const SimMarket market(3, 100, 100);
  const SimSecurity& s = market.List(0)[5];
  ASSERT_FALSE(s.isIndex);
  SimDayModel model(3, kAuctionDate, c.clock);
  const SimTradingDay& d = model.Today(s);
  const SimTick& open = d.ticks.front();
  EXPECT_EQ(kSimAuctionMatch, open.minute) << "the open is the auction's trade";
  EXPECT_EQ(0, d.minutes[0].firstTick) << "it counts in the first minute";
  EXPECT_EQ(c.visibleTicks >= 0 ? c.visibleTicks : d.minutes[0].tickCount, model.VisibleTicks(s));
  const SimSecurity q = model.QuoteAtClock(s);
  const double x = open.price / model.Divisor(s);
  if (c.indicative) {
    EXPECT_EQ(0.0, q.last);
    EXPECT_EQ(0.0, q.open);
    EXPECT_EQ(0.0, q.volume);
    EXPECT_NEAR(x, q.bid[0], 1e-9);
    EXPECT_NEAR(x, q.ask[0], 1e-9);
    EXPECT_EQ(open.volume, q.askVol[0]) << "the matched volume";
    EXPECT_GE(q.bidVol[0], q.askVol[0]);
    EXPECT_LT(q.bid[1], q.bid[0]);
    EXPECT_GT(q.ask[1], q.ask[0]);
    EXPECT_NEAR(x, SimQuotePrice(q), 1e-9) << "the price the change is taken from";
    EXPECT_NE(kAuctionDate, model.DayBars(s).back().date) << "a day bar before the first trade";
  } else if (c.visibleTicks == 0) {
    EXPECT_DOUBLE_EQ(s.prevClose, q.last);
    EXPECT_EQ(0.0, q.open) << "an open before the day began";
    EXPECT_EQ(0.0, q.high);
    EXPECT_EQ(0.0, q.low);
    EXPECT_EQ(0.0, q.volume);
    EXPECT_LT(q.bid[0], q.ask[0]);
  } else if (c.visibleTicks == 1) {
    EXPECT_NEAR(x, q.open, 1e-9);
    EXPECT_NEAR(x, q.last, 1e-9);
    EXPECT_NEAR(x, q.high, 1e-9);
    EXPECT_EQ((double)open.volume, q.volume);
    EXPECT_EQ((double)open.volume, q.lastVolume);
    EXPECT_NEAR(x * open.volume * s.volumeUnit, q.amount, 1e-6);
    EXPECT_EQ(q.volume, q.inner + q.outer);
    EXPECT_LT(q.bid[0], q.ask[0]);
    // Today's day bar is the auction's trade alone.
    const std::vector<SimBar> bars = model.DayBars(s);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(kAuctionDate, bars.back().date);
    EXPECT_EQ(open.price, bars.back().open);
    EXPECT_EQ(open.price, bars.back().close);
    EXPECT_EQ((std::int64_t)open.volume * s.volumeUnit, bars.back().volume);
  } else {
    EXPECT_NEAR(x, q.open, 1e-9) << "the open stays the auction's price";
    std::int64_t vol = 0;
    for (int k = 0; k < SimElapsedMinutes(c.clock); ++k) vol += d.minutes[(size_t)k].volume;
    EXPECT_EQ((double)vol, q.volume);
  }
  // An index has no auction: its value stands at the previous close until its open at 09:25.
  const SimSecurity& index = market.List(0)[0];
  ASSERT_TRUE(index.isIndex);
  const SimSecurity qi = model.QuoteAtClock(index);
  EXPECT_GE(qi.last, 0.0001);
  if (c.clock < kSimAuctionMatch) {
    EXPECT_DOUBLE_EQ(index.prevClose, qi.last);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SimAuction,
                         ::testing::Values(auction_case{9 * 60, 0, false}, auction_case{9 * 60 + 15, 0, true},
                                           auction_case{9 * 60 + 20, 0, true}, auction_case{9 * 60 + 25, 1, false},
                                           auction_case{9 * 60 + 29, 1, false}, auction_case{9 * 60 + 31, -1, false}));

// The index's book carries the breadth: in the call auction no stock has
// traded, so none counts as advancing or declining.
TEST(SimAuctionBreadth, NoStockRisesOrFallsBeforeItTrades) {
  SimOptions o;
  o.seed = 3;
  o.date = kAuctionDate;
  o.clockMinute = 9 * 60 + 20;
  o.dayQuotes = true;
  o.szCount = o.shCount = 100;
  CQuoteSim sim(o);
  const SimSecurity& index = sim.Market().List(1)[0];
  ASSERT_TRUE(index.isIndex);
  EXPECT_EQ(0, index.bidVol[0]) << "advancing";
  EXPECT_EQ(0, index.askVol[0]) << "declining";
}

}  // namespace
