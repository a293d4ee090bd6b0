// A trader's road through the trading day as it goes on: the simulator's
// clock and the terminal's stand, and the test moves both on together,
// second by second, across minutes (while the clocks stand the terminal
// catches up with the quotes of the moment), so that every figure can be
// checked while the day moves: the intraday chart's minutes, the minute
// bars of the analysis chart and the quote panel keep agreeing with the day
// traded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "units/fxt/fxt_unit.h"
#include "units/panels/hq_unit.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

// The terminal's local clock: today at the simulator's clock as the test
// began, moved on by the seconds the test passed (so the day never runs past
// midnight, whatever the hour of the run).
std::atomic<int> g_liveDayShift{0};
std::time_t g_liveDayStart = 0;

void LiveDayClock(SYSTEMTIME* out) { *out = LocalSystemTime(g_liveDayStart + g_liveDayShift.load()); }

class RoadLiveDayTest : public RoadTest {
protected:
  void SetUp() override {
    g_liveDayShift = 0;
    SimOptions o;
    TuneSimulator(o);
    g_liveDayStart = road::TodayAtMinute(o.clockMinute);
    SetLocalClock(&LiveDayClock);
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetLocalClock(nullptr);
    g_liveDayShift = 0;
  }
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60;   // the morning session, whatever the hour of the run; it stands
  }
  // Both clocks on by that many seconds.
  void Pass(int seconds) {
    sim->Day().Pass(seconds);
    g_liveDayShift += seconds;
  }
  // Both clocks on to a clock minute and second of the day.
  void PassTo(int minute, int second) {
    Pass((minute - sim->Day().ClockMinute()) * 60 + second - sim->Day().ClockSecond());
  }
  // Both clocks on to second s of the minute (the next minute's when it is past).
  void PassToSecond(int s) { Pass((s - sim->Day().ClockSecond() + 60) % 60); }
  // A Shanghai share that trades several times in each of the next minutes
  // (at most once a second: all of a minute's trades are made by its 59th).
  const SimSecurity* BusyStock(int minutes, int least = 4) {
    const int e = sim->Day().Elapsed();
    for (const SimSecurity& x : sim->Market().List(1)) {
      if (x.isIndex || x.code.rfind("60", 0) != 0) continue;
      const SimTradingDay& d = sim->Day().Today(x);
      bool busy = true;
      for (int k = e; k < e + minutes && busy; ++k)
        busy = d.minutes[(size_t)k].tickCount >= least && d.minutes[(size_t)k].tickCount <= 59;
      if (busy) return &x;
    }
    return nullptr;
  }
  // The quote table's volume of the security.
  static std::uint32_t TableVolume(const SimSecurity& x) {
    const security_record* s = g_StockTable ? g_StockTable->FindStock(x.code.c_str(), x.market) : nullptr;
    if (!s) return 0;
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    return q.volume;
  }
  // Waits until the terminal holds the simulator's quote of the moment.
  bool QuoteCaughtUp(const SimSecurity& x) {
    return WaitFor([&] { return TableVolume(x) == (std::uint32_t)sim->Day().QuoteAtClock(x).volume; });
  }
};

// Three minutes watched live, each from its middle to its last second and
// into the next (whose first trades come with the quote that shows the turn):
// every minute the chart holds has the volume the day traded in it, the
// live minute what the day traded in it so far, and the bars add up to the
// quote's volume, as a fresh load of the chart shows them.
TEST_F(RoadLiveDayTest, TheLiveChartsMinutesAreTheMinutesTheDayTraded) {
  const SimSecurity* x = BusyStock(5);
  ASSERT_NE(nullptr, x) << "no share that trades in every one of the next minutes";
  CZstUnit* z = OpenIntraday(x->code);
  ASSERT_NE(nullptr, z);
  for (int step = 0; step < 3; ++step) {
    PassToSecond(30);
    ASSERT_TRUE(QuoteCaughtUp(*x)) << "the quote did not follow the day at second 30 of minute " << step;
    PassToSecond(59);
    ASSERT_TRUE(QuoteCaughtUp(*x)) << "the quote did not follow the day at second 59 of minute " << step;
    PassToSecond(5);
    ASSERT_TRUE(QuoteCaughtUp(*x)) << "the quote did not follow the day into minute " << step + 1;
    const int n = CurrentTradeMinute(z->sessions);
    ASSERT_TRUE(WaitFor([&] {
      z = ActiveIntradayChart();
      return z && z->m_minuteCount == n && (std::uint32_t)z->m_quote.volume == TableVolume(*x);
    })) << "the chart did not take the minute " << n;
  }
  const SimTradingDay& d = sim->Day().Today(*x);
  const int n = z->m_minuteCount;
  ASSERT_EQ(sim->Day().Elapsed() + 1, n) << "the live minute is not the one after the day's complete minutes";
  std::uint32_t sum = 0;
  for (int k = 0; k < n; ++k) {
    // The chart's minute k ends a minute after the day's minute k begins.
    EXPECT_EQ(d.minutes[(size_t)k].label + 1, +z->m_today[(size_t)k].minute) << "minute " << k;
    if (k + 1 < n)
      EXPECT_EQ(d.minutes[(size_t)k].volume, +z->m_today[(size_t)k].volume) << "the volume of minute " << k;
    sum += (std::uint32_t)z->m_today[(size_t)k].volume;
  }
  EXPECT_EQ(TableVolume(*x), sum) << "the chart's minutes do not add up to the day's volume";
  EXPECT_NEAR(d.minutes[(size_t)n - 2].close / sim->Day().Divisor(*x), +z->m_today[(size_t)n - 2].price, 0.0005);
  // The panel beside the chart shows the same day.
  CHqUnit* panel = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    panel = UnitOf<CHqUnit>(HQ_UNIT);
    return panel && +panel->values.volume == TableVolume(*x);
  })) << "the quote panel does not show the day's volume";
  EXPECT_FLOAT_EQ(+z->m_quote.last, +panel->values.lastPrice);
}

// The 1-minute bars while the minutes turn: the last bar follows the quote,
// a new bar starts at each new minute with its end time, and the bars the
// chart built live have the volume and close the server gives for the same
// minutes, and prices the minute traded. A bar that begins before its
// minute's first trade stood at the close of the bar before and kept it as
// its open, high or low once the trades came.
TEST_F(RoadLiveDayTest, TheOneMinuteBarsFollowTheMinutesAsTheyTurn) {
  const SimSecurity* x = BusyStock(5);
  ASSERT_NE(nullptr, x);
  CFxtUnit* f = OpenAnalysis(x->code);
  ASSERT_NE(nullptr, f);
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return f && !f->m_requestPending && f->SetPeriod(kPeriodMin1, 1, 1, 1);
  })) << "the chart does not take the 1-minute period";
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return f && f->m_period == kPeriodMin1 && !f->m_requestPending && f->BarCount() > 0;
  })) << "no 1-minute bars";
  // Today's bars end with the minute in progress.
  ASSERT_TRUE(QuoteCaughtUp(*x));
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return f && !f->m_requestPending && f->m_barsShown;
  }));
  EXPECT_EQ(BarEndMinute(sim->Day().Elapsed(), 1, f->sessions), f->Bars()[f->BarCount() - 1].date >> 16)
      << "the last bar is not the minute in progress";
  for (int step = 0; step < 3; ++step) {
    PassToSecond(30);
    ASSERT_TRUE(QuoteCaughtUp(*x));
    PassToSecond(59);
    ASSERT_TRUE(QuoteCaughtUp(*x));
    PassToSecond(5);
    ASSERT_TRUE(QuoteCaughtUp(*x));
    const int end = BarEndMinute(sim->Day().Elapsed(), 1, f->sessions);
    ASSERT_TRUE(WaitFor([&] {
      f = ActiveAnalysisChart();
      return f && f->BarCount() > 0 && (f->Bars()[f->BarCount() - 1].date >> 16) == end;
    })) << "no bar ending at " << end << " after the minute turned";
  }
  // The live bar holds what the minute traded so far (shares).
  const auto liveShares = [&] {
    const SimTradingDay& d = sim->Day().Today(*x);
    std::int64_t before = 0;
    for (int k = 0; k < sim->Day().Elapsed(); ++k) before += d.minutes[(size_t)k].volume;
    return ((std::int64_t)TableVolume(*x) - before) * x->volumeUnit;
  };
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return f && f->BarCount() > 0 && f->Bars()[f->BarCount() - 1].volume == liveShares();
  })) << "the last bar does not hold the live minute's volume";
  // The live bars against the server's bars of the same minutes.
  const std::vector<SimBar> bars = sim->Day().Bars(*x, kPeriodMin1, 1);
  const int live = f->BarCount();
  ASSERT_GE(live, 4);
  ASSERT_GE((int)bars.size(), 3);
  for (int back = 1; back <= 3; ++back) {
    const bar_record& b = f->Bars()[live - 1 - back];
    const SimBar& s = bars[bars.size() - (size_t)back];
    EXPECT_EQ(s.date >> 16, b.date >> 16) << "bar " << back << " before the live one";   // the end minute
    EXPECT_EQ(s.volume, +b.volume) << "bar " << back << " before the live one";
    EXPECT_NEAR(s.close / sim->Day().Divisor(*x), +b.close, 0.0005) << "bar " << back;
    // The quotes seen live show a part of the minute's trades: its bar lies
    // within the range the minute traded, never at a price it did not trade.
    const double div = sim->Day().Divisor(*x);
    EXPECT_LE(+b.high, s.high / div + 0.0005) << "bar " << back << ": a high the minute never traded";
    EXPECT_GE(+b.low, s.low / div - 0.0005) << "bar " << back << ": a low the minute never traded";
    EXPECT_LE(+b.open, s.high / div + 0.0005) << "bar " << back;
    EXPECT_GE(+b.open, s.low / div - 0.0005) << "bar " << back;
  }
}

}  // namespace
namespace {

// The link to the server drops in the middle of the morning and comes back
// minutes later: meanwhile the chart keeps what it had; after the reconnect
// it has the minutes it missed as the day traded them, and its bars add up
// to the quote again.
TEST_F(RoadLiveDayTest, AfterALostLinkTheChartHasTheMinutesItMissed) {
  const SimSecurity* x = BusyStock(5, 1);
  ASSERT_NE(nullptr, x);
  CZstUnit* z = OpenIntraday(x->code);
  ASSERT_NE(nullptr, z);
  PassToSecond(30);
  ASSERT_TRUE(QuoteCaughtUp(*x));
  const int logins = sim->RequestCount(12);
  sim->AddFault(SimFault{SimFault::cut, 1, 0});
  ASSERT_TRUE(WaitFor([&] { return g_Online == 0 || sim->RequestCount(12) > logins; })) << "the link never dropped";
  Pass(3 * 60);
  ASSERT_TRUE(WaitFor([&] { return sim->RequestCount(12) > logins && g_Online == 1; }, 60000))
      << "no reconnect after the link dropped";
  ASSERT_TRUE(QuoteCaughtUp(*x)) << "the quotes did not come back";
  const SimTradingDay& d = sim->Day().Today(*x);
  const int n = sim->Day().Elapsed() + 1;
  const auto caughtUp = [&] {
    z = ActiveIntradayChart();
    if (!z || !z->m_todayLoaded || z->m_minuteCount != n) return false;
    for (int k = 0; k + 1 < n; ++k)
      if ((std::int64_t)(std::uint32_t)z->m_today[(size_t)k].volume != d.minutes[(size_t)k].volume) return false;
    return true;
  };
  EXPECT_TRUE(WaitFor(caughtUp, 30000)) << [&] {
    std::string s = "the chart's minutes after the reconnect:";
    for (int k = std::max(0, n - 6); z && k < n; ++k)
      s += " " + std::to_string(z->m_today[(size_t)k].volume) + "/" + std::to_string(d.minutes[(size_t)k].volume);
    return s;
  }();
  std::uint32_t sum = 0;
  for (int k = 0; z && k < z->m_minuteCount; ++k) sum += (std::uint32_t)z->m_today[(size_t)k].volume;
  EXPECT_EQ(TableVolume(*x), sum) << "the chart's minutes do not add up to the day's volume";
}

}  // namespace
namespace {

// The day chart and the 5-minute chart while the minutes turn: the day's
// candle is the quote's (open, high, low, close and volume), and the
// 5-minute bar in progress holds the minutes of its five so far.
TEST_F(RoadLiveDayTest, TheDayCandleAndTheFiveMinuteBarFollowTheQuote) {
  const SimSecurity* x = BusyStock(5);
  ASSERT_NE(nullptr, x);
  CFxtUnit* f = OpenAnalysis(x->code);
  ASSERT_NE(nullptr, f);
  ASSERT_TRUE(WaitFor([&] { return AnalysisChartDrawn() && f->m_period == kPeriodDay; })) << "no day chart of " << x->code;
  const auto candleIsTheQuote = [&] {
    f = ActiveAnalysisChart();
    const security_record* s = f ? f->security : nullptr;
    if (!s || f->BarCount() < 1) return false;
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    const bar_record& b = f->Bars()[f->BarCount() - 1];
    return b.date == g_ListDate && b.open == q.open && b.high == q.high && b.low == q.low && b.close == q.last &&
           b.volume == (std::int32_t)(q.volume * (double)s->volume_unit);
  };
  for (int step = 0; step < 2; ++step) {
    for (int second : {30, 59, 5}) {
      PassToSecond(second);
      ASSERT_TRUE(QuoteCaughtUp(*x));
      EXPECT_TRUE(WaitFor(candleIsTheQuote)) << "the day's candle left the quote at second " << second;
    }
  }
  // The 5-minute chart, opened in a bar's first minute (the server has no
  // bar of it yet): the bar in progress is the sum of its minutes so far.
  PassTo(10 * 60 + 5, 30);
  ASSERT_TRUE(QuoteCaughtUp(*x));
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return f && !f->m_requestPending && f->SetPeriod(kPeriodMin5, 1, 1, 1);
  }));
  for (int step = 0; step < 3; ++step) {
    PassToSecond(59);
    ASSERT_TRUE(QuoteCaughtUp(*x));
    PassToSecond(20);
    ASSERT_TRUE(QuoteCaughtUp(*x));
    const int e = sim->Day().Elapsed();   // complete minutes; the 5-minute bar in progress began at e / 5 x 5
    const SimTradingDay& d = sim->Day().Today(*x);
    std::int64_t lots = 0;
    for (int k = e / 5 * 5; k < e; ++k) lots += d.minutes[(size_t)k].volume;
    const std::int64_t before = lots;
    ASSERT_TRUE(WaitFor([&] {
      f = ActiveAnalysisChart();
      if (!f || f->m_requestPending || f->BarCount() < 1) return false;
      const bar_record& b = f->Bars()[f->BarCount() - 1];
      const std::int64_t live = (std::int64_t)TableVolume(*x) - [&] {
        std::int64_t all = 0;
        for (int k = 0; k < e; ++k) all += d.minutes[(size_t)k].volume;
        return all;
      }();
      return (b.date >> 16) == BarEndMinute(e / 5, 5, f->sessions) && b.volume == (before + live) * x->volumeUnit;
    })) << "the 5-minute bar in progress does not hold its minutes (step " << step << "): it ends at "
        << (f && f->BarCount() ? f->Bars()[f->BarCount() - 1].date >> 16 : -1) << " with "
        << (f && f->BarCount() ? f->Bars()[f->BarCount() - 1].volume : -1) << ", the bar before ends at "
        << (f && f->BarCount() > 1 ? f->Bars()[f->BarCount() - 2].date >> 16 : -1) << " with "
        << (f && f->BarCount() > 1 ? f->Bars()[f->BarCount() - 2].volume : -1) << "; the day's " << e
        << " minutes, " << before << " lots of the bar's complete minutes, quote " << TableVolume(*x);
    EXPECT_EQ(f->BarCount() - 1, f->m_lastShown) << "the titles do not show the bar in progress (step " << step << ")";
  }
}

}  // namespace
namespace {

// The same road from the end of the morning, through the midday break,
// into the afternoon: no minute is added in the break, the afternoon's
// first minute ends at 13:01 (the morning's last one is stamped with the
// afternoon's open), and the minutes keep their volumes.
class RoadLiveDayNoonTest : public RoadLiveDayTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.clockMinute = 11 * 60 + 29; }
};

TEST_F(RoadLiveDayNoonTest, TheBreakAddsNoMinuteAndTheAfternoonStartsAt1301) {
  // A share that trades in the morning's last minute and the afternoon's first two.
  const SimSecurity* x = nullptr;
  for (const SimSecurity& s : sim->Market().List(1)) {
    if (s.isIndex || s.code.rfind("60", 0) != 0) continue;
    const SimTradingDay& d = sim->Day().Today(s);
    bool ok = true;
    for (int k : {119, 120, 121}) ok = ok && d.minutes[(size_t)k].tickCount >= 1 && d.minutes[(size_t)k].tickCount <= 59;
    if (ok) {
      x = &s;
      break;
    }
  }
  ASSERT_NE(nullptr, x);
  CZstUnit* z = OpenIntraday(x->code);
  ASSERT_NE(nullptr, z);
  const SimTradingDay& d = sim->Day().Today(*x);
  const auto chartHolds = [&](int n) {
    return WaitFor([&] {
      z = ActiveIntradayChart();
      return z && z->m_todayLoaded && z->m_minuteCount == n && (std::uint32_t)z->m_quote.volume == TableVolume(*x);
    });
  };
  // 11:29:59: the morning's last minute complete; 11:45: the break.
  PassToSecond(59);
  ASSERT_TRUE(QuoteCaughtUp(*x));
  ASSERT_TRUE(chartHolds(120));
  PassTo(11 * 60 + 45, 0);
  ASSERT_TRUE(QuoteCaughtUp(*x));
  ASSERT_TRUE(chartHolds(120)) << "the break added a minute";
  // 12:59:59, then 13:00:30 and 13:01:30.
  PassTo(12 * 60 + 59, 59);
  ASSERT_TRUE(chartHolds(120));
  for (int n : {121, 122}) {
    PassToSecond(30);
    ASSERT_TRUE(QuoteCaughtUp(*x));
    ASSERT_TRUE(chartHolds(n)) << "no minute " << n << " at " << sim->Day().ClockMinute();
    PassToSecond(59);
    ASSERT_TRUE(QuoteCaughtUp(*x));
  }
  EXPECT_EQ(13 * 60, +z->m_today[119].minute);   // a minute that ends at a close takes the next open
  EXPECT_EQ(13 * 60 + 1, +z->m_today[120].minute);
  EXPECT_EQ(13 * 60 + 2, +z->m_today[121].minute);
  for (int k : {119, 120}) EXPECT_EQ(d.minutes[(size_t)k].volume, +z->m_today[(size_t)k].volume) << "minute " << k;
  std::uint32_t sum = 0;
  for (int k = 0; k < z->m_minuteCount; ++k) sum += (std::uint32_t)z->m_today[(size_t)k].volume;
  EXPECT_EQ(TableVolume(*x), sum);
}

}  // namespace
