// The analysis chart on a fixture market: window and bar layout, ranges,
// values to y in each scale, bars by time, periods, adjustment, titles,
// axis ticks, the live bar, what it publishes, and where its candles and
// MACD land in the picture.
#include "units/fxt/fxt_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "formula/calc_data_io.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/support/mem_dc.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/fxt/his_day_wnd.h"

namespace {

constexpr COLORREF kBg = RGB(0, 0, 0), kUp = RGB(255, 0, 0), kDown = RGB(0, 255, 0), kLine = RGB(128, 0, 0),
                   kFlat = RGB(255, 255, 255);

class FxtChart : public ::testing::Test {
protected:
  void SetUp() override {
    g_Online = 0;
    g_AdjustMode = 0;
    g_FixedAdjustMode = 0;
    g_BarStyle = 0;
    g_SolidUpCandles = 0;
    g_FxtGridLines = 0;
    g_Colors[0] = kBg;
    g_Colors[1] = kLine;
    g_Colors[3] = kUp;
    g_Colors[4] = kDown;
    g_Colors[5] = kFlat;
    g_Colors[6] = kDown;
    g_Colors[9] = RGB(200, 200, 200);
    for (int i = 12; i < 18; ++i) g_Colors[i] = RGB(0, 0, 250 - i);
    g_DrawKit.RebuildSchemeObjects();
  }
  std::unique_ptr<CFxtUnit> MakeChart(int w = 600, int h = 400, int period = 4) {
    unit_create_info info;
    info.unitType = FXT_UNIT;
    info.unitIndex = 1;
    auto c = std::make_unique<CFxtUnit>(&info);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->SetPeriod(period, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    c->LayoutWindows();
    c->LayoutBars(1, 0);
    c->ComputeAllAxisTicks();
    return c;
  }
  kvtest::ChartMarket market{300};
};

formula_instance* SlotNamed(CFxtUnit& c, const char* name) {
  for (int w = 0; w < c.WindowCount(); ++w)
    for (int s = 0; s < c.Window(w).slotCount; ++s)
      if (c.Window(w).slot[s] && std::strcmp(c.Window(w).slot[s]->name, name) == 0) return c.Window(w).slot[s];
  return nullptr;
}

TEST_F(FxtChart, StartsWithKlineVolumeAndMacdWindows) {
  auto c = MakeChart();
  ASSERT_EQ(c->WindowCount(), 3);
  EXPECT_EQ(c->Window(0).slot[0], c->Head());
  EXPECT_STREQ(c->Head()->name, "STANDK");
  EXPECT_STREQ(c->Window(1).slot[0]->name, "VOL");
  EXPECT_STREQ(c->Window(2).slot[0]->name, "MACD");
  EXPECT_EQ(c->BarCount(), 300);
  EXPECT_EQ(c->m_barsShown, 1);
}

TEST_F(FxtChart, WindowLayoutFollowsTheRatioTable) {
  auto c = MakeChart(600, 400);
  // 384 pixels over the time axis; row 3 of the table is 3/5, 4/5, 5/5.
  EXPECT_EQ(c->Window(0).frame.top, 0);
  EXPECT_EQ(c->Window(0).frame.bottom, 230);
  EXPECT_EQ(c->Window(1).frame.bottom, 307);
  EXPECT_EQ(c->Window(2).frame.bottom, 384);
  EXPECT_EQ(c->Window(0).frame.right, 600 - kFxtPriceAxisWidth);
  EXPECT_EQ(c->Window(0).plot.top, 20);
  EXPECT_EQ(c->Window(0).plot.bottom, 218);
  EXPECT_EQ(c->Window(1).plot.top, 250);
  EXPECT_EQ(c->Window(1).plot.bottom, 305);
}

TEST_F(FxtChart, BarLayoutWidthsAndScrolling) {
  auto c = MakeChart(600, 400);
  const int W = 600 - kFxtPriceAxisWidth;
  // 133 wanted, the newest bar shown: 130 bars and three empty slots at the right.
  EXPECT_EQ(c->m_wantedBars, 133);
  EXPECT_EQ(c->m_shownBars, 130);
  EXPECT_EQ(c->m_lastShown, 299);
  EXPECT_EQ(c->m_firstShown, 170);
  const double slot = double(W) / 133;
  EXPECT_NEAR(c->m_barGap, 2.0, 1e-9);
  EXPECT_NEAR(c->m_barBody, slot - 2.0, 1e-9);
  EXPECT_EQ(c->m_barX[170], (int)(c->m_barBody / 2));
  EXPECT_EQ(c->m_barX[171], (int)(slot + c->m_barBody / 2));
  EXPECT_LT(c->m_barX[169], 0);
  // One bar older: the range grows back towards the wanted 133 slots.
  ASSERT_EQ(c->ScrollBars(-1, 1), 1);
  EXPECT_EQ(c->m_firstShown, 169);
  EXPECT_EQ(c->m_lastShown, 299);
  ASSERT_EQ(c->ScrollBars(-20, 1), 1);
  EXPECT_EQ(c->m_firstShown, 149);
  EXPECT_LT(c->m_lastShown, 299);
  // Newest again.
  EXPECT_EQ(c->ScrollBars(1000, 1), 1);
  EXPECT_EQ(c->m_lastShown, 299);
  EXPECT_EQ(c->ScrollBars(1, 1), 0);
  // Narrow slots: bodies of one pixel, no minimum gap.
  c->m_wantedBars = 300;
  c->LayoutBars(1, 0);
  EXPECT_NEAR(c->m_barBody, 1.0, 1e-9);
  EXPECT_NEAR(c->m_barGap, double(W) / 300 - 1.0, 1e-9);
}

TEST_F(FxtChart, FewBarsStayAtTheLeftWithCappedSlots) {
  auto c = MakeChart(600, 400);
  c->m_barCount = 10;
  c->m_lastShown = 9;
  c->m_wantedBars = 100;
  c->LayoutBars(1, 0);
  EXPECT_EQ(c->m_firstShown, 0);
  EXPECT_EQ(c->m_shownBars, 10);
  EXPECT_NEAR(c->m_barBody + c->m_barGap, std::min(48.0, 555.0 / 100), 1e-9);
}

TEST_F(FxtChart, KeptCursorBarIsFoundAnywhereInTheBuffer) {
  auto c = MakeChart(600, 400);
  // A cursor bar far outside the first shown-bars entries.
  c->m_cursorBar = 280;
  c->m_cursorDate = c->Bars()[280].date;
  c->m_lastShown = 150;
  c->LayoutBars(1, 0);
  EXPECT_EQ(c->m_cursorBar, 280);
  EXPECT_LE(c->m_firstShown, 280);
  EXPECT_GE(c->m_lastShown, 280);
}

TEST_F(FxtChart, FlatRangesGetAMargin) {
  auto c = MakeChart(600, 400);
  for (int i = 0; i < c->BarCount(); ++i) {
    bar_record& b = c->Bars()[i];
    b.open = b.high = b.low = b.close = 10.f;
  }
  for (formula_instance* f = c->Head(); f; f = f->next) c->ComputeFormulaRange(f, c->m_firstShown);
  c->Head()->max = c->Head()->min = 10.0;
  SlotNamed(*c, "MA")->max = SlotNamed(*c, "MA")->min = 10.0;
  ASSERT_EQ(c->ComputeWindowRange(0), 1);
  // The main-chart indicator lies on the bars too.
  EXPECT_NEAR(c->Window(0).max, 10.01, 1e-6);
  EXPECT_NEAR(c->Window(0).min, 9.995, 1e-6);
  EXPECT_TRUE(std::isfinite(c->Window(0).scale));
  // Near 1,500 with a range under 2: one either side of the middle.
  for (int i = 0; i < c->BarCount(); ++i) {
    bar_record& b = c->Bars()[i];
    b.open = b.close = 1500.f;
    b.high = 1500.5f;
    b.low = 1500.f;
  }
  for (formula_instance* f = c->Head(); f; f = f->next) c->ComputeFormulaRange(f, c->m_firstShown);
  SlotNamed(*c, "MA")->max = 1500.5;
  SlotNamed(*c, "MA")->min = 1500.0;
  c->ComputeWindowRange(0);
  const double mn0 = 1500.0 - 0.5 * 0.02;
  const double mx = (1500.5 + mn0) / 2 + 1;
  EXPECT_NEAR(c->Window(0).max, mx, 1e-6);
  EXPECT_NEAR(c->Window(0).min, (mx + mn0) / 2 - 1, 1e-6);
}

TEST_F(FxtChart, ValueToYInEachScale) {
  auto c = MakeChart(600, 400);
  const window_record& w = c->Window(0);
  // Linear: the window's shown range maps onto the plot.
  EXPECT_EQ(c->ValueToY(0, w.shownMin, 0), w.plot.bottom);
  EXPECT_EQ(c->ValueToY(0, w.shownMax, 0), (int)(w.plot.bottom - (w.shownMax - w.shownMin) * w.shownScale + 0.5));
  const double v = (w.shownMax + w.shownMin) / 2;
  EXPECT_NEAR(c->YToValue(0, c->ValueToY(0, v, 0)), v, 1.0 / w.shownScale);
  // Logarithmic: log10 of the value; 0 maps like 0.0001.
  c->ProcessMsg(UM_FXT_SET_AXIS_MODE, 4, 0);
  c->LayoutBars(1, 0);
  const window_record& wl = c->Window(0);
  EXPECT_EQ(c->ValueToY(0, 10.0, 0), (int)(wl.plot.bottom - (1.0 - wl.min) * wl.scale + 0.5));
  EXPECT_EQ(c->ValueToY(0, 0.0, 0), c->ValueToY(0, 0.0001, 0));
  EXPECT_NEAR(c->YToValue(0, c->ValueToY(0, 10.0, 0)), 10.0, 0.2);
  // Percentage: the open of the first shown bar maps to the 0 % line.
  c->ProcessMsg(UM_FXT_SET_AXIS_MODE, 3, 0);
  c->LayoutBars(1, 0);
  const double base = c->Bars()[c->m_firstShown].open;
  EXPECT_EQ(c->ValueToY(0, base, 0), (int)(c->Window(0).plot.bottom - c->m_pctScale * (0 - c->m_lowPct) + 0.5));
  // A base below 0.0001 has no percentages: the linear mapping is used.
  c->Bars()[c->m_firstShown].open = 0.f;
  const window_record& wp = c->Window(0);
  EXPECT_EQ(c->PercentValueToY(0, wp.shownMin, 0), wp.plot.bottom);
  // Far outside the range: y 0.
  c->ProcessMsg(UM_FXT_SET_AXIS_MODE, 0, 0);
  c->LayoutBars(1, 0);
  EXPECT_EQ(c->ValueToY(0, 1e12, 0), 0);
}

TEST_F(FxtChart, FindBarByTime) {
  auto c = MakeChart();
  const auto& d = market.Dates();
  EXPECT_EQ(c->FindBarByTime(d[0] - 1), -1);
  EXPECT_EQ(c->FindBarByTime(d[0]), 0);
  EXPECT_EQ(c->FindBarByTime(d[4] + 1), 4 + (d[5] == d[4] + 1 ? 1 : 0));
  EXPECT_EQ(c->FindBarByTime(d[299] + 5), 299);
  // Minute periods compare the packed date and time exactly.
  c->m_period = 0;
  c->Bars()[3].date = MakeMinuteDate(303, 635);
  EXPECT_EQ(c->FindBarByTime(MakeMinuteDate(303, 635)), 3);
  EXPECT_EQ(c->FindBarByTime(MakeMinuteDate(303, 636)), -1);
}

TEST_F(FxtChart, PeriodsFromTheHistory) {
  auto c = MakeChart();
  struct Case { int period; int bars; } cases[] = {{5, 60}, {6, 14}, {10, 5}, {11, 2}};
  for (const Case& k : cases) {
    ASSERT_EQ(c->SetPeriod(k.period, 1, 0, 1), 1);
    EXPECT_EQ(c->BarCount(), k.bars) << k.period;
  }
  g_MultiDays = 45;
  ASSERT_EQ(c->SetPeriod(kPeriodMultiDay, 1, 0, 1), 1);
  EXPECT_EQ(c->BarCount(), (300 + 44) / 45);
  ASSERT_EQ(c->SetPeriod(kPeriodDay, 1, 0, 1), 1);
  EXPECT_EQ(c->BarCount(), 300);
  // F8 moves along the cycle of periods.
  const int before = c->m_periodCycleIndex;
  c->ProcessMsg(WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(c->m_periodCycleIndex, (before + 1) % 12);
  EXPECT_EQ(c->m_period, PeriodFromCommandIndex2((before + 1) % 12));
}

TEST_F(FxtChart, UpDownModeMergesByDirection) {
  auto c = MakeChart();
  const float closes[] = {10, 11, 12, 11, 11, 12};
  for (int i = 0; i < 6; ++i) {
    bar_record& b = c->Bars()[i];
    b.open = b.high = b.low = b.close = closes[i];
  }
  c->m_barCount = 6;
  c->m_barChartMode = 1;
  c->MergeBars(1);
  EXPECT_EQ(c->BarCount(), 3);
  c->MergeBars(0);
  EXPECT_EQ(c->BarCount(), 6);
}

TEST_F(FxtChart, AdjustmentModesAndTheFixedDateVariant) {
  auto c = MakeChart();
  EXPECT_EQ(c->SetAdjustMode(1), 1);
  EXPECT_EQ(g_AdjustMode, 1);
  EXPECT_EQ(c->SetAdjustMode(1), 1);   // the same choice again switches it off
  EXPECT_EQ(g_AdjustMode, 0);
  EXPECT_EQ(c->SetAdjustMode(2), 1);
  EXPECT_EQ(g_AdjustMode, 2);
  g_FixedAdjustMode = 1;
  EXPECT_EQ(c->SetAdjustMode(3), 1);
  EXPECT_EQ(g_AdjustMode, 3);
  // The variant survives a reload.
  c->SetPeriod(kPeriodDay, 1, 0, 1);
  EXPECT_EQ(g_AdjustMode, 3);
  EXPECT_EQ(g_FixedAdjustMode, 1);
  // An unknown variant is refused.
  g_AdjustMode = 0;
  g_FixedAdjustMode = 7;
  EXPECT_EQ(c->SetAdjustMode(3), 0);
  EXPECT_EQ(g_AdjustMode, 0);
  g_FixedAdjustMode = 0;
}

// The host's adjustment message draws the chart at once, with the new title,
// and ends a running cursor (it stood on a bar of the other prices).
TEST_F(FxtChart, AdjustmentMessageDrawsTheChartAtOnce) {
  auto c = MakeChart(600, 400);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_EQ(c->m_keyCursor, 1);
  kvtest::MemDC shown(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&shown.dc);
    EXPECT_EQ(c->ProcessMsg(1149, 1, 0), 1);
  }
  EXPECT_EQ(g_AdjustMode, 1);
  EXPECT_EQ(c->m_keyCursor, 0);
  EXPECT_EQ(c->m_cursorBar, -1);
  ASSERT_NE(c->WindowTitleText(0, 0).find("(日线.前复权)"), std::string::npos);
  kvtest::MemDC fresh(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&fresh.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_FALSE(shown.Not(RGB(9, 9, 9)).empty()) << "nothing was drawn";
  int differ = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) differ += shown.at(x, y) != fresh.at(x, y);
  EXPECT_EQ(differ, 0) << "the chart drawn by the message is not the adjusted chart";
  g_AdjustMode = 0;
}

TEST_F(FxtChart, EngineMaEqualsTheMovingAverageOfTheBars) {
  auto c = MakeChart();
  formula_instance* ma = SlotNamed(*c, "MA");
  ASSERT_TRUE(ma);
  ASSERT_TRUE(ma->outputs[0]);
  const bar_record* b = c->Bars();
  for (int i = 0; i < c->BarCount(); ++i) {
    if (i < 4) {
      EXPECT_TRUE(IsZeltarMissing(ma->outputs[0][i])) << i;
      continue;
    }
    double s = 0;
    for (int k = i - 4; k <= i; ++k) s += b[k].close;
    EXPECT_NEAR(ma->outputs[0][i], s / 5, 1e-3) << i;
  }
  // The same formula on the bars the engine pulls itself through the data callback.
  std::vector<float*> out(6);
  long n = g_CalcInterface->GetIndexNo(0, "MA");
  ASSERT_GE(n, 0);
  InstallCalcDataIO();
  ASSERT_EQ(g_CalcInterface->InputDataInfo("600000", 1, 4, (short)-1, 0, 0), 300);
  for (auto& p : out) p = g_CalcInterface->Allocfloat(300);
  ASSERT_EQ(g_CalcInterface->Calc(0, n, out.data()), 0);
  for (int i = 4; i < 300; ++i) EXPECT_FLOAT_EQ(out[0][i], ma->outputs[0][i]) << i;
  for (auto& p : out) g_CalcInterface->Freefloat(p);
  SetCalcDataIO(nullptr);
}

TEST_F(FxtChart, AxisTicksAndUnits) {
  auto c = MakeChart(600, 400);
  window_record& w = c->Window(1);
  w.frame = RECT{0, 0, 555, 100};
  w.plot = RECT{0, 20, 555, 98};
  w.shownMax = 7.0;
  w.shownMin = 0.0;
  w.shownScale = (w.plot.bottom - w.plot.top) / 7.0;
  c->ComputeAxisTicks(1);
  EXPECT_EQ(w.axisValid, 1);
  EXPECT_EQ(w.axisUnit, 0);
  EXPECT_NEAR(w.tickStep, 2.5, 1e-9);
  struct Case { double max; int unit; } cases[] = {{1500000, 100}, {2000000000, 100000}, {99999, 0}};
  for (const Case& k : cases) {
    w.shownMax = k.max;
    w.shownMin = 0;
    w.shownScale = 78 / k.max;
    c->ComputeAxisTicks(1);
    EXPECT_EQ(w.axisUnit, k.unit) << k.max;
  }
}

TEST_F(FxtChart, TitlesNameLinesAndValues) {
  auto c = MakeChart();
  const std::string t0 = c->WindowTitleText(0, c->m_lastShown - c->m_firstShown);
  EXPECT_NE(t0.find("(日线) "), std::string::npos) << t0;
  EXPECT_NE(t0.find("MA5:"), std::string::npos) << t0;
  EXPECT_NE(t0.find("MA10:"), std::string::npos) << t0;
  EXPECT_EQ(t0.find("  MA("), std::string::npos) << t0;
  const std::string t2 = c->WindowTitleText(2, c->m_lastShown - c->m_firstShown);
  EXPECT_NE(t2.find("MACD(12,26,9)"), std::string::npos) << t2;
  EXPECT_NE(t2.find("DIF:"), std::string::npos) << t2;
  // A line without a value at the title bar.
  formula_instance* macd = SlotNamed(*c, "MACD");
  ASSERT_TRUE(macd);
  macd->outputs[0][c->m_lastShown] = ZeltarMissing();
  EXPECT_NE(c->WindowTitleText(2, c->m_lastShown - c->m_firstShown).find("DIF:-"), std::string::npos);
  // The title items stop at their room.
  EXPECT_LE(c->Window(0).titleCount, kFxtMaxTitleItems);
  g_MultiMinutes = 10;
  c->m_period = kPeriodMultiMin;
  EXPECT_NE(c->WindowTitleText(0, 0).find("(10分钟) "), std::string::npos);
  c->m_period = kPeriodDay;
}

TEST_F(FxtChart, PublishedBarsAreClearedBeforeTheyGo) {
  auto c = MakeChart();
  c->PublishChartData(10, c->m_lastShown);
  EXPECT_EQ(g_FxtCursorInfo.bars, c->Bars());
  EXPECT_EQ(g_FxtCursorInfo.count, 300);
  // A reload replaces the buffer: the record is cleared first.
  c->SetPeriod(kPeriodWeek, 1, 0, 1);
  EXPECT_TRUE(g_FxtCursorInfo.bars == nullptr || g_FxtCursorInfo.bars == c->Bars());
  c->PublishChartData(10, c->m_lastShown);
  c.reset();
  EXPECT_EQ(g_FxtCursorInfo.bars, nullptr);
  EXPECT_EQ(g_FxtCursorInfo.count, 0);
}

TEST_F(FxtChart, LiveDayBarFollowsTheQuoteAndAppends) {
  auto c = MakeChart();
  const int n = c->BarCount();
  c->m_quote = quote_record{};
  c->m_quote.prev_close = 10.f;
  c->m_quote.open = 10.1f;
  c->m_quote.high = 10.5f;
  c->m_quote.low = 9.9f;
  c->m_quote.last = 10.3f;
  c->m_quote.volume = 12345;
  c->m_quote.amount = 5e6f;
  c->UpdateLiveBar(0);
  ASSERT_EQ(c->BarCount(), n + 1);
  const bar_record& b = c->Bars()[n];
  EXPECT_EQ(b.date, g_ListDate);
  EXPECT_FLOAT_EQ(b.close, 10.3f);
  EXPECT_FLOAT_EQ(b.high, 10.5f);
  // The quote counts lots, the day bars shares.
  const float unit = c->security->volume_unit;
  ASSERT_GT(unit, 1.f);
  EXPECT_EQ(b.volume, (std::int32_t)(12345 * (double)unit));
  // Used-up spare room grows the buffers instead of writing past them.
  const std::size_t cap = c->Head()->barBuffer.size();
  for (std::size_t i = 0; i < cap + 5; ++i) {
    c->Bars()[c->BarCount() - 1].date = g_ListDate - 1;
    c->UpdateLiveBar(0);
  }
  EXPECT_GT(c->Head()->barBuffer.size(), cap);
  EXPECT_EQ(c->BarCount(), n + 1 + (int)cap + 5);
  // Backward adjustment: the last bar stays.
  g_AdjustMode = 2;
  const int count = c->BarCount();
  c->Bars()[count - 1].date = g_ListDate - 1;
  c->UpdateLiveBar(0);
  EXPECT_EQ(c->BarCount(), count);
  g_AdjustMode = 0;
}

TEST_F(FxtChart, LiveWeekBarAddsTheTradedSharesOfEachQuote) {
  auto c = MakeChart();
  c->SetPeriod(kPeriodWeek, 1, 0, 1);
  ASSERT_GT(c->BarCount(), 0);
  c->m_quote = quote_record{};
  c->m_quote.prev_close = 10.f;
  c->m_quote.open = 10.1f;
  c->m_quote.high = 10.5f;
  c->m_quote.low = 9.9f;
  c->m_quote.last = 10.3f;
  const float unit = c->security->volume_unit;
  const int saved = g_VolumeInLots;
  // Week bars in shares, or in lots where the installation keeps them so.
  for (int lots : {0, 1}) {
    g_VolumeInLots = lots;
    c->m_quote.volume = 1000 + 1000 * lots;
    c->UpdateLiveBar(0);
    const std::int32_t before = c->Bars()[c->BarCount() - 1].volume;
    c->m_quote.volume += 250;
    c->UpdateLiveBar(0);
    EXPECT_EQ(c->Bars()[c->BarCount() - 1].volume - before, (std::int32_t)(250 * (double)unit * (lots ? 0.01 : 1)))
        << lots;
  }
  g_VolumeInLots = saved;
}

TEST_F(FxtChart, EscapeEndsTheCursorAndOtherwiseIsTheHosts) {
  auto c = MakeChart();
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0), 0);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_TRUE(c->m_keyCursor);
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0), 1);
  EXPECT_FALSE(c->m_keyCursor);
  EXPECT_EQ(c->m_cursorBar, -1);
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0), 0);
}

TEST_F(FxtChart, PaintsCandlesAndTheMacdZeroLine) {
  auto c = MakeChart(1200, 400);
  kvtest::MemDC mem(1200, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  // A candle of the shown range: its wick and body on the rows of its prices.
  const int i = c->m_lastShown - 2;
  const bar_record& b = c->Bars()[i];
  const int x = c->m_barX[i];
  const COLORREF col = b.close > b.open + 0.0001f ? kUp : b.close + 0.0001f < b.open ? kDown : kFlat;
  const int yh = c->ValueToY(0, b.high, 0), yl = c->ValueToY(0, b.low, 0);
  const int top = std::min(c->ValueToY(0, b.open, 0), c->ValueToY(0, b.close, 0));
  const int bottom = std::max(c->ValueToY(0, b.open, 0), c->ValueToY(0, b.close, 0));
  ASSERT_LT(yh, top);
  EXPECT_EQ(mem.at(x, yh), col);
  EXPECT_EQ(mem.at(x, yl), col);
  const int body = std::max(1, (int)c->m_barBody);
  ASSERT_GE(body, 3);
  const int left = x - body / 2;
  EXPECT_EQ(mem.at(left, top), col);
  EXPECT_EQ(mem.at(left, bottom), col);
  EXPECT_EQ(mem.at(left + body - 1, (top + bottom) / 2), col);
  // Above the wick: background.
  EXPECT_EQ(mem.at(x, yh - 2), kBg);
  // MACD: its sticks start on the zero row of window 2.
  formula_instance* macd = SlotNamed(*c, "MACD");
  ASSERT_TRUE(macd);
  int slot = 0;
  const int zero = c->ValueToY(2, 0.0, slot);
  // The zero line: the formula's reference level, dotted every second pixel in the text colour.
  int dots = 0;
  for (int x = 2; x < 1100; ++x) dots += mem.at(x, zero) == g_Colors[9] ? 1 : 0;
  EXPECT_GT(dots, 400);
  // The sticks stand on it: up sticks above, down sticks below.
  int found = 0;
  for (int k = c->m_firstShown; k <= c->m_lastShown; ++k) {
    const float v = macd->outputs[2][k];
    if (IsZeltarMissing(v)) continue;
    const int y = c->ValueToY(2, v, slot);
    if (std::abs(y - zero) < 3) continue;
    const COLORREF sc = v >= 0.0001f ? kUp : kDown;
    EXPECT_EQ(mem.at(c->m_barX[k], v > 0 ? zero - 1 : zero + 1), sc) << k;
    // The stick ends one pixel short of its value (the end pixel of a line is not drawn).
    EXPECT_EQ(mem.at(c->m_barX[k], v > 0 ? y + 1 : y - 1), sc) << k;
    ++found;
  }
  EXPECT_GT(found, 10);
}

TEST_F(FxtChart, RelativeAxisLabelsInEveryMainWindowMode) {
  auto c = MakeChart(600, 400);
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  for (int mode = 0; mode <= 5; ++mode) {
    c->ProcessMsg(UM_FXT_SET_AXIS_MODE, (WPARAM)mode, 0);
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
    EXPECT_GT(c->Window(0).labelCount, 1) << mode;
    EXPECT_LE(c->Window(0).labelCount, kFxtMaxLabels) << mode;
    for (int i = 0; i < c->Window(0).labelCount; ++i) {
      EXPECT_GE(c->Window(0).labelY[i], c->Window(0).frame.top) << mode;
      EXPECT_LE(c->Window(0).labelY[i], c->Window(0).frame.bottom) << mode;
    }
  }
}

TEST_F(FxtChart, CursorLabelsOnBothAxes) {
  auto c = MakeChart(600, 400);
  const int x = c->m_barX[c->m_firstShown + 10];
  c->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
  // Without the cross-hair the chart keeps no cursor bar, but the companions
  // follow the pointer; the axes show no read-outs (they would tell of a
  // point that neither a cross-hair nor the titles show).
  EXPECT_EQ(c->m_cursorBar, -1);
  EXPECT_EQ(g_FxtCursorInfo.cursorBar, c->m_firstShown + 10);
  {
    kvtest::MemDC bare(600, 400, RGB(9, 9, 9));
    CUnitPaintScope scope(&bare.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
    EXPECT_NE(bare.at(x, 400 - kFxtTimeAxisHeight + 1), kLine) << "a date box without the cross-hair";
    EXPECT_NE(bare.at(600 - kFxtPriceAxisWidth + 1, 99), kLine) << "a value box without the cross-hair";
    EXPECT_EQ(-1, c->m_readoutX);
  }
  // The cross-hair on (a cursor key, then the mouse takes it over): the
  // read-outs come with it, at the pointer.
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_TRUE(c->m_keyCursor);
  c->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(x + 1, 101));
  c->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
  ASSERT_TRUE(c->m_mouseOn);
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  // The date box on the time axis starts at the cursor's x, framed in the line colour.
  EXPECT_EQ(mem.at(x, 400 - kFxtTimeAxisHeight + 1), kLine);
  // The value box on the price axis ends at the cursor's height.
  EXPECT_EQ(mem.at(600 - kFxtPriceAxisWidth + 1, 99), kLine);
  EXPECT_NEAR(g_FxtCursorInfo.mousePrice, c->YToValue(0, 100), 1e-3);
}

TEST_F(FxtChart, ShortUnitPaintsNothing) {
  auto c = MakeChart(600, 16);
  kvtest::MemDC mem(600, 16, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_TRUE(mem.Not(RGB(9, 9, 9)).empty());
}

TEST_F(FxtChart, ScreenBarsAreStoredOnlyByAChartThatShowedBars) {
  g_FxtScreenBars = 130;
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 0;
  { CFxtUnit empty(&info); }
  EXPECT_EQ(g_FxtScreenBars, 130);
  {
    CFxtUnit c(&info);
    c.ProcessMsg(WM_SIZE, 0, MAKELPARAM(600, 400));
    c.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    c.LayoutBars(1, 0);
    c.m_shownBars = 10;
  }
  EXPECT_EQ(g_FxtScreenBars, 20);
  g_FxtScreenBars = 130;
}

TEST_F(FxtChart, ZoomStepsByTheWantedCount) {
  auto c = MakeChart();
  c->m_wantedBars = 133;
  c->Zoom(1);
  EXPECT_EQ(c->m_wantedBars, 93);
  c->Zoom(0);
  EXPECT_EQ(c->m_wantedBars, 133);
  // Zooming in stops at 8 bars.
  c->m_wantedBars = 12;
  c->Zoom(1);
  EXPECT_EQ(c->m_wantedBars, 8);
  c->Zoom(1);
  EXPECT_EQ(c->m_wantedBars, 8);
  c->m_wantedBars = 9;
  c->Zoom(1);
  EXPECT_EQ(c->m_wantedBars, 8);
  // Zooming out stops once every bar is on the screen.
  c->m_wantedBars = c->BarCount() + 3;
  c->Zoom(0);
  EXPECT_EQ(c->m_wantedBars, c->BarCount() + 3);
}

TEST_F(FxtChart, FirstPaintOfAPageAsksForTheBars) {
  unit_create_info info;
  info.unitType = FXT_UNIT;
  CFxtUnit c(&info);
  c.ProcessMsg(WM_SIZE, 0, MAKELPARAM(600, 400));
  c.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  CUnitPaintScope scope(&mem.dc);
  c.ProcessMsg(WM_PAINT, 1, 0);
  EXPECT_EQ(c.BarCount(), 300);
}

TEST_F(FxtChart, RemovingAWindowKeepsTheActiveOneInside) {
  auto c = MakeChart();
  c->m_activeWindow = 2;
  formula_instance* macd = c->Window(2).slot[0];
  c->RemoveFormula(2, macd, 0);
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_EQ(c->m_activeWindow, 1);
  // The head K-line is never released.
  EXPECT_EQ(c->ReleaseFormula(c->Head()), 0);
}

}  // namespace

namespace {

// The rows of a window's frame (below its title line) where column x holds the cross-hair colour.
int CrossHairRows(const kvtest::MemDC& mem, const CFxtUnit& c, int w, int x) {
  int n = 0;
  for (int y = c.Window(w).frame.top + 16; y < c.Window(w).frame.bottom; ++y) n += mem.at(x, y) == g_Colors[9] ? 1 : 0;
  return n;
}

}  // namespace

// An indicator chosen by number (the keyboard spirit, the tabs) replaces the
// selected indicator window's, or the first one's while the main window is
// selected, and the chart is drawn at once.
TEST_F(FxtChart, AChosenIndicatorIsDrawnAtOnceInTheSelectedWindow) {
  auto c = MakeChart(600, 400);
  const long kdj = g_CalcInterface->GetIndexNo(0, "KDJ"), obv = g_CalcInterface->GetIndexNo(0, "OBV");
  ASSERT_GE(kdj, 0);
  ASSERT_GE(obv, 0);
  struct Case {
    int active;
    long number;
    int window;
  } cases[] = {{2, kdj, 2}, {1, obv, 1}, {0, kdj, 1}, {-1, obv, 1}};
  for (const Case& k : cases) {
    c->m_activeWindow = k.active;
    kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
    {
      CUnitPaintScope scope(&mem.dc);
      c->ProcessMsg(1133, (WPARAM)k.number, 0);
    }
    ASSERT_GT(c->Window(k.window).slotCount, 0);
    EXPECT_EQ(c->Window(k.window).slot[0]->number, k.number) << k.active;
    EXPECT_EQ(c->Window(0).slot[0], c->Head());
    // Painted: the untouched colour is gone from the chart.
    EXPECT_EQ(mem.at(300, 200), kBg) << k.active;
    EXPECT_NE(c->WindowTitleText(k.window, 0).find(k.number == kdj ? "KDJ(" : "OBV"), std::string::npos);
  }
}

// Left, Right, Home and End draw the cross-hair on their bar at once; a mouse
// cross-hair becomes the keyboard's on its bar; zoom keeps it on its bar and
// a period change takes it away.
TEST_F(FxtChart, CursorKeysDriveOneCrossHair) {
  auto c = MakeChart(600, 400);
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  CUnitPaintScope scope(&mem.dc);
  c->ProcessMsg(WM_PAINT, 0, 0);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  ASSERT_TRUE(c->m_keyCursor);
  EXPECT_EQ(c->m_keyBar, c->m_lastShown);
  const int h1 = c->Window(1).frame.bottom - c->Window(1).frame.top - 16;
  EXPECT_EQ(CrossHairRows(mem, *c, 1, c->m_barX[c->m_keyBar]), h1);
  const int before = c->m_barX[c->m_keyBar];
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(c->m_keyBar, c->m_lastShown - 2);
  EXPECT_EQ(CrossHairRows(mem, *c, 1, c->m_barX[c->m_keyBar]), h1);
  EXPECT_LT(CrossHairRows(mem, *c, 1, before), h1 / 2);   // the old one is gone
  // Home and End: the first and the last shown bar.
  c->ProcessMsg(WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(c->m_keyBar, c->m_firstShown);
  EXPECT_EQ(CrossHairRows(mem, *c, 1, c->m_barX[c->m_firstShown]), h1);
  c->ProcessMsg(WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(c->m_keyBar, c->m_lastShown);
  // A mouse cross-hair: the keys go on from the bar under the mouse.
  c->m_keyCursor = 0;
  c->m_mouseOn = 1;
  const int mouseBar = c->m_firstShown + 20;
  c->m_mouseX = c->m_barX[mouseBar];
  c->m_mouseY = 50;
  c->ProcessMsg(WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_FALSE(c->m_mouseOn);
  ASSERT_TRUE(c->m_keyCursor);
  EXPECT_EQ(c->m_keyBar, mouseBar + 1);
  EXPECT_EQ(CrossHairRows(mem, *c, 1, c->m_barX[mouseBar + 1]), h1);
  EXPECT_LT(CrossHairRows(mem, *c, 1, c->m_mouseX), h1 / 2);
  // Zoom in: the cross-hair is drawn where its bar is now.
  const int bar = c->m_keyBar;
  c->ProcessMsg(WM_KEYDOWN, VK_UP, 1);
  ASSERT_TRUE(c->m_keyCursor);
  ASSERT_GE(c->m_keyBar, c->m_firstShown);
  ASSERT_LE(c->m_keyBar, c->m_lastShown);
  EXPECT_EQ(c->m_keyBar, bar);
  EXPECT_EQ(c->m_keyX, c->m_barX[bar]);
  EXPECT_EQ(CrossHairRows(mem, *c, 1, c->m_barX[bar]), h1);
  // Another period: no cross-hair left behind.
  c->ProcessMsg(WM_KEYDOWN, VK_F8, 0);
  EXPECT_NE(c->m_period, kPeriodDay);
  EXPECT_FALSE(c->m_keyCursor);
  EXPECT_FALSE(c->m_mouseOn);
  c->ProcessMsg(WM_PAINT, 0, 0);
  EXPECT_LT(CrossHairRows(mem, *c, 1, c->m_barX[std::min(bar, c->BarCount() - 1)]), h1 / 2);
}

// Enter (message 1142): without a cursor bar the intraday chart; with one on a
// day bar the history-day window of that day, in another period the notice
// that it needs the day chart; never nothing.
TEST_F(FxtChart, EnterOnTheChartAlwaysAnswers) {
  std::vector<std::string> shown;
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    shown.push_back(t);
    return IDOK;
  });
  std::vector<int> days;
  CModalDialogHook hook([&](CDialog& d) {
    days.push_back(static_cast<CHistoryDayDlg&>(d).date);
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  auto c = MakeChart(600, 400);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1), 1);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0], c->Bars()[c->m_keyBar].date);
  EXPECT_TRUE(shown.empty());
  // The menu's command takes the keyboard cursor where the mouse was.
  c->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0);
  c->m_ms.lastX = c->m_barX[c->m_firstShown + 5];
  c->ProcessMsg(1142, 1, 0);
  EXPECT_TRUE(c->m_keyCursor);
  EXPECT_EQ(c->m_keyBar, c->m_firstShown + 5);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[1], c->Bars()[c->m_firstShown + 5].date);
  c->SetPeriod(kPeriodWeek, 1, 0, 1);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(days.size(), 2u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "只能在日线上使用历史同步回忆功能!");
  SetMessageBoxBackend(nullptr);
}

// Online, a server without the quarter and year bars is never left waited
// for: those periods are made from the day bars on this machine, or from the
// server's day bars when there are none here.
TEST_F(FxtChart, QuarterAndYearWithoutTheServersOptionComeFromTheDayBars) {
  CHqProtocol protocol;
  g_HqProtocol = &protocol;
  g_ServerOptions.etf_quotes = 0;
  std::vector<std::string> shown;
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    shown.push_back(t);
    return IDOK;
  });
  auto c = MakeChart(600, 400);
  g_Online = 1;
  for (int period : {kPeriodQuarter, kPeriodYear}) {
    EXPECT_EQ(c->SetPeriod(period, 1, 1, 1), 1) << period;
    EXPECT_EQ(c->m_requestPending, 0) << period;
    EXPECT_EQ(c->m_barsShown, 1) << period;
    // 300 weekdays from January 2001: five quarters, two years.
    EXPECT_EQ(c->BarCount(), period == kPeriodQuarter ? 5 : 2) << period;
  }
  EXPECT_TRUE(shown.empty());
  // A security without local day bars asks for the server's day bars; a
  // request that cannot go out leaves nothing waiting.
  c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("000001", 0), 0);
  c->SetPeriod(kPeriodQuarter, 1, 1, 1);
  c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(c->m_requestPending, 0);
  EXPECT_EQ(c->m_historyComplete, 1);
  g_Online = 0;
  g_HqProtocol = nullptr;
  SetMessageBoxBackend(nullptr);
}

// Title texts and colours: the adjustment with its dot, a line's value in the
// line's own colour when the formula gives one (else the window's rotation),
// and an overlaid security as "[name]".
TEST_F(FxtChart, TitleColoursAndTexts) {
  auto c = MakeChart(600, 400);
  for (int mode : {1, 2, 3}) {
    g_AdjustMode = mode;
    const char* want[] = {"", "(日线.前复权) ", "(日线.后复权) ", "(日线.定点复权) "};
    EXPECT_NE(c->WindowTitleText(0, 0).find(want[mode]), std::string::npos) << c->WindowTitleText(0, 0);
  }
  g_AdjustMode = 0;
  formula_instance* macd = SlotNamed(*c, "MACD");
  ASSERT_TRUE(macd);
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)macd->number);
  ASSERT_TRUE(info);
  const std::int32_t oldColour = info->lines[1].color, oldWidth = info->lines[1].width;
  info->lines[1].color = (std::int32_t)RGB(1, 2, 3);
  info->lines[1].width = 1;
  c->WindowTitleText(2, 0);
  ASSERT_GE(c->Window(2).titleCount, 2);
  EXPECT_EQ(c->Window(2).titles[1].colour, RGB(1, 2, 3));
  EXPECT_EQ(c->Window(2).titles[0].colour, g_Colors[12]);
  // Drawn in that colour.
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  const fxt_title_item& t = c->Window(2).titles[1];
  int own = 0;
  for (int x = t.left; x < t.right; ++x)
    for (int y = c->Window(2).frame.top + 1; y < c->Window(2).frame.top + 15; ++y) own += mem.at(x, y) == RGB(1, 2, 3);
  EXPECT_GT(own, 5);
  info->lines[1].color = oldColour;
  info->lines[1].width = oldWidth;
  // An overlaid security is named in brackets.
  security_record* other = market.Stock("600000", 1) != market.Stock("000001", 0)
                               ? g_StockTable->GetStockByIndex(market.Stock("000001", 0))
                               : nullptr;
  ASSERT_TRUE(other);
  c->m_adding = 1;
  ASSERT_EQ(c->AddOverlaySlot(other), 1);
  c->m_adding = 0;
  const std::string name = GbkToUtf8(std::string(other->name, strnlen(other->name, sizeof other->name)));
  EXPECT_NE(c->WindowTitleText(0, 0).find("[" + name + "]"), std::string::npos) << c->WindowTitleText(0, 0);
  c->RemoveOverlays();   // not handed on to the next chart
}

// ShowKGap: the last price gap not closed since is boxed from the bar before
// it to the price axis; a gap that later bars closed is not.
TEST_F(FxtChart, TheLastOpenGapIsBoxedWithShowKGap) {
  auto c = MakeChart(600, 400);
  bar_record* b = c->Bars();
  const int last = c->m_lastShown;
  for (int i = last - 4; i <= last; ++i) {
    b[i].low = 20.f;
    b[i].high = 21.f;
    b[i].open = b[i].close = 20.5f;
  }
  b[last - 5].low = 14.f;
  b[last - 5].high = 15.f;
  b[last - 5].open = b[last - 5].close = 14.5f;
  c->m_rangesDirty = 1;
  double lower = 0, upper = 0;
  int before = -1;
  EXPECT_EQ(c->FindLastGap(&lower, &upper, &before), 1);
  EXPECT_FLOAT_EQ(lower, 15.f);
  EXPECT_FLOAT_EQ(upper, 20.f);
  EXPECT_EQ(before, last - 5);
  g_ShowKGap = 1;
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  g_ShowKGap = 0;
  const int left = c->m_barX[last - 5] + (int)(c->m_barBody / 2) + 1;
  const int mid = (c->ValueToY(0, 15.0, 0) + c->ValueToY(0, 20.0, 0)) / 2;
  EXPECT_EQ(mem.at(left, mid), kLine);
  EXPECT_EQ(mem.at(c->Window(0).plot.right - 1, mid), kLine);
  // A later bar reaching into the gap closes it.
  b[last].low = 1.f;
  EXPECT_EQ(c->FindLastGap(&lower, &upper, &before), 0);
  // A gap down.
  for (int i = last - 4; i <= last; ++i) {
    b[i].low = 5.f;
    b[i].high = 6.f;
  }
  EXPECT_EQ(c->FindLastGap(&lower, &upper, &before), -1);
  EXPECT_FLOAT_EQ(lower, 6.f);
  EXPECT_FLOAT_EQ(upper, 14.f);
}

// The arrow option: a title value that moved since the bar before is followed
// by "↑" in the rise colour or "↓" in the fall colour.
TEST_F(FxtChart, TitleArrowsFollowTheValuesThatMoved) {
  auto c = MakeChart(600, 400);
  formula_instance* macd = SlotNamed(*c, "MACD");
  ASSERT_TRUE(macd);
  const int bar = c->m_lastShown;
  macd->outputs[0][bar - 1] = 1.0f;
  macd->outputs[0][bar] = 2.0f;
  macd->outputs[1][bar - 1] = 3.0f;
  macd->outputs[1][bar] = 1.0f;
  macd->outputs[2][bar - 1] = 5.0f;
  macd->outputs[2][bar] = 5.0f;
  const int off = bar - c->m_firstShown;
  EXPECT_EQ(c->WindowTitleText(2, off).find("↑"), std::string::npos);   // the option is off
  g_FxtTitleArrows = 1;
  const std::string t = c->WindowTitleText(2, off);
  EXPECT_NE(t.find("DIF:2.00     ↑"), std::string::npos) << t;
  EXPECT_NE(t.find("DEA:1.00     ↓"), std::string::npos) << t;
  EXPECT_EQ(t.find("MACD:5.00     ↑"), std::string::npos) << t;
  EXPECT_EQ(t.find("MACD:5.00     ↓"), std::string::npos) << t;
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->m_cursorBar = -1;
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  g_FxtTitleArrows = 0;
  // Right of the DIF value: rise-coloured pixels; right of DEA: fall-coloured ones.
  const window_record& w = c->Window(2);
  ASSERT_GE(w.titleCount, 2);
  // The arrows may come from a smoothed fallback font: pixels leaning to the colour count.
  auto count = [&](int x0, int x1, COLORREF col) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = w.frame.top + 1; y < w.frame.top + 15; ++y) {
        const COLORREF p = mem.at(x, y);
        const int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
        n += col == kUp ? (r > 100 && g < r / 2 && b < r / 2) : (g > 100 && r < g / 2 && b < g / 2);
      }
    return n;
  };
  EXPECT_GT(count(w.titles[0].right, w.titles[1].left, kUp), 3);
  ASSERT_GE(w.titleCount, 3);
  EXPECT_GT(count(w.titles[1].right, w.titles[2].left, kDown), 3);
  EXPECT_EQ(count(w.titles[2].right, w.titles[2].right + 30, kUp) + count(w.titles[2].right, w.titles[2].right + 30, kDown), 0);
}

// A shown trading system puts its icon into the main window's title, right
// after the name and period; a click on the icon picks the formula.
TEST_F(FxtChart, ASignalFormulaHasItsIconInTheTitle) {
  auto c = MakeChart(600, 400);
  const long sys = g_CalcInterface->GetIndexNo(2, "MACD");
  ASSERT_GE(sys, 0);
  ASSERT_EQ(c->ShowSignalFormula(FXT_KIND_SYSTEM, (int)sys), 1);
  kvtest::MemDC mem(600, 400, RGB(9, 9, 9));
  {
    CUnitPaintScope scope(&mem.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  const RECT icon = c->m_systemIcon;
  ASSERT_GT(icon.right, icon.left);
  EXPECT_EQ(icon.right - icon.left, 16);
  int red = 0;
  for (int x = icon.left; x < icon.right; ++x)
    for (int y = icon.top; y < icon.top + 16; ++y) red += mem.at(x, y) == RGB(255, 0, 0);
  EXPECT_GT(red, 10);
  EXPECT_TRUE(IsRectEmpty(&c->m_colorKIcon));
  ASSERT_EQ(c->HitTestObject(icon.left + 8, icon.top + 6), 1);
  EXPECT_EQ(c->m_pick.kind, FXT_KIND_SYSTEM);
  EXPECT_EQ(c->m_pick.window, 0);
}

namespace {
// Every engine formula of the chart computed again into new buffers of the
// chart's size over the chart's bars, against what its own buffers hold: the
// number of floats that differ.
int DifferFromNewBuffers(const CFxtUnit& c) {
  const std::string code(c.security->code, strnlen(c.security->code, sizeof c.security->code));
  g_CalcInterface->InputData(code.c_str(), c.security->market, (short)c.m_period, c.EngineBars(),
                             (short)std::min(c.BarCount(), 32767), 0, 0);
  int differ = 0, engine = 0;
  for (const formula_instance* f = c.Head(); f; f = f->next) {
    if (f->kind != FXT_KIND_INDEX && f->kind != FXT_KIND_SYSTEM && f->kind != FXT_KIND_COLORK) continue;
    ++engine;
    const short cap = (short)std::min(f->capacity, 32767);
    std::vector<float*> fresh(50, nullptr);
    for (int k = 0; k < 50; ++k)
      if (f->outputs[k]) fresh[(std::size_t)k] = g_CalcInterface->Allocfloat(cap);
    g_CalcInterface->Calc(f->kind, f->number, fresh.data());
    for (int k = 0; k < 50; ++k) {
      if (!fresh[(std::size_t)k]) continue;
      for (int i = 0; i < 6 * cap + 1; ++i)
        differ += std::memcmp(&fresh[(std::size_t)k][i], &f->outputs[k][i], sizeof(float)) != 0;
      g_CalcInterface->Freefloat(fresh[(std::size_t)k]);
    }
  }
  EXPECT_GE(engine, 4);
  return differ;
}
}  // namespace

// A reload keeps the engine's buffers: the chart then holds what new buffers
// computed over its bars hold and paints as a new chart does, after other
// periods in between; nothing of the last figures stays when a formula cannot
// be computed.
TEST_F(FxtChart, AReloadComputesAsIntoNewBuffers) {
  auto c = MakeChart(900, 500);
  const long sys = g_CalcInterface->GetIndexNo(2, "MACD");
  ASSERT_GE(sys, 0);
  ASSERT_EQ(c->ShowSignalFormula(FXT_KIND_SYSTEM, (int)sys), 1);
  c->LoadBars(1);
  const float* kept = SlotNamed(*c, "MACD")->outputs[0];
  for (int period : {4, 5, 4, 4, 6, 4}) {
    SCOPED_TRACE(period);
    c->SetPeriod(period, 0, 0, 1);
    c->LoadBars(1);
    EXPECT_EQ(DifferFromNewBuffers(*c), 0);
    auto fresh = MakeChart(900, 500, period);
    ASSERT_EQ(fresh->ShowSignalFormula(FXT_KIND_SYSTEM, (int)sys), 1);
    ASSERT_EQ(c->BarCount(), fresh->BarCount());
    EXPECT_EQ(c->Head()->barBuffer.size(), fresh->Head()->barBuffer.size());
    EXPECT_EQ(std::memcmp(c->Bars(), fresh->Bars(), (std::size_t)c->BarCount() * sizeof(bar_record)), 0);
    int zero = 0;   // behind the bars the buffer holds zero bars only, as a new chart's
    for (std::size_t i = (std::size_t)c->BarCount(); i < c->Head()->barBuffer.size(); ++i)
      zero += c->Head()->barBuffer[i].date == 0 && c->Head()->barBuffer[i].close == 0;
    EXPECT_EQ(zero, (int)(c->Head()->barBuffer.size() - (std::size_t)c->BarCount()));
    kvtest::MemDC a(900, 500, RGB(9, 200, 77)), b(900, 500, RGB(9, 200, 77));
    {
      CUnitPaintScope scope(&a.dc);
      c->ProcessMsg(WM_PAINT, 0, 0);
    }
    {
      CUnitPaintScope scope(&b.dc);
      fresh->ProcessMsg(WM_PAINT, 0, 0);
    }
    int differ = 0, left = 0;   // left: the target's own colour, nowhere under the picture
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 900; ++x) {
        differ += a.at(x, y) != b.at(x, y);
        left += a.at(x, y) == RGB(9, 200, 77);
      }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(left, 0);
  }
  EXPECT_EQ(SlotNamed(*c, "MACD")->outputs[0], kept);   // the day bars' buffers again
  // MACD switched off: a reload leaves its lines all missing, as new buffers are.
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, g_CalcInterface->GetIndexNo(0, "MACD"));
  ASSERT_NE(info, nullptr);
  const auto state = info->state;
  info->state |= ZELTAR_STATE_DISABLED;
  c->LoadBars(1);
  info->state = state;
  const formula_instance* macd = c->Head();
  while (macd && (macd->kind != FXT_KIND_INDEX || std::strcmp(macd->name, "MACD") != 0)) macd = macd->next;
  ASSERT_NE(macd, nullptr);
  int values = 0;
  for (int k = 0; k < macd->lines; ++k)
    for (int i = 0; i < 6 * std::min(macd->capacity, 32767) + 1; ++i) values += !IsZeltarMissing(macd->outputs[k][i]);
  EXPECT_EQ(values, 0);
}
