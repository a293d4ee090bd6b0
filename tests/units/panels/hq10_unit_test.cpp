// The ten-level book on a loaded fixture market: the rows and hit cells of
// the table style, the volume changes since the book before, the trends of
// the whole-book figures, the pillar bars, the securities it leaves empty,
// the trading menu and the quick orders by click position.
#include "units/panels/hq10_unit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

#include "common/draw_kit.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/window.h"
#include "common/state/main_window.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/panel_settings.h"

namespace {

class CommandCatcher : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back((UINT)wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> commands;
};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kFlat = RGB(255, 255, 255);
constexpr COLORREF kVolume = RGB(200, 200, 0), kBack = RGB(0, 0, 0);

class Hq10UnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[0] = kBack;
    g_Colors[3] = kRed;
    g_Colors[5] = kFlat;
    g_Colors[6] = kGreen;
    g_Colors[9] = RGB(192, 192, 192);
    g_Colors[18] = kVolume;
    g_HqBigLayout = g_HqPillarBook = g_HqShowBookChanges = g_HqTradeQueryOnly = g_HqQuickOrder = 0;
    g_Hq10Bottom = 0;
    g_DrawKit.RebuildSchemeObjects();   // pens and brushes of these colours
  }
  void TearDown() override { g_HqPillarBook = g_HqShowBookChanges = g_HqQuickOrder = g_HqTradeQueryOnly = 0; }

  // A book of ten levels around last: bid k at last - 0.01 k, ask k at last + 0.01 (k - 1).
  static void Book(float prev, float last, quote_record* q, quote_aux_record* a) {
    *q = quote_record{};
    *a = quote_aux_record{};
    q->prev_close = prev;
    q->open = prev;
    q->last = last;
    q->high = last + 0.2f;
    q->low = last - 0.2f;
    for (int i = 0; i < 10; ++i) {
      const float bid = last - 0.01f * (float)(i + 1), ask = last + 0.01f * (float)i;
      const unsigned bv = 100u + 10u * (unsigned)i, av = 200u + 10u * (unsigned)i;
      if (i < 5) {
        q->bid_price[i] = bid;
        q->ask_price[i] = ask;
        q->bid_volume[i] = bv;
        q->ask_volume[i] = av;
      } else {
        a->bid_price[i - 5] = bid;
        a->ask_price[i - 5] = ask;
        a->bid_volume[i - 5] = bv;
        a->ask_volume[i - 5] = av;
      }
    }
    a->bid_average = last - 0.03f;
    a->ask_average = last + 0.04f;
    a->bid_total = 5000;
    a->ask_total = 6000;
  }
  void Store(const char* code, int market, const quote_record& q, const quote_aux_record& a) {
    security_record* s = market_.Table()->GetStockByIndex(market_.Number(code, market));
    ASSERT_NE(s, nullptr);
    market_.Table()->SetQuote(market, s->position, &q, &a);
  }
  std::unique_ptr<CHq10Unit> Panel(const char* code, int market, int w = 240, int h = 430) {
    unit_create_info info;
    info.unitType = HQ10_UNIT;
    auto u = std::make_unique<CHq10Unit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market_.Number(code, market), 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 1, 0);
    u->answered = 1;
    u->log.on = 1;
    return u;
  }
  static void Draw(CHq10Unit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  static const hq_drawn_text* At(const CHq10Unit& u, int x, int y) {
    for (const hq_drawn_text& d : u.log.texts)
      if (d.x == x && d.y == y) return &d;
    return nullptr;
  }

  kvtest::SampleMarket market_{0, false};
};

TEST_F(Hq10UnitTest, TableRowsFromTheTenthAskDownToTheTenthBidAndTheSummaryRows) {
  quote_record q;
  quote_aux_record a;
  Book(8.f, 8.5f, &q, &a);
  Store("600000", 1, q, a);
  auto u = Panel("600000", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  struct Row {
    const char* label;
    int y;
  };
  // Ask rows 18 apart from y 1; the bid rows 19 below 卖①; the summary 19 below 买⑩.
  for (const Row& r : {Row{"卖⑩", 1}, Row{"卖⑥", 73}, Row{"卖①", 163}, Row{"买①", 182}, Row{"买⑤", 254},
                       Row{"买⑩", 344}, Row{"卖均", 363}, Row{"买均", 381}}) {
    SCOPED_TRACE(r.label);
    const hq_drawn_text* d = u->log.Find(r.label);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, 3);
    EXPECT_EQ(d->y, r.y);
  }
  const int W = 240, priceX = W / 6 - 1, colW = W / 3 - 3;
  // 卖⑩ from the deeper book, above the previous close: the up colour.
  const hq_drawn_text* ask10 = At(*u, priceX, 1);
  ASSERT_NE(ask10, nullptr);
  EXPECT_EQ(ask10->text, "8.59");
  EXPECT_EQ(ask10->colour, kRed);
  const hq_drawn_text* bid10vol = At(*u, 2 * W / 3, 344);
  ASSERT_NE(bid10vol, nullptr);
  EXPECT_EQ(bid10vol->text, "190");
  EXPECT_EQ(bid10vol->colour, kVolume);
  // The hit cells follow the price column; ask levels are tried first.
  EXPECT_EQ(u->askRect[0].left, 3);
  EXPECT_EQ(u->askRect[0].top, 165);
  EXPECT_EQ(u->askRect[0].right, priceX + colW);
  EXPECT_EQ(u->askRect[0].bottom, 179);
  EXPECT_EQ(u->PriceChoiceAt(POINT{10, 170}), 11);
  EXPECT_EQ(u->PriceChoiceAt(POINT{10, 350}), 10);
  EXPECT_EQ(u->PriceChoiceAt(POINT{200, 350}), -1);
  // A separating line 17 below 卖① and at the bottom edge.
  EXPECT_NE(mem.at(120, 163 + 17), kBack);
  EXPECT_NE(mem.at(120, 429), kBack);
}

TEST_F(Hq10UnitTest, VolumeChangesAgainstTheBookBeforeAndNoneForANewSecurity) {
  g_HqShowBookChanges = 1;
  quote_record q;
  quote_aux_record a;
  Book(8.f, 8.5f, &q, &a);
  Store("600000", 1, q, a);
  auto u = Panel("600000", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  const int W = 240, chgX = 2 * W / 3;
  for (const hq_drawn_text& d : u->log.texts) EXPECT_NE(d.text[0], '+') << "no marks on a new security";
  // Bid level 3 fell by 30 lots; ask level 1 rose by 300.
  q.bid_volume[2] -= 30;
  q.ask_volume[0] += 300;
  Store("600000", 1, q, a);
  u->ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
  u->log.Clear();
  Draw(*u, mem);
  const hq_drawn_text* fell = At(*u, chgX, 182 + 2 * 18);
  ASSERT_NE(fell, nullptr);
  EXPECT_EQ(fell->text, "-30");
  EXPECT_EQ(fell->colour, kGreen);
  const hq_drawn_text* rose = At(*u, chgX, 163);
  ASSERT_NE(rose, nullptr);
  EXPECT_EQ(rose->text, "+300");
  EXPECT_EQ(rose->colour, kRed);
  // The volume moved to 4W/9 to make room.
  ASSERT_NE(At(*u, 4 * W / 9, 163), nullptr);
  // The marks stay while the book does not change again.
  u->log.Clear();
  Draw(*u, mem);
  ASSERT_NE(At(*u, chgX, 163), nullptr);
}

TEST_F(Hq10UnitTest, TrendsOfTheWholeBookColourTheTotals) {
  quote_record q;
  quote_aux_record a;
  Book(8.f, 8.5f, &q, &a);
  Store("600000", 1, q, a);
  auto u = Panel("600000", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  EXPECT_EQ(u->trend[2], 2);
  a.bid_total = 7000;   // more bought volume
  a.ask_total = 4000;   // less sold
  Store("600000", 1, q, a);
  u->ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
  Draw(*u, mem);
  EXPECT_EQ(u->trend[2], 0);
  EXPECT_EQ(u->trend[3], 1);
  const hq_drawn_text* bidTotal = At(*u, 160, 381);
  ASSERT_NE(bidTotal, nullptr);
  EXPECT_EQ(bidTotal->colour, kRed);
  const hq_drawn_text* askTotal = At(*u, 160, 363);
  ASSERT_NE(askTotal, nullptr);
  EXPECT_EQ(askTotal->colour, kGreen);
}

TEST_F(Hq10UnitTest, PillarBarsScaleToTheLargestVolume) {
  g_HqPillarBook = 1;
  quote_record q;
  quote_aux_record a;
  Book(8.f, 8.5f, &q, &a);
  q.ask_volume[0] = 1000;   // the largest of the twenty
  q.bid_volume[0] = 1;      // still a bar up to x 48..50
  Store("600000", 1, q, a);
  auto u = Panel("600000", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  const int span = 2 * 240 / 3 - 32;
  // 卖① at row 163: its bar from x 50 to 50 + span, rows 169..171, in the up colour (above the close).
  EXPECT_EQ(mem.at(60, 170), kRed);
  EXPECT_EQ(mem.at(50 + span - 2, 170), kRed);
  EXPECT_EQ(mem.at(50 + span + 1, 175), kBack);
  EXPECT_EQ(u->askRect[0].right, 45);
  const hq_drawn_text* vol = u->log.Find("1000");
  ASSERT_NE(vol, nullptr);
  EXPECT_EQ(vol->x, 50 + span + 3);
}

TEST_F(Hq10UnitTest, IndexesAndTinyUnitsStayEmpty) {
  auto u = Panel("999999", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  EXPECT_TRUE(u->log.texts.empty());
  auto small = Panel("600000", 1, 240, 19);
  kvtest::MemDC mem2(240, 19, kBack);
  Draw(*small, mem2);
  EXPECT_TRUE(small->log.texts.empty());
}

TEST_F(Hq10UnitTest, TradingMenuAndQuickOrdersByLevel) {
  quote_record q;
  quote_aux_record a;
  Book(8.f, 8.5f, &q, &a);
  Store("600000", 1, q, a);
  auto u = Panel("600000", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  const POINT ask10{10, 1 + 8}, bid3{10, 182 + 36 + 8};
  EXPECT_EQ(u->PriceChoiceAt(ask10), 20);
  EXPECT_EQ(u->PriceChoiceAt(bid3), 3);
  {
    CMenuScript script;
    script.Cancel();
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(ask10.x, ask10.y));
    ASSERT_EQ(script.Tracked().size(), 1u);
    std::vector<UINT> ids;
    for (const menu_item_info& it : script.Tracked()[0].items)
      if (it.id) ids.push_back(it.id);
    EXPECT_EQ(ids, (std::vector<UINT>{5100, 5121, 5300, 5321, 5322, 5350}));
  }
  {
    // The quick-order switch: a left click opens nothing, the right button still does.
    g_HqQuickOrder = 1;
    CMenuScript script;
    script.Cancel();
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(bid3.x, bid3.y));
    EXPECT_TRUE(script.Tracked().empty());
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(bid3.x, bid3.y));
    EXPECT_EQ(script.Tracked().size(), 1u);
  }
  {
    g_HqQuickOrder = 0;
    g_HqTradeQueryOnly = 1;
    CMenuScript script;
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(bid3.x, bid3.y));
    EXPECT_TRUE(script.Tracked().empty());
  }
}

TEST_F(Hq10UnitTest, DoubleClicksWithTheQuickOrderSwitchOrderAtTheLevel) {
  quote_record q;
  quote_aux_record a;
  Book(8.f, 8.5f, &q, &a);
  Store("600000", 1, q, a);
  auto u = Panel("600000", 1);
  kvtest::MemDC mem(240, 430, kBack);
  Draw(*u, mem);
  CommandCatcher main;
  ASSERT_TRUE(main.Create("main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}, nullptr));
  SetMainWindowHandle(main.GetSafeHwnd());
  g_HqQuickOrder = 1;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 1 + 8));          // 卖⑩: buy at ask 10
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 182 + 18 + 8));   // 买②: sell at bid 2
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(200, 10));            // no cell
  g_HqQuickOrder = 0;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 1 + 8));          // switch off: nothing
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  SetMainWindowHandle(nullptr);
  EXPECT_EQ(main.commands, (std::vector<UINT>{5100, 5103}));
}

}  // namespace
