// The quote panel and the market statistics unit on a loaded fixture market:
// layout rows per class and layout, a value in its row with its colour, the
// index panel, the extended-market rows, the menus by click position.
#include "units/panels/hq_unit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

#include "common/draw_kit.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/gui/menu_track.h"
#include "platform/core/message.h"
#include "platform/gui/window.h"
#include "res/menus.h"
#include "common/state/main_window.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/cdp_unit.h"
#include "units/panels/panel_settings.h"

namespace {

// Stands in for the main window and keeps the commands that reach it in their order of arrival, so
// a test can read which orders a double click sent. Each message still goes on to the base class.
class CommandCatcher : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back((UINT)wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> commands;
};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kFlat = RGB(255, 255, 255);

class HqUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProgramMenus();
    // Each scheme index gets a colour of its own, so the colour of a drawn text tells which index
    // it was drawn with. The up, flat and down colours are then set to plain red, white and green.
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[3] = kRed;
    g_Colors[5] = kFlat;
    g_Colors[6] = kGreen;
    g_Colors[9] = RGB(192, 192, 192);
    // These switches are globals that outlive a test, and some tests leave one set, as the trading
    // menu test does with g_HqHasGridTrade. Each test therefore starts by clearing them.
    g_HqBigLayout = g_HqShowJunj = g_HqPillarBook = g_HqTradeQueryOnly = g_HqHasGridTrade = g_HqQuickOrder = 0;
  }
  void TearDown() override { g_HqBigLayout = g_HqShowJunj = 0; }

  // A panel of the security with its quote stored in the table.
  std::unique_ptr<CHqUnit> Panel(const char* code, int market, const quote_record& q, int variant = 0,
                                 int w = 240, int h = 420) {
    const int n = market_.Number(code, market);
    EXPECT_GE(n, 0);
    security_record* s = market_.Table()->GetStockByIndex(n);
    // The quote has to be in the table before the request, because the panel is given just the
    // security's number and not the quote.
    market_.Table()->SetQuote(market, s->position, &q);
    unit_create_info info;
    auto u = std::make_unique<CHqUnit>(&info, variant);
    u->ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM(w, h));
    // The security is named first and requested second. Each change of security in these tests
    // sends the two messages in this order.
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 1, 0);
    // Turns on the list of drawn texts that Find and At search. Without it a drawing leaves
    // nothing to look up.
    u->recordTexts = 1;
    return u;
  }
  // WM_PAINT carries no device context, so the scope supplies the memory one for as long as it
  // lives. The message is handled before ProcessMsg returns, and the results can be read right
  // after the call.
  static void Draw(CHqUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  // Gives the first text that matches exactly, or null when it was not drawn. The pointer leads
  // into the panel's list, which the next drawing fills anew, so it must not be kept across a
  // Draw.
  static const hq_drawn_text* Find(const CHqUnit& u, const std::string& t) {
    for (const hq_drawn_text& d : u.drawn)
      if (d.text == t) return &d;
    return nullptr;
  }
  // Looks a text up by its exact position, for values whose wording is what the test wants to
  // check, or for places that must stay empty.
  static const hq_drawn_text* At(const CHqUnit& u, int x, int y) {
    for (const hq_drawn_text& d : u.drawn)
      if (d.x == x && d.y == y) return &d;
    return nullptr;
  }
  // A traded quote around last. For a previous close of 10.5 and a last price of 11 the high is
  // 11.1, the low 10.4, bid 1 10.99 and ask 1 11.01. No two levels share a volume, so a volume
  // taken from the wrong level would show.
  static quote_record Traded(float prev, float last) {
    quote_record q{};
    q.prev_close = prev;
    q.open = prev;
    q.last = last;
    q.high = std::max(prev, last) + 0.1f;
    q.low = std::min(prev, last) - 0.1f;
    q.volume = 12000;
    q.outer_volume = 7000;
    for (int i = 0; i < 5; ++i) {
      q.bid_price[i] = last - 0.01f * (i + 1);
      q.ask_price[i] = last + 0.01f * (i + 1);
      q.bid_volume[i] = 100 + (unsigned)i;
      q.ask_volume[i] = 200 + (unsigned)i;
    }
    return q;
  }

  kvtest::SampleMarket market_{0, true};
};

TEST_F(HqUnitTest, StandardLayoutRowsAndTheLatestPriceInItsColour) {
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  kvtest::MemDC mem(240, 420, RGB(1, 1, 1));
  Draw(*u, mem);
  const int w = 240, x1 = w / 6 + 2;
  struct Row {
    const char* label;
    int y;
  };
  // Rows stand 19 apart and 21 where a new group begins: 卖⑤ at 50 leads to 卖① at 50 + 4 x 19 =
  // 126, and 买① follows at 126 + 21 = 147. Moving one row shifts the click positions that later
  // tests use.
  for (const Row& r : {Row{"委比", 29}, Row{"卖⑤", 50}, Row{"卖①", 126}, Row{"买①", 147}, Row{"买⑤", 223},
                       Row{"现价", 244}, Row{"涨跌", 263}, Row{"涨幅", 282}, Row{"总量", 301}, Row{"外盘", 320},
                       Row{"换手", 341}}) {
    SCOPED_TRACE(r.label);
    const hq_drawn_text* d = Find(*u, r.label);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->y, r.y);
    EXPECT_EQ(d->x, 3);
  }
  const hq_drawn_text* last = At(*u, x1, 244);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "11.00");
  EXPECT_EQ(last->colour, kRed);
  // Red pixels stand in the row of the latest price, inside its field.
  int red = 0;
  for (int y = 244; y < 262; ++y)
    for (int x = x1; x < x1 + w / 3; ++x)
      if (mem.at(x, y) == kRed) ++red;
  // A handful of pixels is enough, since the exact number depends on the font the machine
  // supplies.
  EXPECT_GT(red, 5);
  // The click cells follow the drawn rows.
  EXPECT_EQ(u->askRects[0], (RECT{3, 128, x1 + w / 3 - 3, 142}));
  // The cell is the row inset at the top and bottom: 244 + 2 to 244 + 16. It starts at the value,
  // not at the label, while the cell of a book level starts at 3 and takes the label in.
  EXPECT_EQ(u->lastPriceRect, (RECT{x1, 246, x1 + w / 3 - 3, 260}));
}

// The earnings row of a quarter's report: the label with its circled
// number, then the earnings per share (net profit over total shares) in
// the same half, never running into the label, at a width as narrow as
// the panel beside a chart.
TEST_F(HqUnitTest, TheEarningsNeverRunIntoTheirLabel) {
  struct Case {
    float profit;      // 10,000 yuan, over 1,000 (10,000) shares
    const char* eps;   // as drawn
  };
  // Profit over 1,000 total shares gives the expected text: 270 / 1000 = 0.270. The set covers a
  // short value, a minus sign and two digits before the point, which take different widths beside
  // the label.
  for (const Case c : {Case{270.f, "0.270"}, Case{-1234.f, "-1.234"}, Case{12850.f, "12.850"}}) {
    SCOPED_TRACE(c.eps);
    const int n = market_.Number("000001", 0);
    security_record* s = market_.Table()->GetStockByIndex(n);
    s->finance[0] = 1000.f;
    s->finance[6] = 12.85f;   // employee shares: not the earnings
    s->finance[26] = c.profit;
    s->report_months = 3;
    auto u = Panel("000001", 0, Traded(10.5f, 10.75f), 0, 188, 420);
    kvtest::MemDC mem(188, 420, RGB(1, 1, 1));
    Draw(*u, mem);
    const hq_drawn_text* label = Find(*u, "收益㈠");
    ASSERT_NE(label, nullptr);
    const hq_drawn_text* value = nullptr;
    // The value is taken as the last text right of the label in the left half of the panel, x
    // below 94, because the right half of the same row may hold another field.
    for (const hq_drawn_text& d : u->drawn)
      if (d.y == label->y && d.x > label->x && d.x < 188 / 2) value = &d;
    ASSERT_NE(value, nullptr);
    // Comparing four characters accepts either number of decimals: 0.270 and 0.27 both begin with
    // 0.27.
    EXPECT_EQ(std::string(c.eps).substr(0, 4), value->text.substr(0, 4));   // two or three decimals
    EXPECT_LT(label->right, value->left) << value->text;
  }
}

TEST_F(HqUnitTest, AFallingPriceIsGreenAndNoPriceDrawsLabelsOnly) {
  auto u = Panel("000001", 0, Traded(10.5f, 10.f));
  kvtest::MemDC mem(240, 420);
  Draw(*u, mem);
  EXPECT_EQ(At(*u, 240 / 6 + 2, 244)->colour, kGreen);
  quote_record none{};
  none.prev_close = 10.5f;
  auto b = Panel("000001", 0, none);
  Draw(*b, mem);
  // A previous close alone does not count as a price. The value positions stay empty and the click
  // cells are emptied too, so a click on a blank panel finds no level to trade at.
  EXPECT_EQ(b->valuesBlank, 1);
  EXPECT_NE(Find(*b, "现价"), nullptr);
  EXPECT_EQ(At(*b, 240 / 6 + 2, 244), nullptr);
  EXPECT_TRUE(IsRectEmpty(&b->lastPriceRect));
  EXPECT_TRUE(IsRectEmpty(&b->askRects[0]));
  EXPECT_NE(Find(*b, "股本"), nullptr);   // share capital rows show always
}

TEST_F(HqUnitTest, ShowJunjTwoMovesTheBookButNotTheClassRows) {
  g_HqShowJunj = 2;
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  kvtest::MemDC mem(240, 420);
  Draw(*u, mem);
  EXPECT_EQ(Find(*u, "委比"), nullptr);
  // Without the 委比 row the book starts one step higher, at 50 - 19 = 31. The rows below keep their
  // places: 总量 at 301 and 换手 at 341, as in the standard layout.
  EXPECT_EQ(Find(*u, "卖⑤")->y, 31);
  EXPECT_EQ(Find(*u, "振幅")->y, 282);
  EXPECT_EQ(Find(*u, "总量")->y, 301);
  EXPECT_EQ(Find(*u, "换手")->y, 341);
}

TEST_F(HqUnitTest, LowAndBigLayouts) {
  {
    auto u = Panel("600000", 1, Traded(8.f, 8.2f), 1, 240, 260);
    kvtest::MemDC mem(240, 260);
    Draw(*u, mem);
    EXPECT_EQ(Find(*u, "委比"), nullptr);
    EXPECT_EQ(Find(*u, "卖①"), nullptr);
    // The low layout has no book, so the price takes the place of the first row at 29. The rest
    // follows at steps of 19, 29 + 5 x 19 = 124, with the wider step of 21 before 换手.
    EXPECT_EQ(Find(*u, "现价")->y, 29);
    EXPECT_EQ(Find(*u, "涨停")->y, 124);
    EXPECT_EQ(Find(*u, "总笔")->y, 143);
    EXPECT_EQ(Find(*u, "外盘")->y, 162);
    EXPECT_EQ(Find(*u, "换手")->y, 183);
  }
  g_HqBigLayout = 1;
  auto u = Panel("600000", 1, Traded(8.f, 8.2f));
  kvtest::MemDC mem(240, 420);
  Draw(*u, mem);
  EXPECT_EQ(Find(*u, "卖盘")->y, 151);
  EXPECT_EQ(Find(*u, "买盘")->y, 172);
  EXPECT_EQ(Find(*u, "今开")->y, 264);
  EXPECT_EQ(Find(*u, "▲")->colour, kRed);
  EXPECT_FALSE(IsRectEmpty(&u->lastPriceRect));
}

// The title's name takes the colour of the coloured user sector that holds
// the security and is cut to the room left; in the big title a mark moves
// the code right by the width of "标" less 8.
class HqTitleTest : public HqUnitTest {
protected:
  // Sets up one user sector holding 600000 and gives it a colour. The sector entry, its colour and
  // its file must all be in place before the caches are rebuilt, since the rebuild is what makes
  // them known to the title.
  void SetUp() override {
    HqUnitTest::SetUp();
    g_UserBlockCount = 0;
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    user_block_entry e{};
    const std::string g = Utf8ToGbk("银行");
    // The name is copied without an end mark, which works because the entry was zeroed before. The
    // colour table is matched by the same name, so both need the same GBK bytes.
    std::memcpy(e.name, g.data(), g.size());
    std::strncpy(e.short_name, "YH", 4);
    g_UserBlocks[g_UserBlockCount++] = e;
    std::memcpy(g_BlockColors[1].name, g.data(), g.size());
    g_BlockColors[1].color = kSector;
    // The file is named after the sector's short name. Its line is the market digit followed by
    // the code: 1 and 600000.
    market_.Dir().Write("blocknew/YH.blk", "\r\n1600000\r\n");
    RebuildBlockCaches();
  }
  void TearDown() override {
    g_UserBlockCount = 0;
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    // Rebuilt after the tables are cleared, or the cached sector would colour names in later
    // tests.
    RebuildBlockCaches();
    if (security_record* s = Sec("600000", 1)) s->mark = 0;
    HqUnitTest::TearDown();
  }
  security_record* Sec(const char* code, int m) { return market_.Table()->GetStockByIndex(market_.Number(code, m)); }
  // Tells the name from the code in the title row by its first byte: UTF-8 text outside ASCII
  // starts at 0x80 or above, while a code starts with a digit. The cast is needed because char may
  // be signed, which would make such bytes negative.
  static const hq_drawn_text* Name(const CHqUnit& u, int y) {
    for (const hq_drawn_text& d : u.drawn)
      if (d.y == y && d.x > 36 - 1 && !d.text.empty() && (unsigned char)d.text[0] >= 0x80) return &d;
    return nullptr;
  }
  static constexpr COLORREF kSector = RGB(12, 200, 34);
};

TEST_F(HqTitleTest, NameInItsSectorColourAndCutToFit) {
  struct Case { const char* code; int market; int width; COLORREF colour; bool cut; };
  // A colour of 0 in a row stands for no sector colour and is replaced by scheme colour 7 in the
  // check.
  const Case cases[] = {
      {"600000", 1, 240, kSector, false},   // in 银行
      {"000001", 0, 240, 0, false},         // in no coloured sector: scheme colour 7
      {"600000", 1, 130, kSector, true},    // a narrow panel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.width));
    auto u = Panel(c.code, c.market, Traded(8.f, 8.2f), 0, c.width, 420);
    kvtest::MemDC mem(c.width, 420);
    Draw(*u, mem);
    const hq_drawn_text* n = Name(*u, 6);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->colour, c.colour ? c.colour : g_Colors[7]);
    const std::string full = GbkToUtf8(FieldText(Sec(c.code, c.market)->name, sizeof Sec(c.code, c.market)->name));
    if (c.cut) {
      EXPECT_LT(n->text.size(), full.size());
      EXPECT_EQ(full.compare(0, n->text.size(), n->text), 0);   // whole characters from the start
    } else {
      EXPECT_EQ(n->text, full);
    }
  }
}

TEST_F(HqTitleTest, BigTitleMarkMovesTheCode) {
  g_HqBigLayout = 1;
  const std::string code = "600000";
  // Draws the big title with the given mark and returns where the code begins, found by its text
  // and its row at 7. The name is guarded with an if, because the ASSERT macros return without a
  // value and cannot be used in a lambda that returns an int.
  auto codeX = [&](std::uint8_t mark) {
    Sec("600000", 1)->mark = mark;
    auto u = Panel("600000", 1, Traded(8.f, 8.2f));
    kvtest::MemDC mem(240, 420);
    Draw(*u, mem);
    const hq_drawn_text* n = Name(*u, 3);
    EXPECT_NE(n, nullptr);
    if (n) {
      EXPECT_EQ(n->colour, kSector);
    }
    for (const hq_drawn_text& d : u->drawn)
      if (d.text == code && d.y == 7) return d.x;
    ADD_FAILURE() << "no code";
    return 0;
  };
  const int plain = codeX(0), marked = codeX(1);
  kvtest::MemDC probe(10, 10);
  // The expected shift is measured with the font instead of written as a number, since the width
  // of the character differs between machines. The old font goes back before the device context is
  // destroyed.
  CFont* old = g_DrawKit.SelectFont(&probe.dc, 3);
  const int shift = probe.dc.GetTextExtent("标").cx - 8;
  g_DrawKit.RestoreFont(&probe.dc, old);
  EXPECT_EQ(marked - plain, shift);
}

TEST_F(HqUnitTest, IndexPanelRows) {
  quote_record q = Traded(3000.f, 3030.f);
  auto sh = Panel("999999", 1, q);
  kvtest::MemDC mem(240, 420);
  Draw(*sh, mem);
  EXPECT_NE(Find(*sh, "上证换手"), nullptr);
  EXPECT_NE(Find(*sh, "涨家数"), nullptr);
  EXPECT_NE(Find(*sh, "最新指数"), nullptr);
  // Without the long/short amounts: six category rows and the tick change row.
  EXPECT_EQ(sh->longShortShown, 0);
  EXPECT_NE(Find(*sh, "债券成交"), nullptr);
  EXPECT_NE(Find(*sh, "指数笔涨 "), nullptr);
  // The big layout moves the value into the title and leads with the market value.
  g_HqBigLayout = 1;
  // The same panel is drawn again without a new request: the layout switch is read when drawing,
  // and the recorded texts are those of the latest drawing.
  Draw(*sh, mem);
  EXPECT_EQ(Find(*sh, "最新指数"), nullptr);
  EXPECT_EQ(Find(*sh, "指数涨跌"), nullptr);
  EXPECT_EQ(Find(*sh, "沪总市值")->y, 67);
  // A push of 999998 redraws a Shanghai index panel.
  sh->drawn.clear();
  {
    CUnitPaintScope scope(&mem.dc);
    sh->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)market_.Number("000001", 0), 0);
    EXPECT_TRUE(sh->drawn.empty());
    sh->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)market_.Number("999999", 1), 0);
    EXPECT_FALSE(sh->drawn.empty());
  }
}

TEST_F(HqUnitTest, TradingMenuIdsByClickPosition) {
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  kvtest::MemDC mem(240, 420);
  Draw(*u, mem);
  // Points 8 pixels into their rows: ask 3 at 50 + 2 x 19 = 88 and bid 2 at 147 + 19 = 166. The
  // choice is 0 for the latest price, the level for a bid, the level plus 10 for an ask, and -1
  // outside the cells.
  const POINT ask3{10, 88 + 8}, bid2{10, 166 + 8};
  EXPECT_EQ(u->PriceChoiceAt(ask3), 13);
  EXPECT_EQ(u->PriceChoiceAt(bid2), 2);
  EXPECT_EQ(u->PriceChoiceAt(POINT{u->lastPriceRect.left + 1, 250}), 0);
  EXPECT_EQ(u->PriceChoiceAt(POINT{200, 10}), -1);
  {
    CMenuScript script;
    // The menu is answered with a cancel, so opening it returns at once and the test can read the
    // items it was opened with.
    script.Cancel();
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(ask3.x, ask3.y));
    ASSERT_EQ(script.Tracked().size(), 1u);
    std::vector<UINT> ids;
    for (const menu_item_info& it : script.Tracked()[0].items)
      if (it.id) ids.push_back(it.id);
    // The ids of a level are a base plus the choice. For ask 3, choice 13, the bases 5080, 5101,
    // 5280 and 5301 give 5093, 5114, 5293 and 5314. The last two ids do not depend on the level.
    EXPECT_EQ(ids, (std::vector<UINT>{5093, 5114, 5293, 5314, 5322, 5350}));
  }
  {
    g_HqHasGridTrade = 1;
    CMenuScript script;
    script.Cancel();
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(u->lastPriceRect.left + 1, 250));
    ASSERT_EQ(script.Tracked().size(), 1u);
    std::vector<UINT> ids;
    for (const menu_item_info& it : script.Tracked()[0].items)
      if (it.id) ids.push_back(it.id);
    // Choice 0 leaves the bases themselves, and the grid item 5325 joins them at the latest price.
    EXPECT_EQ(ids, (std::vector<UINT>{5080, 5101, 5325, 5280, 5301, 5322, 5350}));
  }
  {
    // The right button: the security menu with the trading items on top.
    CMenuScript script;
    script.Cancel();
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(bid2.x, bid2.y));
    ASSERT_EQ(script.Tracked().size(), 1u);
    const tracked_menu_info& m = script.Tracked()[0];
    EXPECT_TRUE(m.Has(5082));
    // The grid switch is still on from the block before, yet the item is not offered on a book
    // level.
    EXPECT_FALSE(m.Has(5325));
    EXPECT_TRUE(m.Has(559));
    EXPECT_TRUE(m.Has(33758));
    EXPECT_EQ(m.items[0].id, 5082u);
  }
  {
    // Queries only: no trading items anywhere.
    g_HqTradeQueryOnly = 1;
    CMenuScript script;
    script.Cancel();
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(ask3.x, ask3.y));
    EXPECT_TRUE(script.Tracked().empty());
    // The right button still opens the security menu, now without its trading items, while the
    // left button opened no menu at all.
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(ask3.x, ask3.y));
    ASSERT_EQ(script.Tracked().size(), 1u);
    EXPECT_FALSE(script.Tracked()[0].Has(5093));
    EXPECT_TRUE(script.Tracked()[0].Has(559));
    g_HqTradeQueryOnly = 0;
  }
  {
    // The quick-order switch: a click on a level opens nothing.
    g_HqQuickOrder = 1;
    CMenuScript script;
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(ask3.x, ask3.y));
    EXPECT_TRUE(script.Tracked().empty());
    g_HqQuickOrder = 0;
  }
}

TEST_F(HqUnitTest, ReloadedTableIsNotReadThroughAStaleRecord) {
  auto u = Panel("600000", 1, Traded(8.f, 8.2f));
  security_record* s = market_.Table()->GetStockByIndex(u->stockNo);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(u->security, nullptr);   // the unit keeps number, market and code only
  // Another security now sits in the row: the unit finds its own by code, or none.
  char saved[9];
  std::memcpy(saved, s->code, 9);
  // Seven bytes cover the six digits and the end mark. The record keeps its place in the table
  // under another code, which is what a unit meets after the table was loaded again with different
  // rows.
  std::memcpy(s->code, "600999", 7);
  EXPECT_EQ(u->Current(), nullptr);
  kvtest::MemDC mem(240, 420, RGB(1, 1, 1));
  Draw(*u, mem);
  EXPECT_TRUE(u->drawn.empty());
  std::memcpy(s->code, saved, 9);
  // With the old code back the unit finds the record again by itself, without a new request.
  EXPECT_EQ(u->Current(), s);
}

TEST_F(HqUnitTest, ExtendedMarketRows) {
  CStockTable* t = market_.Table();
  security_record* hk = t->FindDsStock(31, "00700");
  ASSERT_NE(hk, nullptr);
  quote_record q = Traded(300.f, 310.f);
  t->SetDsQuote(hk, &q);
  unit_create_info info;
  CHqUnit u(&info, 0);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 420));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)t->StockNumberOf(hk), 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  kvtest::MemDC mem(240, 420);
  // The buffer has to hold the largest layout used here: layout 5 fills all 41 entries.
  item_row rows[41];
  int lay = 0, step = 0, line = 0;
  // SetUp does not touch this switch, so the test sets it before use and clears it again
  // afterwards.
  g_HqHkLevel2Right = 0;
  Draw(u, mem);
  int n = u.BuildDsRows(rows, 41, &lay, &step, &line);
  EXPECT_EQ(lay, 5);
  EXPECT_EQ(n, 41);
  EXPECT_EQ(step, 19);
  // Without the right only level 1 carries a price; levels 2-5 show "--- ".
  EXPECT_STREQ(rows[3].label, "卖⑤");
  std::uint32_t bits;
  // The missing mark is a bit pattern stored in the float, so the bits are compared and not the
  // value. Each level takes two entries, price then volume, which puts 卖① at 3 + 4 x 2 = 11.
  std::memcpy(&bits, &rows[3].fvalue, 4);
  EXPECT_EQ(bits, kItemMissingBits);
  EXPECT_EQ((std::uint32_t)rows[4].ivalue, kItemDashVolume);
  EXPECT_STREQ(rows[11].label, "卖①");
  EXPECT_FLOAT_EQ(rows[11].fvalue, q.ask_price[0]);
  // Without the right even level 1, which does show a price, has no click cell.
  EXPECT_TRUE(IsRectEmpty(&u.askRects[0]));
  g_HqHkLevel2Right = 1;
  Draw(u, mem);
  EXPECT_EQ(u.askRects[0], (RECT{3, 135, 118, 153}));
  EXPECT_EQ(u.PriceChoiceAt(POINT{10, 140}), 11);
  g_HqHkLevel2Right = 0;
  // A futures contract of a 4-character code: layout 1 without click cells.
  hk->category = 3;
  q.last = 0;
  t->SetDsQuote(hk, &q);
  // Tells the unit that the table's quote changed. The changed category and the missing last price
  // then show in the rows built next.
  u.ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
  {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  n = u.BuildDsRows(rows, 41, &lay, &step, &line);
  EXPECT_EQ(lay, 1);
  EXPECT_EQ(n, 36);
  // Untraded: the ratio and the difference are missing.
  std::memcpy(&bits, &rows[0].fvalue, 4);
  EXPECT_EQ(bits, kItemMissingBits);
  EXPECT_EQ((std::uint32_t)rows[1].ivalue, kItemMissingBits);
  // 5-character code: the cells are set.
  EXPECT_FALSE(IsRectEmpty(&u.askRects[0]));
  // The index of the extended market: labels on the left.
  security_record* hsi = t->FindDsStock(31, "HSI");
  ASSERT_NE(hsi, nullptr);
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)t->StockNumberOf(hsi), 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  n = u.BuildDsRows(rows, 41, &lay, &step, &line);
  EXPECT_EQ(lay, 8);
  EXPECT_EQ(n, 23);
  EXPECT_EQ(rows[0].kind, 14);
}

TEST_F(HqUnitTest, MarketStatisticsRowsByHeight) {
  const int n = market_.Number("000001", 0);
  security_record* s = market_.Table()->GetStockByIndex(n);
  quote_record q = Traded(10.5f, 11.f);
  market_.Table()->SetQuote(0, s->position, &q);
  unit_create_info info;
  CCdpUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(200, 100));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);   // offline: no request, the limits still computed
  EXPECT_EQ(u.requestsSent, 0);
  // Ten percent either side of the previous close: 10.5 x 1.1 = 11.55 and 10.5 x 0.9 = 9.45. The
  // tolerance leaves room for rounding to a cent.
  EXPECT_NEAR(u.limitUp, 11.55f, 0.006);
  EXPECT_NEAR(u.limitDown, 9.45f, 0.006);
  kvtest::MemDC mem(200, 300);
  {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_EQ(u.drawnLabels, (std::vector<std::string>{"提示：以下数据仅供参考", "涨停价", "跌停价", "AB股总市值 ", "流通市值 "}));
  // An index: the market heading with its totals.
  const int idx = market_.Number("399001", 0);
  CCdpUnit i(&info);
  i.ProcessMsg(WM_SIZE, 0, MAKELPARAM(200, 240));
  i.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)idx, 0);
  i.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  {
    CUnitPaintScope scope(&mem.dc);
    i.ProcessMsg(WM_PAINT, 0, 0);
  }
  ASSERT_GE(i.drawnLabels.size(), 4u);
  EXPECT_EQ(i.drawnLabels[3], "深圳市场统计 含B股,除H股:");
  EXPECT_EQ(i.drawnLabels.back(), "A股平均净益率 ");
}

TEST_F(HqUnitTest, MarketTotalsCountSharesAndSkipEmptyReports) {
  CStockTable* t = market_.Table();
  security_record* a = t->GetStockByIndex(market_.Number("000001", 0));
  a->finance[0] = 1000;        // total capital
  a->float_shares = 800;
  a->report_months = 0;        // no report: nothing for the averages
  a->finance[26] = 100;
  quote_record q = Traded(10.5f, 11.f);
  t->SetQuote(0, a->position, &q);
  market_totals m;
  MarketTotals(t, 0, &m);
  // Other securities of the market may add to the total, so this is a lower bound. The averages
  // are exact, since a security without a report is left out of them.
  EXPECT_GE(m.totalCapital, 1000.f);
  EXPECT_FLOAT_EQ(m.avgPE, 0.f);
  a->report_months = 12;
  a->finance[15] = 500;        // net assets
  MarketTotals(t, 0, &m);
  EXPECT_GT(m.avgPE, 0.f);
  // The profit is scaled to a year and both amounts are in units of 10,000: 100 x 10,000 / (500 x
  // 10,000) = 0.2, a fraction and not a percentage.
  EXPECT_NEAR(m.avgROE, 100.f * 120000.f / 12.f / (500.f * 10000.f), 1e-4);
  market_totals sh;
  MarketTotals(t, 1, &sh);
  EXPECT_LT(sh.totalCapital, m.totalCapital + 1.f);
  // The totals still hold the result of the call before. A null table must leave 0 there and not
  // the old figures.
  MarketTotals(nullptr, 2, &sh);
  EXPECT_FLOAT_EQ(sh.totalCapital, 0.f);
}

TEST_F(HqUnitTest, DoubleClickWithTheQuickOrderSwitchPostsLightningOrders) {
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  kvtest::MemDC mem(240, 420);
  Draw(*u, mem);
  CommandCatcher main;
  ASSERT_TRUE(main.Create("main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}, nullptr));
  SetMainWindowHandle(main.GetSafeHwnd());
  g_HqQuickOrder = 1;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 166 + 8));   // bid 2
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 126 + 8));   // ask 1
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(200, 10));       // elsewhere
  g_HqQuickOrder = 0;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 166 + 8));   // switch off: nothing
  // The orders are posted, not sent, so they reach the main window when the event queue runs. The
  // handle is taken back afterwards, before the window goes out of scope.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  SetMainWindowHandle(nullptr);
  // A bid level sells and an ask level buys: bid 2 gives 5101 + 2 = 5103, ask 1 gives 5080 + 11 =
  // 5091. The clicks outside the cells and with the switch off add nothing.
  EXPECT_EQ(main.commands, (std::vector<UINT>{5103, 5091}));
}

TEST_F(HqUnitTest, HoverTipsAndCapitalArea) {
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  kvtest::MemDC mem(240, 420);
  Draw(*u, mem);
  // A result of 0 from find means the tip begins with this text, not merely that it contains it.
  EXPECT_EQ(u->TooltipAt(POINT{100, 350}).find("免责条款"), 0u);
  EXPECT_NE(u->TooltipAt(POINT{100, 350}).find("点击查看详细内容"), std::string::npos);
  u->inLayout = 1;   // a custom layout never offers the details
  EXPECT_EQ(u->TooltipAt(POINT{100, 350}).find("点击查看详细内容"), std::string::npos);
  // The point lies in the row of ask 3, a price that can be clicked, so the hand is shown. Over
  // the capital area below the cursor goes back and the tip appears.
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(10, 96));
  EXPECT_EQ(u->handCursor, 1);
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(100, 350));
  EXPECT_EQ(u->handCursor, 0);
  EXPECT_EQ(u->shownTip.find("免责条款"), 0u);
  // A warrant-free index panel has no capital area.
  auto i = Panel("999999", 1, Traded(3000.f, 3030.f));
  Draw(*i, mem);
  EXPECT_TRUE(i->TooltipAt(POINT{100, 350}).empty());
}

TEST_F(HqUnitTest, ReplayTimeSwitchesToReplayAndBlanksTheDay) {
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  EXPECT_EQ(u->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0), 0);
  kvtest::MemDC mem(240, 420);
  {
    CUnitPaintScope scope(&mem.dc);
    // The time is in minutes after midnight: 605 is 10:05, as the title shows it. The message
    // alone turns replay on and paints at once, which is why the scope is open around it.
    u->ProcessMsg(UM_UNIT_REPLAY_TIME, 10 * 60 + 5, 0);
  }
  EXPECT_EQ(u->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0), 1);
  EXPECT_EQ(u->valuesBlank, 1);
  ASSERT_FALSE(u->drawn.empty());
  EXPECT_NE(u->drawn[0].text.find("[10:05]"), std::string::npos);
  EXPECT_TRUE(IsRectEmpty(&u->lastPriceRect));
  {
    CUnitPaintScope scope(&mem.dc);
    // Ending replay brings the day's values back without a new request.
    u->ProcessMsg(UM_UNIT_SET_REPLAY, 0, 0);
  }
  EXPECT_EQ(u->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0), 0);
  EXPECT_EQ(u->valuesBlank, 0);
}

TEST_F(HqUnitTest, SecurityChangeResetsTheBookSnapshots) {
  auto u = Panel("000001", 0, Traded(10.5f, 11.f));
  EXPECT_EQ(u->securityChanged, 1);
  // Computing the values uses up the flag, so the next quote of the same security is compared with
  // the book before it.
  u->ComputeValues();
  EXPECT_EQ(u->securityChanged, 0);
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market_.Number("600000", 1), 0);
  u->ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  EXPECT_EQ(u->securityChanged, 1);
  // Both snapshots must be equal after a change of security, or the first book of the new one
  // would be compared with the old one's. memcmp compares any padding as well, so the snapshots
  // have to match byte for byte.
  EXPECT_EQ(std::memcmp(&u->prevValues, &u->values, sizeof u->values), 0);
}

TEST_F(HqUnitTest, LongShortBlockOfTheComposite) {
  auto u = Panel("999999", 1, Traded(3000.f, 3030.f));
  // The market's amounts on the five levels as the composite's figures hold them.
  u->indexValues.buyAmount1 = 20;
  u->indexValues.sellAmount1 = 30;
  u->indexValues.buyAmount5 = 200;
  u->indexValues.sellAmount5 = 300;
  kvtest::MemDC mem(240, 420);
  // DrawAll is called directly so that the amounts set by hand above are the ones drawn. The block
  // then takes the place of the category rows and the tick change row that IndexPanelRows finds
  // without these amounts.
  u->DrawAll(&mem.dc);
  EXPECT_EQ(u->longShortShown, 1);
  EXPECT_EQ(Find(*u, "债券成交"), nullptr);
  EXPECT_EQ(Find(*u, "指数笔涨 "), nullptr);
  EXPECT_EQ(u->longShortRect, (RECT{0, 37, 240 - 56, 63}));
  EXPECT_NE(u->TooltipAt(POINT{20, 40}).find("大盘多空阵线"), std::string::npos);
}

TEST_F(HqUnitTest, HongKongFinanceSummaryRows) {
  CStockTable* t = market_.Table();
  security_record* hk = t->FindDsStock(31, "00700");
  ASSERT_NE(hk, nullptr);
  unit_create_info info;
  CCdpUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(220, 400));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)t->StockNumberOf(hk), 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  kvtest::MemDC mem(220, 400);
  {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  // The count and both ends pin the list down: a row lost or added in the middle changes the size
  // even when the first and last labels stay.
  EXPECT_EQ(u.drawnLabels.size(), 11u);
  EXPECT_EQ(u.drawnLabels.front(), "买卖差价");
  EXPECT_EQ(u.drawnLabels.back(), "每股派息(元)");
}

}  // namespace
