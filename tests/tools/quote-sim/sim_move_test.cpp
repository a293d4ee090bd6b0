// Scripted quote moves: the option text, and the move taking effect after the
// security was served the given number of times, under the random walk and
// under the trading day of the command-line server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

TEST(SimMove, ParsesTheOptionText) {
  SimMove m;
  ASSERT_TRUE(ParseSimMove("1:600000:6.5:2", &m));
  EXPECT_EQ(m.market, 1);
  EXPECT_EQ(m.code, "600000");
  EXPECT_DOUBLE_EQ(m.percent, 6.5);
  EXPECT_EQ(m.after, 2);
  EXPECT_EQ(m.lots, 3000);
  ASSERT_TRUE(ParseSimMove("0:000001:-7", &m));
  EXPECT_EQ(m.after, 0);
  ASSERT_TRUE(ParseSimMove("0:000001:3:1:800", &m));
  EXPECT_EQ(m.lots, 800);
  for (const char* bad : {"", "2:600000:5", "1:60000:5", "1:600000", "1:600000:80", "1:600000:5:-1", "x:600000:5",
                          "1:600000:5:1:0", "1:6000000:5"})
    EXPECT_FALSE(ParseSimMove(bad, &m)) << bad;
}

TEST(SimMove, TakesEffectOnCueUnderBothQuoteModels) {
  for (bool day : {false, true}) {
    SimOptions o;
    o.seed = 5;
    o.szCount = o.shCount = 100;
    o.dayQuotes = day;
    o.clockMinute = 10 * 60;
    SimMove m;
    m.market = 1;
    m.code = "600001";
    m.percent = 6;
    m.after = 2;
    m.lots = 1234;
    o.moves.push_back(m);
    CQuoteSim sim(o);
    SimSecurity* s = sim.Market().Find(1, "600001");
    ASSERT_NE(s, nullptr);
    const double target = std::round(s->prevClose * 1.06 * 100) / 100;
    for (int served = 0; served < 4; ++served) {
      sim.Market().Step();
      if (served < 2) {
        EXPECT_NE(s->lastVolume, 1234) << day << " " << served;
      } else {
        EXPECT_NEAR(s->last, target, 1e-9) << day;
        EXPECT_EQ(s->lastVolume, 1234);
        EXPECT_GE(s->high, s->last);
        EXPECT_GE(s->tradeCount, 2);
      }
      sim.Market().NoteServed(*s);
    }
    EXPECT_EQ(sim.Market().ServedCount(1, "600001"), 4);
  }
}

}  // namespace

namespace {

// Under the trading day a move is a trade of the day: the ticks, the
// minutes, the day bar and the book history say what the quote says, at
// once and as the clock goes on.
TEST(SimMove, IsATradeOfTheDayItsTicksMinutesAndBarsCarry) {
  SimOptions o;
  o.seed = 1;
  o.szCount = o.shCount = 100;
  o.dayQuotes = true;
  o.clockMinute = 14 * 60 + 5;
  SimMove m;
  m.market = 1;
  m.code = "600000";
  m.percent = 6;
  m.after = 1;
  o.moves.push_back(m);
  CQuoteSim sim(o);
  SimSecurity* s = sim.Market().Find(1, "600000");
  ASSERT_NE(s, nullptr);
  SimDayModel& day = sim.Day();
  const double div = PriceDivisor(*s);
  const std::int32_t target = (std::int32_t)std::llround(std::round(s->prevClose * 1.06 * 100) / 100 * div);
  const int before = day.VisibleTicks(*s);
  sim.Market().NoteServed(*s);
  sim.Market().Step();
  ASSERT_NEAR(s->last * div, target, 0.5);
  auto agrees = [&](const char* when) {
    const SimTradingDay& d = day.Today(*s);
    const int n = day.VisibleTicks(*s);
    ASSERT_GT(n, before) << when;
    EXPECT_EQ(d.ticks[(size_t)n - 1].price, target) << when;
    const SimSecurity q = day.QuoteAtClock(*s);
    EXPECT_NEAR(q.last * div, target, 0.5) << when;
    EXPECT_NEAR(q.high * div, std::max<double>(target, q.high * div), 0.5) << when;
    std::int32_t high = 0;
    for (int i = 0; i < n; ++i) high = std::max(high, d.ticks[(size_t)i].price);
    EXPECT_NEAR(q.high * div, high, 0.5) << when << ": the quote's high is the ticks' high";
    const std::vector<SimBar> bars = day.DayBars(*s);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back().close, target) << when;
    EXPECT_EQ(bars.back().high, high) << when;
    std::int32_t bid[10], ask[10], bv[10], av[10];
    day.BookAfter(*s, d, n, bid, ask, bv, av);
    EXPECT_LT(bid[0], target);
    EXPECT_GT(ask[0], target);
    EXPECT_NEAR(q.bid[0] * div, bid[0], 0.5) << when << ": the book at the clock is the book history's";
  };
  agrees("at the move");
  bool lotsTraded = false;
  for (const SimTick& t : day.Today(*s).ticks) lotsTraded = lotsTraded || (t.price == target && t.volume == m.lots && t.side == 0);
  EXPECT_TRUE(lotsTraded);
  day.Pass(7 * 60);   // 14:12: the later trades are made at the moved price too
  sim.Market().Step();
  agrees("seven minutes on");
  EXPECT_NEAR(s->last * div, target, 0.5);
}

}  // namespace
