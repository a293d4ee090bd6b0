/*
 * Turns YYYYMMDD dates into a running day count and back, so moving a date by days is one
 * addition. A result of 0 means failure, and AddDaysToDate passes it on.
 */
#include "formula/services/day_number.h"

namespace {

bool IsLeapYear(int y) { return (y % 400 == 0) || (y % 4 == 0 && y % 100 != 0); }

int MonthLength(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

constexpr int kLastDayNumber = 1095457;   // 3000-04-05, the end of the reversible range

}  // namespace

int DateToDayNumber(int d) {
  if (d <= 10100 || d > 30001231) return 0;
  const int y = d / 10000, m = (d % 10000) / 100, day = d % 100;
  if (y < 1 || m < 1 || m > 12 || day < 1 || day > MonthLength(y, m)) return 0;
  const int py = y - 1;
  // Days in the py full years before y; 10101 gives py = 0, so the day number is 1.
  int n = 365 * py + py / 4 - py / 100 + py / 400;
  for (int i = 1; i < m; ++i) n += MonthLength(y, i);
  return n + day;
}

int DayNumberToDate(int n) {
  if (n < 1 || n > kLastDayNumber) return 0;
  // Whole 400-year cycles first (146097 days each), then single years.
  int y = 1 + 400 * ((n - 1) / 146097);
  // Dividing n - 1 keeps day 146097, 31 December 400, in its own cycle; plain n would give year
  // 401 with n = 0.
  n -= 146097 * ((n - 1) / 146097);
  for (;;) {
    const int len = IsLeapYear(y) ? 366 : 365;
    if (n <= len) break;
    n -= len;
    ++y;
  }
  int m = 1;
  while (n > MonthLength(y, m)) {
    n -= MonthLength(y, m);
    ++m;
  }
  return y * 10000 + m * 100 + n;
}

int AddDaysToDate(int d, int days, int negate) {
  if (d <= 17000100) return 0;
  if (days > 300000 || days < -300000) return 0;
  const int base = DateToDayNumber(d);
  if (base == 0) return 0;
  // Two minus signs cancel: days -5 with negate 1 moves 5 days forward.
  const bool backwards = (days < 0) != (negate != 0);
  const int mag = days < 0 ? -days : days;
  return DayNumberToDate(backwards ? base - mag : base + mag);
}
