// The indicator test dialog over the fixture market: its opening state, the
// period and range choices, the toggle of every row, the refusals before a
// run, a run that fills the ticked rows, a stop from its own button and a
// second start refused while another computation holds the engine.
#include "formula/index_test_dlg.h"

#include <gtest/gtest.h>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Opens the dialog without a modal loop over the fixture market, so the tests can call its
// handlers directly and read the controls afterwards. The MA system's parameter ranges are
// narrowed to keep runs short, and TearDown puts the engine's record back.
class IndexTestDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    ma = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA");
    ASSERT_GE(ma, 0);
    info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, ma);
    // info points at the engine's own record and not at a copy, so the original is saved before
    // the ranges are changed.
    keep = *info;
    // The values 3, 5, 7 and 10, 15, 20, 25, 30 make 3 x 5 = 15 combinations, the total the run
    // test expects.
    info->params[0].minValue = 3, info->params[0].maxValue = 7, info->params[0].step = 2;
    info->params[1].minValue = 10, info->params[1].maxValue = 30, info->params[1].step = 5;
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    // info is still null when SetUp gave up before reading the record, and then there is nothing
    // to restore.
    if (info) *info = keep;
  }
  // Finds the row through the system number kept as item data, so the tests do not depend on the
  // list's order. Gives -1 for a number that is not listed.
  int RowOf(long number) {
    for (int i = 0; i < dlg.List().GetItemCount(); ++i)
      if ((long)dlg.List().GetItemData(i) == number) return i;
    return -1;
  }
  // Sets the tick of all rows, so ticks left from before are cleared too.
  void TickOnly(long number) {
    for (int i = 0; i < dlg.List().GetItemCount(); ++i) dlg.List().SetCheck(i, (long)dlg.List().GetItemData(i) == number);
  }
  // Members are built in this order and destroyed in reverse, so the market is there before the
  // dialog and outlives it.
  ScreenMarket market;
  std::vector<std::string> boxes;
  long ma = -1;
  tag_INDEXINFO* info = nullptr;
  tag_INDEXINFO keep{};
  CIndexTestDlg dlg;
};

TEST_F(IndexTestDlgTest, OpensWithItsDefaults) {
  // rfind from position 0 matches at the very start or not at all, which makes it a test for the
  // prefix.
  EXPECT_EQ(dlg.GetWindowText().rfind("探索最佳指标--", 0), 0u);
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试前,请确保下载的日线数据完整.");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(240, 0, 0));
  EXPECT_EQ(dlg.PeriodList().GetCount(), 12);
  EXPECT_EQ(dlg.PeriodList().GetCurSel(), 5);
  EXPECT_EQ(dlg.GoalList().GetCount(), kIndexTestGoals);
  EXPECT_EQ(dlg.GoalList().GetCurSel(), 0);
  EXPECT_EQ(dlg.Field(CIndexTestDlg::IDC_STOCKS).GetWindowText(), "1");
  EXPECT_EQ(dlg.List().GetColumnCount(), 5);
  EXPECT_EQ(dlg.List().GetColumnText(1), "目标收益(%)");
  EXPECT_GT(dlg.List().GetItemCount(), 0);
  EXPECT_GE(RowOf(ma), 0);
  EXPECT_EQ(dlg.Button(CIndexTestDlg::IDC_ALL_DATA).GetCheck(), BST_CHECKED);
  EXPECT_FALSE(dlg.FromDate().IsWindowEnabled());
  EXPECT_FALSE(dlg.ToDate().IsWindowEnabled());
  EXPECT_EQ(dlg.FromDate().GetDate() < dlg.ToDate().GetDate(), true);
}

TEST_F(IndexTestDlgTest, PeriodRangeAndToggle) {
  // Both choices are set by hand and the handler is called afterwards, as a click would do it: the
  // date fields follow in OnRangeChoice.
  dlg.Button(CIndexTestDlg::IDC_DATE_RANGE).SetCheck(BST_CHECKED);
  dlg.Button(CIndexTestDlg::IDC_ALL_DATA).SetCheck(BST_UNCHECKED);
  dlg.OnRangeChoice();
  EXPECT_TRUE(dlg.FromDate().IsWindowEnabled());
  dlg.PeriodList().SetCurSel(2);   // 15分钟: all local data only
  dlg.OnPeriodChange();
  // A minute period takes back the range choice made above: all data is ticked again, and the
  // range button and date fields are disabled.
  EXPECT_EQ(dlg.Button(CIndexTestDlg::IDC_ALL_DATA).GetCheck(), BST_CHECKED);
  EXPECT_FALSE(dlg.Button(CIndexTestDlg::IDC_DATE_RANGE).IsWindowEnabled());
  EXPECT_FALSE(dlg.FromDate().IsWindowEnabled());
  dlg.PeriodList().SetCurSel(6);   // 周线
  dlg.OnPeriodChange();
  EXPECT_TRUE(dlg.Button(CIndexTestDlg::IDC_DATE_RANGE).IsWindowEnabled());
  dlg.OnToggleAll();
  // The caption names what the next press will do, so it changes to cancelling once the rows are
  // ticked.
  EXPECT_EQ(dlg.Button(CIndexTestDlg::IDC_TOGGLE_ALL).GetWindowText(), "全部取消");
  for (int i = 0; i < dlg.List().GetItemCount(); ++i) EXPECT_TRUE(dlg.List().GetCheck(i));
  EXPECT_EQ((int)dlg.Ticked().size(), dlg.List().GetItemCount());
  dlg.OnToggleAll();
  EXPECT_EQ(dlg.Button(CIndexTestDlg::IDC_TOGGLE_ALL).GetWindowText(), "全部选中");
  EXPECT_TRUE(dlg.Ticked().empty());
}

TEST_F(IndexTestDlgTest, RefusalsBeforeARun) {
  TickOnly(ma);
  dlg.PeriodList().SetCurSel(0);
  dlg.OnStart();
  dlg.PeriodList().SetCurSel(8);
  dlg.OnStart();
  dlg.PeriodList().SetCurSel(5);
  dlg.Button(CIndexTestDlg::IDC_DATE_RANGE).SetCheck(BST_CHECKED);
  dlg.Button(CIndexTestDlg::IDC_ALL_DATA).SetCheck(BST_UNCHECKED);
  // The start lies three days after the end, so this refusal comes from the dates. The period was
  // set back to row 5 to get past the check before.
  dlg.FromDate().SetDate(20260105);
  dlg.ToDate().SetDate(20260102);
  dlg.OnStart();
  // One box for each of the three starts, in the order of the refusals.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "暂不支持此周期,请选择其它周期!");
  EXPECT_EQ(boxes[1], "暂不支持此周期,请选择其它周期!");
  EXPECT_EQ(boxes[2], "起始日期应在终至日期之前!");
  EXPECT_TRUE(dlg.Result().rows.empty());
}

TEST_F(IndexTestDlgTest, ARunFillsTheTickedRows) {
  TickOnly(ma);
  // OnStart returns when the run is over, so the final state can be checked right after it.
  dlg.OnStart();
  ASSERT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_FALSE(dlg.IsRunning());
  EXPECT_TRUE(dlg.IsIdle());
  EXPECT_EQ(g_CalcBusy, 0);
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试完毕!");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(0, 0, 255));
  EXPECT_EQ(dlg.Field(CIndexTestDlg::IDC_TOTAL).GetWindowText(), "15");
  EXPECT_EQ(dlg.Field(CIndexTestDlg::IDC_DONE).GetWindowText(), "15");
  ASSERT_EQ(dlg.Result().rows.size(), 1u);
  const index_test_row& r = dlg.Result().rows[0];
  const int row = RowOf(ma);
  // Without a score the cells below would have nothing to compare with, so the test ends here in
  // that case.
  ASSERT_TRUE(r.HasScore());
  char score[32];
  // The score is a fraction and is shown in percent with one decimal: 0.1234 gives "12.3".
  std::snprintf(score, sizeof score, "%3.1f", r.best * 100);
  EXPECT_EQ(dlg.List().GetItemText(row, 1), score);
  EXPECT_EQ(dlg.List().GetItemText(row, 2), std::to_string(r.wins));
  EXPECT_EQ(dlg.List().GetItemText(row, 3), std::to_string(r.losses));
  EXPECT_EQ(dlg.List().GetItemText(row, 4), IndexTestParamText(r.params, 2));
  EXPECT_TRUE(dlg.List().GetCheck(row));
  EXPECT_TRUE(dlg.Button(CIndexTestDlg::IDC_EXPORT).IsWindowEnabled());
  // The button that stops a run has its closing caption back.
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
}

TEST_F(IndexTestDlgTest, TheExportWritesTheListAsShown) {
  TickOnly(ma);
  dlg.OnStart();
  const std::string path = market.Dir() + "/探索最佳指标.txt";
  // Answers the save dialog with a path in the market's directory. The hook must be alive when
  // OnExport asks for the file.
  CCommonDialogHook hook([&](common_dialog_request& r) {
    EXPECT_EQ(r.kind, common_dialog_request::SAVE);
    r.path = path;
    return IDOK;
  });
  dlg.OnExport();
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes)) << path;
  // The export is written in GBK, so it is converted before it is compared with the UTF-8 texts
  // here.
  const std::string text = GbkToUtf8(bytes);
  // The window title comes first, then the column names separated by tabs, and each line ends in
  // CR LF.
  EXPECT_EQ(text.rfind(dlg.GetWindowText() + "\r\n指标名称\t目标收益(%)\t盈利交易\t亏损交易\t指标参数\r\n", 0), 0u) << text;
  const int row = RowOf(ma);
  EXPECT_NE(text.find("MA\t" + dlg.List().GetItemText(row, 1) + "\t" + dlg.List().GetItemText(row, 2) + "\t" +
                      dlg.List().GetItemText(row, 3) + "\t" + dlg.List().GetItemText(row, 4) + "\r\n"),
            std::string::npos)
      << text;
}

TEST_F(IndexTestDlgTest, TheCloseButtonStopsARun) {
  // 39 x 141 = 5499 combinations make the run long enough for a poll to come while it is still
  // going.
  info->params[0].minValue = 2, info->params[0].maxValue = 40, info->params[0].step = 1;
  info->params[1].minValue = 10, info->params[1].maxValue = 150, info->params[1].step = 1;
  TickOnly(ma);
  std::string during;
  // Called from the run's polling, so the click arrives in the middle of OnStart. The running
  // check keeps a later call from pressing the button once the run has stopped, when it would mean
  // closing.
  dlg.m_onPoll = [&](std::int64_t) {
    if (!dlg.IsRunning()) return;
    during = dlg.Button(IDCANCEL).GetWindowText();
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  dlg.OnStart();
  EXPECT_EQ(during, "中止测试");
  EXPECT_FALSE(dlg.IsRunning());
  EXPECT_EQ(dlg.Status().GetWindowText(), "测试中断!");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(132, 0, 0));
  EXPECT_EQ(dlg.Progress().GetPos(), 0);
  EXPECT_EQ(g_CalcBusy, 0);
  EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);   // stopping does not close
  // A system that was not finished shows no score, not the best one found so far.
  EXPECT_EQ(dlg.List().GetItemText(RowOf(ma), 1), "");
}

TEST_F(IndexTestDlgTest, ASecondStartIsRefusedWhileTheEngineIsBusy) {
  TickOnly(ma);
  {
    // Holds the engine as another computation would. The block ends its life, so the second start
    // finds the engine free.
    CCalcBusyGuard other;
    dlg.OnStart();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "正在进行其它计算,请稍后再测试!");
    EXPECT_TRUE(dlg.Result().rows.empty());
  }
  // The refusal must leave the dialog ready: the same ticks run normally once the engine is
  // released.
  dlg.OnStart();
  EXPECT_EQ(dlg.Result().rows.size(), 1u);
  EXPECT_EQ(g_CalcBusy, 0);
}

}  // namespace
