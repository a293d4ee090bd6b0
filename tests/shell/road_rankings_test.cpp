// The road to the rankings and the radar against the simulator's trading
// day: 报价/综合排名/深证Ａ股 opens the comprehensive ranking window on the
// simulator's lists of Shenzhen shares, the arrow keys walk them and Enter
// opens the chosen share's chart; "87" in the keyboard spirit shows 深沪Ａ股
// in the same window; the cost distribution beside the analysis chart follows
// its cursor. The simulator's clock runs through its day from 10:00.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/panels/cb_unit.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_unit.h"

namespace {

using road::RoadTest;

class RoadRankingsTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60;   // the morning session, whatever the hour of the run
    o.clockRuns = true;        // and the day goes on from there
  }
  CCompRankDlg* Window() const { return OpenWindow<CCompRankDlg>(); }
  CZhsortUnit* Ranking() const { return Window() ? Window()->Unit() : nullptr; }
  // The server's list of the kind shown in slot 0 has rows.
  bool HasServerRows(int listType) const {
    CZhsortUnit* u = Ranking();
    return u && u->listType == listType && u->serverLists[u->itemOrder[0]].count > 1;
  }
};

TEST_F(RoadRankingsTest, TheComprehensiveRankingOpensFromTheMenuAndOpensItsRow) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("报价", "综合排名/深证Ａ股");
  ASSERT_TRUE(WaitFor([&] { return HasServerRows(2); })) << "报价/综合排名/深证Ａ股 showed no server lists";
  ASSERT_TRUE(LastMenuEnabled("综合排名/深证Ａ股"));
  CZhsortUnit* u = Ranking();
  // Every entry of the risers is a Shenzhen security, the list falls.
  const rank_list_record& risers = u->serverLists[0];
  for (int i = 0; i < risers.count; ++i) {
    EXPECT_EQ(0, risers.market[i]) << risers.code[i];
    if (i > 0) {
      EXPECT_GE(risers.value[i - 1], risers.value[i]);
    }
  }
  // Down to the second row of the first list, Enter: its chart.
  AwaitActive(Window());
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return Ranking() && Ranking()->selection == 1; })) << "Down did not move the selection";
  const std::string code(Ranking()->serverLists[Ranking()->itemOrder[0]].code[1]);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "Enter opened " << ActiveKind() << " " << ActiveCode() << ", not " << code;
}

TEST_F(RoadRankingsTest, TheSpiritsEightySevenShowsTheShanghaiAndShenzhenShares) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("87");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return HasServerRows(6); })) << "87 showed no 深沪Ａ股 ranking";
  // The window the spirit's command opened has the keyboard: Down moves its selection.
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Window(); })) << "the ranking is not the active window";
  const int was = Ranking()->selection;
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return Ranking() && Ranking()->selection != was; })) << "Down did not reach the ranking";
  std::set<int> markets;
  const rank_list_record& amounts = Ranking()->serverLists[8];
  for (int i = 0; i < amounts.count; ++i) markets.insert(amounts.market[i]);
  EXPECT_EQ(2u, markets.size()) << "the amount list of 深沪Ａ股 holds both exchanges";
}

// The cost distribution beside the analysis chart: the 筹 tab of the side
// column shows the chips of the charted share at the chart's last bar, and
// the cursor keys move both the chart's cursor and the bar of the chips.
TEST_F(RoadRankingsTest, TheCostDistributionFollowsTheChartsCursor) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
      << "Enter on the first row opened no analysis page";
  ASSERT_TRUE(WaitFor([&] { return ChartBarsDrawn(); })) << "the chart draws no bars";
  auto chips = [&]() -> CCbUnit* {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == CB_UNIT && page->table.units[i]) return dynamic_cast<CCbUnit*>(page->table.units[i]);
    return nullptr;
  };
  CSwitchEx* bar = ActiveChartPage() ? ActiveChartPage()->TabBar(0) : nullptr;
  ASSERT_NE(nullptr, bar) << "the page has no side tab bar";
  ASSERT_TRUE(WaitFor([&] { return bar->GetItemCount() > 7; }));
  RECT r{}, label{};
  ASSERT_TRUE(bar->GetItemRects(7, &r, &label));
  EXPECT_EQ("筹", bar->GetItemText(7));
  Click(bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return chips() && chips()->chips.hasData && chips()->chips.barCount > 100; }))
      << "the 筹 tab shows no cost distribution (" << g_FxtCursorInfo.count << " bars published)";
  const int first = chips()->chips.cursorBar;
  EXPECT_EQ(chips()->chips.barCount - 1, first) << "the chips start at the chart's last bar";
  EXPECT_GT(chips()->chips.maxRow, 0.0);
  // The cursor keys go to the chart, which takes the chips along.
  Click([this] { return ActiveWidget(); }, [this] { return QPoint(ActiveWidget()->width() / 3, 200); });
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return chips() && chips()->chips.cursorBar < first && chips()->chips.cursorBar >= 0; }))
      << "the chips stayed at bar " << (chips() ? chips()->chips.cursorBar : -1);
  EXPECT_EQ(g_FxtCursorInfo.cursorBar, chips()->chips.cursorBar);
  EXPECT_GT(chips()->chips.profitRatio, 0.0);
  EXPECT_LE(chips()->chips.profitRatio, 1.0);
}

}  // namespace
