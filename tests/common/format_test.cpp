// Number, amount, volume and time texts: the thresholds, the widths and the
// missing-value mark.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include <string>
#include "common/format.h"

namespace {

// One table shape serves integer and float routines alike: a double holds each int32 exactly, so
// the casts at the calls lose nothing on the integer side.
struct Case {
  double v;
  const char* text;
};

TEST(Format, WanAmount) {
  // The argument already counts 万, so 10000 is 1亿. The unit and decimals are picked from the
  // unrounded number: 99999 is 9.9999亿, still in the two-decimal range, and rounds up to 10.00,
  // while 100000 drops to one decimal and 1000000 to none. Numbers before 万 are padded to four
  // characters, those before 亿 to six.
  const Case cases[] = {{9999, "9999万"},     {10000, "  1.00亿"}, {-20000, " -2.00亿"}, {99999, " 10.00亿"},
                        {100000, "  10.0亿"}, {999999, " 100.0亿"}, {1000000, "   100亿"}, {0, "   0万"},
                        {-5, "  -5万"}};
  for (const Case& c : cases) EXPECT_EQ(FormatWanAmount((std::int32_t)c.v), c.text) << c.v;
}

TEST(Format, Volumes) {
  // The magnitude picks the range and the sign is kept. One-decimal texts round, so 999999 gives
  // 100.0万, but whole 万 are cut: 99999999 is 9999.9999万 and prints 9999. The last entry is the
  // int32 minimum, whose magnitude does not fit in an int32.
  const Case text[] = {{99999, " 99999"},        {100000, "   10.0万"},     {-150000, "  -15.0万"},
                       {999999, "  100.0万"},     {1000000, "   100万"},     {99999999, "  9999万"},
                       {123456789, "   1.23亿"},  {-123456789, "  -1.23亿"}, {0, "     0"},
                       {-2147483647 - 1, " -21.47亿"}};
  for (const Case& c : text) EXPECT_EQ(FormatVolumeText((std::int32_t)c.v), c.text) << c.v;
  // The short form goes straight to whole 万 at 100000, with the number padded to seven characters
  // in both ranges.
  const Case shortForm[] = {{99999, "  99999"}, {100000, "     10万"}, {-250000, "    -25万"}};
  for (const Case& c : shortForm) EXPECT_EQ(FormatVolumeShort((std::int32_t)c.v), c.text) << c.v;
}

TEST(Format, Amounts) {
  // A negative amount gives the missing mark, and so does 2e15, while 1e15 is still printed. The
  // padding to seven characters is a minimum: 1e15 is 10000000.00亿 and simply runs wider. 99999999
  // stays in the 万 range although it rounds to 10000.0.
  const Case amount[] = {{-1.0, "--- "},       {2e15, "--- "},         {9999.994, "9999.99"},
                         {10000, "    1.0万"}, {99999999, "10000.0万"}, {1e8, "   1.00亿"},
                         {0, "   0.00"},       {1e15, "10000000.00亿"}};
  for (const Case& c : amount) EXPECT_EQ(FormatAmount(c.v), c.text) << c.v;
  EXPECT_EQ(FormatAmountFloat(-0.5f), "--- ");
  EXPECT_EQ(FormatAmountFloat(25000.f), "    2.5万");
  // Here a negative amount is a real value, not a missing one, and its magnitude selects the unit:
  // -20000 becomes -2.0万 and -5.5 keeps two decimals with no unit.
  const Case signedAmount[] = {{-20000.0, "   -2.0万"}, {-5.5, "  -5.50"}, {-3e8, "  -3.00亿"}, {3e8, "   3.00亿"}};
  for (const Case& c : signedAmount) EXPECT_EQ(FormatAmountSigned(c.v), c.text) << c.v;
  // Zero counts as missing here, unlike in FormatAmount. 5e10 is 500亿 and keeps one decimal, 2e11
  // is 2000亿 and has none, and 12345 shrinks to a bare 1万.
  const Case shortAmount[] = {{0.0, "--- "},      {-1.0, "--- "},     {2e16 * 1.5, "--- "}, {5e10, " 500.0亿"},
                              {2e11, "  2000亿"}, {9999.0, "9999.0"}, {12345.0, "    1万"}};
  for (const Case& c : shortAmount) EXPECT_EQ(FormatAmountShort((float)c.v), c.text) << c.v;
  // A negative value gives an empty text instead of the dashes, and results carry no padding.
  EXPECT_EQ(FormatWanFloat(-1.f), "");
  EXPECT_EQ(FormatWanFloat(123456.f), "12万");
  EXPECT_EQ(FormatWanFloat(0.f), "0万");
}

TEST(Format, NumbersAndPrices) {
  EXPECT_EQ(FormatInt(7, 3), "007");
  EXPECT_EQ(FormatInt(7, 2), "07");
  // The second argument is no general width: 2 and 3 pad with zeros, while 4 leaves the number as
  // it is.
  EXPECT_EQ(FormatInt(7, 4), "7");
  EXPECT_EQ(FormatPrice3(1.5f), "1.500");
  EXPECT_EQ(FormatPrice(1.5f, 3), "1.500");
  EXPECT_EQ(FormatPrice(1.5f, 2), "1.50");
  // Three decimals need exactly 3 here; 0 falls back to two, as 2 does.
  EXPECT_EQ(FormatPrice(1.5f, 0), "1.50");
  struct Fixed { float v; int kind; int suffix; const char* text; };
  // Kinds 0, 1, 4 and 5 give that many decimals and the unlisted kind 9 falls back to two. Suffix
  // 1 appends two percent signs, which are literal characters here because the expected text is
  // compared and not used as a format. Suffix 2 puts a plus before a positive number, but 0.00001
  // gets none, as it prints as 0.00.
  const Fixed fixed[] = {{3.14159f, 0, 0, "3"},      {3.14159f, 1, 0, "3.1"},     {3.14159f, 4, 0, "3.1416"},
                         {3.14159f, 5, 0, "3.14159"}, {3.14159f, 9, 0, "3.14"},    {12.5f, 2, 1, "12.50%%"},
                         {12.5f, 2, 2, "+12.50"},     {-12.5f, 2, 2, "-12.50"},    {0.00001f, 2, 2, "0.00"}};
  for (const Fixed& f : fixed) EXPECT_EQ(FormatFixed(f.v, f.kind, f.suffix), f.text) << f.v << " " << f.kind;
  // Four digits and the terminator fill the array, so putting a plus in front has to push the last
  // digit out.
  char small[5] = "1234";
  FormatValueSuffix(2, 1, small, sizeof small);
  EXPECT_STREQ(small, "+123");   // cut to fit
  // Leading blanks are dropped before the percent signs are added, but the trailing blank stays
  // between number and sign.
  char pct[16] = "  5.0 ";
  FormatValueSuffix(1, 0, pct, sizeof pct);
  EXPECT_STREQ(pct, "5.0 %%");
}

TEST(Format, CompareFloat) {
  // Values closer than a small tolerance count as equal: a gap of 0.000005 does, one of 0.0001
  // does not.
  EXPECT_EQ(CompareFloat(1.0f, 1.000005f), 0);
  EXPECT_EQ(CompareFloat(1.0f, 1.0001f), -1);
  EXPECT_EQ(CompareFloat(2.0f, 1.0f), 1);
}

TEST(Format, TimesAndDates) {
  // Minutes wrap at a day: 1500 - 1440 = 60, which is 01:00.
  EXPECT_EQ(FormatClockMinutes(1500), "01:00");
  EXPECT_EQ(FormatClockMinutes(570), "09:30");
  // Seconds do not wrap, so 90000 / 3600 = 25 shows as hour 25.
  EXPECT_EQ(FormatSeconds(90000), "25:00:00");
  EXPECT_EQ(FormatSeconds(3725), "01:02:05");
  // The number is read by decimal digits, not as a count of seconds: 93005 splits into 9, 30 and
  // 05.
  EXPECT_EQ(FormatHhmmss(93005), "09:30:05");
  EXPECT_EQ(FormatMonthDay(20240105), "01/05");
  EXPECT_EQ(FormatDateWeekday(20240105), "2024-01-05,五");
  EXPECT_EQ(FormatDateWeekday(20240107), "2024-01-07,日");
}

}  // namespace

// Uses snprintf as the reference, so rounding, signed zero, infinities and NaN must come out as
// the C library writes them, at several decimals and widths.
TEST(FormatFloatFixed, SameTextAsPrintf) {
  std::vector<float> values = {0.f, -0.f, 1.f, -1.f, 0.005f, 0.015f, 0.025f, 2.675f, 1.005f, -2.345f, 0.5f, 1.5f, 2.5f,
                               -0.5f, -0.0001f, 99999.995f, 123456.789f, 1e-7f, 3.4e38f, -1e11f, 9.99e11f, 1e12f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
  // A fixed seed keeps the sequence the same on each run, so a failing value can be reproduced;
  // the unsigned arithmetic wraps by definition.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int magnitude = (int)(seed >> 28) - 4;   // 1e-4 .. 1e11
    seed = seed * 1664525u + 1013904223u;
    float v = (float)((seed >> 8) / 16777216.0 * std::pow(10.0, magnitude));
    if (seed & 1) v = -v;
    values.push_back(v);
    // Ties at the last decimal: n + 0.5 units of 10^-d where a float holds them.
    values.push_back((float)((int)(seed % 100000) + 0.5) / 100.f);
    // Quarters are exact in a float, so these are true ties at one decimal: n = 0 gives 0.25,
    // which has to round the way printf rounds it.
    values.push_back((float)((int)(seed % 1000) + 0.5) / 2.f);
  }
  for (float v : values)
    for (int decimals : {0, 1, 2, 3, 4, 5})
      for (int width : {0, 8, 20}) {
        char expected[512], got[96];
        std::snprintf(expected, sizeof expected, "%*.*f", width, decimals, (double)v);
        // Cuts the reference to what the smaller buffer can hold, so both texts would end at the
        // same character.
        expected[sizeof got - 1] = 0;
        const int n = FormatFloatFixed(got, sizeof got, v, decimals, width);
        ASSERT_STREQ(got, expected) << v << " " << decimals << " " << width;
        // The return value is the length actually stored.
        ASSERT_EQ(n, (int)std::strlen(got));
      }
  char small[6];
  // Unlike snprintf, which would return 7 for 1234.57, the routine reports the five characters
  // that fit beside the terminator.
  EXPECT_EQ(FormatFloatFixed(small, sizeof small, 1234.5678f, 2, 0), 5);
  EXPECT_STREQ(small, "1234.");
}

TEST(Format, VolumesAreWhatPrintfWrites) {
  // The volume texts against the printf formats they stand for, over the
  // edges of each range, both signs and the int32 extremes.
  auto printed = [](std::int32_t v) {
    char b[64];
    // Widened before negating, since the int32 minimum has no positive counterpart in 32 bits.
    const long long a = v < 0 ? -(long long)v : (long long)v;
    if (a < 100000) std::snprintf(b, sizeof b, "%6d", v);
    else if (a < 1000000) std::snprintf(b, sizeof b, "%7.1f万", v * 0.0001);
    else if (a < 100000000) std::snprintf(b, sizeof b, "%6d万", v / 10000);
    else std::snprintf(b, sizeof b, "%7.2f亿", v * 0.00000001);
    return std::string(b);
  };
  std::vector<std::int32_t> values = {0, 1, -1, 9, 10, 99, 100, 99999, -99999, 100000, 999999, 1000000,
                                      -1000000, 99999999, 100000000, -100000000, std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min()};
  std::uint32_t seed = 777;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The low five bits choose a shift of 0 to 31, which spreads the values over small and large
    // magnitudes so that each range of the format is reached.
    const std::int32_t v = (std::int32_t)(seed >> (seed & 31));
    values.push_back(v);
    // The minimum is kept as it is because negating it would overflow.
    values.push_back(v == std::numeric_limits<std::int32_t>::min() ? v : -v);
  }
  for (std::int32_t v : values) ASSERT_EQ(FormatVolumeText(v), printed(v)) << v;
}
