// Scripted quote moves: the option text, and the move taking effect after the
// security was served the given number of times, under the random walk and
// under the trading day of the command-line server.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/quote-sim/quote_sim.h"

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
