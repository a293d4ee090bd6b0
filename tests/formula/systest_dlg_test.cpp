// The trading-system test dialog over the fixture market: its opening state,
// the refusals before a run, a return test with its average row, a search
// with its best combination, a stop from its own button, a second start
// refused while another computation holds the engine, and the export.
#include "formula/systest_dlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/calc_engine.h"
#include "common/trading_time.h"
#include "controls/password_dlg.h"
#include "common/globals.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Each test gets its own market and dialog. Message boxes are caught and answered with IDOK, so a
// refusal neither blocks the test nor goes unseen: its text lands in boxes.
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
  // The backend captures this fixture, so it has to be removed before the fixture goes away.
  void TearDown() override { SetMessageBoxBackend(nullptr); }
  // Takes the first n securities of the market each time, so a second call with the same n offers
  // the same ones again.
  void Add(int n) {
    std::vector<int> s;
    for (int i = 0; i < n; ++i) s.push_back(market.Scope()[(std::size_t)i]);
    dlg.AddStocks(s);
  }
  // Declared before dlg, so the market is built first and destroyed last.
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
  // The formula chosen at the start has two parameters, so the third field is hidden.
  EXPECT_FALSE(dlg.Param(2).IsWindowVisible());
  EXPECT_EQ(dlg.Button(CSysTestDlg::IDC_FEES).GetCheck(), BST_CHECKED);
  EXPECT_FALSE(dlg.Button(CSysTestDlg::IDC_DETAIL).IsWindowEnabled());
}

TEST_F(SysTestDlgTest, RefusalsBeforeARun) {
  dlg.RunTest();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "请加入测试股票！");
  Add(3);
  // Index 0 is a period the test does not support. It goes back to 5 below, so that the reversed
  // dates are the sole reason left for the next refusal.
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
  // Four securities and the average row, which comes last until the list is sorted.
  ASSERT_EQ(dlg.List().GetItemCount(), 5);
  EXPECT_EQ(dlg.List().GetItemText(4, 0), "综合平均");
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    const systest_eval& e = dlg.Result().rows[(std::size_t)i].eval;
    ASSERT_GT(e.trades, 0);
    char cell[32];
    // goals[0] is a fraction and the cell a percentage with one decimal: 0.123 shows as 12.3,
    // padded to five places.
    std::snprintf(cell, sizeof cell, "%5.1f", e.goals[0] * 100);
    EXPECT_EQ(dlg.List().GetItemText(i, 2), cell);
    std::snprintf(cell, sizeof cell, "  %d", e.wins);
    EXPECT_EQ(dlg.List().GetItemText(i, 3), cell);
    // The average is taken from the full values, not from the rounded cells: two returns of 1.04
    // show as 1.0 each, yet average 1.04.
    sum += e.goals[0] * 100;
  }
  char avg[32];
  std::snprintf(avg, sizeof avg, "%.2f", sum / 4);
  EXPECT_EQ(dlg.List().GetItemText(4, 2), avg);
  EXPECT_TRUE(dlg.Button(CSysTestDlg::IDC_EXPORT).IsWindowEnabled());
  // The optional columns start off; 平均收益(%) switched on shows after 亏损次数, filled.
  EXPECT_EQ(dlg.List().GetColumnText(5), "胜率(%)");
  // The new column is inserted at index 5 and pushes 胜率(%) one place to the right; the rows
  // already shown must be filled for it without another run.
  dlg.ToggleColumn(0);
  ASSERT_EQ(dlg.List().GetColumnText(5), "平均收益(%)");
  char avgCell[32];
  std::snprintf(avgCell, sizeof avgCell, "%5.1f", dlg.Result().rows[0].eval.goals[1] * 100);
  EXPECT_EQ(dlg.List().GetItemText(0, 5), avgCell);
  EXPECT_EQ(dlg.List().GetItemCount(), 5);
  // The export: the header and a line per row.
  const std::string text = SysTestListText(dlg.List());
  // rfind with position 0 tests whether the text begins with this header.
  EXPECT_EQ(text.rfind("股票名称\t同期涨幅\t总收益(%)", 0), 0u) << text.substr(0, 80);
  // One header line, four securities and the average make six line ends.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST_F(SysTestDlgTest, ASearchNamesTheBestCombination) {
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, 0L);
  ASSERT_NE(nullptr, info);
  // The ranges belong to the engine's own formula, not to the dialog, so they are copied here and
  // put back at the end.
  const tag_INDEXPARAM keep0 = info->params[0], keep1 = info->params[1];
  // 3 to 6 by 1 gives four values and 10 to 20 by 5 gives three, so the search tries 12
  // combinations.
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
  // Each row names the best parameters of its own security, which may differ from the overall best
  // in the status line.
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
  // The poll runs in the middle of the test, so the cancel command arrives as a click on the
  // button would. The IsRunning check keeps a further cancel from being sent once the run has
  // stopped.
  dlg.m_onPoll = [&](int) {
    if (dlg.IsRunning()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  dlg.RunTest();
  EXPECT_FALSE(dlg.IsRunning());
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试中断!");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(132, 0, 0));
  // A stopped run must release the engine too, or the next start would be refused.
  EXPECT_EQ(g_CalcBusy, 0);
  EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);   // stopping does not close
}

TEST_F(SysTestDlgTest, ASecondStartIsRefusedWhileTheEngineIsBusy) {
  Add(2);
  {
    // Holds the engine until the end of this block; the same call after it must then succeed.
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
  // The average row is sorted along with the securities and may come first. It stands for no
  // security, so the next row is used instead.
  if (dlg.List().GetItemText(0, 0) == "综合平均") row = 1;
  const std::string name = dlg.List().GetItemText(row, 0);
  dlg.List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  std::string title;
  int records = -1;
  {
    // The trade list opens beside the dialog (modeless), no modal loop.
    CModalDialogHook hook([&](CDialog& d) { d.EndDialog(IDOK); });
    dlg.ShowStockDetail();
    // The hook would close a modal dialog and count it; a count of 0 shows that the trade list
    // opened without one.
    EXPECT_EQ(hook.Count(), 0);
    ASSERT_NE(nullptr, dlg.TradeDetail());
    EXPECT_TRUE(dlg.TradeDetail()->IsWindowVisible());
    title = dlg.TradeDetail()->GetWindowText();
    records = dlg.TradeDetail()->List().GetItemCount();
  }
  EXPECT_EQ(title, "MA: " + name);
  // The upper 16 bits of a row's item data hold the security's index. That ties the row to its
  // security after sorting, when its position no longer matches the order in Stocks().
  const int stock = (int)(dlg.List().GetItemData(row) >> 16);
  for (const systest_security_result& r : dlg.Result().rows)
    if (r.stock == stock) {
      EXPECT_EQ((int)r.records.size(), records);
    }
  // Delete removes the selected security, not the one at its old position.
  dlg.OnDeleteStocks();
  EXPECT_EQ(dlg.Stocks().size(), 4u);
  // Counting the index itself shows that the right security went; the size alone would also fit a
  // wrong deletion.
  EXPECT_EQ(std::count(dlg.Stocks().begin(), dlg.Stocks().end(), (std::int16_t)stock), 0);
}

// The trade list is computed when it is asked for: with the parameter
// fields as they stand then (not those of the last run), and under the
// search with the row's 指标参数.
TEST_F(SysTestDlgTest, TheTradeListFollowsTheFieldsAndTheSearchRows) {
  Add(3);
  dlg.RunTest();
  const int stock = (int)(dlg.List().GetItemData(1) >> 16);
  dlg.List().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Asks the dialog for the trade list on each call, so it reads the one now open, and gives an
  // empty result when there is none.
  auto shownRecords = [&] {
    std::vector<std::string> out;
    CTradeDetailDlg* d = dlg.TradeDetail();
    if (!d) return out;
    for (int r = 0; r < d->List().GetItemCount(); ++r) out.push_back(d->List().GetItemText(r, 0) + d->List().GetItemText(r, 1));
    return out;
  };
  // Computes the trades directly from the engine, past the dialog, to get the number of records
  // the trade list should show for the two averages.
  auto expected = [&](float a, float b) {
    systest_settings st;
    st.formula = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA");
    st.fromDate = market.Dates().front();
    st.toDate = market.Dates().back();
    // Just the first two values are passed on as parameters; the other four are zero.
    const float v[6] = {a, b};
    std::vector<test_trade_record> recs;
    EXPECT_EQ(ComputeSysTestDetail(*g_CalcInterface, st, stock, v, 2, &recs), 1);
    return (int)recs.size();
  };
  dlg.ShowStockDetail();
  EXPECT_EQ((int)shownRecords().size(), expected(5, 20));
  // Fields edited after the run.
  dlg.Param(0).SetWindowText("3");
  dlg.Param(1).SetWindowText("60");
  // Both settings must give different record counts, otherwise a list still showing the old 5 and
  // 20 would pass the check below.
  ASSERT_NE(expected(3, 60), expected(5, 20)) << "pick fields that trade differently";
  dlg.ShowStockDetail();
  EXPECT_EQ((int)shownRecords().size(), expected(3, 60));

  // The search: its rows have a trade list too, from their own parameters.
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA"));
  const tag_INDEXPARAM keep0 = info->params[0], keep1 = info->params[1];
  // 3, 5, 7 with 10, 20, 30: nine combinations.
  info->params[0].minValue = 3, info->params[0].maxValue = 7, info->params[0].step = 2;
  info->params[1].minValue = 10, info->params[1].maxValue = 30, info->params[1].step = 10;
  dlg.SetPurpose(true);
  dlg.RunTest();
  int row = -1;
  // Finds the first row with a parameter text; rows without one have no combination to list trades
  // for.
  for (int r = 0; r < dlg.List().GetItemCount() && row < 0; ++r)
    if (!dlg.List().GetItemText(r, 4).empty()) row = r;
  ASSERT_GE(row, 0) << "no security traded in the search";
  dlg.List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_TRUE(dlg.Button(CSysTestDlg::IDC_DETAIL).IsWindowEnabled());
  float v[6] = {};
  int n = 0;
  ASSERT_TRUE(ParseSysTestParams(dlg.List().GetItemText(row, 4), v, &n));
  ASSERT_EQ(n, 2);
  // Read again from the chosen row, since this need not be the security picked before the search.
  const int searched = (int)(dlg.List().GetItemData(row) >> 16);
  systest_settings st;
  st.formula = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA");
  st.fromDate = market.Dates().front();
  st.toDate = market.Dates().back();
  std::vector<test_trade_record> recs;
  ASSERT_EQ(ComputeSysTestDetail(*g_CalcInterface, st, searched, v, n, &recs), 1);
  dlg.ShowStockDetail();
  EXPECT_EQ(shownRecords().size(), recs.size());
  // Two empty lists would also be equal, so there must be trades.
  EXPECT_GT(recs.size(), 0u);
  // The engine's parameter values are as they were.
  const float minValue = info->params[0].minValue;
  EXPECT_EQ(minValue, 3.f);
  info->params[0] = keep0;
  info->params[1] = keep1;
}

// The parser returns true when it read at least one number. It stops after six, the size of v, so
// the seventh number in "1,2,3,4,5,6,7" is dropped, and it accepts a blank after the comma.
TEST(SysTestParams, TheRowsParameterText) {
  const struct {
    const char* text;
    int count;
    float first, last;
  } cases[] = {{"5,10,20", 3, 5, 20}, {"7", 1, 7, 7}, {"", 0, 0, 0}, {"1,2,3,4,5,6,7", 6, 1, 6}, {"3, 9", 2, 3, 9}};
  for (const auto& c : cases) {
    float v[6] = {};
    // Starts at -1 so that the empty text shows the count being set to 0 even when the parser
    // returns false.
    int n = -1;
    EXPECT_EQ(ParseSysTestParams(c.text, v, &n), c.count > 0) << c.text;
    EXPECT_EQ(n, c.count) << c.text;
    if (c.count > 0) {
      EXPECT_EQ(v[0], c.first) << c.text;
      EXPECT_EQ(v[c.count - 1], c.last) << c.text;
    }
  }
}

// "修改公式" opens the formula editor on the chosen formula and period; a
// protected formula asks for its password first, and a cancelled prompt
// opens nothing.
int g_editorCalls = 0, g_editorGroup = -1, g_editorNumber = -1, g_editorPeriod = -1;
// Stands in for the editor and only notes its arguments. The hook is a plain function and cannot
// capture anything, so the notes go to globals.
int RecordEditor(CalcInterface*, int group, int number, int period) {
  ++g_editorCalls;
  g_editorGroup = group;
  g_editorNumber = number;
  g_editorPeriod = period;
  return 0;
}

TEST_F(SysTestDlgTest, EditFormulaOpensTheEditorAfterThePassword) {
  const ZeltarEditorHook keep = CalcInterface::GetEditorHook();
  CalcInterface::SetEditorHook(&RecordEditor);
  // The count is global and outlives a single test run, so it starts again from 0.
  g_editorCalls = 0;
  EXPECT_TRUE(dlg.Button(CSysTestDlg::IDC_EDIT_FORMULA).IsWindowVisible());
  EXPECT_EQ(dlg.Button(CSysTestDlg::IDC_EDIT_FORMULA).GetWindowText(), "修改公式");
  dlg.PeriodList().SetCurSel(6);   // 周线
  ::SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CSysTestDlg::IDC_EDIT_FORMULA, BN_CLICKED), 0);
  EXPECT_EQ(g_editorCalls, 1);
  EXPECT_EQ(g_editorGroup, ZELTAR_GROUP_SYSTEM);
  EXPECT_GE(g_editorNumber, 0);
  // The hook gets the period converted from the list index, not the index 6 itself.
  EXPECT_EQ(g_editorPeriod, PeriodFromCommandIndex(6));
  // A protected formula: the prompt first; cancelled, no editor.
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, g_editorNumber);
  ASSERT_NE(info, nullptr);
  // The whole field is kept, because the formula belongs to the engine and must get its exact
  // bytes back.
  char keepPassword[sizeof info->password];
  std::memcpy(keepPassword, info->password, sizeof keepPassword);
  // A first byte other than zero marks the formula as protected.
  info->password[0] = 'x';
  int prompts = 0;
  {
    CModalDialogHook hook([&](CDialog& d) {
      if (dynamic_cast<CPasswordDlg*>(&d)) ++prompts;
      d.EndDialog(IDCANCEL);
    });
    dlg.OnEditFormula();
  }
  EXPECT_EQ(prompts, 1);
  // Still the one call from before the password was set.
  EXPECT_EQ(g_editorCalls, 1);
  {
    // Ending the prompt with IDOK lets OnEditFormula go on, which brings the count to 2.
    CModalDialogHook hook([&](CDialog& d) { d.EndDialog(IDOK); });
    dlg.OnEditFormula();
  }
  EXPECT_EQ(g_editorCalls, 2);
  std::memcpy(info->password, keepPassword, sizeof keepPassword);
  // Puts back the hook found at the start, so later code does not reach the recorder.
  CalcInterface::SetEditorHook(keep);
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
  // If the run was refused, the failure text shows the last message box.
  ASSERT_EQ(dlg.Result().rows.size(), 3u) << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试完毕");
  const systest_signal_stats& g = dlg.Result().rows[0].signalStats;
  ASSERT_GT(g.days, 0);
  char cell[32];
  // The statistics come in pairs, the total and then its average over the signal days: rises of
  // 0.04 and 0.08 on two days give stats[0] = 0.12 and stats[1] = 0.06, shown as 12.0 and 6.0.
  std::snprintf(cell, sizeof cell, "%5.1f", g.stats[1] * 100);
  EXPECT_EQ(dlg.List().GetItemText(0, 3), cell);
  // Row 3 follows the three securities and holds the average.
  EXPECT_EQ(dlg.List().GetItemText(3, 0), "综合平均");
  // The first total switched on comes in before its average, filled.
  dlg.ToggleColumn(0);
  EXPECT_EQ(dlg.List().GetColumnText(3), "总计最大涨幅(%)");
  std::snprintf(cell, sizeof cell, "%5.1f", g.stats[0] * 100);
  EXPECT_EQ(dlg.List().GetItemText(0, 3), cell);
  // The backend refers to the local boxes, so it must be removed before this function returns.
  SetMessageBoxBackend(nullptr);
}

}  // namespace
