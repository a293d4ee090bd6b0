// Dates, clock and trading sessions (see trading_time.h).
#include "common/trading_time.h"

#include <algorithm>
#include "common/code_rules.h"
#include "common/globals.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"

// Minutes since midnight: 570 to 690 is 9:30 to 11:30 and 780 to 900 is 13:00 to 15:00, 240
// minutes in all. Unused sessions sit at the last close with zero length, which SessionCount takes
// as the end.
trading_sessions g_Sessions = {570, 690, 780, 900, 900, 900, 900, 900};
trading_sessions g_Sessions2 = {570, 690, 780, 900, 900, 900, 900, 900};
const std::int16_t g_PeriodMinutes[10] = {5, 15, 30, 60, 1, 1, 1, 1, 10, 10};

namespace {

int Open(const trading_sessions& s, int i) {
  const std::int16_t v[4] = {s.open1, s.open2, s.open3, s.open4};
  return v[i];
}
int Close(const trading_sessions& s, int i) {
  const std::int16_t v[4] = {s.close1, s.close2, s.close3, s.close4};
  return v[i];
}

// Length of a minute period; codes outside the table count as one minute so
// that no division ever goes by zero.
int PeriodLength(int code, int custom) {
  int len = 1;
  if (code == kPeriodMultiMin) len = custom;
  else if (code >= 0 && code < 10) len = g_PeriodMinutes[code];
  return len > 0 ? len : 1;
}

// Days since 1970-01-01 of a proleptic Gregorian date (day may run past the month).
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + (unsigned)d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146,097 days; 719,468 moves the zero to 1970-01-01. That date itself
  // gives era 4 and doe 135,080, so 584,388 + 135,080 - 719,468 = 0.
  return era * 146097 + (long)doe - 719468;
}
// Inverse of DaysFromCivil, returning yyyymmdd; stepping a day number and converting back crosses
// month and leap-year ends, as from 20240301 to 20240229.
int CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int y = (int)yoe + (int)era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int d = (int)(doy - (153 * mp + 2) / 5 + 1);
  const int m = (int)(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
  return y * 10000 + m * 100 + d;
}
long DayNumber(int date) { return DaysFromCivil(date / 10000, (date / 100) % 100, date % 100); }

void SystemClock(SYSTEMTIME* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *out = LocalSystemTime(ts.tv_sec);
  out->wMilliseconds = (std::uint16_t)(ts.tv_nsec / 1000000);
}

LocalClockFn g_clock = nullptr;

int SecondsOfDay(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

void SplitSeconds(int t, SYSTEMTIME* out) {
  out->wHour = (std::uint16_t)(t / 3600);
  out->wMinute = (std::uint16_t)((t % 3600) / 60);
  out->wSecond = (std::uint16_t)(t % 60);
}

}  // namespace

SYSTEMTIME LocalSystemTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  SYSTEMTIME out{};
  out.wYear = (std::uint16_t)(tm.tm_year + 1900);
  out.wMonth = (std::uint16_t)(tm.tm_mon + 1);
  out.wDayOfWeek = (std::uint16_t)tm.tm_wday;
  out.wDay = (std::uint16_t)tm.tm_mday;
  out.wHour = (std::uint16_t)tm.tm_hour;
  out.wMinute = (std::uint16_t)tm.tm_min;
  out.wSecond = (std::uint16_t)tm.tm_sec;
  return out;
}

// Numbers trading minutes from 1 and holds still outside the sessions. With 570-690 and 780-900,
// minute 570 gives 1, 689 gives 120, the whole break gives 120, 780 gives 121, and 899 and later
// give 240.
int TradeMinuteIndex(int m, const trading_sessions& s) {
  const int l1 = s.close1 - s.open1, l2 = s.close2 - s.open2, l3 = s.close3 - s.open3;
  if (m <= s.open1) return 1;
  if (m < s.close1) return m - s.open1 + 1;
  if (m < s.open2) return l1;
  if (m < s.close2) return l1 + (m - s.open2) + 1;
  if (m < s.open3) return l1 + l2;
  if (m < s.close3) return l1 + l2 + (m - s.open3) + 1;
  if (m < s.open4) return l1 + l2 + l3;
  if (m < s.close4) return l1 + l2 + l3 + (m - s.open4) + 1;
  return TotalTradeMinutes(s);
}

int TotalTradeMinutes(const trading_sessions& s) {
  return (s.close1 - s.open1) + (s.close2 - s.open2) + (s.close3 - s.open3) + (s.close4 - s.open4);
}

int CurrentTradeMinute(const trading_sessions& s) {
  if (g_ListNotCurrent == 1) return TotalTradeMinutes(s);
  return TradeMinuteIndex(CurrentClockMinute(0), s);
}

int SessionCount(const trading_sessions& s) {
  for (int i = 0; i < 4; ++i)
    if (Open(s, i) == Close(s, i)) return i;
  return 4;
}

// Finds the first session whose running total reaches the current trading minute: with the default
// hours minute 120 is in session 0, minute 121 in session 1.
int CurrentSessionIndex(const trading_sessions& s) {
  const int cur = CurrentTradeMinute(s);
  int sum = 0;
  for (int i = 0; i < 4; ++i) {
    if (Open(s, i) == Close(s, i)) return i;
    sum += Close(s, i) - Open(s, i);
    if (sum >= cur) return i;
  }
  return 3;
}

// Both ends belong to a session. A minute in none of them gives the number of sessions used, so
// 700 gives 2 with the default hours.
int SessionOfMinute(int m, const trading_sessions& s) {
  for (int i = 0; i < 4; ++i) {
    if (Open(s, i) == Close(s, i)) return i;
    if (Open(s, i) <= m && m <= Close(s, i)) return i;
  }
  return 4;
}

// Rounds up, so a bar just begun counts: at trading minute 121 with 5-minute bars, (121 + 4) / 5 =
// 25.
int CurrentBarCount(int periodCode, const trading_sessions& s, int customMinutes) {
  const int l = PeriodLength(periodCode, customMinutes);
  return (CurrentTradeMinute(s) + l - 1) / l;
}

int BarsPerDay(int periodCode, const trading_sessions& s, int customMinutes) {
  const int l = PeriodLength(periodCode, customMinutes);
  return (TotalTradeMinutes(s) + l - 1) / l;
}

// Bars count from 1 here, while BarEndMinute counts from 0. With the default hours and 5-minute
// bars, 9:34 is trading minute 5 and bar 1, 9:35 is minute 6 and bar 2.
int MinuteToBarIndex(int clockMinute, int periodCode, const trading_sessions& s, int customMinutes) {
  const int l = PeriodLength(periodCode, customMinutes);
  return (TradeMinuteIndex(clockMinute, s) + l - 1) / l;
}

// Adds up trading time, then jumps each break reached. An end exactly on a close moves to the next
// open: with the default hours and 30-minute bars, i = 3 gives 690 and so 780.
int BarEndMinute(int i, int len, const trading_sessions& s) {
  int e = len * (i + 1) + s.open1;
  if (e >= s.close1) e += s.open2 - s.close1;
  if (e >= s.close2) e += s.open3 - s.close2;
  if (e >= s.close3) e += s.open4 - s.close3;
  return std::min(e, (int)s.close4);
}

// Takes the first session unchecked and stops at the first later one that opens at 0 or has no
// length. The returned count includes the first.
int CopyMarketSessions(const ds_time_record* rec, trading_sessions* out) {
  if (!out) return 0;
  *out = trading_sessions{};
  if (!rec) return 0;
  std::int16_t v[8];
  v[0] = rec->open[0];
  v[1] = rec->close[0];
  int n = 1;
  while (n < 4 && rec->open[n] != 0 && rec->open[n] != rec->close[n]) {
    v[2 * n] = rec->open[n];
    v[2 * n + 1] = rec->close[n];
    ++n;
  }
  // Slots left over are filled with the last close, the zero-length form the other functions
  // expect.
  for (int i = 2 * n; i < 8; ++i) v[i] = v[2 * n - 1];
  out->open1 = v[0], out->close1 = v[1], out->open2 = v[2], out->close2 = v[3];
  out->open3 = v[4], out->close3 = v[5], out->open4 = v[6], out->close4 = v[7];
  return n;
}

void GetDefaultSessions(int which, trading_sessions* out) {
  if (out) *out = which ? g_Sessions2 : g_Sessions;
}

int PeriodFromCommandIndex(int index) {
  static const int order[12] = {7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11};
  return (index >= 0 && index < 12) ? order[index] : kPeriodDay;
}

int PeriodFromCommandIndex2(int index) {
  static const int order[12] = {7, 0, 1, 2, 3, 8, 4, 5, 6, 9, 10, 11};
  return (index >= 0 && index < 12) ? order[index] : kPeriodDay;
}

// Searches the forward table, so the two cannot drift apart. An unknown code gives 5, the daily
// entry.
int PeriodToCommandIndex(int code) {
  for (int i = 0; i < 12; ++i)
    if (code >= 0 && code < 12 && PeriodFromCommandIndex(i) == code) return i;
  return 5;
}

int PeriodToCommandIndex2(int code) {
  for (int i = 0; i < 12; ++i)
    if (code >= 0 && code < 12 && PeriodFromCommandIndex2(i) == code) return i;
  return 6;
}

std::string PeriodName(int code, const char* fallback) {
  static const char* const names[12] = {"1分钟", "5分钟", "15分钟", "30分钟", "60分钟", "日线",
                                        "周线",  "月线",  "多分钟", "多日线", "季线",   "年线"};
  // The names stand in command order, not code order: code 7 finds index 0, the one-minute name.
  if (code >= 0 && code < 12) return names[PeriodToCommandIndex(code)];
  return fallback ? fallback : "";
}

void SetLocalClock(LocalClockFn fn) { g_clock = fn; }

void GetLocalTime(SYSTEMTIME* out) {
  if (!out) return;
  *out = SYSTEMTIME{};
  (g_clock ? g_clock : SystemClock)(out);
}

void GetLocalTimeAdjusted(SYSTEMTIME* out) {
  if (!out) return;
  GetLocalTime(out);
  // Adds the local time elapsed since the sync to the server's time, so a constant error of the
  // local clock cancels out: 36,000 at the sync and 60 seconds later give 10:01:00. Date and
  // milliseconds stay local.
  if (g_Online && g_ServerSecondsAtSync != 0) {
    int elapsed = SecondsOfDay(*out) - g_LocalSecondsAtSync;
    if (elapsed < 0) elapsed += 86400;   // the local clock passed midnight since the sync
    SplitSeconds(g_ServerSecondsAtSync + elapsed, out);
  }
}

// Returns 0 offline, 1 online without an offset, else the corrected minute of the day. Offset -30
// at 10 seconds past midnight gives -20, wrapped to 86,380 or 23:59:40; the date stays local.
int GetLocalTimeAdjusted2(SYSTEMTIME* out) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  if (out) *out = local;
  if (!g_Online) return 0;
  if (g_DsClockOffset == 0) return 1;
  int t = g_DsClockOffset + SecondsOfDay(local);
  if (t < 0) t += 86400;
  if (out) SplitSeconds(t, out);
  return t / 60;
}

int CurrentClockMinute(int flag) {
  SYSTEMTIME t;
  if (flag) GetLocalTimeAdjusted2(&t);
  else GetLocalTimeAdjusted(&t);
  return t.wHour * 60 + t.wMinute;
}

int IsBeforeOpen() {
  const int m = CurrentClockMinute(0);
  // 8:41 to 9:19, both ends included.
  return (m > 520 && m < 560) ? 1 : 0;
}

int IsWithinSessionHours(int margin) {
  if (g_ListNotCurrent == 1) return 0;
  const int m = CurrentClockMinute(0);
  for (int i = 0; i < 4; ++i) {
    // Takes the wider of the two tables slot by slot; with margin 18 the default hours become 9:12
    // to 11:48 and 12:42 to 15:18.
    const int open = std::min(Open(g_Sessions, i), Open(g_Sessions2, i));
    const int close = std::max(Close(g_Sessions, i), Close(g_Sessions2, i));
    if (m >= open - margin && m <= close + margin) return 1;
  }
  return 0;
}

int IsQuietOffHours() { return (!IsWithinSessionHours(18) && g_NetCondition == 0) ? 1 : 0; }

int TodayDate() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
}

int NowHhmmss() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wHour * 10000 + t.wMinute * 100 + t.wSecond;
}

int NowSeconds() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return SecondsOfDay(t);
}

// Checks ranges, not month lengths: 20240231 passes and the day arithmetic treats it as 2 March.
int IsValidDate(int date) {
  const int y = date / 10000, m = (date / 100) % 100, d = date % 100;
  return (date > 0 && y >= 1900 && y <= 4000 && m >= 1 && m <= 12 && d >= 1 && d <= 31) ? 1 : 0;
}

std::time_t DateToTime(int date) {
  const int y = date / 10000;
  // No usable date means the present moment, time of day included; a valid one gives local
  // midnight.
  if (!IsValidDate(date) || y <= 1900) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = (date / 100) % 100 - 1;
  tm.tm_mday = date % 100;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

int TimeToDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int DaysBetween(int a, int b) {
  // Calendar arithmetic for valid dates: a day with a daylight-saving change
  // still counts as one whole day.
  if (IsValidDate(a) && IsValidDate(b) && a / 10000 > 1900 && b / 10000 > 1900)
    return (int)(DayNumber(a) - DayNumber(b));
  return (int)((DateToTime(a) - DateToTime(b)) / 86400);
}

int Weekday(int date) {
  if (!IsValidDate(date)) return 0;
  // Day 0 must give 4; dates before 1970 can leave a negative remainder, corrected below.
  long w = (DayNumber(date) + 4) % 7;   // 1970-01-01 was a Thursday
  return (int)(w < 0 ? w + 7 : w);
}

int QuarterStartDate(int date) {
  if (!IsValidDate(date)) return 0;
  const int m = (date / 100) % 100;
  // For August, (8 - 1) / 3 * 3 + 1 = 7, so 1 July.
  return (date / 10000) * 10000 + ((m - 1) / 3 * 3 + 1) * 100 + 1;
}

int YearStartDate(int date) { return IsValidDate(date) ? (date / 10000) * 10000 + 101 : 0; }
int MonthStartDate(int date) { return IsValidDate(date) ? (date / 100) * 100 + 1 : 0; }

int WeekEndDate(int date) {
  if (!IsValidDate(date)) return 0;
  const int d = (Weekday(date) + 2) % 7;   // 0 Friday, 1 Saturday, 2 Sunday, 3..6 Monday..Thursday
  if (d <= 2) return date;
  return CivilFromDays(DayNumber(date) + (7 - d) % 7);
}

int PrevDate(int date) {
  if (!IsValidDate(date)) return 0;
  return CivilFromDays(DayNumber(date) - 1);
}

int NextDate(int date) {
  if (!IsValidDate(date)) return 0;
  return CivilFromDays(DayNumber(date) + 1);
}

int PrevTradeDay(int date) {
  // Only weekends are skipped, not holidays. The loop must stop at 0, for which Weekday also gives
  // 0, the value for Sunday.
  int d = PrevDate(date);
  while (d && (Weekday(d) == 6 || Weekday(d) == 0)) d = PrevDate(d);
  return d;
}

int NextTradeDay(int date) {
  int d = NextDate(date);
  while (d && (Weekday(d) == 6 || Weekday(d) == 0)) d = NextDate(d);
  return d;
}

int MarketClockMinute(int* dayShift, const ds_time_record* rec, int market) {
  int m = CurrentClockMinute(1);
  const int i = FindDsMarket(market);
  // dayShift stays untouched here, so callers must preset it, as TradeDate does.
  if (i < 0) return m;
  if (g_DsMarkets[i].time_offset > 0) m -= g_DsMarkets[i].time_offset;
  if (dayShift) *dayShift = 0;
  const int latestClose = rec ? rec->day_boundary : 0;
  // The small hours still belong to the previous day while that day's boundary lies ahead: with
  // boundary 1590, 1:00 becomes 1500 and dayShift 1.
  if (m + 1440 <= latestClose) m += 1440;
  if (m >= 1440 && dayShift) *dayShift = 1;
  return m;
}

int TradeDate(const ds_time_record* rec, int date) {
  if (!rec) return date;
  int shift = 0;
  MarketClockMinute(&shift, rec, rec->market_id);
  return shift ? PrevDate(date) : date;
}

int TodayTradeDate(const ds_time_record* rec) {
  SYSTEMTIME t;
  GetLocalTimeAdjusted(&t);
  const int today = t.wYear * 10000 + t.wMonth * 100 + t.wDay;
  return rec ? TradeDate(rec, today) : today;
}

int RequestTimeoutMs() {
  if (!IsDataVersionCurrent()) return 60000;
  const int r = g_HqRefreshTime;
  // Refresh time 4 gives 6,000, or 8,000 under net condition 0.
  return g_NetCondition == 0 ? r * 1000 + 4000 : r * 1000 + 2000;
}

int RefreshIntervalMs() {
  const int r = g_HqRefreshTime;
  if (!IsDataVersionCurrent()) return 60000;
  if (IsLevel2Enabled()) return 800;
  if (g_NetCondition == 0) return std::max(r * 500, 3000);
  if (g_ServerL2Granted && !g_L2PermSh && !g_L2PermSz) return std::max(r * 500, 2000);
  if (g_ShortRefreshHq) return std::max(r * 200, 800);
  if (g_ServerOption80) return std::max(r * 200, 1000);
  return std::max(r * 500, 2000);
}
