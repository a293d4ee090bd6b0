// The related-securities panel on the right of the quote view: shown and
// hidden by the grid's list (4065), 380 pixels wide beside a narrower grid,
// following the grid's current security on its 100 ms tick, taking the
// presses beside the grid and its own scroll bar's notices.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>

#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "net/group_config.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"
#include "units/panels/glhq_unit.h"

namespace {

void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class GridPanel : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  void SetUp() override {
    InstallQtDispatcher();
    ClearGroupConfig();
    // Region 1 holds the two banks, so the panel has a list to show.
    market.Table()->GetStockByIndex(market.Number("000001", 0))->region = 1;
    market.Table()->GetStockByIndex(market.Number("600000", 1))->region = 1;
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    grid().SwitchList(-1, 6, 0, 0, 0);
    PumpPosted();
  }
  void TearDown() override {
    view->SendMessage(UM_GRID_RIGHT_PANEL, 0, 0);
    view.reset();
  }
  CHqgridUnit& grid() { return *view->Grid(); }
  CGlhqUnit& panel() { return *view->RelatedPanel(); }
};

TEST_F(GridPanel, ShownBesideANarrowerGridAndHiddenAgain) {
  EXPECT_FALSE(view->RightPanelShown());
  grid_view_layout l = view->ComputeLayout(900, 400);
  EXPECT_TRUE(Same(l.grid, RECT{0, 0, 900, 400}));
  EXPECT_TRUE(Same(l.panel, RECT{}));
  view->SendMessage(UM_GRID_RIGHT_PANEL, 1, 0);
  EXPECT_TRUE(view->RightPanelShown());
  l = view->ComputeLayout(900, 400);
  EXPECT_TRUE(Same(l.grid, RECT{0, 0, 520, 400}));
  EXPECT_TRUE(Same(l.panel, RECT{520, 0, 900, 400}));
  EXPECT_TRUE(Same(panel().rect, RECT{520, 0, 900, 400}));
  EXPECT_EQ(grid().rect.right, 520);
  ASSERT_NE(panel().ScrollBar(), nullptr);
  EXPECT_FALSE(panel().ScrollBar()->isHidden());
  EXPECT_EQ(panel().ScrollBar()->geometry(), QRect(885, 0, 15, 400));
  // In the side panel there is no tab bar.
  EXPECT_TRUE(panel().TabBar()->isHidden());
  view->SendMessage(UM_GRID_RIGHT_PANEL, 0, 0);
  EXPECT_FALSE(view->RightPanelShown());
  EXPECT_EQ(grid().rect.right, 900);
  EXPECT_TRUE(panel().ScrollBar()->isHidden());
}

TEST_F(GridPanel, TheListDecidesThePanel) {
  grid().SwitchList(-1, 20, 0, 0, 0);   // the local instruments
  PumpPosted();
  EXPECT_TRUE(view->RightPanelShown());
  grid().SwitchList(-1, 6, 0, 0, 0);
  PumpPosted();
  EXPECT_FALSE(view->RightPanelShown());
}

TEST_F(GridPanel, ThePanelFollowsTheGridsCurrentSecurity) {
  view->SendMessage(UM_GRID_RIGHT_PANEL, 1, 0);
  ASSERT_GT(grid().rowCount, 1);
  grid().curRow = 0;
  view->SendMessage(WM_TIMER, 30584, 0);
  EXPECT_EQ(panel().stockNo, grid().GetCurStock());
  grid().curRow = 1;
  view->SendMessage(WM_TIMER, 30584, 0);
  EXPECT_EQ(panel().stockNo, grid().GetCurStock());
  EXPECT_GE(panel().tabCount, 1);   // the request built its tabs
  // Hidden, it is left alone.
  view->SendMessage(UM_GRID_RIGHT_PANEL, 0, 0);
  const int before = panel().stockNo;
  grid().curRow = 0;
  view->SendMessage(WM_TIMER, 30584, 0);
  EXPECT_EQ(panel().stockNo, before);
}

TEST_F(GridPanel, PressesBesideTheGridAndItsScrollBarGoToThePanel) {
  view->SendMessage(UM_GRID_RIGHT_PANEL, 1, 0);
  grid().curRow = 0;
  const int first = market.Number("000001", 0);
  for (int r = 0; r < grid().rowCount; ++r)
    if (grid().rows[r] == first) grid().curRow = r;
  view->SendMessage(WM_TIMER, 30584, 0);
  panel().ProcessMsg(UM_GLHQ_SELECT_TAB, 1, 0);   // the region: the two banks
  ASSERT_EQ(panel().listCount, 2);
  view->Invalidate();
  view->UpdateWindow();
  const int gridRow = grid().curRow;
  const int y = panel().rect.top + panel().headerHeight + panel().rowHeight + panel().rowHeight / 2;
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, y));
  EXPECT_EQ(panel().selectedRow, 1);
  EXPECT_EQ(grid().curRow, gridRow);
  view->SendMessage(UM_VSCROLLBAR, 1, 1);
  EXPECT_EQ(panel().topRow, 1);
}

}  // namespace
