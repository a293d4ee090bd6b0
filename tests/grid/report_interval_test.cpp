// The interval analysis report: a security's figures over an interval, the
// market amount, the kinds' third column, and the interval's snapping.
#include "grid/report_interval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "grid/history_report.h"
#include "grid/report_day_bars_run.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/data/hist_test_util.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/support/temp_path.h"

namespace {

using kvtest::ScreenMarket;

// Checks interval figures at two levels: plain functions fed with hand-made bars, and a whole
// report running over a generated market. IntervalMarketAmount turns bars into a market total, and
// ComputeIntervalRecord sets a security's own sums against it. The report tests depend on
// process-wide state (interval dates, worker count, adjustment switch), which is set before a
// report is built and put back when the test ends. Some rows are also worked out again from the
// day file and compared with what the report holds.
bar_record Bar(int date, float open, float close, int volume, float amount) {
  bar_record b{};
  b.date = date;
  b.open = open;
  b.close = close;
  b.high = std::max(open, close) + 0.5f;
  b.low = std::min(open, close) - 0.5f;
  b.volume = volume;
  b.amount = amount;
  return b;
}

security_record Stock() {
  security_record s{};
  std::snprintf(s.code, sizeof s.code, "600001");
  s.market = 1;
  s.float_shares = 1000;
  s.volume_unit = 100;
  return s;
}

TEST(IntervalRecord, AnEndOnAHolidayCountsTheSameDaysForTheSecurityAndItsMarket) {
  // Trading days 2, 3, 4 and 8 (5..7 a holiday); the interval 3..6.
  const bar_record bars[] = {Bar(20240102, 10, 10, 100, 1000), Bar(20240103, 10, 11, 200, 2000),
                             Bar(20240104, 11, 12, 300, 3000), Bar(20240108, 12, 20, 900, 9000)};
  // The end on the 6th takes in the bars of the 3rd and 4th: 2000 + 3000 = 5000. Pulling in the
  // bar of the 8th to stand for the closed end date would give 14000.
  const double market = IntervalMarketAmount(bars, 4, 20240103, 20240106);
  EXPECT_DOUBLE_EQ(5000.0, market) << "the next trading day's amount is not in the market's share";
  interval_record r;
  const security_record s = Stock();
  // The same bars serve as security and market, so item 8 is 5000 / 5000 * 100 = 100. Item 0 is
  // the close of the 2nd, which is why the bars passed in must reach back past the start; item 6
  // is the volume, 200 + 300.
  ComputeIntervalRecord(bars, 4, 20240103, 20240106, &s, market, &r);
  EXPECT_DOUBLE_EQ(10.0, r.item[0].value) << "the close before the interval";
  EXPECT_DOUBLE_EQ(12.0, r.item[3].value) << "the last bar up to the end date";
  EXPECT_DOUBLE_EQ(500.0, r.item[6].value);
  EXPECT_DOUBLE_EQ(5000.0, r.item[7].value);
  EXPECT_DOUBLE_EQ(100.0, r.item[8].value) << "its amount against the same days of its market";
  EXPECT_EQ(kIntervalNoValue, IntervalMarketAmount(bars, 4, 20240105, 20240107)) << "no trading day";
}

// When no close precedes the interval, the first open takes its place: from 8 to 10 is a change of
// 2, and 2 / 8 is 25%. An unchanged price is a real 0, kept apart from the marker for an interval
// without bars.
TEST(IntervalRecord, ZeroChangeIsZeroAndNoBarIsNoValue) {
  struct {
    const char* what;
    std::vector<bar_record> bars;
    int start, end;
    double change, changePercent;
  } cases[] = {
      {"unchanged", {Bar(20240102, 10, 10, 100, 1), Bar(20240103, 10, 10, 100, 1)}, 20240103, 20240103, 0.0, 0.0},
      {"listed inside: first open", {Bar(20240103, 8, 9, 100, 1), Bar(20240104, 9, 10, 100, 1)}, 20240101, 20240104,
       2.0, 25.0},
      {"no bar in the interval", {Bar(20240102, 10, 10, 100, 1)}, 20240103, 20240105, kIntervalNoValue,
       kIntervalNoValue},
  };
  const security_record s = Stock();
  for (const auto& c : cases) {
    interval_record r;
    // The market amount is passed as missing, so the share in item 8 must come out as missing too
    // instead of being divided by the marker.
    ComputeIntervalRecord(c.bars.data(), (int)c.bars.size(), c.start, c.end, &s, kIntervalNoValue, &r);
    EXPECT_NEAR(c.change, r.item[4].value, 1e-6) << c.what;
    EXPECT_NEAR(c.changePercent, r.item[4].second, 1e-6) << c.what;
    EXPECT_EQ(kIntervalNoValue, r.item[8].value) << c.what << ": no market amount, no share";
  }
  interval_record r;
  ComputeIntervalRecord(cases[1].bars.data(), 2, 20240101, 20240104, &s, kIntervalNoValue, &r);
  EXPECT_DOUBLE_EQ(200.0, r.item[6].value) << "the listing day is in the sums";
}

class IntervalReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
    // A report takes its starting interval from these globals, so they hold the dates before it is
    // built. Index 40 also needs a market with more than 40 trading dates.
    g_IntervalStart = market.Dates()[20];
    g_IntervalEnd = market.Dates()[40];
    report = std::make_unique<CIntervalReport>(&info);
    report->SetDomain(-1, 6);
  }
  void TearDown() override {
    report.reset();
    SetReportDayBarsWorkers(0);
    g_IntervalStart = g_IntervalEnd = 0;
    SetMessageBoxBackend(nullptr);
  }
  // Members are destroyed from the bottom up, so their order matters: report was given the address
  // of info and has to stay below it.
  ScreenMarket market{60};
  unit_create_info info;
  std::unique_ptr<CIntervalReport> report;
};

TEST_F(IntervalReportTest, KindsReorderTheSameFiguresWithTheirOwnAsTheThirdColumn) {
  ASSERT_GT(report->rowCount, 100);
  // rows maps a screen position to a table index, and Record takes the table index. Keeping the
  // index finds the same security again after each reordering.
  const int no = report->rows[7];
  // A copy, since a pointer would compare the record with itself.
  const interval_record before = *report->Record(no);
  const char* third[4] = {"涨跌幅度", "换手率%", "5日量变%", "振荡幅度"};
  // Counting down ends at kind 0, so the order check below runs on the change percentage.
  for (int k = 3; k >= 0; --k) {
    report->SetKind(k);
    EXPECT_EQ(std::string(third[k]) + "↓", report->ColumnTitle(2)) << k;
    EXPECT_EQ(2, report->SortColumn());
    EXPECT_EQ(0, std::memcmp(&before, report->Record(no), sizeof before)) << "nothing computed again";
  }
  // Largest change first, rows without a figure last.
  double prev = 1e300;
  for (int r = 0; r < report->rowCount; ++r) {
    const interval_record* rec = report->Record(report->rows[r]);
    ASSERT_NE(nullptr, rec);
    const double v = rec->item[4].second;
    if (v == kIntervalNoValue) continue;
    EXPECT_LE(v, prev);
    prev = v;
  }
  EXPECT_NE(std::string::npos, report->TitleText().find("区间分析报表--涨跌幅度 市场:深沪Ａ股 区间:"));
}

TEST_F(IntervalReportTest, TheIntervalSnapsToTradingDaysAndNeedsACalendar) {
  const std::vector<int>& d = market.Dates();
  int saturday = 0, monday = 0;
  // Dates are yyyymmdd numbers, so neighbours that differ by 3 are three calendar days apart
  // within one month, as 20240105 and 20240108 are. The day two before the later one then lies
  // between two trading dates.
  for (std::size_t i = 1; i < d.size(); ++i)
    if (d[i] - d[i - 1] == 3) {
      monday = d[i];
      saturday = d[i] - 2;
      break;
    }
  ASSERT_NE(0, monday);
  EXPECT_EQ(1, report->SetInterval(saturday, d[5]));
  EXPECT_EQ(monday, report->StartDate());
  EXPECT_EQ(monday, report->EndDate()) << "an end before the start becomes the start";
  EXPECT_EQ(monday, g_IntervalStart);
  EXPECT_GT(report->MarketAmount(1), 0.0);
  EXPECT_EQ(kIntervalNoValue, report->MarketAmount(0)) << "no Shenzhen index in the fixture";
}

TEST_F(IntervalReportTest, TheWorkersGiveWhatOneThreadGivesFromTheDayFiles) {
  ASSERT_NE(nullptr, g_CalcInterface) << "the workers need the engine";
  const std::vector<std::int16_t>& scope = market.Scope();
  SetReportDayBarsWorkers(1);
  report->Recalculate();
  std::vector<interval_record> single;
  for (std::int16_t no : scope) {
    ASSERT_NE(nullptr, report->Record(no)) << no;
    single.push_back(*report->Record(no));
  }
  SetReportDayBarsWorkers(3);
  report->Recalculate();
  for (std::size_t i = 0; i < scope.size(); ++i) {
    const interval_record* r = report->Record(scope[i]);
    ASSERT_NE(nullptr, r);
    // Exact equality is meant: the number of threads may change who computes a row, not its
    // arithmetic.
    for (int k = 0; k < 11; ++k) {
      EXPECT_EQ(single[i].item[k].value, r->item[k].value) << "row " << i << " item " << k;
      EXPECT_EQ(single[i].item[k].second, r->item[k].second) << "row " << i << " item " << k;
      EXPECT_EQ(single[i].item[k].format, r->item[k].format) << "row " << i << " item " << k;
    }
  }
  // A row holds the figures of the security's own day file as the table reads it.
  for (int i : {0, 7, 150, 299}) {
    security_record* s = g_StockTable->GetStockByIndex(scope[(std::size_t)i]);
    const int n = g_StockTable->GetHistoryBarCount(s, 4, 1);
    // One slot beyond the reported count, matching the n + 1 capacity given to ReadBars; the two
    // have to change together.
    std::vector<bar_record> bars((std::size_t)n + 1);
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    int flag = 0;
    const int got = g_StockTable->ReadBars(s, bars.data(), n + 1, 4, &q, &flag, 1);
    // The range ends at got - 1, so an empty read must skip the adjustment.
    if (got > 0 && g_HisViewAdjust) g_StockTable->AdjustBars(s, bars.data(), 0, got - 1, got, 1, 4);
    interval_record expected;
    ComputeIntervalRecord(bars.data(), got, report->StartDate(), report->EndDate(), s, report->MarketAmount(s->market),
                          &expected);
    const interval_record* r = report->Record(scope[(std::size_t)i]);
    for (int k = 0; k < 11; ++k) {
      EXPECT_DOUBLE_EQ(expected.item[k].value, r->item[k].value) << i << " item " << k;
      EXPECT_DOUBLE_EQ(expected.item[k].second, r->item[k].second) << i << " item " << k;
    }
  }
}

TEST_F(IntervalReportTest, TheExportHasTheTitleTheCaptionsAndARowPerSecurity) {
  for (int quoting : {0, 1}) {
    const std::string path = kvtest::TempPath("kivw_interval_report.txt").string();
    ASSERT_EQ(1, report->ExportToFile(path.c_str(), quoting));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(GbkToUtf8(l));
    in.close();
    std::filesystem::remove(path);
    ASSERT_EQ((std::size_t)report->rowCount + 2, lines.size()) << quoting;
    // For the spreadsheet the code is a quoted text, so that it keeps its
    // zeros; the title, the captions, the name and the figures stay as they are.
    auto code = [quoting](const std::string& t) { return quoting ? "=\"" + t + "\"" : t; };
    EXPECT_EQ(0u, lines[0].find(report->TitleText())) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("涨跌幅度\t前收盘\t")) << lines[1];
    EXPECT_EQ(0u, lines[2].find(code(report->CellText(0, 0)) + "\t" + report->CellText(0, 1) + "\t" +
                                report->CellText(0, 2) + "\t")) << lines[2];
    // Quoting adds one equals sign to a row, in front of the code. A second one would mean that
    // another cell was quoted as well.
    EXPECT_EQ(quoting, (int)std::count(lines[2].begin(), lines[2].end(), '=')) << lines[2];
  }
}

// Ten bonus shares per ten after the interval: the interval's prices stay as
// they traded (the bars up to the end are adjusted among themselves only).
TEST(IntervalCapitalChanges, AChangeAfterTheEndLeavesTheIntervalsPrices) {
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
  ScreenMarket market{60};
  const int k = 150;   // 600000
  const std::vector<bar_record>& raw = market.Bars(k);
  ASSERT_GT(raw.size(), 50u);
  const std::vector<int>& d = market.Dates();
  const bar_record* bonus = &raw[45];
  ASSERT_GT(bonus->date, d[40]);
  // Ten new shares for ten held halve the price, so an adjustment leaking back into the interval
  // would turn 10.00 into 5.00, far outside the 0.01 allowed below. The file has to be in place
  // before a report is built.
  ASSERT_TRUE(WriteFileAtomic(g_PrivatePath + "hq_cache\\gbbq",
                              histtest::GbbqFileBytes({histtest::GbbqEvent(1, "600000", bonus->date, 1, 0, 0, 10, 0)})));
  const int adjust = g_HisViewAdjust;
  // With adjustment off the test would pass without touching the event.
  g_HisViewAdjust = 1;
  g_IntervalStart = d[20];
  g_IntervalEnd = d[40];
  for (int workers : {1, 3}) {
    SetReportDayBarsWorkers(workers);
    unit_create_info info;
    CIntervalReport report(&info);
    report.SetDomain(-1, 6);
    const interval_record* r = report.Record(market.Scope()[(std::size_t)k]);
    ASSERT_NE(nullptr, r);
    int before = 0, last = 0;
    // Looked up by date, because a security may lack a bar for a market date and its indices then
    // differ from those of d.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].date < d[20]) before = (int)i;
      if (raw[i].date <= d[40]) last = (int)i;
    }
    EXPECT_NEAR(raw[(std::size_t)before].close, r->item[0].value, 0.01) << workers << ": the start price as it traded";
    EXPECT_NEAR(raw[(std::size_t)last].close, r->item[3].value, 0.01) << workers << ": the close as it traded";
  }
  SetReportDayBarsWorkers(0);
  g_HisViewAdjust = adjust;
  g_IntervalStart = g_IntervalEnd = 0;
  SetMessageBoxBackend(nullptr);
}

TEST(IntervalDates, CalendarDaysCrossMonthsAndYears) {
  // Five days back from 5 January reach 31 December, ten more the 21st. 2024 is a leap year, so
  // two days after 28 February is 1 March.
  EXPECT_EQ(20231221, AddCalendarDays(20240105, -15));
  EXPECT_EQ(20240301, AddCalendarDays(20240228, 2));
}

}  // namespace
