// Calendar arithmetic on YYYYMMDD dates through day numbers (1 = 1 January of
// year 1, Gregorian calendar), used by the download, the combined indexes and
// the indicator templates.
#pragma once

// The day number of a YYYYMMDD date; 0 for an invalid date (valid dates lie in
// 10101 .. 30001231 and name a real day).
int DateToDayNumber(int yyyymmdd);
// The YYYYMMDD date of a day number; 0 outside 1 .. 1095457 (3000-04-05).
int DayNumberToDate(int dayNumber);
// The date moved by |days|: backwards when exactly one of (days < 0, negate != 0)
// holds, forwards otherwise. 0 when the date is at or below 17000100, invalid,
// or |days| exceeds 300000.
int AddDaysToDate(int yyyymmdd, int days, int negate);
