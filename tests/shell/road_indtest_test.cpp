// The road through the indicator test: Enter on the grid's first row opens
// the chart of 000001, 功能/探索最佳指标 opens the test for that security,
// the moving-average system is ticked, "开始测试" runs its combinations over
// the day bars (the local-data question answered yes, the day data come down
// from the server), the system's row shows its best score, trades and
// parameters, and 关闭 closes the window.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "formula/index_test_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadIndexTestTest : public RoadTest {};

TEST_F(RoadIndexTestTest, TheTestFromTheMenuFillsTheTickedSystemsRow) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000001"; })) << "Enter opened " << ActiveCode();
  PickFromMenu("功能", "探索最佳指标");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CIndexTestDlg>() != nullptr; })) << "功能/探索最佳指标 opened no window";
  CIndexTestDlg* dlg = OpenWindow<CIndexTestDlg>();
  EXPECT_EQ(CodeOf(dlg->Stock()), "000001");
  EXPECT_EQ(dlg->GetWindowText().rfind("探索最佳指标--", 0), 0u) << dlg->GetWindowText();
  ASSERT_GT(dlg->List().GetItemCount(), 0) << "the test lists no trading system";
  // The short averages of 2..3 and 3..5 days trade within the few bars the download brings.
  const long ma = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA");
  ASSERT_GE(ma, 0);
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, ma);
  info->params[0].minValue = 2, info->params[0].maxValue = 3, info->params[0].step = 1;
  info->params[1].minValue = 3, info->params[1].maxValue = 5, info->params[1].step = 1;
  int row = -1;
  for (int i = 0; i < dlg->List().GetItemCount(); ++i)
    if ((long)dlg->List().GetItemData(i) == ma) row = i;
  ASSERT_GE(row, 0);
  dlg->List().SetCheck(row, TRUE);
  // The run asks whether to download the day data first (yes); the download window does its work.
  // The download window may stay open longer than a step under load.
  openWindowLimitMs = 3 * road::StepLimitMs();
  OnNextDialog([](CDialog&) {});
  ClickMiddle(&dlg->Button(IDOK));
  ASSERT_TRUE(WaitFor([&] { return dlg->IsIdle() && dlg->Result().rows.size() == 1; }, 3 * road::StepLimitMs()))
      << "the test gave no result; messages: " << (boxes.empty() ? "none" : boxes.back());
  openWindowLimitMs = 0;
  EXPECT_EQ("测试完毕!", dlg->Status().GetWindowText());
  EXPECT_EQ("6", dlg->Field(CIndexTestDlg::IDC_TOTAL).GetWindowText());
  EXPECT_EQ("6", dlg->Field(CIndexTestDlg::IDC_DONE).GetWindowText());
  const index_test_row& r = dlg->Result().rows[0];
  ASSERT_TRUE(r.hasBars) << "000001 had no day bars";
  ASSERT_TRUE(r.HasScore()) << "no combination traded";
  char score[32];
  std::snprintf(score, sizeof score, "%3.1f", r.best * 100);
  EXPECT_EQ(score, dlg->List().GetItemText(row, 1));
  EXPECT_EQ(std::to_string(r.wins), dlg->List().GetItemText(row, 2));
  EXPECT_EQ(std::to_string(r.losses), dlg->List().GetItemText(row, 3));
  EXPECT_EQ(IndexTestParamText(r.params, 2), dlg->List().GetItemText(row, 4));
  EXPECT_GE(r.params[0], 2.f);
  EXPECT_LE(r.params[1], 5.f);
  EXPECT_TRUE(dlg->Button(CIndexTestDlg::IDC_EXPORT).IsWindowEnabled());
  // 关闭 closes the test.
  ClickMiddle(&dlg->Button(IDCANCEL));
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CIndexTestDlg>() == nullptr; })) << "关闭 left the test open";
}

}  // namespace
