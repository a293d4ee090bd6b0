// The main-force event list of the big-order unit and the monitor window:
// the row texts of every kind, the filters over the event log, the page
// layout, the hit test of tabs and rows, the arrow and page keys, the name
// colours, and the unit's clicks, kept security and live count.
#include "units/panels/bigorder_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/bigorder_unit.h"

namespace bigorder_list_test {

monitor_event Event(const char* code, int market, int kind, int side, float first, float second = 0, int hour = 10,
                    int minute = 31) {
  monitor_event e{};
  e.market = (std::int16_t)market;
  std::strncpy(e.code, code, 6);
  e.kind = (std::int16_t)kind;
  e.type = (std::uint8_t)side;
  std::memcpy(&e.value, &first, 4);
  e.volume = second;
  e.hour = (std::uint8_t)hour;
  e.minute = (std::int16_t)(minute * 100 + 7);
  return e;
}
monitor_event Series(float price, int orders, std::int32_t firstVolume, std::int32_t step, int side = 0) {
  monitor_event e = Event("600000", 1, 1, side, price);
  unsigned char* p = reinterpret_cast<unsigned char*>(&e);
  p[20] = (unsigned char)orders;
  std::memcpy(p + 21, &firstVolume, 4);
  std::memcpy(p + 25, &step, 4);
  return e;
}

TEST(MonitorRowText, EveryKindAndSide) {
  struct Case {
    monitor_event e;
    int decimals;
    float unit;
    const char* label;
    const char* value;
    int colour;
  };
  const Case cases[] = {
      {Series(12.345f, 5, 100, 20), 2, 100, "拖拉机单", "12.35/(100-180)×5", 18},
      {Series(1.234f, 3, 50, 10, 1), 3, 100, "拖拉机单", "1.234/(50-70)×3", 18},
      {Series(9.5f, 3, 50, 10, 2), 2, 100, "拖拉机单", "", 18},   // only sides 0 and 1 carry a value
      {Event("600000", 1, 2, 0, 8.5f, 30000), 2, 100, "挂买(估)", "8.500/300", 3},
      {Event("600000", 1, 2, 1, 8.5f, 30000), 2, 100, "撤买(估)", "8.500/300", 6},
      {Event("600000", 1, 2, 2, 8.5f, 30000), 2, 100, "挂卖(估)", "8.500/300", 6},
      {Event("600000", 1, 2, 3, 8.5f, 30000), 2, 100, "撤卖(估)", "8.500/300", 3},
      {Event("600000", 1, 2, 4, 8.5f, 30000), 2, 100, "", "", 9},
      {Event("600000", 1, 3, 0, 8.5f, 29800), 2, 100, "主力买入", "8.50/298", 3},
      {Event("600000", 1, 3, 1, 8.5f, 29800), 3, 100, "主力卖出", "8.500/298", 6},
      {Event("600000", 1, 3, 2, 8.5f, 29800), 2, 100, "主力买卖", "8.50/298", 5},
      {Event("600000", 1, 3, 3, 8.5f, 29800), 2, 100, "", "", 9},
      {Event("600000", 1, 4, 0, 0.0125f), 2, 100, "加速拉升", "1.250%", 3},
      {Event("600000", 1, 5, 0, -0.02f), 2, 100, "加速下跌", "-2.000%", 6},
      {Event("600000", 1, 6, 0, 0.015f), 2, 100, "低位反弹", "1.500%", 3},
      {Event("600000", 1, 7, 0, -0.015f), 2, 100, "高位回落", "-1.500%", 6},
      {Event("600000", 1, 8, 0, 0.03f), 2, 100, "撑杆跳高", "3.000%", 3},
      {Event("600000", 1, 9, 0, -0.03f), 2, 100, "平台跳水", "-3.000%", 6},
      {Event("600000", 1, 10, 0, 0.002f), 2, 100, "单笔冲击", "0.200%", 3},
      {Event("600000", 1, 10, 0, -0.002f), 2, 100, "单笔冲击", "-0.200%", 6},
      {Event("600000", 1, 11, 0, 3.5f), 2, 100, "区间放量", "3.500倍", 18},
      {Event("600000", 1, 12, 0, 3.5f), 2, 100, "", "", 9},
  };
  for (const Case& c : cases) {
    const monitor_row_text r = MonitorRowText(c.e, c.decimals, c.unit);
    EXPECT_EQ(c.label, r.label) << c.e.kind << "/" << (int)c.e.type;
    EXPECT_EQ(c.value, r.value) << c.e.kind << "/" << (int)c.e.type;
    EXPECT_EQ(c.colour, r.colour) << c.e.kind << "/" << (int)c.e.type;
  }
}

// Values from the wire are anything: a huge step does not wrap, a volume unit
// of 0 divides by 1, no orders at all give the first volume as the last.
TEST(MonitorRowText, WireValuesOutOfRange) {
  EXPECT_EQ("1.00/(2000000000-547460846338)×255", MonitorRowText(Series(1, 255, 2000000000, 2147483647), 2, 100).value);
  EXPECT_EQ("1.00/(7-7)×0", MonitorRowText(Series(1, 0, 7, 5), 2, 100).value);
  EXPECT_EQ("8.50/29800", MonitorRowText(Event("600000", 1, 3, 0, 8.5f, 29800), 2, 0).value);
}

class BigOrderListTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_DrawKit.RebuildSchemeObjects();
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 20 + i, 30 + i);
    saved = g_Colors;
    host.Create("host", WS_CHILD, RECT{0, 0, 320, 400}, nullptr, 1);
    g_MonitorLogSource = [this](const monitor_event** events) {
      *events = log.data();
      return logCount < 0 ? logCount : (int)log.size();
    };
  }
  void TearDown() override {
    g_MonitorLogSource = nullptr;
    g_OpenMonitorWindow = nullptr;
    g_Colors = color_scheme{};
  }
  void Fill(int n) {
    log.clear();
    for (int i = 0; i < n; ++i) log.push_back(Event(i % 2 ? "000001" : "600000", i % 2 ? 0 : 1, 3, 0, 8.f + (float)i, 100));
  }
  int Number(const char* code, int m) const { return market.Number(code, m); }
  kvtest::SampleMarket market{0, false};
  std::vector<monitor_event> log;
  int logCount = 0;
  color_scheme saved{};
  CWnd host;
};

TEST_F(BigOrderListTest, FiltersKeepShownKindsOfKnownSecuritiesInLogOrder) {
  log = {Event("600000", 1, 3, 0, 8), Event("600000", 1, 0, 0, 8), Event("000001", 0, 4, 0, 0.01f),
         Event("999990", 1, 3, 0, 1), Event("600000", 1, 12, 0, 8), Event("000001", 0, 11, 0, 2),
         Event("600000", 0, 3, 0, 8)};   // 600000 of Shenzhen is not in the table
  monitor_list_state st;
  ASSERT_EQ(3, BuildMonitorListFrom(st, log.data(), (int)log.size(), -1));
  EXPECT_EQ(3, (int)st.list[0].kind);
  EXPECT_EQ(4, (int)st.list[1].kind);
  EXPECT_EQ(11, (int)st.list[2].kind);
  // The current security: only its events.
  st.filter = 2;
  ASSERT_EQ(2, BuildMonitorListFrom(st, log.data(), (int)log.size(), Number("000001", 0)));
  EXPECT_EQ(Number("000001", 0), st.currentStock);
  // The favourites: the ones of the favourites file.
  market.Dir().Write("blocknew/ZXG.blk", "\r\n0000001\r\n");
  RebuildBlockCaches();
  st.filter = 1;
  EXPECT_EQ(2, BuildMonitorListFrom(st, log.data(), (int)log.size(), -1));
  market.Dir().Write("blocknew/ZXG.blk", "");
  RebuildBlockCaches();
  // A negative log count leaves the list.
  EXPECT_EQ(0, BuildMonitorListFrom(st, nullptr, -1, -1));
  EXPECT_EQ(2, st.count);
}

TEST_F(BigOrderListTest, PageLayoutFromTheAnchor) {
  monitor_list_state st;
  Fill(5);
  BuildMonitorList(st);
  // A list shorter than the page: all rows from the top, the anchor on the last.
  LayoutMonitorList(st, 0, 22 + 15 * 10);
  EXPECT_EQ(10, st.rowsPerPage);
  EXPECT_EQ(0, st.first);
  EXPECT_EQ(5, st.visible);
  EXPECT_EQ(4, st.anchor);
  // A page height below 22: no row.
  st.anchor = -1;
  LayoutMonitorList(st, 0, 21);
  EXPECT_EQ(0, st.rowsPerPage);
  EXPECT_EQ(0, st.visible);
  // A long list follows the newest event.
  Fill(30);
  BuildMonitorList(st);
  st.anchor = -1;
  LayoutMonitorList(st, 0, 22 + 15 * 10 + 7);
  EXPECT_EQ(29, st.anchor);
  EXPECT_EQ(20, st.first);
  EXPECT_EQ(10, st.visible);
}

TEST_F(BigOrderListTest, HitTestOfTabsSeparatorsAndRows) {
  monitor_list_state st;
  const RECT area{0, 0, 300, 22 + 15 * 10};
  EXPECT_EQ(MONITOR_HIT_NONE, HitTestMonitorList(st, 50, 30, area));   // an empty list
  Fill(30);
  BuildMonitorList(st);
  LayoutMonitorList(st, 0, area.bottom);
  struct Case {
    int x, y, hit;
  };
  for (const Case c : {Case{10, 5, -10}, Case{40, 5, -11}, Case{60, 18, -12}, Case{100, 5, -13}, Case{28, 5, -1},
                       Case{56, 5, -1}, Case{84, 5, -1}, Case{150, 5, -1}, Case{10, 22, 20}, Case{10, 36, 20},
                       Case{10, 37, 21}, Case{1, 40, -1}, Case{299, 22 + 15 * 9, 29}, Case{300, 40, -1},
                       Case{10, 20, -1}})
    EXPECT_EQ(c.hit, HitTestMonitorList(st, c.x, c.y, area)) << c.x << "," << c.y;
  // An area inside a window: everything relative to its top left.
  const RECT inner{10, 40, 310, 40 + 22 + 15 * 10};
  EXPECT_EQ(-11, HitTestMonitorList(st, 50, 45, inner));
  EXPECT_EQ(20, HitTestMonitorList(st, 20, 62, inner));
}

TEST_F(BigOrderListTest, ArrowAndPageKeys) {
  monitor_list_state st;
  Fill(30);
  BuildMonitorList(st);
  LayoutMonitorList(st, 0, 22 + 15 * 10);   // rows 20..29
  MonitorKeyDown(st);                        // nothing selected: the first visible row
  EXPECT_EQ(20, st.selected);
  MonitorKeyUp(st);                          // above the page: the anchor follows
  EXPECT_EQ(19, st.selected);
  EXPECT_EQ(28, st.anchor);
  LayoutMonitorList(st, 0, 22 + 15 * 10);
  EXPECT_EQ(19, st.first);
  st.selected = 29;
  st.anchor = 29;
  LayoutMonitorList(st, 0, 22 + 15 * 10);
  MonitorKeyDown(st);                        // the last row stays
  EXPECT_EQ(29, st.selected);
  MonitorPageUp(st);
  EXPECT_EQ(19, st.selected);
  EXPECT_EQ(19, st.anchor);
  LayoutMonitorList(st, 0, 22 + 15 * 10);
  MonitorPageDown(st);
  EXPECT_EQ(29, st.selected);
  EXPECT_EQ(29, st.anchor);
  // Page up from within the first page: row 0.
  Fill(5);
  BuildMonitorList(st);
  st.anchor = -1;
  LayoutMonitorList(st, 0, 22 + 15 * 10);
  st.selected = 3;
  MonitorPageUp(st);
  EXPECT_EQ(0, st.selected);
  LayoutMonitorList(st, 0, 22 + 15 * 10);
  EXPECT_EQ(4, st.anchor);
}

TEST_F(BigOrderListTest, NameColourOfSectorsAndOf887) {
  g_UserBlockCount = 0;
  std::memset(g_BlockColors, 0, sizeof g_BlockColors);
  const std::string name = Utf8ToGbk("银行");
  std::memcpy(g_BlockColors[1].name, name.data(), name.size());
  g_BlockColors[1].color = RGB(1, 200, 3);
  user_block_entry e{};
  std::memcpy(e.name, name.data(), name.size());
  std::strncpy(e.short_name, "YH", 4);
  g_UserBlocks[g_UserBlockCount++] = e;
  market.Dir().Write("blocknew/YH.blk", "\r\n1600000\r\n");
  RebuildBlockCaches();
  security_record* bank = market.Table()->GetStockByIndex(Number("600000", 1));
  EXPECT_EQ(RGB(1, 200, 3), MonitorNameColour(Event("600000", 1, 3, 0, 8), bank, 0, 3));
  EXPECT_EQ(SchemeColor(6), MonitorNameColour(Event("000001", 0, 3, 1, 8), nullptr, 0, 6));
  EXPECT_EQ(SchemeColor(5), MonitorNameColour(Event("887001", 1, 3, 0, 8), bank, 0, 3));
  g_UserBlockCount = 0;
  std::memset(g_BlockColors, 0, sizeof g_BlockColors);
  RebuildBlockCaches();
}

TEST_F(BigOrderListTest, DrawingPutsTheSelectionBarOnItsRow) {
  monitor_list_state st;
  Fill(4);
  BuildMonitorList(st);
  st.selected = 2;
  kvtest::MemDC mem(300, 200, RGB(255, 255, 255));
  DrawMonitorList(1, st, &mem.dc, 0, 0, 300, 200);
  EXPECT_EQ(3, st.anchor);
  auto brush = [](int slot) {
    kvtest::MemDC ref(4, 4, RGB(255, 255, 255));
    g_DrawKit.FillBar(&ref.dc, 0, 0, 4, 4, slot);
    return ref.at(1, 1);
  };
  const COLORREF bar = brush(5), header = brush(10);
  ASSERT_NE(bar, header);
  EXPECT_EQ(header, mem.at(200, 5));
  EXPECT_EQ(bar, mem.at(250, 22 + 15 * 2 + 7));
  EXPECT_NE(bar, mem.at(250, 22 + 15 * 1 + 7));
  // OnlyHK: the header alone.
  g_MonitorOnlyHK = 1;
  kvtest::MemDC bare(300, 200, RGB(255, 255, 255));
  DrawMonitorList(1, st, &bare.dc, 0, 0, 300, 200);
  g_MonitorOnlyHK = 0;
  EXPECT_EQ(RGB(255, 255, 255), bare.at(250, 22 + 15 * 2 + 7));
}

// In the panel beside a chart (about 186 pixels) the value column ran past
// the right edge ("56.10/29..."): now every row's text stays inside the
// area, the value moved left or, without room, shortened to its price.
TEST_F(BigOrderListTest, EveryRowsTextStaysInsideANarrowArea) {
  log = {Event("600000", 1, 3, 0, 56.1f, 298300), Event("600000", 1, 3, 1, 5.61f, 2983),
         Event("600000", 1, 11, 0, 12.345f, 0), Event("600000", 1, 4, 0, 0.0123f, 0)};
  for (const int width : {186, 200, 220, 300}) {   // the side panel is 186 pixels or wider
    monitor_list_state st;
    BuildMonitorList(st);
    const COLORREF bg = RGB(255, 255, 255);
    kvtest::MemDC mem(width + 40, 120, bg);
    DrawMonitorList(1, st, &mem.dc, 0, 0, width, 120);
    int outside = 0, inside = 0;
    for (int y = 22; y < 22 + 15 * 4; ++y) {
      for (int x = width; x < width + 40; ++x) outside += mem.at(x, y) != bg;
      for (int x = 145; x < width; ++x) inside += mem.at(x, y) != bg;
    }
    EXPECT_EQ(0, outside) << "text past the right edge of a " << width << "-pixel area";
    EXPECT_GT(inside, 0) << "no value drawn in a " << width << "-pixel area";
  }
}

class BigOrderUnitTest : public BigOrderListTest {
protected:
  std::unique_ptr<CBigvolUnit> Unit() {
    unit_create_info info;
    info.owner = &host;
    info.unitType = BIGVOL_UNIT;
    auto u = std::make_unique<CBigvolUnit>(&info);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)Number("600000", 1), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(300, 22 + 15 * 10));
    Paint(*u);
    return u;
  }
  void Paint(CBigvolUnit& u) {
    kvtest::MemDC mem(300, 400, 0);
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  static LPARAM At(int x, int y) { return MAKELPARAM((unsigned)x, (unsigned)y); }
};

TEST_F(BigOrderUnitTest, LiveCountTabsAndTheKeptSecurity) {
  Fill(30);
  const int before = g_BigvolUnitCount;
  auto u = Unit();
  EXPECT_EQ(before + 1, g_BigvolUnitCount);
  EXPECT_EQ(30, u->state.count);
  EXPECT_EQ(-1, (int)u->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0));
  // A row click selects; the drawing keeps its security for the page.
  u->ProcessMsg(WM_LBUTTONDOWN, 0, At(20, 22 + 15 * 9 + 3));
  EXPECT_EQ(29, u->state.selected);
  EXPECT_EQ(Number("000001", 0), (int)u->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0));
  // "当前": the active view's security; there is none here, so nothing.
  u->ProcessMsg(WM_LBUTTONDOWN, 0, At(60, 5));
  EXPECT_EQ(2, u->state.filter);
  EXPECT_EQ(0, u->state.count);
  u->ProcessMsg(WM_LBUTTONDOWN, 0, At(10, 5));
  EXPECT_EQ(0, u->state.filter);
  EXPECT_EQ(30, u->state.count);
  // "浮出" opens the monitor window.
  int opened = 0;
  g_OpenMonitorWindow = [&] { ++opened; };
  u->ProcessMsg(WM_LBUTTONDOWN, 0, At(100, 5));
  EXPECT_EQ(1, opened);
  // New events: the list is built again and follows the newest.
  log.push_back(Event("600000", 1, 11, 0, 4));
  u->state.anchor = 25;
  u->ProcessMsg(UM_UNIT_RESET_LIST, 0, 0);
  EXPECT_EQ(31, u->state.count);
  EXPECT_EQ(30, u->state.anchor);
  // Arrow keys move the selection.
  u->state.selected = 30;
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(29, u->state.selected);
  u.reset();
  EXPECT_EQ(before, g_BigvolUnitCount);
}

}  // namespace bigorder_list_test
