// The strength report: the figures of a security's day bars, the base
// subtracted from every row (its own row 0), a second base like a first,
// and the period dialog's reading of its five fields.
#include "grid/strength_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "grid/report_param_dlg.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Checks strength figures first on short made-up runs of bars, then in a report over a generated
// market. ComputeStrength turns bars and five period lengths into a record of percentages and
// prices, with a marker where the history is too short. The report shows its rows less the figures
// of a chosen base, and the base itself on a line of its own. A base is chosen in two steps,
// SetCurRow and then SetBaseFromCurrent.
std::vector<bar_record> Bars(int n, int firstDate) {
  std::vector<bar_record> b((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    // Plain addition on a yyyymmdd number, so n has to stay within the month of firstDate.
    b[(std::size_t)i].date = firstDate + i;
    b[(std::size_t)i].close = 10.f + (float)i;
    b[(std::size_t)i].open = b[(std::size_t)i].high = b[(std::size_t)i].low = b[(std::size_t)i].close;
  }
  return b;
}

TEST(Strength, PeriodsNeedMoreBarsThanTheirLength) {
  const int params[5] = {3, 5, 10, 20, 60};
  strength_record r;
  auto three = Bars(3, 20240101);
  ComputeStrength(three.data(), 3, params, &r);
  // Slot 0 is the change over one day, 1 / 11 = 9.09%. Slot 1 uses params[0] = 3 and needs a
  // fourth bar for its starting close, which then gives 3 / 10 = 30%.
  EXPECT_NEAR((12.f - 11.f) * 100.f / 11.f, r.v[0], 1e-4);
  EXPECT_EQ(kReportNoValue, r.v[1]) << "3 bars have no 3-day value";
  auto four = Bars(4, 20240101);
  ComputeStrength(four.data(), 4, params, &r);
  EXPECT_NEAR((13.f - 10.f) * 100.f / 10.f, r.v[1], 1e-4);
  EXPECT_EQ(kReportNoValue, r.v[6]) << "listed less than a year ago";
  EXPECT_FLOAT_EQ(13.f, r.v[10]);
  // r still holds the four-bar figures, so this shows that empty input overwrites each slot with
  // the marker.
  ComputeStrength(nullptr, 0, params, &r);
  for (float v : r.v) EXPECT_EQ(kReportNoValue, v);
}

TEST(Strength, TheYearCountsFromTheDayBeforeTheFirstBarOfTheYear) {
  const int params[5] = {3, 5, 10, 20, 60};
  std::vector<bar_record> b = Bars(3, 20220101);
  // A year back from 20240103 the first bar is 20230105, and the close before it is 10: (12 - 10)
  // / 10 = 20%. Counting from that bar's own close of 11 would give 9.09%.
  b[1].date = 20230105;
  b[2].date = 20240103;
  strength_record r;
  ComputeStrength(b.data(), 3, params, &r);
  EXPECT_NEAR((12.f - 10.f) * 100.f / 10.f, r.v[6], 1e-4);
}

class StrengthReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
    report = std::make_unique<CStrengthReport>(&info);
    report->SetDomain(-1, 6);
  }
  void TearDown() override {
    report.reset();
    SetMessageBoxBackend(nullptr);
  }
  ScreenMarket market{120};
  unit_create_info info;
  std::unique_ptr<CStrengthReport> report;
};

TEST_F(StrengthReportTest, TheBaseIsSubtractedAndItsOwnRowIsZero) {
  ASSERT_GT(report->rowCount, 10);
  ASSERT_GE(report->BaseStock(), 0) << "the A shares start with the Shanghai composite as the base";
  EXPECT_NE(std::string::npos, report->TitleText().find("基准:"));
  const int row = 5, no = report->rows[row];
  report->SetCurRow(row);
  report->SetBaseFromCurrent();
  EXPECT_EQ(no, report->BaseStock());
  for (int c = 2; c <= 8; ++c) {
    const std::string t = report->CellText(row, c);
    EXPECT_TRUE(t == "0.00" || t == "--- ") << c << ": " << t;
  }
  EXPECT_EQ(report->Record(no)->v[10], report->BaseRecord().v[10]) << "the base line shows its own close";
  // Two bases in a row give what the second alone gives.
  const std::string once = report->CellText(0, 4);
  // If a base were taken off figures already reduced, a row of 10 with the bases 4, 1 and 4 would
  // end at 1 instead of 6.
  report->SetCurRow(7);
  report->SetBaseFromCurrent();
  report->SetCurRow(row);
  report->SetBaseFromCurrent();
  EXPECT_EQ(once, report->CellText(0, 4));
}

// The base line prints the base's figures in the base's own price decimals.
TEST_F(StrengthReportTest, TheBaseLineUsesTheBasesPriceDecimals) {
  const int row = 3, no = report->rows[row];
  report->SetCurRow(row);
  report->SetBaseFromCurrent();
  security_record* s = g_StockTable->GetStockByIndex(no);
  ASSERT_NE(s, nullptr);
  const float high = report->BaseRecord().v[8];
  ASSERT_NE(report->BaseLineText(10), "--- ");
  auto fixed = [](float v, int d) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", d, (double)v);
    return std::string(b);
  };
  EXPECT_EQ(report->BaseLineText(10), fixed(high, 2));
  // The same figures of a base whose prices have three decimals (a fund code).
  char keep[sizeof s->code];
  std::memcpy(keep, s->code, sizeof keep);
  // Six bytes replace the code and leave what follows it. The record is not computed again, so
  // just the decimals follow the new code: 12.5 would go from 12.50 to 12.500.
  std::memcpy(s->code, s->market == 1 ? "510050" : "159901", 6);
  ASSERT_EQ(GetPriceDecimals(s), 3);
  EXPECT_EQ(report->BaseLineText(10), fixed(high, 3));
  if (report->BaseLineText(2) != "--- ") {
    EXPECT_EQ(report->BaseLineText(2), fixed(report->BaseRecord().v[0], 3));
  }
  EXPECT_EQ(report->BaseLineText(0), s->market == 1 ? "510050" : "159901");
  std::memcpy(s->code, keep, sizeof keep);
}

TEST_F(StrengthReportTest, ASectorStartsWithoutABase) {
  report->SetDomain(0, -1);
  EXPECT_EQ(-1, report->BaseStock());
  EXPECT_NE(std::string::npos, report->TitleText().find("基准:无"));
}

TEST(ReportParams, EveryFieldIsReadAndClamped) {
  const std::string texts[5] = {"299", "300", "0", "-5", "abc"};
  int values[5] = {3, 5, 10, 20, 60};
  // Values are held to 1..299, so 300 becomes 299 and -5 becomes 1; a text that is no number
  // leaves the old 60.
  ReadStrengthParamTexts(texts, values);
  const int expected[5] = {299, 299, 1, 1, 60};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), values));
}

}  // namespace
