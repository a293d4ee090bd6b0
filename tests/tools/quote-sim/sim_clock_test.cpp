// The simulator's day against its clock as the terminal counts it: the
// trading minutes the volume ratio divides by (the current minute counts,
// the midday break adds none), and the volume-ratio ranking that agrees
// with the ratio the terminal shows for the same security at any time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

TEST(SimClock, TradeMinutesCountTheCurrentMinuteAndStandThroughTheBreak) {
  struct Case {
    int clock, minutes;
  };
  for (const Case c : {Case{9 * 60, 1}, Case{9 * 60 + 20, 1}, Case{9 * 60 + 30, 1}, Case{9 * 60 + 31, 2},
                       Case{10 * 60 + 30, 61}, Case{11 * 60 + 29, 120}, Case{11 * 60 + 30, 120}, Case{12 * 60, 120},
                       Case{13 * 60, 121}, Case{13 * 60 + 1, 122}, Case{14 * 60 + 59, 240}, Case{15 * 60, 240},
                       Case{16 * 60, 240}}) {
    EXPECT_EQ(c.minutes, SimTradeMinutes(c.clock)) << c.clock;
  }
}

float F32(const std::vector<unsigned char>& b, size_t off) {
  float f = 0;
  if (off + 4 <= b.size()) std::memcpy(&f, b.data() + off, 4);
  return f;
}

// The volume-ratio list (the sixth of the nine) of the Shanghai and
// Shenzhen shares: each value is the day's volume over the trading minutes
// so far over the security's volume per minute of past days.
TEST(SimClock, TheVolumeRatioRankingDividesByTheTerminalsMinutes) {
  for (const int clock : {9 * 60 + 27, 9 * 60 + 31, 10 * 60 + 30, 12 * 60, 15 * 60 + 5}) {
    SCOPED_TRACE(clock);
    SimOptions o;
    o.seed = 7;
    o.szCount = o.shCount = 60;
    o.clockMinute = clock;
    CQuoteSim sim(o);
    SimRequest req;
    req.code = 1205;
    req.body = {0xB5, 0x04, 6, 10};
    SimReply reply;
    ASSERT_TRUE(sim.Answer(req, &reply));
    ASSERT_FALSE(reply.bodies.empty());
    const std::vector<unsigned char>& b = reply.bodies[0];
    const int n = b[0];
    ASSERT_GT(n, 0);
    const size_t off = 1 + (size_t)(5 * n) * 15;
    ASSERT_LE(off + 15, b.size());
    const std::string code(reinterpret_cast<const char*>(&b[off + 1]), 6);
    const SimSecurity* s = sim.Market().Find(b[off], code);
    ASSERT_NE(s, nullptr) << code;
    const SimSecurity q = sim.Day().QuoteAtClock(*s);
    ASSERT_GT(q.volume, 0);
    EXPECT_NEAR(q.volume / SimTradeMinutes(clock) / s->avgMinuteVolume, F32(b, off + 11), 1e-3) << code;
  }
}

}  // namespace
