// The custom screening as a trader uses it in trading hours: 功能/定制选股,
// the " 行情" tab, the item 涨幅, "大于 2", 执行选股. What it selects is
// worked out again from the quotes the grid shows: every security of the
// scope whose rise over the previous close is above 2 per cent.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTableView>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "formula/custom_xg_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// Drives the screening dialog by clicks and keys until one condition is recorded and the run has
// ended, then applies the same rule by hand to the securities of the dialog's own scope, with
// prices read from g_StockTable. Disagreements are collected and reported together, and last the
// grid's list is compared with the dialog's results.
class RoadCustomCountTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.clockMinute = 10 * 60 + 30; }   // the clock stands
};

TEST_F(RoadCustomCountTest, TheRiseAboveTwoPercentMatchesTheQuotes) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "定制选股");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CCustomXgDlg>() != nullptr; })) << "功能/定制选股 opened no dialog";
  CCustomXgDlg* dlg = OpenWindow<CCustomXgDlg>();
  // findChild searches descendants only, so the cast below covers a control whose widget is itself
  // the tab bar.
  QTabBar* tabs = dlg->Tabs().GetWidget()->findChild<QTabBar*>();
  if (!tabs) tabs = qobject_cast<QTabBar*>(dlg->Tabs().GetWidget());
  ASSERT_NE(nullptr, tabs);
  Click(tabs, tabs->tabRect(1).center());
  int row = -1;
  ASSERT_TRUE(WaitFor([&] {
    for (int i = 0; i < dlg->Items().GetItemCount(); ++i)
      if (dlg->Items().GetItemText(i, 0) == "涨幅") row = i;
    return row >= 0;
  })) << "the quote tab lists no 涨幅";
  QTableView* table = dlg->Items().GetView();
  ASSERT_NE(nullptr, table);
  Click(table->viewport(), table->visualRect(table->model()->index(row, 0)).center());
  // Registered before the click on IDC_ADD, so that the handler is in place when the condition
  // dialog opens.
  OnNextDialog([&](CDialog& d) {
    auto* c = dynamic_cast<CCustomConditionDlg*>(&d);
    if (!c) return;
    ClickMiddle(c->Value().GetWidget());
    Type("2");
    Key(Qt::Key_Return);   // 加入条件
  });
  ClickMiddle(&dlg->Button(CCustomXgDlg::IDC_ADD));
  ASSERT_TRUE(WaitFor([&] { return dlg->Conditions().records.size() == 1; }))
      << "加入条件 added no condition; dialogs " << DialogsSeen();
  ClickMiddle(&dlg->Button(CCustomXgDlg::IDC_RUN));
  // IsRunning() is also false before a run begins, so the slash in the result text is required
  // too.
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsRunning() && dlg->SelectedText().GetWindowText().find('/') != std::string::npos; }, 3 * road::StepLimitMs()))
      << "the run did not finish; messages: " << (boxes.empty() ? "none" : boxes.back());
  const std::set<std::int16_t> found(dlg->Results().begin(), dlg->Results().end());

  const std::vector<scope_entry>& sc = dlg->Scope();
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(sc.data(), (int)sc.size(), scope.data(), 6000);
  ASSERT_GT(n, 0);
  scope.resize((std::size_t)n);
  int byHand = 0;
  std::vector<std::string> wrong;
  for (std::int16_t no : scope) {
    const security_record* s = g_StockTable->GetStockByIndex(no);
    quote_record q{};
    // Without a record or quote there is no verdict, even if the run selected the security.
    if (!s || !g_StockTable->GetQuote(s, &q)) continue;
    const double p = q.prev_close;
    if (!(q.prev_close > 0.0001f)) continue;
    // With a previous close of 10.00, a last price of 10.25 gives 2.5 and is wanted, while 10.20
    // gives about 2.0 and is skipped below. A last price of zero counts as no change.
    const double rise = q.last >= 0.0001f ? ((double)q.last - p) / p * 100.0 : 0.0;
    if (std::fabs(rise - 2.0) < 1e-3) continue;   // too close to call in single precision
    const bool want = rise > 2.0;
    byHand += want ? 1 : 0;
    if (want != (found.count(no) == 1)) wrong.push_back(CodeOf(no) + (want ? " missed" : " selected wrongly"));
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " verdicts differ from the quotes, first "
                             << (wrong.empty() ? std::string() : wrong[0]) << "; by hand " << byHand << ", the run "
                             << found.size();
  // If nothing rose enough, an empty result would agree with every quote and prove nothing.
  EXPECT_GT(byHand, 0);
  // The grid shows what was found.
  std::vector<std::string> codes;
  // Taken from Results() and not from the set, which would sort by number: the comparison with the
  // grid checks order too.
  for (std::int16_t no : dlg->Results()) codes.push_back(CodeOf(no));
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && ActiveList() == codes; }))
      << "the grid shows " << ActiveList().size() << " of " << codes.size();
}

}  // namespace
