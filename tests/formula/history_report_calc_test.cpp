// The history quotes report's figures: the day's values from the day files,
// the indicators' output lines on that day, no value where a security has no
// bar, and the same table from any number of workers.
#include "formula/history_report_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/calc_engine.h"
#include "libs/zeltar/calc_interface.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Builds the inputs for a run: the day, no adjustment, the worker count and, where the engine
// knows it, the MACD system. With no engine or an unknown name the formula list stays empty, so a
// test must not count on an indicator column being there.
history_calc_options Options(int date, int workers) {
  history_calc_options o;
  o.date = date;
  o.adjust = 0;
  o.workers = workers;
  const long macd = g_CalcInterface ? g_CalcInterface->GetIndexNo(0, "MACD") : -1;
  if (macd >= 0) o.formulas.push_back((int)macd);
  return o;
}

TEST(HistoryReportCalc, TheDaysFiguresComeFromTheDayFiles) {
  ScreenMarket market(120);
  const int date = market.Dates()[60];
  std::vector<history_record> out;
  const auto& scope = market.Scope();
  // The return value is the number of securities done, so equality with the scope size means that
  // the run was not cut short.
  ASSERT_EQ((int)scope.size(), ComputeHistoryRecords(g_CalcInterface, scope.data(), (int)scope.size(),
                                                     Options(date, 4), &out));
  for (int i : {0, 7, 150, 299}) {
    const auto& bars = market.Bars(i);
    // j ends as the index of the bar dated on the report day. Staying at -1 means no such bar, and
    // 0 would leave no earlier close, so the assertion below asks for at least 1 before bars[j -
    // 1] is read.
    int j = -1;
    for (int k = 0; k < (int)bars.size(); ++k)
      if (bars[(std::size_t)k].date == date) j = k;
    ASSERT_GE(j, 1) << i;
    const history_record& r = out[(std::size_t)i];
    EXPECT_FLOAT_EQ(bars[(std::size_t)j].close, r.v[1]) << i;
    const float prev = bars[(std::size_t)j - 1].close;
    // Column 0 is the change in percent against the previous bar's close: from 10 to 10.5 gives 5.
    EXPECT_NEAR((bars[(std::size_t)j].close - prev) * 100.f / prev, r.v[0], 1e-3) << i;
    // The volume is compared as an unsigned 32-bit count, so a large value cannot turn negative on
    // its way to float.
    EXPECT_FLOAT_EQ((float)(std::uint32_t)bars[(std::size_t)j].volume, r.v[2]) << i;
    EXPECT_FLOAT_EQ(bars[(std::size_t)j].amount, r.v[3]) << i;
    // Turnover is not recomputed here, the test just asks that some value was found.
    EXPECT_NE(kReportNoValue, r.v[4]) << "turnover of " << i;
  }
  // Columns 0 to 4 are the fixed figures and the indicator lines start at v[5]. The check is
  // skipped when the formulas give no output column.
  if (HistoryOutputColumns(g_CalcInterface, Options(date, 1).formulas) > 0) {
    EXPECT_NE(kReportNoValue, out[7].v[5]) << "the indicator has no value on day 60";
  }
}

TEST(HistoryReportCalc, WithoutABarOnTheDateEveryColumnHasNoValueAndTheFirstBarNoChange) {
  ScreenMarket market(120);
  const auto& scope = market.Scope();
  std::vector<history_record> out;
  // A Sunday before the first bar: nobody traded.
  ComputeHistoryRecords(g_CalcInterface, scope.data(), 5, Options(19900107, 2), &out);
  for (int i = 0; i < 5; ++i)
    for (float v : out[(std::size_t)i].v) ASSERT_EQ(kReportNoValue, v);
  // The same vector is used again, so the second run also has to replace the no-value rows of the
  // first.
  ComputeHistoryRecords(g_CalcInterface, scope.data(), 5, Options(market.Bars(0)[0].date, 2), &out);
  EXPECT_EQ(kReportNoValue, out[0].v[0]) << "the first bar has no change";
  EXPECT_FLOAT_EQ(market.Bars(0)[0].close, out[0].v[1]);
}

TEST(HistoryReportCalc, EightWorkersGiveWhatOneThreadGives) {
  ScreenMarket market(150);
  const auto& scope = market.Scope();
  const int date = market.Dates()[100];
  std::vector<history_record> one, eight;
  ComputeHistoryRecords(g_CalcInterface, scope.data(), (int)scope.size(), Options(date, 1), &one);
  ComputeHistoryRecords(g_CalcInterface, scope.data(), (int)scope.size(), Options(date, 8), &eight);
  ASSERT_EQ(one.size(), eight.size());
  // Comparing bytes is stricter than comparing floats: even a different sign of zero between the
  // two runs would fail.
  for (std::size_t i = 0; i < one.size(); ++i)
    ASSERT_EQ(0, std::memcmp(one[i].v, eight[i].v, sizeof one[i].v)) << "row " << i;
}

TEST(HistoryReportCalc, ACancelledRunKeepsTheRowsItDidNotReach) {
  ScreenMarket market(60);
  const auto& scope = market.Scope();
  std::vector<history_record> out((std::size_t)scope.size());
  // A close is not negative, so -5 marks a row that the run has not written.
  for (auto& r : out) r.v[1] = -5.f;
  history_calc_options o = Options(market.Dates()[30], 1);
  // Returning false from the poll asks the run to stop, here at the first chance.
  o.poll = [](int, int) { return false; };
  const int done = ComputeHistoryRecords(g_CalcInterface, scope.data(), (int)scope.size(), o, &out);
  EXPECT_LT(done, (int)scope.size());
  // The mark in the last row also shows that the run did not clear the caller's vector beforehand.
  EXPECT_EQ(-5.f, out.back().v[1]);
}

TEST(HistoryReportCalc, TitlesAreCutOnACharacterBoundary) {
  struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"DIF", "  DIF"},
      // 17 bytes fit after the two blanks: the ninth double-byte character stays out.
      {"\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2",
       "  \xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4"},
      {"A\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2",
       "  A\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4\xB2\xE2\xCA\xD4"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "  ABCDEFGHIJKLMNOPQ"},
  };
  for (const auto& c : cases) {
    // 20 bytes hold two blanks, 17 bytes of name and the terminator. With a leading "A", eight
    // double-byte characters fill all 17 (1 + 16), without it they take 16 and the last byte is
    // left over.
    char out[20];
    FitHistoryTitle(out, c.name);
    EXPECT_STREQ(c.title, out) << c.name;
  }
}

}  // namespace
