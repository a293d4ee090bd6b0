// The road to the rankings and the radar against the simulator's trading
// day: 报价/综合排名/深证Ａ股 opens the comprehensive ranking window on the
// simulator's lists of Shenzhen shares, the arrow keys walk them and Enter
// opens the chosen share's chart; "87" in the keyboard spirit shows 深沪Ａ股
// in the same window. The simulator's clock runs through its day from 10:00.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/stock_table.h"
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
  std::set<int> markets;
  const rank_list_record& amounts = Ranking()->serverLists[8];
  for (int i = 0; i < amounts.count; ++i) markets.insert(amounts.market[i]);
  EXPECT_EQ(2u, markets.size()) << "the amount list of 深沪Ａ股 holds both exchanges";
}

}  // namespace
