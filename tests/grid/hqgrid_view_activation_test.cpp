// The quote view brought to the front and told that lists changed: message
// 4054 re-reads an unsorted sector or favourites list only while the
// program-wide flag is up (and lowers it), every activation posts it; a
// view that is not the last one made asks for its quotes at once unless a
// command brings it up to give it a list; and the grid's Hong Kong share
// column, where a double click shows the paired share.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/state/sort_state.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "net/hq_connection.h"
#include "pages/list_unit_msgs.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/relation_file.h"
#include "tests/support/sample_market.h"

namespace {

class GridViewActivation : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    g_BlockListsChanged = 0;
    for (const char* code : {"000001", "000568", "600000"}) {
      const int n = market.Number(code, code[0] == '6' ? 1 : 0);
      ASSERT_GE(n, 0) << code;
      favourites.push_back((std::int16_t)n);
    }
    ASSERT_EQ(1, WriteBlockFile(0, favourites.data(), (int)favourites.size()));
    view = MakeView();
  }
  void TearDown() override {
    views.clear();
    view.reset();
    g_BlockListsChanged = 0;
    g_GridRequeryOnActivate = 1;
    g_HqConnection = nullptr;
  }
  std::unique_ptr<CHqgridView> MakeView() {
    auto v = std::make_unique<CHqgridView>();
    v->resize(900, 400);
    EXPECT_TRUE(v->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    v->OnInitialUpdate();
    v->Grid()->SwitchList(-1, 15, 0, 0, 0);   // the favourites
    return v;
  }
  void AddFavourite(const char* code, int mkt) {
    const int n = market.Number(code, mkt);
    ASSERT_GE(n, 0) << code;
    favourites.push_back((std::int16_t)n);
    ASSERT_EQ(1, WriteBlockFile(0, favourites.data(), (int)favourites.size()));
  }
  static void Drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  kvtest::SampleMarket market;
  std::vector<std::int16_t> favourites;
  std::unique_ptr<CHqgridView> view;
  std::vector<std::unique_ptr<CHqgridView>> views;
};

// 4054: with the flag up a list of members is read again and the flag
// lowered; with the flag down the rows stay as they are. A list sorted by a
// column is read again too and keeps its sort column.
TEST_F(GridViewActivation, ChangedListsAreReadAgainOnlyWhileTheFlagIsUp) {
  CHqgridUnit& grid = *view->Grid();
  ASSERT_EQ(grid.rowCount, 3);
  AddFavourite("000839", 0);
  view->SendMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
  EXPECT_EQ(grid.rowCount, 3) << "read again without the flag";
  g_BlockListsChanged = 1;
  view->SendMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
  EXPECT_EQ(g_BlockListsChanged, 0);
  EXPECT_EQ(grid.rowCount, 4) << "the new favourite is not shown";
  // Sorted by a column the list shows the new member and stays sorted.
  grid.m_SortIndex = 2;
  AddFavourite("600839", 1);
  g_BlockListsChanged = 1;
  view->SendMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
  EXPECT_EQ(g_BlockListsChanged, 0);
  EXPECT_EQ(grid.rowCount, 5) << "the new favourite is not shown in the sorted list";
  EXPECT_EQ(grid.m_SortIndex, 2) << "the list lost its sort column";
}

// Every activation posts 4054 to the view: a list changed while another
// page was in front shows its new member when the quote page comes back.
TEST_F(GridViewActivation, ActivationReadsAChangedListAgain) {
  CHqgridUnit& grid = *view->Grid();
  AddFavourite("000839", 0);
  g_BlockListsChanged = 1;
  view->SendMessage(WM_SETFOCUS, 0, 0);
  Drain();
  EXPECT_EQ(g_BlockListsChanged, 0);
  EXPECT_EQ(grid.rowCount, 4);
}

// A view other than the last one made, brought to the front, drops the
// connections' held requests and asks for its quotes now; the last one made
// does not, nor one that a command brings up to give it a list.
TEST_F(GridViewActivation, AnEarlierViewAsksAgainUnlessACommandBringsItUp) {
  CHqConnection conn(0);
  g_HqConnection = &conn;
  views.push_back(MakeView());   // made after `view`: now the last one
  CHqgridView* last = views.back().get();
  struct activation_case {
    CHqgridView* v;
    int requery;   // g_GridRequeryOnActivate during the activation
    int heldAfter;
  };
  const activation_case cases[] = {{view.get(), 1, 0}, {last, 1, 1}, {view.get(), 0, 1}};
  for (const activation_case& c : cases) {
    conn.SetHoldState(1);
    g_GridRequeryOnActivate = c.requery;
    c.v->ActivateFrame();
    g_GridRequeryOnActivate = 1;
    c.v->SendMessage(WM_SETFOCUS, 0, 0);
    Drain();
    EXPECT_EQ(conn.GetHoldState(), c.heldAfter) << (c.v == last ? "last" : "earlier") << " requery " << c.requery;
  }
  // The quiet one is quiet once: brought up again it asks.
  conn.SetHoldState(1);
  view->SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(conn.GetHoldState(), 0);
}

// The Hong Kong share column of the A+H list: a point on it gives the share
// paired with the current row (-1 when the row has none); a point left of
// it, on the header, or outside the A+H list gives -2.
TEST(GridViewHongKongColumn, TheHongKongColumnGivesThePairedShare) {
  InstallQtDispatcher();
  kvtest::SampleMarket withDs(0, true);
  const std::string file = kvtest::AhRelationFile();
  withDs.Dir().Write("hq_cache/relation.dat", file);
  const int a = withDs.Number("600000", 1), other = withDs.Number("000001", 0);
  security_record* h = withDs.Table()->FindDsStock(31, "00700");
  ASSERT_GE(a, 0);
  ASSERT_NE(h, nullptr);
  const int hNumber = withDs.Table()->FindIndex(h->code, h->market);

  auto v = std::make_unique<CHqgridView>();
  v->resize(900, 400);
  ASSERT_TRUE(v->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
  CHqgridUnit& grid = *v->Grid();
  grid.SwitchList(-1, 19, 0, 0, 0);
  ASSERT_EQ(grid.m_AhMode, 1);
  grid.rows[0] = (std::int16_t)a;
  grid.rows[1] = (std::int16_t)other;
  grid.rowCount = 2;
  grid.curRow = 0;
  int hColumn = -1, hx = 0, firstX = 0;
  for (int c = 0; c < grid.ColumnCount() && hColumn < 0; ++c) {
    int w = 0;
    const int x = grid.GetColumnX(c, &w) + grid.GetRect().left;
    if (c == grid.frozenColumns) firstX = x;
    if (w > 0 && grid.ColumnIdAt(c) > 129) {
      hColumn = c;
      hx = x + w / 2;
    }
  }
  ASSERT_GE(hColumn, 0) << "no Hong Kong share column shown";
  const RECT gr = grid.GetRect();
  const int rowY = gr.top + grid.FirstDataRowY() + grid.rowHeight / 2;
  auto at = [&](int x, int y) { return (int)grid.ProcessMsg(UM_UNIT_EXT_COLUMN_STOCK, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(at(hx, rowY), hNumber);
  EXPECT_EQ(at(firstX, rowY), -2) << "left of the Hong Kong columns";
  EXPECT_EQ(at(hx, gr.top + 1), -2) << "on the header";
  grid.curRow = 1;
  EXPECT_EQ(at(hx, rowY), -1) << "a row without a Hong Kong share";
  grid.m_AhMode = 0;
  EXPECT_EQ(at(hx, rowY), -2) << "not the A+H list";
}

}  // namespace
