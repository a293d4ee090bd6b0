// The buy-ratio curve on a fixture market: the side totals from the five
// levels, the lobe factors, the lobe widths from the densities, the sizes
// that draw only the frame, and a security without price limits.
#include "units/panels/wtfb_unit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

class WtfbUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[3] = RGB(255, 0, 0);
    g_Colors[6] = RGB(0, 255, 0);
    g_DrawKit.RebuildSchemeObjects();
    m_online = g_Online;
    g_Online = 0;
  }
  void TearDown() override { g_Online = m_online; }
  // The curve of a security with the book set (prices and volumes of five levels each side).
  std::unique_ptr<CWtfbUnit> Curve(const char* code, int market, const quote_record& q, int w = 200, int h = 300) {
    const int n = market_.Number(code, market);
    security_record* s = market_.Table()->GetStockByIndex(n);
    market_.Table()->SetQuote(market, s->position, &q);
    unit_create_info info;
    info.unitType = WTFB_UNIT;
    auto u = std::make_unique<CWtfbUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);   // offline: the table's quote and the limits
    kvtest::MemDC mem(w, h, RGB(0, 0, 0));
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
    return u;
  }
  static quote_record Book(double bid1, double ask1, std::uint32_t bidVol, std::uint32_t askVol) {
    quote_record q{};
    q.prev_close = 10.f;
    q.last = 10.f;
    for (int i = 0; i < 5; ++i) {
      q.bid_price[i] = (float)(bid1 - 0.01 * i);
      q.ask_price[i] = (float)(ask1 + 0.01 * i);
      q.bid_volume[i] = bidVol;
      q.ask_volume[i] = askVol;
    }
    return q;
  }
  kvtest::SampleMarket market_{0, false};
  int m_online = 0;
};

TEST_F(WtfbUnitTest, TheAskSideOfFiveLevelsGivesItsAverageAndTotal) {
  quote_record q = Book(10.0, 10.01, 100, 0);
  const std::uint32_t vols[5] = {100, 200, 300, 0, 0};
  for (int i = 0; i < 5; ++i) q.ask_volume[i] = vols[i];
  auto u = Curve("600000", 1, q);
  double at = 0, aa = 0, bt = 0, ba = 0;
  u->SideTotals(&at, &aa, &bt, &ba);
  EXPECT_NEAR(600, at, 1e-9);
  EXPECT_NEAR(10.0233, aa, 0.0001);
  EXPECT_NEAR(500, bt, 1e-9);
}

TEST_F(WtfbUnitTest, TheShapeFactorOfAnAverageInTheMiddleAndAtTheEnds) {
  struct { double e, s, factor; } cases[] = {{50, 100, 0.767}, {0, 100, 1.0}, {100, 100, 0.0}, {10, 0, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(c.factor, CWtfbUnit::ShapeFactor(c.e, c.s), 0.001) << c.e << "/" << c.s;
}

TEST_F(WtfbUnitTest, EqualDensitiesGiveBothLobesTheBaseWidth) {
  // Limits 11.00 and 9.00: ask 1 at 10.01 and bid 1 at 9.99 leave spans of equal rows.
  auto u = Curve("600000", 1, Book(9.99, 10.01, 100, 100));
  ASSERT_EQ(1, u->lobesDrawn);
  EXPECT_NEAR(11.f, u->limitUp, 0.001);
  EXPECT_NEAR(9.f, u->limitDown, 0.001);
  EXPECT_NEAR(u->widthSell, u->widthBuy, u->widthSell * 0.02);
  EXPECT_NEAR(200 / std::max(u->factorSell, u->factorBuy), std::max(u->widthSell, u->widthBuy), 0.01);
  EXPECT_EQ(1, u->labelDrawn);
}

TEST_F(WtfbUnitTest, AnAskAtTheLimitUpLeavesNoSellLobe) {
  auto u = Curve("600000", 1, Book(10.99, 11.0, 100, 100));
  EXPECT_EQ(0, u->drawnAskRow);
  EXPECT_EQ(0.0, u->factorSell);
  EXPECT_NEAR(200 / u->factorBuy, u->widthBuy, 0.01) << "the buy lobe gets the base width";
}

TEST_F(WtfbUnitTest, TooSmallAUnitShowsOnlyTheFrame) {
  for (auto [w, h] : {std::pair{79, 300}, std::pair{200, 19}}) {
    auto u = Curve("600000", 1, Book(9.99, 10.01, 100, 100), w, h);
    EXPECT_EQ(0, u->lobesDrawn) << w << "x" << h;
    EXPECT_EQ(-1, u->drawnCloseRow) << w << "x" << h;
  }
}

// An index has no price limits: the span is 0, and the unit draws its frame
// instead of dividing by it.
TEST_F(WtfbUnitTest, ASecurityWithoutPriceLimitsShowsOnlyTheFrame) {
  auto u = Curve("999999", 1, Book(9.99, 10.01, 100, 100));
  EXPECT_LT(std::fabs(u->limitUp - u->limitDown), 0.0001f);
  EXPECT_EQ(0, u->lobesDrawn);
  EXPECT_EQ(-1, u->drawnCloseRow);
  // A share whose limits coincide (a first trading day's "N" share) draws the same.
  auto share = Curve("600000", 1, Book(9.99, 10.01, 100, 100));
  share->limitUp = share->limitDown = 10.f;
  kvtest::MemDC mem(200, 300, RGB(0, 0, 0));
  CUnitPaintScope scope(&mem.dc);
  share->ProcessMsg(WM_PAINT, 0, 0);
  EXPECT_EQ(0, share->lobesDrawn);
}

}  // namespace
