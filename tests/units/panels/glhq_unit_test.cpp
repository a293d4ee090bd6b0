// The related-securities panel on a fixture market: the sectors of a
// security as its tabs, the tab it opens on, the lists behind the tabs,
// sorting with the rows without a value last, the name title restoring the
// source order, the column sets, and the cells drawn in their colours.
#include "units/panels/glhq_unit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "controls/my_scroll_bar.h"
#include "common/draw_kit.h"
#include "data/block.h"
#include "data/stock_sectors.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

constexpr COLORREF kRise = RGB(255, 0, 0), kFall = RGB(0, 255, 0), kBack = RGB(0, 0, 0);

class GlhqTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(100, 100, 100 + i);
    g_Colors[0] = kBack;
    for (int i = 0; i < 11; ++i) g_ColorsExt[i] = RGB(50, 60, 70 + i);
    g_ColorsExt[5] = kRise;
    g_ColorsExt[6] = kFall;
    g_DrawKit.RebuildSchemeObjects();
    // Region 1 (黑龙江) holds 000001 and 600000; industry 3 holds those and 000568.
    Rec("000001", 0)->region = 1;
    Rec("600000", 1)->region = 1;
    for (auto [code, m] : {std::pair{"000001", 0}, std::pair{"600000", 1}, std::pair{"000568", 0}})
      Rec(code, m)->industry = 3;
    Quote("000001", 0, 10.f, 11.f);     // +10%
    Quote("600000", 1, 8.f, 7.6f);      // -5%
    Quote("000568", 0, 0.f, 0.f);       // no previous close
    host.Create("host", WS_CHILD, RECT{0, 0, 600, 400}, nullptr, 1);
    g_Online = 0;
  }
  void TearDown() override { g_Online = 0; }
  security_record* Rec(const char* code, int m) { return market.Table()->GetStockByIndex(market.Number(code, m)); }
  void Quote(const char* code, int m, float prev, float last) {
    quote_record q{};
    q.prev_close = prev;
    q.open = prev;
    q.last = last;
    q.high = last + 0.1f;
    q.low = last > 0 ? last - 0.1f : 0;
    q.volume = 5000;
    market.Table()->SetQuote(m, Rec(code, m)->position, &q);
  }
  std::unique_ptr<CGlhqUnit> Unit(const char* code, int m, int style = 1) {
    unit_create_info info;
    info.owner = &host;
    info.unitIndex = 1;
    info.unitType = GLHQ_UNIT;
    auto u = std::make_unique<CGlhqUnit>(&info);
    EXPECT_EQ(u->CreateChildWindows(&host, style), 1);
    u->ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM(380, 300));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number(code, m), 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return u;
  }
  void Draw(CGlhqUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  std::vector<std::string> Codes(const CGlhqUnit& u) {
    std::vector<std::string> v;
    for (int i = 0; i < u.listCount; ++i) v.push_back(market.Table()->GetStockByIndex(u.shown[(std::size_t)i])->code);
    return v;
  }
  kvtest::SampleMarket market{0, true};
  CWnd host;
};

TEST_F(GlhqTest, SectorsOfAStockAreItsTabs) {
  std::vector<stock_block_item> items(kMaxStockBlockItems);
  const int n = GetBlocksOfStock(market.Number("000001", 0), items.data(), 1);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(GbkToUtf8(items[0].name), "关联品种");
  EXPECT_EQ(items[0].blockId, -10);
  EXPECT_EQ(items[0].count, 0);
  EXPECT_EQ(items[1].blockId, 400);
  EXPECT_EQ(items[1].count, 2);
  EXPECT_EQ(items[2].blockId, 502);
  EXPECT_EQ(items[2].count, 3);
  // A security in no sector: the leading item alone; none without the header.
  EXPECT_EQ(GetBlocksOfStock(market.Number("601398", 1), items.data(), 1), 1);
  EXPECT_EQ(GetBlocksOfStock(market.Number("601398", 1), items.data(), 0), 0);
  EXPECT_EQ(GetBlocksOfStock(-5, items.data(), 1), 0);
}

TEST_F(GlhqTest, AnIndexIsRelatedToTheMainIndexesThatExist) {
  std::vector<std::int16_t> out(kMaxListStocks);
  const int n = GetRelatedSecurities(market.Number("399001", 0), out.data());
  ASSERT_EQ(n, 2);   // 999999 and 399001 are in the table; 399005, 399006, 399300 are not
  EXPECT_EQ(out[0], market.Number("999999", 1));
  EXPECT_EQ(out[1], market.Number("399001", 0));
  EXPECT_EQ(GetRelatedSecurities(-1, out.data()), 0);
}

TEST_F(GlhqTest, FewerThanFourRelationsOpenOnTheFirstTab) {
  auto u = Unit("000001", 0);
  EXPECT_EQ(u->tabCount, 3);
  EXPECT_EQ(u->currentTab, 0);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);
  EXPECT_EQ(u->currentTab, 2);
  EXPECT_EQ(u->listCount, 3);
  // A later security keeps the tab while it is in range, else falls back.
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("601398", 1), 0);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(u->currentTab, 0);
}

TEST_F(GlhqTest, RiseSortPutsTheRowsWithoutAPreviousCloseLast) {
  auto u = Unit("000001", 0);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);   // the industry: 000001, 000568, 600000
  ASSERT_EQ(u->columns[u->sortColumn], 14);   // a new panel sorts by 涨幅 from high to low
  EXPECT_EQ(Codes(*u), (std::vector<std::string>{"000001", "600000", "000568"}));
  u->descending = 0;
  u->Sort();
  EXPECT_EQ(Codes(*u), (std::vector<std::string>{"600000", "000001", "000568"}));
}

TEST_F(GlhqTest, TheNameTitleRestoresTheSourceOrder) {
  auto u = Unit("000001", 0);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);
  kvtest::MemDC mem(380, 300, RGB(1, 2, 3));
  Draw(*u, mem);
  const std::vector<std::string> source = {"000001", "000568", "600000"};
  const int y = u->headerHeight / 2;
  const int nameX = u->GetColumnX(0) + 5;
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(nameX, y));
  EXPECT_EQ(u->sortColumn, 0);
  EXPECT_EQ(Codes(*u), source);
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(nameX, y));   // again: nothing
  EXPECT_EQ(u->sortColumn, 0);
  EXPECT_EQ(Codes(*u), source);
  // Another title sorts by it, descending; a second click turns the direction.
  const int priceX = u->GetColumnX(2) + 5;   // 现价
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(priceX, y));
  EXPECT_EQ(u->sortColumn, 2);
  EXPECT_EQ(u->descending, 1);
  EXPECT_EQ(Codes(*u), (std::vector<std::string>{"000001", "600000", "000568"}));
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(priceX, y));
  EXPECT_EQ(u->descending, 0);
  // Ascending by the last price: without a trade it is 0, not a missing value.
  EXPECT_EQ(Codes(*u), (std::vector<std::string>{"000568", "600000", "000001"}));
}

TEST_F(GlhqTest, ColumnSetsAndTheNameColumnWidth) {
  auto u = Unit("000001", 0, 0);
  EXPECT_EQ(u->columnCount, 18);
  kvtest::MemDC mem(380, 300, RGB(1, 2, 3));
  Draw(*u, mem);
  // On tab 0 in the tab-bar style the name column is 18 characters wide.
  EXPECT_EQ(u->GetColumnWidth(1), 18 * u->charWidth + 4);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 1, 0);
  EXPECT_EQ(u->GetColumnWidth(1), (int)(u->charWidth * 8.f + 4));
  EXPECT_EQ(u->GetColumnWidth(142), 0);
  // A security of the Hong Kong market "KH": the 17 columns with the warrant columns.
  const security_record* hk = market.Table()->FindDsStock(31, "00700");
  ASSERT_NE(hk, nullptr);
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Table()->StockNumberOf(hk), 0);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(u->columnCount, 17);
  EXPECT_EQ(u->columns[5], 102);
}

TEST_F(GlhqTest, RowsAreDrawnWithTheRiseInItsColour) {
  auto u = Unit("000001", 0);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);
  kvtest::MemDC mem(380, 300, RGB(1, 2, 3));
  Draw(*u, mem);
  ASSERT_GE(u->visibleRows, 3);
  // The selection bar inverts its row: the third row carries it here.
  u->selectedRow = 2;
  Draw(*u, mem);
  auto count = [&](int row, int col, COLORREF c) {
    int n = 0;
    const int top = u->headerHeight + row * u->rowHeight;
    for (int y = top; y < top + u->rowHeight; ++y)
      for (int x = u->GetColumnX(col); x < u->GetColumnX(col + 1); ++x) n += mem.at(x, y) == c ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(0, 1, kRise), 5);    // 000001 +10.00
  EXPECT_EQ(count(0, 1, kFall), 0);
  EXPECT_GT(count(1, 1, kFall), 5);    // 600000 -5.00
  // 000568 shows "--- " in the text colour.
  // The panel is filled; the scroll bar strip is left to the scroll bar.
  EXPECT_NE(mem.at(360, 5), RGB(1, 2, 3));
  EXPECT_EQ(mem.at(378, 5), RGB(1, 2, 3));
}

TEST_F(GlhqTest, AConditionalRequestWhileOnlineChangesNothing) {
  auto u = Unit("000001", 0);
  g_Online = 1;
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("601398", 1), 0);
  u->ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  EXPECT_EQ(u->tabCount, 3);   // the tabs of the earlier security stay
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(u->tabCount, 1);
}

TEST_F(GlhqTest, TheListsQuotesAreQueuedAndTheirArrivalResorts) {
  CBatchRequester requester;
  g_BatchRequester = &requester;
  g_Online = 1;
  auto u = Unit("000001", 0);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);
  batch_job job;
  // The last job queued replaces the earlier ones of the panel.
  ASSERT_EQ(requester.JobCount(), 1);
  ASSERT_TRUE(requester.TakeJob(&job));
  EXPECT_EQ(job.window, host.GetSafeHwnd());
  EXPECT_EQ(job.message, (int)UM_GLHQ_QUOTES_DONE);
  EXPECT_EQ(job.param1, 1);
  EXPECT_EQ(job.kind, 0);
  EXPECT_EQ(job.replaceable, 1);
  ASSERT_EQ(job.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(job.items[(std::size_t)i], u->shown[(std::size_t)i]);
  // The quotes came in: 600000 rose above 000001.
  Quote("600000", 1, 8.f, 9.6f);   // +20%
  u->ProcessMsg(UM_GLHQ_QUOTES_DONE, 1, 0);
  EXPECT_EQ(Codes(*u), (std::vector<std::string>{"600000", "000001", "000568"}));
  // Offline nothing is queued; the table's quotes are shown as they are.
  g_Online = 0;
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 1, 0);
  EXPECT_EQ(requester.JobCount(), 0);
  g_BatchRequester = nullptr;
}

TEST_F(GlhqTest, ScrollingMovesTheSelectionWithTheTopRow) {
  auto u = Unit("000001", 0);
  u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);
  u->selectedRow = 1;
  u->ProcessMsg(UM_VSCROLLBAR, 1, 1);
  EXPECT_EQ(u->topRow, 1);
  EXPECT_EQ(u->selectedRow, 2);
  u->ProcessMsg(UM_VSCROLLBAR, 2, 1);
  EXPECT_EQ(u->selectedRow, 2);   // at most the last row
}

// A new list keeps the top row only while the selected row lies inside it:
// after scrolling far down a long list, a shorter one starts at its top.
TEST_F(GlhqTest, ANewListKeepsTheTopRowOnlyWhileTheSelectionIsInside) {
  struct Case { int top, selected, expectTop, expectSelected; };
  const Case cases[] = {
      {50, 50, 0, 0},   // both beyond the three rows
      {50, 2, 2, 2},    // the selection inside, the top beyond it
      {1, 2, 1, 2},     // both inside: unchanged
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top * 100 + c.selected);
    auto u = Unit("000001", 0);
    u->ProcessMsg(UM_GLHQ_SELECT_TAB, 2, 0);
    ASSERT_EQ(u->listCount, 3);
    u->topRow = c.top;
    u->selectedRow = c.selected;
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("600000", 1), 0);   // the same industry, three rows
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    ASSERT_EQ(u->listCount, 3);
    EXPECT_EQ(u->topRow, c.expectTop);
    EXPECT_EQ(u->selectedRow, c.expectSelected);
    kvtest::MemDC mem(400, 320, kBack);
    Draw(*u, mem);
    EXPECT_EQ(u->visibleRows, 3 - c.expectTop);   // rows shown, never a blank panel
  }
}

}  // namespace
