// The roads through the parameter searches: 功能/交易系统测试 with
// "最佳参数测试" searches the moving-average system's parameters over two
// securities and names the best combination in its status line; 功能/探索最佳
// 指标 stopped with "中止测试" in the middle of a long search says so, and a
// period it cannot compute is refused before anything runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QApplication>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "controls/select_stock_dlg.h"
#include "formula/index_test_dlg.h"
#include "formula/systest_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// The moving-average system's parameter ranges, put back when the test ends.
class MaRanges {
public:
  MaRanges() {
    number = g_CalcInterface ? g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA") : -1;
    info = number >= 0 ? g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, number) : nullptr;
    if (info) saved[0] = info->params[0], saved[1] = info->params[1];
  }
  ~MaRanges() {
    if (info) info->params[0] = saved[0], info->params[1] = saved[1];
  }
  void Set(float min1, float max1, float min2, float max2) {
    info->params[0].minValue = min1, info->params[0].maxValue = max1, info->params[0].step = 1;
    info->params[1].minValue = min2, info->params[1].maxValue = max2, info->params[1].step = 1;
  }
  long number = -1;
  tag_INDEXINFO* info = nullptr;
  tag_INDEXPARAM saved[2] = {};
};

class RoadSysTest2Test : public RoadTest {};

TEST_F(RoadSysTest2Test, TheBestParameterSearchNamesTheBestCombination) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "交易系统测试");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CSysTestDlg>() != nullptr; })) << "功能/交易系统测试 opened no dialog";
  CSysTestDlg* dlg = OpenWindow<CSysTestDlg>();
  MaRanges ma;
  ASSERT_NE(ma.info, nullptr) << "no moving-average system";
  // The short averages of 2..3 and 3..5 days trade within the few bars the download brings.
  ma.Set(2, 3, 3, 5);
  int row = -1;
  for (int i = 0; i < dlg->FormulaList().GetCount(); ++i)
    if (dlg->FormulaList().GetLBText(i).rfind("MA  ", 0) == 0) row = i;
  ASSERT_GE(row, 0) << "the test does not offer MA";
  Then([&] {
    dlg->FormulaList().SetCurSel(row);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CSysTestDlg::IDC_FORMULA, CBN_SELCHANGE), 0);
  });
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
  // 最佳参数测试: the goal list comes alive, the parameter fields go grey.
  ClickMiddle(&dlg->Button(CSysTestDlg::IDC_SEARCH));
  ASSERT_TRUE(WaitFor([&] { return dlg->GoalList().IsWindowEnabled(); })) << "最佳参数测试 left the goal list grey";
  EXPECT_FALSE(dlg->Param(0).IsWindowEnabled());
  dlg->StartDate().SetDate(20000104);
  openWindowLimitMs = 3 * road::StepLimitMs();
  OnNextDialog([](CDialog&) {});   // the day data come down first
  ClickMiddle(&dlg->Button(IDOK));
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsRunning() && dlg->Result().rows.size() == 2; }, 3 * road::StepLimitMs()))
      << "the search gave no result; messages: " << (boxes.empty() ? "none" : boxes.back());
  openWindowLimitMs = 0;
  const systest_run_result& r = dlg->Result();
  EXPECT_EQ(r.sums.size(), 6u);   // 2 x 3 combinations
  ASSERT_GE(r.best, 0);
  char best[64];
  std::snprintf(best, sizeof best, "%d ,%d", (int)r.bestParams[0], (int)r.bestParams[1]);
  EXPECT_EQ(std::string("测试完毕:最优参数为 ") + best, dlg->Status().GetWindowText());
  // Each security's row: its best combination's total return and parameters.
  for (int i = 0; i < 2; ++i) {
    const systest_security_result& s = r.rows[(std::size_t)i];
    if (!s.hasBars || s.eval.trades < 1) continue;
    char total[32], params[32];
    std::snprintf(total, sizeof total, "%3.1f", s.eval.goals[0] * 100);
    std::snprintf(params, sizeof params, "%d,%d", (int)s.bestParams[0], (int)s.bestParams[1]);
    EXPECT_EQ(total, dlg->List().GetItemText(i, 1)) << i;
    EXPECT_EQ(params, dlg->List().GetItemText(i, 4)) << i;
  }
  ClickMiddle(&dlg->Button(IDCANCEL));
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CSysTestDlg>() == nullptr; })) << "关闭 left the test open";
}

TEST_F(RoadSysTest2Test, TheIndicatorTestStopsOnRequestAndRefusesAMinutePeriod) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000001"; })) << "Enter opened " << ActiveCode();
  PickFromMenu("功能", "探索最佳指标");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CIndexTestDlg>() != nullptr; })) << "功能/探索最佳指标 opened no window";
  CIndexTestDlg* dlg = OpenWindow<CIndexTestDlg>();
  MaRanges ma;
  ASSERT_NE(ma.info, nullptr) << "no moving-average system";
  // 1,000 x 200 combinations: far longer than the stop takes.
  ma.Set(1, 1000, 1, 200);
  int row = -1;
  for (int i = 0; i < dlg->List().GetItemCount(); ++i)
    if ((long)dlg->List().GetItemData(i) == ma.number) row = i;
  ASSERT_GE(row, 0);
  dlg->List().SetCheck(row, TRUE);
  openWindowLimitMs = 3 * road::StepLimitMs();
  OnNextDialog([](CDialog&) {});   // the day data come down first
  ClickMiddle(&dlg->Button(IDOK));
  // While it runs (its loop lets the input through): 中止测试.
  std::string totalText, closeText;
  // The day data come down before it starts.
  Await([&] { return dlg->IsRunning(); }, "开始测试 started the test", 3 * road::StepLimitMs());
  Then([&] {
    totalText = dlg->Field(CIndexTestDlg::IDC_TOTAL).GetWindowText();
    closeText = dlg->Button(IDCANCEL).GetWindowText();
  });
  ClickMiddle(&dlg->Button(IDCANCEL));
  ASSERT_TRUE(WaitFor([&] { return !closeText.empty() && dlg->IsIdle(); }, 3 * road::StepLimitMs()))
      << "中止测试 did not stop the test; messages: " << (boxes.empty() ? "none" : boxes.back());
  openWindowLimitMs = 0;
  EXPECT_EQ("中止测试", closeText);
  EXPECT_EQ("200000", totalText);
  EXPECT_EQ("测试中断!", dlg->Status().GetWindowText());
  EXPECT_EQ("关闭", dlg->Button(IDCANCEL).GetWindowText());
  EXPECT_LT(dlg->Result().done, 200000);
  EXPECT_NE(OpenWindow<CIndexTestDlg>(), nullptr) << "the stop closed the window";
  // "1分钟" cannot be computed: refused with the message, nothing runs.
  Then([&] {
    dlg->PeriodList().SetCurSel(0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CIndexTestDlg::IDC_PERIOD, CBN_SELCHANGE), 0);
  });
  const std::size_t before = boxes.size();
  ClickMiddle(&dlg->Button(IDOK));
  ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; })) << "1分钟 was not refused";
  EXPECT_EQ("暂不支持此周期,请选择其它周期!", boxes.back());
  EXPECT_TRUE(dlg->IsIdle());
  EXPECT_EQ("测试中断!", dlg->Status().GetWindowText());
  ClickMiddle(&dlg->Button(IDCANCEL));
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CIndexTestDlg>() == nullptr; })) << "关闭 left the test open";
}

}  // namespace

namespace {

// The window of 探索最佳指标 closed while the day data it asked for are still
// coming down (the download's window runs over it, a child of it): the
// window goes once the download is done, not under it, and the program
// goes on.
TEST_F(RoadSysTest2Test, TheIndicatorTestClosedDuringItsDownloadGoesAfterIt) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000001"; })) << "Enter opened " << ActiveCode();
  PickFromMenu("功能", "探索最佳指标");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CIndexTestDlg>() != nullptr; })) << "功能/探索最佳指标 opened no window";
  CIndexTestDlg* dlg = OpenWindow<CIndexTestDlg>();
  MaRanges ma;
  ASSERT_NE(ma.info, nullptr) << "no moving-average system";
  ma.Set(2, 3, 3, 5);
  int row = -1;
  for (int i = 0; i < dlg->List().GetItemCount(); ++i)
    if ((long)dlg->List().GetItemData(i) == ma.number) row = i;
  ASSERT_GE(row, 0);
  dlg->List().SetCheck(row, TRUE);
  openWindowLimitMs = 3 * road::StepLimitMs();
  bool closedUnder = false;
  OnNextDialog([&](CDialog& d) {
    // The day data come down first; the test's window is closed meanwhile,
    // as the frame closes its windows (a close posted to it).
    CDialog* download = &d;
    Then([&, download] {
      closedUnder = download->isVisible();
      dlg->PostMessage(WM_CLOSE, 0, 0);
    });
  });
  ClickMiddle(&dlg->Button(IDOK));
  ASSERT_TRUE(WaitFor([&] { return closedUnder && OpenWindow<CIndexTestDlg>() == nullptr && !QApplication::activeModalWidget(); },
                      3 * road::StepLimitMs()))
      << "the window of the test is still open";
  openWindowLimitMs = 0;
  // The program goes on: the chart page takes keys again.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the grid; active " << ActiveKind();
}

}  // namespace
