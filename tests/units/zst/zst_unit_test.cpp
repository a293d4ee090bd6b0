// The intraday chart without a server: geometry and mappings across the
// midday break, the pane splits, the value ranges, the live minute, the
// overlays, the order icons and what lands on the offscreen bitmap.
#include "units/zst/zst_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/units/zst/zst_test_util.h"
#include "tests/support/mem_dc.h"
#include "units/zst/mine_cache.h"

namespace {

int g_clock = 10 * 60 + 30;
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

class ZstUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalClock(&TestClock);
    g_clock = 10 * 60 + 30;
    m_saved = {g_Online, g_ListDate, g_ListNotCurrent};
    g_Online = 0;
    g_ListDate = 20240105;
    g_ListNotCurrent = 0;
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f),
                                       CTestStockTable::Stock("600001", 2, 20.0f)};
    ASSERT_TRUE(m_table.Load(sz, sh));
    ASSERT_EQ(1, CreateTodayCaches(1, 2));
    // A dark scheme: black ground, dark red grid, white price, yellow average,
    // red up, green down, olive volume.
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[1] = RGB(128, 0, 0);
    g_Colors[3] = RGB(255, 50, 50);
    g_Colors[5] = RGB(230, 230, 230);
    g_Colors[6] = RGB(0, 230, 0);
    g_Colors[12] = RGB(255, 255, 255);
    g_Colors[13] = RGB(255, 255, 0);
    g_Colors[18] = RGB(200, 200, 0);
    g_DrawKit.DeleteSchemeObjects();
    g_DrawKit.CreateSchemeObjects();
  }
  void TearDown() override {
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ListNotCurrent = m_saved[2];
    SetLocalClock(nullptr);
  }
  // A fixture day: 60 minutes from 10.00 up by 0.01 a minute, volume 100 + i.
  void WriteDay(const char* code, int market, int minutes, float prevClose) {
    std::uint32_t vol = 0;
    for (int i = 0; i < minutes; ++i) vol += (std::uint32_t)(100 + i);
    // The current minute traded 500.
    zsttest::WriteTrendDay(*m_table, code, market, minutes, prevClose, false, vol + 500);
  }
  std::unique_ptr<CZstUnit> Make(const char* code, int market, int style, int w = 1280, int h = 800) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.style = style;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ClearOverlays();
    security_record* s = m_table->FindStock(code, market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return u;
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
};

TEST_F(ZstUnitTest, OfflineLoadTakesTheCacheAndTheLiveMinuteFromTheQuote) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  ASSERT_EQ(61, u->m_minuteCount);   // 10:30 is the 61st trade minute
  for (int i = 0; i < 60; ++i) EXPECT_EQ(BarEndMinute(i, 1, u->sessions), +u->m_today[(size_t)i].minute) << i;
  const minute_record& live = u->m_today[60];
  EXPECT_NEAR(10.60, +live.price, 1e-4);
  EXPECT_EQ(500, +live.volume);   // the quote's volume less the earlier minutes
  EXPECT_DOUBLE_EQ(10.0, u->m_axisMiddle);
}

TEST_F(ZstUnitTest, NewMinuteAppendsAndPushesUpdateTheCurrentMinute) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->m_todayLoaded = 1;
  security_record* s = m_table->FindStock("600000", 1);
  quote_record q{};
  m_table->GetQuote(s, &q);
  q.last = 10.70f;
  q.volume += 40;
  m_table->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)u->stockNo, 0);
  EXPECT_EQ(61, u->m_minuteCount);
  EXPECT_NEAR(10.70, +u->m_today[60].price, 1e-4);
  EXPECT_EQ(540, +u->m_today[60].volume);
  // 10:31: a new minute, whose volume starts from the quote's volume then.
  g_clock = 10 * 60 + 31;
  q.last = 10.75f;
  m_table->SetQuote(1, s->position, &q);
  u->ProcessMsg(WM_TIMER, 1, 0);
  EXPECT_EQ(62, u->m_minuteCount);
  EXPECT_NEAR(10.75, +u->m_today[61].price, 1e-4);
  EXPECT_EQ(0, +u->m_today[61].volume);
  q.volume += 25;
  m_table->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)u->stockNo, 0);
  EXPECT_EQ(25, +u->m_today[61].volume);
  EXPECT_EQ(62, u->m_shownCount);
}

// The first trades of a new minute may come with the push that shows the
// minute turned (before the chart's timer sees it): they are that minute's,
// and the minute before keeps what it had, so the bars add up to the day.
TEST_F(ZstUnitTest, TheTradesOfThePushThatTurnsTheMinuteAreTheNewMinutes) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->m_todayLoaded = 1;
  security_record* s = m_table->FindStock("600000", 1);
  quote_record q{};
  m_table->GetQuote(s, &q);
  g_clock = 10 * 60 + 31;
  q.last = 10.75f;
  q.volume += 25;
  m_table->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)u->stockNo, 0);
  ASSERT_EQ(62, u->m_minuteCount);
  EXPECT_EQ(500, +u->m_today[60].volume);
  EXPECT_EQ(25, +u->m_today[61].volume);
  std::uint32_t sum = 0;
  for (int i = 0; i < u->m_minuteCount; ++i) sum += (std::uint32_t)u->m_today[(size_t)i].volume;
  EXPECT_EQ(q.volume, sum);
  // The next push of the minute adds to it.
  q.volume += 10;
  m_table->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)u->stockNo, 0);
  EXPECT_EQ(35, +u->m_today[61].volume);
}

TEST_F(ZstUnitTest, TheLiveMinuteIsSkippedWithoutMinutes) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->m_minuteCount = 0;
  std::fill(u->m_today.begin(), u->m_today.end(), minute_record{});
  u->UpdateLiveMinute();   // no record -1 to write
  EXPECT_EQ(0.0f, +u->m_today[0].price);
  u->m_minuteCount = 5000;   // never beyond the arrays
  u->UpdateLiveMinute();
  EXPECT_NEAR(10.60, +u->m_today[kZstMaxMinutes - 1].price, 1e-4);
}

TEST_F(ZstUnitTest, MinuteToXAndBackAcrossTheMiddayBreak) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->Layout();
  ASSERT_EQ(55, u->m_plotLeft);
  ASSERT_EQ(1230, u->m_plotRight);
  ASSERT_EQ(240, u->m_slotCount);
  const int w = u->m_plotRight - u->m_plotLeft;
  struct Case { int minute, n; } cases[] = {
      {570, 1}, {571, 1}, {600, 30}, {690, 120}, {700, 120}, {780, 120}, {781, 121}, {840, 180}, {900, 240},
  };
  for (const Case& c : cases)
    EXPECT_EQ(u->m_plotLeft + c.n * w / 240, u->MinuteToX(c.minute, -1)) << c.minute;
  // A minute in the break lands on the afternoon's first column.
  EXPECT_EQ(u->MinuteToX(780, -1), u->MinuteToX(720, -1));
  struct Back { int x, minute; } back[] = {
      {u->m_plotLeft, 570}, {u->m_plotLeft + 30 * w / 240, 599}, {u->m_plotLeft + 120 * w / 240, 689},
      {u->m_plotLeft + 121 * w / 240 + 1, 780}, {u->m_plotLeft + 181 * w / 240 + 1, 840}, {u->m_plotRight + 50, 900},
  };
  for (const Back& b : back) EXPECT_EQ(b.minute, u->XToMinute(b.x)) << b.x;
}

TEST_F(ZstUnitTest, PaneSplitTables) {
  WriteDay("600000", 1, 60, 10.0f);
  // The main chart of a page gives 18 pixels to its tab bar: 800 - 18 is the unit's height.
  struct Case { int style, dense, h, priceShareNum, priceShareDen, three; } cases[] = {
      {0, 0, 800, 2, 3, 0}, {0, 1, 800, 5, 9, 0}, {1, 0, 800, 1, 2, 1}, {2, 0, 800, 1, 2, 1}, {1, 1, 800, 1, 2, 1},
      {1, 0, 140, 1, 2, 1},   // a third pane under 20 pixels: no statistic strip
  };
  for (const Case& c : cases) {
    ZstSettings().denseAxis = c.dense;
    auto u = Make("600000", 1, c.style, 1280, c.h);
    u->Layout();
    const int H = RectHeight(u->rect);
    EXPECT_EQ(c.h - 18, H);
    const int bottom = H - 18, hh = bottom - 20;
    EXPECT_EQ(bottom, u->m_chartBottom);
    EXPECT_EQ(20 + hh * c.priceShareNum / c.priceShareDen, u->m_priceBottom) << c.style << " " << c.dense;
    if (c.three) {
      EXPECT_EQ(u->m_priceBottom + hh / 4, u->m_volumeBottom);
      const int third = u->m_volumeBottom + 20 > bottom ? u->m_volumeBottom : u->m_volumeBottom + 20;
      EXPECT_EQ(third, u->m_thirdTop);
    } else {
      EXPECT_EQ(bottom, u->m_volumeBottom);
      EXPECT_EQ(bottom, u->m_thirdTop);
    }
    EXPECT_EQ(20 + (u->m_priceBottom - 20) / 2, u->m_priceMiddleY);
    EXPECT_EQ(std::clamp((u->m_priceMiddleY - 20) / 32, 1, c.dense ? 11 : 7), u->m_priceDivs);
    EXPECT_EQ(std::clamp((u->m_volumeBottom - u->m_priceBottom) / 18, 1, c.dense ? 16 : 8), u->m_volumeDivs);
  }
  {
    auto low = Make("600000", 1, 1, 1280, 130);
    low->Layout();
    EXPECT_EQ(low->m_volumeBottom, low->m_thirdTop);
  }
  ZstSettings().denseAxis = 0;
  // Narrow and low units: no plot area, no mapping, no lines.
  auto narrow = Make("600000", 1, 0, 100, 30);
  narrow->Layout();
  EXPECT_EQ(55, narrow->m_plotRight);
  EXPECT_EQ(narrow->m_chartTop, narrow->m_chartBottom);
  EXPECT_EQ(0, narrow->CanMap());
}

TEST_F(ZstUnitTest, PriceToYGuardsAVanishingHalfRange) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->Layout();
  u->m_drawHalfRange = 0.00001;
  EXPECT_EQ(u->m_priceMiddleY, u->PriceToY(10.5));
  u->m_drawHalfRange = 1.0;
  u->m_axisMiddle = 10.0;
  EXPECT_EQ(u->m_chartTop, u->PriceToY(11.0));
  EXPECT_EQ(u->m_priceBottom, u->PriceToY(9.0));
}

TEST_F(ZstUnitTest, RangesFollowTheSteps) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  EXPECT_EQ((int)(500 * 1.1), u->m_maxVolume);      // the live minute's 500 is the largest, x 1.1
  EXPECT_NEAR(0.60, u->m_halfRange, 1e-4);           // the high 10.60 from 10.00
  // Bid/ask totals rounded up to a multiple of 4, the last minute left out.
  const int cases[][2] = {{0, 4}, {4, 4}, {5, 8}, {100, 108}, {1000, 1052}};
  for (const auto& c : cases) {
    for (int i = 0; i < 61; ++i) u->m_today[(size_t)i].bid_total = 0;
    u->m_today[3].bid_total = c[0];
    u->m_today[60].bid_total = 1000000;   // the live minute does not count
    u->RecalcRanges();
    EXPECT_EQ(c[1], u->m_maxBidAsk) << c[0];
    EXPECT_EQ(0, u->m_maxBidAsk % 4);
  }
  EXPECT_EQ(4, RoundUp4(4));
  EXPECT_EQ(8, RoundUp4(5));
  EXPECT_EQ(0, RoundUp4(0));
  // A tiny range never goes below 0.07 for two decimals.
  WriteDay("600001", 1, 1, 20.0f);
  auto flat = Make("600001", 1, 0);
  EXPECT_GE(flat->m_halfRange, 20.0 * 0.004);
}

TEST_F(ZstUnitTest, LayerRangesAreHandedOn) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->m_orderFlowCount = 2;
  std::uint32_t bid = 1000, ask = 3000;
  std::memcpy((unsigned char*)&u->m_orderFlow[0] + 10, &bid, 4);
  std::memcpy((unsigned char*)&u->m_orderFlow[1] + 18, &ask, 4);
  float placed = 205.5f, cancelled = 40.0f;
  std::memcpy((unsigned char*)&u->m_orderFlow[0] + 22, &placed, 4);
  std::memcpy((unsigned char*)&u->m_orderFlow[0] + 26, &cancelled, 4);
  std::memcpy((unsigned char*)&u->m_orderFlow[1] + 26, &cancelled, 4);
  u->RecalcRanges();
  EXPECT_EQ(RoundUp4((int)(3000 * 1.05)), u->m_maxOrderStick);
  EXPECT_DOUBLE_EQ(u->m_maxOrderStick, u->m_stickLayer.rangeMax);
  EXPECT_EQ(RoundUp4((int)(205 * 1.05)), u->m_orderFlowRange);
  EXPECT_DOUBLE_EQ(u->m_orderFlowRange, u->m_tocCsLayer.RangeMax(6));
  EXPECT_DOUBLE_EQ(-u->m_orderFlowRange, u->m_tocCsLayer.RangeMin(6));
  EXPECT_DOUBLE_EQ(80.0 * 1.05, u->m_cancelSumRange);
  EXPECT_DOUBLE_EQ(4.0 * 1.05, u->m_activeRange8);
  EXPECT_EQ(4, u->m_causeRange10);   // at least 4, x 1.05 truncated, to a multiple of 4
}

TEST_F(ZstUnitTest, UnknownOverlaysAreDroppedAndTheListClosesUp) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  security_record* a = m_table->FindStock("600001", 1);
  security_record* b = m_table->FindStock("000001", 0);
  u->m_overlayCount = 3;
  u->m_overlaySec[0] = nullptr;   // a saved code no longer in the list
  u->m_overlaySec[1] = a;
  u->m_overlaySec[2] = b;
  u->m_overlay[1][0].price = 20.0f;
  u->CompactOverlays();
  EXPECT_EQ(2, u->m_overlayCount);
  EXPECT_EQ(a, u->m_overlaySec[0]);
  EXPECT_EQ(b, u->m_overlaySec[1]);
  EXPECT_EQ(nullptr, u->m_overlaySec[2]);
  EXPECT_FLOAT_EQ(20.0f, +u->m_overlay[0][0].price);
  EXPECT_EQ(0, u->AddOverlay(u->security));   // never the security itself
  EXPECT_EQ(0, u->AddOverlay(a));              // nor twice
  EXPECT_EQ(0, u->AddOverlay(nullptr));
}

TEST_F(ZstUnitTest, OrderIconsAlwaysFindAPlaceOrNone) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0, 400, 90);   // a thin price pane
  kvtest::MemDC mem(400, 90, 0);
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  u->m_orders.assign(3000, zst_order{});
  for (int i = 0; i < 3000; ++i) u->m_orders[(size_t)i] = zst_order{i % 2, 10 * 3600, 10.3f, 0, 100};
  u->m_orderCount = 3000;
  u->LayoutOrderIcons();   // ends; the pane has room for a few only
  int placed = 0;
  for (int i = 0; i < 3000; ++i) {
    const RECT& r = u->m_orderMarkRects[(size_t)i];
    if (r.right <= r.left) continue;
    ++placed;
    EXPECT_GT(+r.top, u->m_chartTop);
    EXPECT_LT(r.top, u->m_priceBottom);
    for (int j = 0; j < i; ++j) {
      const RECT& o = u->m_orderMarkRects[(size_t)j];
      EXPECT_FALSE(o.right > o.left && o.left == r.left && o.top == r.top) << i << " " << j;
    }
  }
  EXPECT_GT(placed, 0);
  EXPECT_LT(placed, 20);
  // States.
  u->m_orders[0] = zst_order{0, 36000, 10.3f, 0, 100};
  u->m_orders[1] = zst_order{0, 36000, 10.3f, 50, 100};
  u->m_orders[2] = zst_order{0, 36000, 10.3f, 100, 100};
  u->m_orders[3] = zst_order{0, 36000, 10.3f, 101, 100};
  EXPECT_EQ(1, u->GetOrderState(0));
  EXPECT_EQ(2, u->GetOrderState(1));
  EXPECT_EQ(3, u->GetOrderState(2));
  EXPECT_EQ(0, u->GetOrderState(3));
  EXPECT_EQ(0, u->GetOrderState(-1));
  EXPECT_EQ(0, u->GetOrderState(3000));
}

TEST_F(ZstUnitTest, PaintPutsTheLinesAndBarsOnTheirRows) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0, 1280, 800);
  kvtest::MemDC mem(1280, 800, 0);
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  // The previous close is the axis middle: the solid middle line one row
  // below it, drawn in the grid colour.
  const int mid = u->m_priceMiddleY;
  EXPECT_EQ(u->PriceToY(10.0), mid);
  EXPECT_EQ(g_Colors[1], mem.at(700, mid + 1));
  // The last price's segment starts at minute 59's column on its price's row
  // and climbs to the last price, the high, at the top of the pane.
  const int lastY = u->PriceToY(u->m_today[60].price);
  EXPECT_EQ(u->m_chartTop, lastY);
  const int x59 = u->MinuteToX(u->m_today[59].minute, -1);
  EXPECT_EQ(g_Colors[12], mem.at(x59, u->PriceToY(+u->m_today[59].price)));
  EXPECT_EQ(g_Colors[12], mem.at(x59 + 1, u->PriceToY(+u->m_today[59].price) - 1));
  // Minute 10's volume bar: from its row down to the volume pane's bottom,
  // in the volume pen's colour, and nothing above it.
  const int bx = u->MinuteToX(u->m_today[10].minute, -1);
  const int top = u->VolumeToY(110, 1);
  EXPECT_EQ((int)(u->m_volumeBottom - (u->m_volumeBottom - u->m_priceBottom) * 110.0 / u->m_drawMaxVolume), top);
  for (int y = top + 1; y < u->m_volumeBottom; ++y) {
    if (mem.at(bx, y) != g_Colors[1]) {
      EXPECT_EQ(g_Colors[18], mem.at(bx, y)) << y;
    }
  }
  EXPECT_EQ(g_Colors[18], mem.at(bx, top + 2));
  EXPECT_NE(g_Colors[18], mem.at(bx, top - 2));
  // With the change colours: up bars in the up colour.
  ZstSettings().diffVolColor = 1;
  kvtest::MemDC mem2(1280, 800, 0);
  {
    CUnitPaintScope scope(&mem2.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  ZstSettings().diffVolColor = 0;
  EXPECT_EQ(g_Colors[3], mem2.at(bx, top + 2));
}

// Time labels are 35 pixels wide here; two must keep 4 pixels apart.
TEST(ZstTimeStrip, LabelsThatWouldRunIntoAnotherAreLeftOut) {
  struct Case {
    const char* what;
    std::vector<int> lefts;
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {"a wide chart keeps every label", {55, 300, 545, 790, 1200}, {true, true, true, true, true}},
      {"a narrow chart drops the second", {55, 77, 154, 231, 323}, {true, false, true, true, true}},
      {"a label just clear of the one before stays", {0, 39, 78}, {true, true, true}},
      {"one pixel closer and it goes", {0, 38, 78}, {true, false, true}},
      {"the close puts out a label it would cover", {0, 100, 130}, {true, false, true}},
      {"the close gives way to the first label", {0, 20}, {true, false}},
      {"a single label", {10}, {true}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, FitAxisLabels(c.lefts, 35)) << c.what;
}

TEST_F(ZstUnitTest, TheTimeStripOfANarrowChartHasNoLabelsRunTogether) {
  WriteDay("600000", 1, 60, 10.0f);
  g_Colors[2] = RGB(0, 200, 255);   // the time labels
  for (const int w : {1280, 420, 330, 240}) {
    auto u = Make("600000", 1, 0, w, 500);
    u->m_fullDayAxis = 1;
    kvtest::MemDC mem(w, 500, 0);
    int cx = 0;
    {
      CUnitPaintScope scope(&mem.dc);
      g_DrawKit.SelectFont(&mem.dc, 1);
      cx = mem.dc.GetTextExtent("00:00").cx;
      u->ProcessMsg(WM_PAINT, 0, 0);
    }
    ASSERT_GT(cx, 10);
    // The columns holding label pixels, in runs split by blank gaps of 3
    // pixels or more: every run is one label, no wider than one label.
    std::vector<bool> inked((std::size_t)w, false);
    for (int x = 0; x < w; ++x)
      for (int y = u->m_chartBottom + 2; y < 500; ++y)
        if (mem.at(x, y) != g_Colors[0]) inked[(std::size_t)x] = true;
    int runs = 0;
    for (int x = 0; x < w;) {
      if (!inked[(std::size_t)x]) { ++x; continue; }
      int end = x, blank = 0;
      for (int k = x; k < w && blank < 3; ++k) {
        if (inked[(std::size_t)k]) end = k, blank = 0;
        else ++blank;
      }
      EXPECT_LE(end - x + 1, cx + 1) << "width " << w << " at x " << x;
      ++runs;
      x = end + 1;
    }
    EXPECT_GE(runs, 2) << w;   // at least the open and the close
  }
}

TEST(ZstMineCache, KeyedByKindAndDateWithItsAgeAndTheAnswerKind) {
  CMineTitleCache c;
  ext_info_title t[2]{};
  t[0].kind = 1;
  c.Put(7, 0, 20240105, 1000, t, 2);
  std::vector<ext_info_title> out;
  EXPECT_TRUE(c.Get(7, 0, 20240105, 1030, &out));
  EXPECT_EQ(2u, out.size());
  EXPECT_FALSE(c.Get(7, 0, 20240105, 1045, &out));   // 45 seconds old
  EXPECT_FALSE(c.Get(7, 0, 20240104, 1010, &out));   // another date
  EXPECT_FALSE(c.Get(7, 1, 20240105, 1010, &out));   // another kind
  EXPECT_FALSE(c.Get(7, 0, 20240105, 990, &out));    // a clock that went back
  t[0].kind = 2;   // titles answering a request of the other kind
  c.Put(8, 0, 20240105, 1000, t, 2);
  EXPECT_FALSE(c.Get(8, 0, 20240105, 1001, &out));
}

TEST(ZstTextMarks, RecordsOutsideTheFileAreIgnoredAndTextsEnd) {
  const std::string path = "pritext_test.dat";
  {
    std::ofstream f(path, std::ios::binary);
    std::string rec(64, 'A');   // no terminator in the record
    f << rec << std::string("hello") << std::string(59, '\0');
  }
  char out[64];
  EXPECT_EQ(1, ReadTextMark(path, 0, out));
  EXPECT_EQ(63u, std::strlen(out));
  EXPECT_EQ(1, ReadTextMark(path, 1, out));
  EXPECT_STREQ("hello", out);
  EXPECT_EQ(0, ReadTextMark(path, 2, out));
  EXPECT_STREQ("", out);
  EXPECT_EQ(0, ReadTextMark(path, -1, out));
  EXPECT_EQ(0, ReadTextMark("missing.dat", 0, out));
  std::remove(path.c_str());
}

}  // namespace
