// From a report into the trader's lists and back: in the interval report
// Alt+Z puts the current row's security into the favourites and Ctrl+Z
// offers the sector chooser for it; the history report's pop-up offers
// 批量操作, whose dialog takes the rows on the screen into a list; Esc on the
// chart of a row opened with Enter comes back to the report.
#include <gtest/gtest.h>

#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/block_list.h"
#include "grid/batch_operate_dlg.h"
#include "grid/his_view.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadReports3Test : public RoadTest {
protected:
  CHisView* ActiveReports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  // A report of the menu opened and filled (after the day data's download).
  CGridBase* OpenReport(const char* item, int mode) {
    if (!WaitFor([&] { return !ActiveList().empty(); })) return nullptr;
    OnNextDialog([](CDialog&) {});   // the download of the day bars
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", item);
    CGridBase* report = nullptr;
    WaitFor([&] {
      CHisView* v = ActiveReports();
      if (!v || v->Mode() != mode) return false;
      const bool done = mode == 3 ? v->Interval()->Filled() && !v->Interval()->Calculating()
                                  : v->History()->Filled() && !v->History()->Calculating();
      report = mode == 3 ? (CGridBase*)v->Interval() : (CGridBase*)v->History();
      return done && report->rowCount > 0;
    }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    return report && report->rowCount > 0 && Idle() ? report : nullptr;
  }
  std::vector<std::string> Favourites() const {
    std::vector<std::int16_t> stocks(kMaxListStocks);
    const int n = ReadBlockFile(0, stocks.data());
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(CodeOf(stocks[(std::size_t)i]));
    return out;
  }
};

// Alt+Z and Ctrl+Z did nothing in the report view, and the commands were
// not there to be chosen: a trader could not keep a security found by a
// report without opening it first.
TEST_F(RoadReports3Test, AltZAndCtrlZTakeTheReportsRowIntoTheFavourites) {
  CGridBase* report = OpenReport("区间涨跌幅度", 3);
  ASSERT_NE(report, nullptr) << "分析/区间涨跌幅度 opened no filled report; messages: "
                             << (boxes.empty() ? "none" : boxes.back());
  CHisView* view = ActiveReports();
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return report->curRow == 1; })) << "Down left the report on row " << report->curRow;
  const std::string first = CodeOf(report->rows[1]);
  Key(Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return Favourites() == std::vector<std::string>{first}; }))
      << "Alt+Z did not add " << first << ": " << ReadFile("Z0002/blocknew/ZXG.blk");
  EXPECT_EQ("His", ActiveKind());

  // Ctrl+Z on the next row: the chooser comes up on 自选股; its OK adds the row.
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return report->curRow == 2; }));
  const std::string second = CodeOf(report->rows[2]);
  std::string caption;
  OnNextDialog([&](CDialog& d) {
    caption = d.windowTitle().toStdString();
    auto* chooser = dynamic_cast<CSelectBlockDlg*>(&d);
    if (chooser) ClickMiddle(chooser->Button(IDOK));
  });
  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return !caption.empty() && !OpenWindow<CSelectBlockDlg>(); }))
      << "Ctrl+Z opened no sector chooser";
  EXPECT_EQ("加入到自选股/板块", caption);
  EXPECT_EQ((std::vector<std::string>{first, second}), Favourites()) << ReadFile("Z0002/blocknew/ZXG.blk");
  EXPECT_EQ(view, ActiveReports()) << "the report lost the keyboard";
}

// 批量操作 was missing from the reports' pop-ups. With [否] it takes the rows
// on the screen; ticked all and added, they are the favourites.
TEST_F(RoadReports3Test, TheBatchDialogOfTheHistoryReportTakesTheRowsOnTheScreen) {
  CGridBase* report = OpenReport("历史行情报表", 1);
  ASSERT_NE(report, nullptr) << "分析/历史行情报表 opened no filled report; messages: "
                             << (boxes.empty() ? "none" : boxes.back());
  CHisView* view = ActiveReports();
  ASSERT_GT(report->visibleRows, 3);
  std::vector<std::string> screen;
  for (int i = report->topRow; i < report->topRow + report->visibleRows && i < report->rowCount; ++i)
    screen.push_back(CodeOf(report->rows[i]));
  std::string caption;
  int listed = 0;
  OnNextDialog([&](CDialog& d) {
    caption = d.windowTitle().toStdString();
    auto* batch = dynamic_cast<CBatchOperateDlg*>(&d);
    if (!batch) return;
    listed = batch->List().GetItemCount();
    ClickMiddle(batch->GetDlgItem(CBatchOperateDlg::IDC_ALL));
    ClickMiddle(batch->GetDlgItem(CBatchOperateDlg::IDC_ADD));
  });
  OnNextDialog([&](CDialog& d) {   // the sector chooser, on 自选股
    if (auto* chooser = dynamic_cast<CSelectBlockDlg*>(&d)) ClickMiddle(chooser->Button(IDOK));
  });
  boxAnswers.push_back(IDNO);   // the rows on the screen
  const int y = report->GetRect().top + report->headerHeight + report->rowHeight + 3;
  Menus().ChoosePath("批量操作");
  Click(view, QPoint(60, y), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return !caption.empty() && !OpenWindow<CBatchOperateDlg>() && !OpenWindow<CSelectBlockDlg>(); }))
      << "批量操作 opened no dialog; the pop-up: " << (LastMenu().empty() ? "none" : "shown")
      << ", messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_TRUE(LastMenuEnabled("批量操作"));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(std::string::npos, boxes.back().find("选择批量操作方式")) << boxes.back();
  EXPECT_EQ("批量操作本屏股票[" + std::to_string(screen.size()) + "只]", caption);
  EXPECT_EQ((int)screen.size(), listed);
  EXPECT_EQ(screen, Favourites());
}

// Esc on the chart of a security opened from a report went to the quote
// grid: the trader had to find the report again from the menu. It goes back
// to the report now, on the row and in the order it was left.
TEST_F(RoadReports3Test, EscOnTheChartOfAReportsRowGoesBackToTheReport) {
  CGridBase* report = OpenReport("区间涨跌幅度", 3);
  ASSERT_NE(report, nullptr) << "分析/区间涨跌幅度 opened no filled report; messages: "
                             << (boxes.empty() ? "none" : boxes.back());
  CHisView* view = ActiveReports();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return report->curRow == 2; })) << "Down left the report on row " << report->curRow;
  const std::string code = CodeOf(report->rows[2]);
  const std::vector<std::int16_t> order(report->rows, report->rows + report->rowCount);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "Enter opened " << ActiveKind() << " " << ActiveCode() << ", not " << code;
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveReports() == view; })) << "Esc went to " << ActiveKind();
  EXPECT_EQ(3, view->Mode());
  EXPECT_EQ(2, report->curRow);
  EXPECT_EQ(order, std::vector<std::int16_t>(report->rows, report->rows + report->rowCount));
  // The keys are the report's again.
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return report->curRow == 3; })) << "Down after Esc left the row on " << report->curRow;
}

}  // namespace
