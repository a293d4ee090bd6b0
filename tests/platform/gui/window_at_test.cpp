// The window under a point of the screen: the innermost visible window of
// the program, the CWnd that holds a standard control's inside, nothing
// outside the windows or over a hidden one.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/std_controls.h"
#include "platform/gui/window.h"
#include "platform/gui/window_at.h"

namespace {

POINT ScreenOf(const CWnd& w, int x, int y) {
  POINT p{x, y};
  w.ClientToScreen(&p);
  return p;
}

TEST(WindowAt, InnermostVisibleWindowUnderThePoint) {
  CWnd top;
  ASSERT_TRUE(top.Create("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 40, 340, 240}, nullptr));
  CWnd child;
  ASSERT_TRUE(child.Create("child", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 60}, &top, 5));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{150, 10, 250, 40}, &top, 6));
  CWnd hidden;
  ASSERT_TRUE(hidden.Create("hidden", WS_CHILD, RECT{10, 100, 110, 150}, &top, 7));
  QApplication::processEvents();

  EXPECT_EQ(WindowFromScreenPoint(ScreenOf(top, 20, 20)), &child);
  EXPECT_EQ(WindowFromScreenPoint(ScreenOf(top, 200, 150)), &top);
  EXPECT_EQ(WindowFromScreenPoint(ScreenOf(top, 160, 20)), &edit);   // the control's inside gives the control
  EXPECT_EQ(WindowFromScreenPoint(ScreenOf(top, 20, 120)), &top);    // a hidden window is not found
  const POINT outside = ScreenOf(top, -30, -30);
  EXPECT_EQ(WindowFromScreenPoint(outside), nullptr);
  top.ShowWindow(SW_HIDE);
  QApplication::processEvents();
  EXPECT_EQ(WindowFromScreenPoint(ScreenOf(child, 5, 5)), nullptr);
}

}  // namespace
