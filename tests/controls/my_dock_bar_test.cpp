// The dock bars' layout: bars take their side of the space left, and the
// auto-hiding main tool bar lies over the views at the frame's offset.
#include "controls/my_dock_bar.h"

#include <gtest/gtest.h>

TEST(DockBar, BarsTakeTheirSideLimitedToTheSpaceLeft) {
  struct Case {
    int side;
    SIZE docked;
    RECT bar, left;
  } cases[] = {
      {CMyDockBar::kTop, {800, 30}, {0, 24, 800, 54}, {0, 54, 800, 600}},
      {CMyDockBar::kBottom, {800, 40}, {0, 560, 800, 600}, {0, 24, 800, 560}},
      {CMyDockBar::kLeft, {200, 0}, {0, 24, 200, 600}, {200, 24, 800, 600}},
      {CMyDockBar::kRight, {900, 0}, {0, 24, 800, 600}, {0, 24, 0, 600}},   // limited to what is left
  };
  for (const Case& c : cases) {
    CMyDockBar dock(c.side);
    RECT layout{0, 24, 800, 600};
    const RECT r = dock.LayoutBar(&layout, c.docked, false, 0);
    EXPECT_EQ(r, c.bar) << c.side;
    EXPECT_EQ(layout, c.left) << c.side;
  }
}

TEST(DockBar, AutoHidingMainToolBarLiesOverTheViews) {
  CMyDockBar dock(CMyDockBar::kTop);
  dock.SetAutoHide(true);
  RECT layout{0, 24, 800, 600};
  RECT r = dock.LayoutBar(&layout, SIZE{500, 30}, true, 0);
  EXPECT_EQ(r, (RECT{0, 24, 500, 54}));
  EXPECT_EQ(layout, (RECT{0, 24, 800, 600}));
  // The frame slides it by changing the offset.
  dock.SetAutoHideOffset(-6);
  r = dock.LayoutBar(&layout, SIZE{500, 30}, true, 0);
  EXPECT_EQ(r.top, -6);
  // Other bars of the same dock bar take their space as usual.
  r = dock.LayoutBar(&layout, SIZE{800, 20}, false, 0);
  EXPECT_EQ(r, (RECT{0, 24, 800, 44}));
  EXPECT_EQ(layout.top, 44);
  // Without the option the main tool bar takes its space too.
  CMyDockBar plain(CMyDockBar::kTop);
  RECT l2{0, 24, 800, 600};
  plain.LayoutBar(&l2, SIZE{500, 30}, true, 0);
  EXPECT_EQ(l2.top, 54);
}
