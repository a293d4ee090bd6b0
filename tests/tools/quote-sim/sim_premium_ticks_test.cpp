// The simulator's premium trade-by-trade answers made of the day's trades:
// the tick-by-tick pages older and newer than a position and the latest
// position, and the dragon-tiger figures that add up to the trades so far.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "net/wire/answer_keys.h"
#include "net/wire/packed_number.h"
#include "tests/tools/quote-sim/sim_test_bytes.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

using Bytes = std::vector<unsigned char>;
// The date and clock go both to the simulator and to the separate day model, together with seed 4.
// The trades can be compared one by one only while all three agree.
constexpr int kDate = 20260105;
constexpr int kClock = 10 * 60 + 30;

SimOptions DayOptions() {
  return simtest::DayOptions(4, kDate, kClock, 50);
}

using simtest::Put16;
using simtest::Put32;

// The body repeats the request code, then holds the market, the characters of the security code, a
// 32-bit value and a 16-bit count. What the value means depends on the request: 1361 counts back
// from the newest trade, 1362 names a position in the day.
SimRequest Request(unsigned short code, const SimSecurity& s, int value, int count) {
  SimRequest r;
  r.code = code;
  Put16(r.body, code);
  Put16(r.body, s.market);
  r.body.insert(r.body.end(), s.code.begin(), s.code.end());
  Put32(r.body, value);
  Put16(r.body, count);
  return r;
}

struct trade {
  int seconds, price, volume, value;
};

// An unscrambled 1361 / 1362 body: the trades and the sequence value.
std::vector<trade> Trades(Bytes b, int* value) {
  // The body is taken by value, so undoing the XOR here leaves the reply's own bytes as they were.
  for (unsigned char& c : b) c ^= kHqAnswerKeys[1];
  std::vector<trade> out;
  // A body too short for its six-byte header gives no trades and leaves the caller's value
  // unchanged.
  if (b.size() < 6) return out;
  const int n = b[0] | b[1] << 8;
  std::int32_t v;
  std::memcpy(&v, &b[2], 4);
  *value = v;
  std::size_t at = 6;
  std::int64_t price = 0;
  // Reads one number of variable length and moves on by the bytes it took. A number that can't be
  // read ends the list early, which the callers notice by the size.
  auto packed = [&](double* d) {
    const int used = BufToDouble(d, b.data() + at, (int)(b.size() - at));
    if (used <= 0) return false;
    at += (std::size_t)used;
    return true;
  };
  for (int i = 0; i < n && at + 2 <= b.size(); ++i) {
    const int time = b[at] | b[at + 1] << 8;
    at += 2;
    double p = 0, vol = 0, val = 0;
    if (!packed(&p) || !packed(&vol) || !packed(&val)) break;
    // Prices are sent as differences from the trade before, starting from zero: 100000 followed by
    // 100 gives 100000 and 100100.
    price += (std::int64_t)p;
    // Times are sent as seconds after 06:00, so 16200 becomes 37800, which is 10:30.
    out.push_back({time + 21600, (int)price, (int)vol, (int)val});
  }
  return out;
}

const SimSecurity& AStock(CQuoteSim& sim) {
  for (const SimSecurity& s : sim.Market().List(1))
    if (!s.isIndex) return s;
  return sim.Market().List(1).front();
}

TEST(SimPremiumTicks, OlderAndNewerPagesAreTheDaysTradesToTheSecond) {
  CQuoteSim sim(DayOptions());
  // A second model makes the same day apart from the simulator, giving the answers something to be
  // held against.
  SimDayModel model(4, kDate, kClock);
  const SimSecurity& s = AStock(sim);
  const SimTradingDay& day = model.Today(s);
  const int visible = model.VisibleTicks(s);
  // The pages below reach 50 trades back from the newest, so the day must already hold more than
  // that.
  ASSERT_GT(visible, 60);
  SimReply latest;
  ASSERT_TRUE(sim.Answer(Request(1360, s, 0, 0), &latest));
  std::int32_t position = 0;
  std::memcpy(&position, &latest.bodies.at(0)[8], 4);
  EXPECT_EQ(visible, position);

  SimReply newest;
  ASSERT_TRUE(sim.Answer(Request(1361, s, 0, 30), &newest));
  int value = 0;
  const std::vector<trade> last30 = Trades(newest.bodies.at(0), &value);
  ASSERT_EQ(30u, last30.size());
  EXPECT_EQ(visible, value) << "the next sequence follows the newest trade";
  // The answer's prices are in ten-thousandths, the day's in units of the security's divisor. With
  // a divisor of 100 the factor is 100, and a tick of 1025 is sent as 102500.
  const double toTenThousandths = 10000.0 / PriceDivisor(s);
  for (int i = 0; i < 30; ++i) {
    const SimTick& t = day.ticks[(size_t)(visible - 30 + i)];
    EXPECT_EQ((int)std::llround(t.price * toTenThousandths), last30[(size_t)i].price) << i;
    EXPECT_EQ(t.volume, last30[(size_t)i].volume) << i;
    // The side sits above the low eight bits of the trade's value; the low bits are not compared.
    EXPECT_EQ(t.side, last30[(size_t)i].value >> 8) << i;
    EXPECT_EQ(t.minute, last30[(size_t)i].seconds / 60) << "the second lies in the trade's minute";
    if (i) {
      EXPECT_GE(last30[(size_t)i].seconds, last30[(size_t)i - 1].seconds);
    }
  }
  SimReply older;
  ASSERT_TRUE(sim.Answer(Request(1361, s, 30, 20), &older));
  const std::vector<trade> before = Trades(older.bodies.at(0), &value);
  ASSERT_EQ(20u, before.size());
  // Skipping the 30 newest and taking 20 starts the page 50 back: with 100 trades visible it
  // begins at index 50.
  EXPECT_EQ(day.ticks[(size_t)(visible - 50)].volume, before.front().volume);
  SimReply newer;
  // Asking for 1800 from five before the end must give just the five that exist, and a next
  // position equal to the number visible.
  ASSERT_TRUE(sim.Answer(Request(1362, s, visible - 5, 1800), &newer));
  const std::vector<trade> tail = Trades(newer.bodies.at(0), &value);
  EXPECT_EQ(5u, tail.size());
  EXPECT_EQ(visible, value);
}

TEST(SimPremiumTicks, TheDragonTigerFiguresAddUpToTheTradesSoFar) {
  CQuoteSim sim(DayOptions());
  SimDayModel model(4, kDate, kClock);
  const SimSecurity& s = AStock(sim);
  const SimTradingDay& day = model.Today(s);
  const int visible = model.VisibleTicks(s);
  SimReply r;
  ASSERT_TRUE(sim.Answer(Request(1394, s, 0, 0), &r));
  const Bytes& b = r.bodies.at(0);
  float volume[15];
  double count[15];
  std::size_t at = 0;
  // Each of the 15 entries is a float volume followed by a packed count, so an entry's place is
  // known only after reading those before it.
  for (int k = 0; k < 15; ++k) {
    ASSERT_LE(at + 4, b.size());
    std::memcpy(&volume[k], &b[at], 4);
    at += 4;
    const int used = BufToDouble(&count[k], b.data() + at, (int)(b.size() - at));
    ASSERT_GT(used, 0);
    at += (std::size_t)used;
  }
  double v = 0, n = 0, big = 0;
  // Entries 0 to 4 divide all the visible trades between them, while entries 5 to 8 hold the big
  // trades over again; adding both groups together would count those twice.
  for (int k = 0; k < 5; ++k) {
    v += volume[k];
    n += count[k];
  }
  for (int k = 0; k < 4; ++k) big += volume[5 + k];
  std::int64_t traded = 0, bigTraded = 0;
  for (int i = 0; i < visible; ++i) {
    traded += day.ticks[(size_t)i].volume;
    // A trade is big from 200 lots on. The opening trade is left out whatever its size, because it
    // has no direction and is counted in entry 4 alone.
    if (i && day.ticks[(size_t)i].volume >= 200) bigTraded += day.ticks[(size_t)i].volume;
  }
  EXPECT_DOUBLE_EQ((double)traded, v);
  EXPECT_DOUBLE_EQ(visible, n);
  EXPECT_DOUBLE_EQ((double)bigTraded, big);
  EXPECT_EQ(1, count[4]) << "the opening trade is undetermined";
}

}  // namespace
