// The road of a quote grid placed in a custom layout: the grid shows the
// simulator's rows with their quotes, the market menu's 自选股 changes the
// grid's list, and Shift+Enter on a row opens its security outside the page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "pages/com_view2.h"
#include "platform/core/win_types.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;
using road::SteadyMs;

// Writes two layouts and a favourites file into the installation, then drives the terminal by
// menu, mouse and keys. The helpers look up the active page and its first unit afresh on each call
// and give null or an empty list when another kind of page is in front, so the waits can poll them
// while pages change. Each test opens the grid's layout and waits for the grid's first answer
// before it checks rows or sends keys.
class RoadLayoutGridTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/grd.sp", layout);
    WriteFile("Z0002/pad/oth.sp", "[DEAFULTGP]\r\nName=Oth\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n");
    // One digit for the market, then the six-digit code: 1600000 is 600000 in market 1. The codes
    // are deliberately not in ascending order, so the test also shows that the grid keeps the
    // file's order.
    WriteFile("Z0002/blocknew/ZXG.blk", "\r\n0000002\r\n1600000\r\n0000001");
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CHqgridUnit* Grid() const { return Page() ? dynamic_cast<CHqgridUnit*>(Page()->table.units[0]) : nullptr; }
  std::vector<std::string> GridCodes() const {
    std::vector<std::string> out;
    if (const CHqgridUnit* g = Grid())
      for (int i = 0; i < g->rowCount; ++i) out.push_back(CodeOf(g->rows[i]));
    return out;
  }
  // A failed assertion in here ends only this helper, so the tests check the grid again
  // themselves. Two units tell this layout from Oth, which has one.
  void OpenLayout() {
    PickFromMenu("功能", "定制版面/Grd");
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 2; }))
        << "the layout did not open; kind " << ActiveKind();
    // Counted from the page's own load stamp: loaded at 5000, the test goes on from 6100.
    ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= Page()->loadStampMs + 1100; }));
  }
  // Waits until unit 0 is the active one, since the keys sent next are meant for the grid.
  void ClickGrid() {
    Click([this] { return static_cast<QWidget*>(Page()); }, [this] {
      const RECT r = Page() ? Page()->table.unitRects[0] : RECT{};
      return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->activeUnit == 0; }));
  }
  // GPType is the grid's list: 0 here is the listType the first test expects, and 15 is what it
  // later finds saved.
  const std::string layout =
      "[DEAFULTGP]\r\nName=Grd\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
      "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=0\r\nIsContrallUnit=1\r\n"
      "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=40\r\nUnitType=ZST_UNIT\r\n";
};

TEST_F(RoadLayoutGridTest, TheLayoutsGridShowsTheServersRowsAndFollowsTheMenusList) {
  OpenLayout();
  CHqgridUnit* grid = Grid();
  ASSERT_NE(grid, nullptr) << "the layout's grid is not a quote grid";
  // The file's list (上证Ａ股) with the page's quotes.
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AnswersTaken > 0; })) << "the grid got no answer";
  EXPECT_EQ(grid->listType, 0);
  ASSERT_GT(grid->rowCount, 5);
  for (int i = 0; i < 5; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(grid->rows[grid->topRow + i]);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->market, 1) << CodeOf(grid->rows[grid->topRow + i]);
    quote_record q{};
    ASSERT_TRUE(g_StockTable->GetQuote(g_StockTable->GetStockByIndex(grid->rows[grid->topRow + i]), &q));
    EXPECT_GT(q.last, 0) << CodeOf(grid->rows[grid->topRow + i]);
  }
  // 报价 -> 自选股: the layout's grid shows the user's favourites.
  const int answers = grid->m_AnswersTaken;
  PickFromMenu("报价", "自选股");
  const std::vector<std::string> want = {"000002", "600000", "000001"};
  ASSERT_TRUE(WaitFor([&] { return GridCodes() == want; }))
      << "the grid shows " << GridCodes().size() << " rows; kind " << ActiveKind();
  EXPECT_EQ(Grid()->listType, 15);
  EXPECT_EQ(ActiveKind(), "Com2") << "the list changed in the page";
  // Measured against the count read before the menu pick: with 3 answers then, a fourth must come.
  ASSERT_TRUE(WaitFor([&] { return Grid()->m_AnswersTaken > answers; })) << "the new list got no quotes";
  // Leaving the layout keeps the grid's list in its file; back on it, the grid shows it again.
  PickFromMenu("功能", "定制版面/Oth");
  // The file is read only once the other page is up, because leaving the layout is what writes the
  // list.
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 1; })) << "the other layout did not open";
  const std::string file = ReadFile("Z0002/pad/grd.sp");
  EXPECT_NE(file.find("GPType=15"), std::string::npos) << file;
  EXPECT_NE(file.find("BlockFlag=-1"), std::string::npos) << file;
  OpenLayout();
  ASSERT_TRUE(WaitFor([&] { return GridCodes() == want; })) << "the grid came back with " << GridCodes().size() << " rows";
}

TEST_F(RoadLayoutGridTest, ShiftEnterOpensTheRowsSecurityOutsideThePage) {
  OpenLayout();
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AnswersTaken > 0 && Grid()->rowCount > 3; }));
  const int group = Page()->groupStock[0];
  ClickGrid();
  // Home first, so that the row reached doesn't depend on where the click landed.
  Key(Qt::Key_Home);
  Key(Qt::Key_Down);
  ASSERT_TRUE(Idle());
  const int row = Grid()->GetCurStock();
  ASSERT_GE(row, 0);
  // Row, code and page are taken before Shift+Enter, because afterwards the chart page is the
  // active one and Grid() no longer reaches this grid.
  const std::string code = CodeOf(row);
  CComView2* page = Page();
  KeyAsKeyboard(Qt::Key_Return, Qt::ShiftModifier);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Shift+Enter opened nothing; active " << ActiveKind();
  EXPECT_EQ(ActiveCode(), code);
  EXPECT_EQ(page->groupStock[0], group) << "the page's group keeps its security";
}

}  // namespace
