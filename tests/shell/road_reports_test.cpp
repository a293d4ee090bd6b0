// The road to the history quotes report: 分析/历史行情报表 asks about the local
// day data (yes: the download brings the simulator's day bars), opens the
// report analysis view with the whole A-share list computed for the list
// date, sorted by the day's change; a click on the close column's title sorts
// by the close, a second one reverses it, the code column restores the list.
#include <gtest/gtest.h>

#include <algorithm>

#include "grid/his_view.h"
#include "grid/select_period_dlg.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadReportsTest : public RoadTest {
protected:
  CHisView* ActiveReports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  void OpenHistoryReport() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    OnNextDialog([&](CDialog& d) { downloadTitle = d.windowTitle().toStdString(); });
    // The download of the day bars takes its time on a loaded machine.
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", "历史行情报表");
    const bool filled = WaitFor([&] {
      CHisView* v = ActiveReports();
      return v && v->History()->Filled() && !v->History()->Calculating() && v->History()->rowCount > 0;
    }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(filled) << "分析/历史行情报表 opened no filled report; the active view is " << ActiveKind()
                        << "; messages: " << (boxes.empty() ? "none" : boxes.back());
    report = ActiveReports()->History();
  }
  // The number of rows whose close (value 1) has a value.
  int RowsWithClose() const {
    int n = 0;
    for (int i = 0; i < report->rowCount; ++i)
      if (const history_record* r = report->Record(report->rows[i]); r && r->v[1] != kReportNoValue) ++n;
    return n;
  }
  bool SortedByClose(bool descending) const {
    const int n = RowsWithClose();
    for (int i = 1; i < n; ++i) {
      const float a = report->Record(report->rows[i - 1])->v[1], b = report->Record(report->rows[i])->v[1];
      if (descending ? a < b : a > b) return false;
    }
    return n > 1;
  }
  QPoint HeaderOf(int column) const {
    int w = 0;
    const int x = report->GetColumnX(column, &w);
    return QPoint(x + w / 2, report->GetRect().top + report->titleLineHeight + 3);
  }
  CHistoryReport* report = nullptr;
  std::string downloadTitle;
};

TEST_F(RoadReportsTest, TheHistoryQuotesReportOpensFromTheMenuComputedForTheListDate) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryReport());
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(std::string::npos, boxes[0].find("是否下载")) << boxes[0];
  EXPECT_EQ("His", ActiveKind());
  EXPECT_GT(RowsWithClose(), report->rowCount / 2) << "most securities have a bar on " << report->ShownDate();
  EXPECT_EQ(2, report->SortColumn());
  EXPECT_NE("--- ", report->CellText(0, 3));
  EXPECT_NE(std::string::npos, report->TitleText().find("历史行情报表"));
}

TEST_F(RoadReportsTest, ClicksOnTheColumnTitlesSortTheReport) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryReport());
  CHisView* view = ActiveReports();
  Click(view, HeaderOf(3));
  ASSERT_TRUE(WaitFor([&] { return report->SortColumn() == 3 && SortedByClose(true); }))
      << "a click on 收盘 did not sort by the close";
  Click(view, HeaderOf(3));
  ASSERT_TRUE(WaitFor([&] { return report->SortDescending() == 0 && SortedByClose(false); }))
      << "a second click did not reverse the order";
  Click(view, HeaderOf(0));
  ASSERT_TRUE(WaitFor([&] {
    return report->SortColumn() == 0 && std::is_sorted(report->rows, report->rows + report->rowCount);
  })) << "a click on 代码 did not restore the list order";
}

}  // namespace

namespace {

// The right button over a row selects it and opens the report's pop-up;
// 后交易日 on the last day does nothing, 前交易日 computes the day before.
TEST_F(RoadReportsTest, ThePopUpStepsTheReportToThePreviousTradingDay) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryReport());
  CHisView* view = ActiveReports();
  const int last = report->ShownDate();
  const std::vector<int> cal = report->Calendar();
  ASSERT_GE(cal.size(), 2u);
  ASSERT_EQ(cal.back(), last);
  const int y = report->GetRect().top + report->headerHeight + 2 * report->rowHeight + 3;
  Menus().Cancel();
  Click(view, QPoint(60, y), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return report->curRow == 2 && !LastMenu().empty(); }))
      << "the right button did not select the row under it";
  EXPECT_TRUE(LastMenuEnabled("打开"));
  Menus().ChoosePath("前交易日");
  Click(view, QPoint(60, y), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return report->ShownDate() == cal[cal.size() - 2] && !report->Calculating(); }))
      << "前交易日 left the report on " << report->ShownDate();
}

}  // namespace

namespace {

// 选择交易日 from the pop-up: a day three trading days back is computed; a
// Sunday after it is refused with the message, and the table stays on its day.
TEST_F(RoadReportsTest, TheDayChooserMovesTheReportAndRefusesADayWithoutData) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryReport());
  CHisView* view = ActiveReports();
  const std::vector<int> cal = report->Calendar();
  ASSERT_GE(cal.size(), 4u);
  const int target = cal[cal.size() - 4];
  const int y = report->GetRect().top + report->headerHeight + 3;
  auto choose = [&](int date) {
    OnNextDialog([this, date](CDialog& d) {
      AwaitActive(&d);
      Then([&d, date] { dynamic_cast<CSelectPeriodDlg&>(d).First().SetDate(date); });
      Key(Qt::Key_Return);
    });
    Menus().ChoosePath("选择交易日");
    Click(view, QPoint(60, y), Qt::RightButton);
  };
  choose(target);
  ASSERT_TRUE(WaitFor([&] { return report->ShownDate() == target && !report->Calculating(); }))
      << "选择交易日 left the report on " << report->ShownDate();
  // A date between two trading days that is not one of them.
  int gap = 0;
  for (std::size_t i = 1; i < cal.size() && !gap; ++i)
    if (cal[i] - cal[i - 1] > 1 && cal[i - 1] % 100 < 27) gap = cal[i - 1] + 1;
  ASSERT_NE(0, gap);
  const std::size_t before = boxes.size();
  choose(gap);
  ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; })) << "no message for " << gap;
  EXPECT_NE(std::string::npos, boxes.back().find("本地无此日的数据")) << boxes.back();
  EXPECT_EQ(target, report->ShownDate()) << "the table keeps its day";
}

}  // namespace

namespace {

// 分析/强弱分析报表 from the history report's view: the strength report of the
// A shares against the Shanghai composite; 设为基准 from the pop-up makes the
// row under the pointer the base, its own row 0.00.
TEST_F(RoadReportsTest, TheStrengthReportTakesTheRowUnderThePointerAsItsBase) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryReport());
  CHisView* view = ActiveReports();
  PickFromMenu("分析", "强弱分析报表");
  ASSERT_TRUE(WaitFor([&] {
    return view->Mode() == 2 && view->Strength()->Filled() && !view->Strength()->Calculating() &&
           view->Strength()->rowCount > 0;
  }, 3 * road::StepLimitMs()))
      << "分析/强弱分析报表 showed no strength report; mode " << view->Mode();
  CStrengthReport* s = view->Strength();
  EXPECT_GE(s->BaseStock(), 0);
  const int y = s->GetRect().top + s->headerHeight + 3 * s->rowHeight + 3;
  Menus().ChoosePath("设为基准");
  Click(view, QPoint(60, y), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return s->curRow == 3 && s->BaseStock() == s->rows[3]; }))
      << "设为基准 did not take the row under the pointer";
  EXPECT_EQ("0.00", s->CellText(3, 2));
}

}  // namespace
