// The simulator's main-force statistics made of the day's trades: today's
// premium statistics records (1395) add up to the visible ticks as the quote
// splits them into outer and inner volume, and the stored day statistics of
// a past day (4043) carry that day's trades as its bar sums them; weekends
// and days after the trading day carry nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/wire/answer_keys.h"
#include "tests/tools/quote-sim/sim_test_bytes.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kDate = 20260107;   // a Wednesday
constexpr int kClock = 10 * 60 + 30;

SimOptions DayOptions() {
  return simtest::DayOptions(6, kDate, kClock, 40);
}

using simtest::Put16;
using simtest::Put32;
template <class T>
T At(const Bytes& b, std::size_t off) {
  T v{};
  if (off + sizeof v <= b.size()) std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

const SimSecurity& AShare(CQuoteSim& sim) {
  for (const SimSecurity& s : sim.Market().List(1))
    if (!s.isIndex && s.code[0] == '6') return s;
  return sim.Market().List(1).back();
}

TEST(SimTrajectory, TodaysStatisticsAddUpToTheVisibleTrades) {
  CQuoteSim sim(DayOptions());
  const SimSecurity sec = AShare(sim);
  SimRequest req;
  req.code = 1395;
  Put16(req.body, 1395);
  Put16(req.body, 1);
  req.body.push_back((unsigned char)sec.market);
  req.body.insert(req.body.end(), sec.code.begin(), sec.code.end());
  Put32(req.body, 0);
  ASSERT_TRUE(sim.Rule(1395)->Accepts(req.body));
  SimReply reply;
  ASSERT_TRUE(sim.Answer(req, &reply));
  ASSERT_EQ(1u, reply.bodies.size());
  Bytes b = reply.bodies[0];
  for (unsigned char& c : b) c ^= kHqL2AnswerKey;
  ASSERT_EQ(2u + 7 + 126, b.size());
  EXPECT_EQ(1, At<std::uint16_t>(b, 0));
  EXPECT_EQ(0, std::memcmp(b.data() + 3, sec.code.data(), 6));
  const Bytes rec(b.begin() + 9, b.end());
  // What the quote at the clock shows of the same trades.
  SimDayModel& day = sim.Day();
  const SimSecurity q = day.QuoteAtClock(sec);
  const int n = day.VisibleTicks(sec);
  ASSERT_GT(n, 0);
  EXPECT_FLOAT_EQ((float)q.outer, At<float>(rec, 2));
  EXPECT_FLOAT_EQ((float)q.inner, At<float>(rec, 6));
  double bigBuy = 0, bigSell = 0;
  const std::vector<SimTick>& ticks = day.Today(sec).ticks;
  for (int i = 0; i < n; ++i)
    if (ticks[(size_t)i].volume >= 200) (ticks[(size_t)i].side ? bigSell : bigBuy) += ticks[(size_t)i].volume;
  EXPECT_FLOAT_EQ((float)bigBuy, At<float>(rec, 22) + At<float>(rec, 30) + At<float>(rec, 38));
  EXPECT_FLOAT_EQ((float)bigSell, At<float>(rec, 26) + At<float>(rec, 34) + At<float>(rec, 38));
  EXPECT_EQ((std::uint32_t)n, At<std::uint32_t>(rec, 122));
}

Bytes DayStats(CQuoteSim& sim, int market, int date) {
  SimRequest req;
  req.code = 4043;
  Put16(req.body, 4043);
  Put16(req.body, market);
  Put32(req.body, date);
  Put32(req.body, 0);
  Put32(req.body, 30000);
  SimReply reply;
  EXPECT_TRUE(sim.Answer(req, &reply));
  if (reply.bodies.size() != 1) return {};
  const Bytes& b = reply.bodies[0];
  EXPECT_EQ(market, At<std::uint16_t>(b, 0));
  EXPECT_EQ(At<std::int32_t>(b, 2), At<std::int32_t>(b, 6));   // all of the day in one part
  return Bytes(b.begin() + 10, b.end());
}

TEST(SimTrajectory, APastDaysStatisticsCarryItsTrades) {
  CQuoteSim sim(DayOptions());
  const SimSecurity sec = AShare(sim);
  SimDayModel& model = sim.Day();
  const int yesterday = SimPastDates(kDate, 1)[0];
  const SimTradingDay* d = model.PastDay(sec, yesterday);
  ASSERT_NE(d, nullptr);
  const Bytes day = DayStats(sim, 1, yesterday);
  ASSERT_EQ(0u, day.size() % 96);
  const Bytes* found = nullptr;
  std::vector<Bytes> recs;
  for (std::size_t at = 0; at < day.size(); at += 96) recs.emplace_back(day.begin() + (long)at, day.begin() + (long)at + 96);
  for (const Bytes& r : recs)
    if (std::memcmp(r.data() + 64, sec.code.data(), 6) == 0) found = &r;
  ASSERT_NE(found, nullptr);
  const Bytes& r = *found;
  EXPECT_EQ(yesterday, At<std::int32_t>(r, 0));
  std::int64_t lots = 0, buy = 0, mainBuy = 0, mainSell = 0;
  for (const SimTick& t : d->ticks) {
    lots += t.volume;
    if (!t.side) buy += t.volume;
    if (t.volume >= 200) (t.side ? mainSell : mainBuy) += t.volume;
  }
  // The volume is the bar's, in lots.
  const std::vector<SimBar> bars = model.DayBars(sec);
  const SimBar* bar = nullptr;
  for (const SimBar& x : bars)
    if (x.date == yesterday) bar = &x;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->volume, (std::int64_t)At<std::uint32_t>(r, 26) * sec.volumeUnit);
  EXPECT_EQ(lots, (std::int64_t)At<std::uint32_t>(r, 26));
  // Shares of 50,000: the active buys and the main force's buys and sells.
  const double c = (double)lots;
  EXPECT_NEAR((double)buy, c * At<std::uint16_t>(r, 30) / 50000.0, c / 50000.0 + 1);
  EXPECT_NEAR((double)mainBuy, c * At<std::uint16_t>(r, 36) / 50000.0, c / 50000.0 + 1);
  EXPECT_NEAR((double)mainSell, c * At<std::uint16_t>(r, 38) / 50000.0, c / 50000.0 + 1);
  // A day of the bars alone: the whole volume, shares in range.
  const int old = SimPastDates(kDate, 100)[99];
  const Bytes older = DayStats(sim, 1, old);
  EXPECT_EQ(day.size(), older.size());
  for (std::size_t at = 0; at + 96 <= older.size(); at += 96) {
    const Bytes x(older.begin() + (long)at, older.begin() + (long)at + 96);
    EXPECT_LE(At<std::uint16_t>(x, 36), At<std::uint16_t>(x, 30));
    EXPECT_LE(At<std::uint16_t>(x, 30), 50000);
  }
}

TEST(SimTrajectory, NoStatisticsOnAWeekendOrAfterTheTradingDay) {
  CQuoteSim sim(DayOptions());
  EXPECT_TRUE(DayStats(sim, 0, 20260103).empty());   // a Saturday
  EXPECT_TRUE(DayStats(sim, 0, 20260108).empty());   // tomorrow
  EXPECT_TRUE(DayStats(sim, 0, kDate).empty());      // today, still trading at 10:30
}

}  // namespace
