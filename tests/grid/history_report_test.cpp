// The history quotes report over a fixture market: the default order by the
// day's change with rows without a bar behind, header clicks, a day without
// data, the export of the whole table.
#include "grid/history_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/support/temp_path.h"

namespace {

using kvtest::ScreenMarket;

// Runs the history report on a fixture market without a view: the rows are filled in by hand, a
// date is set, and the tests read back the order of the rows, the records and the texts. Sorting
// rearranges the row array itself, so a row's record is looked up through the security number now
// in that row. Message boxes are collected instead of shown, which lets a day without data be told
// from a successful computation. The last test builds its own report, since it changes the sort
// indicators, which are shared by the process.
class HistoryReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      return DefaultMessageBoxResult(type);
    });
    CHistoryReport::SetWorkers(2);
    report = std::make_unique<CHistoryReport>(&info);
    const auto& scope = market.Scope();
    // The rows must be in place before SetDate, which computes and sorts what the report holds at
    // that moment.
    report->rowCount = (int)scope.size();
    std::copy(scope.begin(), scope.end(), report->rows);
    // An inner day of the calendar, so that stepping back has a day to go to.
    date = market.Dates()[80];
    report->SetDate(0, date);
  }
  // The report goes first, while the message backend and the worker count it ran with are still
  // set.
  void TearDown() override {
    report.reset();
    SetMessageBoxBackend(nullptr);
    CHistoryReport::SetWorkers(0);
  }
  // A row without a record counts as kReportNoValue, so the descending check also covers where
  // such rows stand.
  float Change(int row) const {
    const history_record* r = report->Record(report->rows[row]);
    return r ? r->v[0] : kReportNoValue;
  }
  // x of a column's header.
  int HeaderX(int column) {
    int w = 0;
    const int x = report->GetColumnX(column, &w);
    // The middle of the header, away from the column's borders, so a click falls clearly inside
    // it.
    return x + w / 2;
  }
  ScreenMarket market{120};
  unit_create_info info;
  std::unique_ptr<CHistoryReport> report;
  std::vector<std::string> boxes;
  int date = 0;
};

TEST_F(HistoryReportTest, TheTableIsSortedByTheDaysChangeDescending) {
  ASSERT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(date, report->ShownDate());
  EXPECT_EQ(2, report->SortColumn());
  EXPECT_EQ(1, report->SortDescending());
  for (int i = 1; i < report->rowCount; ++i) ASSERT_GE(Change(i - 1), Change(i)) << "row " << i;
  EXPECT_NE("--- ", report->CellText(0, 3));
}

TEST_F(HistoryReportTest, HeaderClicksSortReverseAndRestoreTheListOrder) {
  // The first click on another column sorts it descending, a second click on the same one turns
  // the order round, and column 0 goes back to ascending security numbers.
  report->OnLButtonDown(HeaderX(3), report->GetRect().top + 5);   // 收盘
  EXPECT_EQ(3, report->SortColumn());
  auto close = [&](int row) { return report->Record(report->rows[row])->v[1]; };
  for (int i = 1; i < report->rowCount; ++i) ASSERT_GE(close(i - 1), close(i));
  report->OnLButtonDown(HeaderX(3), report->GetRect().top + 5);
  EXPECT_EQ(0, report->SortDescending());
  for (int i = 1; i < report->rowCount; ++i) ASSERT_LE(close(i - 1), close(i));
  EXPECT_NE(std::string::npos, report->ColumnTitle(3).find("↑"));
  report->OnLButtonDown(HeaderX(0), report->GetRect().top + 5);
  EXPECT_EQ(0, report->SortColumn());
  EXPECT_TRUE(std::is_sorted(report->rows, report->rows + report->rowCount));
}

TEST_F(HistoryReportTest, ADayWithoutDataKeepsTheTableAndTheDateItWasComputedFor) {
  std::vector<history_record> before;
  // Copied by value, because a pointer into the report would show any overwritten figures on both
  // sides of the comparison.
  for (int i = 0; i < report->rowCount; ++i) before.push_back(*report->Record(report->rows[i]));
  // The day after the calendar's last day.
  report->SetDate(0, report->Calendar().back() + 1);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("本地无此日的数据"));
  EXPECT_EQ(date, report->ShownDate()) << "the title names the day the table holds";
  // Dates are whole numbers with the year in front, so dividing by 10000 drops month and day and
  // leaves the year the title must name.
  EXPECT_NE(std::string::npos, report->TitleText().find(std::to_string(date / 10000)));
  for (int i = 0; i < report->rowCount; ++i)
    ASSERT_EQ(before[(std::size_t)i].v[1], report->Record(report->rows[i])->v[1]);
}

TEST_F(HistoryReportTest, StepDayMovesAlongTheCalendarAndStopsAtItsEnds) {
  const auto& cal = report->Calendar();
  const auto at = std::find(cal.begin(), cal.end(), date);
  ASSERT_NE(cal.end(), at);
  // Argument 2 steps to the earlier day. On the calendar's first day the same step must leave the
  // date as it is.
  report->StepDay(2);
  EXPECT_EQ(*(at - 1), report->ShownDate());
  report->SetDate(0, cal.front());
  report->StepDay(2);
  EXPECT_EQ(cal.front(), report->ShownDate());
}

TEST_F(HistoryReportTest, TheExportHoldsTheTitleTheHeaderAndEveryRow) {
  const std::string path = kvtest::TempPath("kivw_history_report.txt").string();
  ASSERT_EQ(1, report->ExportToFile(path.c_str(), 0));
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The file is written in GBK, so it is converted before it is compared with the UTF-8 texts
  // here.
  const std::string text = GbkToUtf8(ss.str());
  std::filesystem::remove(path);
  EXPECT_EQ(0u, text.find("历史行情报表"));
  EXPECT_NE(std::string::npos, text.find("代码"));
  // One line end each for the title, the header and every row: 10 rows would give 12.
  EXPECT_EQ((std::size_t)report->rowCount + 2, (std::size_t)std::count(text.begin(), text.end(), '\n'));
  const std::string first = report->CellText(0, 0) + "\t" + report->CellText(0, 1);
  EXPECT_NE(std::string::npos, text.find(first));
}

}  // namespace

namespace {

// Sort indicators: a chosen formula replaces the last one or is added (up to
// four); each adds its output lines as columns; the last can be removed while
// more than one is left.
TEST(SortIndicators, ChosenFormulasAddTheirOutputLinesAsColumns) {
  ScreenMarket market(60);
  ASSERT_NE(nullptr, g_CalcInterface);
  const long macd = g_CalcInterface->GetIndexNo(0, "MACD"), kdj = g_CalcInterface->GetIndexNo(0, "KDJ");
  ASSERT_GE(macd, 0);
  ASSERT_GE(kdj, 0);
  // An indicator gives at most 16 columns, so the expected count is capped in the same way.
  const int macdLines = std::min<int>(g_CalcInterface->GetIndexInfo(0, macd)->lineCount, 16);
  const int kdjLines = std::min<int>(g_CalcInterface->GetIndexInfo(0, kdj)->lineCount, 16);
  g_SortIndicatorCount = 1;
  const float values[16] = {12, 26, 9};
  EXPECT_EQ(1, StoreSortIndicator(0, (int)macd, values, 16));
  // A slot below the count replaces, the slot equal to the count appends, and a higher one is
  // refused, so no gap can arise. With a count of 1, slot 2 fails and slot 1 makes it 2.
  EXPECT_EQ(0, StoreSortIndicator(2, (int)kdj, values, 16)) << "a slot past the count";
  EXPECT_EQ(1, StoreSortIndicator(1, (int)kdj, values, 16));
  EXPECT_EQ(2, g_SortIndicatorCount);
  EXPECT_EQ(12, g_SortIndicators[0].params[0]);
  unit_create_info info;
  CHistoryReport report(&info);
  const auto& scope = market.Scope();
  report.rowCount = 10;
  std::copy(scope.begin(), scope.begin() + 10, report.rows);
  report.Recalculate();
  // Five fixed columns come before the indicators' lines; two indicators of 3 lines each would
  // make 5 + 3 + 3 = 11. The count follows the indicators when Recalculate runs.
  EXPECT_EQ(5 + macdLines + kdjLines, report.columnCount);
  EXPECT_NE(std::string::npos, report.TitleText().find("MACD"));
  EXPECT_EQ(1, RemoveLastSortIndicator());
  EXPECT_EQ(0, RemoveLastSortIndicator()) << "the last indicator stays";
  report.Recalculate();
  EXPECT_EQ(5 + macdLines, report.columnCount);
  // The count outlives this report, so it is set back to a single indicator for whatever runs
  // next.
  g_SortIndicatorCount = 1;
}

}  // namespace
