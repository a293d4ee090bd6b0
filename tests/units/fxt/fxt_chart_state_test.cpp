// The chart-state area the analysis chart fills on message 5098 for the
// engine's data callback: the security, the quote and the last values of the
// main window's first indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/globals.h"
#include "formula/calc_data_io.h"
#include "common/state/shell_state.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_unit.h"

namespace {

class FxtChartState : public ::testing::Test {
protected:
  std::unique_ptr<CFxtUnit> MakeChart() {
    g_Online = 0;
    unit_create_info info;
    info.unitType = FXT_UNIT;
    info.unitIndex = 1;
    auto c = std::make_unique<CFxtUnit>(&info);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(600, 400));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->SetPeriod(4, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return c;
  }
  kvtest::ChartMarket market{200};
};

TEST_F(FxtChartState, FillsSecurityQuoteAndFirstIndicatorValues) {
  auto c = MakeChart();
  std::memset(&g_CalcChartState, 0x5A, sizeof g_CalcChartState);
  EXPECT_EQ(c->ProcessMsg(kChartStateMessage, 0, 0), 1);
  EXPECT_EQ(+g_CalcChartState.market, 1);
  EXPECT_STREQ(g_CalcChartState.code, "600000");
  quote_record q{};
  g_StockTable->GetQuote(g_StockTable->FindStock("600000", 1), &q);
  EXPECT_FLOAT_EQ(+g_CalcChartState.last, q.last);
  EXPECT_FLOAT_EQ(+g_CalcChartState.bid1, q.bid_price[0]);
  // The first slot of window 0 that is not the K-line: its outputs at the last bar.
  const window_record& w = c->Window(0);
  const formula_instance* f = nullptr;
  for (int k = 0; k < w.slotCount && !f; ++k)
    if (w.slot[k] && w.slot[k]->kind != FXT_KIND_KLINE) f = w.slot[k];
  ASSERT_TRUE(f);
  ASSERT_GT(f->bars, 0);
  ASSERT_GE(f->lines, 1);
  for (int i = 0; i < 6; ++i) {
    const float want = i < f->lines && f->outputs[i] ? f->outputs[i][f->bars - 1] : 0.f;
    EXPECT_FLOAT_EQ(+g_CalcChartState.values[i], want) << i;
  }
  EXPECT_GT(+g_CalcChartState.values[0], 0.f);
}

TEST_F(FxtChartState, NoSecurityLeavesTheAreaZero) {
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 1;
  CFxtUnit c(&info);
  std::memset(&g_CalcChartState, 0x5A, sizeof g_CalcChartState);
  c.ProcessMsg(kChartStateMessage, 0, 0);
  const calc_chart_state zero{};
  EXPECT_EQ(std::memcmp(&g_CalcChartState, &zero, sizeof zero), 0);
}

// A chart of a layout opens at the bar count the layout kept, and tells the
// count its zoom left for the next save.
TEST_F(FxtChartState, ALayoutChartOpensAtTheKeptBarCount) {
  const struct {
    int layout;
    int want;
  } cases[] = {{77, 77}, {-1, std::clamp(g_FxtScreenBars, 20, std::max(20, g_BarPageSize))},
               {0, std::clamp(g_FxtScreenBars, 20, std::max(20, g_BarPageSize))}, {100000, std::max(20, g_BarPageSize)}};
  for (const auto& c : cases) {
    g_LayoutInitShowNum = c.layout;
    unit_create_info info;
    info.unitType = FXT_UNIT;
    CFxtUnit chart(&info);
    g_LayoutInitShowNum = -1;
    EXPECT_EQ(chart.ChartShownBars(), c.want) << c.layout;
  }
  unit_create_info info;
  info.unitType = FXT_UNIT;
  g_LayoutInitShowNum = 77;
  CFxtUnit chart(&info);
  g_LayoutInitShowNum = -1;
  chart.Zoom(1);
  EXPECT_LT(chart.ChartShownBars(), 77);
  EXPECT_GT(chart.ChartShownBars(), 0);
}

}  // namespace
