// The intraday chart's drawn lines: anchors on the 240-step scale and prices
// mapped back across a change of the view, a segment drawn with the mouse,
// painted, hit and dragged, the refusals (overlay, volume pane, multi-day),
// the regression band and the delete command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "pages/page_services.h"
#include "platform/core/msgbox.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window.h"
#include "res/menus.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "units/fxt/tools/draw_tools.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

// Minutes after midnight. TestClock splits 790 back into hour 790 / 60 = 13 and minute 790 % 60 =
// 10.
int g_clock = 13 * 60 + 10;
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

// Runs a real chart unit against a small stock table and a temporary data folder. The hooks,
// settings, drawn-line store and clock are shared by the whole process, so SetUp puts them into a
// known state and TearDown clears them again for the next test.
class ZstDrawLines : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    RegisterProgramMenus();
    SetLocalClock(&TestClock);
    m_online = g_Online;
    g_Online = 0;
    g_ListDate = 20240105;
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f),
                                       CTestStockTable::Stock("600001", 2, 20.0f)};
    ASSERT_TRUE(m_table.Load(sz, sh));
    ASSERT_EQ(1, CreateTodayCaches(1, 2));
    g_ListDate = 20240105;
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[9] = RGB(200, 200, 200);
    g_Colors[11] = RGB(0, 128, 255);
    // The scheme objects are rebuilt after the g_Colors entries above are set. Keep this order,
    // because the paint test looks for the exact value of colour 11.
    g_DrawKit.DeleteSchemeObjects();
    g_DrawKit.CreateSchemeObjects();
    host.Create("view", WS_VISIBLE, RECT{0, 0, 1280, 800}, nullptr);
    ZstHooks() = zst_hooks{};
    ZstSettings() = zst_settings{};
    // The low four bits of the type hold the button set. A yes/no box gets the fixture's answer,
    // which is No unless a test changes it, and other boxes get OK.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      return (type & 0xF) == MB_YESNO ? answer : IDOK;
    });
    ZstClearOverlayMemory();
    g_DrawLineStore.SetLines(nullptr, 0);
    g_DrawLineStore.SetShown(1);
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ZstHooks() = zst_hooks{};
    ZstSettings() = zst_settings{};
    g_Online = m_online;
    g_MultiDayOn = 0;
    g_MultiDayCount = 1;
    SetLocalClock(nullptr);
    g_DrawLineStore.SetLines(nullptr, 0);
  }
  // Prices climb by 0.01 a minute and start again after 40: minute 39 is prevClose + 0.39, minute
  // 40 is prevClose. An ASSERT that fails in here leaves this helper but not the calling test.
  void WriteDay(const char* code, int market, int minutes, float prevClose) {
    security_record* s = m_table->FindStock(code, market);
    ASSERT_NE(nullptr, s);
    std::vector<minute_record> b(kTrendBlockMinutes);
    for (int i = 0; i < minutes; ++i) {
      b[(size_t)i].minute = (std::int16_t)TrendPointLabel(i);
      b[(size_t)i].price = prevClose + 0.01f * (float)(i % 40);
      b[(size_t)i].average = prevClose;
      b[(size_t)i].volume = 100 + i;
    }
    ASSERT_EQ(1, WriteTrendCache(s, b.data()));
    quote_record q{};
    q.prev_close = prevClose;
    q.open = prevClose;
    q.last = prevClose + 0.2f;
    // The quote's high and low enclose the minute prices, which run from prevClose to prevClose +
    // 0.39.
    q.high = prevClose + 0.4f;
    q.low = prevClose - 0.1f;
    q.volume = 100000;
    m_table->SetQuote(market, s->position, &q);
  }
  // The security and the size are set before the data request, and the paint comes last; the tests
  // read the plot edges after that. The unit keeps a pointer to host, a fixture member that
  // outlives the test's local unit.
  std::unique_ptr<CZstUnit> Make(const char* code, int market) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.owner = &host;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ClearOverlays();
    security_record* s = m_table->FindStock(code, market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(1280, 800));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    u->ProcessMsg(WM_PAINT, 0, 0);
    return u;
  }
  static int PriceY(CZstUnit& u) { return (u.m_chartTop + u.m_priceBottom) / 2; }
  // Takes coordinates inside the unit and adds its rect, so tests can use the unit's own plot
  // positions directly.
  static void Mouse(CZstUnit& u, UINT msg, int x, int y) {
    u.ProcessMsg(msg, 0, MAKELPARAM(x + u.rect.left, y + u.rect.top));
  }

  CWnd host;
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::vector<std::string> boxes;
  int answer = IDNO;
  int m_online = 0;
};

TEST_F(ZstDrawLines, AnchorScaleRoundTrips) {
  WriteDay("600000", 1, 200, 10.0f);
  auto u = Make("600000", 1);
  ASSERT_GT(u->m_plotRight - u->m_plotLeft, 0);
  // 239 and 240 are neighbouring steps. They come back as different times only while the plot has
  // at least one pixel column for each step.
  for (int t : {0, 1, 60, 120, 239, 240}) EXPECT_EQ(u->XToAnchorTime(u->AnchorTimeToX(t)), t) << t;
  EXPECT_EQ(u->AnchorTimeToX(0), u->m_plotLeft);
  EXPECT_EQ(u->AnchorTimeToX(240), u->m_plotRight);
  const int y = PriceY(*u) - 40;
  // The price is turned back into a whole pixel row, so the round trip may be one pixel off.
  EXPECT_NEAR(u->AnchorPriceToY(u->YToPrice(y)), y, 1);
  // Another width (the view changed): the same position lands at the same share of the plot.
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 600));
  u->ProcessMsg(WM_PAINT, 0, 0);
  const int x120 = u->AnchorTimeToX(120);
  EXPECT_NEAR(x120, (u->m_plotLeft + u->m_plotRight) / 2, 1);
  EXPECT_EQ(u->XToAnchorTime(x120), 120);
}

TEST_F(ZstDrawLines, SegmentDrawnPaintedHitDraggedAndDeleted) {
  WriteDay("600000", 1, 200, 10.0f);
  auto u = Make("600000", 1);
  u->OnDrawLineCommand(4106);
  EXPECT_EQ(u->GetDrawTool(), 4106);
  const int x1 = u->AnchorTimeToX(30), x2 = u->AnchorTimeToX(90), y = PriceY(*u);
  // Press and release give the two ends. Both have the same y, so the segment is level and its row
  // can be probed at any step between 30 and 90.
  Mouse(*u, WM_LBUTTONDOWN, x1, y);
  Mouse(*u, WM_MOUSEMOVE, (x1 + x2) / 2, y);
  Mouse(*u, WM_MOUSEMOVE, x2, y);
  Mouse(*u, WM_LBUTTONUP, x2, y);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 1);
  EXPECT_EQ(u->GetDrawTool(), 0);
  const draw_line_record& r = *g_DrawLineStore.GetLine(0);
  EXPECT_EQ((int)r.period, 100);
  EXPECT_TRUE(DrawLinePaneIs(r, "ZST_PX"));
  EXPECT_TRUE(DrawLineCodeIs(r, "600000"));
  // The ends are stored as steps on the 240-step scale and as prices, not as pixels.
  EXPECT_EQ((int)r.time1, 30);
  EXPECT_EQ((int)r.time2, 90);
  EXPECT_NEAR((float)r.value1, u->YToPrice(y), 1e-4);

  kvtest::MemDC m(1280, 800, RGB(0, 0, 0));
  u->PaintDrawLines(&m.dc);
  EXPECT_EQ(m.at(u->AnchorTimeToX(60), y), RGB(0, 128, 255));

  // Selected with a press on it, dragged up by 20 pixels.
  Mouse(*u, WM_LBUTTONDOWN, u->AnchorTimeToX(60), y + 2);
  // The press was 2 pixels below the line and still hits it. Going from y + 2 to y - 18 is a move
  // of 20, so the line ends at y - 20 and keeps its offset from the mouse.
  EXPECT_EQ(u->m_dl.lineSelected, 1);
  EXPECT_EQ(u->m_dl.selLine, 0);
  Mouse(*u, WM_MOUSEMOVE, u->AnchorTimeToX(60), y - 18);
  Mouse(*u, WM_LBUTTONUP, u->AnchorTimeToX(60), y - 18);
  const draw_line_record& moved = *g_DrawLineStore.GetLine(0);
  EXPECT_EQ((int)moved.time1, 30);
  EXPECT_NEAR((float)moved.value1, u->YToPrice(y - 20), 0.002);

  // Delete key on the selected line.
  EXPECT_EQ(u->m_dl.lineSelected, 1);
  // Any yes/no box would be answered No here, so the line has to go without depending on a Yes.
  u->ProcessMsg(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 0);
}

TEST_F(ZstDrawLines, Refusals) {
  WriteDay("600000", 1, 200, 10.0f);
  auto u = Make("600000", 1);
  // The volume pane.
  u->OnDrawLineCommand(4106);
  // The point is the middle of the volume pane. The refusal also drops the chosen tool, so the
  // next case has to choose it again.
  Mouse(*u, WM_LBUTTONDOWN, u->AnchorTimeToX(30), (u->m_priceBottom + u->m_volumeBottom) / 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "目前只允许在价格区画线!");
  EXPECT_EQ(u->GetDrawTool(), 0);
  // An overlay: its message even in the volume pane.
  u->m_overlayCount = 1;
  u->OnDrawLineCommand(4106);
  EXPECT_EQ(u->StartDrawLine(u->AnchorTimeToX(30), (u->m_priceBottom + u->m_volumeBottom) / 2), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "在叠加品种时不能画线!");
  u->m_overlayCount = 0;
  // Several days.
  u->m_multiDay = 1;
  // The overlay count is back at 0 by now; otherwise the overlay message could come in place of
  // the multi-day one.
  EXPECT_EQ(u->StartDrawLine(u->AnchorTimeToX(30), PriceY(*u)), 0);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2], "在浏览多日分时图时不能画线!");
  u->m_multiDay = 0;
  // Deleting with no line of the security: no question.
  u->OnDrawLineCommand(4126);
  EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(ZstDrawLines, RegressionBand) {
  WriteDay("600000", 1, 200, 10.0f);
  auto u = Make("600000", 1);
  const int x1 = u->AnchorTimeToX(10), x2 = u->AnchorTimeToX(50);
  // Steps 10 to 50 cross the drop that WriteDay makes at minute 40, so the prices do not lie on
  // one straight line.
  ASSERT_EQ(u->CalcRegressionBand(x1, x2), 1);
  EXPECT_EQ(u->m_dl.p[2].x, x1);
  // Screen y grows downward, so a smaller y is higher on the chart.
  EXPECT_LE(u->m_dl.p[4].y, u->m_dl.p[2].y);
  EXPECT_GE(u->m_dl.p[6].y, u->m_dl.p[2].y);
  EXPECT_EQ(u->CalcRegressionBand(x1, x1), 0);   // one minute
}

}  // namespace
