// The market radar panel over the alert engine's log: the page of the newest
// events, paging up and down, the row a click selects, the security of the
// selected row, the colours of the kinds and the generic name of a formula
// the engine does not know.
#include "formula/radar_unit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "formula/warn_engine.h"
#include "platform/core/gbk.h"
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
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    RebuildBlockCaches();
    g_RadarLongHighLine = 1;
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

// The name takes the colour of the user list that holds the security (here
// the colour-marked favourites), another security the grid's name colour;
// without LongHighLine the selected row's band is XORed with the highlight
// against the grid's background, so that background turns into the highlight.
TEST_F(RadarUnitTest, NamesInTheirListsColourAndTheMarkedBand) {
  g_ColorsExt[8] = RGB(200, 200, 0);
  g_ColorsExt[0] = RGB(0, 0, 0);
  g_Colors[0] = RGB(0, 0, 0);   // the background: the grid's own
  g_Colors[10] = RGB(0, 0, 160);
  g_DrawKit.RebuildSchemeObjects();
  const std::string favourites = Utf8ToGbk("自选股");
  std::memcpy(g_BlockColors[0].name, favourites.c_str(), favourites.size());
  g_BlockColors[0].color = RGB(255, 0, 255);
  dir.Write("blocknew/ZXG.blk", "\r\n1600000");
  RebuildBlockCaches();
  Log(1);
  warn_event other = g_RadarEventLog[0];
  other.stock = (std::int16_t)table->FindIndex("000001", 0);
  ASSERT_GE(other.stock, 0);
  g_RadarEventLog[g_RadarEventCount++] = other;
  g_RadarLongHighLine = 0;
  auto u = Unit(10);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(40, 68));   // the second row
  kvtest::MemDC mem(300, 400, RGB(1, 1, 1));
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  // Pixels of the name column of a row in c over bg (text is smoothed: a
  // pixel between the two counts when it is at least a third of the way).
  auto count = [&](int top, COLORREF c, COLORREF bg) {
    const int fg3[3] = {GetRValue(c), GetGValue(c), GetBValue(c)}, bg3[3] = {GetRValue(bg), GetGValue(bg), GetBValue(bg)};
    int n = 0;
    for (int y = top; y < top + 14; ++y)
      for (int x = 300 / 6 + 10; x < 3 * 300 / 6; ++x) {
        const COLORREF p = mem.at(x, y);
        const int p3[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
        int k = 0;
        for (int i = 1; i < 3; ++i) k = std::abs(fg3[i] - bg3[i]) > std::abs(fg3[k] - bg3[k]) ? i : k;
        if (fg3[k] == bg3[k]) {
          n += p == c;
          continue;
        }
        const double t = double(p3[k] - bg3[k]) / (fg3[k] - bg3[k]);
        bool on = t > 0.33 && t <= 1.0;
        for (int i = 0; i < 3 && on; ++i) on = std::abs(bg3[i] + t * (fg3[i] - bg3[i]) - p3[i]) < 3;
        n += on;
      }
    return n;
  };
  const COLORREF black = RGB(0, 0, 0), blue = RGB(0, 0, 160);
  EXPECT_GT(count(48, RGB(255, 0, 255), black), 10) << "the favourite's name in its list's colour";
  EXPECT_EQ(0, count(48, RGB(200, 200, 0), black));
  EXPECT_GT(count(48, black, black), 50) << "an unmarked row keeps the background";
  // The second row: marked, its background now the highlight, and its
  // name (not in a list) in the grid's colour XORed the same way.
  EXPECT_GT(count(48 + 19, blue, blue), 50) << "the marked band in the highlight";
  EXPECT_EQ(0, count(48 + 19, black, black));
  EXPECT_GT(count(48 + 19, RGB(200, 200, 0) ^ blue, blue), 10) << "the other name in the grid's colour";
  EXPECT_EQ(table->FindIndex("000001", 0), u->GetCurrentStock());
}

}  // namespace
