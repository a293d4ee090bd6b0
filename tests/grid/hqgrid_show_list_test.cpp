// Message 9001 to the quote grid view: the sector, the favourites or the
// condition stocks shown with the given security current, and the first tab
// of the tab bar selected (the tab of the list before does not stay lit).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "platform/core/gbk.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// Keeps the market fixture declared before the view, so the stock table the view reads outlives
// it; TearDown also drops the view before clearing the global tab list.
class GridShowList : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  void SetUp() override {
    InstallQtDispatcher();
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    // Starts on list 6, which no case below expects, so a message that changes nothing fails the
    // type check.
    view->Grid()->SwitchList(-1, 6, 0, 0, 0);
  }
  void TearDown() override {
    view.reset();
    g_GridTabs.clear();
  }
  CHqgridUnit& grid() { return *view->Grid(); }
  std::string CurrentCode() {
    // A negative stock number means no current row and gives an empty string, which matches no
    // expected code.
    const int n = grid().GetCurStock();
    const security_record* s = n >= 0 ? g_StockTable->GetStockByIndex(n) : nullptr;
    return s ? std::string(s->code) : "";
  }
};

TEST_F(GridShowList, ASectorWithASecurityShowsItCurrentUnderTheFirstTab) {
  const int pf = market.Number("600000", 1), gs = market.Number("601398", 1);
  for (int n : {pf, gs}) g_StockTable->GetStockByIndex(n)->region = 3;
  CSwitchEx* tabs = grid().TabBar();
  ASSERT_NE(nullptr, tabs);
  g_GridTabs.clear();
  AddDefaultGridTabs(g_GridTabs, 0);
  for (std::size_t i = 0; i < g_GridTabs.size(); ++i)
    tabs->InsertItem((int)i, GbkToUtf8(g_GridTabs[i].caption).c_str(), WM_COMMAND, g_GridTabs[i].command, 0, 0, 0);
  tabs->SetCurSel(1);
  // Proves a second tab exists; otherwise the later check for tab 0 could pass without any change.
  ASSERT_EQ(1, tabs->GetCurSel());
  struct row {
    int wp;
    int stock;
    int listType, sectorId;
    const char* current;
  };
  // The favourites hold 601398 first, so expecting 600000 shows that the message's stock, not the
  // first entry, becomes current.
  const std::int16_t both[] = {(std::int16_t)gs, (std::int16_t)pf};
  WriteBlockFile(0, both, 2);
  for (const row& r : {row{402, gs, -1, 402, "601398"}, row{402, pf, -1, 402, "600000"}, row{-2, pf, 15, -1, "600000"}}) {
    SCOPED_TRACE(r.wp);
    // Each pass ends on tab 0, so tab 1 is selected again beforehand.
    tabs->SetCurSel(1);
    // Widening through intptr_t keeps the sign of -2 in the unsigned WPARAM.
    view->SendMessage(9001, (WPARAM)(std::intptr_t)r.wp, (LPARAM)r.stock);
    int type = 0, sector = 0;
    grid().GetDomain(&type, &sector);
    EXPECT_EQ(r.listType, type);
    // The sector number is compared only for sector lists; the favourites row's -1 goes unchecked.
    if (r.listType == -1) {
      EXPECT_EQ(r.sectorId, sector);
    }
    EXPECT_EQ(r.current, CurrentCode());
    EXPECT_EQ(0, tabs->GetCurSel());
  }
}

}  // namespace
