// The standard quote page: the page-code model, the arrangement of every page
// kind, stepping across a block's ends, the history, zoom and the refresh lists.
#include "pages/com_view.h"

#include <gtest/gtest.h>

#include "common/global_objects.h"
#include "pages/page_services.h"
#include "pages/placeholder_unit.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/gui/menu_track.h"

#include <filesystem>
#include "common/state/shell_state.h"
#include "tests/pages/page_fixture.h"
#include "tests/pages/page_fixture_registry.h"
#include "tests/support/temp_path.h"

namespace {

// The low byte is filled in when it is zero, as in 0x20500 to 0x20501, and kept when it is set, as
// in 0x20305. Codes such as 0x30000 and 0x70000 come back unchanged.
TEST(PageCode, CompletedAndAdjustedToLevel2) {
  g_Tick2Priority = 1;
  struct Case {
    int code, hasL2, expected;
  } cases[] = {
      {0x20500, 0, 0x20501}, {0x10300, 0, 0x10101}, {0x10100, 1, 0x10301}, {0x20100, 1, 0x20301},
      {0x10000, 0, 0x10101}, {0x30000, 1, 0x30000}, {0x70000, 0, 0x70000}, {0x20305, 1, 0x20305},
  };
  // With the priority flag at 1 the panel byte follows the right: 0x10100 with it rises to
  // 0x10301, and 0x10300 without it falls back to 0x10101.
  for (const Case& c : cases) EXPECT_EQ(AdjustPageCodeForLevel2(c.code, c.hasL2), c.expected) << std::hex << c.code;
  g_Tick2Priority = 0;
  // With the flag at 0 the right no longer lifts panel 1 to 3; just the missing low byte is
  // completed.
  EXPECT_EQ(AdjustPageCodeForLevel2(0x10100, 1), 0x10101);
  // The flag is a global that outlives the test, so it is left at 1 for whatever runs next.
  g_Tick2Priority = 1;
}

TEST(PageCode, TabsPanelsAndUnits) {
  EXPECT_EQ(PanelOfTab(7, true), 0xB00);
  EXPECT_EQ(PanelOfTab(7, false), 0xA00);
  EXPECT_EQ(PanelOfTab(8, true), 0xC00);
  // Tab 7 is the one whose panel depends on the second argument, so it goes round with false
  // (0xA00) and the others with true.
  for (int tab = 0; tab < 9; ++tab) EXPECT_EQ(TabOfPanel(PanelOfTab(tab, tab != 7)), tab);
  // The table holds each of 1 to 8 once, which is what lets the mapping be checked in both
  // directions; tab 3, for example, pairs with 8.
  const int l2[8] = {1, 3, 2, 8, 4, 5, 6, 7};
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(Level2OfTab(t), l2[t]);
    EXPECT_EQ(TabOfLevel2(l2[t]), t);
  }
  int type = 0, style = 0;
  // The result tells whether the panel has a unit, and the unit itself comes back through the two
  // pointers. They are not looked at after the false answer for 0x800.
  ASSERT_TRUE(PanelUnitOf(0x400, &type, &style));
  EXPECT_EQ(type, MMP_UNIT);
  EXPECT_EQ(style, 701);
  ASSERT_TRUE(PanelUnitOf(0x600, &type, &style));
  EXPECT_EQ(style, 52);
  EXPECT_FALSE(PanelUnitOf(0x800, &type, &style));
  EXPECT_EQ(Level2UnitOf(8), ZLFXB_UNIT);
  EXPECT_EQ(Level2UnitOf(0), -1);
}

// Passing either end lands on the start of the block at the other end and does not carry the
// remainder over: 95 + 9 = 104 in a list of 100 gives 0, not 4. An empty list leaves the position
// alone.
TEST(PageStep, AcrossTheEndsOfAList) {
  struct Case {
    int pos, n, count;
    bool forward;
    int expected;
  } cases[] = {
      {99, 1, 100, true, 0},  {0, 1, 100, false, 99}, {0, 9, 100, false, 99}, {0, 9, 99, false, 90},
      {0, 9, 100, true, 9},   {90, 9, 99, true, 0},   {95, 9, 100, true, 0},  {9, 9, 100, false, 0},
      {5, 1, 0, true, 5},
  };
  // Going back from 0 by nine depends on the count: 99 entries end in a full block that starts at
  // 90, while 100 leave a single entry, so that block starts at 99.
  for (const Case& c : cases)
    EXPECT_EQ(StepPosition(c.pos, c.n, c.count, c.forward), c.expected) << c.pos << "/" << c.n << "/" << c.count;
}

// Columns come before rows in the table. Seven is the odd case: its grid is 2 by 2, fewer places
// than the number asked for.
TEST(PageGrid, CellsOfTheMultiStockPage) {
  struct Case {
    int n, c, r;
  } cases[] = {{4, 2, 2}, {6, 3, 2}, {7, 2, 2}, {9, 3, 3}, {12, 4, 3}, {16, 4, 4}, {20, 5, 4}, {25, 5, 5}};
  for (const Case& c : cases) {
    int cols = 0, rows = 0;
    MultiGrid(c.n, &cols, &rows);
    EXPECT_EQ(cols, c.c) << c.n;
    EXPECT_EQ(rows, c.r) << c.n;
  }
}

class ComPage : public ::testing::Test {
protected:
  // The globals come before Create because the view picks its first security from g_CurrentCode
  // and g_CurrentMarket. The page rectangle is then set by hand to 1000 by 600, and the expected
  // rectangles below are worked out from it and from the width of 200.
  void SetUp() override {
    g_FixedWidth = 200;
    g_L2PanelWidth = 204;
    g_PanelsLeft = 0;
    g_HasRightE = 0;
    g_QuotePanelShown = 1;
    g_PinAssistPad = 1;
    g_MultiNum = g_MultiNumSetting = 9;
    g_CurrentCode = "600000";
    g_CurrentMarket = 1;
    view = std::make_unique<CComView>();
    view->Create("组合图", WS_CHILD, RECT{0, 0, 1000, 600}, nullptr, 1);
    SetRect(&view->pageRect, 0, 0, 1000, 600);
  }
  // The view goes first, while the globals it was built with still stand. The overlay query is a
  // global hook, so it is cleared here even though one test alone sets it.
  void TearDown() override {
    view.reset();
    g_CurrentCode = "600839";
    g_PanelsLeft = 0;
    g_HasRightE = 0;
    SetOverlayStockQuery(nullptr);
  }
  // Building after setting the code lets a test change a global and arrange the same page again,
  // as the splitter test does once g_FixedWidth is back at 200.
  void Page(int code) {
    view->SetPageCode(code, 0, 0);
    view->BuildPage(0);
  }
  // RoleSlot gives -1 for a role the page does not have, so call this just for roles known to be
  // present. A hidden panel still has its slot, with an empty rectangle.
  RECT Role(int role) { return view->table.unitRects[view->RoleSlot(role)]; }
  kvtest::PageMarket market{92};   // 100 home securities
  kvtest::TestRegistry registry;
  // Declared after the market and the registry, so it would also be destroyed before them if
  // TearDown did not reset it.
  std::unique_ptr<CComView> view;
};

// No page is set here: what is checked is the state that Create leaves behind.
TEST_F(ComPage, StartsOnTheAnalysisPageOfTheCurrentSecurity) {
  EXPECT_EQ(view->pageCode, 0x20101);
  EXPECT_EQ(view->mainStock, market.Stock("600000", 1));
  EXPECT_TRUE(view->IsKindOf("Com"));
  EXPECT_FALSE(view->IsKindOf("Com2"));
}

TEST_F(ComPage, SideColumnAtTheRight) {
  Page(0x20101);
  EXPECT_EQ(view->table.unitTypes[0], FXT_UNIT);
  EXPECT_EQ(view->table.unitTypes[1], HQ_UNIT);
  EXPECT_EQ(view->table.unitTypes[2], TICK_UNIT);
  // The column is g_FixedWidth wide, so it starts at 1000 - 200 = 800. Its two panels meet at row
  // 399 and stop at 582, 18 rows above the foot, while the chart runs down to 600.
  EXPECT_EQ(Role(1), (RECT{800, 0, 1000, 399}));
  EXPECT_EQ(Role(2), (RECT{800, 399, 1000, 582}));
  EXPECT_EQ(Role(0), (RECT{0, 0, 800, 600}));
  EXPECT_EQ(view->table.unitCount, 3);
}

TEST_F(ComPage, SideColumnAtTheLeftAndHidden) {
  g_PanelsLeft = 1;
  Page(0x20101);
  EXPECT_EQ(Role(1), (RECT{0, 0, 200, 399}));
  EXPECT_EQ(Role(0), (RECT{200, 0, 1000, 600}));
  // The command arranges the page itself, with no Page call after it. The two side units stay in
  // the table with empty rectangles, and the chart takes the full 1000 columns.
  view->OnPageCommand(4021);   // 显隐行情信息
  EXPECT_EQ(Role(0), (RECT{0, 0, 1000, 600}));
  EXPECT_TRUE(IsRectEmpty(&view->table.unitRects[view->RoleSlot(1)]));
  EXPECT_TRUE(IsRectEmpty(&view->table.unitRects[view->RoleSlot(2)]));
}

TEST_F(ComPage, SidePanelsOfTheWholeColumn) {
  Page(0x20B01);   // big orders run from the top
  // Panel 0xB00 takes the quote panel's rows too: that unit keeps its slot but gets no area, and
  // the lower panel starts at 0 instead of 399.
  EXPECT_TRUE(IsRectEmpty(&view->table.unitRects[view->RoleSlot(1)]));
  EXPECT_EQ(Role(2), (RECT{800, 0, 1000, 582}));
}

TEST_F(ComPage, SecondSecuritySharesTheChartArea) {
  // The second security has to be set before the page is built, since the build decides whether
  // the extra chart unit exists. It is appended as the last slot, and the height of 600 is split
  // evenly at 300.
  view->secondStock = (std::int16_t)market.Stock("000001", 0);
  Page(0x20101);
  const int second = view->RoleSlot(8);
  ASSERT_EQ(second, view->table.unitCount - 1);
  EXPECT_EQ(view->table.unitTypes[second], FXT_UNIT);
  EXPECT_EQ(Role(0), (RECT{0, 0, 800, 300}));
  EXPECT_EQ(Role(8), (RECT{0, 300, 800, 600}));
  EXPECT_EQ(view->table.units[second]->stockNo, market.Stock("000001", 0));
}

TEST_F(ComPage, IntradayStripsAndExtensionBar) {
  // The right and the open state are both set before the build, which is when the area gets its
  // slot.
  g_HasRightE = 1;
  view->extOpen = 1;
  Page(0x10101);
  ASSERT_GE(view->RoleSlot(7), 0);
  EXPECT_EQ(view->table.unitTypes[view->RoleSlot(7)], GLHQ_UNIT);
  // The main area loses 18 rows to the extension bar; the area takes 262 at its foot.
  EXPECT_EQ(Role(7), (RECT{0, 320, 800, 582}));
  EXPECT_EQ(Role(0), (RECT{0, 0, 800, 320}));
}

TEST_F(ComPage, FullPageTables) {
  // A full-page table leaves no room for the side column, although g_QuotePanelShown is 1.
  Page(0x40000);
  EXPECT_EQ(view->table.unitCount, 1);
  EXPECT_EQ(view->table.unitTypes[0], FJB_UNIT);
  EXPECT_EQ(view->table.unitStyles[0], 400);
  EXPECT_EQ(view->table.unitRects[0], (RECT{0, 0, 1000, 600}));
}

TEST_F(ComPage, MultiPeriodCellsAndPeriods) {
  // One more than a multiple in each direction, to show where the remainder goes: 901 / 3 gives
  // cells of 300, and the last column runs on to 901, as the last row does to 601.
  SetRect(&view->pageRect, 0, 0, 901, 601);
  view->multiPeriod = 1;
  // The cells start one below the base, so 3 gives periods 2 to 7. The cell count is six here
  // whatever g_MultiNum says.
  view->periodBase = 3;
  Page(0x80000);
  ASSERT_EQ(view->table.unitCount, 6);
  EXPECT_EQ(view->table.unitRects[0], (RECT{0, 0, 300, 300}));
  EXPECT_EQ(view->table.unitRects[2], (RECT{600, 0, 901, 300}));
  EXPECT_EQ(view->table.unitRects[5], (RECT{600, 300, 901, 601}));
  const int expected[6] = {2, 3, 4, 5, 6, 7};   // 30, 60 minutes, day, week, month, 1 minute
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<CPlaceholderUnit*>(view->table.units[i])->period, expected[i]);
}

TEST_F(ComPage, MultiStockCells) {
  // Seven makes seven units on a grid of four places, 25 fills its 5 by 5 grid exactly. The first
  // cells are therefore 500 by 300 and 200 by 120.
  for (int n : {7, 25}) {
    g_MultiNum = n;
    view->multiPeriod = 0;
    Page(0x70000);
    int cols = 0, rows = 0;
    MultiGrid(n, &cols, &rows);
    const int cells = n == 7 ? 7 : 25;
    ASSERT_EQ(view->table.unitCount, cells);
    EXPECT_EQ(view->table.unitRects[0], (RECT{0, 0, 1000 / cols, 600 / rows}));
    // The last place of the grid is 3 for seven cells and 24 for 25, so the index lies inside the
    // table in both rounds.
    const int last = cols * rows - 1;
    if (last < cells) {
      EXPECT_EQ(view->table.unitRects[last].right, 1000);
    }
    EXPECT_EQ(view->table.unitTypes[0], ZST_UNIT);
    EXPECT_EQ(view->table.unitStyles[0], 50);
    // Leaves the multi-stock page, so that the next round enters it afresh with the new number of
    // cells.
    view->SetPageCode(0x20101, 0, 0);
  }
}

TEST_F(ComPage, StepsOverTheMarketAndItsBlocks) {
  Page(0x20101);
  const int count = g_StockTable->GetCount(10);
  ASSERT_EQ(count, 100);
  // With no list set, the steps run over the market itself, whose last position is 99. One step on
  // wraps to 0, and one step back returns to 99.
  view->mainStock = (std::int16_t)(count - 1);
  view->OnKeyDown(VK_NEXT, 0);
  EXPECT_EQ(view->mainStock, 0);
  view->OnKeyDown(VK_PRIOR, 0);
  EXPECT_EQ(view->mainStock, 99);
  EXPECT_EQ(view->table.units[0]->stockNo, 99);
  // The multi-stock page of nine cells.
  g_MultiNum = 9;
  view->mainStock = 0;
  // The cells are filled from mainStock, so this has to follow a change made to it by hand and
  // come before the page is built.
  view->FillMultiStocks();
  Page(0x70000);
  view->OnKeyDown(VK_NEXT, 0);
  // A page key moves by the nine cells shown, so the first cell goes from 0 to 9 and the last
  // holds 17.
  EXPECT_EQ(view->multiStocks[0], 9);
  EXPECT_EQ(view->multiStocks[8], 17);
  EXPECT_EQ(view->table.units[8]->stockNo, 17);
  view->mainStock = 0;
  view->OnKeyDown(VK_PRIOR, 0);
  EXPECT_EQ(view->mainStock, 99);
  EXPECT_EQ(view->multiCount, 1);   // the last, partial block
  // The same over a list of 99.
  std::vector<std::int16_t> list(99);
  // The list runs backwards, list[i] = 98 - i, so a position cannot be mistaken for a security:
  // position 90 holds security 8.
  for (int i = 0; i < 99; ++i) list[(std::size_t)i] = (std::int16_t)(98 - i);
  // The third argument is a security, not a position: 98 is found at position 0.
  view->SetStockList(list.data(), 99, 98, nullptr);
  EXPECT_EQ(view->stockListPos, 0);
  view->OnKeyDown(VK_PRIOR, 0);
  EXPECT_EQ(view->stockListPos, 90);
  EXPECT_EQ(view->mainStock, list[90]);
  view->stockListPos = 0;
  view->OnKeyDown(VK_NEXT, 0);
  EXPECT_EQ(view->multiStocks[0], list[9]);
}

TEST_F(ComPage, ListsHoldSixThousandAndPageTheRest) {
  std::vector<std::int16_t> list(7000);
  // The securities repeat every 100 entries, so list[6000] and list[0] are both 0. It is ListBase
  // that tells the two parts of the list apart.
  for (int i = 0; i < 7000; ++i) list[(std::size_t)i] = (std::int16_t)(i % 100);
  view->SetStockList(list.data(), 7000, 5, nullptr);
  EXPECT_EQ(view->stockListCount, 6000);
  EXPECT_EQ(view->ListLength(), 7000);
  // GetStockList copies out the part being held, so the buffer needs room for the full 6000.
  std::vector<std::int16_t> out(6000);
  EXPECT_EQ(view->GetStockList(out.data()), 6000);
  // Walking past the 6,000th entry brings in the rest, and the wrap goes back.
  Page(0x20101);
  // Position and security are set as a pair, to stand on the last entry of the first part.
  view->stockListPos = 5999;
  view->mainStock = list[5999];
  view->OnKeyDown(VK_NEXT, 0);
  EXPECT_EQ(view->ListBase(), 6000);
  EXPECT_EQ(view->stockListCount, 1000);
  EXPECT_EQ(view->stockListPos, 0);
  EXPECT_EQ(view->mainStock, list[6000]);
  // Positions count from the base: 6000 + 999 is the last of the 7000 entries, so the next step
  // wraps to the first part. The step back after that loads the second part of 1000 again and
  // stands at its end.
  view->stockListPos = 999;
  view->OnKeyDown(VK_NEXT, 0);
  EXPECT_EQ(view->ListBase(), 0);
  EXPECT_EQ(view->mainStock, list[0]);
  view->OnKeyDown(VK_PRIOR, 0);
  EXPECT_EQ(view->ListBase(), 6000);
  EXPECT_EQ(view->stockListPos, 999);
  view->SetStockList(nullptr, -1, 0, nullptr);
  EXPECT_EQ(view->GetStockList(out.data()), 0);
  EXPECT_EQ(view->SelectStockInList(1, "600000"), 1);   // no list: always
}

TEST_F(ComPage, HistoryBackAndANewSecurity) {
  Page(0x20101);
  // Emptied so that the three visits below are the only entries counted.
  view->history.clear();
  view->historyPos = 0;
  for (const char* code : {"000001", "399001", "399300"}) {
    g_CurrentCode = code;
    g_CurrentMarket = 0;
    view->GoToStock(0);
  }
  ASSERT_EQ(view->history.size(), 3u);
  view->OnPageCommand(34019);
  EXPECT_EQ(view->mainStock, market.Stock("399001", 0));
  // The market is still 0 from the loop. The history stands at its second entry here, so a new
  // security cuts off what follows it and is added: 000001, 399001, 000002.
  g_CurrentCode = "000002";
  view->GoToStock(0);
  ASSERT_EQ(view->history.size(), 3u);   // the third security left the history
  EXPECT_EQ(view->history.back(), market.Stock("000002", 0));
  EXPECT_EQ(view->history[1], market.Stock("399001", 0));
}

TEST_F(ComPage, EscapeZoomAndSplitters) {
  Page(0x20101);
  EXPECT_EQ(view->ProcessEscape(), 0);   // not entered by zooming in: stays
  EXPECT_EQ(view->pageCode, 0x20101);
  view->OnPageCommand(33275);            // 放大 the trade list
  EXPECT_EQ(view->pageMode, PAGE_TICKS);
  EXPECT_EQ(view->zoomedIn, 1);
  EXPECT_EQ(view->ProcessEscape(), 1);
  EXPECT_EQ(view->pageCode, 0x20101);
  // The width is held between 178 and 300: 150 is raised to the lower bound and 350 cut to the
  // upper, which puts the column's edge at 1000 - 300 = 700.
  view->SetSideWidthFromDrag(150);
  EXPECT_EQ(g_FixedWidth, 178);
  view->SetSideWidthFromDrag(350);
  EXPECT_EQ(g_FixedWidth, 300);
  EXPECT_EQ(Role(1).left, 700);
  // The edge must be back at 800 for the press at 801 below to catch it.
  g_FixedWidth = 200;
  Page(0x20101);
  // The same with the mouse: a press on the column's inner edge, a drag and the release.
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(801, 100));
  EXPECT_EQ(view->dragSide, 1);
  view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(760, 100));
  EXPECT_EQ(view->dragX, 760);
  // The release sets the width from the pointer, 1000 - 760 = 240, and puts dragX back to -10, its
  // value when nothing is dragged.
  view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(760, 100));
  EXPECT_EQ(g_FixedWidth, 240);
  EXPECT_EQ(view->dragX, -10);
  EXPECT_EQ(Role(1), (RECT{760, 0, 1000, 399}));
  g_FixedWidth = 200;
  Page(0x20101);
  // Out to the multi-stock page and into a cell.
  view->ZoomOut();
  EXPECT_EQ(view->pageMode, PAGE_MULTI_ANALYSIS);
  view->ZoomToggle(2, 1);
  EXPECT_EQ(view->pageMode, PAGE_ANALYSIS);
  EXPECT_EQ(view->zoomedIn, 1);
}

TEST_F(ComPage, EveryTenthRefreshTakesTheOverlays) {
  // Index 0 yields one overlay and the rest -1, so a single extra security can show up in the
  // lists.
  SetOverlayStockQuery([](CUnit*, int i) { return i == 0 ? g_StockTable->FindIndex("999999", 1) : -1; });
  Page(0x10101);
  char home[350];
  unsigned char ds[500];
  for (int round = 1; round <= 10; ++round) {
    int nHome = 0, nDs = 0;
    view->BuildRefreshLists(home, &nHome, ds, &nDs);
    // Nine rounds ask for the page's own security alone; the tenth adds the overlay.
    EXPECT_EQ(nHome, round == 10 ? 2 : 1) << round;
    EXPECT_EQ(nDs, 0);
  }
  EXPECT_EQ(home[0], 1);
  EXPECT_EQ(std::string(home + 1, 6), "600000");
  // An entry takes seven bytes, the market and then six characters of code, so the second code
  // starts at 7 + 1 = 8. The length is passed because the entries follow one another directly.
  EXPECT_EQ(std::string(home + 8, 6), "999999");
}

// The lightning page (508) sets the flag by which panels draw their top
// edge; the plain intraday page (501) clears it.
TEST_F(ComPage, TheLightningPageSetsThePanelsTopLine) {
  Page(0x10101);
  // The fixture does not look after g_LightningMode, so the test saves it and puts it back.
  const int keptMode = g_LightningMode;
  g_PageTopLine = 0;
  view->OnViewCommand(508);
  EXPECT_EQ(g_PageTopLine, 1);
  view->OnViewCommand(501);
  EXPECT_EQ(g_PageTopLine, 0);
  g_LightningMode = keptMode;
}

TEST_F(ComPage, ViewCommandsFormTheirPages) {
  Page(0x20101);
  EXPECT_EQ(view->PageCodeForViewCommand(502), 0x30000);
  EXPECT_EQ(view->PageCodeForViewCommand(501), 0x10101);
  // Panel 0xB00 is joined to the intraday mode even though the analysis page is showing.
  EXPECT_EQ(view->PageCodeForViewCommand(902), 0x10B01);
  view->OnViewCommand(102);   // the Shanghai composite's intraday page
  EXPECT_EQ(view->pageMode, PAGE_INTRADAY);
  EXPECT_EQ(view->mainStock, market.Stock("999999", 1));
  view->OnViewCommand(805);   // a period: to the analysis page
  EXPECT_EQ(view->pageMode, PAGE_ANALYSIS);
}

TEST_F(ComPage, PanelMenuSwitchesThePanel) {
  InstallQtMenuTracker();
  Page(0x20101);
  CMenuScript script;
  // The choice is queued before the click, because SendMessage returns after the menu has been
  // answered.
  script.Choose(23280);   // 详细买卖盘
  const RECT r = Role(2);
  view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(r.left + 10, r.top + 10));
  ASSERT_EQ(script.Tracked().size(), 1u);
  const tracked_menu_info& m = script.Tracked()[0];
  EXPECT_TRUE(m.Has(33275));   // 放大 over the trade list
  // The marks show the state when the menu opened. The choice of 23280 took effect afterwards,
  // which is why it is unchecked here while panelCode is already 0x400.
  EXPECT_TRUE(m.IsChecked(23277));
  EXPECT_FALSE(m.IsChecked(23280));
  EXPECT_EQ(view->panelCode, 0x400);
  // The full-page table's menu pages and zooms out.
  Page(0x30000);
  script.Choose(33285);
  view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
  ASSERT_EQ(script.Tracked().size(), 2u);
  EXPECT_TRUE(script.Tracked()[1].Has(6001));
  EXPECT_FALSE(script.Tracked()[1].Has(23277));
  EXPECT_TRUE(view->IsChartPage());
}

TEST_F(ComPage, AutomaticPagingStopsWhenAnotherViewIsActive) {
  Page(0x20101);
  PageServices().confirmAutoPage = [] { return 1; };
  view->SendMessage(WM_COMMAND, 115, 0);
  EXPECT_EQ(view->autoPage, 1);
  // The timer turns the page while this view is the active one. Its message is sent by hand, so
  // the test does not wait for a real interval.
  registry.SetActive(1, view.get());
  const int before = view->mainStock;
  view->SendMessage(WM_TIMER, PAGE_TIMER_AUTOPAGE, 0);   // the page turns
  EXPECT_EQ(view->mainStock, before + 1);
  kvtest::TestRegistry* reg = &registry;
  reg->active = nullptr;   // another view became the active one
  // This tick both switches paging off and leaves the security as it was.
  view->SendMessage(WM_TIMER, PAGE_TIMER_AUTOPAGE, 0);
  EXPECT_EQ(view->autoPage, 0);
  EXPECT_EQ(view->mainStock, before + 1);
  // Switching on asks; a refusal keeps it off.
  PageServices().confirmAutoPage = [] { return 0; };
  view->SendMessage(WM_COMMAND, 115, 0);
  EXPECT_EQ(view->autoPage, 0);
  // The services are shared by the tests and TearDown does not reset them.
  PageServices().confirmAutoPage = nullptr;
}

TEST_F(ComPage, SecondSecurityAndMultiPageCells) {
  Page(0x20101);
  const int other = market.Stock("000001", 0);
  // The callback receives the page's active security and returns the chosen one. It captures
  // locals by reference, so it must be removed before the test ends.
  PageServices().selectStock = [&](int active) {
    EXPECT_EQ(active, market.Stock("600000", 1));
    return other;
  };
  view->SendMessage(WM_COMMAND, 34050, 0);   // 双品种组合
  EXPECT_EQ(view->secondStock, other);
  ASSERT_GE(view->RoleSlot(8), 0);
  int en = 0, ck = 0;
  view->OnUpdatePageCommand(34050, &en, &ck);
  EXPECT_EQ(ck, 1);
  view->SendMessage(WM_COMMAND, 34050, 0);   // again: removed
  EXPECT_EQ(view->secondStock, -1);
  EXPECT_EQ(view->RoleSlot(8), -1);
  PageServices().selectStock = nullptr;
  // A multi-stock page takes a security into a cell; an unknown one is refused.
  view->mainStock = 0;
  view->FillMultiStocks();
  Page(0x70000);
  EXPECT_EQ(view->PutStockInMultiPage(1, "999999", 4), 1);
  EXPECT_EQ(view->multiStocks[4], market.Stock("999999", 1));
  EXPECT_EQ(view->table.units[4]->stockNo, market.Stock("999999", 1));
  EXPECT_EQ(view->multiSel, 4);
  // The unknown code is refused, and cell 4 stays selected with its security.
  EXPECT_EQ(view->PutStockInMultiPage(1, "123456", 4), 0);
  EXPECT_EQ(view->GetActiveStock(), market.Stock("999999", 1));
  // A page command (分时成交明细) shows the selected cell's security, not the first cell's.
  ASSERT_NE(view->multiStocks[0], view->multiStocks[4]);
  view->OnViewCommand(502);
  EXPECT_NE(view->pageMode, PAGE_MULTI_INTRADAY);
  EXPECT_EQ(view->mainStock, market.Stock("999999", 1));
}

// The launcher is a plain function without captures, so it leaves the arguments here; the test
// clears them before each export.
std::vector<std::string> g_launched;
long RecordLaunch(const std::vector<std::string>& argv, const std::string&) {
  g_launched = argv;
  return 4242;
}

TEST_F(ComPage, ExportedPictureIsOpenedWithItsPathAsOneArgument) {
  Page(0x20101);
  // The name has a space, quotes, a command substitution and a semicolon, which a shell would
  // split or carry out.
  const std::string path =
      kvtest::TempPath("kivw export \"$(touch x)\"; echo .bmp").string();
  // Removed first, so that finding the file later proves the export wrote it.
  std::filesystem::remove(path);
  PageServices().runExportDialog = [&](const std::string& suggested, int* kind, std::string* out) {
    EXPECT_EQ(suggested, "PFYH");
    *kind = 2;
    *out = path;
    return IDOK;
  };
  // Answers any message box at once, so that the test does not stop for a user.
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
  SetProcessLauncher(&RecordLaunch);
  g_launched.clear();
  view->OnPageCommand(33233);
  EXPECT_TRUE(std::filesystem::exists(path));
  ASSERT_EQ(g_launched.size(), 2u);
  EXPECT_EQ(g_launched[1], path);   // the name as it stands, no shell between
  // A text export of a page whose units cannot write text says so and opens nothing.
  PageServices().runExportDialog = [&](const std::string&, int* kind, std::string* out) {
    *kind = 0;
    *out = path + ".txt";
    return IDOK;
  };
  // Without this the arguments of the picture export would still be there and hide the result.
  g_launched.clear();
  view->OnPageCommand(33233);
  EXPECT_TRUE(g_launched.empty());
  // The hooks are global and the dialog callback refers to path, so they are taken down while path
  // still exists.
  SetProcessLauncher(nullptr);
  SetMessageBoxBackend(nullptr);
  PageServices().runExportDialog = nullptr;
  std::filesystem::remove(path);
}

}  // namespace
