// The intraday chart's remaining title and axis items: the futures caption
// and open-interest axis, an extended market's quote date and delay, the
// information-broadcast icon with its blinking and its page, the left
// column's web and broker buttons with their colours and clicks, and the
// information panes with the mine titles (from a key, a double click, or
// following the chart), with the tooltip of the Shift+arrow keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/gdi_helper.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "libs/pomrane_ui/info_page_wnd.h"
#include "net/services/ds_tables.h"
#include "pages/page_services.h"
#include "platform/gui/cursor.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "tests/units/zst/zst_test_util.h"
#include "units/zst/mine_cache.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

// Minutes since midnight: 630 is split by TestClock into hour 10 and minute 30.
int g_clock = 10 * 60 + 30;
// Global so that the key-state hook, a lambda without captures, can read it.
bool g_keysShift = false;
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

// Records the command number from the low word of each WM_COMMAND and then passes the message on.
// As the main window it shows which commands the chart's buttons sent.
class CommandHost : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back((int)LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<int> commands;
};

// Answers title requests at once from its own lists and counts them in asks. The chart does not
// show the titles until it also receives UM_SEND_MINE, which the tests send themselves.
class TitleServer : public IInfoServer {
public:
  bool IsConnected() override { return true; }
  bool AskMineTitles(int, const std::string&, int, long, long, std::vector<ext_info_title>* out) override {
    ++asks;
    *out = titles;
    return true;
  }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return diary; }
  std::vector<ext_info_title> titles;
  std::vector<ext_ggbw_title> diary;
  int asks = 0;
};

// The time goes in as a four-byte integer at byte 14 of the record, written as hhmmss: 93500 is
// 09:35:00. The record starts zeroed and the copy stops one byte short, so the text stays
// terminated.
ext_info_title Title(const char* text, int hhmmss) {
  ext_info_title t{};
  t.kind = 1;
  std::memcpy(reinterpret_cast<unsigned char*>(&t) + 14, &hhmmss, 4);
  std::strncpy(t.text, text, sizeof t.text - 1);
  return t;
}

// These two tell apart the colours set in SetUp. Colour 18, (200, 200, 0), is yellowish because
// its blue is below 60; colour 5, (230, 230, 230), is greyish. Neither passes the other test, and
// the limits leave room for blended text edges.
bool Yellowish(COLORREF c) { return GetRValue(c) > 100 && GetGValue(c) > 100 && GetBValue(c) < 60; }
bool Greyish(COLORREF c) { return GetRValue(c) > 100 && GetBValue(c) > 100; }

// Paints charts into memory bitmaps and checks pixels, button rectangles and the messages that
// clicks cause. Settings, hooks and colours are set to known values first, since the painting
// depends on all of them.
class ZstSide : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    SetLocalClock(&TestClock);
    m_saved = {g_Online, g_ListDate, g_ListNotCurrent};
    g_Online = 0;
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f),
                                       CTestStockTable::Stock("600001", 2, 10.0f)};
    ASSERT_TRUE(m_table.Load(sz, sh));
    ASSERT_EQ(1, CreateTodayCaches(1, 2));
    g_ListDate = 20240105;
    g_ListNotCurrent = 0;
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[1] = RGB(128, 0, 0);
    g_Colors[3] = RGB(255, 50, 50);
    g_Colors[5] = RGB(230, 230, 230);
    g_Colors[6] = RGB(0, 230, 0);
    g_Colors[9] = RGB(200, 200, 201);
    g_Colors[12] = RGB(255, 255, 255);
    g_Colors[13] = RGB(255, 255, 0);
    g_Colors[18] = RGB(200, 200, 0);
    // The pens and brushes are made from g_Colors, so they are rebuilt after the colours change;
    // otherwise the charts would paint with the earlier ones.
    g_DrawKit.DeleteSchemeObjects();
    g_DrawKit.CreateSchemeObjects();
    ZstSettings() = zst_settings{};
    // Off by default here, so the information panes do not follow the chart unless a test asks for
    // it.
    ZstSettings().actTogether = 0;
    ZstHooks() = zst_hooks{};
    g_BroadcastMode = 0;
    host.Create("view", WS_VISIBLE, RECT{0, 0, 1280, 800}, nullptr);
    mainWnd.Create("main", 0, RECT{0, 0, 100, 100}, nullptr);
    SetMainWindowHandle(mainWnd.GetSafeHwnd());
    // The title cache is shared by all charts. An answer left from another test would spare the
    // request, and the count of asks would be wrong.
    MineTitleCache().Clear();
  }
  // The hooks and the pane callback are lambdas that capture a test's locals or the fixture, and
  // the server is a plain pointer, so all are dropped here and none is left for the next test.
  void TearDown() override {
    INFO_SetPagePainter(nullptr);
    INFO_SetServer(nullptr);
    SetMainWindowHandle(nullptr);
    PageServices().showAuxPane = nullptr;
    ZstSettings() = zst_settings{};
    ZstHooks() = zst_hooks{};
    g_BroadcastMode = 0;
    g_DsMarketCount = 0;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ListNotCurrent = m_saved[2];
    SetLocalClock(nullptr);
  }
  // The trend day is written before the chart is made because the chart is offline and reads its
  // minutes from the cache on request. Overlays are cleared so that they add no captions or lines
  // to the pixels counted later.
  std::unique_ptr<CZstUnit> Make(const char* code, int market, int w = 1280, int h = 800, int inLayout = 0) {
    zsttest::WriteTrendDay(*m_table, code, market, 60, 10.0f, false, 5000);
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.owner = &host;
    info.inLayout = inLayout;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ClearOverlays();
    security_record* s = m_table->FindStock(code, market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return u;
  }
  static void Paint(CZstUnit* u, kvtest::MemDC* m) {
    // The scope directs the unit's drawing to the memory bitmap and has to stay alive until the
    // message returns.
    CUnitPaintScope scope(&m->dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  // Finds the rightmost non-black column in the top 20 rows, or -1 when they are blank. The last
  // 100 columns are left out because the panel box there would hide any change in the captions'
  // length.
  static int TitleEnd(const kvtest::MemDC& m) {
    int end = -1;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < m.w() - 100; ++x)
        if (m.at(x, y) != RGB(0, 0, 0)) end = std::max(end, x);
    return end;
  }
  static void Pump() {
    // Runs several rounds because handling one posted message can post another.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Presses and releases at the centre of the rectangle, then pumps the queue so that messages
  // posted by the click have arrived before the test checks them.
  void Click(CZstUnit* u, const RECT& r) {
    u->ProcessMsg(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    u->ProcessMsg(WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    Pump();
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  CommandHost host, mainWnd;
};

// ---- the futures caption and the open-interest axis ----

TEST_F(ZstSide, FuturesShowTheOpenInterestCaptionAndAxis) {
  auto plain = Make("600000", 1);
  // Changed before Make so that the chart meets the category when it takes the stock. The table is
  // loaded anew for each test, so nothing needs putting back.
  m_table->FindStock("600001", 1)->category = 3;
  auto futures = Make("600001", 1);
  kvtest::MemDC a(1280, 800, 0), b(1280, 800, 0);
  Paint(plain.get(), &a);
  Paint(futures.get(), &b);
  // "持仓量" follows the captions.
  EXPECT_GT(TitleEnd(b), TitleEnd(a) + 20);
  // The right axis of the volume pane: volumes in colour 18, or the open interest in colour 5.
  auto count = [&](const kvtest::MemDC& m, const CZstUnit& u, bool (*test)(COLORREF)) {
    int n = 0;
    // Two rows at the top and bottom of the pane and the columns next to the plot are skipped, so
    // that border lines do not count as labels.
    for (int y = u.m_priceBottom + 2; y < u.m_volumeBottom - 2; ++y)
      for (int x = u.m_plotRight + 3; x < 1280; ++x) n += test(m.at(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(a, *plain, Yellowish), 5);
  // No yellow at all means that the open interest replaces the volume scale and is not drawn
  // beside it.
  EXPECT_EQ(count(b, *futures, Yellowish), 0);
  EXPECT_GT(count(b, *futures, Greyish), 5);
}

// ---- an extended market's notes ----

TEST_F(ZstSide, ExtendedMarketNotesShowTheOldQuoteDateAndTheDelay) {
  auto u = Make("600000", 1);
  security_record* s = m_table->FindStock("600000", 1);
  // The chart is made as an ordinary stock of market 1 and only then turned into one of market 31.
  // The unit, the market table and, below, the stock record must all carry the same number.
  u->isExtended = 1;
  u->market = 31;
  ds_market_record mk{};
  mk.market_id = 31;
  g_DsMarkets[0] = mk;
  g_DsMarketCount = 1;
  const std::int32_t quoteDate = 20240104;
  // The quote date sits at byte 97, which is not aligned for a 32-bit integer, so it is copied
  // bytewise and not written through a pointer.
  std::memcpy(reinterpret_cast<unsigned char*>(&u->m_quoteAux) + 97, &quoteDate, 4);
  EXPECT_EQ(u->QuoteDate(), 20240104);
  const std::int8_t savedMarket = s->market;
  s->market = 31;
  struct Case {
    int old, delay, category, onlyHK;
    bool drawn;
  } cases[] = {{0, 0, 1, 0, false}, {1, 0, 1, 0, true}, {0, 15, 1, 0, true}, {1, 15, 2, 1, true}};
  int widths[4] = {};
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    u->m_quoteIsOld = c.old;
    g_DsMarkets[0].time_offset = (std::int16_t)c.delay;
    s->category = (std::uint8_t)c.category;
    ZstSettings().onlyHK = c.onlyHK;
    kvtest::MemDC m(1280, 40, 0);
    int x = 10;
    // The call moves x past what it drew, so x minus the starting 10 is the width of the notes,
    // and 0 means that nothing was drawn.
    u->DrawMarketNotes(&m.dc, &x);
    widths[i] = x - 10;
    EXPECT_EQ(c.drawn, !m.Not(0).empty()) << i;
  }
  EXPECT_EQ(widths[0], 0);
  // The Hong Kong-only text of a class-2 security is the long one, after the date.
  EXPECT_GT(widths[3], widths[1] + widths[2]);
  // A chart of a past day shows neither.
  u->date = 20240103;
  // The old quote and the delay of 15 from the last case are still set, so only the chart's date
  // can suppress the notes.
  kvtest::MemDC m(1280, 40, 0);
  int x = 10;
  u->DrawMarketNotes(&m.dc, &x);
  EXPECT_EQ(x, 10);
  s->market = savedMarket;
}

// ---- the information broadcast ----

TEST_F(ZstSide, TheBroadcastIconFollowsTheModeAndBlinks) {
  auto u = Make("600000", 1);
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  EXPECT_EQ(0, u->m_buttonRects[22].right);
  // Measured while the icon is hidden, to show later that the icon starts after the captions and
  // does not cover them.
  const int endHidden = TitleEnd(m);
  g_BroadcastMode = 2;
  Paint(u.get(), &m);
  const RECT r = u->m_buttonRects[22];
  EXPECT_EQ(2, r.top);
  EXPECT_EQ(18, r.bottom);
  EXPECT_GT(r.right - r.left, 27 + 20);   // the icon's 27 pixels and "即时播报"
  EXPECT_GE(r.left, endHidden);
  // The loudspeaker in pure red inside its part of the rectangle.
  int red = 0;
  // The match is exact: the rise colour is (255, 50, 50), so red captions cannot be counted as
  // part of the loudspeaker.
  for (int y = 0; y < 20; ++y)
    for (int x = r.left; x < r.left + 27; ++x) red += m.at(x, y) == RGB(255, 0, 0) ? 1 : 0;
  EXPECT_GT(red, 20);

  // Blinking: the page's one-second timer shows and hides it.
  g_BroadcastMode = 1;
  // Changing to the blinking mode starts with the icon hidden. Painting alone does not toggle it;
  // each timer message does, so the first tick shows it and the second hides it.
  Paint(u.get(), &m);
  EXPECT_EQ(0, u->m_buttonRects[22].right);
  {
    // The timer draws at once and not through WM_PAINT, so it needs a paint target of its own.
    CUnitPaintScope scope(&m.dc);
    u->ProcessMsg(WM_TIMER, 17477, 0);
  }
  EXPECT_GT(u->m_buttonRects[22].right, 0);
  {
    CUnitPaintScope scope(&m.dc);
    u->ProcessMsg(WM_TIMER, 17477, 0);
  }
  EXPECT_EQ(0, u->m_buttonRects[22].right);
  // The steady mode does not blink.
  g_BroadcastMode = 2;
  const int on = u->m_broadcastOn;
  u->ProcessMsg(WM_TIMER, 17477, 0);
  EXPECT_EQ(on, u->m_broadcastOn);

  // A second chart of the page, or a custom layout, has none.
  unit_create_info info{};
  info.unitType = ZST_UNIT;
  // The unit is built by hand because Make leaves the index at 0, which is the page's first chart.
  // The steady mode is still on, so only the index keeps the icon away.
  info.unitIndex = 1;
  CZstUnit second(&info);
  second.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(m_table->FindStock("600000", 1)), 0);
  second.ProcessMsg(WM_SIZE, 0, MAKELPARAM(1280, 800));
  second.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  Paint(&second, &m);
  EXPECT_EQ(0, second.m_buttonRects[22].right);
}

TEST_F(ZstSide, AClickOnTheBroadcastIconShowsItsPageInTheInformationPane) {
  TitleServer server;
  INFO_SetServer(&server);
  InstallInfoPageWindows();
  CWnd pane;
  pane.Create("pane", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr);
  std::vector<int> panes;
  PageServices().showAuxPane = [&](int i) { panes.push_back(i); };
  // Only page 1 has a window here. The numbers differ between the two callbacks: pane 4 is brought
  // up, while its window is asked for as page 1.
  ZstHooks().auxPage = [&](int which) { return which == 1 ? pane.GetSafeHwnd() : nullptr; };
  auto u = Make("600000", 1);
  g_BroadcastMode = 2;
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  Click(u.get(), u->m_buttonRects[22]);
  EXPECT_EQ(panes, std::vector<int>{4});
  CInfoPageWnd* page = FindInfoPageWnd(pane.GetSafeHwnd());
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(975, page->Page().page);
  // Without the broadcast the same place does nothing.
  const RECT was = u->m_buttonRects[22];
  g_BroadcastMode = 0;
  Paint(u.get(), &m);
  Click(u.get(), was);
  EXPECT_EQ(panes.size(), 1u);
}

// ---- the left column's buttons ----

TEST_F(ZstSide, WebAndBrokerButtonsStackUpFromTheBottomInTheirColours) {
  // Fills are COLORREF values with red in the lowest byte: 0x64C8 is red 200, green 100, blue 0,
  // and 0xFAF0DC is red 220, green 240, blue 250. The broker case expects the red fills although
  // its red setting is 0.
  struct Case {
    bool broker;
    int red, alt;
    COLORREF bottomFill, secondFill;
  } cases[] = {
      {true, 0, 0, 0x64C8, 0x6496},   // the broker first, the web buttons in its colours
      {false, 1, 0, 0x64C8, 0x6496},
      {false, 0, 1, 0xFAF0DC, 0xFFFFB4},
      {false, 0, 0, 0, 0},            // the background lightened (below)
  };
  for (const Case& c : cases) {
    ZstSettings().webButtons = {"资讯", "论坛", "研报"};
    ZstSettings().brokerButton = c.broker ? "券商" : "";
    ZstSettings().sideButtonsRed = c.red;
    ZstSettings().sideButtonsAlt = c.alt;
    auto u = Make("600000", 1);
    kvtest::MemDC m(1280, 800, 0);
    Paint(u.get(), &m);
    // The stack starts 16 pixels above the chart's bottom and each button takes 22 rows. With a
    // broker button it holds b-22 to b, the first web button b-44 to b-22, and so on upwards.
    const int b = u->m_chartBottom - 16;
    const RECT bottom = c.broker ? u->m_brokerButtonRect : u->m_buttonRects[0];
    EXPECT_EQ(3, bottom.left);
    EXPECT_EQ(53, bottom.right);
    EXPECT_EQ(b, bottom.bottom);
    EXPECT_EQ(b - 22, bottom.top);
    // The broker button takes the lowest place and pushes the web buttons up by one, so the second
    // place belongs to web button 0 or 1.
    const RECT second = u->m_buttonRects[c.broker ? 0 : 1];
    EXPECT_EQ(b - 22, second.bottom);
    COLORREF f0 = c.bottomFill, f1 = c.secondFill;
    if (!c.red && !c.alt && !c.broker) {
      f0 = g_GdiHelper.LightenColor(15, g_Colors[0]);
      f1 = g_GdiHelper.LightenColor(10, g_Colors[0]);
    }
    // One pixel in from the corner lies on the fill, clear of the button's text.
    EXPECT_EQ(f0, m.at(bottom.left + 1, bottom.top + 1));
    EXPECT_EQ(f1, m.at(second.left + 1, second.top + 1));
    EXPECT_EQ(0, u->m_buttonRects[3].right);
    // No volume labels in the left column while it holds buttons.
    int labels = 0;
    // Button 2 is the topmost of the three web buttons, so this scans the free part of the column
    // above the stack.
    for (int y = u->m_priceBottom + 2; y < u->m_buttonRects[2].top - 1; ++y)
      for (int x = 0; x < 53; ++x) labels += Yellowish(m.at(x, y)) ? 1 : 0;
    EXPECT_EQ(0, labels);
  }
  // Without buttons the volume labels are back and no rectangle is left.
  ZstSettings().webButtons.clear();
  ZstSettings().brokerButton.clear();
  auto u = Make("600000", 1);
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  EXPECT_EQ(0, u->m_buttonRects[0].right);
  EXPECT_EQ(0, u->m_brokerButtonRect.right);
  int labels = 0;
  for (int y = u->m_priceBottom + 2; y < u->m_volumeBottom; ++y)
    for (int x = 0; x < 53; ++x) labels += Yellowish(m.at(x, y)) ? 1 : 0;
  EXPECT_GT(labels, 5);
}

TEST_F(ZstSide, AFortyPixelVolumePaneHoldsOneButtonTheBrokers) {
  ZstSettings().webButtons = {"资讯", "论坛"};
  ZstSettings().brokerButton = "券商";
  auto u = Make("600000", 1, 800, 176);   // 18 of them go to the tab bar
  kvtest::MemDC m(800, 176, 0);
  Paint(u.get(), &m);
  // Of the 40 rows 16 stay free at the bottom, which leaves 24: enough for one button of 22 rows
  // but not for two, which would need 60 in all. The broker button wins the place.
  ASSERT_EQ(40, u->m_chartBottom - u->m_priceBottom);
  EXPECT_GT(u->m_brokerButtonRect.right, 0);
  EXPECT_EQ(0, u->m_buttonRects[0].right);
  // On a custom layout, in the history window or for a past day there are none.
  auto layout = Make("600000", 1, 1280, 800, 1);
  Paint(layout.get(), &m);
  EXPECT_EQ(0, layout->m_brokerButtonRect.right);
}

TEST_F(ZstSide, ButtonClicksAskTheMainWindowForTheirLinks) {
  ZstSettings().webButtons = {"资讯", "论坛"};
  ZstSettings().brokerButton = "券商";
  auto u = Make("600000", 1);
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  Click(u.get(), u->m_buttonRects[1]);
  Click(u.get(), u->m_brokerButtonRect);
  Click(u.get(), u->m_buttonRects[0]);
  // The broker button sends 2300 and web button i sends 2301 + i. The clicks went to web button 1,
  // the broker and web button 0, in that order.
  EXPECT_EQ(mainWnd.commands, (std::vector<int>{2302, 2300, 2301}));
}

// ---- the information panes and the mine tooltip ----

class ZstMinePanes : public ZstSide {
protected:
  void SetUp() override {
    // The base must run first because it resets the hooks and the settings; the hooks set below
    // would otherwise be lost.
    ZstSide::SetUp();
    // The last two titles share a minute, so three titles give two marks: one at 09:35 and one at
    // 10:00.
    server.titles = {Title("First news", 93500), Title("Second news", 100000), Title("Third news", 100000)};
    INFO_SetServer(&server);
    InstallInfoPageWindows();
    mines.Create("mines", WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr);
    related.Create("related", WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr);
    diary.Create("diary", WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr);
    PageServices().showAuxPane = [this](int i) { panes.push_back(i); };
    ZstHooks().auxPage = [this](int which) {
      // Windows are asked for as 1, 2 and 3, while showAuxPane receives 4, 5 and 6 for the same
      // panes.
      return which == 1 ? mines.GetSafeHwnd() : which == 2 ? related.GetSafeHwnd() : which == 3 ? diary.GetSafeHwnd() : nullptr;
    };
    // Reads the member at each call, so a test can show or hide the pane after the chart exists.
    ZstHooks().auxPaneVisible = [this] { return paneVisible; };
  }
  TitleServer server;
  CWnd mines, related, diary;
  std::vector<int> panes;
  int paneVisible = 0;
};

TEST_F(ZstMinePanes, ADoubleClickOnAMarkOpensItsTitlesInThePane) {
  auto u = Make("600000", 1);
  EXPECT_EQ(1, server.asks);
  u->ProcessMsg(UM_SEND_MINE, 0, 0);   // the module's answer
  ASSERT_EQ(3, (int)u->m_mineTitles.size());
  ASSERT_EQ(2, u->m_mineMarkCount);   // 09:35 and 10:00
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  const mine_mark& mk = u->m_mineMarks[1];
  const int mx = u->MinuteToX(mk.minute, -1);
  // A few pixels right of the mark's minute and below the chart's top, so that the point falls on
  // the mark itself. Mark 1 stands for titles 1 and 2, hence the selected title 1.
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(mx + 3, u->m_chartTop + 8));
  EXPECT_EQ(panes, std::vector<int>{4});
  CInfoPageWnd* page = FindInfoPageWnd(mines.GetSafeHwnd());
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(1, page->Page().page);
  EXPECT_EQ("600000", page->Page().code);
  ASSERT_EQ(3u, page->Page().titles.size());
  EXPECT_EQ(1, page->Page().selected);   // the mark's first title
  // The titles are drawn: the selected row filled.
  const QImage& img = page->GetSurfaceImage();
  // Column 390 of a 400-pixel window lies near the right edge, beyond these short titles, so the
  // pixel shows the row's fill and not text.
  const QRgb c = img.pixel(390, page->RowTop(1) + 1);
  EXPECT_EQ(CInfoPageWnd::kSelectedFill, RGB(qRed(c), qGreen(c), qBlue(c)));
  CInfoPageWnd* rel = FindInfoPageWnd(related.GetSafeHwnd());
  ASSERT_NE(nullptr, rel);
  EXPECT_EQ(2, rel->Page().page);
  EXPECT_TRUE(rel->Page().titles.empty());
}

TEST_F(ZstMinePanes, ThePanesFollowTheChartOnlyWhileTheyShow) {
  ZstSettings().actTogether = 1;
  auto u = Make("600000", 1);
  u->ProcessMsg(UM_SEND_MINE, 0, 0);   // the pane is hidden: nothing drawn
  ASSERT_EQ(3, (int)u->m_mineTitles.size());
  EXPECT_EQ(nullptr, FindInfoPageWnd(mines.GetSafeHwnd()));
  EXPECT_TRUE(panes.empty());
  paneVisible = 1;
  // With the cache emptied, LoadMineTitles has to ask the server again and the next message counts
  // as a new answer.
  MineTitleCache().Clear();
  u->LoadMineTitles();
  u->ProcessMsg(UM_SEND_MINE, 0, 0);
  CInfoPageWnd* page = FindInfoPageWnd(mines.GetSafeHwnd());
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(3u, page->Page().titles.size());
  EXPECT_EQ(-1, page->Page().selected);
  EXPECT_TRUE(panes.empty());   // shown as it was, not brought up
  // Not following: a new answer leaves the pane alone.
  ZstSettings().actTogether = 0;
  // The server now answers with one title, so the three still on the page prove that it was not
  // refreshed.
  server.titles.resize(1);
  MineTitleCache().Clear();
  u->LoadMineTitles();
  u->ProcessMsg(UM_SEND_MINE, 0, 0);
  EXPECT_EQ(3u, page->Page().titles.size());
}

TEST_F(ZstMinePanes, RelatedInformationAndTheDiaryGoToTheirPages) {
  // The chart keeps at most 350 diary entries, so 400 shows the cut both in the chart's count and
  // on the page.
  server.diary.assign(400, ext_ggbw_title{});   // more than the chart keeps
  auto u = Make("600000", 1);
  // Hidden pane and no request to show it: nothing.
  u->ProcessMsg(UM_REQ_FLZL, 0, 0);
  u->ProcessMsg(UM_REREAD_GGBW, 0, 0);
  EXPECT_EQ(nullptr, FindInfoPageWnd(related.GetSafeHwnd()));
  EXPECT_EQ(nullptr, FindInfoPageWnd(diary.GetSafeHwnd()));
  EXPECT_EQ(350, u->m_ggbwTitleCount);   // read again all the same
  // A wParam of 1 asks for the pane to be brought up, so the page is filled although the pane
  // reports itself hidden; 0 above did not.
  u->ProcessMsg(UM_REQ_FLZL, 1, 0);
  u->ProcessMsg(UM_REREAD_GGBW, 1, 0);
  EXPECT_EQ(panes, (std::vector<int>{5, 6}));
  CInfoPageWnd* rel = FindInfoPageWnd(related.GetSafeHwnd());
  ASSERT_NE(nullptr, rel);
  EXPECT_EQ(2, rel->Page().page);
  CInfoPageWnd* memo = FindInfoPageWnd(diary.GetSafeHwnd());
  ASSERT_NE(nullptr, memo);
  EXPECT_EQ(3, memo->Page().page);
  EXPECT_EQ(350u, memo->Page().entries.size());
}

TEST_F(ZstMinePanes, ShiftArrowsParkTheMouseThenShowEachMarksTitles) {
  auto u = Make("600000", 1);
  u->ProcessMsg(UM_SEND_MINE, 0, 0);
  ASSERT_EQ(2, u->m_mineMarkCount);
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  POINT park{u->m_plotLeft, 20};
  host.ClientToScreen(&park);
  // Moved well away from the parking point first, so that the jump back to it can be seen. The
  // point is in screen coordinates, as the cursor calls expect.
  SetCursorPos(park.x + 100, park.y + 100);
  POINT where{};
  GetCursorPos(&where);
  if (where.x != park.x + 100) GTEST_SKIP() << "this platform does not move the pointer";
  g_keysShift = true;
  // Reports a held key in the high bit, as GetKeyState does, and only for Shift.
  ZstHooks().keyState = [](int vk) { return (short)(vk == VK_SHIFT && g_keysShift ? 0x8000 : 0); };
  // The first key parks the mouse and shows an empty tip.
  u->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  GetCursorPos(&where);
  EXPECT_EQ(park.x, where.x);
  EXPECT_EQ(park.y, where.y);
  EXPECT_EQ(-1, u->m_hotMark);
  ASSERT_NE(nullptr, u->m_tip);
  EXPECT_EQ("", u->m_tip->GetBody());
  // Then each key steps through the marks: the cross on the mark's minute, its titles in the tip.
  u->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  // The left key counts the marks upwards, from -1 to 0 and then 1, and the right key counts down
  // again.
  EXPECT_EQ(0, u->m_hotMark);
  EXPECT_EQ(1, u->m_cursorOn);
  EXPECT_EQ(u->MinuteToX(u->m_mineMarks[0].minute, -1) + 3, u->m_cursorX);
  EXPECT_EQ(u->m_priceMiddleY, u->m_cursorY);
  EXPECT_EQ("First news", u->m_tip->GetBody());
  u->ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(1, u->m_hotMark);
  EXPECT_EQ("Second news\nThird news", u->m_tip->GetBody());
  u->ProcessMsg(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(0, u->m_hotMark);
  // A global that TearDown does not reset, so the test releases the key itself.
  g_keysShift = false;
}

}  // namespace
