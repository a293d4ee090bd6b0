// The lightning chart on a fixture market with a silent server: the points
// of the time axis (empty minutes keep their place, the time labels), the
// pages asked for until the day is complete, zoom by Home / End and by a
// selection drag, the scale of a price that never moves and of trades of no
// volume, a pushed trade, and where the price line and a volume bar land.
#include "units/panels/tickzst_unit.h"

#include <gtest/gtest.h>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/panel_settings.h"

namespace {

struct trade_in {
  int minute;
  int cents;
  int volume;
};

// Today's ticks answer: count, then time, packed price step, volume, count, side.
std::vector<unsigned char> TicksAnswer(const std::vector<trade_in>& ticks) {
  // Count low byte first, then each price as a step from the one before, so 800, 810, 790 goes out
  // as 800, 10, -20. The trade count is 1 and the side 0 throughout, as these tests look at
  // neither.
  std::vector<unsigned char> b = {(unsigned char)(ticks.size() & 0xFF), (unsigned char)(ticks.size() >> 8)};
  int price = 0;
  for (const trade_in& t : ticks) {
    b.push_back((unsigned char)(t.minute & 0xFF));
    b.push_back((unsigned char)(t.minute >> 8));
    Packed(b, t.cents - price);
    price = t.cents;
    Packed(b, t.volume);
    Packed(b, 1);
    b.push_back(0);
    b.push_back(0);
  }
  return b;
}

class TickzstUnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[11] = RGB(200, 200, 0);
    g_Colors[12] = RGB(255, 255, 255);
    g_DrawKit.RebuildSchemeObjects();
    m_saved = {g_Online, g_ListDate, g_TickChartMultiDay, g_TickChartDays};
    g_Online = 1;
    g_ListDate = 20260105;
    g_TickChartMultiDay = 0;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_TickChartMultiDay = m_saved[2];
    g_TickChartDays = m_saved[3];
    PeerConnectionTest::TearDown();
  }
  // The chart of 600000 (previous close 8.00) with the first page answered.
  std::unique_ptr<CTickzstUnit> Chart(const std::vector<trade_in>& ticks, int w = 600, int h = 400, int inLayout = 0) {
    const int n = market_.Number("600000", 1);
    security_record* s = market_.Table()->GetStockByIndex(n);
    quote_record q{};
    q.prev_close = 8.f;
    q.last = 8.f;
    // Price and previous close agree at 8.00, which puts the reference line there. The volume of
    // 1000 is the base the first push is measured from, so a push of 1300 gives a trade of 300.
    q.volume = 1000;
    market_.Table()->SetQuote(1, s->position, &q);
    unit_create_info info;
    info.unitType = TICKZST_UNIT;
    info.inLayout = inLayout;
    auto u = std::make_unique<CTickzstUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    // Checked before the answer goes in, because handling that answer already sends the request
    // for the older page.
    EXPECT_EQ(1, u->requestsSent);
    SetAnswer(TicksAnswer(ticks));
    u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
    return u;
  }
  // The older page asked for after each answer comes back empty: the day is complete.
  static void Complete(CTickzstUnit& u) {
    // Parameter 1 in the message below stands for the older page, and no trades in it mean there
    // is nothing earlier. Until then the unit goes on asking after each answer.
    SetAnswer(TicksAnswer({}));
    u.ProcessMsg(UM_HQ_ANSWER, 1, 0);
  }
  // Searches the points in the window, not those of the whole day, and returns the first one of
  // the minute or -1; after a zoom a minute may be missing.
  static int IndexOfMinute(const CTickzstUnit& u, int minute) {
    for (size_t i = 0; i < u.shown.size(); ++i)
      if (u.shown[i].minute == minute) return (int)i;
    return -1;
  }

  kvtest::SampleMarket market_{0, false};
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  std::array<int, 4> m_saved{};
};

TEST_F(TickzstUnitTest, MinutesWithoutTradesKeepTheirPlaceOnTheTimeAxis) {
  auto u = Chart({{570, 800, 100}, {585, 810, 200}});
  ASSERT_EQ(2u, u->ticks.size());
  const int a = IndexOfMinute(*u, 570), b = IndexOfMinute(*u, 585);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // The trades stand 585 - 570 = 15 points apart with 14 empty ones between. A trade of -1 marks
  // an empty point; otherwise the field is the index into ticks.
  EXPECT_EQ(15, b - a) << "09:31 .. 09:44 stand as empty points between the two trades";
  for (int m = 571; m < 585; ++m) {
    const int i = IndexOfMinute(*u, m);
    ASSERT_GE(i, 0) << m;
    EXPECT_EQ(-1, u->shown[(size_t)i].trade) << m;
  }
  EXPECT_EQ(0, u->shown[(size_t)a].trade);
  EXPECT_EQ(1, u->shown[(size_t)b].trade);
}

TEST_F(TickzstUnitTest, TheTimeLabelsStandAtTheMarksOfTheDefaultSessions) {
  auto u = Chart({{570, 800, 100}});
  Complete(*u);
  std::vector<int> labelled;
  for (const tick_chart_point& p : u->shown)
    if (p.flags & 2) labelled.push_back(p.minute);
  // Flag 2 marks a labelled point: 09:30, 10:30, 13:00, 14:00 and 15:00. 11:30 is left without
  // one, and the check below also holds if that minute has no point.
  EXPECT_EQ((std::vector<int>{570, 630, 780, 840, 900}), labelled);
  EXPECT_EQ(0, IndexOfMinute(*u, 690) >= 0 ? (int)(u->shown[(size_t)IndexOfMinute(*u, 690)].flags & 2) : 0);
}

TEST_F(TickzstUnitTest, PagesAreAskedForUntilAnEmptyPageCompletesTheDay) {
  auto u = Chart({{600, 800, 100}, {601, 801, 100}});
  EXPECT_EQ(2, u->requestsSent) << "the first answer asks for the older page";
  EXPECT_EQ(0, u->todayComplete);
  SetAnswer(TicksAnswer({{570, 799, 50}}));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  ASSERT_EQ(3u, u->ticks.size());
  EXPECT_EQ(570, +u->ticks.front().time) << "the older page goes in front";
  EXPECT_EQ(3, u->requestsSent);
  Complete(*u);
  EXPECT_EQ(1, u->todayComplete);
  EXPECT_EQ(3, u->requestsSent) << "nothing more is asked for a complete day";
}

TEST_F(TickzstUnitTest, HomeHalvesTheWindowToSixteenAndEndWidensItToAll) {
  auto u = Chart({{570, 800, 100}});
  Complete(*u);
  // A day of 119 minutes and its close: 120 points.
  u->sessions = trading_sessions{570, 689, 689, 689, 689, 689, 689, 689};
  u->ProcessMsg(1160, 0, 0);
  // 570 to 689 inclusive is 120 minutes; the other three sessions start and end at 689 and add
  // none.
  ASSERT_EQ(120u, u->points.size());
  u->followNewest = 0;
  // The window is set by hand and BuildPoints applies it. Half of 20 would be 10, so the first
  // Home stops at 16 and the second changes nothing. Further down, End cannot widen the window of
  // 100 beyond the 120 points there are.
  u->perWindow = 20;
  u->BuildPoints();
  ASSERT_EQ(20u, u->shown.size());
  u->ProcessMsg(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(16u, u->shown.size());
  u->ProcessMsg(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(16u, u->shown.size()) << "never fewer than 16";
  u->firstShown = 0;
  u->perWindow = 100;
  u->BuildPoints();
  ASSERT_EQ(100u, u->shown.size());
  u->ProcessMsg(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(120u, u->shown.size());
}

TEST_F(TickzstUnitTest, ASelectionDragOfMoreThanSixteenPointsZooms) {
  auto u = Chart({{570, 800, 100}});
  Complete(*u);
  kvtest::MemDC mem(600, 400, RGB(0, 0, 0));
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  const int all = (int)u->shown.size();
  // The drag starts at point 10 and ends a number of points further on, turned into pixels by
  // step. The short drag has to leave the window alone, since x0 was measured in it and the second
  // drag uses it again.
  const int x0 = u->XOfIndex(10);
  auto drag = [&](int points) {
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(x0, 100));
    u->ProcessMsg(WM_LBUTTONUP, 0, MAKELPARAM(x0 + (int)(u->step * points), 100));
  };
  drag(10);
  EXPECT_EQ(all, (int)u->shown.size()) << "10 points do not zoom";
  drag(40);
  // The end of the drag is cut to a whole pixel and turned back into a point, so one point either
  // way is allowed.
  EXPECT_NEAR(40, (int)u->shown.size(), 1);
  EXPECT_NEAR(10, u->firstShown, 1);
}

TEST_F(TickzstUnitTest, APriceThatNeverMovesSpansFourTenthsOfAPercent) {
  auto u = Chart({{570, 800, 100}, {571, 800, 100}});
  // 8.00 * 0.004 = 0.032 above and below the reference. Without a least span, equal prices would
  // give a range of 0 to scale by.
  EXPECT_NEAR(8.0 * 0.004, u->halfRange, 1e-6);
  EXPECT_NEAR(8.0, u->reference, 1e-6);
}

TEST_F(TickzstUnitTest, ThePriceLimitAxisReachesTheLimitUp) {
  auto u = Chart({{570, 800, 100}, {571, 801, 100}});
  // The setting takes effect while the chart handles the message, so it can go back at once;
  // halfRange keeps the result. 10% of 8.00 is 0.8, and the tolerance leaves room for a limit
  // rounded to the cent.
  const int saved = g_LimitAxis;
  g_LimitAxis = 1;
  u->ProcessMsg(UM_UNIT_SETTINGS_CHANGED, 0, 0);
  g_LimitAxis = saved;
  EXPECT_NEAR(0.8, u->halfRange, 0.011) << "8.00 and its 10% limit";
}

TEST_F(TickzstUnitTest, TradesOfNoVolumeScaleAsOneLot) {
  auto u = Chart({{570, 800, 0}, {571, 801, 0}});
  // No trade has volume, so the scale is made for 1 with a tenth to spare, which is 1.1; a scale
  // of 0 would leave nothing to divide by.
  EXPECT_NEAR(1.1, u->maxVolume, 1e-9);
  kvtest::MemDC mem(600, 400, RGB(0, 0, 0));
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);   // draws with a finite scale
  EXPECT_GT(u->VolumeToY(0), u->VolumeToY(1));
  // The volume strip (below the lowest price's label) writes no grid values (each would read 0).
  const COLORREF bg = mem.at(1, u->plotBottom - 2);
  for (int y = u->priceBottom + 9; y < u->plotBottom; ++y)
    for (int x = 0; x < u->plotLeft - 1; ++x) ASSERT_EQ(mem.at(x, y), bg) << x << "," << y;
  // A day with volume writes them.
  auto v = Chart({{570, 800, 500}, {571, 801, 900}});
  kvtest::MemDC mem2(600, 400, RGB(0, 0, 0));
  CUnitPaintScope scope2(&mem2.dc);
  v->ProcessMsg(WM_PAINT, 0, 0);
  // Both pictures use the same colours, so bg of the first serves for the second. Without this
  // count the check above would also pass for a chart that writes no volume labels at all.
  int lit = 0;
  for (int y = v->priceBottom + 9; y < v->plotBottom; ++y)
    for (int x = 0; x < v->plotLeft - 1; ++x) lit += mem2.at(x, y) != bg;
  EXPECT_GT(lit, 0);
}

TEST_F(TickzstUnitTest, APushedQuoteAppendsATradeAndAVolumeThatWentBackGivesZero) {
  auto u = Chart({{570, 800, 100}});
  const int n = market_.Number("600000", 1);
  security_record* s = market_.Table()->GetStockByIndex(n);
  quote_record q{};
  q.prev_close = 8.f;
  q.last = 8.05f;
  q.volume = 1300;
  market_.Table()->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)n, 0);
  ASSERT_EQ(2u, u->ticks.size());
  EXPECT_EQ(300, +u->ticks.back().volume);
  // A corrected push of a server that reports every price change: the day's volume went back.
  const int option = g_ServerOption80;
  g_ServerOption80 = 1;
  q.last = 8.02f;
  q.volume = 1200;
  market_.Table()->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)n, 0);
  g_ServerOption80 = option;
  ASSERT_EQ(3u, u->ticks.size());
  // 1200 is less than the 1300 pushed before; the trade is still added, with volume 0 instead of
  // -100.
  EXPECT_EQ(0, +u->ticks.back().volume);
}

TEST_F(TickzstUnitTest, ThePriceLineAndAVolumeBarLandOnTheirTrade) {
  auto u = Chart({{570, 800, 100}, {571, 810, 400}, {572, 790, 200}});
  Complete(*u);
  kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  const COLORREF bg = mem.at(300, 10);
  const int i = IndexOfMinute(*u, 571);
  ASSERT_GE(i, 0);
  const int x = u->XOfIndex(i);
  // The bar of the largest volume reaches near the top of the volume area.
  const int top = u->VolumeToY(400);
  // 400 is the largest volume, so its bar has to fill more than three quarters of the area between
  // priceBottom and plotBottom.
  EXPECT_LT(top, u->plotBottom - (u->plotBottom - u->priceBottom) * 3 / 4);
  EXPECT_NE(bg, mem.at(x, u->plotBottom - 2));
  EXPECT_NE(bg, mem.at(x, top + 1));
  // The price line passes the trade's price row.
  const int y = u->PriceToY(8.10);
  int hits = 0;
  for (int dy = -1; dy <= 1; ++dy) hits += mem.at(x, y + dy) != bg;
  EXPECT_GT(hits, 0);
  EXPECT_LT(u->PriceToY(8.10), u->PriceToY(8.00));
  // The previous close of 8.00 is the reference and lies in the middle of the price area, with
  // 8.10 above it and so at a smaller y.
  EXPECT_EQ(u->priceMiddle, u->PriceToY(8.00));
}

TEST_F(TickzstUnitTest, TooSmallAUnitDrawsOnlyTheBackground) {
  auto u = Chart({{570, 800, 100}}, 119, 300);
  kvtest::MemDC mem(119, 300, RGB(1, 2, 3));
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);
  const COLORREF bg = mem.at(0, 0);
  EXPECT_TRUE(mem.Not(bg).empty());
}

TEST_F(TickzstUnitTest, TheCrossHairMovesInXorOverTheKeptPicture) {
  auto u = Chart({{570, 800, 100}, {571, 810, 400}, {572, 790, 200}, {600, 805, 300}});
  Complete(*u);
  kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
  // The scope stays open for the whole test, because mouse and key messages draw onto this picture
  // too, not only WM_PAINT.
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);
  const int a = IndexOfMinute(*u, 571), b = IndexOfMinute(*u, 600);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const int xa = u->XOfIndex(a), xb = u->XOfIndex(b);
  const COLORREF bar = mem.at(xb, u->plotBottom - 2);   // the volume bar of 10:00 before the cross-hair
  const int yTest = u->priceBottom - 3;   // clear of both cross-hairs' horizontal lines
  const COLORREF under = mem.at(xa, yTest);
  const int draws = u->chartDraws;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(xa, 100));
  ASSERT_EQ(u->cursorOn, 1);
  EXPECT_EQ(u->cursorIndex, a);
  // The mask is colour 0, black, against colour 9, here RGB(19, 10, 10), so a black pixel turns
  // into colour 9, while over a coloured bar the cross-hair takes another colour and still differs
  // from what is under it.
  EXPECT_EQ(mem.at(xa, yTest), under ^ (g_Colors[0] ^ g_Colors[9])) << "the cross-hair in XOR";
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(xb, 100));
  EXPECT_EQ(u->cursorIndex, b);
  // chartDraws counts full drawings of the chart. It must not move with the cross-hair, or the
  // whole chart would be drawn again for each mouse move.
  EXPECT_EQ(u->chartDraws, draws) << "moving the cross-hair draws no chart";
  EXPECT_GE(u->cursorDraws, 2);
  EXPECT_EQ(mem.at(xa, yTest), under) << "the kept picture where the cross-hair was";
  EXPECT_EQ(mem.at(xb, u->plotBottom - 2), bar ^ (g_Colors[0] ^ g_Colors[9])) << "over the bar the cross-hair XORs it";
  // The keys move it the same way; Escape takes it away.
  u->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(u->cursorIndex, b - 1);
  EXPECT_EQ(u->chartDraws, draws);
  u->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(u->cursorOn, 0);
  EXPECT_EQ(mem.at(xb, u->plotBottom - 2), bar);
  EXPECT_EQ(u->chartDraws, draws);
}

// Pixels of a rectangle of the picture (x0..x1, y0..y1 inclusive).
std::vector<COLORREF> Area(kvtest::MemDC& mem, int x0, int y0, int x1, int y1) {
  std::vector<COLORREF> v;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) v.push_back(mem.at(x, y));
  return v;
}

TEST_F(TickzstUnitTest, TheMouseOverThePlotMarksTheAxisStripsOverTheKeptPicture) {
  auto u = Chart({{570, 800, 100}, {571, 810, 400}, {572, 790, 200}, {600, 805, 300}});
  Complete(*u);
  kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);
  const int b = IndexOfMinute(*u, 600);
  ASSERT_GE(b, 1);
  const int xb = u->XOfIndex(b), y = 100;
  // Both strips are lambdas because they are read three times: before the mark, with it and after
  // it is gone. They take 13 rows around the mouse's height and 37 columns around the trade's x.
  auto rightStrip = [&] { return Area(mem, u->plotRight + 2, y - 6, 598, y + 6); };
  auto timeStrip = [&] { return Area(mem, xb - 18, u->plotBottom + 3, xb + 18, u->plotBottom + 14); };
  const std::vector<COLORREF> right = rightStrip(), time = timeStrip();
  const COLORREF under = mem.at(xb, u->priceBottom - 3);
  const int draws = u->chartDraws;
  // Without the cross-hair the mouse still marks its time and value; nothing crosses the plot.
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(xb, y));
  EXPECT_EQ(u->cursorOn, 0);
  EXPECT_EQ(u->markX, xb);
  EXPECT_NE(rightStrip(), right) << "the value at the mouse on the right strip";
  EXPECT_NE(timeStrip(), time) << "the trade's time on the time strip";
  EXPECT_EQ(mem.at(xb, u->priceBottom - 3), under);
  EXPECT_EQ(u->chartDraws, draws) << "the marks are drawn over the kept picture";
  // The value at a height: the price in the price area, the volume below it.
  int isPrice = 0;
  EXPECT_NEAR(u->ValueAtY(u->priceMiddle, &isPrice), u->reference, 0.02);
  EXPECT_EQ(isPrice, 1);
  EXPECT_NEAR(u->ValueAtY(u->plotBottom, &isPrice), 0.0, 1e-9);
  EXPECT_EQ(isPrice, 0);
  // Off the plot the marks go and the picture is as it was.
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(u->markX, -1);
  EXPECT_EQ(rightStrip(), right);
  EXPECT_EQ(timeStrip(), time);
  EXPECT_EQ(u->chartDraws, draws);
}

TEST_F(TickzstUnitTest, TheCrossHairOfTheMouseCrossesAtTheMouseAndTheKeysAtThePrice) {
  auto u = Chart({{570, 800, 100}, {571, 810, 400}, {572, 790, 200}, {600, 805, 300}});
  Complete(*u);
  kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);
  const int a = IndexOfMinute(*u, 571), b = IndexOfMinute(*u, 600);
  const int xa = u->XOfIndex(a), xb = u->XOfIndex(b);
  const int xTest = (xa + xb) / 2;   // clear of both vertical lines
  const COLORREF xorWith = g_Colors[0] ^ g_Colors[9];
  const COLORREF at120 = mem.at(xTest, 120), at150 = mem.at(xTest, 150);
  const int draws = u->chartDraws;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(xa, 120));
  ASSERT_EQ(u->cursorOn, 1);
  EXPECT_EQ(u->cursorY, 120);
  EXPECT_EQ(mem.at(xTest, 120), at120 ^ xorWith);
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(xb, 150));
  EXPECT_EQ(u->cursorIndex, b);
  EXPECT_EQ(u->cursorY, 150);
  EXPECT_EQ(mem.at(xTest, 120), at120) << "the line the cross-hair left is restored";
  EXPECT_EQ(mem.at(xTest, 150), at150 ^ xorWith);
  // A key puts the line at the trade's price.
  u->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  // -1 means no mouse height is held, so cursorY comes from the price of the trade at the cursor.
  EXPECT_EQ(u->cursorAtY, -1);
  // This has to hold before the next check: if the price happened to lie at row 150, the line
  // would still be there and the pixel would not be restored.
  ASSERT_NE(u->cursorY, 150);
  EXPECT_EQ(mem.at(xTest, 150), at150);
  EXPECT_EQ(u->chartDraws, draws);
}

TEST_F(TickzstUnitTest, ASelectionDragIsDrawnOverTheKeptPictureAndEndsOffThePlot) {
  auto u = Chart({{570, 800, 100}});
  Complete(*u);
  kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);
  const int x0 = u->XOfIndex(10), x1 = x0 + 80, y0 = 60, y1 = 200;
  const COLORREF top = mem.at(x0 + 40, y0), side = mem.at(x1, y0 + 70);
  const int draws = u->chartDraws;
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(x0, y0));
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(x1, y1));
  ASSERT_EQ(u->dragging, 1);
  EXPECT_EQ(u->chartDraws, draws) << "the selection is drawn over the kept picture";
  const COLORREF xorWith = g_Colors[0] ^ g_Colors[9];
  EXPECT_EQ(mem.at(x0 + 40, y0), top ^ xorWith);
  EXPECT_EQ(mem.at(x1, y0 + 70), side ^ xorWith);
  // Off the plot the drag ends and the chart is drawn again, without the selection.
  u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(u->plotRight + 20, y1));
  EXPECT_EQ(u->dragging, 0);
  EXPECT_EQ(u->chartDraws, draws + 1);
  EXPECT_EQ(mem.at(x0 + 40, y0), top);
  const int all = (int)u->shown.size();
  // The button comes up after the drag has ended, so it must not be taken for the end of a
  // selection.
  u->ProcessMsg(WM_LBUTTONUP, 0, MAKELPARAM(u->plotRight + 20, y1));
  EXPECT_EQ((int)u->shown.size(), all) << "a drag that ended does not zoom";
}

TEST_F(TickzstUnitTest, DiffVolColorColoursTheBarsByThePriceStep) {
  const int saved[2] = {g_TickDiffVolColor, g_TickDiffVolMode};
  auto u = Chart({{570, 800, 100}, {571, 810, 400}, {572, 790, 200}, {573, 790, 300}});
  Complete(*u);
  // Each bar is coloured by its price against the trade before: 800 to 810 rises, 810 to 790
  // falls, 790 to 790 is unchanged, and the first trade has none before it and counts as
  // unchanged. Mode 0 takes colours 3, 6 and 5 for these, mode 1 takes 18, 4 and 5.
  struct Case {
    int mode;
    int minute;
    int scheme;   // the scheme colour of the bar
  } cases[] = {{0, 570, 5}, {0, 571, 3}, {0, 572, 6}, {0, 573, 5},
               {1, 570, 5}, {1, 571, 18}, {1, 572, 4}, {1, 573, 5}};
  for (const Case& c : cases) {
    g_TickDiffVolColor = 1;
    g_TickDiffVolMode = c.mode;
    kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
    const int i = IndexOfMinute(*u, c.minute);
    ASSERT_GE(i, 0);
    EXPECT_EQ(mem.at(u->XOfIndex(i), u->plotBottom - 2), (COLORREF)g_Colors[c.scheme]) << c.mode << " " << c.minute;
  }
  COLORREF rise = 0, fall = 0;
  // The mode is still 1 from the last case, so the legend has to give that mode's pair.
  CTickzstUnit::LegendColors(&rise, &fall);
  EXPECT_EQ(rise, (COLORREF)g_Colors[18]);
  EXPECT_EQ(fall, (COLORREF)g_Colors[4]);
  // Without the option every bar is in the volume colour.
  g_TickDiffVolColor = 0;
  kvtest::MemDC mem(600, 400, RGB(1, 2, 3));
  CUnitPaintScope scope(&mem.dc);
  u->ProcessMsg(WM_PAINT, 0, 0);
  // The falling trade is the telling one: a rising bar would be in colour 18 under mode 1 as well
  // and could not show that the option is off.
  EXPECT_EQ(mem.at(u->XOfIndex(IndexOfMinute(*u, 572)), u->plotBottom - 2), (COLORREF)g_Colors[18]);
  g_TickDiffVolColor = saved[0];
  g_TickDiffVolMode = saved[1];
}

TEST_F(TickzstUnitTest, InACustomLayoutTheOwnQuoteIsAskedForFirst) {
  // The chart outside a layout is the comparison. Its bytes are taken off the peer before the
  // second chart is made, so that they are not mistaken for the second chart's request.
  auto outside = Chart({{570, 800, 100}});
  EXPECT_EQ(0, outside->quoteRequests);
  (void)m_peer.Take(300);
  auto inside = Chart({{570, 800, 100}}, 600, 400, 1);
  EXPECT_EQ(1, inside->quoteRequests);
  EXPECT_EQ(1, g_ProtocolMode) << "mode 2 was for that request only";
  // On the wire: the quote request with tag 41 in mode 2, then today's trades.
  const std::vector<unsigned char> bytes = m_peer.Take(500);
  bool quote = false;
  // Looks for a header at each offset, as other requests may stand before it. Bytes 3 and 4 hold
  // the tag low byte first, 41 as 0x29 0x00, byte 5 the mode, and 10 and 11 the code, 1313 as 0x21
  // 0x05. With fewer than 12 bytes i + 12 <= size fails at once, where an unsigned size - 12 would
  // wrap round.
  for (std::size_t i = 0; i + 12 <= bytes.size(); ++i) {
    const int tag = bytes[i + 3] | (bytes[i + 4] << 8), code = bytes[i + 10] | (bytes[i + 11] << 8);
    if (bytes[i] == 0x0C && tag == 41 && bytes[i + 5] == 2 && (code == 1313 || code == 1329)) quote = true;
  }
  EXPECT_TRUE(quote) << bytes.size() << " bytes";
}

}  // namespace
