// The road of a custom layout in use: Enter on its ranking list shows the
// row's security in the chart of the group, Shift+Enter goes to its grid;
// "-" starts the auto paging, which steps the group's security on its timer;
// and a lightning chart's cross-hair minute, on Enter, scrolls the trade list
// beside it (the page passes it on).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "pages/com_view2.h"
#include "platform/core/msgbox.h"
#include "platform/core/win_types.h"
#include "tests/support/road_fixture.h"
#include "units/panels/tick_unit.h"
#include "units/panels/tickzst_unit.h"

namespace {

using road::RoadTest;
using road::SteadyMs;

class RoadLayout2Test : public RoadTest {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/pad/pg.sp", layout); }
  std::string UserIniLines() const override { return "AutoPageTime=4\r\n"; }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  int StockIn(int slot) const {
    CComView2* p = Page();
    return p && p->table.units[slot] ? (int)(std::int16_t)p->table.units[slot]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0) : -1;
  }
  QPoint Middle(int slot) const {
    const RECT r = Page() ? Page()->table.unitRects[slot] : RECT{};
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void ClickUnit(int slot) {
    Click([this] { return static_cast<QWidget*>(Page()); }, [this, slot] { return Middle(slot); });
  }
  // Opens the layout and waits out the second in which a new layout takes no security.
  void OpenLayout(int units) {
    PickFromMenu("功能", "定制版面/Pg");
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == units; }))
        << "the layout did not open; kind " << ActiveKind();
    ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= Page()->loadStampMs + 1100; }));
  }
  std::string layout =
      "[DEAFULTGP]\r\nName=Pg\r\nCmdNum=1\r\nUnitNum=4\r\nGPSetCode_Code1=1_600000\r\n"
      "[STEP0]\r\nUnitType=ZHSORT_UNIT\r\nIsContrallUnit=1\r\n"
      "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=55\r\nUnitType=ZST_UNIT\r\n"
      "[STEP2]\r\nSplitWhich=1\r\nHowToSplit=-1\r\nSplitRatio=40\r\nUnitType=HQ_UNIT\r\n"
      "[STEP3]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=40\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_AG\r\n";
};

// The ranking list controls its group: Enter shows its row's security in the
// chart and the panel of the group. Shift+Enter is the grid's "open outside
// the page": it goes to the layout's grid, which opens its row's security in
// a chart page, and leaves the group as it was.
TEST_F(RoadLayout2Test, EnterShowsTheListsRowInItsGroupAndShiftEnterGoesToTheGrid) {
  OpenLayout(4);
  CHqgridUnit* grid = dynamic_cast<CHqgridUnit*>(Page()->table.units[3]);
  ASSERT_TRUE(WaitFor([&] { return StockIn(0) >= 0 && StockIn(0) != Page()->groupStock[0]; }))
      << "the ranking shows no rows";
  ClickUnit(0);
  ASSERT_TRUE(WaitFor([&] { return Page()->activeUnit == 0; }));
  Key(Qt::Key_Down);
  ASSERT_TRUE(Idle());
  const int row = StockIn(0);
  ASSERT_GE(row, 0);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Page() && StockIn(1) == row; }))
      << "Enter on the ranking left the chart on " << CodeOf(StockIn(1)) << ", not " << CodeOf(row);
  EXPECT_EQ(StockIn(2), row) << "the quote panel of the group follows";
  EXPECT_EQ(Page()->groupStock[0], row);
  // Shift+Enter on the grid.
  ASSERT_NE(grid, nullptr);
  ClickUnit(3);
  ASSERT_TRUE(WaitFor([&] { return Page()->activeUnit == 3; }));
  ASSERT_TRUE(WaitFor([&] { return grid->GetCurStock() >= 0; })) << "the grid shows no rows: " << grid->rowCount << " rows, row " << grid->curRow << ", list " << grid->listType;
  const std::string gridRow = CodeOf(grid->GetCurStock());
  CComView2* page = Page();
  KeyAsKeyboard(Qt::Key_Return, Qt::ShiftModifier);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Shift+Enter did not reach the grid";
  EXPECT_EQ(ActiveCode(), gridRow);
  EXPECT_EQ(page->groupStock[0], row);
}

TEST_F(RoadLayout2Test, TheMinusKeyStartsTheAutoPagingThatStepsTheGroup) {
  OpenLayout(4);
  ClickUnit(1);
  ASSERT_TRUE(WaitFor([&] { return Page()->activeUnit == 1; }));
  const int first = Page()->groupStock[0];
  ASSERT_EQ(StockIn(1), first);
  boxAnswers.push_back(IDOK);
  Type("-");
  ASSERT_TRUE(WaitFor([&] { return Page()->autoPage == 1; })) << "no auto paging; boxes " << boxes.size();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "您确认自动换页吗?");
  ASSERT_TRUE(WaitFor([&] { return Page()->groupStock[0] != first; }, 20000)) << "the timer never stepped the group";
  const int next = Page()->groupStock[0];
  EXPECT_EQ(next, first + 1);
  EXPECT_EQ(StockIn(1), next) << "the chart follows its group";
  EXPECT_EQ(StockIn(2), next);
  EXPECT_EQ(StockIn(0) >= 0, true) << "the ranking keeps its lists";
  // "-" again stops it.
  Type("-");
  ASSERT_TRUE(WaitFor([&] { return Page()->autoPage == 0; }));
}

class RoadLayoutLightningTest : public RoadLayout2Test {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.premium = 1;
    layout =
        "[DEAFULTGP]\r\nName=Pg\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
        "[STEP0]\r\nUnitType=TICKZST_UNIT\r\n"
        "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=30\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_SMALL\r\n";
  }
  CTickzstUnit* Chart() const { return Page() ? dynamic_cast<CTickzstUnit*>(Page()->table.units[0]) : nullptr; }
  CTickUnit* Trades() const { return Page() ? dynamic_cast<CTickUnit*>(Page()->table.units[1]) : nullptr; }
};

TEST_F(RoadLayoutLightningTest, EnterOnTheCrossHairScrollsTheTradeListToItsMinute) {
  OpenLayout(2);
  ASSERT_NE(Chart(), nullptr);
  ASSERT_NE(Trades(), nullptr);
  EXPECT_EQ(Chart()->quoteRequests, 1) << "the chart asks for its own quote first in a layout";
  ASSERT_TRUE(WaitFor([&] { return Chart()->todayComplete && Trades()->visibleCount > 0; }))
      << "the day's trades did not come";
  ClickUnit(0);
  ASSERT_TRUE(WaitFor([&] { return Page()->activeUnit == 0; }));
  // The cross-hair from the first point to the first trade of the day.
  Key(Qt::Key_Right);
  ASSERT_TRUE(WaitFor([&] { return Chart()->cursorOn == 1; }));
  for (int i = 0; i < 20; ++i) {
    const CTickzstUnit* c = Chart();
    if (c->cursorIndex >= 0 && c->cursorIndex < (int)c->shown.size() && c->shown[(size_t)c->cursorIndex].trade >= 0) break;
    Key(Qt::Key_Right);
    ASSERT_TRUE(Idle());
  }
  const CTickzstUnit* c = Chart();
  ASSERT_GE(c->shown[(size_t)c->cursorIndex].trade, 0);
  const int minute = c->shown[(size_t)c->cursorIndex].minute;
  const int newest = Trades()->lastShown;
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    const CTickUnit* t = Trades();
    if (!t || t->lastShown < 0 || t->lastShown >= t->visibleCount) return false;
    const int from = std::max(0, t->lastShown - std::max(1, t->pageSize) + 1);
    for (int k = from; k <= t->lastShown; ++k)
      if (t->buffer[(size_t)k].time == minute) return true;
    return false;
  })) << "the trade list did not scroll to " << minute << " (last shown " << Trades()->lastShown << ", was " << newest << ")";
  EXPECT_EQ(ActiveKind(), "Com2") << "Enter in a layout stays on the layout";
}

}  // namespace
