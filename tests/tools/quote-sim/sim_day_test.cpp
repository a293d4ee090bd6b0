// The simulated trading day: the same for the same seed, date and code;
// minutes 09:30-11:29 and 13:00-14:59 only, ticks adding up to them, the
// clock deciding what is visible; past days chained by their closes; bars
// of the longer periods built from the days.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

constexpr int kDate = 20260105;   // a Monday

const SimSecurity& Stock(const SimMarket& m) { return m.List(0)[5]; }

TEST(SimDay, SameSeedSameDayAndMinutesAddUp) {
  const SimMarket market(3, 100, 100);
  SimDayModel a(3, kDate, 600), b(3, kDate, 600), other(4, kDate, 600);
  const SimTradingDay& da = a.Today(Stock(market));
  const SimTradingDay& db = b.Today(Stock(market));
  ASSERT_EQ(da.ticks.size(), db.ticks.size());
  EXPECT_TRUE(da.ticks == db.ticks);   // field by field: the padding between them is never set
  EXPECT_NE(da.ticks[10].price + da.ticks[20].volume, other.Today(Stock(market)).ticks[10].price +
                                                           other.Today(Stock(market)).ticks[20].volume);
  ASSERT_EQ(240u, da.minutes.size());
  EXPECT_EQ(570, da.minutes[0].label);
  EXPECT_EQ(689, da.minutes[119].label);
  EXPECT_EQ(780, da.minutes[120].label);   // the midday break
  EXPECT_EQ(899, da.minutes[239].label);
  std::int64_t sum = 0;
  for (const SimMinute& m : da.minutes) {
    std::int64_t ticks = 0;
    for (int i = 0; i < m.tickCount; ++i) ticks += da.ticks[(size_t)(m.firstTick + i)].volume;
    EXPECT_EQ(m.volume, ticks);
    sum += m.volume;
  }
  EXPECT_GT(sum, 0);
}

TEST(SimDay, TheClockDecidesWhatIsVisible) {
  struct Case {
    int clock, minutes;
  };
  for (const Case c : {Case{9 * 60, 0}, Case{630, 60}, Case{11 * 60 + 45, 120}, Case{13 * 60 + 10, 130},
                       Case{15 * 60 + 30, 240}}) {
    EXPECT_EQ(c.minutes, SimElapsedMinutes(c.clock)) << c.clock;
  }
  const SimMarket market(3, 100, 100);
  SimDayModel before(3, kDate, 9 * 60), at(3, kDate, 630);
  const SimSecurity q0 = before.QuoteAtClock(Stock(market));
  EXPECT_EQ(0, q0.volume);
  EXPECT_DOUBLE_EQ(Stock(market).prevClose, q0.last);
  const SimSecurity q = at.QuoteAtClock(Stock(market));
  const SimTradingDay& d = at.Today(Stock(market));
  std::int64_t vol = 0;
  for (int k = 0; k < 60; ++k) vol += d.minutes[(size_t)k].volume;
  EXPECT_EQ((double)vol, q.volume);
  EXPECT_NEAR(d.minutes[59].close / 100.0, q.last, 1e-9);
  EXPECT_LT(q.bid[0], q.ask[0]);
}

// On a running clock a minute's trades come in while it runs, spread over
// its seconds, the last before its end; in the midday break nothing trades; the auction's trade stands
// from 09:25 and is the first of the first minute.
TEST(SimDay, AMinutesTradesComeInWhileItRuns) {
  const SimMarket market(3, 100, 100);
  struct Case {
    int clock, second;
    int completeMinutes;   // minutes whose ticks are all visible
    bool inProgress;       // the minute after them is running
  };
  for (const Case c : {Case{600, 0, 30, true}, Case{600, 30, 30, true}, Case{600, 59, 30, true},
                       Case{570, 40, 0, true}, Case{569, 40, 0, false}, Case{11 * 60 + 45, 30, 120, false},
                       Case{13 * 60, 45, 120, true}, Case{15 * 60, 30, 240, false}}) {
    SimDayModel day(3, kDate, c.clock, c.second % 2 == 0);   // running or standing, the same
    day.Pass(c.second);
    ASSERT_EQ(c.clock, day.ClockMinute());
    ASSERT_EQ(c.second, day.ClockSecond());
    // Pick a security whose running minute has several trades.
    const SimSecurity* sec = nullptr;
    for (const SimSecurity& x : market.List(0)) {
      const SimTradingDay& d = day.Today(x);
      if (!x.isIndex && (c.completeMinutes >= 240 || d.minutes[(size_t)c.completeMinutes].tickCount >= 3)) {
        sec = &x;
        break;
      }
    }
    ASSERT_NE(nullptr, sec) << c.clock;
    const SimTradingDay& d = day.Today(*sec);
    const int done = c.completeMinutes ? d.minutes[(size_t)c.completeMinutes - 1].firstTick +
                                             d.minutes[(size_t)c.completeMinutes - 1].tickCount
                                       : (c.clock >= 565 ? 1 : 0);
    // Trade j of a minute of n trades is made during its second j x 60 / n.
    int running = 0;
    for (int j = 0; c.inProgress && j < d.minutes[(size_t)c.completeMinutes].tickCount; ++j)
      running += j * 60 / d.minutes[(size_t)c.completeMinutes].tickCount < c.second;
    const int visible = c.completeMinutes ? done + running : std::max(done, running);
    EXPECT_EQ(visible, day.VisibleTicks(*sec)) << c.clock << ":" << c.second;
    const SimSecurity q = day.QuoteAtClock(*sec);
    std::int64_t vol = 0;
    double amount = 0;
    for (int i = 0; i < visible; ++i) {
      vol += d.ticks[(size_t)i].volume;
      amount += d.ticks[(size_t)i].amount;
    }
    EXPECT_EQ((double)vol, q.volume) << c.clock << ":" << c.second;
    EXPECT_NEAR(amount, q.amount, 0.01 + amount * 1e-9) << c.clock << ":" << c.second;
    if (visible > 0) EXPECT_NEAR(d.ticks[(size_t)visible - 1].price / 100.0, q.last, 1e-9) << c.clock;
  }
  // A standing clock stands at the start of its minute, none of whose trades
  // are made yet; moved on, it stands where it was moved to.
  SimDayModel standing(3, kDate, 600);
  EXPECT_EQ(0, standing.ClockSecond());
  const SimTradingDay& d = standing.Today(Stock(market));
  EXPECT_EQ(d.minutes[29].firstTick + d.minutes[29].tickCount, standing.VisibleTicks(Stock(market)));
  standing.Pass(60 + 59);
  EXPECT_EQ(601, standing.ClockMinute());
  EXPECT_EQ(59, standing.ClockSecond());
  EXPECT_EQ(d.minutes[30].firstTick + d.minutes[30].tickCount + (d.minutes[31].tickCount * 59 + 59) / 60,
            standing.VisibleTicks(Stock(market)));
}

// The price some minutes before the clock, of which the rise speed is
// taken: the auction's trade stands from 09:25 until the first minute ends.
TEST(SimDay, ThePriceMinutesBeforeIsTheAuctionsTradeAfterTheMatch) {
  const SimMarket market(3, 100, 100);
  const SimSecurity& x = Stock(market);
  struct Case {
    int clock;
    const char* then;   // "close", "auction" or a minute's index
    int minute;
  };
  for (const Case c : {Case{9 * 60 + 20, "close", 0}, Case{9 * 60 + 27, "close", 0}, Case{9 * 60 + 29, "close", 0},
                       Case{9 * 60 + 32, "auction", 0}, Case{9 * 60 + 34, "auction", 0},
                       Case{9 * 60 + 36, "minute", 0}, Case{10 * 60, "minute", 24}}) {
    SimDayModel day(3, kDate, c.clock);
    const SimTradingDay& d = day.Today(x);
    double want = x.prevClose;
    if (std::string(c.then) == "auction") want = d.ticks.front().price / 100.0;
    if (std::string(c.then) == "minute") {
      want = x.prevClose;
      for (int k = 0; k <= c.minute; ++k)
        if (d.minutes[(size_t)k].tickCount) want = d.minutes[(size_t)k].close / 100.0;
    }
    EXPECT_NEAR(want, day.PriceMinutesBefore(x, 5), 1e-9) << c.clock;
  }
}

TEST(SimDay, PastDaysChainByTheirClosesAndPeriodsAggregate) {
  const SimMarket market(3, 100, 100);
  SimDayModel model(3, kDate, 15 * 60);
  const SimSecurity& s = Stock(market);
  const std::vector<SimBar> days = model.DayBars(s);
  ASSERT_EQ((size_t)kSimHistoryDays + 1, days.size());
  EXPECT_EQ(kDate, days.back().date);
  EXPECT_EQ(20260102, days[days.size() - 2].date);   // Friday before
  // The newest past day closes at today's previous close.
  EXPECT_NEAR(s.prevClose, days[days.size() - 2].close / 100.0, 1e-9);
  const SimTradingDay* past = model.PastDay(s, 20260102);
  ASSERT_NE(nullptr, past);
  EXPECT_EQ(days[days.size() - 2].close, past->minutes.back().close);
  EXPECT_EQ(nullptr, model.PastDay(s, 20200102));
  for (const SimBar& b : days) {
    EXPECT_LE(b.low, b.open);
    EXPECT_GE(b.high, b.close);
  }
  const std::vector<SimBar> weeks = model.Bars(s, 5, 1);
  EXPECT_EQ(kDate, weeks.back().date);
  EXPECT_EQ(days.back().close, weeks.back().close);
  const std::vector<SimBar> min5 = model.Bars(s, 0, 1);
  EXPECT_EQ((size_t)(kSimMinuteHistoryDays + 1) * 48, min5.size());
  EXPECT_EQ(575, (int)((std::uint32_t)min5.front().date >> 16));   // ends 09:35
  // A bar in progress ends with its period: at 10:03 the 5-minute bar of
  // 10:00-10:05 ends at 10:05, holding the three minutes so far; the 60-minute
  // bar of the afternoon's first hour at 14:00.
  struct Case {
    int clock, period, end, minutes;
  };
  for (const Case c : {Case{10 * 60 + 3, 0, 10 * 60 + 5, 3}, Case{10 * 60 + 5, 0, 10 * 60 + 5, 5},
                       Case{13 * 60 + 20, 3, 14 * 60, 20}, Case{11 * 60 + 45, 2, 11 * 60 + 30, 30}}) {
    SimDayModel at(3, kDate, c.clock);
    const std::vector<SimBar> bars = at.Bars(s, c.period, 1);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(c.end, (int)((std::uint32_t)bars.back().date >> 16)) << c.clock;
    const SimTradingDay& d = at.Today(s);
    const int e = at.Elapsed();
    std::int64_t lots = 0;
    for (int k = e - c.minutes; k < e; ++k) lots += d.minutes[(size_t)k].volume;
    EXPECT_EQ(lots * s.volumeUnit, bars.back().volume) << c.clock;
  }
  const std::vector<SimBar> years = model.Bars(s, 11, 1);
  std::int64_t vol = 0;
  for (const SimBar& b : days)
    if (b.date / 10000 == 2025) vol += b.volume;
  EXPECT_EQ(vol, years[years.size() - 2].volume);
}

// A stock's ex-rights days lie inside its day history, before the days with
// minutes; the bars before each trade at the level before it, so forward
// adjustment makes one series of the history; an index has none.
TEST(SimDay, TheBarsBeforeAnExRightsDayTradeAtTheOldLevel) {
  const SimMarket market(3, 100, 100);
  SimDayModel model(3, kDate, 15 * 60);
  int stocks = 0;
  for (const SimSecurity& s : market.List(0)) {
    const std::vector<SimCapitalEvent> events = SimCapitalEvents(s, kDate);
    if (s.isIndex || s.gbbqVersion <= 0) {
      EXPECT_TRUE(events.empty()) << s.code;
      continue;
    }
    if (events.empty()) continue;
    ++stocks;
    const std::vector<SimBar> days = model.DayBars(s);
    const std::vector<int> past = SimPastDates(kDate, kSimMinuteHistoryDays);
    for (size_t k = 0; k < events.size(); ++k) {
      const SimCapitalEvent& e = events[k];
      SCOPED_TRACE(s.code + " " + std::to_string(e.date));
      EXPECT_LT(e.date, past.back()) << "an ex-rights day among the days with minutes";
      EXPECT_GT(e.date, days.front().date);
      if (k) EXPECT_GT(e.date, events[k - 1].date);
      size_t at = 1;
      while (at < days.size() && days[at].date < e.date) ++at;
      ASSERT_LT(at, days.size());
      ASSERT_EQ(e.date, days[at].date);
      const double before = days[at - 1].close, open = days[at].open;
      // The day opens within an ordinary move of the adjusted close before it.
      const double d = model.Divisor(s);
      const double adjusted = (10.0 * before - e.cash * d + e.rights * e.rightsPrice * d) / (10.0 + e.bonus + e.rights);
      EXPECT_NEAR(1.0, open / adjusted, 0.05);
      EXPECT_LT(open, before * 0.95) << "no gap on the ex-rights day";
      EXPECT_NEAR(before, SimPriceBeforeEvent(adjusted / d, e) * d, 0.5);
    }
  }
  EXPECT_GT(stocks, 10);
}

}  // namespace

namespace {

TEST(SimDay, QuotesFollowTheDayWithTheBreadthOnTheIndexes) {
  SimOptions o;
  o.seed = 5;
  o.date = kDate;
  o.clockMinute = 14 * 60;
  o.dayQuotes = true;
  o.szCount = o.shCount = 100;
  CQuoteSim sim(o);
  SimDayModel model(5, kDate, 14 * 60);
  const SimSecurity& s = sim.Market().List(1)[7];
  const SimSecurity q = model.QuoteAtClock(s);
  EXPECT_DOUBLE_EQ(q.last, s.last);
  EXPECT_DOUBLE_EQ(q.volume, s.volume);
  EXPECT_DOUBLE_EQ(q.high, s.high);
  sim.Market().Step();   // a standing clock: the same quote
  EXPECT_DOUBLE_EQ(q.last, s.last);
  const SimSecurity& index = sim.Market().List(1)[0];
  ASSERT_TRUE(index.isIndex);
  // The composite's day is made of its securities' days: the simulator's model knows them.
  EXPECT_DOUBLE_EQ(sim.Day().QuoteAtClock(index).last, index.last);
  int up = 0;
  for (const SimSecurity& x : sim.Market().List(1)) up += !x.isIndex && x.last > x.prevClose;
  EXPECT_EQ(up, index.bidVol[0]);   // the advancing stocks

  SimDayModel running(5, kDate, 600, true);
  EXPECT_EQ(600, running.ClockMinute());   // moves on only as minutes pass
}

}  // namespace

namespace {

// A weekend's market is the Friday's: the day model, its bars and the date
// the server information answer gives the terminal.
TEST(SimDay, AWeekendTradesTheFridayBefore) {
  struct Case {
    int calendar, trading;
  };
  for (const Case c : {Case{20261227, 20261225}, Case{20261226, 20261225}, Case{20261225, 20261225},
                       Case{20261228, 20261228}, Case{20260103, 20260102}}) {
    EXPECT_EQ(c.trading, SimTradingDate(c.calendar)) << c.calendar;
  }
  const int today = SimTradingDate(0);
  EXPECT_NE(0, SimWeekday(today));
  EXPECT_NE(6, SimWeekday(today));

  const SimMarket market(3, 100, 100);
  SimDayModel sunday(3, 20261227, -1);   // the wall clock of a Sunday
  EXPECT_EQ(20261225, sunday.Date());
  EXPECT_EQ(kSimDayMinutes, sunday.Elapsed());   // Friday's day is over, whatever the hour
  SimDayModel sundayAtTen(3, 20261227, 10 * 60);   // a set clock: Friday at 10:00
  EXPECT_EQ(20261225, sundayAtTen.Date());
  EXPECT_EQ(30, sundayAtTen.Elapsed());
  const std::vector<SimBar> bars = sunday.DayBars(Stock(market));
  ASSERT_GE(bars.size(), 2u);
  EXPECT_EQ(20261225, bars.back().date);
  EXPECT_EQ(20261224, bars[bars.size() - 2].date);
  SimDayModel friday(3, 20261225, 10 * 60);
  EXPECT_EQ(30, friday.Elapsed());   // a trading day keeps its clock (09:30-10:00)

  SimOptions o;
  o.date = 20261227;
  o.clockMinute = 10 * 60 + 5;   // the server's clock is the simulated day's
  o.szCount = o.shCount = 100;
  CQuoteSim sim(o);
  SimRequest req;
  req.code = 13;
  req.body = {13, 0, 1};
  SimReply reply;
  ASSERT_TRUE(sim.Answer(req, &reply));
  ASSERT_EQ(1u, reply.bodies.size());
  const std::vector<unsigned char>& b = reply.bodies[0];
  ASSERT_GE(b.size(), 58u);
  EXPECT_EQ(2026, b[1] | b[2] << 8);
  EXPECT_EQ(25, b[3]);   // day, then month
  EXPECT_EQ(12, b[4]);
  EXPECT_EQ(5, b[5]);    // minute, then hour
  EXPECT_EQ(10, b[6]);
  EXPECT_EQ(0, b[8]);    // a standing clock
  std::int32_t listDate = 0;
  std::memcpy(&listDate, &b[42], 4);
  EXPECT_EQ(20261225, listDate);

  // A running clock tells its own second with its minute, so that the
  // terminal's minute turns when the simulator's does.
  o.clockRuns = true;
  CQuoteSim running(o);
  running.Day().Pass(60 + 37);
  SimReply later;
  ASSERT_TRUE(running.Answer(req, &later));
  ASSERT_EQ(1u, later.bodies.size());
  ASSERT_GE(later.bodies[0].size(), 58u);
  EXPECT_EQ(6, later.bodies[0][5]);
  EXPECT_EQ(10, later.bodies[0][6]);
  EXPECT_EQ(37, later.bodies[0][8]);
}

}  // namespace
