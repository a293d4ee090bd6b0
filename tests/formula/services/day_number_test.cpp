/*
 * Checks the conversion between yyyymmdd dates and day numbers, which count from 1 at 10101, in
 * both directions and through date sums, with 0 as the answer to invalid input.
 */
#include "formula/services/day_number.h"
#include <gtest/gtest.h>

TEST(DayNumber, ValidAndInvalidDates) {
  struct Case { int date; int number; } cases[] = {
      {10101, 1}, {10102, 2}, {10201, 32}, {20000229, 730179}, {19000229, 0}, {20000230, 0},
      {20001301, 0}, {20000100, 0}, {10100, 0}, {30001231, 1095727}, {30010101, 0}, {-5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DateToDayNumber(c.date), c.number) << c.date;
}

TEST(DayNumber, RoundTrip) {
  EXPECT_EQ(DayNumberToDate(1), 10101);
  EXPECT_EQ(DayNumberToDate(0), 0);
  // 1095457 is the last number turned back into a date, although 30001231 has the number 1095727;
  // the numbers between give 0.
  EXPECT_EQ(DayNumberToDate(1095457), 30000405);
  EXPECT_EQ(DayNumberToDate(1095458), 0);
  for (int d : {19901219, 20000229, 20001231, 20240101, 19991231, 16000229})
    EXPECT_EQ(DayNumberToDate(DateToDayNumber(d)), d) << d;
  // Consecutive numbers are consecutive days.
  EXPECT_EQ(DateToDayNumber(20100201) - DateToDayNumber(20100131), 1);
}

TEST(DayNumber, AddDays) {
  EXPECT_EQ(AddDaysToDate(20100131, 1, 0), 20100201);
  EXPECT_EQ(AddDaysToDate(20100131, 1, 1), 20100130);
  EXPECT_EQ(AddDaysToDate(20100131, -1, 1), 20100201);
  EXPECT_EQ(AddDaysToDate(20100131, -1, 0), 20100130);
  EXPECT_EQ(AddDaysToDate(20081231, 366, 0), 20100101);
  EXPECT_EQ(AddDaysToDate(20080228, 1, 0), 20080229);
  EXPECT_EQ(AddDaysToDate(17000100, 1, 0), 0);
  // The day count is what is refused: the sum would still lie before the year 3000.
  EXPECT_EQ(AddDaysToDate(20100131, 300001, 0), 0);
  EXPECT_EQ(AddDaysToDate(20100132, 1, 0), 0);
}
