// Dialog 336 "选择排序指标": the formulas of the technical group with their
// Chinese names, the chosen formula's output lines and parameters, and OK
// storing the formula and the typed values into the edited sort indicator.
#include "grid/sort_index_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "grid/history_report.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Drives the sort indicator dialog without a modal loop: it picks a formula row, types a
// parameter, calls OnOK and looks at what arrived. The values land in two places, the process-wide
// indicator arrays and the engine's own parameter table, so both have to be put back. The fixture
// saves and restores the arrays, their names, the count and the edited index; the test itself
// restores the engine's value.
class SortIndexDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
    keptCount = g_SortIndicatorCount;
    keptEdit = g_SortIndicatorEdit;
    for (int i = 0; i < 4; ++i) {
      kept[i] = g_SortIndicators[i];
      keptNames[i] = g_SortIndicatorNames[i];
    }
  }
  void TearDown() override {
    g_SortIndicatorCount = keptCount;
    g_SortIndicatorEdit = keptEdit;
    for (int i = 0; i < 4; ++i) {
      g_SortIndicators[i] = kept[i];
      g_SortIndicatorNames[i] = keptNames[i];
    }
    SetMessageBoxBackend(nullptr);
  }
  ScreenMarket market{60};
  int keptCount = 1, keptEdit = 0;
  sort_indicator kept[4];
  std::string keptNames[4];
};

TEST_F(SortIndexDlgTest, TheChosenFormulaAndItsValuesGoToTheEditedIndicator) {
  ASSERT_NE(g_CalcInterface, nullptr);
  const int count = (int)g_CalcInterface->GetIndexNum(0);
  ASSERT_GT(count, 2);
  g_SortIndicatorCount = 1;
  g_SortIndicators[0].formula = 0;
  // The edited index equals the count of 1, one past the last indicator in use, so OK has to
  // append and raise the count to 2.
  g_SortIndicatorEdit = 1;   // a second indicator
  CSortIndexDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(dlg.GetWindowText(), "选择排序指标");
  ASSERT_EQ(dlg.Formulas().GetItemCount(), count);
  EXPECT_EQ(dlg.SelectedRow(), 0);
  // A formula with parameters: its name, Chinese name and output lines.
  int row = -1;
  // The row < 0 condition stops at the first formula with both a parameter and an output line; the
  // checks below read params[0].
  for (int i = 0; i < count && row < 0; ++i) {
    const tag_INDEXINFO* ii = g_CalcInterface->GetIndexInfo(0, i);
    if (ii && ii->paramCount >= 1 && ii->lineCount >= 1) row = i;
  }
  ASSERT_GE(row, 0);
  tag_INDEXINFO* ii = g_CalcInterface->GetIndexInfo(0, row);
  EXPECT_EQ(dlg.Formulas().GetItemText(row, 0), GbkToUtf8(std::string(ii->name, strnlen(ii->name, sizeof ii->name))));
  EXPECT_EQ(dlg.Formulas().GetItemText(row, 1), GbkToUtf8(std::string(ii->desc, strnlen(ii->desc, sizeof ii->desc))));
  dlg.Formulas().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  dlg.SelectRow(row);
  EXPECT_EQ(dlg.Lines().GetCount(), (int)ii->lineCount);
  EXPECT_TRUE(dlg.OkButton().IsWindowEnabled());
  ASSERT_NE(dlg.Panel(), nullptr);
  // Read before OnOK, which overwrites this slot in the engine with the typed 7.
  const float keep = ii->params[0].value[ZeltarPeriodSlot(4)];
  dlg.Panel()->Edit(0).SetWindowText("7");
  dlg.OnOK();
  EXPECT_EQ(g_SortIndicatorCount, 2);
  EXPECT_EQ(g_SortIndicators[1].formula, row);
  EXPECT_EQ(g_SortIndicators[1].period, 4);
  EXPECT_EQ(g_SortIndicators[1].params[0], 7);
  // The stored name keeps the engine's bytes, while the list above shows them converted from GBK.
  // strnlen bounds the read in case a name fills its field with no terminator.
  EXPECT_EQ(g_SortIndicatorNames[1], std::string(ii->name, strnlen(ii->name, sizeof ii->name)));
  const float written = ii->params[0].value[ZeltarPeriodSlot(4)];
  EXPECT_EQ(written, 7.f);   // the engine computes the report with it
  ii->params[0].value[ZeltarPeriodSlot(4)] = keep;
}

}  // namespace
