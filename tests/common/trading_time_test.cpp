// Trading-session arithmetic, period codes, the server-adjusted clock, dates
// and request timing, on an injected local clock.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"

namespace {

// Checks the trading calendar and clock functions against a settable local time. SetNow fills
// g_now, FakeClock hands it out, and the fixture installs FakeClock before each test, so results
// do not depend on when the tests run. The functions also read many globals, such as the session
// tables, sync seconds and network flags; SetUp gives the basic ones known values and TearDown
// restores these and those that single tests change.
SYSTEMTIME g_now;
void FakeClock(SYSTEMTIME* out) { *out = g_now; }
// The date is packed as yyyymmdd, so 20240105 splits into 2024, 1 and 5. The weekday and
// milliseconds stay 0.
void SetNow(int date, int hh, int mm, int ss = 0) {
  g_now = SYSTEMTIME{};
  g_now.wYear = (std::uint16_t)(date / 10000);
  g_now.wMonth = (std::uint16_t)((date / 100) % 100);
  g_now.wDay = (std::uint16_t)(date % 100);
  g_now.wHour = (std::uint16_t)hh;
  g_now.wMinute = (std::uint16_t)mm;
  g_now.wSecond = (std::uint16_t)ss;
}

// Open and close pairs in minutes since midnight: 570 to 690 is 09:30 to 11:30, and 780 to 900 is
// 13:00 to 15:00. The last two pairs open and close at 900, so they are empty.
const trading_sessions kDefault = {570, 690, 780, 900, 900, 900, 900, 900};

class TradingTime : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLocalClock(FakeClock);
    SetNow(20240105, 10, 0);
    g_Online = 0;
    g_ListNotCurrent = 0;
    g_ServerSecondsAtSync = g_LocalSecondsAtSync = g_DsClockOffset = 0;
    g_Sessions = g_Sessions2 = kDefault;
  }
  void TearDown() override {
    // The clock and the version check are process-wide hooks, so both are removed here.
    SetLocalClock(nullptr);
    g_Online = 0;
    g_ListNotCurrent = 0;
    g_ServerSecondsAtSync = g_LocalSecondsAtSync = g_DsClockOffset = 0;
    g_NetCondition = 1;
    g_HqRefreshTime = 4;
    g_ServerL2Granted = g_L2PermSh = g_L2PermSz = 0;
    g_ShortRefreshHq = 0;
    g_ServerOption80 = 0;
    g_DsMarketCount = 0;
    SetDataVersionCheck(nullptr);
    g_Sessions = g_Sessions2 = kDefault;
  }
};

TEST_F(TradingTime, TradeMinutesOfTheDefaultDay) {
  struct Case { int minute; int index; };
  // The index counts from 1 and never leaves 1 to 240. The close at 690 is still minute 120, the
  // lunch break holds that value, and 780 starts at 121.
  const Case cases[] = {{540, 1}, {570, 1}, {571, 2}, {689, 120}, {690, 120}, {720, 120},
                        {780, 121}, {781, 122}, {899, 240}, {900, 240}, {1200, 240}};
  for (const Case& c : cases) EXPECT_EQ(TradeMinuteIndex(c.minute, kDefault), c.index) << c.minute;
  EXPECT_EQ(TotalTradeMinutes(kDefault), 240);
  EXPECT_EQ(SessionCount(kDefault), 2);
  const trading_sessions none = {570, 570, 570, 570, 570, 570, 570, 570};
  EXPECT_EQ(SessionCount(none), 0);
  const trading_sessions four = {60, 120, 180, 240, 300, 360, 420, 480};
  EXPECT_EQ(SessionCount(four), 4);
  // Three full hours come first, then 450 - 420 + 1 = 31 within the fourth session, which makes
  // 211.
  EXPECT_EQ(TradeMinuteIndex(450, four), 60 * 3 + 31);
  struct Of { int minute; int session; };
  // A close minute belongs to its session. A minute outside all of them gives the session count, 2
  // here and 4 for the longer table, so the result must be checked before it is used as an index.
  const Of of[] = {{600, 0}, {690, 0}, {700, 2}, {800, 1}, {500, 2}};
  for (const Of& o : of) EXPECT_EQ(SessionOfMinute(o.minute, kDefault), o.session) << o.minute;
  EXPECT_EQ(SessionOfMinute(500, four), 4);
}

TEST_F(TradingTime, BarsOfTheMinutePeriods) {
  struct Case { int period; int custom; int perDay; };
  // The 240 minutes are divided by the bar length and rounded up: a custom length of 7 gives 35
  // bars, the last one short. A custom length of 0 counts as one minute.
  const Case cases[] = {{0, 0, 48}, {1, 0, 16}, {2, 0, 8}, {3, 0, 4}, {7, 0, 240}, {8, 10, 24}, {8, 0, 240}, {8, 7, 35}};
  for (const Case& c : cases) EXPECT_EQ(BarsPerDay(c.period, kDefault, c.custom), c.perDay) << c.period;
  struct End { int bar; int end; };
  // Bar 0 ends at 570 + 30 = 600. Bar 3 uses up the morning and is given the afternoon's opening
  // minute, 780, not 690. A bar past the day's end stays at 900.
  const End ends[] = {{0, 600}, {3, 780}, {4, 810}, {7, 900}, {8, 900}};
  for (const End& e : ends) EXPECT_EQ(BarEndMinute(e.bar, 30, kDefault), e.end) << e.bar;
  // 10:00 is trade minute 31, the first minute of the second 30-minute bar; bars count from 1
  // here, unlike in BarEndMinute.
  EXPECT_EQ(MinuteToBarIndex(600, 2, kDefault, 0), 2);
  EXPECT_EQ(MinuteToBarIndex(570, 0, kDefault, 0), 1);
  SetNow(20240105, 10, 0);
  EXPECT_EQ(CurrentTradeMinute(kDefault), 31);
  EXPECT_EQ(CurrentBarCount(2, kDefault, 0), 2);
  EXPECT_EQ(CurrentSessionIndex(kDefault), 0);
  SetNow(20240105, 14, 0);
  EXPECT_EQ(CurrentSessionIndex(kDefault), 1);
  // With a list that is not today's, the day counts as complete whatever the clock says: 240
  // minutes, or 48 bars.
  g_ListNotCurrent = 1;
  EXPECT_EQ(CurrentTradeMinute(kDefault), 240);
  EXPECT_EQ(CurrentBarCount(0, kDefault, 0), 48);
}

TEST_F(TradingTime, DefaultTablesAndTheIniFile) {
  trading_sessions out;
  // Different opening minutes show which table is copied: 1 picks g_Sessions2 and 0 picks
  // g_Sessions.
  g_Sessions2.open1 = 555;
  GetDefaultSessions(1, &out);
  EXPECT_EQ(+out.open1, 555);
  GetDefaultSessions(0, &out);
  EXPECT_EQ(+out.open1, 570);

  const std::string file = (std::filesystem::temp_directory_path() / ("kivw-time-" + std::to_string(getpid()) + ".ini")).string();
  // The two SZ keys change g_Sessions and the SHHSS key changes g_Sessions2. Times without a key
  // keep their present value, while SZYSS alone moves close3, open4 and close4 to 1000.
  std::ofstream(file) << "[TIME]\r\nSZQSK=555\r\nSZYSS=1000\r\nSHHSS=905\r\n";
  ReadTradingTimes(file);
  std::filesystem::remove(file);
  EXPECT_EQ(+g_Sessions.open1, 555);
  EXPECT_EQ(+g_Sessions.close1, 690);
  EXPECT_EQ(+g_Sessions.close3, 1000);
  EXPECT_EQ(+g_Sessions.open4, 1000);
  EXPECT_EQ(+g_Sessions.close4, 1000);
  EXPECT_EQ(+g_Sessions2.open1, 555);   // kept from before
  EXPECT_EQ(+g_Sessions2.close2, 905);
  EXPECT_EQ(+g_Sessions2.close4, 900);
}

TEST_F(TradingTime, PeriodOrdersAndNames) {
  // Both orderings must be exact inverses over the twelve codes. The checks below cover
  // out-of-range input, which falls back to a fixed value instead of failing.
  for (int code = 0; code < 12; ++code) {
    EXPECT_EQ(PeriodFromCommandIndex(PeriodToCommandIndex(code)), code);
    EXPECT_EQ(PeriodFromCommandIndex2(PeriodToCommandIndex2(code)), code);
  }
  EXPECT_EQ(PeriodFromCommandIndex(15), 4);
  EXPECT_EQ(PeriodFromCommandIndex2(-1), 4);
  EXPECT_EQ(PeriodFromCommandIndex2(5), 8);
  EXPECT_EQ(PeriodToCommandIndex(12), 5);
  EXPECT_EQ(PeriodToCommandIndex2(12), 6);
  EXPECT_EQ(PeriodName(4, "x"), "日线");
  EXPECT_EQ(PeriodName(7, "x"), "1分钟");
  EXPECT_EQ(PeriodName(8, "x"), "多分钟");
  EXPECT_EQ(PeriodName(11, "x"), "年线");
  EXPECT_EQ(PeriodName(12, "自定义"), "自定义");
  EXPECT_EQ(IsValidPeriod(11), 1);
  EXPECT_EQ(IsValidPeriod(12), 0);
}

TEST_F(TradingTime, ServerAdjustedClock) {
  SYSTEMTIME t;
  SetNow(20240105, 23, 30);
  GetLocalTimeAdjusted(&t);
  EXPECT_EQ(t.wHour, 23);
  g_Online = 1;
  // The server runs 36000 - 34200 = 1800 seconds ahead, so 23:30 here becomes 24:00. The hour may
  // pass 23 and the day is not advanced.
  g_ServerSecondsAtSync = 36000;   // server 10:00 ...
  g_LocalSecondsAtSync = 34200;    // ... when it was 09:30 here
  GetLocalTimeAdjusted(&t);
  EXPECT_EQ(t.wHour, 24);           // no wrap at midnight
  EXPECT_EQ(t.wMinute, 0);
  EXPECT_EQ(t.wDay, 5);
  // 00:10 is earlier than the sync time, so a day is added: 24:10 plus the 30 minutes is 24:40.
  SetNow(20240106, 0, 10);          // the local clock passed midnight since the sync
  GetLocalTimeAdjusted(&t);
  EXPECT_EQ(t.wHour, 24);
  EXPECT_EQ(t.wMinute, 40);
  g_Online = 0;
  GetLocalTimeAdjusted(&t);
  EXPECT_EQ(t.wHour, 0);

  SetNow(20240105, 10, 0);
  EXPECT_EQ(GetLocalTimeAdjusted2(&t), 0);
  g_Online = 1;
  // With a zero offset the result is 1, which is no minute of the day. With 3600 seconds it is the
  // adjusted minute, 11:00 or 660.
  EXPECT_EQ(GetLocalTimeAdjusted2(&t), 1);
  g_DsClockOffset = 3600;
  EXPECT_EQ(GetLocalTimeAdjusted2(&t), 660);
  EXPECT_EQ(t.wHour, 11);
  EXPECT_EQ(CurrentClockMinute(1), 660);
  // A zero sync time means no server time is known, so the plain local 10:00 is used rather than a
  // shift of -34200 seconds.
  g_ServerSecondsAtSync = 0;
  EXPECT_EQ(CurrentClockMinute(0), 600);
}

TEST_F(TradingTime, OpeningAndSessionHours) {
  struct Case { int hh, mm; int before; int within; };
  // 08:50 and 09:12 count as before the open, but 08:40 and 09:20 do not. 09:12 is also within
  // session hours, so the two answers can overlap. The 18 minutes of grace reach from 15:00 to
  // 15:18 inclusive, and the lunch break is outside.
  const Case cases[] = {{8, 40, 0, 0}, {8, 50, 1, 0}, {9, 20, 0, 1}, {9, 12, 1, 1}, {12, 0, 0, 0},
                        {15, 18, 0, 1}, {15, 19, 0, 0}, {20, 0, 0, 0}};
  for (const Case& c : cases) {
    SetNow(20240105, c.hh, c.mm);
    EXPECT_EQ(IsBeforeOpen(), c.before) << c.hh << ":" << c.mm;
    EXPECT_EQ(IsWithinSessionHours(18), c.within) << c.hh << ":" << c.mm;
  }
  SetNow(20240105, 20, 0);
  g_NetCondition = 0;
  EXPECT_EQ(IsQuietOffHours(), 1);
  g_NetCondition = 1;
  EXPECT_EQ(IsQuietOffHours(), 0);
  SetNow(20240105, 10, 0);
  // A list that is not current overrides the clock, even at 10:00 in the middle of the morning
  // session.
  g_ListNotCurrent = 1;
  EXPECT_EQ(IsWithinSessionHours(0), 0);
  EXPECT_EQ(TodayDate(), 20240105);
  SetNow(20240105, 9, 5, 7);
  EXPECT_EQ(NowHhmmss(), 90507);
  EXPECT_EQ(NowSeconds(), 9 * 3600 + 5 * 60 + 7);
}

TEST_F(TradingTime, Dates) {
  struct Case { int date; int weekEnd; int prev; int weekday; };
  // The week ends on Friday, but a Saturday or Sunday returns itself. The rows cross month and
  // year ends and cover both century rules: 2000 has a 29 February and 1900 has none. Invalid
  // dates and years before 1900 give 0, which for the weekday is also Sunday.
  const Case cases[] = {
      {20240108, 20240112, 20240107, 1}, {20240113, 20240113, 20240112, 6}, {20240114, 20240114, 20240113, 0},
      {20240112, 20240112, 20240111, 5}, {20240130, 20240202, 20240129, 2}, {20241231, 20250103, 20241230, 2},
      {20240301, 20240301, 20240229, 5}, {20230301, 20230303, 20230228, 3}, {20240101, 20240105, 20231231, 1},
      {20000301, 20000303, 20000229, 3}, {19000301, 19000302, 19000228, 4}, {19800101, 19800104, 19791231, 2},
      {20241301, 0, 0, 0},               {20240100, 0, 0, 0},               {18991231, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WeekEndDate(c.date), c.weekEnd) << c.date;
    EXPECT_EQ(PrevDate(c.date), c.prev) << c.date;
    EXPECT_EQ(Weekday(c.date), c.weekday) << c.date;
  }
  EXPECT_EQ(NextTradeDay(20240105), 20240108);
  EXPECT_EQ(NextTradeDay(20240229), 20240301);
  EXPECT_EQ(PrevTradeDay(20240108), 20240105);
  // Only weekends are skipped: 1 January 2024 was a Monday, so it is returned although it is a
  // holiday.
  EXPECT_EQ(PrevTradeDay(20240102), 20240101);
  EXPECT_EQ(QuarterStartDate(20240815), 20240701);
  EXPECT_EQ(QuarterStartDate(20241231), 20241001);
  EXPECT_EQ(MonthStartDate(20240815), 20240801);
  EXPECT_EQ(YearStartDate(20240815), 20240101);
  EXPECT_EQ(QuarterStartDate(20241315), 0);
  EXPECT_EQ(MonthStartDate(0), 0);
  // The result is the first date minus the second, with its sign; 29 February makes it 2.
  EXPECT_EQ(DaysBetween(20240301, 20240228), 2);
  EXPECT_EQ(DaysBetween(20240228, 20240301), -2);
  EXPECT_EQ(DaysBetween(20250105, 20240105), 366);
  EXPECT_EQ(TimeToDate(DateToTime(20240105)), 20240105);
  EXPECT_EQ(TimeToDate(DateToTime(0)), 20240105);   // invalid: now
}

TEST_F(TradingTime, ExtendedMarketClockAndTradeDate) {
  g_DsMarkets[0] = ds_market_record{};
  g_DsMarkets[0].market_id = 40;
  g_DsMarkets[0].time_offset = 60;
  g_DsMarketCount = 1;
  ds_time_record rec{};
  rec.market_id = 40;
  rec.day_boundary = 1500;   // the night session closes at 01:00 the next day
  g_Online = 1;
  g_DsClockOffset = 60;
  SetNow(20240105, 1, 30);
  // The 7 is a marker that shows whether the call writes to shift.
  int shift = 7;
  // 01:30 is minute 90; the clock offset of 60 seconds adds 1 and the market's offset takes off
  // 60, leaving 31. That is before the boundary at 1500 - 1440 = 60, so it still belongs to the
  // previous day: 1440 is added and shift becomes 1.
  EXPECT_EQ(MarketClockMinute(&shift, &rec, 40), 31 + 1440);
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(TradeDate(&rec, 20240105), 20240104);
  EXPECT_EQ(TradeDate(nullptr, 20240105), 20240105);
  EXPECT_EQ(TodayTradeDate(&rec), 20240104);
  SetNow(20240105, 10, 0);
  // 600 + 1 - 60 = 541 is past the boundary, so the day is today's.
  EXPECT_EQ(MarketClockMinute(&shift, &rec, 40), 541);
  EXPECT_EQ(shift, 0);
  shift = 7;
  EXPECT_EQ(MarketClockMinute(&shift, &rec, 41), 601);   // unknown market: unchanged
  EXPECT_EQ(shift, 7);
  EXPECT_EQ(TodayTradeDate(nullptr), 20240105);
}

TEST_F(TradingTime, RequestTiming) {
  struct Case { int refresh; int net; int l2; int shortRefresh; int opt80; int interval; int timeout; };
  // In these rows the timeout is the refresh time plus 4 seconds with g_NetCondition 0, or plus 2
  // with 1: 10 gives 14000 and 12000. The level-2, short refresh and option flags shorten the
  // interval but leave the timeout alone.
  const Case cases[] = {
      {4, 0, 0, 0, 0, 3000, 8000}, {10, 0, 0, 0, 0, 5000, 14000}, {4, 1, 0, 0, 0, 2000, 6000},
      {10, 1, 0, 1, 0, 2000, 12000}, {4, 1, 0, 1, 0, 800, 6000},  {4, 1, 0, 0, 1, 1000, 6000},
      {4, 0, 1, 0, 0, 800, 8000},
  };
  for (const Case& c : cases) {
    g_HqRefreshTime = c.refresh;
    g_NetCondition = c.net;
    g_ServerL2Granted = c.l2;
    g_L2PermSh = c.l2 ? 'A' : 0;
    g_ShortRefreshHq = c.shortRefresh;
    g_ServerOption80 = c.opt80;
    EXPECT_EQ(RefreshIntervalMs(), c.interval) << c.refresh << " " << c.net;
    EXPECT_EQ(RequestTimeoutMs(), c.timeout) << c.refresh << " " << c.net;
  }
  g_ServerL2Granted = 1;
  g_L2PermSh = 0;
  g_NetCondition = 1;
  g_HqRefreshTime = 10;
  EXPECT_EQ(RefreshIntervalMs(), 5000);   // granted, but no exchange permission
  // A version check that answers 0 overrides the other settings and slows both values to a minute.
  // It comes last because the hook stays installed until TearDown.
  SetDataVersionCheck([]() { return 0; });
  EXPECT_EQ(RefreshIntervalMs(), 60000);
  EXPECT_EQ(RequestTimeoutMs(), 60000);
}

TEST_F(TradingTime, DaysSinceListingUsesTheServerDate) {
  // Static storage lets the lambda return its address without a capture.
  static security_record rec{};
  rec.listing_date = 20240101;
  CodeRuleData().getStockByIndex = [](int n) -> security_record* { return n == 0 ? &rec : nullptr; };
  g_ServerDate = 20240105;
  EXPECT_EQ(DaysSinceListing(0), 4);
  g_ServerDate = 20231201;
  // A server date before the listing gives 0 instead of a negative count, and so does an index
  // without a record.
  EXPECT_EQ(DaysSinceListing(0), 0);
  EXPECT_EQ(DaysSinceListing(1), 0);
  // TearDown does not cover these two, so the test resets them itself.
  CodeRuleData() = CodeRulesData{};
  g_ServerDate = 0;
}

}  // namespace
