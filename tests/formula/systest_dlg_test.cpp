// The trading-system test dialog over the fixture market: its opening state,
// the refusals before a run, a return test with its average row, a search
// with its best combination, a stop from its own button, a second start
// refused while another computation holds the engine, and the export.
#include "formula/systest_dlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

class SysTestDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
    dlg.StartDate().SetDate(market.Dates().front());
    dlg.EndDate().SetDate(market.Dates().back());
  }
  void TearDown() override { SetMessageBoxBackend(nullptr); }
  void Add(int n) {
    std::vector<int> s;
    for (int i = 0; i < n; ++i) s.push_back(market.Scope()[(std::size_t)i]);
    dlg.AddStocks(s);
  }
  ScreenMarket market;
  std::vector<std::string> boxes;
  CSysTestDlg dlg;
};

TEST_F(SysTestDlgTest, OpensWithItsDefaults) {
  EXPECT_EQ(dlg.GetWindowText(), "交易系统参数测试");
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试前,请确保下载的日线数据完整.");
  EXPECT_EQ(dlg.PeriodList().GetCurSel(), 5);
  EXPECT_EQ(dlg.GoalList().GetCount(), kSysTestGoals);
  EXPECT_GT(dlg.FormulaList().GetCount(), 0);
  EXPECT_EQ(dlg.Param(0).GetWindowText(), "5.00");
  EXPECT_EQ(dlg.Param(1).GetWindowText(), "20.00");
  EXPECT_FALSE(dlg.Param(2).IsWindowVisible());
  EXPECT_EQ(dlg.Button(CSysTestDlg::IDC_FEES).GetCheck(), BST_CHECKED);
  EXPECT_FALSE(dlg.Button(CSysTestDlg::IDC_DETAIL).IsWindowEnabled());
}

TEST_F(SysTestDlgTest, RefusalsBeforeARun) {
  dlg.RunTest();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "请加入测试股票！");
  Add(3);
  dlg.PeriodList().SetCurSel(0);
  dlg.RunTest();
  EXPECT_EQ(boxes.back(), "暂不支持此周期,请选择其它周期!");
  dlg.PeriodList().SetCurSel(5);
  dlg.StartDate().SetDate(market.Dates().back());
  dlg.EndDate().SetDate(market.Dates().front());
  dlg.RunTest();
  EXPECT_EQ(boxes.back(), "起始日期应在终至日期之前!");
  EXPECT_TRUE(dlg.Result().rows.empty());
  // Adding the same security twice keeps one row.
  Add(3);
  EXPECT_EQ(dlg.Stocks().size(), 3u);
}

TEST_F(SysTestDlgTest, AReturnTestFillsTheRowsAndTheirAverage) {
  Add(4);
  dlg.RunTest();
  ASSERT_EQ(dlg.Result().rows.size(), 4u);
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试完毕");
  ASSERT_EQ(dlg.List().GetItemCount(), 5);
  EXPECT_EQ(dlg.List().GetItemText(4, 0), "综合平均");
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    const systest_eval& e = dlg.Result().rows[(std::size_t)i].eval;
    ASSERT_GT(e.trades, 0);
    char cell[32];
    std::snprintf(cell, sizeof cell, "%5.1f", e.goals[0] * 100);
    EXPECT_EQ(dlg.List().GetItemText(i, 2), cell);
    std::snprintf(cell, sizeof cell, "  %d", e.wins);
    EXPECT_EQ(dlg.List().GetItemText(i, 3), cell);
    sum += e.goals[0] * 100;
  }
  char avg[32];
  std::snprintf(avg, sizeof avg, "%.2f", sum / 4);
  EXPECT_EQ(dlg.List().GetItemText(4, 2), avg);
  EXPECT_TRUE(dlg.Button(CSysTestDlg::IDC_EXPORT).IsWindowEnabled());
  // The optional columns start off; 平均收益(%) switched on shows after 亏损次数, filled.
  EXPECT_EQ(dlg.List().GetColumnText(5), "胜率(%)");
  dlg.ToggleColumn(0);
  ASSERT_EQ(dlg.List().GetColumnText(5), "平均收益(%)");
  char avgCell[32];
  std::snprintf(avgCell, sizeof avgCell, "%5.1f", dlg.Result().rows[0].eval.goals[1] * 100);
  EXPECT_EQ(dlg.List().GetItemText(0, 5), avgCell);
  EXPECT_EQ(dlg.List().GetItemCount(), 5);
  // The export: the header and a line per row.
  const std::string text = SysTestListText(dlg.List());
  EXPECT_EQ(text.rfind("股票名称\t同期涨幅\t总收益(%)", 0), 0u) << text.substr(0, 80);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST_F(SysTestDlgTest, ASearchNamesTheBestCombination) {
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, 0L);
  ASSERT_NE(nullptr, info);
  const tag_INDEXPARAM keep0 = info->params[0], keep1 = info->params[1];
  info->params[0].minValue = 3, info->params[0].maxValue = 6, info->params[0].step = 1;
  info->params[1].minValue = 10, info->params[1].maxValue = 20, info->params[1].step = 5;
  Add(5);
  dlg.SetPurpose(true);
  EXPECT_EQ(dlg.List().GetColumnText(4), "指标参数");
  dlg.RunTest();
  ASSERT_GE(dlg.Result().best, 0);
  char want[64];
  std::snprintf(want, sizeof want, "测试完毕:最优参数为 %d ,%d", (int)dlg.Result().bestParams[0],
                (int)dlg.Result().bestParams[1]);
  EXPECT_EQ(dlg.Status().GetWindowText(), want);
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(0, 0, 255));
  const systest_security_result& r = dlg.Result().rows[0];
  char params[32];
  std::snprintf(params, sizeof params, "%d,%d", (int)r.bestParams[0], (int)r.bestParams[1]);
  EXPECT_EQ(dlg.List().GetItemText(0, 4), params);
  // The formula's own values are those of before the run.
  const float before = keep0.value[5], now = info->params[0].value[5];
  EXPECT_EQ(now, before);
  info->params[0] = keep0;
  info->params[1] = keep1;
}

TEST_F(SysTestDlgTest, TheCloseButtonStopsARun) {
  Add(300);
  dlg.m_onPoll = [&](int) {
    if (dlg.IsRunning()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  dlg.RunTest();
  EXPECT_FALSE(dlg.IsRunning());
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试中断!");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(132, 0, 0));
  EXPECT_EQ(g_CalcBusy, 0);
  EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);   // stopping does not close
}

TEST_F(SysTestDlgTest, ASecondStartIsRefusedWhileTheEngineIsBusy) {
  Add(2);
  {
    CCalcBusyGuard other;   // another computation holds the engine
    dlg.RunTest();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "正在进行其它计算,请稍后再测试!");
    EXPECT_TRUE(dlg.Result().rows.empty());
  }
  dlg.RunTest();
  EXPECT_EQ(dlg.Result().rows.size(), 2u);
  EXPECT_EQ(g_CalcBusy, 0);
}

}  // namespace

namespace {

TEST_F(SysTestDlgTest, SortedRowsKeepTheirSecurityForTheTradeList) {
  Add(5);
  dlg.RunTest();
  ASSERT_EQ(dlg.List().GetItemCount(), 6);
  dlg.SortByColumn(2);   // 总收益(%), largest first
  for (int i = 1; i < 6; ++i)
    EXPECT_GE(std::atof(dlg.List().GetItemText(i - 1, 2).c_str()), std::atof(dlg.List().GetItemText(i, 2).c_str()));
  int row = 0;
  if (dlg.List().GetItemText(0, 0) == "综合平均") row = 1;
  const std::string name = dlg.List().GetItemText(row, 0);
  dlg.List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  std::string title;
  int records = -1;
  {
    CModalDialogHook hook([&](CDialog& d) {
      auto* detail = dynamic_cast<CTradeDetailDlg*>(&d);
      ASSERT_NE(nullptr, detail);
      title = detail->GetWindowText();
      records = detail->List().GetItemCount();
      d.EndDialog(IDOK);
    });
    dlg.ShowStockDetail();
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_EQ(title, "MA: " + name);
  const int stock = (int)(dlg.List().GetItemData(row) >> 16);
  for (const systest_security_result& r : dlg.Result().rows)
    if (r.stock == stock) {
      EXPECT_EQ((int)r.records.size(), records);
    }
  // Delete removes the selected security, not the one at its old position.
  dlg.OnDeleteStocks();
  EXPECT_EQ(dlg.Stocks().size(), 4u);
  EXPECT_EQ(std::count(dlg.Stocks().begin(), dlg.Stocks().end(), (std::int16_t)stock), 0);
}

}  // namespace

namespace {

TEST(FormulaTestDlg, TheScreeningFormulaTestRunsOverTheSignalDays) {
  ScreenMarket market;
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  CFormulaTestDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(dlg.GetWindowText(), "条件选股参数测试");
  EXPECT_EQ(dlg.GoalList().GetCurSel(), 1);
  EXPECT_EQ(dlg.GoalList().GetLBText(1), "最高涨幅平均收益最大化");
  EXPECT_EQ(dlg.StatPeriod().GetWindowText(), "20");
  EXPECT_FALSE(dlg.Button(CSysTestDlg::IDC_CHART).IsWindowVisible());
  EXPECT_EQ(dlg.List().GetColumnText(3), "平均最大涨幅(%)");   // the totals start off
  dlg.StartDate().SetDate(market.Dates().front());
  dlg.EndDate().SetDate(market.Dates().back());
  std::vector<int> s = {market.Scope()[0], market.Scope()[1], market.Scope()[2]};
  dlg.AddStocks(s);
  dlg.RunTest();
  ASSERT_EQ(dlg.Result().rows.size(), 3u) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试完毕");
  const systest_signal_stats& g = dlg.Result().rows[0].signalStats;
  ASSERT_GT(g.days, 0);
  char cell[32];
  std::snprintf(cell, sizeof cell, "%5.1f", g.stats[1] * 100);
  EXPECT_EQ(dlg.List().GetItemText(0, 3), cell);
  EXPECT_EQ(dlg.List().GetItemText(3, 0), "综合平均");
  // The first total switched on comes in before its average, filled.
  dlg.ToggleColumn(0);
  EXPECT_EQ(dlg.List().GetColumnText(3), "总计最大涨幅(%)");
  std::snprintf(cell, sizeof cell, "%5.1f", g.stats[0] * 100);
  EXPECT_EQ(dlg.List().GetItemText(0, 3), cell);
  SetMessageBoxBackend(nullptr);
}

}  // namespace
