// The two-window form of the analysis chart that multi-chart pages put in
// their cells: its windows over the full height with no tab bars, the keys it
// takes (Up, Down, F8), the mouse left to its page, and its picture: the
// K-line over the indicator of the first window name, a header line in place
// of the titles, no time axis and no price-axis ticks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "pages/unit.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/units/fxt/paint_fixture.h"
#include "units/fxt/fxt_interact.h"
#include "units/fxt/fxt_unit.h"

namespace {

using kvtest::kPaintBg;
using kvtest::kPaintGrid;
using kvtest::MemDC;

class FxtMultiChart : public kvtest::PaintChart {
protected:
  void SetUp() override {
    PaintChart::SetUp();
    m_savedShowTab = g_FxtShowTab;
    g_FxtShowTab = 1;
    // Two favourites, so that the standard chart has indicator tabs to show.
    m_savedFavourites = g_OftenUseZbCount;
    m_savedNames[0] = g_OftenUseZb[0];
    m_savedNames[1] = g_OftenUseZb[1];
    g_OftenUseZbCount = 2;
    g_OftenUseZb[0] = "MACD";
    g_OftenUseZb[1] = "KDJ";
  }
  void TearDown() override {
    g_FxtShowTab = m_savedShowTab;
    g_OftenUseZbCount = m_savedFavourites;
    g_OftenUseZb[0] = m_savedNames[0];
    g_OftenUseZb[1] = m_savedNames[1];
    PaintChart::TearDown();
  }
  // A chart of the style on a host, with 600000's day bars from the local history.
  std::unique_ptr<CFxtUnit> Make(int style, int w = 400, int h = 300) {
    unit_create_info info;
    info.unitType = FXT_UNIT;
    info.unitIndex = 1;
    info.style = style;
    info.owner = &host;
    auto c = std::make_unique<CFxtUnit>(&info);
    // In the order a page sends them.
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->ProcessMsg(UM_FXT_SET_PERIOD, 4, 0);
    c->ProcessMsg(WM_SIZE, MAKEWPARAM(10, 20), MAKELPARAM(w, h));
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return c;
  }
  // Paints the chart into a bitmap of its own size.
  static std::unique_ptr<MemDC> Paint(CFxtUnit& c) {
    auto m = std::make_unique<MemDC>(RectWidth(c.rect), RectHeight(c.rect), RGB(1, 1, 1));
    // The unit copies itself to its rectangle of the host: here to (0, 0).
    const RECT saved = c.rect;
    c.rect = c.localRect;
    {
      CUnitPaintScope scope(&m->dc);
      c.ProcessMsg(WM_PAINT, 0, 0);
    }
    c.rect = saved;
    return m;
  }
  // What a key or mouse message may change.
  struct State {
    int wanted, period, keyCursor, mouseOn, first, last, cursorBar, windows, oneWindow, pointerX;
    bool operator==(const State&) const = default;
  };
  static State Snap(const CFxtUnit& c) {
    return State{c.m_wantedBars, c.m_period,    c.m_keyCursor,    c.m_mouseOn,  c.m_firstShown,
                 c.m_lastShown,  c.m_cursorBar, c.m_windowCount, c.m_oneWindow, c.m_ms.pointerX};
  }
  // The chart takes the table's quote once (as at its first timer tick).
  static void ProcessMsgQuote(CFxtUnit& c) { c.ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0); }
  CWnd host;
  int m_savedShowTab = 0, m_savedFavourites = 0;
  std::string m_savedNames[2];
};

TEST_F(FxtMultiChart, TwoWindowsOverTheFullHeight) {
  auto c = Make(kFxtMultiStyle);
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_EQ(c->m_axisMode, 0);
  EXPECT_DOUBLE_EQ(c->m_ratios[2][0], 0.75);
  EXPECT_DOUBLE_EQ(c->m_ratios[2][1], 1.0);
  EXPECT_EQ(c->m_wantedBars, c->m_screenBars + 3);
  // Window 0: the K-line and the main-chart indicator, no marker series.
  const window_record& w0 = c->Window(0);
  ASSERT_GE(w0.slotCount, 1);
  EXPECT_EQ(w0.slot[0]->kind, FXT_KIND_KLINE);
  EXPECT_STREQ(w0.slot[0]->name, "STANDK");
  for (int s = 1; s < w0.slotCount; ++s) EXPECT_EQ(w0.slot[s]->kind, FXT_KIND_INDEX) << s;
  // Window 1: the formula of the first window name.
  ASSERT_EQ(c->Window(1).slotCount, 1);
  EXPECT_EQ(c->m_windowFormula[1], "VOL");
  EXPECT_STREQ(c->Window(1).slot[0]->name, "VOL");

  // The unit keeps its whole rectangle (no 18-pixel strip for tab bars).
  EXPECT_EQ(c->rect.bottom - c->rect.top, 300);
  c->LayoutWindows();
  struct Row { int w, frameTop, frameBottom, plotTop, plotBottom; } rows[] = {
      {0, 0, 225, 22, 223},     // 300 x 0.75; room for the header
      {1, 225, 300, 227, 298},  // down to the unit's bottom: no time axis
  };
  for (const Row& r : rows) {
    const window_record& w = c->Window(r.w);
    EXPECT_EQ(w.frame.top, r.frameTop) << r.w;
    EXPECT_EQ(w.frame.bottom, r.frameBottom) << r.w;
    EXPECT_EQ(w.plot.top, r.plotTop) << r.w;
    EXPECT_EQ(w.plot.bottom, r.plotBottom) << r.w;
    EXPECT_EQ(w.frame.right, 400 - kFxtPriceAxisWidth) << r.w;
  }

  // The standard chart beside it: three windows above the 16-pixel time axis.
  auto s = Make(100);
  s->LayoutWindows();
  EXPECT_EQ(s->WindowCount(), 3);
  EXPECT_EQ(s->Window(2).frame.bottom, 300 - kFxtTimeAxisHeight);
}

TEST_F(FxtMultiChart, NoTabBarsAndNoWindowCommands) {
  auto c = Make(kFxtMultiStyle);
  Paint(*c);
  c->ProcessMsg(1159, 0, 0);
  EXPECT_EQ(c->m_tabBar, nullptr);
  EXPECT_EQ(c->m_tabSwitch, nullptr);
  // The window count stays at two.
  c->ProcessMsg(1145, 4, 0);
  EXPECT_EQ(c->WindowCount(), 2);
  // The standard chart gets its two tab bars on the same host.
  auto s = Make(100);
  Paint(*s);
  EXPECT_NE(s->m_tabBar, nullptr);
  EXPECT_NE(s->m_tabSwitch, nullptr);
}

TEST_F(FxtMultiChart, TakesOnlyUpDownAndF8) {
  auto c = Make(kFxtMultiStyle);
  Paint(*c);
  ASSERT_EQ(c->m_barsShown, 1);
  // Keys the cell leaves to the base: nothing changes, the result is the base's.
  const std::vector<UINT> others = {VK_LEFT, VK_RIGHT,  VK_HOME, VK_END,   VK_PRIOR,    VK_NEXT,  VK_ESCAPE,
                                    VK_RETURN, VK_DELETE, VK_TAB, VK_SPACE, VK_MULTIPLY, VK_DIVIDE};
  for (UINT key : others) {
    const State before = Snap(*c);
    EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, key, 0), 0) << key;
    EXPECT_TRUE(Snap(*c) == before) << key;
  }
  // Up zooms in, Down out.
  c->m_wantedBars = 60;
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_UP, 0), 1);
  EXPECT_EQ(c->m_wantedBars, 40);
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_DOWN, 0), 1);
  EXPECT_EQ(c->m_wantedBars, 60);
  // F8 the next period, with lParam 1 (the page's '[') the previous one.
  const int cycle = c->m_periodCycleIndex;
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_F8, 0), 1);
  EXPECT_EQ(c->m_periodCycleIndex, (cycle + 1) % 12);
  EXPECT_EQ(c->m_period, PeriodFromCommandIndex2((cycle + 1) % 12));
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_F8, 1), 1);
  EXPECT_EQ(c->m_periodCycleIndex, cycle);
  EXPECT_EQ(c->m_period, PeriodFromCommandIndex2(cycle));
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_F8, 1), 1);
  EXPECT_EQ(c->m_periodCycleIndex, (cycle + 11) % 12);

  // The cell draws itself again after a zoom and after a period change.
  for (UINT key : {(UINT)VK_UP, (UINT)VK_F8}) {
    MemDC m(400, 300, RGB(1, 1, 1));
    const RECT saved = c->rect;
    c->rect = c->localRect;
    {
      CUnitPaintScope scope(&m.dc);
      c->ProcessMsg(WM_KEYDOWN, key, 0);
    }
    c->rect = saved;
    EXPECT_EQ(m.at(400 - kFxtPriceAxisWidth, 150), kPaintGrid) << key;   // the price-axis separator
  }

  // The standard chart takes Left: its keyboard cursor comes on.
  auto s = Make(100);
  Paint(*s);
  EXPECT_EQ(s->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0), 1);
  EXPECT_EQ(s->m_keyCursor, 1);
}

TEST_F(FxtMultiChart, MouseAndDoubleClickGoToTheBase) {
  auto c = Make(kFxtMultiStyle);
  Paint(*c);
  // A point in window 1 of the cell, in host coordinates (the unit sits at 10, 20).
  const LPARAM p = MAKELPARAM(10 + 150, 20 + 260);
  for (UINT msg : {(UINT)WM_MOUSEMOVE, (UINT)WM_LBUTTONDOWN, (UINT)WM_LBUTTONUP, (UINT)WM_LBUTTONDBLCLK,
                   (UINT)WM_RBUTTONDOWN, (UINT)WM_RBUTTONUP}) {
    const State before = Snap(*c);
    EXPECT_EQ(c->ProcessMsg(msg, 0, p), 0) << msg;
    EXPECT_TRUE(Snap(*c) == before) << msg;
  }
  EXPECT_EQ(c->m_oneWindow, 0);
  // The standard chart follows the mouse.
  auto s = Make(100);
  Paint(*s);
  s->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(10 + 150, 20 + 100));
  EXPECT_GT(s->m_ms.pointerX, 0);
}

TEST_F(FxtMultiChart, ANewQuoteIsShownAtOnce) {
  auto c = Make(kFxtMultiStyle);
  Paint(*c);
  security_record* sec = c->security;
  int position = -1;
  for (int i = 0; g_StockTable->GetStock(1, i); ++i)
    if (g_StockTable->GetStock(1, i) == sec) position = i;
  ASSERT_GE(position, 0);
  quote_record q{};
  ASSERT_EQ(g_StockTable->GetQuote(sec, &q), 1);
  // The timer paints nothing while the quote stays ...
  auto tick = [&] {
    auto m = std::make_unique<MemDC>(400, 300, RGB(1, 1, 1));
    const RECT saved = c->rect;
    c->rect = c->localRect;
    {
      CUnitPaintScope scope(&m->dc);
      c->ProcessMsg(WM_TIMER, 1, 0);
    }
    c->rect = saved;
    return m;
  };
  ProcessMsgQuote(*c);
  EXPECT_EQ(tick()->at(400 - kFxtPriceAxisWidth, 150), RGB(1, 1, 1));
  // ... and the header follows a new one.
  q.last = q.prev_close * 1.05f;
  g_StockTable->SetQuote(1, position, &q);
  auto m = tick();
  EXPECT_EQ(m->at(400 - kFxtPriceAxisWidth, 150), kPaintGrid);
  EXPECT_FLOAT_EQ(c->m_quote.last, q.last);
}

TEST_F(FxtMultiChart, SelectionMarkIsKept) {
  auto c = Make(kFxtMultiStyle);
  EXPECT_EQ(c->ProcessMsg(5090, 0, 0), 0);
  c->ProcessMsg(UM_UNIT_SET_SELECTED, 1, 0);
  EXPECT_EQ(c->ProcessMsg(5090, 0, 0), 1);
  // The selected cell's name stands on the selection colour.
  g_Colors[10] = RGB(0, 0, 200);
  auto count = [&] {
    auto m = Paint(*c);
    return kvtest::CountColour(*m, 0, 0, 60, c->Window(0).plot.top - 1, g_Colors[10]);
  };
  EXPECT_GT(count(), 50);
  c->ProcessMsg(UM_UNIT_SET_SELECTED, 0, 0);
  EXPECT_EQ(c->ProcessMsg(5090, 0, 0), 0);
  EXPECT_EQ(count(), 0);
}

TEST_F(FxtMultiChart, PaintsFullHeightWithoutTimeAxis) {
  auto c = Make(kFxtMultiStyle);
  auto m = Paint(*c);
  const int W = 400, H = 300, ax = W - kFxtPriceAxisWidth;
  const window_record& w1 = c->Window(1);
  // The volume sticks of window 1 stand on its plot bottom, two pixels above
  // the unit's bottom, where the standard chart has its time axis.
  ASSERT_GT(c->m_shownBars, 10);
  int sticks = 0;
  for (int k = 0; k < c->m_shownBars; ++k) {
    const int x = X(*c, k);
    if (x >= ax) break;
    sticks += m->at(x, H - 4) != kPaintBg ? 1 : 0;
  }
  EXPECT_GE(sticks, c->m_shownBars - 3);
  // No time axis: the row 16 pixels above the bottom is not a line across the chart.
  EXPECT_LT(kvtest::CountColour(*m, 0, H - kFxtTimeAxisHeight, ax - 1, H - kFxtTimeAxisHeight, kPaintGrid), ax / 2);
  // Window 1 shows its formula's values on its own range.
  formula_instance* vol = w1.slot[0];
  ASSERT_NE(vol->outputs[0], nullptr);
  EXPECT_FALSE(IsZeltarMissing(vol->outputs[0][c->m_lastShown]));
  EXPECT_EQ(c->ValueToY(1, w1.min, 0), w1.plot.bottom);
  EXPECT_EQ(c->ValueToY(1, w1.max, 0), w1.plot.top);
  // No title lines; the price labels are there but without their ticks.
  EXPECT_EQ(c->Window(0).titleCount, 0);
  EXPECT_EQ(w1.titleCount, 0);
  ASSERT_GT(c->Window(0).labelCount, 0);
  for (int i = 0; i < c->Window(0).labelCount; ++i) EXPECT_EQ(m->at(ax + 3, c->Window(0).labelY[i]), kPaintBg) << i;
  // The price-axis strip: closed along its top and its bottom.
  EXPECT_EQ(m->at(ax + 20, 0), kPaintGrid);
  EXPECT_EQ(m->at(ax + 20, H - 1), kPaintGrid);
  // The window lines stop at the price axis.
  EXPECT_EQ(m->at(ax - 5, c->Window(0).frame.bottom), kPaintGrid);
  EXPECT_NE(m->at(ax + 30, c->Window(0).frame.bottom), kPaintGrid);
  // The header is written into the main window above its plot.
  int header = 0;
  for (int y = 2; y < c->Window(0).plot.top - 2; ++y)
    for (int x = 1; x < ax; ++x) header += m->at(x, y) != kPaintBg ? 1 : 0;
  EXPECT_GT(header, 100);

  // The standard chart draws ticks on the price axis and its time axis.
  auto s = Make(100);
  auto ms = Paint(*s);
  EXPECT_GT(kvtest::CountColour(*ms, 0, H - kFxtTimeAxisHeight, ax - 1, H - kFxtTimeAxisHeight, kPaintGrid), ax / 2);
  ASSERT_GT(s->Window(0).labelCount, 0);
  EXPECT_EQ(ms->at(ax + 3, s->Window(0).labelY[0]), kPaintGrid);
}

TEST_F(FxtMultiChart, HeaderItemsByWidth) {
  const int no = market.Stock("600000", 1);
  security_record* sec = g_StockTable->GetStockByIndex(no);
  ASSERT_NE(sec, nullptr);
  sec->float_shares = 50000.f;   // 5 x 10^8 shares
  const std::string name = GbkToUtf8(std::string(sec->name, strnlen(sec->name, sizeof sec->name)));
  struct Case { int width; int items; } cases[] = {{180, 3}, {220, 4}, {260, 5}, {290, 6}, {400, 7}};
  for (const Case& k : cases) {
    auto c = Make(kFxtMultiStyle, k.width, 200);
    c->m_quote = quote_record{};
    c->m_quote.prev_close = 10.0f;
    c->m_quote.last = 10.5f;
    c->m_quote.volume = 250000;   // lots of 100 shares
    c->m_quote.last_volume = 321;
    std::vector<COLORREF> colours;
    const std::vector<std::string> items = c->MultiHeaderItems(&colours);
    ASSERT_EQ((int)items.size(), k.items) << k.width;
    EXPECT_NE(items[0].find(name), std::string::npos);
    EXPECT_EQ(items[1], "(日线)");
    EXPECT_EQ(items[2], "10.50");
    EXPECT_EQ(colours[2], g_Colors[3]);   // the rise colour
    // Change, arrow and change, volume, turnover (250000 x 100 / (50000 x 100)).
    const char* more[] = {"5.00%", "▲0.50", "现量321", "换手5.00%"};
    for (int i = 3; i < k.items; ++i) EXPECT_EQ(items[(std::size_t)i], more[i - 3]) << k.width;
  }
  // A falling price, and no price at all.
  auto c = Make(kFxtMultiStyle, 400, 200);
  c->m_quote = quote_record{};
  c->m_quote.prev_close = 10.0f;
  c->m_quote.last = 9.0f;
  std::vector<COLORREF> colours;
  std::vector<std::string> items = c->MultiHeaderItems(&colours);
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items[3], "-10.00%");
  EXPECT_EQ(items[4], "▼1.00");
  EXPECT_EQ(colours[4], g_Colors[6]);   // the fall colour
  c->m_quote.last = 0;
  EXPECT_EQ(c->MultiHeaderItems().size(), 2u);
  // A period without local bars (1 minute here) still shows the table's quote.
  {
    auto m = Make(kFxtMultiStyle, 400, 200);
    quote_record q{};
    ASSERT_EQ(g_StockTable->GetQuote(sec, &q), 1);
    ASSERT_GT(q.last, 0.0001f);
    m->ProcessMsg(UM_FXT_SET_PERIOD, 7, 0);
    m->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    EXPECT_EQ(m->BarCount(), 0);
    const std::vector<std::string> shown = m->MultiHeaderItems();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[1], "(1分钟)");
    char price[32];
    std::snprintf(price, sizeof price, "%.2f", q.last);
    EXPECT_EQ(shown[2], price);
  }
  // An index shows its amount instead of the volume; from the moment it is
  // set, its own quote stands in the header (not the one of the security before).
  auto i = Make(kFxtMultiStyle, 400, 200);
  i->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("999999", 1), 0);
  ASSERT_EQ(i->isIndex, 1);
  quote_record iq{};
  ASSERT_EQ(g_StockTable->GetQuote(i->security, &iq), 1);
  EXPECT_FLOAT_EQ(i->m_quote.last, iq.last);
  EXPECT_FLOAT_EQ(i->m_quote.prev_close, iq.prev_close);
  i->m_quote = quote_record{};
  i->m_quote.prev_close = 3000.f;
  i->m_quote.last = 3010.f;
  i->m_quote.amount = 2.5e10f;
  items = i->MultiHeaderItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[5].rfind("成交额", 0), 0u);
}

// A cell of an extended-market security asks for its quote with the
// extended server's single-quote request (9210, tag 105), not with the list
// request, and reads the answer with the single-quote reader.
class FxtMultiChartDs : public ::testing::Test {
protected:
  void SetUp() override {
    m_savedOnline = g_Online;
    g_DsEnabled = 1;
    dir.WriteSampleMarket(true);
    g_HomePath = dir.Dir() + "/";
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    table->Load(1);
    g_HqProtocol = &proto;
  }
  void TearDown() override {
    PageServices().reqDsQuotes = nullptr;
    PageServices().parseDsQuotes = nullptr;
    g_HqProtocol = nullptr;
    g_StockTable = nullptr;
    table.reset();
    g_HomePath.clear();
    g_DsEnabled = 0;
    g_Online = m_savedOnline;
  }
  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  CHqProtocol proto;
  int m_savedOnline = 0;
};

TEST_F(FxtMultiChartDs, AsksForTheExtendedQuote) {
  security_record* s = g_StockTable->FindDsStock(31, "00700");
  ASSERT_NE(s, nullptr);
  const int no = g_StockTable->StockNumberOf(s);
  ASSERT_GE(no, 10000);
  int lists = 0, listReads = 0;
  PageServices().reqDsQuotes = [&](const unsigned char*, int) { return ++lists; };
  PageServices().parseDsQuotes = [&](unsigned char*, int) { return ++listReads; };
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 3;
  info.style = kFxtMultiStyle;
  CFxtUnit c(&info);
  c.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  c.ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 300));
  g_Online = 1;
  c.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(lists, 0);   // not the list request
  // The answer of 9210: one entry (market, code, quote), read by the
  // single-quote reader into the security's record.
  std::memset(g_DsAnswerBuf, 0, sizeof g_DsAnswerBuf);
  g_DsAnswerBuf[0] = 31;
  std::memcpy(g_DsAnswerBuf + 1, "00700", 5);
  quote_record q{};
  q.prev_close = 300.f;
  q.last = 302.5f;
  std::memcpy(g_DsAnswerBuf + 10, &q, sizeof q);
  g_DsAnswerHeader = hq_answer_header{};
  g_DsAnswerHeader.unpacked_len = (std::uint16_t)(10 + sizeof q);
  EXPECT_EQ(c.ProcessMsg(UM_HQ_ANSWER, 105, 0), 1);
  EXPECT_EQ(listReads, 0);
  quote_record stored{};
  ASSERT_EQ(g_StockTable->GetDsQuote(s, &stored), 1);
  EXPECT_FLOAT_EQ((float)stored.last, 302.5f);
  // The standard chart asks for no quote of its own.
  info.style = 100;
  CFxtUnit standard(&info);
  standard.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  standard.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(lists, 0);
}

}  // namespace
