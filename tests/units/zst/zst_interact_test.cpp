// The intraday chart's keys, mouse, menus, cursor, statistic strip, data
// window, replay positions, overlays and the trading commands, with a
// recording host window as the owner view and another as the main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "controls/switch_ex.h"
#include "controls/tip_ctrl.h"
#include "data/trend_cache.h"
#include "formula/select_index_dlg.h"
#include "platform/gui/dialog.h"
#include "net/services/server_state.h"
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
#include "tests/units/zst/zst_test_util.h"
#include "tests/support/mem_dc.h"
#include "units/zst/interval_stats.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

// Minutes after midnight, read anew at each call of TestClock. SetUp puts it back to 13:10, so a
// test may change it freely.
int g_clock = 13 * 60 + 10;
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

// Commands sent with a post arrive only when the event queue runs. Several rounds let a handler's
// own posts arrive too, and the fixed number of rounds keeps the wait bounded.
void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Keeps commands, unit notices and date notices in the order of arrival and still passes them on
// to CWnd. With takesViewCommands set it also answers 1 when asked whether it takes one of the
// listed commands, as a page would.
class RecordingHost : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message == UM_UNIT_NOTIFY || message == UM_UNIT_DATE_NOTIFY)
      got.push_back(Msg{message, wParam, lParam});
    // A page takes the multi-day commands and the ten-level switches.
    if (message == WM_UPDATE_COMMAND_UI && takesViewCommands &&
        ((wParam >= 5070 && wParam <= 5079) || (wParam >= 4023 && wParam <= 4025)))
      return 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Msg> Commands() const {
    std::vector<Msg> v;
    for (const Msg& m : got)
      if (m.message == WM_COMMAND) v.push_back(m);
    return v;
  }
  bool HasCommand(WPARAM id) const {
    // The low word of a WM_COMMAND wParam is the command id and the high word a notification code,
    // so only the low word is compared.
    for (const Msg& m : got)
      if (m.message == WM_COMMAND && LOWORD(m.wParam) == id) return true;
    return false;
  }
  std::vector<Msg> got;
  bool takesViewCommands = false;
};

std::map<int, bool> g_keys;
// The high bit means "key down", as in GetKeyState. A key that no test has set is created as false
// by the map and reads as up.
short FakeKeys(int vk) { return g_keys[vk] ? (short)0x8000 : 0; }

// Two recording windows let a test tell a command sent to the owner view from one sent to the main
// window. Key state, message boxes and the clock are replaced, so no test depends on the real
// keyboard, a user or the time of day.
class ZstInteract : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    RegisterProgramMenus();
    SetLocalClock(&TestClock);
    g_clock = 13 * 60 + 10;
    // Saved before the lines below overwrite them; TearDown restores them in the same order.
    m_saved = {g_Online, g_ListDate, g_ListNotCurrent};
    g_Online = 0;
    g_ListDate = 20240105;
    g_ListNotCurrent = 0;
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f),
                                       CTestStockTable::Stock("600001", 2, 20.0f)};
    ASSERT_TRUE(m_table.Load(sz, sh));
    ASSERT_EQ(1, CreateTodayCaches(1, 2));
    g_ListDate = 20240105;
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[1] = RGB(128, 0, 0);
    g_Colors[9] = RGB(200, 200, 200);
    g_Colors[11] = RGB(0, 128, 255);
    g_Colors[12] = RGB(255, 255, 255);
    g_Colors[13] = RGB(255, 255, 0);
    g_Colors[18] = RGB(200, 200, 0);
    g_DrawKit.DeleteSchemeObjects();
    g_DrawKit.CreateSchemeObjects();
    host.Create("view", WS_VISIBLE, RECT{0, 0, 1280, 800}, nullptr);
    mainWnd.Create("main", 0, RECT{0, 0, 100, 100}, nullptr);
    SetMainWindowHandle(mainWnd.GetSafeHwnd());
    g_keys.clear();
    ZstHooks() = zst_hooks{};
    ZstHooks().keyState = &FakeKeys;
    ZstSettings() = zst_settings{};
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      // 0 means that no answer was chosen, and the box then gets the default result for its type.
      return boxAnswer ? boxAnswer : DefaultMessageBoxResult(type);
    });
    // Overlays are remembered outside the unit as well, so a new unit could otherwise start with
    // those of an earlier test.
    ZstClearOverlayMemory();
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    // mainWnd is a member and is destroyed after TearDown, so the global handle is dropped while
    // the window still exists.
    SetMainWindowHandle(nullptr);
    ZstHooks() = zst_hooks{};
    ZstSettings() = zst_settings{};
    // The overlay test installs a function that refers to its own local variables, so it must not
    // stay in place after that test.
    PageServices().selectStock = nullptr;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ListNotCurrent = m_saved[2];
    g_MultiDayOn = 0;
    g_MultiDayCount = 1;
    SetLocalClock(nullptr);
  }
  // Minutes from 10.00 up by 0.01 each, volume 100 + i.
  void WriteDay(const char* code, int market, int minutes, float prevClose) {
    zsttest::WriteTrendDay(*m_table, code, market, minutes, prevClose, true, 100000);
  }
  // style picks the kind of chart, and inLayout = 1 places it on a custom layout. The last message
  // paints the unit on host, which is why HostPixel can read the result, and notices from the unit
  // end up in host.got.
  std::unique_ptr<CZstUnit> Make(const char* code, int market, int style, int inLayout = 0) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.style = style;
    info.owner = &host;
    info.inLayout = inLayout;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ClearOverlays();
    security_record* s = m_table->FindStock(code, market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(1280, 800));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    u->ProcessMsg(WM_PAINT, 0, 0);
    return u;
  }
  static LRESULT Key(CZstUnit* u, UINT vk) { return u->ProcessMsg(WM_KEYDOWN, vk, 0); }
  // Searches from the newest message back. wParam 1 marks the cursor's minute, while replay steps
  // use 2. The list is not cleared here, so a test that expects no notice has to empty host.got
  // first or it may find an old one.
  int NotifiedMinute() const {
    for (auto it = host.got.rbegin(); it != host.got.rend(); ++it)
      if (it->message == UM_UNIT_NOTIFY && it->wParam == 1) return (int)it->lParam;
    return -1;
  }
  COLORREF HostPixel(int x, int y) {
    CClientDC dc(&host);
    return dc.GetPixel(x, y);
  }
  void Move(CZstUnit* u, int x, int y) { u->ProcessMsg(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

  RecordingHost host, mainWnd;
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  std::vector<std::string> boxes;
  int boxAnswer = 0;
};

// ---- keys ----

TEST_F(ZstInteract, ArrowsMoveTheCursorMinuteByMinuteAcrossTheMiddayBreak) {
  WriteDay("600000", 1, 130, 10.0f);
  auto u = Make("600000", 1, 0);
  // At 13:10 the chart shows the 120 morning minutes, ten full afternoon minutes and the current
  // one: 120 + 10 + 1 = 131.
  ASSERT_EQ(131, u->m_shownCount);
  Key(u.get(), VK_HOME);
  ASSERT_TRUE(u->m_cursorOn && u->m_cursorShown);
  Key(u.get(), VK_RETURN);
  EXPECT_EQ(9 * 60 + 30, NotifiedMinute());
  // Home stands on slot 1, so 119 steps reach slot 120, which is reported as 11:29. Slot 121 is
  // reported as 13:00, with nothing between them for the lunch break.
  for (int i = 0; i < 119; ++i) Key(u.get(), VK_RIGHT);
  Key(u.get(), VK_RETURN);
  EXPECT_EQ(11 * 60 + 29, NotifiedMinute());   // the morning's last slot
  Key(u.get(), VK_RIGHT);
  Key(u.get(), VK_RETURN);
  EXPECT_EQ(13 * 60, NotifiedMinute());         // straight on to the afternoon
  EXPECT_EQ(121, TradeMinuteIndex(NotifiedMinute(), u->sessions));
  Key(u.get(), VK_LEFT);
  Key(u.get(), VK_RETURN);
  EXPECT_EQ(11 * 60 + 29, NotifiedMinute());
  // Ctrl moves five minutes.
  g_keys[VK_CONTROL] = true;
  Key(u.get(), VK_RIGHT);
  g_keys[VK_CONTROL] = false;
  Key(u.get(), VK_RETURN);
  // From slot 120 five steps lead to slot 125. Slot 121 is 13:00, so 125 is 13:04; the break does
  // not use up any of the five steps.
  EXPECT_EQ(13 * 60 + 4, NotifiedMinute());
  // End: the last shown minute; Right from there wraps to the first.
  Key(u.get(), VK_END);
  // m_cursorSlot counts from 1, so the last slot has the same number as m_shownCount.
  EXPECT_EQ(131, u->m_cursorSlot);
  Key(u.get(), VK_RIGHT);
  EXPECT_EQ(1, u->m_cursorSlot);
  Key(u.get(), VK_LEFT);
  EXPECT_EQ(131, u->m_cursorSlot);   // Left from the first wraps to the last
  // The cross sits on the price line of its minute.
  EXPECT_EQ(u->PriceYAtX(u->m_cursorX), u->m_cursorY);
}

TEST_F(ZstInteract, EnterEscTabAndTheCharacterKeys) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  // Enter without a cursor asks the main window for the analysis chart.
  EXPECT_EQ(1, Key(u.get(), VK_RETURN));
  // The command is posted, so it reaches the main window only when the queue runs.
  PumpPosted();
  EXPECT_TRUE(mainWnd.HasCommand(4330));
  // Esc without a cursor is not handled and clears the selection.
  u->m_selStart = 100;
  EXPECT_EQ(0, Key(u.get(), VK_ESCAPE));
  // The escape key drops a half-made selection even though it returns 0 and so leaves the key to
  // the owner.
  EXPECT_EQ(-1, u->m_selStart);
  Key(u.get(), VK_HOME);
  EXPECT_EQ(1, Key(u.get(), VK_ESCAPE));
  EXPECT_FALSE(u->m_cursorOn);
  // Tab: the one-session axis and back.
  EXPECT_EQ(1, u->m_fullDayAxis);
  Key(u.get(), VK_TAB);
  EXPECT_EQ(0, u->m_fullDayAxis);
  Key(u.get(), VK_TAB);
  EXPECT_EQ(1, u->m_fullDayAxis);
  // While the main frame's window-switch menu is up the Tab key is its own.
  SetMainFrameFlag(1);
  Key(u.get(), VK_TAB);
  EXPECT_EQ(1, u->m_fullDayAxis);
  // TearDown does not reset this flag, so it has to be cleared inside the test.
  SetMainFrameFlag(0);
  Key(u.get(), VK_TAB);
  EXPECT_EQ(0, u->m_fullDayAxis);
  Key(u.get(), VK_TAB);
  // ';' posts the limit-axis command to the view.
  u->ProcessMsg(WM_CHAR, ';', 0);
  PumpPosted();
  EXPECT_TRUE(host.HasCommand(33234));
}

TEST_F(ZstInteract, CtrlUpAndDownAskForOneDayFewerOrMore) {
  WriteDay("600000", 1, 60, 10.0f);
  struct Case {
    int on, count;
    UINT vk;
    WPARAM want;
  } cases[] = {{0, 1, VK_DOWN, 5071}, {0, 1, VK_UP, 5070}, {1, 2, VK_UP, 5070},
               {1, 2, VK_DOWN, 5072}, {1, 10, VK_DOWN, 5079}, {1, 10, VK_UP, 5078}};
  for (const Case& c : cases) {
    ZstSettings().multiDayOn = c.on;
    ZstSettings().multiDayCount = c.count;
    auto u = Make("600000", 1, 0);
    // Building the chart may already have sent messages to the host, and the test counts the
    // commands of this one key.
    host.got.clear();
    g_keys[VK_CONTROL] = true;
    Key(u.get(), c.vk);
    g_keys[VK_CONTROL] = false;
    const auto cmds = host.Commands();
    // There is no PumpPosted before this, so the command must arrive while the key is being
    // handled.
    ASSERT_EQ(1u, cmds.size()) << c.count;
    EXPECT_EQ(c.want, cmds[0].wParam) << c.on << " " << c.count << " " << c.vk;
  }
}

// The page's 5071..5079 ("最近2日".."最近10日") set g_MultiDayCount to the
// earlier days shown beside today; the chart then shows that many days
// more than one, and Ctrl+Down asks for one day more again.
TEST_F(ZstInteract, ThePagesMultiDayCommandShowsItsDays) {
  WriteDay("600000", 1, 60, 10.0f);
  const int on = g_MultiDayOn, count = g_MultiDayCount;
  for (int earlier : {1, 2, 5, 9}) {
    auto u = Make("600000", 1, 0);
    g_MultiDayOn = 1;
    g_MultiDayCount = earlier;
    u->ProcessMsg(UM_UNIT_MULTIDAY_CHANGED, 0, 0);
    EXPECT_EQ(earlier + 1, ZstSettings().multiDayCount) << earlier;
    host.got.clear();
    g_keys[VK_CONTROL] = true;
    Key(u.get(), VK_DOWN);
    g_keys[VK_CONTROL] = false;
    const auto cmds = host.Commands();
    ASSERT_EQ(1u, cmds.size()) << earlier;
    // With one earlier day the chart shows two, and Down asks for three: 5071 + 1 = 5072. With
    // nine earlier days it shows ten, and the limit holds the command at 5079 instead of 5080.
    EXPECT_EQ((WPARAM)std::min(5071 + earlier, 5079), cmds[0].wParam) << earlier;
  }
  g_MultiDayOn = on;
  g_MultiDayCount = count;
  ZstSettings().multiDayOn = 0;
  ZstSettings().multiDayCount = 1;
}

TEST_F(ZstInteract, SlashAndStarCycleTheKindsWithoutTabBar) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0, 1);   // on a custom layout: no tab bar
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    u->ProcessMsg(WM_CHAR, '/', 0);
    seen.push_back(u->style);
  }
  // Five steps forward from kind 0 pass 3, wrap to 0 and end on 1. The two steps back below go
  // from 1 to 0 and wrap to 3.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 1}), seen);
  u->ProcessMsg(WM_CHAR, '*', 0);
  u->ProcessMsg(WM_CHAR, '*', 0);
  EXPECT_EQ(3, u->style);
}

TEST_F(ZstInteract, SpaceSelectsAnIntervalAndHandsItOver) {
  WriteDay("600000", 1, 130, 10.0f);
  auto u = Make("600000", 1, 0);
  std::vector<interval_stat_args> got;
  // Takes the place of the statistics dialog and keeps the arguments it would have been given.
  SetIntervalStatRunner([&](const interval_stat_args& r) {
    got.push_back(r);
    return 1;
  });
  // Offline: the message, no dialog.
  Key(u.get(), VK_HOME);
  Key(u.get(), VK_SPACE);
  for (int i = 0; i < 10; ++i) Key(u.get(), VK_RIGHT);
  Key(u.get(), VK_SPACE);
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("请先连接行情主站!", boxes[0]);
  // A refused interval is dropped as well, so the next Space starts a new selection instead of
  // ending the old one.
  EXPECT_EQ(-1, u->m_selStart);
  // Online: from 09:31 (first minute, 30 minutes earlier) to 09:41.
  g_Online = 1;
  u->m_todayLoaded = 1;
  Key(u.get(), VK_HOME);
  Key(u.get(), VK_SPACE);
  for (int i = 0; i < 10; ++i) Key(u.get(), VK_RIGHT);
  Key(u.get(), VK_SPACE);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(0, got[0].startDay);
  // The start is 571 - 30 - 1 = 540 and the end 581 - 1 = 580. The ten steps to the right make up
  // the ten minutes from 09:31 to 09:41.
  EXPECT_EQ(9 * 60 + 31 - 30 - 1, got[0].startMinute);
  EXPECT_EQ(9 * 60 + 41 - 1, got[0].endMinute);
  EXPECT_EQ(u->stockNo, got[0].stockNo);
  EXPECT_EQ(20240105, got[0].date);
  // The whole axis (command 922).
  u->ProcessMsg(UM_UNIT_INTERVAL_STAT, 1, 0);
  ASSERT_EQ(2u, got.size());
  // The whole axis runs from 539 to 931, which is 30 minutes before the open and 30 after the
  // close with one more minute on either side.
  EXPECT_EQ(9 * 60 + 30 - 30 - 1, got[1].startMinute);
  EXPECT_EQ(15 * 60 + 30 + 1, got[1].endMinute);
  // The runner refers to the local vector and TearDown does not remove it, so it must be taken out
  // before the test ends.
  SetIntervalStatRunner(nullptr);
}

// ---- replay positions ----

TEST_F(ZstInteract, ReplayStepsStayInsideTheDay) {
  WriteDay("600000", 1, 130, 10.0f);
  auto u = Make("600000", 1, 0);
  EXPECT_EQ(1, u->ProcessMsg(UM_UNIT_SET_REPLAY, 1, 0));
  // The replay position is m_shownCount itself: the chart simply shows fewer of its loaded
  // minutes.
  EXPECT_EQ(1, u->m_shownCount);
  EXPECT_EQ(1, u->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));
  u->ProcessMsg(UM_REPLAY_STEP, 1, 0);   // back from the first stays
  EXPECT_EQ(1, u->m_shownCount);
  u->ProcessMsg(UM_REPLAY_STEP, 2, 0);
  // Step code 2 goes ten minutes forward, 1 + 10 = 11, and code 4 goes one minute forward.
  EXPECT_EQ(11, u->m_shownCount);
  u->ProcessMsg(UM_REPLAY_STEP, 4, 0);
  EXPECT_EQ(12, u->m_shownCount);
  ASSERT_FALSE(host.got.empty());
  EXPECT_EQ((UINT)UM_UNIT_NOTIFY, host.got.back().message);
  EXPECT_EQ(2u, host.got.back().wParam);
  // With 12 minutes shown the newest is at index 11, and its minute label is what the view is
  // told.
  EXPECT_EQ(u->m_today[11].minute, (int)host.got.back().lParam);
  u->m_shownCount = 128;
  u->ProcessMsg(UM_REPLAY_STEP, 2, 0);
  // 128 + 10 would be 138, past the loaded day, so the step stops at 131.
  EXPECT_EQ(131, u->m_shownCount);
  u->ProcessMsg(UM_UNIT_SET_REPLAY, 0, 0);
  EXPECT_EQ(0, u->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));
}

// ---- overlays and the indicator chooser ----

TEST_F(ZstInteract, OverlaysAddedRefusedAndCleared) {
  WriteDay("600000", 1, 60, 10.0f);
  WriteDay("600001", 1, 60, 20.0f);
  auto u = Make("600000", 1, 0);
  security_record* o = m_table->FindStock("600001", 1);
  // Stands in for the security chooser and keeps returning 600001, so the later calls offer a
  // security that is already overlaid.
  PageServices().selectStock = [&](int) { return m_table->StockNumberOf(o); };
  EXPECT_EQ(1, u->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0));
  ASSERT_EQ(1, u->m_overlayCount);
  EXPECT_EQ(o, u->m_overlaySec[0]);
  EXPECT_EQ(1, ZstSavedOverlayCount());
  u->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);   // already overlaid: ignored, no message
  EXPECT_EQ(1, u->m_overlayCount);
  EXPECT_TRUE(boxes.empty());
  u->m_overlaySec[1] = u->m_overlaySec[2] = m_table->FindStock("000001", 0);
  u->m_overlayCount = 3;
  u->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  // The offered security is still the one in slot 0. With one overlay that was ignored silently,
  // but with three the message comes, so the limit is checked before the duplicate.
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("最多只能叠加三只品种!", boxes[0]);
  u->ProcessMsg(UM_UNIT_CLEAR_OVERLAYS, 0, 0);
  EXPECT_EQ(0, u->m_overlayCount);
  EXPECT_EQ(0, ZstSavedOverlayCount());
}

TEST_F(ZstInteract, IndicatorChooserRefusesSpecialDrawings) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 1);
  // The replaced chooser is handed the current indicator and answers OK. OK alone is not enough:
  // the unit refuses this pick with a message and keeps MACD.
  ZstHooks().selectIndicator = [](const char* current, std::string* name, int* group) {
    EXPECT_STREQ("MACD", current);
    *name = "SPECIAL";
    *group = 6;
    return IDOK;
  };
  u->ProcessMsg(UM_UNIT_SELECT_INDICATOR, 0, 0);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("分时图不支持特殊画线!", boxes[0]);
  EXPECT_EQ("MACD", ZstSettings().indicator);
  // A pick from the right-click list.
  std::strcpy(u->m_indNames[0], "KDJ");
  u->m_indNameCount = 1;
  // wParam is a zero-based place in m_indNames. With one name in the list, 0 is valid and 1 is
  // already past the end.
  u->ProcessMsg(UM_UNIT_PICK_INDICATOR, 0, 0);
  EXPECT_EQ("KDJ", ZstSettings().indicator);
  u->ProcessMsg(UM_UNIT_PICK_INDICATOR, 1, 0);   // beyond the list: nothing
  EXPECT_EQ("KDJ", ZstSettings().indicator);
}

// ---- the cross on the host ----

TEST_F(ZstInteract, TheCrossFollowsTheMouseInXorWithoutARepaint) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  const int x0 = 400, y0 = u->m_chartTop + 60;
  // A double click turns the cross on at the point (a repaint).
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(x0, y0));
  ASSERT_TRUE(u->m_cursorOn);
  // Five pixels below the chart top the probe meets the cross's vertical line but stays clear of
  // its horizontal one, which runs 60 and later 100 pixels down.
  const int probeY = u->m_chartTop + 5;
  EXPECT_EQ(g_Colors[9], HostPixel(x0, probeY));
  // A mark the paint would wipe: a pixel far from the cross.
  {
    CClientDC dc(&host);
    dc.SetPixel(900, u->m_chartTop + 150, RGB(1, 2, 3));
  }
  const COLORREF before = HostPixel(600, probeY);
  Move(u.get(), x0 + 1, y0);   // the first move only stores the point
  Move(u.get(), 600, y0 + 40);
  EXPECT_EQ(600, u->m_cursorX);
  // The cross is drawn by XOR with colour 0 ^ colour 9. Drawing it a second time at the same place
  // gives the old pixel back, so the cross can move without a repaint.
  EXPECT_EQ((COLORREF)(before ^ g_Colors[0] ^ g_Colors[9]), HostPixel(600, probeY));
  EXPECT_NE(g_Colors[9], HostPixel(x0, probeY));   // the old cross is gone
  EXPECT_EQ(RGB(1, 2, 3), HostPixel(900, u->m_chartTop + 150));   // nothing repainted
  // Leaving the plot takes it away.
  Move(u.get(), 5, 5);
  // Outside the plot the cross is XORed away and not drawn again, so the pixel has its first
  // value.
  EXPECT_EQ(before, HostPixel(600, probeY));
  EXPECT_EQ(0, u->m_cursorX);
}

TEST_F(ZstInteract, StatisticStripAndDataWindowLandOnTheirAreas) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 3);   // bid/ask force: the strip carries the totals
  // A gap of 20 pixels between the volume pane and the third pane is the sign that the layout made
  // room for the strip.
  ASSERT_EQ(u->m_volumeBottom + 20, u->m_thirdTop);
  Key(u.get(), VK_HOME);
  // The data window's frame at the right edge of the left column.
  EXPECT_NE(g_Colors[0], HostPixel(54, 40));
  EXPECT_NE(g_Colors[0], HostPixel(20, 0));
  int lit = 0;
  for (int y = 2; y < 30; ++y)
    for (int x = 2; x < 50; ++x) lit += HostPixel(x, y) == g_Colors[9];
  EXPECT_GT(lit, 10);   // the labels
  // The strip: the bid total in its colour at the left, the ask total after it.
  auto inks = [&](int from, int to, COLORREF c) {
    int n = 0;
    for (int y = u->m_volumeBottom + 1; y < u->m_thirdTop; ++y)
      for (int x = from; x < to; ++x) n += HostPixel(x, y) == c;
    return n;
  };
  const int left = u->m_plotLeft + 1;
  EXPECT_GT(inks(left, left + 80, g_Colors[12]), 0);
  EXPECT_EQ(0, inks(left, left + 40, g_Colors[13]));
  EXPECT_GT(inks(left + 60, left + 300, g_Colors[13]), 0);
}

TEST_F(ZstInteract, NoStripWhenTheThirdPaneIsTooShort) {
  WriteDay("600000", 1, 60, 10.0f);
  unit_create_info info{};
  info.style = 3;
  info.owner = &host;
  info.inLayout = 1;
  // Built here and not by Make, which gives the unit a height of 800, enough for a strip. At 100
  // pixels the layout leaves no room for one.
  CZstUnit u(&info);
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(m_table->FindStock("600000", 1)), 0);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 100));
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  u.ProcessMsg(WM_PAINT, 0, 0);
  EXPECT_NE(u.m_volumeBottom + 20, u.m_thirdTop);
  CClientDC dc(&host);
  // A flat colour laid over the finished chart shows up any drawing by the direct call that
  // follows.
  dc.FillSolidRect(0, 0, 400, 100, RGB(9, 9, 9));
  u.DrawStatStrip(nullptr, 100, 1);
  EXPECT_EQ(RGB(9, 9, 9), dc.GetPixel(u.m_plotLeft + 5, u.m_volumeBottom + 5));
}

// ---- more of the cursor, the tips and the kinds ----

TEST_F(ZstInteract, DataWindowDecimalsFollowThePrice) {
  struct Case {
    float price, average;
    int decimals, want;
  } cases[] = {{9.99f, 9.9f, 2, 2}, {9999.0f, 10000.0f, 2, 1}, {10000.0f, 0, 3, 1}, {100000.0f, 5, 2, 0}, {5, 5, 3, 3}};
  // A price or average of 10000 leaves one decimal: 9999 with an average of 10000 already gives 1.
  // A price of 100000 leaves none, and small prices keep the security's own decimals.
  for (const Case& c : cases) EXPECT_EQ(c.want, DataWindowDecimals(c.price, c.average, c.decimals)) << c.price;
}

TEST_F(ZstInteract, ACrossInTheStripHasOnlyItsVerticalLines) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 3);
  ASSERT_EQ(u->m_volumeBottom + 20, u->m_thirdTop);
  u->m_cursorOn = 1;
  // The middle of the 20-pixel strip, a row that belongs to neither pane. Column 700 is far from
  // the cross at 500, so only a horizontal line could change it.
  const int row = u->m_volumeBottom + 10;
  const COLORREF before = HostPixel(700, row);
  u->ShowCursorAt(nullptr, 500, row, 1);
  EXPECT_EQ(before, HostPixel(700, row));   // no horizontal line through the strip
  EXPECT_EQ(g_Colors[9], HostPixel(500, u->m_chartTop + 5));
  EXPECT_EQ(g_Colors[9], HostPixel(500, u->m_thirdTop + 5));
}

TEST_F(ZstInteract, TipsOverMineMarksAndOrdersMaskTheAccount) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->m_mineTitles.assign(2, ext_info_title{});
  std::strcpy(u->m_mineTitles[0].text, "A");
  std::strcpy(u->m_mineTitles[1].text, "B");
  u->m_mineMarks[0] = mine_mark{10 * 60, 2, 0, 0, 0};
  u->m_mineMarkCount = 1;
  const int mx = u->MinuteToX(10 * 60, -1);
  Move(u.get(), mx + 2, u->m_chartTop + 8);
  // Two moves are needed because the first only stores the mouse point. The later moves in this
  // test need no such extra step.
  Move(u.get(), mx + 3, u->m_chartTop + 9);
  ASSERT_NE(nullptr, u->m_tip);
  EXPECT_EQ("实时信息地雷(双击标记或按16进入查看)", u->m_tip->GetTitle());
  EXPECT_EQ("A\nB", u->m_tip->GetBody());
  u->m_orders.assign(3000, zst_order{});
  u->m_orders[0] = zst_order{0, 10 * 3600, 10.3f, 0, 100};
  std::strcpy(u->m_orders[0].account, "998877665544");
  u->m_orderCount = 1;
  // The paint works out the rectangle of the order's mark, so the orders have to be in place
  // before it.
  u->ProcessMsg(WM_PAINT, 0, 0);
  const RECT r = u->m_orderMarkRects[0];
  ASSERT_GT(r.right, r.left);
  Move(u.get(), r.left + 3, r.top + 3);
  ASSERT_NE(nullptr, u->m_tip2);
  // The account has twelve digits: eight stars stand for the front part and the last four stay
  // readable.
  EXPECT_NE(std::string::npos, u->m_tip2->GetBody().find("资金帐号: ********5544"));
  EXPECT_EQ(std::string::npos, u->m_tip2->GetBody().find("998877"));
  // The forum icon's tip.
  u->m_buttonRects[21] = RECT{900, 100, 916, 116};
  Move(u.get(), 905, 105);
  EXPECT_EQ("点击打开苇航股吧", u->m_tip->GetBody());
}

TEST_F(ZstInteract, TheTabBarChoosesAKindAndItsCurrentTabSteps) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  ASSERT_TRUE(u->m_switchBarShown);
  ASSERT_EQ(4u, u->m_tabTexts.size());
  u->m_switchBar->SetCurSel(3);   // a click on 买卖力道
  // The bar has already changed its selection when this message comes. A selection that differs
  // from the current kind is taken over; one equal to it means the current tab was clicked again
  // and steps on, here from 3 round to 0.
  u->ProcessMsg(UM_ZST_SWITCH_MODE, 0, 0);
  EXPECT_EQ(3, u->style);
  u->m_switchBar->SetCurSel(3);   // the current tab again: the next kind
  u->ProcessMsg(UM_ZST_SWITCH_MODE, 0, 0);
  EXPECT_EQ(0, u->style);
  u->ProcessMsg(UM_ZST_SWITCH_MODE, 1, 0);   // '*': back
  EXPECT_EQ(3, u->style);
}

TEST_F(ZstInteract, TheProgramsFormulaChooserSetsTheIndicator) {
  WriteDay("600000", 1, 60, 10.0f);
  ASSERT_EQ(1, CreateCalcEngine());
  auto u = Make("600000", 1, 1);
  // No selectIndicator hook is set, so the program's own dialog opens. This hook acts as the user:
  // it picks KDJ in the tree and presses OK. The cast holds because the chooser is the one dialog
  // this test opens.
  CModalDialogHook hook([](CDialog& d) {
    auto& s = static_cast<CSelectIndexDlg&>(d);
    HTREEITEM kdj = s.FindItem("KDJ");
    ASSERT_NE(nullptr, kdj);
    s.Tree().SelectItem(kdj);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  u->ProcessMsg(UM_UNIT_SELECT_INDICATOR, 0, 0);
  EXPECT_EQ(1, hook.Count());
  EXPECT_EQ("KDJ", ZstSettings().indicator);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ZstInteract, TheIndicatorMenuListsTheKnownNamesWithConsecutiveIds) {
  WriteDay("600000", 1, 60, 10.0f);
  ASSERT_EQ(1, CreateCalcEngine());
  // These globals are not covered by TearDown, so the test saves them and puts them back itself.
  const int saved[3] = {g_ServerL2Granted, g_L2PermSh, g_OftenUseZbCount};
  const std::string names[3] = {g_OftenUseZb[0], g_OftenUseZb[1], g_OftenUseZb[2]};
  g_ServerL2Granted = 1;
  g_L2PermSh = 1;
  g_OftenUseZb[0] = "MACD";
  g_OftenUseZb[1] = "NO_SUCH";
  g_OftenUseZb[2] = "KDJ";
  g_OftenUseZbCount = 3;
  auto u = Make("600000", 1, 1);
  const int y = u->m_thirdTop + 20;
  {
    // The script has to exist before the click, since it answers the menu in the user's place and
    // records what was offered. The braces end it here, so it does not answer any later menu.
    CMenuScript script;
    script.Choose(35302);
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(400, y));
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(400, y));
    ASSERT_EQ(1u, script.Tracked().size());
    const tracked_menu_info& m = script.Tracked()[0];
    EXPECT_TRUE(m.Has(35300));
    ASSERT_TRUE(m.Has(35301));
    ASSERT_TRUE(m.Has(35302));
    // The unknown name gets no entry and uses up no id. KDJ, third in the list, follows MACD
    // directly as 35302.
    EXPECT_FALSE(m.Has(35303));
    EXPECT_EQ("MACD", m.Item(35301)->text);
    EXPECT_EQ("KDJ", m.Item(35302)->text);
  }
  PumpPosted();
  EXPECT_TRUE(host.HasCommand(35302));
  // The host only records the command, so the test sends on what it stands for: 35302 - 35301
  // gives place 1.
  u->ProcessMsg(UM_UNIT_PICK_INDICATOR, 1, 0);   // what the view makes of 35302
  EXPECT_EQ("KDJ", ZstSettings().indicator);
  g_ServerL2Granted = saved[0];
  g_L2PermSh = saved[1];
  g_OftenUseZbCount = saved[2];
  for (int i = 0; i < 3; ++i) g_OftenUseZb[i] = names[i];
}

TEST_F(ZstInteract, AnEarlierDayOfTheMultiDayViewFeedsTheCrossButNotTheStrip) {
  WriteDay("600000", 1, 60, 10.0f);
  ZstSettings().multiDayOn = 1;
  ZstSettings().multiDayCount = 2;
  auto u = Make("600000", 1, 3);
  ASSERT_TRUE(u->m_multiDay);
  // The test is offline and no answer fills the earlier day. One constant price makes the expected
  // height the same at whichever minute the probe column falls.
  for (int i = 0; i < u->m_dayMinutes; ++i) {
    u->m_earlier[0][(size_t)i].minute = (std::int16_t)BarEndMinute(i, 1, u->sessions);
    u->m_earlier[0][(size_t)i].price = 10.05f;
  }
  u->m_earlierPrevClose[0] = 10.0f;
  u->ProcessMsg(WM_PAINT, 0, 0);
  // Two days share the plot, so a quarter of its width lies in the middle of the first, earlier
  // day.
  const int x = u->m_plotLeft + (u->m_plotRight - u->m_plotLeft) / 4;   // inside the earlier day
  EXPECT_EQ(u->PriceToY(10.05), u->PriceYAtX(x));
  // Starts at a value that is not expected back, so the check also proves that the call wrote the
  // day.
  std::uint8_t day = 9;
  short minute = 0;
  u->XToDayMinute(x, &day, &minute);
  EXPECT_EQ(1, day);
  {
    CClientDC dc(&host);
    dc.FillSolidRect(u->m_plotLeft, u->m_volumeBottom + 1, 600, 18, RGB(9, 9, 9));
  }
  u->DrawStatStrip(nullptr, x, 0);
  int inks = 0;
  for (int yy = u->m_volumeBottom + 1; yy < u->m_thirdTop; ++yy)
    for (int xx = u->m_plotLeft + 1; xx < u->m_plotLeft + 300; ++xx) {
      const COLORREF c = HostPixel(xx, yy);
      // Background and fill colour both count as empty, so the strip may be cleared or left alone,
      // but nothing may be written into it.
      inks += c != g_Colors[0] && c != RGB(9, 9, 9);
    }
  EXPECT_EQ(0, inks);
  // Enter over the earlier day tells the view nothing.
  u->m_cursorOn = u->m_cursorShown = 1;
  u->m_cursorX = x;
  u->m_cursorY = 100;
  host.got.clear();
  Key(u.get(), VK_RETURN);
  EXPECT_EQ(-1, NotifiedMinute());
}

// ---- menus ----

TEST_F(ZstInteract, RightClickMenusAndTheRubberBand) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  const int y = u->m_chartTop + 40;
  {
    CMenuScript script;
    script.Cancel();
    // Press and release without a move between them make a plain click, even though they are 5
    // pixels apart.
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(300, y));
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(305, y));
    ASSERT_EQ(1u, script.Tracked().size());
    const tracked_menu_info& m = script.Tracked()[0];
    EXPECT_TRUE(m.Has(4330));
    EXPECT_TRUE(m.Has(33294));
    EXPECT_TRUE(m.Has(5071));
    EXPECT_TRUE(m.Has(5091));    // the trading items in front
    EXPECT_TRUE(m.Has(5280));
    EXPECT_FALSE(m.Has(34060));  // no trading data
  }
  // A drag of 10 pixels is no band: the chart menu again.
  {
    CMenuScript script;
    script.Cancel();
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(300, y));
    Move(u.get(), 305, y);
    Move(u.get(), 310, y + 5);
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(310, y + 5));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].Has(4330));
  }
  // A wider band offers the interval statistics, sent to the view.
  {
    CMenuScript script;
    script.Choose(33256);
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(300, y));
    // The first move only stores the point, so the band is stretched by the second one. It is 100
    // pixels wide at release, against 10 in the case before.
    Move(u.get(), 320, y + 5);
    Move(u.get(), 400, y + 30);
    EXPECT_EQ(400, u->m_dragCur.x);
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(400, y + 30));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].Has(33256));
    PumpPosted();
    EXPECT_TRUE(host.HasCommand(33256));
  }
  // On a custom layout the short chart menu.
  auto l = Make("600000", 1, 0, 1);
  {
    CMenuScript script;
    script.Cancel();
    l->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(300, y));
    l->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(300, y));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].Has(33186));
    EXPECT_FALSE(script.Tracked()[0].Has(4330));
    EXPECT_FALSE(script.Tracked()[0].Has(33294));
  }
}

TEST_F(ZstInteract, TheMenuCaptionOfAPastDayOffersItsOwnMenu) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  u->ProcessMsg(UM_UNIT_SET_DATE, 20240104, 0);
  // A new date needs a new request and a paint before the caption and its place are valid.
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  u->ProcessMsg(WM_PAINT, 0, 0);
  ASSERT_EQ(1, u->m_menuCaptionShown);
  CMenuScript script;
  script.Choose(5073);
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(u->m_plotRight + 20, u->m_chartBottom + 8));
  ASSERT_EQ(1u, script.Tracked().size());
  const tracked_menu_info& m = script.Tracked()[0];
  EXPECT_TRUE(m.IsEnabled(922));
  EXPECT_TRUE(m.Has(33232));
  EXPECT_FALSE(m.IsEnabled(33232));   // outside the history-day window: greyed
  EXPECT_TRUE(m.Has(5070));
  EXPECT_TRUE(m.Has(5079));
  PumpPosted();
  // takesViewCommands is off here and the command still reaches the host, so this menu does not
  // ask first, unlike the chart menu in the next test.
  EXPECT_TRUE(host.HasCommand(5073));   // a past day's menu goes to the view
}

TEST_F(ZstInteract, ChartMenuCommandsGoToTheViewThatTakesThemElseToTheMainWindow) {
  WriteDay("600000", 1, 60, 10.0f);
  host.takesViewCommands = true;
  auto u = Make("600000", 1, 0);
  const int y = u->m_chartTop + 40;
  // The host answers 1 for 5070 to 5079, so 5072 is its own. It does not claim 4330, which
  // therefore goes to the main window.
  for (UINT cmd : {5072u, 4330u}) {
    CMenuScript script;
    script.Choose(cmd);
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(300, y));
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(300, y));
    ASSERT_EQ(1u, script.Tracked().size());
  }
  PumpPosted();
  EXPECT_TRUE(host.HasCommand(5072));
  EXPECT_FALSE(mainWnd.HasCommand(5072));
  EXPECT_TRUE(mainWnd.HasCommand(4330));
  EXPECT_FALSE(host.HasCommand(4330));
}

// ---- orders ----

class ZstOrders : public ZstInteract {
protected:
  void Online(bool on) {
    // The switch is copied into the function, so a later call of Online replaces the state as a
    // whole. Trading data counts as present in both states, which lets a test refuse on the login
    // alone.
    ZstHooks().tradingStatus = [on] { return on ? 1 : 0; };
    ZstHooks().tradingHasData = [] { return 1; };
    ZstHooks().cancelOrder = [this](HWND, const zst_order& o) {
      // The ordered quantity serves as the order's mark: 100 is the first order of WithOrders and
      // 300 the second.
      cancelled.push_back(o.ordered);
      return 1;
    };
    ZstHooks().chartOrder = [this](int action, int, int, security_record*, const char*, const char* price,
                                   const char* qty, int mode) {
      // Each entry reads action, price, quantity, mode, so that one string comparison checks a
      // whole order.
      entries.push_back(std::to_string(action) + " " + price + " " + qty + " " + std::to_string(mode));
      return 1;
    };
  }
  // One order is filled 100 of 100 and the other 50 of 300, so one has nothing left to cancel and
  // the other has 250. The paint at the end gives both marks their rectangles.
  std::unique_ptr<CZstUnit> WithOrders() {
    WriteDay("600000", 1, 60, 10.0f);
    auto u = Make("600000", 1, 0);
    u->m_orders.assign(3000, zst_order{});
    u->m_orders[0] = zst_order{0, 10 * 3600, 10.3f, 100, 100};   // filled
    u->m_orders[1] = zst_order{1, 10 * 3600 + 600, 10.2f, 50, 300};   // partly filled
    std::strcpy(u->m_orders[1].account, "12345678901");
    std::strcpy(u->m_orders[1].contract, "A77");
    u->m_orderCount = 2;
    u->ProcessMsg(WM_PAINT, 0, 0);
    return u;
  }
  static LPARAM Centre(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  std::vector<int> cancelled;
  std::vector<std::string> entries;
};

TEST_F(ZstOrders, DoubleClicksCancelOnlyWhatIsLeftAndAskFirst) {
  auto u = WithOrders();
  ASSERT_GT(u->m_orderMarkRects[0].right, 0);
  ASSERT_GT(u->m_orderMarkRects[1].right, 0);
  // Trading offline: refused before anything reaches the module.
  Online(false);
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, Centre(u->m_orderMarkRects[1]));
  EXPECT_TRUE(cancelled.empty());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("苇航交易系统尚未登录!不能使用此功能", boxes[0]);
  // Online: the filled order does nothing; the partly filled one asks, a No keeps it.
  Online(true);
  boxes.clear();
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, Centre(u->m_orderMarkRects[0]));
  EXPECT_TRUE(boxes.empty());
  boxAnswer = IDNO;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, Centre(u->m_orderMarkRects[1]));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("A77"));
  EXPECT_TRUE(cancelled.empty());
  boxAnswer = IDYES;
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, Centre(u->m_orderMarkRects[1]));
  // 300 is the ordered quantity that the hook records, not the 250 still open.
  EXPECT_EQ((std::vector<int>{300}), cancelled);
  // With the confirmation setting off no question comes.
  ZstSettings().confirmChartOrders = 0;
  boxes.clear();
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, Centre(u->m_orderMarkRects[1]));
  // boxAnswer is still Yes, so the cancelled list alone would not show whether a question came;
  // the empty box list does.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(2u, cancelled.size());
}

TEST_F(ZstOrders, RightClickOnOrdersCopyAndPaste) {
  auto u = WithOrders();
  Online(true);
  {
    CMenuScript script;
    script.Cancel();
    u->ProcessMsg(WM_RBUTTONDOWN, 0, Centre(u->m_orderMarkRects[0]));
    u->ProcessMsg(WM_RBUTTONUP, 0, Centre(u->m_orderMarkRects[0]));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].Has(34059));
    EXPECT_FALSE(script.Tracked()[0].Has(34061));   // a filled order cannot be cancelled
  }
  // Paste without a copied order: the message.
  u->ProcessMsg(WM_COMMAND, 34060, 0);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("请先选中一个委托单,点右键选择[复制委托单],再进行粘贴", boxes[0]);
  {
    CMenuScript script;
    script.Choose(34059);
    u->ProcessMsg(WM_RBUTTONDOWN, 0, Centre(u->m_orderMarkRects[1]));
    u->ProcessMsg(WM_RBUTTONUP, 0, Centre(u->m_orderMarkRects[1]));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].Has(34061));
  }
  // The copy keeps the order's index in m_orders and not its contents.
  EXPECT_EQ(1, u->m_copiedOrder);
  // The chart menu now offers the paste, enabled.
  {
    CMenuScript script;
    script.Choose(34060);
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(300, u->m_chartTop + 100));
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(300, u->m_chartTop + 100));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].IsEnabled(34060));
  }
  // The pasted order takes side 1, the price with two decimals and the full ordered quantity of
  // 300, whatever was filled already.
  EXPECT_EQ((std::vector<std::string>{"1 10.20 300 2"}), entries);
  // New records from the trading module: the copied index would name another order.
  u->ProcessMsg(UM_TRADE_FEEDBACK, 0, 0);
  // Feedback drops the copy, since after a reload index 1 may belong to a different order. The
  // paste then gives the message again and sends nothing.
  EXPECT_EQ(-1, u->m_copiedOrder);
  boxes.clear();
  u->ProcessMsg(WM_COMMAND, 34060, 0);
  EXPECT_EQ(1u, boxes.size());
  EXPECT_EQ(1u, entries.size());
}

TEST_F(ZstOrders, PresetOrdersInTheLeftColumnAreSentAfterAQuestion) {
  Online(true);
  // Fills the caller's array, which has room for 200 entries, and returns how many it wrote.
  ZstHooks().presets = [](const security_record*, zst_preset* out, int max) {
    EXPECT_EQ(200, max);
    out[0] = zst_preset{0, 10.1f, 200};
    out[1] = zst_preset{1, 10.1f, 300};   // the same row: moved a row down
    return 2;
  };
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  ASSERT_EQ(2, u->m_presetCount);
  const RECT a = u->m_presetMarkRects[0], b = u->m_presetMarkRects[1];
  EXPECT_EQ(1, a.left);
  EXPECT_EQ(13, a.right);
  // Both presets have the price 10.10 and would cover each other, so the second mark is moved 6
  // pixels down.
  EXPECT_EQ(a.top + 6, b.top);
  EXPECT_EQ(RECT({1, 3, 13, 15}).top, u->m_buttonRects[24].top);
  EXPECT_EQ(18, u->m_buttonRects[23].top);
  EXPECT_EQ(g_Colors[3], HostPixel(a.left + 5, a.top + 5));
  {
    CMenuScript script;
    script.Cancel();
    // The two marks lie 6 pixels apart. A click 9 pixels into the second is 15 below the top of
    // the first, and m_hotPreset then names the second.
    u->ProcessMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(b.left + 5, b.top + 9));
    u->ProcessMsg(WM_RBUTTONUP, 0, MAKELPARAM(b.left + 5, b.top + 9));
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_TRUE(script.Tracked()[0].Has(34056));
    EXPECT_TRUE(script.Tracked()[0].Has(34057));
  }
  EXPECT_EQ(1, u->m_hotPreset);
  boxAnswer = IDYES;
  // Five pixels into the first mark is still above the top of the second, so the point can mean
  // only the first.
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(a.left + 5, a.top + 5));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("确认发送此预埋单?"));
  EXPECT_EQ((std::vector<std::string>{"0 10.10 200 1"}), entries);
  // Trading gone offline: nothing reaches the module.
  Online(false);
  u->ProcessMsg(WM_COMMAND, 34056, 0);
  // 34056 sends the preset last clicked, but the login is checked at that moment too, so the count
  // stays at 1.
  EXPECT_EQ(1u, entries.size());
}

TEST(ZstOrderTips, TextsBySideAndStateWithTheAccountMasked) {
  zst_order o{0, 10 * 3600 + 5 * 60, 10.3f, 0, 500};
  std::strcpy(o.account, "12345678901");
  std::strcpy(o.contract, "C9");
  const std::string t = OrderTipText(o, 1, 2);
  // A result of 0 from find means that the text starts with this part; the hint about the double
  // click follows it. 500 can be cancelled because 500 were ordered and none filled.
  EXPECT_EQ(0u, t.find("委托[买入]\r\n成交状态: 未成交 \r\n资金帐号: *******8901\r\n合 同 号: C9\r\n委托时间: 10:05\r\n"
                       "委托价格: 10.30\r\n委托数量: 500\r\n成交数量: 0\r\n可撤数量: 500"));
  EXPECT_EQ(std::string::npos, t.find("12345678901"));
  EXPECT_NE(std::string::npos, t.find("双击可提交撤单"));
  o.side = 1;
  o.filled = 500;
  o.fillPrice = 10.31f;
  // State 3 is a complete fill: the tip gains the fill price and loses the hint, as nothing is
  // left to cancel.
  const std::string f = OrderTipText(o, 3, 2);
  EXPECT_EQ(0u, f.find("委托[卖出]\r\n成交状态: 全部成交\r\n"));
  EXPECT_NE(std::string::npos, f.find("成交价格: 10.31"));
  EXPECT_EQ(std::string::npos, f.find("双击"));
  o.side = 2;
  EXPECT_EQ("信息未知", OrderTipText(o, 1, 2));
  // The last four characters stay readable, so an account of four is shown whole, while six
  // characters get two stars.
  EXPECT_EQ("1234", MaskAccount("1234"));
  EXPECT_EQ("**2345", MaskAccount("012345"));
  zst_preset p{1, 9.5f, 200};
  EXPECT_EQ("预埋单[卖出]\r\n委托价格: 9.50\r\n卖出数量: 200\r\n\r\n双击可发送预埋单", PresetTipText(p, 2));
}

TEST(ZstMineTips, NineTitlesOrMoreEndWithDots) {
  std::vector<ext_info_title> t(12);
  for (int i = 0; i < 12; ++i) std::snprintf(t[(size_t)i].text, sizeof t[(size_t)i].text, "T%d", i);
  // The last two arguments are the first title and the number of titles, so 2 and 2 give T2 and
  // T3.
  EXPECT_EQ("实时信息地雷(双击标记或按16进入查看)\nT2\r\nT3", MineTipText(t.data(), 12, 2, 2));
  const std::string many = MineTipText(t.data(), 12, 0, 12);
  // At most eight titles are listed, T0 to T7, and a row of dots stands for the other four.
  EXPECT_NE(std::string::npos, many.find("T7\r\n........"));
  EXPECT_EQ(std::string::npos, many.find("T8"));
}

}  // namespace
