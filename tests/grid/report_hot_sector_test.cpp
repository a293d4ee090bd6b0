// The hot-sector report: a sector's figures from its members, the leader,
// the rising share and its order, today and interval modes, and the dates.
#include "grid/report_hot_sector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "grid/report_day_bars_run.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/data/hist_test_util.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/support/temp_path.h"

namespace {

using kvtest::ScreenMarket;

// Members differ only in number, change and whether they count. The other figures are equal, so
// any difference in a result comes from those three.
hot_member_values Member(int no, float change, bool counted = true) {
  hot_member_values v;
  v.stockNumber = no;
  v.counted = counted;
  v.change = change;
  v.volume = 1000;
  v.amount = 1e6f;
  v.floatShares = 100;
  v.price = 10;
  v.totalShares = 200;
  v.profit = 50;
  v.reportMonths = 12;
  return v;
}

// Fewer than two members give no figures at all. With enough members but none counted, the member
// count, the riser count and the leader are still set while the average is not.
TEST(HotSectorResult, FewSectorMembersOrNoCountedMemberGiveNoValue) {
  struct {
    int members;
    int counted;
    bool allMissing;
  } cases[] = {{0, 0, true}, {1, 1, true}, {3, 0, false}, {3, 3, false}};
  for (const auto& c : cases) {
    std::vector<hot_member_values> m;
    for (int i = 0; i < c.members; ++i) m.push_back(Member(i, 0.02f, i < c.counted));
    hot_sector_result r;
    // With no members the vector is empty and its data pointer may be null, so it must not be
    // read.
    ComputeHotSectorResult(m.data(), (int)m.size(), c.members, &r);
    if (c.allMissing) {
      for (float v : r.r) EXPECT_EQ(kReportNoValue, v) << c.members;
      continue;
    }
    EXPECT_EQ((float)c.members, r.r[8]);
    if (c.counted == 0) {
      // Today before the first trade: no member to average (not a division by zero).
      EXPECT_EQ(kReportNoValue, r.r[0]);
      EXPECT_EQ(0.f, r.r[9]);
      EXPECT_EQ(-1.f, r.r[7]);
    } else {
      // Changes go in as fractions and come out in percent: 0.02 becomes 2. The members are alike,
      // so both figures agree.
      EXPECT_NEAR(2.f, r.r[0], 1e-4);
      EXPECT_NEAR(2.f, r.r[1], 1e-4);
      EXPECT_EQ(3.f, r.r[9]);
    }
  }
}

// r[7] holds the leader's security number as a float, or -1 for none, and r[9] the number of
// risers. Of the four changes here three are above 0.
TEST(HotSectorResult, TheLeaderIsTheLastBestRiserAndNoneWhenAllFell) {
  std::vector<hot_member_values> m = {Member(5, 0.03f), Member(6, 0.05f), Member(7, 0.05f), Member(8, -0.01f)};
  hot_sector_result r;
  ComputeHotSectorResult(m.data(), 4, 4, &r);
  EXPECT_EQ(7.f, r.r[7]) << "a later member wins a tie";
  EXPECT_EQ(3.f, r.r[9]);
  std::vector<hot_member_values> fell = {Member(1, -0.03f), Member(2, -0.01f)};
  ComputeHotSectorResult(fell.data(), 2, 2, &r);
  EXPECT_EQ(-1.f, r.r[7]);
  EXPECT_EQ(0.f, r.r[9]);
}

// The change is measured from the close before the interval: 12 / 10 - 1 = 0.2 for 20240103 to
// 20240104. When the interval starts before the first bar there is no such close, and the first
// bar serves as the base: 11 / 10 - 1 = 0.1.
TEST(HotSectorInterval, AMembersFiguresAreThoseOfItsBarsInTheInterval) {
  const auto bar = [](int date, float close, int volume, float amount) { return histtest::Bar(date, close, volume, amount); };
  const bar_record bars[] = {bar(20240102, 10, 1000, 10), bar(20240103, 11, 2000, 20), bar(20240104, 12, 3050, 30),
                             bar(20240108, 15, 9000, 90)};
  struct {
    const char* what;
    int start, end;
    float volume, amount, change;
  } cases[] = {
      {"against the close before", 20240103, 20240104, 50, 50, 0.2f},
      {"an end on a holiday", 20240103, 20240107, 50, 50, 0.2f},
      {"listed inside: from its first bar", 20240101, 20240103, 30, 30, 0.1f},
      {"no bar in the interval", 20240105, 20240107, 0, 0, 0},
      {"after the last bar", 20240109, 20240110, 0, 0, 0},
  };
  // Volume comes out in whole hundreds: 2000 and 3050 give 50, not 50.5. An end without a bar
  // stops at the last bar before it, so the holiday case matches the first one.
  for (const auto& c : cases) {
    hot_member_values v;
    ComputeHotIntervalValues(bars, 4, c.start, c.end, &v);
    EXPECT_FLOAT_EQ(c.volume, v.volume) << c.what;
    EXPECT_FLOAT_EQ(c.amount, v.amount) << c.what;
    EXPECT_NEAR(c.change, v.change, 1e-6) << c.what;
  }
  hot_member_values v;
  // Null bars must give zeros even though the count says 4.
  ComputeHotIntervalValues(nullptr, 4, 20240101, 20240110, &v);
  EXPECT_EQ(0.f, v.amount);
}

// r[3] is a sector's amount and r[4] its percentage of the sum over the rows with data: 300 of 400
// is 75, 100 of 400 is 25.
TEST(HotSectorResult, MarketSharesCountOnlyRowsWithData) {
  std::vector<hot_sector_result> rows(3);
  for (auto& r : rows) std::fill(std::begin(r.r), std::end(r.r), 0.f);
  rows[0].r[3] = 300;
  rows[0].r[8] = 2;
  rows[1].r[3] = 100;
  rows[1].r[8] = 3;
  // This row stands for a sector without figures. It has to stay out of the sum and keep its
  // no-value mark.
  std::fill(std::begin(rows[2].r), std::end(rows[2].r), kReportNoValue);
  ComputeHotMarketShares(&rows);
  EXPECT_NEAR(75.f, rows[0].r[4], 1e-4);
  EXPECT_NEAR(25.f, rows[1].r[4], 1e-4);
  EXPECT_EQ(kReportNoValue, rows[2].r[4]);
}

// Nine securities spread over four industries, with quotes that give each sector a different case:
// a capped riser, all rising, a lone member, and no trade yet. Tests look sectors up by id, since
// the row numbers change with sorting.
class HotSectorReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each message box gets its default answer at once, so no test waits for a user.
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
    // Industries: 1 holds securities 0..3, 2 holds 4..5, 3 holds 6 alone, 4 holds 7..8.
    const int industry[9] = {1, 1, 1, 1, 2, 2, 3, 4, 4};
    // Industry n is shown as sector 499 + n: industry 1 is sector 500, industry 4 is sector 503.
    for (int i = 0; i < 9; ++i) g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i])->industry = (std::int16_t)industry[i];
    // Today: 0..2 up (0 by 25 %), 3 down; 4, 5 up; 7, 8 without a trade yet.
    const float change[9] = {0.25f, 0.02f, 0.01f, -0.02f, 0.03f, 0.04f, 0.01f, 0, 0};
    for (int i = 0; i < 9; ++i) {
      security_record* s = g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]);
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      q.prev_close = 10.f;
      // A last price of 0 marks a security that has not traded today, which differs from one whose
      // price is unchanged.
      q.last = i >= 7 ? 0.f : 10.f * (1 + change[i]);
      q.amount = 1e6f * (float)(i + 1);
      q.volume = 100;
      g_StockTable->SetQuote(s->market, s->position, &q);
    }
    // The report is built only after the industries and quotes are in place, as its figures are
    // computed from them.
    report = std::make_unique<CHotSectorReport>(&info);
    report->SetKind(3);
  }
  void TearDown() override {
    // The report goes first, and then the global settings the tests may have changed are put back.
    report.reset();
    SetReportDayBarsWorkers(0);
    g_HotSectorLocalDataCheck = nullptr;
    SetMessageBoxBackend(nullptr);
  }
  // Gives -1 when the sector is not listed. The result holds only until the next sort.
  int RowOf(int sectorId) const {
    for (int r = 0; r < report->rowCount; ++r)
      if (report->SectorIdOfRow(r) == sectorId) return r;
    return -1;
  }
  // Clicks the middle of a caption, just below the title line, so sorting takes the same path as a
  // user's press.
  void SortBy(int column) {
    int w = 0;
    const int x = report->GetColumnX(column, &w) + w / 2;
    report->OnLButtonDown(x, report->titleLineHeight + 3);
  }
  ScreenMarket market{60};
  unit_create_info info;
  std::unique_ptr<CHotSectorReport> report;
};

TEST_F(HotSectorReportTest, TodayFiguresCapTheChangeAndAQuietSectorHasNoAverage) {
  ASSERT_TRUE(report->TodayMode());
  // Every industry has a row, including the many without members here.
  ASSERT_EQ(52, report->rowCount);
  const hot_sector_result* r = report->ResultOfRow(RowOf(500));
  ASSERT_NE(nullptr, r);
  // (10.1 + 2 + 1 - 2) / 4 = 2.775. The cap applies to each member before averaging; uncapped, the
  // 25 would lift the result to 6.5.
  EXPECT_NEAR((10.1f + 2.f + 1.f - 2.f) / 4.f, r->r[0], 1e-3) << "25 % counts as 10.1 %";
  EXPECT_EQ((float)market.Scope()[0], r->r[7]) << "the capped riser still leads";
  EXPECT_EQ("3/4", report->CellText(RowOf(500), 8));
  EXPECT_EQ("--- ", report->CellText(RowOf(502), 1)) << "one member";
  EXPECT_EQ("--- ", report->CellText(RowOf(503), 1)) << "no member traded yet";
  EXPECT_EQ("0/2", report->CellText(RowOf(503), 8));
  EXPECT_EQ("--- ", report->CellText(RowOf(503), 7));
  EXPECT_NE(std::string::npos, report->TitleText().find("今日:"));
}

// The order is not the plain ratio, which would put 501 with 2 of 2 above 500 with 3 of 4.
TEST_F(HotSectorReportTest, TheRisingShareRanksBigSectorsFirstAndRowsWithoutDataStayLast) {
  SortBy(8);
  EXPECT_EQ(8, report->SortColumn());
  EXPECT_EQ(1, report->SortDescending());
  EXPECT_EQ(500, report->SectorIdOfRow(0)) << "3 of 4 rising above 2 of 2 (key 0)";
  for (int pass = 0; pass < 2; ++pass) {
    const int last = report->rowCount - 1;
    EXPECT_EQ("--- ", report->CellText(last, 1)) << pass;
    const int withData = RowOf(501);
    const int without = RowOf(510);
    EXPECT_LT(withData, without) << pass;
    // The first pass checks descending order, the second ascending, and the click that ends the
    // second turns it back to descending.
    SortBy(8);   // the other direction
  }
  EXPECT_EQ(1, report->SortDescending()) << "two more clicks: descending again";
}

TEST_F(HotSectorReportTest, DatesSnapToTheCalendarAndAnEarlyEndBecomesTheStart) {
  const std::vector<int>& d = market.Dates();
  ASSERT_GT(d.size(), 20u);
  // A Saturday before a trading Monday snaps to the Monday.
  int saturday = 0, monday = 0;
  // Dates are yyyymmdd numbers, so a difference of 3 can only occur within one month. That makes
  // subtracting 2 from the later date a real day.
  for (std::size_t i = 1; i < d.size(); ++i)
    if (d[i] - d[i - 1] == 3) {
      monday = d[i];
      saturday = d[i] - 2;
      break;
    }
  ASSERT_NE(0, monday);
  EXPECT_GT(report->SetDate(saturday, d[d.size() - 5]), 0);
  EXPECT_EQ(monday, report->StartDate());
  EXPECT_FALSE(report->TodayMode());
  EXPECT_NE(std::string::npos, report->TitleText().find(" 至 "));
  // The end lies before the start, so it is moved up to the start, leaving an interval of one day.
  report->SetDate(d[10], d[5]);
  EXPECT_EQ(d[10], report->EndDate());
  report->SetDate(19800101, d[5]);
  EXPECT_EQ(d[0], report->StartDate()) << "before the first bar: the first bar's date";
  // Both dates equal to the list date bring back today mode, whose figures come from the quotes.
  report->SetDate(g_ListDate, g_ListDate);
  EXPECT_TRUE(report->TodayMode());
}

// The check is asked before anything is changed: a 0 from it makes SetDate return 0 with the old
// dates and figures in place.
TEST_F(HotSectorReportTest, ADeclinedLocalDataCheckKeepsTheDatesAndTodayAsksNothing) {
  const std::vector<int>& d = market.Dates();
  int asked = 0, answer = 0;
  // The callback refers to this test's local variables, so it is cleared before they go out of
  // scope.
  g_HotSectorLocalDataCheck = [&](CWnd*) {
    ++asked;
    return answer;
  };
  const int builds = report->BuildCount();
  EXPECT_EQ(0, report->SetDate(d[20], d[30]));
  EXPECT_EQ(1, asked);
  EXPECT_TRUE(report->TodayMode()) << "declined: the dates stay";
  EXPECT_EQ(builds, report->BuildCount()) << "nothing computed";
  answer = 1;
  EXPECT_GT(report->SetDate(d[20], d[30]), 0);
  EXPECT_EQ(2, asked);
  EXPECT_EQ(d[20], report->StartDate());
  report->SetDate(g_ListDate, g_ListDate);
  EXPECT_EQ(2, asked) << "today's quotes need no local data";
  EXPECT_TRUE(report->TodayMode());
  g_HotSectorLocalDataCheck = nullptr;
}

TEST_F(HotSectorReportTest, IntervalFiguresComeFromTheDayFiles) {
  const std::vector<int>& d = market.Dates();
  report->SetDate(d[20], d[30]);
  // Neither member of sector 503 has traded today, so any figure here must come from the stored
  // bars and not from the quotes.
  const hot_sector_result* r = report->ResultOfRow(RowOf(503));
  ASSERT_NE(nullptr, r);
  EXPECT_NE(kReportNoValue, r->r[0]) << "the day files hold the interval even without a trade today";
  EXPECT_GT(r->r[3], 0.f);
  EXPECT_EQ(0.f, r->r[10]) << "no premium inflows over an interval";
}


// A member's figures over [start, end] from its day file as the table reads and adjusts it.
hot_member_values MemberValues(security_record* s, int start, int end) {
  // The buffer has one place more than the history count, and the same n + 1 is passed as its
  // capacity.
  const int n = g_StockTable->GetHistoryBarCount(s, 4, 1);
  std::vector<bar_record> bars((std::size_t)n + 1);
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  int flag = 0;
  const int got = g_StockTable->ReadBars(s, bars.data(), n + 1, 4, &q, &flag, 1);
  // Prices are adjusted before the figures are formed, so the closes are compared on one basis.
  // With no bars read, the last index would be -1, hence the check.
  if (got > 0) g_StockTable->AdjustBars(s, bars.data(), 0, got - 1, got, 1, 4);
  hot_member_values v;
  ComputeHotIntervalValues(bars.data(), got, start, end, &v);
  return v;
}

// The number of workers may change the speed but not one bit of a result, so the rows are compared
// as raw memory.
TEST_F(HotSectorReportTest, IntervalFiguresOnTheWorkersEqualOneThreads) {
  const std::vector<int>& d = market.Dates();
  SetReportDayBarsWorkers(1);
  report->SetDate(d[20], d[30]);
  std::vector<hot_sector_result> single;
  // The results are copied, because the next Calculate overwrites the rows.
  for (int r = 0; r < report->rowCount; ++r) single.push_back(*report->ResultOfRow(r));
  SetReportDayBarsWorkers(3);
  report->Calculate(0);
  ASSERT_EQ((int)single.size(), report->rowCount);
  for (int r = 0; r < report->rowCount; ++r)
    EXPECT_EQ(0, std::memcmp(&single[(std::size_t)r], report->ResultOfRow(r), sizeof(hot_sector_result))) << r;
  // The sector of securities 0..3 adds up their own day files.
  double amount = 0;
  // Adds up the members independently of the report. The tolerance below is relative, since the
  // sector's amount is a float and this sum a double.
  for (int i = 0; i < 4; ++i) {
    security_record* s = g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]);
    const hot_member_values v = MemberValues(s, d[20], d[30]);
    amount += v.amount;
  }
  const hot_sector_result* r = report->ResultOfRow(RowOf(500));
  EXPECT_NEAR(amount, r->r[3], amount * 1e-5);
  // The leader is the member of the best change over the interval.
  float best = -1.f;
  int leader = -1;
  // Follows the leader rule: a later member wins a tie, and a best change of 0.0001 or less leaves
  // no leader.
  for (int i = 0; i < 4; ++i) {
    security_record* s = g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]);
    const hot_member_values v = MemberValues(s, d[20], d[30]);
    if (v.change >= best) {
      best = v.change;
      leader = v.change > 0.0001f ? market.Scope()[(std::size_t)i] : -1;
    }
  }
  ASSERT_GE(leader, 0) << "the fixture has a riser among 0..3";
  EXPECT_EQ((float)leader, r->r[7]);
  EXPECT_NE("--- ", report->CellText(RowOf(500), 7));
}

}  // namespace

namespace {

TEST_F(HotSectorReportTest, TheExportHasTheTitleTheCaptionsAndARowPerSector) {
  const std::string path = kvtest::TempPath("kivw_hot_sectors.txt").string();
  ASSERT_EQ(1, report->ExportToFile(path.c_str(), 0));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  // The file is written in GBK, while the literals and cell texts compared below are UTF-8.
  for (std::string l; std::getline(in, l);) lines.push_back(GbkToUtf8(l));
  std::filesystem::remove(path);
  // One title line and one caption line come before the rows, so row r is on line r + 2.
  ASSERT_EQ((std::size_t)report->rowCount + 2, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("热门板块分析--行业板块"));
  EXPECT_EQ(0u, lines[1].find("板块名称\t均涨幅%\t"));
  const int row = RowOf(500);
  // Only the start of the line is checked: the first two cells, each followed by a tab.
  EXPECT_EQ(0u, lines[(std::size_t)row + 2].find(report->CellText(row, 0) + "\t" + report->CellText(row, 1) + "\t"));
}

}  // namespace
