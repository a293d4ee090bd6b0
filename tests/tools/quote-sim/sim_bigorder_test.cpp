// The simulator's main-force events made of the day's trades: the big trades
// of feed 0 are real trades of the tick answers, the incremental and the
// basic answers carry the same events, nothing of a minute after the clock
// is sent, and the positions run on from where the terminal asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/tools/quote-sim/sim_test_bytes.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_series.h"

namespace sim_bigorder_test {

using Bytes = std::vector<unsigned char>;
constexpr int kDate = 20260105;
constexpr int kClock = 10 * 60 + 30;

SimOptions DayOptions(int clock = kClock) {
  return simtest::DayOptions(4, kDate, clock, 50);
}

using simtest::Put16;
using simtest::Put32;
int I16(const Bytes& b, size_t off) { return (std::int16_t)(b[off] | b[off + 1] << 8); }
int I32(const Bytes& b, size_t off) {
  std::int32_t v;
  std::memcpy(&v, &b[off], 4);
  return v;
}
float F32(const Bytes& b, size_t off) {
  float v;
  std::memcpy(&v, &b[off], 4);
  return v;
}

SimRequest Incremental(int feed, int start, int count) {
  SimRequest r;
  r.code = 1379;
  Put16(r.body, 1379);
  Put16(r.body, feed);
  Put32(r.body, start);
  Put32(r.body, count);
  return r;
}
SimRequest Basic(int start) {
  SimRequest r;
  r.code = 4055;
  Put16(r.body, 4055);
  Put32(r.body, start);
  Put32(r.body, 500);
  Put32(r.body, 0);
  return r;
}

Bytes Body(CQuoteSim& sim, const SimRequest& req) {
  SimReply reply;
  EXPECT_TRUE(sim.Answer(req, &reply));
  return reply.bodies.empty() ? Bytes{} : reply.bodies[0];
}

TEST(SimBigOrder, BigTradesAreTradesOfTheDayBeforeTheClock) {
  CQuoteSim sim(DayOptions());
  SimDayModel model(4, kDate, kClock);
  const Bytes b = Body(sim, Incremental(0, 0, 100));
  ASSERT_GE(b.size(), 2u);
  const int n = I16(b, 0);
  ASSERT_GT(n, 0);
  ASSERT_EQ(b.size(), 2u + 32u * (size_t)n);
  for (int i = 0; i < n; ++i) {
    const size_t off = 2 + 32 * (size_t)i;
    EXPECT_EQ(3, I16(b, off + 9));
    EXPECT_EQ(i, I32(b, off + 11));   // positions from the start asked
    const int side = b[off + 15];
    EXPECT_LE(side, 1);
    const int minuteOfDay = b[off + 29] * 60 + I16(b, off + 30) / 100;
    EXPECT_LT(minuteOfDay, kClock);
    // The very trade: the security's ticks of that minute hold one of that price and size.
    const std::string code(reinterpret_cast<const char*>(&b[off + 2]), 6);
    const SimSecurity* s = sim.Market().Find(I16(b, off), code);
    ASSERT_NE(nullptr, s);
    const SimTradingDay& day = model.Today(*s);
    const float price = F32(b, off + 16), shares = F32(b, off + 20);
    bool found = false;
    for (const SimTick& t : day.ticks)
      if (t.minute == minuteOfDay && (float)t.volume * (float)s->volumeUnit == shares &&
          std::abs(t.price / PriceDivisor(*s) - price) < 1e-3 && (t.side == 1 ? 1 : 0) == side)
        found = true;
    EXPECT_TRUE(found) << code << " at " << minuteOfDay;
  }
}

TEST(SimBigOrder, FeedsRunOnFromTheStartAndStopAtTheClock) {
  CQuoteSim sim(DayOptions());
  for (int feed : {0, 1}) {
    const Bytes first = Body(sim, Incremental(feed, 0, 5));
    ASSERT_EQ(5, I16(first, 0)) << feed;
    const Bytes next = Body(sim, Incremental(feed, 5, 100));
    const int n = I16(next, 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(5 + i, I32(next, 2 + 32 * (size_t)i + 11));
    // From no position (-1): the newest events, their positions running to the last.
    const Bytes newest = Body(sim, Incremental(feed, -1, 3));
    ASSERT_EQ(3, I16(newest, 0));
    EXPECT_EQ(I32(newest, 2 + 11) + 2, I32(newest, 2 + 32 * 2 + 11));
    EXPECT_GT(I32(newest, 2 + 11), 5);
    EXPECT_EQ(0, I16(Body(sim, Incremental(feed, I32(newest, 2 + 32 * 2 + 11) + 1, 100)), 0));
    // Far past the visible events: nothing.
    EXPECT_EQ(0, I16(Body(sim, Incremental(feed, 1000000, 100)), 0));
  }
  // Feed 1 holds the minute events only.
  const Bytes b = Body(sim, Incremental(1, 0, 100));
  for (int i = 0; i < I16(b, 0); ++i) {
    const int kind = I16(b, 2 + 32 * (size_t)i + 9);
    EXPECT_TRUE(kind == 4 || kind == 5 || kind == 6 || kind == 7 || kind == 10 || kind == 11) << kind;
  }
  SimReply none;
  EXPECT_FALSE(sim.Answer(Incremental(2, 0, 10), &none));
  // A later clock has more events: the morning's are the first of them.
  CQuoteSim later(DayOptions(14 * 60));
  const Bytes early = Body(sim, Incremental(0, 0, 100)), late = Body(later, Incremental(0, 0, 100));
  ASSERT_GE(I16(late, 0), I16(early, 0));
  EXPECT_TRUE(std::equal(early.begin() + 2, early.end(), late.begin() + 2));
}

TEST(SimBigOrder, BasicFeedCarriesTheBigTradesOfFeedZero) {
  CQuoteSim sim(DayOptions());
  const Bytes inc = Body(sim, Incremental(0, 0, 100));
  const Bytes basic = Body(sim, Basic(0));
  ASSERT_GE(basic.size(), 8u);
  const int n = I32(basic, 4);
  ASSERT_EQ(basic.size(), 8u + 18u * (size_t)n);
  EXPECT_EQ(n, I32(basic, 0));   // the next start
  const int both = std::min(n, I16(inc, 0));
  ASSERT_GT(both, 0);
  for (int i = 0; i < both; ++i) {
    const size_t r = 8 + 18 * (size_t)i, e = 2 + 32 * (size_t)i;
    EXPECT_EQ(I16(inc, e), basic[r]);
    EXPECT_EQ(0, std::memcmp(&basic[r + 1], &inc[e + 2], 6));
    EXPECT_EQ(inc[e + 29] * 60 + I16(inc, e + 30) / 100, I16(basic, r + 7));
    EXPECT_EQ(F32(inc, e + 16), F32(basic, r + 9));
    EXPECT_EQ(F32(inc, e + 20), (float)I32(basic, r + 13) * 100.f);
    EXPECT_EQ(inc[e + 15], basic[r + 17]);
  }
  // From the next start: nothing new at a standing clock.
  EXPECT_EQ(0, I32(Body(sim, Basic(n)), 4));
}

// A whole day: feed 0 is all main-force trades, feed 1 mixes the minute
// kinds, both in time order.
TEST(SimBigOrder, AWholeDayHoldsEveryKindInTimeOrder) {
  CQuoteSim sim(DayOptions(15 * 60));
  SimDayModel model(4, kDate, 15 * 60);
  for (int feed : {0, 1}) {
    const std::vector<SimBigOrderEvent> v = SimBigOrderEvents(sim.Market(), model, feed);
    ASSERT_FALSE(v.empty()) << feed;
    std::vector<int> kinds(12, 0);
    for (size_t i = 0; i < v.size(); ++i) {
      ASSERT_TRUE(v[i].kind >= 1 && v[i].kind <= 11);
      ++kinds[(size_t)v[i].kind];
      if (i) {
        EXPECT_LE(v[i - 1].second, v[i].second);
      }
    }
    if (feed == 0) EXPECT_EQ((int)v.size(), kinds[3]);
    else EXPECT_GE(std::count_if(kinds.begin(), kinds.end(), [](int n) { return n > 0; }), 4);
  }
}

}  // namespace sim_bigorder_test
