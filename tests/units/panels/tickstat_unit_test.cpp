// The dragon-tiger watch on a fixture market with a silent server: the table's
// value texts, the bar columns of a known split, the one-minute refresh on a
// monotonic clock, the mode a new unit opens in, the layouts by height, and
// the shades made again after a change of the scheme.
#include "units/panels/tickstat_unit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

double g_now = 1000;
double TestClock() { return g_now; }

class TickstatUnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[3] = RGB(200, 100, 50);
    g_Colors[6] = RGB(20, 220, 40);
    // The drawing objects are made from the scheme colours, so they are rebuilt after those
    // change.
    g_DrawKit.RebuildSchemeObjects();
    m_saved = {g_Online, g_ServerL2Granted, g_L2PermSh, g_LhkpBars, g_LhkpByVolume, g_LhkpAllTrades};
    g_Online = 1;
    g_ServerL2Granted = 1;
    g_L2PermSh = 'A';
    // The three view settings start at 1 so that a new unit opens with bars, by volume, over all
    // trades, whatever an earlier test left.
    g_LhkpBars = 1;
    g_LhkpByVolume = 1;
    g_LhkpAllTrades = 1;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    SetLhkpClock(TestClock);
  }
  void TearDown() override {
    SetLhkpClock(nullptr);
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ServerL2Granted = m_saved[1];
    g_L2PermSh = m_saved[2];
    g_LhkpBars = m_saved[3];
    g_LhkpByVolume = m_saved[4];
    g_LhkpAllTrades = m_saved[5];
    PeerConnectionTest::TearDown();
  }
  std::unique_ptr<CTickstatUnit> Watch(int w = 200, int h = 400) {
    unit_create_info info;
    info.unitType = TICKSTAT_UNIT;
    auto u = std::make_unique<CTickstatUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market_.Number("600000", 1), 0);
    return u;
  }
  static void Draw(CTickstatUnit& u, int w, int h) {
    kvtest::MemDC mem(w, h, RGB(0, 0, 0));
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  kvtest::SampleMarket market_{0, false};
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  std::array<int, 6> m_saved{};
};

TEST_F(TickstatUnitTest, TheTableWritesLargeFiguresInTenThousands) {
  // 99999 is still written out, 123456 becomes 12.3 ten-thousands, and 250000 becomes 25 without a
  // decimal. The flag chooses the unit at the end, 手 for a volume and 笔 for a count.
  struct { double v; int volume; const char* text; } cases[] = {
      {123456, 0, "12.3万笔"}, {99999, 0, "99999笔"}, {99999, 1, "99999手"}, {250000, 1, "25万手"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, CTickstatUnit::ValueText(c.v, c.volume)) << c.v;
}

TEST_F(TickstatUnitTest, TheBuyColumnFillsTheBoxAndTheSellsReachHalfOfIt) {
  auto u = Watch(200, 150);
  // The first index is 0 for everything, 1 for big and 2 for medium; the second is 0 for buys and
  // 1 for sells. Big and medium are part of the total, so the sells left over are 500 - 300 - 200
  // = 0, which is shares[2], and with no big or medium buys set the whole 1000 lands in shares[3].
  u->data.volume[0][0] = 1000;   // all buys (active)
  u->data.volume[0][1] = 500;    // all sells
  u->data.volume[1][1] = 300;    // big sells
  u->data.volume[2][1] = 200;    // medium sells
  Draw(*u, 200, 150);
  EXPECT_EQ(1, u->headerShown);
  EXPECT_EQ(0, u->tableShown) << "150 pixels hold no table";
  // The box is 150 - 9 - 28 = 113 pixels high. The larger side fills it, and 500 against 1000
  // gives 56.5, hence the tolerance of one pixel.
  const int box = (150 - 9) - 28;
  EXPECT_NEAR(box, u->buyColumn, 1);
  EXPECT_NEAR(box / 2.0, u->sellColumn, 1);
  EXPECT_DOUBLE_EQ(300, u->shares[0]);
  EXPECT_DOUBLE_EQ(200, u->shares[1]);
  EXPECT_DOUBLE_EQ(0, u->shares[2]);
  EXPECT_DOUBLE_EQ(1000, u->shares[3]);
  EXPECT_DOUBLE_EQ(1500, u->shareTotal);
  // Inconsistent figures (more big sells than sells) give an empty chart.
  u->data.volume[1][1] = 900;
  Draw(*u, 200, 150);
  // The sells left over would be 500 - 900 - 200 = -600, and such figures must draw nothing rather
  // than a column of negative height.
  EXPECT_EQ(0, u->sellColumn);
  EXPECT_EQ(0, u->buyColumn);
  EXPECT_DOUBLE_EQ(0, u->shareTotal);
}

TEST_F(TickstatUnitTest, ShortUnitsShowTheHeaderAloneOrNoTable) {
  auto u = Watch(200, 37);
  u->data.volume[0][0] = 1000;
  Draw(*u, 200, 37);
  EXPECT_EQ(1, u->headerShown);
  EXPECT_EQ(0, u->buyColumn);
  auto tall = Watch(200, 400);
  tall->data.volume[0][0] = 1000;
  Draw(*tall, 200, 400);
  EXPECT_EQ(1, tall->tableShown);
  EXPECT_GT(tall->buyColumn, 0);
}

TEST_F(TickstatUnitTest, TheTimerAsksAgainAMinuteAfterTheLastRequestOnly) {
  auto u = Watch();
  u->ProcessMsg(WM_TIMER, 4370, 0);
  EXPECT_EQ(0, u->requestsSent) << "a unit that never asked does not ask on timer ticks";
  // Times are seconds of the test clock. The interval runs from the last request: 1059 - 1000 is
  // too early, 1060 - 1000 = 60 is enough, and then 1119 - 1060 = 59 is too early again.
  g_now = 1000;
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(1, u->requestsSent);
  g_now = 1059;
  u->ProcessMsg(WM_TIMER, 4370, 0);
  EXPECT_EQ(1, u->requestsSent) << "59 seconds later nothing";
  g_now = 1060;
  u->ProcessMsg(WM_TIMER, 4369, 0);
  EXPECT_EQ(2, u->requestsSent);
  // A wall clock set back (or midnight passing) does not matter to the monotonic clock.
  g_now = 1119;
  u->ProcessMsg(WM_TIMER, 4370, 0);
  EXPECT_EQ(2, u->requestsSent);
}

TEST_F(TickstatUnitTest, ANewUnitOpensInTheModeOfTheLastOneDestroyed) {
  {
    auto u = Watch();
    EXPECT_STREQ("龙虎看盘(柱/成交量/按所有)", u->Title());
    // The click's x picks the part of the title that changes: 10 the chart form, 25 volume or
    // count, 45 the trades covered.
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));   // 柱 -> 饼
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(45, 10));   // 按所有 -> 按主动
    EXPECT_STREQ("龙虎看盘(饼/成交量/按主动)", u->Title());
  }
  // The block above ends the first unit before this one is made, so the mode seen here comes from
  // settings that outlived it.
  auto v = Watch();
  EXPECT_EQ(0, v->showBars);
  EXPECT_EQ(1, v->byVolume);
  EXPECT_EQ(0, v->allTrades);
  v->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(25, 10));
  EXPECT_STREQ("龙虎看盘(饼/笔数/按主动)", v->Title());
}

TEST_F(TickstatUnitTest, TheShadesAreMadeWithTheSameFactorsAfterASchemeChange) {
  auto u = Watch();
  u->data.volume[0][0] = 1000;
  Draw(*u, 200, 400);
  EXPECT_EQ(CTickstatUnit::Darken(RGB(200, 100, 50), 0.3), u->shadeColor[3]);
  // The drawing kit is not rebuilt here, so the unit has to notice the new colours itself when it
  // paints.
  g_Colors[3] = RGB(250, 150, 100);
  g_Colors[6] = RGB(10, 200, 30);
  Draw(*u, 200, 400);
  EXPECT_EQ(RGB(250, 150, 100), u->shadeColor[5]);
  // Half of 250, 150, 100; entry 3 takes 0.3 of them, which is 75, 45, 30.
  EXPECT_EQ(RGB(125, 75, 50), u->shadeColor[4]);
  EXPECT_EQ(CTickstatUnit::Darken(RGB(250, 150, 100), 0.3), u->shadeColor[3]);
  EXPECT_EQ(CTickstatUnit::Darken(RGB(10, 200, 30), 0.3), u->shadeColor[2]);
  EXPECT_EQ(RGB(75, 45, 30), CTickstatUnit::Darken(RGB(250, 150, 100), 0.3));
}

TEST_F(TickstatUnitTest, WithoutPremiumQuotesNothingIsAskedAndOnlyTheFrameIsDrawn) {
  g_ServerL2Granted = 0;
  auto u = Watch();
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(0, u->requestsSent);
  Draw(*u, 200, 400);
  EXPECT_EQ(0, u->headerShown);
}

}  // namespace
