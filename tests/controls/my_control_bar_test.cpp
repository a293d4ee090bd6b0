// The resizable control bar: splitter drags and their limits, a lost capture,
// the size commands (and their minimum), full size and the float toggle, the
// buttons of a floating bar; and the shared hot edge of the icon buttons.
#include "controls/my_control_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// Drives a resizable control bar inside a plain frame window and checks the sizes, buttons and
// dock sides it ends up with. The fixture answers the bar's questions about frame and screen size
// from its own fields and counts layout requests, so a test sets up a situation by assigning those
// fields and then sending mouse or command messages. Dock has to come before a drag, since it
// gives the window the shape that the splitter position is computed from. The last test needs no
// bar and covers the hot edge shared by the icon buttons.
class Frame : public CWnd {};

class ControlBar : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1000, 700}, nullptr));
    bar.SetButtonOptions(TRUE, TRUE);
    // The callbacks read the fixture's fields when called, so assigning client or screen in the
    // middle of a test changes what the bar sees at its next command.
    bar.frameClientSize = [this] { return client; };
    bar.screenSize = [this] { return screen; };
    bar.onRecalcLayout = [this] { ++layouts; };
    // The docked width of 200 and height of 160 are the baselines of the later numbers, such as
    // 210 after a drag of 50.
    ASSERT_TRUE(bar.Create(&frame, 245, "辅助区", 200, 160, WS_CHILD | WS_VISIBLE));
    bar.SetDefaultDockedHeight(160);
  }
  // The window is placed at its stored docked size, so calling this again after a drag brings the
  // window in line with the size the drag left.
  void Dock(int side) {
    bar.SetDockSide(side);
    if (side == CMyControlBar::kDockBottom || side == CMyControlBar::kDockTop)
      bar.MoveWindow(0, 400, 1000, bar.GetDockedSize());
    else
      bar.MoveWindow(0, 24, bar.GetDockedWidth(), 600);
  }
  // Drags pass negative coordinates such as -5000, which MAKELPARAM packs into 16 bits, so they
  // arrive intact only if the words are read back as signed. The release carries no button flag
  // because the button is already up.
  void Mouse(UINT message, int x, int y) {
    bar.SendMessage(message, message == WM_LBUTTONUP ? (WPARAM)0 : (WPARAM)MK_LBUTTON, MAKELPARAM(x, y));
  }
  void Command(UINT id) { bar.SendMessage(WM_COMMAND, id, 0); }
  // Drags the splitter by (dx, dy) from its centre.
  void Drag(int dx, int dy) {
    const RECT s = bar.GetSplitterRect();
    const int x = (s.left + s.right) / 2, y = (s.top + s.bottom) / 2;
    Mouse(WM_LBUTTONDOWN, x, y);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(bar.IsTracking());
    // The halfway move shows that the size follows the distance from the press: moves of -25 and
    // then -50 must add 50, not 75.
    Mouse(WM_MOUSEMOVE, x + dx / 2, y + dy / 2);
    Mouse(WM_MOUSEMOVE, x + dx, y + dy);
    Mouse(WM_LBUTTONUP, x + dx, y + dy);
    EXPECT_FALSE(bar.IsTracking());
  }

  // The frame is declared before the bar, so the bar is destroyed first, while its parent still
  // exists.
  Frame frame;
  CMyControlBar bar;
  SIZE client{1000, 700};
  SIZE screen{1024, 768};
  int layouts = 0;
};

}  // namespace

TEST_F(ControlBar, SplitterFacesTheFrameCentre) {
  struct Case {
    int side;
    RECT inset;   // left, top, right, bottom insets of the inner area
  } cases[] = {{CMyControlBar::kDockTop, {1, 1, 1, 4}},
               {CMyControlBar::kDockLeft, {1, 1, 4, 1}},
               {CMyControlBar::kDockRight, {4, 1, 1, 1}},
               {CMyControlBar::kDockBottom, {1, 4, 1, 1}},
               {CMyControlBar::kFloating, {1, 1, 1, 1}}};
  // The window is 300 by 200, so the far insets are taken from those numbers: docked at the top,
  // the inner area ends at 196 and leaves 4 for the splitter.
  bar.MoveWindow(0, 0, 300, 200);
  for (const Case& c : cases) {
    bar.SetDockSide(c.side);
    const RECT in = bar.GetInnerRect();
    EXPECT_EQ(in.left, c.inset.left) << c.side;
    EXPECT_EQ(in.top, c.inset.top) << c.side;
    EXPECT_EQ(300 - in.right, c.inset.right) << c.side;
    EXPECT_EQ(200 - in.bottom, c.inset.bottom) << c.side;
    const RECT s = bar.GetSplitterRect();
    EXPECT_EQ(IsRectEmpty(&s) != 0, c.side == CMyControlBar::kFloating) << c.side;
  }
}

TEST_F(ControlBar, DraggingTheSplitterOfABottomBar) {
  Dock(CMyControlBar::kDockBottom);
  // The splitter is on the upper edge of a bottom bar, so moving up enlarges it: 160 + 50 = 210.
  Drag(0, -50);
  EXPECT_EQ(bar.GetDockedSize(), 210);
  // The event loop runs before the count is read, so a layout request deferred to it is counted
  // too.
  QCoreApplication::processEvents();
  EXPECT_GE(layouts, 1);
  Dock(CMyControlBar::kDockBottom);
  // Moving down by 400 would make the height negative; it stops at the minimum of 32.
  Drag(0, 400);
  EXPECT_EQ(bar.GetDockedSize(), 32);
  // Never more than the old size plus the frame's client height.
  bar.SetDockedSize(200, 100);
  Dock(CMyControlBar::kDockBottom);
  Drag(0, -5000);
  EXPECT_EQ(bar.GetDockedSize(), 100 + 700);
}

TEST_F(ControlBar, DraggingTheSplitterOfALeftBar) {
  Dock(CMyControlBar::kDockLeft);
  // The splitter of a left bar is on its right edge, so moving right widens it: 200 + 40 = 240.
  Drag(40, 0);
  EXPECT_EQ(bar.GetDockedWidth(), 240);
  Dock(CMyControlBar::kDockLeft);
  Drag(-1000, 0);
  EXPECT_EQ(bar.GetDockedWidth(), 32);
}

TEST_F(ControlBar, LosingTheCaptureKeepsTheSize) {
  Dock(CMyControlBar::kDockBottom);
  const RECT s = bar.GetSplitterRect();
  Mouse(WM_LBUTTONDOWN, 10, (s.top + s.bottom) / 2);
  // Released here, the drag would have added more than 80 to the height; the capture is taken away
  // first, so the 160 must survive.
  Mouse(WM_MOUSEMOVE, 10, -80);
  ASSERT_TRUE(bar.IsTracking());
  CWnd other;
  ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &frame));
  other.SetCapture();
  EXPECT_FALSE(bar.IsTracking());
  EXPECT_EQ(bar.GetDockedSize(), 160);
  // Capture is shared by all windows, so it is given back before the next test.
  ReleaseCapture();
}

// Full size leaves 15 of the frame's extent: 700 gives 685 and 900 gives 885. A bottom bar takes
// its default docked height of 160 for command 1002, while a left bar's width depends on the
// frame.
TEST_F(ControlBar, SizeCommands) {
  struct Case {
    int side;
    UINT command;
    SIZE frameClient, screenSize;
    int expected;   // docked height (horizontal) or width (vertical)
    BOOL full;
  } cases[] = {
      {CMyControlBar::kDockBottom, 1002, {1000, 700}, {1024, 768}, 160, FALSE},
      {CMyControlBar::kDockBottom, 1003, {1000, 700}, {1024, 768}, 420, FALSE},
      {CMyControlBar::kDockBottom, 1003, {780, 560}, {800, 600}, 305, FALSE},
      {CMyControlBar::kDockBottom, 1004, {1000, 700}, {1024, 768}, 685, TRUE},
      {CMyControlBar::kDockLeft, 1002, {900, 700}, {1024, 768}, 310, FALSE},
      {CMyControlBar::kDockLeft, 1003, {900, 700}, {1024, 768}, 565, FALSE},
      {CMyControlBar::kDockLeft, 1004, {900, 700}, {1024, 768}, 885, TRUE},
      // Tiny frames: one and two thirds stay at the minimum.
      {CMyControlBar::kDockLeft, 1002, {40, 40}, {1024, 768}, 32, FALSE},
      {CMyControlBar::kDockLeft, 1003, {40, 40}, {1024, 768}, 32, FALSE},
  };
  // The rows share one bar, so a row after command 1004 also proves that 1002 ends full size.
  for (const Case& c : cases) {
    client = c.frameClient;
    screen = c.screenSize;
    bar.SetDockSide(c.side);
    Command(c.command);
    const int got = c.side == CMyControlBar::kDockLeft ? bar.GetDockedWidth() : bar.GetDockedSize();
    EXPECT_EQ(got, c.expected) << c.side << " " << c.command << " " << c.frameClient.cx;
    EXPECT_EQ(bar.IsFullSize(), c.full);
  }
  // A default height below the minimum is raised to 32 when the command applies it.
  bar.SetDefaultDockedHeight(10);
  bar.SetDockSide(CMyControlBar::kDockBottom);
  Command(1002);
  EXPECT_EQ(bar.GetDockedSize(), 32);
}

TEST_F(ControlBar, FullSizeIgnoresTheFloatToggleAndFollowsTheFrame) {
  Dock(CMyControlBar::kDockBottom);
  bar.SetFullSize(TRUE);
  EXPECT_TRUE(bar.IsFullSize());
  Command(1001);
  EXPECT_EQ(bar.GetDockSide(), CMyControlBar::kDockBottom);
  client = SIZE{1000, 500};
  // The new client height counts once the size is reapplied: 500 - 15 = 485. Leaving full size
  // then brings back the 160 from before it.
  bar.ReapplyFullSize();
  EXPECT_EQ(bar.GetDockedSize(), 485);
  bar.SetFullSize(FALSE);
  EXPECT_FALSE(bar.IsFullSize());
  EXPECT_EQ(bar.GetDockedSize(), 160);
}

TEST_F(ControlBar, FloatingBarHasNoSplitterAndShowsNoButtons) {
  Dock(CMyControlBar::kDockBottom);
  // isVisibleTo asks whether the button would show if the bar did, so the result does not depend
  // on the bar itself being on screen.
  EXPECT_TRUE(bar.CloseButton().isVisibleTo(&bar));
  EXPECT_TRUE(bar.GetButton(1001)->isVisibleTo(&bar));
  EXPECT_TRUE(bar.GetButton(1003)->isVisibleTo(&bar));
  EXPECT_FALSE(bar.GetButton(1000)->isVisibleTo(&bar));
  Command(1001);
  EXPECT_TRUE(bar.IsFloating());
  const RECT s = bar.GetSplitterRect();
  EXPECT_TRUE(IsRectEmpty(&s));
  EXPECT_FALSE(bar.CloseButton().isVisibleTo(&bar));
  EXPECT_FALSE(bar.GetButton(1001)->isVisibleTo(&bar));
  EXPECT_FALSE(bar.GetButton(1004)->isVisibleTo(&bar));
  EXPECT_EQ(bar.width(), 900);
  EXPECT_EQ(bar.height(), 386);
  // A press in a floating bar starts no drag.
  Mouse(WM_LBUTTONDOWN, 5, 2);
  EXPECT_FALSE(bar.IsTracking());
  // The toggle docks it again where it was.
  Command(1001);
  EXPECT_EQ(bar.GetDockSide(), CMyControlBar::kDockBottom);
  EXPECT_TRUE(bar.CloseButton().isVisibleTo(&bar));
}

TEST_F(ControlBar, CloseButtonAndHideCommandHideTheBar) {
  Dock(CMyControlBar::kDockBottom);
  bool hidden = false;
  bar.onHidden = [&] { hidden = true; };
  // The click is sent as the button's own notification, with the button's identifier in lParam.
  bar.SendMessage(UM_SKINBUTTON_CLICKED, 0, CMyControlBar::ID_BAR_CLOSE_BUTTON);
  QCoreApplication::processEvents();
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(bar.isVisibleTo(&frame));
}

TEST_F(ControlBar, VerticalBarPlacesTheCloseButtonTopRight) {
  bar.SetDockSide(CMyControlBar::kDockLeft);
  bar.MoveWindow(0, 0, 200, 500);
  const RECT in = bar.GetInnerRect();
  RECT r;
  // The button's rectangle comes in screen coordinates and is converted to the bar's before
  // comparing. With a 200 wide bar the inner area ends at 196, so the button spans 179 to 195.
  bar.CloseButton().GetWindowRect(&r);
  bar.ScreenToClient(&r);
  EXPECT_EQ(r.left, in.right - 17);
  EXPECT_EQ(r.top, in.top + 3);
  EXPECT_EQ(RectWidth(r), 16);
  EXPECT_FALSE(bar.GetButton(1001)->isVisibleTo(&bar));
}

TEST(MyButton, OneHotEdgeForAllButtons) {
  CWnd parent;
  ASSERT_TRUE(parent.Create("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr));
  CMyButton a, b;
  ASSERT_TRUE(a.Create("", WS_VISIBLE, RECT{0, 0, 13, 13}, &parent, 1));
  ASSERT_TRUE(b.Create("", WS_VISIBLE, RECT{20, 0, 33, 13}, &parent, 2));
  // The cursor cannot be moved offscreen; the button under it takes the edge
  // only while no other one shows it.
  a.HotTick();
  b.HotTick();
  // Where the real cursor is cannot be controlled, so no hot button at all is accepted as well;
  // two at once are not.
  EXPECT_LE((int)a.IsHot() + (int)b.IsHot(), 1);
  EXPECT_EQ(CMyButton::HotEdgeShown(), a.IsHot() || b.IsHot());
}
