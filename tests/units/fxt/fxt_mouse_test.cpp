// The analysis chart with synthetic mouse input and its overlays: time-axis
// zoom, box zoom, pan mode, picking and dragging a formula (to a window, to
// the time axis, refused beyond the window records), the splitters, the
// one-window double click, the context menus against a recording host, and
// overlays chosen, automatic and remembered with their palette colours.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <unistd.h>
#include <algorithm>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "pages/unit_host_view.h"
#include "platform/core/msgbox.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window.h"
#include "res/menus.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/support/mem_dc.h"
#include "tests/units/fxt/chart_market.h"
#include "controls/switch_ex.h"
#include "units/fxt/point_info_dlg.h"
#include "units/fxt/fxt_unit.h"

namespace {

// Keeps the low word of wParam for each WM_COMMAND, which holds the command id, and still passes
// the message on to CWnd. The order of the vector is the order of arrival, so a test can check
// both which menu choices arrived and their sequence.
class RecordingHost : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> commands;
};

// Makes a fixed number of passes over the Qt event queue, so it returns when nothing is waiting. A
// command chosen in a context menu must be checked after this call, not straight after the click.
void Pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Writes n raw records as a day file under g_HomePath. The dates depend on n alone, while shift
// moves the index given to FixtureDayBar: with shift 17 the first date carries bar 17. Files of
// equal length therefore share their dates but differ in their bars, which the overlay tests rely
// on.
void WriteDays(const char* folder, const char* file, int n, int shift) {
  const std::vector<int> dates = kvtest::Weekdays(n);
  std::vector<day_file_record> days;
  for (int i = 0; i < n; ++i) days.push_back(kvtest::FixtureDayBar(dates[(std::size_t)i], i + shift));
  const std::string path = ResolvePath(g_HomePath + "vipdoc\\" + folder + "\\lday\\" + file);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // chart can read the file. Truncating drops what an earlier test left, and binary mode keeps the
  // records byte for byte.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
}

// Sends messages straight to ProcessMsg, with no window shown. Charts hold a plain pointer to the
// host member, so they have to be locals of the test body, which end before the fixture does.
class FxtMouse : public ::testing::Test {
protected:
  // The globals set here outlive a single test and shape the next chart, so they are reset before
  // MakeChart runs. Overlays and window ratios in particular are written by the charts themselves.
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    RegisterProgramMenus();
    g_Online = 0;
    g_AdjustMode = 0;
    g_BarStyle = 0;
    g_AutoOverlay[0] = 0;
    g_FxtOverlays = fxt_overlay_settings();
    g_FxtWindowRatios[0] = 0;
    WriteDays("sz", "sz000001.day", 300, 17);
    WriteDays("sz", "sz399001.day", 300, 5);
    WriteDays("sh", "sh999999.day", 300, 9);
    // Stands in for message boxes, so no test blocks on one. The low four bits of the type select
    // the buttons: MB_YESNO with a question icon is 0x24, and 0x24 & 0xF leaves 4, MB_YESNO. Such
    // a box gets the answer member, others IDOK.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT type) {
      boxes.push_back(t);
      return (type & 0xF) == MB_YESNO ? answer : IDOK;
    });
  }
  // The message box callback captures this fixture, and the stock choosers set by the tests may
  // capture locals by reference. Both must be removed before another test runs, or they would be
  // called with dead objects.
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    PageServices().selectStock = nullptr;
    g_AutoOverlay[0] = 0;
    g_FxtOverlays = fxt_overlay_settings();
    g_FxtWindowRatios[0] = 0;
  }
  // Brings a chart to the state the tests start from: size, security and period are set before the
  // request that loads the bars, and the layout comes last because it needs them. The default 800
  // by 500 is repeated as plain numbers in the tests, so changing it here shifts their mouse
  // positions.
  std::unique_ptr<CFxtUnit> MakeChart(const char* code = "600000", int m = 1, int w = 800, int h = 500) {
    unit_create_info ci;
    ci.unitType = FXT_UNIT;
    ci.unitIndex = 1;
    ci.owner = &host;
    auto c = std::make_unique<CFxtUnit>(&ci);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock(code, m), 0);
    c->SetPeriod(4, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    Layout(*c);
    return c;
  }
  // Brings the geometry up to date without a paint. Call it again after anything that changes the
  // windows and before reading frames or bar positions, which would otherwise be those of the
  // former layout.
  static void Layout(CFxtUnit& c) {
    c.LayoutWindows();
    c.LayoutBars(1, 0);
    c.ComputeAllAxisTicks();
  }
  // The key and button state travels in wParam and the position in the two 16-bit halves of
  // lParam. Flags default to 0, so a drag has to pass MK_LBUTTON with its moves.
  static void Mouse(CFxtUnit& c, UINT msg, int x, int y, WPARAM flags = 0) {
    c.ProcessMsg(msg, flags, MAKELPARAM(x, y));
  }
  // XToShownBar counts from the left edge, so the first shown bar is added to get an index into
  // all bars. The result fits the current range only; take it before a gesture that zooms or
  // scrolls.
  static int Bar(CFxtUnit& c, int x) { return c.m_firstShown + c.XToShownBar(x); }
  // Gives the lowest slot with exactly this name, or -1. Several overlays share the name OVERLAPK,
  // so with more than one present this finds just the first. Check the result before using it as
  // an index.
  static int FindSlot(CFxtUnit& c, int w, const char* name) {
    for (int s = 0; s < c.Window(w).slotCount; ++s)
      if (std::strcmp(c.Window(w).slot[s]->name, name) == 0) return s;
    return -1;
  }
  // A point on the first output of the window's first indicator.
  POINT OnLine(CFxtUnit& c, int w) {
    // The window must hold at least one formula. The search starts five bars in from the right
    // edge and walks left to the first value that exists, as a missing value has no point on the
    // line. If none is found the result is (0, 0).
    formula_instance* f = c.Window(w).slot[0];
    for (int i = c.m_lastShown - 5; i > c.m_firstShown; --i) {
      const float v = f->outputs[0][i];
      if (IsZeltarMissing(v)) continue;
      return POINT{c.m_barX[i], c.ValueToY(w, v, 0)};
    }
    return POINT{0, 0};
  }
  RecordingHost host;
  std::vector<std::string> boxes;
  // A question is declined unless a test sets IDYES. Each test gets a new fixture, so a changed
  // answer does not carry over.
  int answer = IDNO;
  // The same 300 bars as the day files written in SetUp, so bar i of an overlay can be compared
  // with bar i of the chart.
  kvtest::ChartMarket market{300};
};

// ---- time axis, box, pan -------------------------------------------------------------

TEST_F(FxtMouse, TimeAxisDragZoomsAndKeepsTwentyBars) {
  auto c = MakeChart();
  // 492, eight pixels above the bottom edge and so inside the time axis.
  const int band = 500 - 8;
  const int before = c->m_wantedBars;
  // Pressed near the newest bar: dragging right shows more bars, left fewer.
  Mouse(*c, WM_LBUTTONDOWN, 700, band);
  // Small steps imitate a real drag: 703, 706 and so on up to 739.
  for (int x = 703; x <= 740; x += 3) Mouse(*c, WM_MOUSEMOVE, x, band, MK_LBUTTON);
  EXPECT_GT(c->m_wantedBars, before);
  // 740 - 2 is 246 steps of 3, so the last move lands exactly on x = 2, where the button is
  // released.
  for (int x = 740; x >= 2; x -= 3) Mouse(*c, WM_MOUSEMOVE, x, band, MK_LBUTTON);
  Mouse(*c, WM_LBUTTONUP, 2, band);
  EXPECT_EQ(c->m_wantedBars, 20);
  // The wanted count stops at exactly 20, but the bars that are really shown may be up to three
  // fewer, hence the looser bound.
  EXPECT_GE(c->m_shownBars, 17);
}

TEST_F(FxtMouse, BoxZoomShowsTheBoxedBars) {
  auto c = MakeChart();
  // Six pixels below the plot area there is still window 0 but no object. The press must hit
  // nothing, since on a line it would pick the formula instead of starting a box.
  const int y = c->Window(0).plot.bottom + 6;
  ASSERT_EQ(c->HitTestObject(200, y), 0);
  // Offsets 20 and 31 span twelve bars, both ends included.
  const int x1 = c->m_barX[c->m_firstShown + 20], x2 = c->m_barX[c->m_firstShown + 31];
  // Taken before any gesture, because the zoom changes the first shown bar and the bar positions
  // these are derived from.
  const int b1 = Bar(*c, x1), b2 = Bar(*c, x2);
  // Right to left: nothing.
  const int first = c->m_firstShown, last = c->m_lastShown;
  Mouse(*c, WM_LBUTTONDOWN, x2, y);
  Mouse(*c, WM_MOUSEMOVE, x1, y + 3, MK_LBUTTON);
  Mouse(*c, WM_LBUTTONUP, x1, y + 3);
  EXPECT_EQ(c->m_firstShown, first);
  EXPECT_EQ(c->m_lastShown, last);
  // Four bars: nothing.
  const int x4 = c->m_barX[c->m_firstShown + 23];
  Mouse(*c, WM_LBUTTONDOWN, x1, y);
  Mouse(*c, WM_LBUTTONUP, x4, y + 3);
  EXPECT_EQ(c->m_firstShown, first);
  // Left to right over twelve bars: they fill the chart, one bar earlier.
  Mouse(*c, WM_LBUTTONDOWN, x1, y);
  Mouse(*c, WM_MOUSEMOVE, x2, y + 3, MK_LBUTTON);
  Mouse(*c, WM_LBUTTONUP, x2, y + 3);
  // The box keeps its width but sits one bar to the left. With b1 = 220 and b2 = 231 the chart
  // shows 219 to 230, which is 231 - 220 + 1 = 12 bars.
  EXPECT_EQ(c->m_firstShown, b1 - 1);
  EXPECT_EQ(c->m_lastShown, b2 - 1);
  EXPECT_EQ(c->m_shownBars, b2 - b1 + 1);
}

TEST_F(FxtMouse, BoxToTheLastBarShowsFourMoreBefore) {
  auto c = MakeChart();
  const int y = c->Window(0).plot.bottom + 6;
  // Ten bars counting the last one. The release one pixel beyond that bar's position makes the box
  // reach the end of the data.
  const int b1 = c->m_lastShown - 9;
  Mouse(*c, WM_LBUTTONDOWN, c->m_barX[b1], y);
  Mouse(*c, WM_LBUTTONUP, c->m_barX[c->m_lastShown] + 1, y + 2);
  EXPECT_EQ(c->m_lastShown, c->BarCount() - 1);
  // No shift by one bar here, unlike a box inside the data. If the last bar is 299, b1 is 290 and
  // the chart shows 286 to 299, fourteen bars.
  EXPECT_EQ(c->m_firstShown, b1 - 4);
}

TEST_F(FxtMouse, PanModeDragsTheBars) {
  auto c = MakeChart();
  // The command is a toggle: sent once it turns pan mode on, and the same command at the end of
  // the test turns it off.
  c->ProcessMsg(WM_COMMAND, 33263, 0);
  ASSERT_EQ(c->m_ms.panMode & 1, 1);
  // Scrolls first and reads the range afterwards; the indexes and positions below belong to the
  // scrolled chart.
  c->ScrollBars(-50, 1);
  const int first = c->m_firstShown;
  const int y = c->Window(0).plot.top + 40;
  const int xa = c->m_barX[c->m_firstShown + 30], xb = c->m_barX[c->m_firstShown + 40];
  const double top = c->Window(0).shownMax;
  Mouse(*c, WM_LBUTTONDOWN, xa, y);
  Mouse(*c, WM_MOUSEMOVE, xb, y + 20, MK_LBUTTON);
  // The pointer moved ten bars to the right and the bars go with it, so older ones enter on the
  // left: a first bar of 100 becomes 90.
  EXPECT_EQ(c->m_firstShown, first - 10);
  EXPECT_GT(c->Window(0).shownMax, top);   // the picture follows the pointer down
  Mouse(*c, WM_LBUTTONUP, xb, y + 20);
  // The whole field is compared, not just bit 0 as above, so nothing of the finished drag may
  // remain in the other bits.
  EXPECT_EQ(c->m_ms.panMode, 1);
  c->ProcessMsg(WM_COMMAND, 33263, 0);
  EXPECT_EQ(c->m_ms.panMode, 0);
}

// ---- picking and dragging -----------------------------------------------------------

TEST_F(FxtMouse, FormulaDraggedToAnotherWindowMovesOrCopies) {
  auto c = MakeChart();
  // The starting arrangement behind the drag tests: the main window is 0, VOL is in window 1 and
  // MACD in window 2.
  ASSERT_EQ(c->WindowCount(), 3);
  POINT p = OnLine(*c, 2);
  Mouse(*c, WM_LBUTTONDOWN, p.x, p.y);
  ASSERT_TRUE(c->m_pick.active);
  EXPECT_EQ(c->m_pick.window, 2);
  EXPECT_EQ(c->m_pick.kind, FXT_KIND_INDEX);
  const int y1 = (c->Window(1).frame.top + c->Window(1).frame.bottom) / 2;
  // With Ctrl held the formula is copied.
  Mouse(*c, WM_MOUSEMOVE, p.x, y1, MK_LBUTTON | MK_CONTROL);
  Mouse(*c, WM_LBUTTONUP, p.x, y1);
  EXPECT_EQ(c->WindowCount(), 3);
  // Slot 0 still belongs to the window's own VOL, so the copy must come after it.
  EXPECT_GE(FindSlot(*c, 1, "MACD"), 1);
  EXPECT_EQ(FindSlot(*c, 2, "MACD"), 0);
  // Onto a window that shows it already: nothing.
  p = OnLine(*c, 2);
  Mouse(*c, WM_LBUTTONDOWN, p.x, p.y);
  Mouse(*c, WM_MOUSEMOVE, p.x, y1, MK_LBUTTON);
  Mouse(*c, WM_LBUTTONUP, p.x, y1);
  EXPECT_EQ(c->WindowCount(), 3);
  // Without Ctrl this would be a move, yet MACD must stay in its window because the target already
  // has it.
  EXPECT_EQ(FindSlot(*c, 2, "MACD"), 0);
}

TEST_F(FxtMouse, FormulaDraggedToAnotherWindowLeavesItsOwn) {
  auto c = MakeChart();
  const POINT p = OnLine(*c, 2);
  const int y1 = (c->Window(1).frame.top + c->Window(1).frame.bottom) / 2;
  Mouse(*c, WM_LBUTTONDOWN, p.x, p.y);
  Mouse(*c, WM_MOUSEMOVE, p.x, y1, MK_LBUTTON);
  Mouse(*c, WM_LBUTTONUP, p.x, y1);
  // Window 2 lost its only formula and went.
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_GE(FindSlot(*c, 1, "MACD"), 1);
  formula_instance* macd = c->Window(1).slot[FindSlot(*c, 1, "MACD")];
  // One window shows the formula now. A higher count would mean that the use by the removed window
  // was never given back.
  EXPECT_EQ(macd->uses, 1);
}

TEST_F(FxtMouse, DropOnTheTimeAxisAddsAWindow) {
  auto c = MakeChart();
  const POINT p = OnLine(*c, 1);
  Mouse(*c, WM_LBUTTONDOWN, p.x, p.y);
  ASSERT_EQ(c->m_pick.window, 1);
  // y = 494 lies in the time axis below the last window. Ctrl makes this a copy, so window 1 keeps
  // its VOL.
  Mouse(*c, WM_MOUSEMOVE, p.x, 500 - 6, MK_LBUTTON | MK_CONTROL);
  Mouse(*c, WM_LBUTTONUP, p.x, 500 - 6);
  ASSERT_EQ(c->WindowCount(), 4);
  EXPECT_EQ(FindSlot(*c, 3, "VOL"), 0);   // the dragged indicator comes back below
  EXPECT_EQ(FindSlot(*c, 1, "VOL"), 0);
  EXPECT_GT(c->Window(3).frame.bottom, c->Window(3).frame.top);   // laid out by the repaint
}

TEST_F(FxtMouse, DropBeyondTheWindowRecordsIsRefused) {
  // The chart is made 2400 pixels high to leave room for the largest number of windows, so the
  // line to be dragged can still be hit.
  auto c = MakeChart("600000", 1, 800, 2400);
  // Command 1145 takes the wanted number of windows in wParam. The layout has to follow before any
  // position is read.
  c->ProcessMsg(1145, kFxtMaxWindows, 0);
  Layout(*c);
  ASSERT_EQ(c->WindowCount(), kFxtMaxWindows);
  const POINT p = OnLine(*c, 2);
  Mouse(*c, WM_LBUTTONDOWN, p.x, p.y);
  ASSERT_TRUE(c->m_pick.active);
  Mouse(*c, WM_MOUSEMOVE, p.x, 2400 - 6, MK_LBUTTON | MK_CONTROL);
  Mouse(*c, WM_LBUTTONUP, p.x, 2400 - 6);
  EXPECT_EQ(c->WindowCount(), kFxtMaxWindows);
  // The refused drop must not have emptied a window either, so each one is checked for a formula.
  for (int w = 0; w < kFxtMaxWindows; ++w) EXPECT_GT(c->Window(w).slotCount, 0) << w;
}

TEST_F(FxtMouse, SplitterDragMovesTheBoundary) {
  auto c = MakeChart();
  // The bottom of window 0's frame is the first splitter, the boundary that the press has to hit.
  const int y0 = c->Window(0).frame.bottom;
  Mouse(*c, WM_LBUTTONDOWN, 300, y0);
  ASSERT_EQ(c->m_ms.splitterDrag, 1);
  Mouse(*c, WM_MOUSEMOVE, 300, y0 - 40, MK_LBUTTON);
  Mouse(*c, WM_LBUTTONUP, 300, y0 - 40);
  // m_ratios is indexed by the number of windows, then by the boundary. The value is the
  // boundary's y over the height less 16 pixels: dropped at y = 242 it would be 242 / 484 = 0.5.
  EXPECT_NEAR(c->m_ratios[3][0], double(y0 - 40) / (500 - 16), 1e-9);
  // The drag also updates the global ratios, where the three-window set starts at index 3. They
  // are compared as float, which explains the wider tolerance.
  EXPECT_NEAR(g_FxtWindowRatios[3 * 2 / 2], (float)c->m_ratios[3][0], 1e-6);
  // The second boundary dropped above the first: nothing changes.
  Layout(*c);
  const double r1 = c->m_ratios[3][1];
  const int y1 = c->Window(1).frame.bottom;
  Mouse(*c, WM_LBUTTONDOWN, 300, y1);
  // Twenty pixels above the first boundary, where window 1 would end before it begins. The ratio
  // must stay exactly as it was, hence the comparison without tolerance.
  Mouse(*c, WM_LBUTTONUP, 300, c->Window(0).frame.bottom - 20);
  EXPECT_EQ(c->m_ratios[3][1], r1);
}

TEST_F(FxtMouse, DoubleClickShowsOneIndicatorWindowAndBack) {
  auto c = MakeChart();
  const int y2 = (c->Window(2).frame.top + c->Window(2).frame.bottom) / 2;
  // Set by hand because no single click comes before the double click. The last check expects this
  // number again, although the indicator is shown as window 1 in between.
  c->m_activeWindow = 2;
  Mouse(*c, WM_LBUTTONDBLCLK, 300, y2);
  EXPECT_EQ(c->m_oneWindow, 1);
  ASSERT_EQ(c->WindowCount(), 2);
  EXPECT_EQ(FindSlot(*c, 1, "MACD"), 0);
  // The remaining indicator window has a new frame, which the second double click needs for its
  // position.
  Layout(*c);
  Mouse(*c, WM_LBUTTONDBLCLK, 300, (c->Window(1).frame.top + c->Window(1).frame.bottom) / 2);
  EXPECT_EQ(c->m_oneWindow, 0);
  ASSERT_EQ(c->WindowCount(), 3);
  EXPECT_EQ(FindSlot(*c, 1, "VOL"), 0);
  EXPECT_EQ(FindSlot(*c, 2, "MACD"), 0);
  EXPECT_EQ(c->m_activeWindow, 2);
}

TEST_F(FxtMouse, DoubleClickInTheMainWindowTogglesTheCrossHair) {
  auto c = MakeChart();
  const int y = c->Window(0).plot.bottom + 6;
  Mouse(*c, WM_LBUTTONDBLCLK, 300, y);
  EXPECT_EQ(c->m_mouseOn, 1);
  // The floating data window opened with it and follows the pointer's bar.
  ASSERT_NE(c->m_dataWindow, nullptr);
  Mouse(*c, WM_MOUSEMOVE, c->m_barX[c->m_lastShown - 2], y);
  EXPECT_EQ(c->m_cursorBar, c->m_lastShown - 2);
  // The rows are compared with the global data that the move filled in: row 0 is the time, row 2
  // the opening price.
  EXPECT_EQ(c->m_dataWindow->RowValue(0), g_FxtDataWindow.time);
  EXPECT_EQ(c->m_dataWindow->RowValue(2), g_FxtDataWindow.open);
  Mouse(*c, WM_LBUTTONDBLCLK, 301, y);
  EXPECT_EQ(c->m_mouseOn, 0);
}

// ---- context menus ----------------------------------------------------------------------

TEST_F(FxtMouse, ContextMenusByPlaceWithGreyedCommands) {
  auto c = MakeChart();
  CMenuScript script;
  // One reply for each menu in the order they open: period box, price axis, main window, and
  // window 2 twice. Adding or removing a right-click below means changing this list too.
  script.Cancel().Cancel().Choose(34018).Cancel().Choose(33263);
  const int W = 800, H = 500;
  // The period box under the price axis.
  Mouse(*c, WM_RBUTTONDOWN, W - 10, H - 5);
  Mouse(*c, WM_RBUTTONUP, W - 10, H - 5);
  EXPECT_EQ(c->m_lastMenu, 5);
  // The price axis.
  Mouse(*c, WM_RBUTTONDOWN, W - 10, 100);
  Mouse(*c, WM_RBUTTONUP, W - 10, 100);
  EXPECT_EQ(c->m_lastMenu, 4);
  // The main window away from everything: "<主图>" with the indicator chooser greyed.
  const int y0 = c->Window(0).plot.bottom + 6;
  Mouse(*c, WM_RBUTTONDOWN, 300, y0);
  Mouse(*c, WM_RBUTTONUP, 300, y0);
  EXPECT_EQ(c->m_lastMenu, 1);
  // Window 2 away from its lines: "<任何地方>"; pan mode reaches the host.
  const int y2 = c->Window(2).frame.top + 8;
  Mouse(*c, WM_RBUTTONDOWN, 745, y2);
  Mouse(*c, WM_RBUTTONUP, 745, y2);
  EXPECT_EQ(c->m_lastMenu, 0);
  Mouse(*c, WM_RBUTTONDOWN, 745, y2);
  Mouse(*c, WM_RBUTTONUP, 745, y2);
  ASSERT_EQ(script.Tracked().size(), 5u);
  EXPECT_TRUE(script.Tracked()[0].Has(4206));
  EXPECT_TRUE(script.Tracked()[1].Has(22214));
  EXPECT_TRUE(script.Tracked()[2].IsEnabled(34018));
  EXPECT_TRUE(script.Tracked()[3].IsEnabled(33263));
  Pump();
  // The chosen commands went to the host, in order.
  ASSERT_EQ(host.commands.size(), 2u);
  EXPECT_EQ(host.commands[0], 34018u);
  EXPECT_EQ(host.commands[1], 33263u);
}

TEST_F(FxtMouse, RightBoxOffersTheIntervalMenu) {
  auto c = MakeChart();
  CMenuScript script;
  script.Choose(33256);
  const int y = c->Window(0).plot.bottom + 6;
  const int x1 = c->m_barX[c->m_firstShown + 10], x2 = c->m_barX[c->m_firstShown + 30];
  Mouse(*c, WM_RBUTTONDOWN, x1, y);
  Mouse(*c, WM_MOUSEMOVE, x2, y + 3, MK_RBUTTON);
  Mouse(*c, WM_RBUTTONUP, x2, y + 3);
  EXPECT_EQ(c->m_lastMenu, 3);
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(33256));
  // The chart's interval statistics are built: no longer greyed by the chart.
  EXPECT_EQ(FxtMenuGreyReason(33256), nullptr);
  // The marks are indexes into all bars, not offsets from the left edge.
  EXPECT_EQ(c->m_intervalMark[0], c->m_firstShown + 10);
  EXPECT_EQ(c->m_intervalMark[1], c->m_firstShown + 30);
}

// ---- overlays --------------------------------------------------------------------------

TEST_F(FxtMouse, OverlaysChosenUpToThreeAlignedByDate) {
  auto c = MakeChart();
  int next = market.Stock("000001", 0);
  // Captures next by reference, so assigning to it changes what the chooser returns at the
  // following request.
  PageServices().selectStock = [&](int) { return next; };
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  ASSERT_EQ(c->m_overlayCount, 1);
  const int s = FindSlot(*c, 0, "OVERLAPK");
  // Slot 0 is never an overlay here, so an overlay has to be found behind it.
  ASSERT_GT(s, 0);
  formula_instance* o = c->Window(0).slot[s];
  EXPECT_EQ(o->stock, next);
  // First, middle and last bar are sampled to show that both series run on the same dates.
  for (int i : {0, 150, 299}) EXPECT_EQ(o->barBuffer[(std::size_t)i].date, c->Bars()[i].date);
  EXPECT_EQ(c->m_hasOverlay, 1);
  EXPECT_EQ(boxes.back(), "是否换成百分比坐标 ?");
  // The same security again: not a second time.
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(c->m_overlayCount, 1);
  next = market.Stock("399001", 0);
  // With Yes the question about percentage coordinates switches the axis to mode 3; the first
  // overlay was added with No.
  answer = IDYES;
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(c->m_axisMode, 3);
  next = market.Stock("999999", 1);
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(c->m_overlayCount, 3);
  // A fourth is refused before the chooser opens.
  next = market.Stock("510050", 1);
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(c->m_overlayCount, 3);
  EXPECT_EQ(boxes.back(), "最多只能叠加三只品种!");
  // The palette colours 6, 7 and 8 for the three overlays, the same on every repaint.
  for (int round = 0; round < 2; ++round) {
    kvtest::MemDC mem(800, 500, RGB(1, 2, 3));
    {
      // Directs the paint into the bitmap. The inner block ends the scope before the pixels are
      // read.
      CUnitPaintScope scope(&mem.dc);
      c->ProcessMsg(WM_PAINT, 0, 0);
    }
    EXPECT_EQ(c->m_overlayPen, 29);
    EXPECT_EQ(c->m_overlayBrush, 18);
    const RECT f = c->Window(0).frame;
    int n6 = 0, n7 = 0, n8 = 0;
    for (int y = f.top + 1; y < f.bottom; ++y)
      for (int x = f.left + 1; x < f.right; ++x) {
        const COLORREF p = mem.at(x, y);
        // A comparison counts as 0 or 1, so each sum is the number of pixels in that exact colour.
        n6 += p == CDrawKit::kPalette[6];
        n7 += p == CDrawKit::kPalette[7];
        n8 += p == CDrawKit::kPalette[8];
      }
    EXPECT_GT(n6, 50) << round;
    EXPECT_GT(n7, 50) << round;
    EXPECT_GT(n8, 50) << round;
  }
  // The right-click on an overlaid bar offers "<删除叠加画线>".
  formula_instance* o3 = c->Window(0).slot[FindSlot(*c, 0, "OVERLAPK")];
  const int i = c->m_lastShown - 3;
  const int sl = FindSlot(*c, 0, "OVERLAPK");
  // The y positions are asked for with the overlay's own slot, as ValueToY takes the slot into
  // account. Halfway between high and low lies on the bar, but the main bars can cover the same
  // place, so two classes are accepted.
  const int yh = c->ValueToY(0, o3->barBuffer[(std::size_t)i].high, sl), yl = c->ValueToY(0, o3->barBuffer[(std::size_t)i].low, sl);
  EXPECT_EQ(c->ClassifyPoint(c->m_barX[i], (yh + yl) / 2) == 7 || c->ClassifyPoint(c->m_barX[i], (yh + yl) / 2) == 1, true);
  // "删除叠加品种": every overlay goes and the list is emptied.
  c->ProcessMsg(UM_UNIT_CLEAR_OVERLAYS, 0, 0);
  EXPECT_EQ(c->m_overlayCount, 0);
  EXPECT_EQ(FindSlot(*c, 0, "OVERLAPK"), -1);
  // Removing the overlays also takes the axis from percentage mode back to 0.
  EXPECT_EQ(c->m_axisMode, 0);
}

TEST_F(FxtMouse, OverlaysRefusedInMinutePeriods) {
  auto c = MakeChart();
  // The chooser offers a valid security, so the refusal can come only from the period.
  PageServices().selectStock = [&](int) { return market.Stock("000001", 0); };
  c->m_period = 0;
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(c->m_overlayCount, 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "当前周期不支持叠加!");
}

TEST_F(FxtMouse, AutomaticOverlayOfTheMarketIndex) {
  // Must be set before the chart is made, because the automatic overlay is added while its bars
  // load. Value 1 asks for the market index: 999999 for the Shanghai stock, 399001 for the
  // Shenzhen one.
  g_AutoOverlay[0] = 1;
  auto sh = MakeChart("600000", 1);
  int s = FindSlot(*sh, 0, "OVERLAPK");
  ASSERT_GT(s, 0);
  EXPECT_EQ(sh->Window(0).slot[s]->stock, market.Stock("999999", 1));
  // Another load of the same security keeps the overlay as it is.
  formula_instance* before = sh->Window(0).slot[s];
  sh->OnBarsLoaded();
  // Compares the pointers: the very same instance must survive the second load, not an equal one
  // built anew.
  EXPECT_EQ(sh->Window(0).slot[FindSlot(*sh, 0, "OVERLAPK")], before);
  EXPECT_EQ(sh->m_overlayCount, 1);
  auto sz = MakeChart("000001", 0);
  s = FindSlot(*sz, 0, "OVERLAPK");
  ASSERT_GT(s, 0);
  EXPECT_EQ(sz->Window(0).slot[s]->stock, market.Stock("399001", 0));
  // A chosen overlay first asks to drop the automatic ones: No keeps them.
  PageServices().selectStock = [&](int) { return market.Stock("000001", 0); };
  sh->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(boxes.back(), "是否删除自动叠加的股票?");
  EXPECT_EQ(sh->m_overlayCount, 1);
  EXPECT_EQ(g_AutoOverlay[0], 1);
  answer = IDYES;
  sh->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  EXPECT_EQ(g_AutoOverlay[0], 0);
  // Still one overlay, but the chosen security has replaced the index, and the automatic setting
  // is switched off for later charts as well.
  ASSERT_EQ(sh->m_overlayCount, 1);
  EXPECT_EQ(sh->Window(0).slot[FindSlot(*sh, 0, "OVERLAPK")]->stock, market.Stock("000001", 0));
  answer = IDNO;
  // The warrant bit on a stock that is no warrant adds nothing.
  g_AutoOverlay[0] = 2;
  auto plain = MakeChart("600000", 1);
  EXPECT_EQ(plain->m_overlayCount, 0);
}

TEST_F(FxtMouse, RememberedOverlaysGoToTheNextChart) {
  PageServices().selectStock = [&](int) { return market.Stock("000001", 0); };
  {
    // The inner block destroys the first chart, so what is checked afterwards can come only from
    // the global settings.
    auto c = MakeChart();
    c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
    ASSERT_EQ(c->m_overlayCount, 1);
  }
  ASSERT_EQ(g_FxtOverlays.count, 1);
  EXPECT_STREQ(g_FxtOverlays.codes[0], "000001");
  // No overlay message is sent to this chart; it has to add the remembered one by itself.
  auto next = MakeChart();
  EXPECT_EQ(next->m_overlayCount, 1);
  EXPECT_GT(FindSlot(*next, 0, "OVERLAPK"), 0);
}

}  // namespace

namespace {

TEST_F(FxtMouse, DeleteRemovesThePickedIndicator) {
  auto c = MakeChart();
  const POINT p = OnLine(*c, 2);
  Mouse(*c, WM_LBUTTONDOWN, p.x, p.y);
  // A press and release without a move selects the formula and leaves it selected, which is what
  // the Delete key acts on.
  Mouse(*c, WM_LBUTTONUP, p.x, p.y);
  ASSERT_TRUE(c->m_pick.active);
  // Read before the deletion, since the slot no longer holds this formula afterwards.
  const int number = c->Window(2).slot[0]->number;
  c->ProcessMsg(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(c->WindowCount(), 2);
  EXPECT_FALSE(c->m_pick.active);
  // It went into the ring of removed indicators: the next new window brings it back.
  EXPECT_EQ(c->m_removedRing[(c->m_removedPos + 15) % 16], number);
  c->ProcessMsg(1145, 3, 0);
  EXPECT_EQ(c->Window(2).slot[0]->number, number);
}

}  // namespace

namespace {

TEST_F(FxtMouse, BoxRubberBandIsDrawnInvertedAndTakenAway) {
  auto c = MakeChart();
  kvtest::MemDC mem(800, 500, RGB(10, 20, 30));
  // Stays open to the end of the test, because the mouse messages draw the band outside WM_PAINT
  // and must reach the same bitmap.
  CUnitPaintScope scope(&mem.dc);
  c->ProcessMsg(WM_PAINT, 0, 0);
  const int y = c->Window(0).plot.bottom + 6;
  const int x2 = c->m_barX[c->m_firstShown + 40], x1 = c->m_barX[c->m_firstShown + 10];
  Mouse(*c, WM_LBUTTONDOWN, x2, y);
  // A point halfway along the band's horizontal edge at the pointer's height, away from the
  // corners.
  const int edgeX = (x1 + x2) / 2, edgeY = y - 60;
  const COLORREF before = mem.at(edgeX, edgeY);
  Mouse(*c, WM_MOUSEMOVE, x1, edgeY, MK_LBUTTON);
  // Inverting flips all 24 colour bits, so the background (10, 20, 30) would become (245, 235,
  // 225). A second inversion brings back the old pixel, and that is how the band can go without a
  // repaint.
  EXPECT_EQ(mem.at(edgeX, edgeY), (~before) & 0xFFFFFF);
  Mouse(*c, WM_LBUTTONUP, x1, edgeY);   // right to left: no zoom, the band goes
  EXPECT_EQ(mem.at(edgeX, edgeY), before);
}

TEST_F(FxtMouse, TabBarUnderTheChartWithItsItems) {
  g_FxtShowTab = 1;
  // SetUp does not cover these globals, so the test saves them and puts them back itself.
  const int savedCount = g_OftenUseZbCount;
  g_OftenUseZbCount = 2;
  const std::string s0 = g_OftenUseZb[0], s1 = g_OftenUseZb[1];
  g_OftenUseZb[0] = "MACD";
  g_OftenUseZb[1] = "KDJ";
  {
    auto c = MakeChart();
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 480));
    c->ProcessMsg(WM_PAINT, 0, 0);
    ASSERT_NE(c->m_tabBar, nullptr);
    // Two indicators are configured but three items expected: the bar puts one of its own first,
    // so MACD is item 1.
    EXPECT_EQ(c->m_tabBar->GetItemCount(), 3);
    EXPECT_EQ(c->m_tabBar->GetItemText(1), "MACD");
    RECT r;
    c->m_tabBar->GetClientRect(&r);
    EXPECT_EQ(r.right - r.left, 800 - 60);
    EXPECT_EQ(r.bottom - r.top, 18);
  }
  g_FxtShowTab = 0;
  g_OftenUseZbCount = savedCount;
  g_OftenUseZb[0] = s0;
  g_OftenUseZb[1] = s1;
}

}  // namespace

namespace {

TEST_F(FxtMouse, HoverOverAMarkFillsTheTooltip) {
  auto c = MakeChart();
  const int i = c->m_lastShown - 6;
  gbbq_record r{};
  r.kind = 1;
  r.date = c->Bars()[i].date;
  r.v1 = 3;
  gbbq_record r2 = r;
  r2.kind = 11;
  r2.v3 = 2;
  // Two records of different kinds on one date, so a single mark has to produce two sections in
  // the tip.
  c->m_gbbq = {r, r2};
  formula_instance* g = nullptr;
  // Searched by kind, not by name, because the slot position is not fixed.
  for (int s = 0; s < c->Window(0).slotCount; ++s)
    if (c->Window(0).slot[s]->kind == FXT_KIND_GBBQ) g = c->Window(0).slot[s];
  ASSERT_TRUE(g);
  // The outputs are written by hand to place a mark on bar i, whatever the formula calculated for
  // it.
  g->outputs[0][i] = 1;
  g->outputs[1][i] = 0;
  Mouse(*c, WM_MOUSEMOVE, c->m_barX[i], c->Window(0).plot.bottom + 5);   // clear of the splitter
  // rfind limited to position 0 is a test for the beginning of the text. The blank line checked
  // next separates the two records.
  EXPECT_EQ(c->m_shownTip.rfind("权息资料变动\n除权,除息:", 0), 0u);
  EXPECT_NE(c->m_shownTip.find("\n\n流通股扩股:"), std::string::npos);
  EXPECT_EQ(c->m_shownTip.find('\r'), std::string::npos);
  // Away from the marks the tip empties.
  Mouse(*c, WM_MOUSEMOVE, 745, c->Window(2).frame.top + 8);
  EXPECT_EQ(c->m_shownTip, "");
}

}  // namespace

namespace {

TEST_F(FxtMouse, ExportWithAnOverlayCarriesItsPriceColumns) {
  auto c = MakeChart();
  PageServices().selectStock = [&](int) { return market.Stock("000001", 0); };
  c->ProcessMsg(UM_FXT_ADD_OVERLAY, 0, 0);
  ASSERT_EQ(c->m_overlayCount, 1);
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  const std::string path = std::filesystem::temp_directory_path() / ("fxt_overlay_export_" + std::to_string(::getpid()) + ".txt");
  ASSERT_EQ(c->ExportText(path.c_str()), 1);
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Deleted before the checks, so a failing one leaves nothing behind.
  std::filesystem::remove(path);
  auto line = [&](int n) {
    std::size_t p = 0;
    for (int k = 0; k < n; ++k) p = all.find("\r\n", p) + 2;
    return all.substr(p, all.find("\r\n", p) - p);
  };
  auto tabs = [](const std::string& l) { return (int)std::count(l.begin(), l.end(), '\t'); };
  // The header names the K-line's five columns once; each row carries the
  // main bar's and the overlay's five.
  EXPECT_EQ(tabs(line(3 + 150)), tabs(line(2)) + 5);
  const formula_instance* o = c->Window(0).slot[FindSlot(*c, 0, "OVERLAPK")];
  const std::string row = line(3 + 150);
  char mainOpen[32], overlayOpen[32];
  // The tabs on both sides make the text match a whole column and not part of a longer number.
  std::snprintf(mainOpen, sizeof mainOpen, "\t%8.3f\t", (double)c->Bars()[150].open);
  std::snprintf(overlayOpen, sizeof overlayOpen, "\t%8.3f\t", (double)o->barBuffer[150].open);
  EXPECT_EQ(row.find(mainOpen), 11u);   // right after the date column
  // Starts behind the main bar's opening price at 11, so that column cannot be taken for the
  // overlay's even if both prices are equal.
  EXPECT_NE(row.find(overlayOpen, 12), std::string::npos);
}

}  // namespace

namespace {

// The chart on the standard analysis page: a command chosen in its context
// menu goes to the page, which relays it to the chart.
TEST_F(FxtMouse, ContextMenuCommandReachesTheChartThroughItsPage) {
  // The unit type has to be registered before BuildPage, which creates the chart from it.
  RegisterFxtUnit();
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  auto view = std::make_unique<CComView>();
  view->resize(1000, 600);
  view->Create("组合图", WS_CHILD, RECT{0, 0, 1000, 600}, nullptr, 1);
  view->OnInitialUpdate();
  view->SetPageCode(0x20101, 0, 0);
  view->BuildPage(0);
  int slot = -1;
  // The unit list ends at the first empty entry. The type is compared here, which makes the cast
  // to CFxtUnit below valid.
  for (int i = 0; i < kMaxUnits && view->table.units[i]; ++i)
    if (view->table.unitTypes[i] == FXT_UNIT) slot = i;
  ASSERT_GE(slot, 0);
  auto* chart = static_cast<CFxtUnit*>(view->table.units[slot]);
  chart->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  ASSERT_GT(chart->BarCount(), 0);
  ASSERT_EQ(chart->m_period, 4);
  const RECT r = view->table.unitRects[slot];
  // The period box at the chart's bottom right: "<周期>", choose 周线.
  CMenuScript script;
  script.Choose(4207);
  // Page coordinates, taken from the chart's rectangle, because the clicks go to the view and not
  // to the chart. The offsets of 10 and 5 pixels are those of the period box in the menu test.
  const LPARAM at = MAKELPARAM(r.right - 10, r.bottom - 5);
  view->SendMessage(WM_RBUTTONDOWN, 0, at);
  view->SendMessage(WM_RBUTTONUP, 0, at);
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].IsEnabled(4207));
  // The command travels through the event queue, so the period changes from 4 to 5 only once the
  // events have been handled.
  Pump();
  EXPECT_EQ(chart->m_period, 5);
}

}  // namespace
