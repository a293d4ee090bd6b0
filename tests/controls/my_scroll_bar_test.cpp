// The own scroll bar: clamped positions, arrow steps and drags with the
// notifications they send, thumb sizes, the derived colours and what a paint
// leaves on a bar too short for arrows.
#include "controls/my_scroll_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls/gdi_helper.h"

namespace {

// Exercises the scroll bar through window messages, with an owner window that records each
// notification as a position and the value registered for it. The fixture gives the bar a length
// and an orientation, registers the owner and sets the range, after which a test presses, drags or
// sets positions and compares the stored position with what the owner received. Most expected
// numbers follow from a bar 232 long: one pixel of frame at each end, two arrows of 15 and a track
// of 200 between them. The colour tests read the palette and the painted surface instead.
struct Note {
  WPARAM pos;
  LPARAM value;
};

class Owner : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_VSCROLLBAR || message == UM_HSCROLLBAR) notes.push_back({wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Note> notes;
};

class ScrollBar : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 400}, nullptr));
    ASSERT_TRUE(bar.Create(&owner, 5));
  }
  // A vertical bar 17 wide whose track is 200 pixels (arrows of 15 each).
  void Vertical(int maximum) {
    bar.MoveWindow(0, 0, 17, 232);
    // The last argument comes back as lParam of each notification; 7 here and 3 for the horizontal
    // bar let a test tell the two apart.
    bar.SetNotify(CMyScrollBar::kVertical, owner.GetSafeHwnd(), UM_VSCROLLBAR, 7);
    bar.SetRange(0, maximum, FALSE);
  }
  void Horizontal(int maximum, int length = 232) {
    bar.MoveWindow(0, 0, length, 17);
    bar.SetNotify(CMyScrollBar::kHorizontal, owner.GetSafeHwnd(), UM_HSCROLLBAR, 3);
    bar.SetRange(0, maximum, FALSE);
  }
  // Coordinates are relative to the bar and may lie past its end, as in a drag that has left it.
  void Send(UINT message, int x, int y) {
    ::SendMessage(bar.GetSafeHwnd(), message, message == WM_LBUTTONUP ? (WPARAM)0 : (WPARAM)MK_LBUTTON, MAKELPARAM(x, y));
  }

  Owner owner;
  CMyScrollBar bar;
};

}  // namespace

// Positions 0 to 99 are valid, so 100 is stored as 99 and -1 as 0. The call returns 1 even when it
// clamps.
TEST_F(ScrollBar, SetPosClampsAndNeverNotifies) {
  Vertical(99);
  struct Case {
    int set, stored;
  } cases[] = {{50, 50}, {100, 99}, {5000, 99}, {-1, 0}, {0, 0}, {99, 99}};
  for (const Case& c : cases) {
    EXPECT_EQ(bar.SetPos(c.set, TRUE), 1);
    EXPECT_EQ(bar.GetPos(), c.stored) << c.set;
  }
  EXPECT_TRUE(owner.notes.empty());
}

// The end is one past the last position: 2 to 9 ends at 10. A maximum below the minimum still
// leaves one position, so 5 to 4 ends at 6.
TEST_F(ScrollBar, RangeOfMinimumEqualToEndKeepsOnePosition) {
  bar.SetRange(5, 4, FALSE);
  EXPECT_EQ(bar.GetMin(), 5);
  EXPECT_EQ(bar.GetEnd(), 6);
  bar.SetRange(2, 9, FALSE);
  EXPECT_EQ(bar.GetEnd(), 10);
}

TEST_F(ScrollBar, ArrowStepsStayInTheRangeAndSendOnlyChanges) {
  // {orientation horizontal?, start, press at the first arrow?, expected position, sent?}
  struct Case {
    bool horizontal;
    int start;
    bool back;
    int pos;
    bool sent;
  } cases[] = {
      {false, 0, true, 0, false}, {false, 5, true, 4, true},  {false, 99, false, 99, false},
      {false, 98, false, 99, true}, {true, 0, true, 0, false}, {true, 5, true, 4, true},
      {true, 99, false, 99, false}, {true, 10, false, 11, true},
  };
  for (const Case& c : cases) {
    owner.notes.clear();
    if (c.horizontal)
      Horizontal(99);
    else
      Vertical(99);
    bar.SetPos(c.start, FALSE);
    // Offset 3 is in the first arrow (1 to 15) and 228 in the second (216 to 230).
    const int at = c.back ? 3 : 228;
    if (c.horizontal)
      Send(WM_LBUTTONDOWN, at, 8);
    else
      Send(WM_LBUTTONDOWN, 8, at);
    EXPECT_EQ(bar.GetPos(), c.pos) << c.horizontal << " " << c.start;
    ASSERT_EQ(owner.notes.size(), c.sent ? 1u : 0u) << c.horizontal << " " << c.start;
    if (c.sent) {
      EXPECT_EQ((int)owner.notes[0].pos, c.pos);
      EXPECT_EQ(owner.notes[0].value, c.horizontal ? 3 : 7);
    }
    // No release was sent, so this shows that an arrow press does not begin a drag.
    EXPECT_FALSE(bar.IsDragging());
  }
}

TEST_F(ScrollBar, PressInTheTrackCentresTheThumbAndDragsToTheEnd) {
  Vertical(99);
  // The thumb is 40 long, so centring it on 116 puts its start at 96, which is 80 into the track.
  // With 160 pixels of travel for 99 steps that is 80 * 99 / 160 = 49.5, rounded to 50.
  Send(WM_LBUTTONDOWN, 8, 116);
  ASSERT_EQ(owner.notes.size(), 1u);
  EXPECT_EQ((int)owner.notes[0].pos, 50);
  EXPECT_EQ(bar.GetPos(), 50);
  EXPECT_TRUE(bar.IsDragging());
  RECT t = bar.GetThumbRect();
  EXPECT_EQ(t.bottom - t.top, 40);
  // The thumb is placed again from the rounded position, about 80.8 into the track, so its centre
  // may be off by a pixel.
  EXPECT_NEAR((t.top + t.bottom) / 2, 116, 1);

  // Beyond the second arrow the thumb stays at the end of the track.
  Send(WM_MOUSEMOVE, 8, 500);
  EXPECT_EQ(bar.GetPos(), 99);
  t = bar.GetThumbRect();
  EXPECT_EQ(t.bottom, 232 - 15 - 1);
  ASSERT_EQ(owner.notes.size(), 2u);
  EXPECT_EQ((int)owner.notes[1].pos, 99);
  // A move that does not change the position sends nothing.
  Send(WM_MOUSEMOVE, 8, 600);
  EXPECT_EQ(owner.notes.size(), 2u);

  Send(WM_LBUTTONUP, 8, 600);
  EXPECT_FALSE(bar.IsDragging());
  // After the release the same kind of move must leave the position alone.
  Send(WM_MOUSEMOVE, 8, 30);
  EXPECT_EQ(bar.GetPos(), 99);
}

// The thumb is the track divided by the number of positions, but at least 40: a maximum of 3 means
// four positions and 200 / 4 = 50, while 9999 falls to the minimum.
TEST_F(ScrollBar, ThumbLengthAndStep) {
  struct Case {
    int maximum, thumb;
  } cases[] = {{9999, 40}, {0, 200}, {1, 100}, {3, 50}, {4, 40}};
  for (const Case& c : cases) {
    Vertical(c.maximum);
    bar.UpdateGeometry();
    EXPECT_EQ(bar.GetThumbLength(), c.thumb) << c.maximum;
  }
  Vertical(9999);
  bar.UpdateGeometry();
  // The step is the thumb's travel per position: 200 - 40 = 160 pixels over 9999 steps.
  EXPECT_FLOAT_EQ(bar.GetStep(), 160.0f / 9999.0f);
}

TEST_F(ScrollBar, OneBarPositionChangesNothingInTheTrack) {
  // With a single position the thumb fills the whole track, so there is nowhere to move it.
  Vertical(0);
  Send(WM_LBUTTONDOWN, 8, 116);
  EXPECT_EQ(bar.GetPos(), 0);
  EXPECT_TRUE(owner.notes.empty());
  Send(WM_LBUTTONUP, 8, 116);
}

TEST_F(ScrollBar, NoneOrientationIgnoresTheMouse) {
  Vertical(99);
  bar.SetNotify(CMyScrollBar::kNone, owner.GetSafeHwnd(), UM_VSCROLLBAR, 0);
  // Setting the position in code still works without an orientation; only the presses on the arrow
  // and the track are ignored.
  bar.SetPos(5, FALSE);
  Send(WM_LBUTTONDOWN, 8, 3);
  Send(WM_LBUTTONDOWN, 8, 116);
  EXPECT_EQ(bar.GetPos(), 5);
  EXPECT_TRUE(owner.notes.empty());
}

TEST_F(ScrollBar, SchemeColoursFromTheBackground) {
  const COLORREF dark = RGB(20, 30, 40);
  bar.SetColorScheme(0, 0, dark, 0);
  // The pointer is fetched once and shows the bar's current colours, so the later checks read the
  // new scheme through it.
  const COLORREF* c = bar.GetColors();
  EXPECT_EQ(c[0], g_GdiHelper.LightenColor(60, dark));
  EXPECT_EQ(c[1], dark);
  EXPECT_EQ(c[7], g_GdiHelper.LightenColor(120, dark));
  EXPECT_EQ(c[8], 0xA2958Eu);
  EXPECT_EQ(c[9], 0xB0A69Fu);
  bar.SetColorScheme(0, 0, RGB(255, 255, 255), 0);
  // A white background gets a fixed palette of its own instead of lightened shades.
  EXPECT_EQ(c[0], 0xDCDCDCu);
  EXPECT_EQ(c[4], 0xCDBFBEu);
  EXPECT_EQ(c[9], 0xFFFFFFu);
  // The flat look keeps its colours.
  bar.SetStyle(1);
  bar.SetColorScheme(0, 0, dark, 0);
  EXPECT_EQ(c[0], 0xDCDCDCu);
}

TEST_F(ScrollBar, ShortBarShowsNeitherArrowsNorThumb) {
  // Red marks the frame, blue the track and green the arrows and thumb, so one pixel tells which
  // part was painted there.
  const COLORREF colours[10] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 255, 0), RGB(0, 255, 0),
                                RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0)};
  bar.SetColors(colours);
  // Two arrows of 15 and the frame need 32 pixels, so they do not fit in 30.
  Horizontal(99, 30);
  bar.Redraw();
  const QImage& img = bar.GetSurfaceImage();
  ASSERT_GE(img.width(), 30);
  // Frame in colour 0, the inside the track colour only: no green button pixel anywhere.
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  for (int y = 1; y < 16; ++y)
    for (int x = 1; x < 29; ++x) ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;

  // A long bar has its arrows and thumb in the button colours.
  Horizontal(99, 232);
  bar.SetPos(0, FALSE);
  bar.Redraw();
  const QImage& img2 = bar.GetSurfaceImage();
  EXPECT_EQ(img2.pixel(8, 3) & 0xFFFFFF, 0x00FF00u);     // first arrow
  EXPECT_EQ(img2.pixel(223, 3) & 0xFFFFFF, 0x00FF00u);   // second arrow
  const RECT t = bar.GetThumbRect();
  // The frame pixel and the first arrow take 0 to 15, so at position 0 the thumb begins at 16.
  EXPECT_EQ(t.left, 16);
  EXPECT_EQ(img2.pixel(t.left + 3, 3) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img2.pixel(t.right + 3, 8) & 0xFFFFFF, 0x0000FFu);   // track behind the thumb
}
