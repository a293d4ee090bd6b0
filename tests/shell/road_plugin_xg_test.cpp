// The road through a plug-in screening: 功能/插件选股 lists the sample
// plug-in of the program's plugin folder with its two parameters; the run
// (the day data fetched first) asks the plug-in about every security of the
// scope, and what it selected is checked against its rule worked out by
// hand (a code ending below 5 with at least 10 local day bars); the grid
// then shows the condition-stock block with those securities.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QTableView>

#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/plugin_xg_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadPluginXgTest : public RoadTest {};

TEST_F(RoadPluginXgTest, TheSamplePlugInSelectsByItsRule) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "插件选股");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CPluginXgDlg>() != nullptr; })) << "功能/插件选股 opened no dialog";
  CPluginXgDlg* dlg = OpenWindow<CPluginXgDlg>();
  ASSERT_TRUE(WaitFor([&] { return !dlg->Plugins().empty(); })) << "no plug-in listed from " << PluginFolder();
  int sample = -1;
  for (std::size_t i = 0; i < dlg->Plugins().size(); ++i)
    if (std::string(dlg->Plugins()[i].info.name) == "Tail digit") sample = (int)i;
  ASSERT_GE(sample, 0) << "the sample plug-in is not listed";
  // The user clicks its line: its parameters come up with their defaults.
  QTableView* view = dlg->PluginList().GetView();
  ASSERT_NE(nullptr, view);
  const QRect item = view->visualRect(view->model()->index(sample, 0));
  Click(view->viewport(), item.center());
  ASSERT_TRUE(WaitFor([&] { return dlg->Selected() == sample; })) << "the click chose " << dlg->Selected();
  EXPECT_EQ("Bars", dlg->ParamLabel(0).GetWindowText());
  EXPECT_EQ("10", dlg->ParamEdit(0).GetWindowText());
  EXPECT_EQ("5", dlg->ParamEdit(1).GetWindowText());
  OnNextDialog([](CDialog&) {});   // the day data's download
  openWindowLimitMs = 3 * road::StepLimitMs();
  ClickMiddle(&dlg->Button(CPluginXgDlg::IDC_RUN));
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsRunning() && dlg->Status().GetWindowText() == "选股完毕."; }, 3 * road::StepLimitMs()))
      << "the run did not finish; status " << dlg->Status().GetWindowText() << "; messages "
      << (boxes.empty() ? "none" : boxes.back());
  openWindowLimitMs = 0;

  const std::vector<scope_entry>& sc = dlg->Scope();
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(sc.data(), (int)sc.size(), scope.data(), 6000);
  ASSERT_GT(n, 0);
  scope.resize((std::size_t)n);
  std::set<std::int16_t> byHand;
  for (std::int16_t no : scope) {
    const security_record* s = g_StockTable->GetStockByIndex(no);
    if (!s) continue;
    const std::string code = CodeOf(no);
    if (code.empty() || code.back() < '0' || code.back() > '4') continue;
    std::vector<bar_record> bars(4000);
    const int got = g_StockTable->ReadBars(s, bars.data(), (int)bars.size(), PeriodFromCommandIndex(5), nullptr, nullptr, 1);
    if (got >= 10) byHand.insert(no);
  }
  const std::set<std::int16_t> found(dlg->Results().begin(), dlg->Results().end());
  EXPECT_FALSE(byHand.empty());
  EXPECT_EQ(byHand.size(), found.size());
  std::vector<std::string> wrong;
  for (std::int16_t no : byHand)
    if (!found.count(no)) wrong.push_back(CodeOf(no) + " missed");
  for (std::int16_t no : found)
    if (!byHand.count(no)) wrong.push_back(CodeOf(no) + " selected wrongly");
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " differ, first " << (wrong.empty() ? "" : wrong[0]);
  // The grid shows what was selected.
  ASSERT_TRUE(WaitFor([&] { return ActiveList().size() == found.size(); }))
      << "the grid shows " << ActiveList().size() << " rows, the run selected " << found.size();
  for (const std::string& code : ActiveList()) {
    ASSERT_FALSE(code.empty());
    EXPECT_LT(code.back(), '5') << code;
  }
}

}  // namespace
