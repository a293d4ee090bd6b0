// The road through a trading-system test: 功能/交易系统测试 opens the test, two
// securities are added from the security chooser, "开始测试" runs the first
// trading system over the day bars (the local-data question answered yes, the
// day data come down from the server), the list shows the figures of both and
// their average, and "个股明细" shows the trades of the first security.
#include <gtest/gtest.h>

#include "controls/select_stock_dlg.h"
#include "formula/perf_chart.h"
#include "formula/systest_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadSysTestTest : public RoadTest {};

TEST_F(RoadSysTestTest, ATestFromTheMenuShowsItsFiguresAndTrades) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "交易系统测试");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CSysTestDlg>() != nullptr; })) << "功能/交易系统测试 opened no dialog";
  CSysTestDlg* dlg = OpenWindow<CSysTestDlg>();
  ASSERT_GT(dlg->FormulaList().GetCount(), 0) << "the test offers no trading system";
  // 加入股票: the chooser filtered by a code, every match chosen.
  OnNextDialog([&](CDialog& d) {
    auto* chooser = dynamic_cast<CSelectStockDlg*>(&d);
    ASSERT_NE(nullptr, chooser);
    Type("00000");
    Then([chooser] {
      for (int i = 0; i < chooser->List().GetCount() && i < 2; ++i) chooser->List().SetSel(i, TRUE);
    });
    Key(Qt::Key_Return);
  });
  ClickMiddle(&dlg->Button(CSysTestDlg::IDC_ADD));
  ASSERT_TRUE(WaitFor([&] { return dlg->Stocks().size() == 2; })) << "加入股票 added " << dlg->Stocks().size();
  EXPECT_EQ(2, dlg->List().GetItemCount());
  // The test reaches back over all the day bars the server has; the short
  // averages of 2 and 3 days trade within the few bars the download brings.
  dlg->StartDate().SetDate(20000104);
  dlg->Param(0).SetWindowText("2");
  dlg->Param(1).SetWindowText("3");
  // The run asks whether to download the day data first (yes); the download window does its work.
  OnNextDialog([](CDialog&) {});
  ClickMiddle(&dlg->Button(IDOK));
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsRunning() && dlg->Result().rows.size() == 2; }, 3 * road::StepLimitMs()))
      << "the test gave no result; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_TRUE(WaitFor([&] { return dlg->List().GetItemCount() == 3; })) << "no average row";
  EXPECT_EQ("综合平均", dlg->List().GetItemText(2, 0));
  EXPECT_EQ("测试完毕", dlg->Status().GetWindowText());
  const systest_security_result& first = dlg->Result().rows[0];
  ASSERT_TRUE(first.hasBars) << "the first security had no day bars in the range";
  if (first.eval.trades > 0) {
    char total[32];
    std::snprintf(total, sizeof total, "%5.1f", first.eval.goals[0] * 100);
    EXPECT_EQ(total, dlg->List().GetItemText(0, 2));
  } else {
    EXPECT_EQ("--- ", dlg->List().GetItemText(0, 1));
  }
  // 个股明细 of the first row: the trade list with one row per record,
  // beside the test dialog (which stays usable).
  dlg->List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_TRUE(WaitFor([&] { return dlg->Button(CSysTestDlg::IDC_DETAIL).IsWindowEnabled(); })) << "个股明细 stays grey";
  ClickMiddle(&dlg->Button(CSysTestDlg::IDC_DETAIL));
  ASSERT_TRUE(WaitFor([&] { return dlg->TradeDetail() && dlg->TradeDetail()->IsWindowVisible(); }))
      << "个股明细 opened no trade list";
  const std::string title = dlg->TradeDetail()->windowTitle().toStdString();
  EXPECT_EQ((int)first.records.size(), dlg->TradeDetail()->List().GetItemCount());
  EXPECT_NE(std::string::npos, title.find(": ")) << title;
  EXPECT_TRUE(dlg->Button(CSysTestDlg::IDC_DETAIL).IsWindowEnabled());
  dlg->TradeDetail()->EndDialog(IDOK);
  // 绩效图: the chart of every closing trade; End puts the crosshair on the
  // last date, Left moves it, Esc takes it off without closing the chart.
  int dates = -1, crossAfterEnd = -2, crossAfterLeft = -2, crossAfterEsc = -2;
  auto crossNow = [] {
    CPerfChartDlg* c = OpenWindow<CPerfChartDlg>();
    return c ? c->Chart().Crosshair() : -3;   // -3: the chart is gone
  };
  OnNextDialog([&](CDialog& d) {
    auto* chart = dynamic_cast<CPerfChartDlg*>(&d);
    ASSERT_NE(nullptr, chart);
    dates = chart->Chart().DateCount();
    Key(Qt::Key_End);
    Then([&] { crossAfterEnd = crossNow(); });
    Key(Qt::Key_Left);
    Then([&] { crossAfterLeft = crossNow(); });
    Key(Qt::Key_Escape);
    Then([&] {
      crossAfterEsc = crossNow();
      if (CPerfChartDlg* c = OpenWindow<CPerfChartDlg>()) c->EndDialog(IDCANCEL);
    });
  });
  const bool anyTrade = dlg->Result().rows[0].eval.trades + dlg->Result().rows[1].eval.trades > 0;
  ASSERT_TRUE(anyTrade) << "neither security traded; rise " << first.rise << " bars " << first.hasBars << " from "
                        << dlg->StartDate().GetDate() << " to " << dlg->EndDate().GetDate();
  {
    ClickMiddle(&dlg->Button(CSysTestDlg::IDC_CHART));
    ASSERT_TRUE(WaitFor([&] { return crossAfterEsc != -2; })) << "绩效图 opened no chart";
    EXPECT_GT(dates, 0);
    EXPECT_EQ(std::min(dates, 60) - 1, crossAfterEnd);
    EXPECT_EQ(dates > 1 ? crossAfterEnd - 1 : 0, crossAfterLeft);
    EXPECT_EQ(-1, crossAfterEsc);
  }
  // 关闭 closes the test.
  ClickMiddle(&dlg->Button(IDCANCEL));
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CSysTestDlg>() == nullptr; })) << "关闭 left the test open";
}

}  // namespace

namespace {

class RoadFormulaTestTest : public road::RoadTest {};

// 功能/条件选股测试: the first condition formula over two securities, its
// signal days and their statistics in the list.
TEST_F(RoadFormulaTestTest, TheScreeningFormulaTestFromTheMenu) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "条件选股测试");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CFormulaTestDlg>() != nullptr; })) << "功能/条件选股测试 opened no dialog";
  CFormulaTestDlg* dlg = OpenWindow<CFormulaTestDlg>();
  EXPECT_EQ("条件选股参数测试", dlg->GetWindowText());
  OnNextDialog([&](CDialog& d) {
    auto* chooser = dynamic_cast<CSelectStockDlg*>(&d);
    ASSERT_NE(nullptr, chooser);
    Type("00000");
    Then([chooser] {
      for (int i = 0; i < chooser->List().GetCount() && i < 2; ++i) chooser->List().SetSel(i, TRUE);
    });
    Key(Qt::Key_Return);
  });
  ClickMiddle(&dlg->Button(CSysTestDlg::IDC_ADD));
  ASSERT_TRUE(WaitFor([&] { return dlg->Stocks().size() == 2; })) << "加入股票 added " << dlg->Stocks().size();
  dlg->StartDate().SetDate(20000104);
  OnNextDialog([](CDialog&) {});   // the download of the day data
  ClickMiddle(&dlg->Button(IDOK));
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsRunning() && dlg->Result().rows.size() == 2; }, 3 * road::StepLimitMs()))
      << "the test gave no result; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ("测试完毕", dlg->Status().GetWindowText());
  EXPECT_EQ(3, dlg->List().GetItemCount());
  const systest_security_result& first = dlg->Result().rows[0];
  ASSERT_TRUE(first.hasBars);
  char days[16];
  std::snprintf(days, sizeof days, "  %d", first.signalStats.days);
  EXPECT_EQ(first.signalStats.days > 0 ? std::string(days) : std::string("--- "),
            dlg->List().GetItemText(0, first.signalStats.days > 0 ? 2 : 1));
  ClickMiddle(&dlg->Button(IDCANCEL));
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CFormulaTestDlg>() == nullptr; })) << "关闭 left the test open";
}

}  // namespace
