// The market radar panel over the alert engine's log: the page of the newest
// events, paging up and down, the row a click selects, the security of the
// selected row, the colours of the kinds and the generic name of a formula
// the engine does not know.
#include "formula/radar_unit.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "formula/warn_engine.h"
#include "platform/gui/window.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/support/mem_dc.h"

namespace {

class RadarUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir.WriteSampleMarket(false);
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(1), 1);
    ClearWarnLogs();
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(100, 100, 100 + i);
    g_Colors[3] = RGB(255, 0, 0);
    g_Colors[5] = RGB(255, 255, 255);
    g_Colors[6] = RGB(0, 255, 0);
    g_DrawKit.RebuildSchemeObjects();
    host.Create("host", WS_CHILD, RECT{0, 0, 400, 400}, nullptr, 1);
  }
  void TearDown() override {
    ClearWarnLogs();
    g_StockTable = nullptr;
    table.reset();
  }
  void Log(int n, int kind = 3) {
    const int stock = table->FindIndex("600000", 1);
    for (int i = 0; i < n; ++i) {
      warn_event e{};
      e.time.wHour = 10;
      e.time.wMinute = (std::uint16_t)(i % 60);
      e.stock = (std::int16_t)stock;
      e.kind = (std::int16_t)kind;
      e.price = 8.5f;
      g_RadarEventLog[g_RadarEventCount++] = e;
    }
  }
  // A unit whose page holds `rows` rows.
  std::unique_ptr<CRadarUnit> Unit(int rows) {
    unit_create_info info;
    info.owner = &host;
    info.unitType = RADAR_UNIT;
    auto u = std::make_unique<CRadarUnit>(&info);
    u->ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM(300, (unsigned)(CRadarUnit::kListTop + rows * 19)));
    return u;
  }
  void Paint(CRadarUnit& u) {
    kvtest::MemDC mem(300, 400, 0);
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  CWnd host;
};

TEST_F(RadarUnitTest, TheLiveUnitsAreCounted) {
  const int before = g_RadarUnitCount;
  {
    auto u = Unit(10);
    EXPECT_EQ(before + 1, g_RadarUnitCount);
  }
  EXPECT_EQ(before, g_RadarUnitCount);
}

TEST_F(RadarUnitTest, PagesUpAndDownThroughTheLog) {
  struct Case {
    int events;
    std::vector<UINT> keys;
    int first, last;
  };
  const Case cases[] = {
      {30, {}, 20, 29},
      {30, {VK_UP}, 10, 19},
      {30, {VK_UP, VK_UP}, 0, 9},
      {30, {VK_UP, VK_UP, VK_UP}, 0, 9},
      {30, {VK_DOWN}, 20, 29},
      {25, {VK_UP, VK_UP, VK_DOWN}, 10, 19},
      {25, {VK_UP, VK_UP, VK_DOWN, VK_DOWN}, 15, 24},
  };
  for (const Case& c : cases) {
    ClearWarnLogs();
    Log(c.events);
    auto u = Unit(10);
    u->ProcessMsg(WM_PAINT, 1, 0);   // the host's draw-and-request form: takes the log
    Paint(*u);
    for (UINT k : c.keys) {
      u->ProcessMsg(WM_KEYDOWN, k, 0);
      Paint(*u);
    }
    EXPECT_EQ(c.first, u->firstShown) << c.events << " events, " << c.keys.size() << " keys";
    EXPECT_EQ(c.last, u->lastShown) << c.events << " events, " << c.keys.size() << " keys";
  }
}

TEST_F(RadarUnitTest, AClickSelectsTheRowAndItsSecurity) {
  Log(5);
  auto u = Unit(10);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 68));
  EXPECT_EQ(1, u->selection);
  EXPECT_EQ(table->FindIndex("600000", 1), u->GetCurrentStock());
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 49));
  EXPECT_EQ(1, u->selection) << "a click on the titles selects nothing";
  // A row below the events: no row is marked, so nothing stays selected.
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 49 + 8 * 19 + 2));
  EXPECT_EQ(-1, u->selection);
  EXPECT_EQ(-1, u->GetCurrentStock());
}

TEST_F(RadarUnitTest, SignalsOfKnownAndUnknownKinds) {
  EXPECT_EQ(GetWarnKindName(3), RadarSignalText(3));
  EXPECT_EQ("雷达信号", RadarSignalText(40));
  EXPECT_EQ("条件公式", RadarSignalText(107)) << "no engine holds formula 7";
  EXPECT_EQ("条件公式", RadarSignalText(-1));
  // Kind 5 with side 1 is a fall, kind 25 flat.
  EXPECT_EQ(1, GetWarnKindDirection(5, 1));
  EXPECT_EQ(2, GetWarnKindDirection(25, 0));
}

}  // namespace
