// Dates, the server-adjusted clock and the trading-session arithmetic: trade
// minutes, sessions and bars of every market, the period codes with their
// command orders and names, and the request time-out and refresh interval.
// Dates are YYYYMMDD integers. UI thread only.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include "data/records.h"

#pragma pack(push, 1)
// One market's trading day: minutes since midnight. A session whose open
// equals its close is empty; all later sessions are empty too.
struct trading_sessions {
  std::int16_t open1, close1, open2, close2, open3, close3, open4, close4;
};
#pragma pack(pop)
static_assert(sizeof(trading_sessions) == 16);

// Shenzhen (market 0) and Shanghai (market 1) sessions: 09:30-11:30, 13:00-15:00
// until KivW.Ini or the server information sets them.
extern trading_sessions g_Sessions;
extern trading_sessions g_Sessions2;

// Period codes shared by every chart.
enum PeriodCode : int {
  kPeriodMin5 = 0, kPeriodMin15 = 1, kPeriodMin30 = 2, kPeriodMin60 = 3, kPeriodDay = 4,
  kPeriodWeek = 5, kPeriodMonth = 6, kPeriodMin1 = 7, kPeriodMultiMin = 8, kPeriodMultiDay = 9,
  kPeriodQuarter = 10, kPeriodYear = 11
};
// Lengths indexed by period code 0..9 (minutes for the minute periods).
extern const std::int16_t g_PeriodMinutes[10];
inline int IsValidPeriod(int code) { return code < 12 ? 1 : 0; }

// Session arithmetic.
int TradeMinuteIndex(int clockMinute, const trading_sessions& s);   // 1..total
int TotalTradeMinutes(const trading_sessions& s);
int CurrentTradeMinute(const trading_sessions& s);
int SessionCount(const trading_sessions& s);                         // 0..4
int CurrentSessionIndex(const trading_sessions& s);
int SessionOfMinute(int clockMinute, const trading_sessions& s);     // 0..4
// Bars of the minute periods (codes 0-3, 7, 8; code 8 takes customMinutes).
int CurrentBarCount(int periodCode, const trading_sessions& s, int customMinutes);
int BarsPerDay(int periodCode, const trading_sessions& s, int customMinutes);
int MinuteToBarIndex(int clockMinute, int periodCode, const trading_sessions& s, int customMinutes);
int BarEndMinute(int barIndex, int periodMinutes, const trading_sessions& s);
// The sessions of an extended market's trading-time record: the first pair
// always, the next ones while their open is not 0 and differs from their
// close; the unused minutes repeat the last close written. Returns the number
// of sessions taken (0 and an empty table for a null record).
int CopyMarketSessions(const ds_time_record* rec, trading_sessions* out);
// Copies g_Sessions2 when which is non-zero, else g_Sessions.
void GetDefaultSessions(int which, trading_sessions* out);
// Reads KivW.Ini [TIME] SZQSK..SZYSS and SHQSK..SHYSS over the two tables
// (their current values as defaults; a value outside 0..1440 keeps the
// current one) and sets open4/close4 to close3.
void ReadTradingTimes(const std::string& iniFile);

// Period command orders of menus and tool bars, and the period names.
int PeriodFromCommandIndex(int index);
int PeriodFromCommandIndex2(int index);
int PeriodToCommandIndex(int code);
int PeriodToCommandIndex2(int code);
// The period's name ("日线" ...); fallback for codes above 11.
std::string PeriodName(int code, const char* fallback);

// The clock. SYSTEMTIME as the terminal's code knows it.
struct SYSTEMTIME {
  std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// The local time of a time_t (its milliseconds 0): what the clock gives for that moment.
SYSTEMTIME LocalSystemTime(std::time_t t);
// The local wall clock; tests install their own (null restores the system clock).
using LocalClockFn = void (*)(SYSTEMTIME* out);
void SetLocalClock(LocalClockFn fn);
void GetLocalTime(SYSTEMTIME* out);
// The local time with hour, minute and second from the server's clock while
// online and a server time is known. Hours do not wrap at midnight.
void GetLocalTimeAdjusted(SYSTEMTIME* out);
// The extended-market minute of the day while online with a clock offset;
// 0 offline, 1 online without an offset. out receives the local time.
int GetLocalTimeAdjusted2(SYSTEMTIME* out);
int CurrentClockMinute(int flag);
int IsBeforeOpen();
int IsWithinSessionHours(int margin);
int IsQuietOffHours();
int TodayDate();     // plain local clock, YYYYMMDD
int NowHhmmss();
int NowSeconds();

// Dates.
int IsValidDate(int date);
// Midnight of the date (local time); the current time for an invalid date.
std::time_t DateToTime(int date);
int TimeToDate(std::time_t t);
int DaysBetween(int a, int b);      // whole days from b to a
int Weekday(int date);              // 0 Sunday .. 6; 0 for an invalid date
int QuarterStartDate(int date);
int YearStartDate(int date);
int MonthStartDate(int date);
int WeekEndDate(int date);          // the Friday of the week (Fri-Sun unchanged)
int PrevDate(int date);
int NextDate(int date);
int PrevTradeDay(int date);
int NextTradeDay(int date);
// The extended-market clock minute of a market; *dayShift set when the minute
// belongs to the previous calendar day (sessions past midnight).
int MarketClockMinute(int* dayShift, const ds_time_record* rec, int market);
int TradeDate(const ds_time_record* rec, int date);
int TodayTradeDate(const ds_time_record* rec);

// Request timing, milliseconds.
int RequestTimeoutMs();
int RefreshIntervalMs();
