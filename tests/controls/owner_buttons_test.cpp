// The owner-drawn buttons: clicks to the parent, the flat button's colours,
// checkbox mode and its text that is left out when it does not fit, the
// current mark of the text button and the colour swatch.
#include "controls/owner_buttons.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class Parent : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) clicks.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> clicks;
};

class Buttons : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Create("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr));
  }
  static void Press(CWnd& w, int x, int y) { w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  static void Release(CWnd& w, int x, int y) { w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  static COLORREF Pixel(CWnd& w, int x, int y) {
    w.UpdateWindow();
    const QRgb p = w.GetSurfaceImage().pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  }
  Parent parent;
};
}  // namespace

TEST_F(Buttons, ClickIsAReleaseInsideAfterAPressInside) {
  CMyButton b;
  ASSERT_TRUE(b.Create("", WS_VISIBLE, RECT{0, 0, 13, 13}, &parent, 1001));
  Press(b, 5, 5);
  Release(b, 5, 5);
  ASSERT_EQ(parent.clicks.size(), 1u);
  EXPECT_EQ(LOWORD(parent.clicks[0]), 1001);
  EXPECT_EQ(HIWORD(parent.clicks[0]), kButtonClicked);
  // Dragged off before the release: no click; a release without a press: none.
  Press(b, 5, 5);
  b.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));
  EXPECT_FALSE(b.IsPressed());
  Release(b, 40, 5);
  Release(b, 5, 5);
  EXPECT_EQ(parent.clicks.size(), 1u);
}

TEST_F(Buttons, FlatButtonColoursAndCheckBox) {
  CFlatButton b;
  ASSERT_TRUE(b.Create("OK", WS_VISIBLE, RECT{0, 0, 60, 20}, &parent, 7));
  EXPECT_EQ(b.SetColor(6, RGB(1, 2, 3), FALSE), 3);
  EXPECT_EQ(b.SetColor(2, RGB(10, 20, 30), FALSE), 0);
  EXPECT_EQ(b.GetColor(2), RGB(10, 20, 30));
  EXPECT_EQ(Pixel(b, 30, 2), RGB(10, 20, 30));
  EXPECT_TRUE(b.TextDrawn());
  b.SetDefaultColors(FALSE);
  EXPECT_EQ(b.GetColor(2), RGB(128, 128, 128));
  b.SetCheckBox(TRUE);
  Press(b, 5, 5);
  Release(b, 5, 5);
  EXPECT_TRUE(b.IsTicked());
  Press(b, 5, 5);
  Release(b, 5, 5);
  EXPECT_FALSE(b.IsTicked());
}

TEST_F(Buttons, FlatButtonLeavesOutATextThatDoesNotFit) {
  CFlatButton b;
  ASSERT_TRUE(b.Create("ABCDEFGHIJKLMNOPQRSTUVWXYZ", WS_VISIBLE, RECT{0, 0, 30, 20}, &parent, 8));
  b.SetColor(2, RGB(0, 0, 255), FALSE);
  b.SetColor(3, RGB(255, 255, 0), FALSE);
  b.UpdateWindow();
  EXPECT_FALSE(b.TextDrawn());
  const QImage& img = b.GetSurfaceImage();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;
}

TEST_F(Buttons, CurrentTextButtonKeepsTheHoverTextColour) {
  CFlatTextButton b;
  ASSERT_TRUE(b.Create("1", WS_VISIBLE, RECT{0, 0, 30, 20}, &parent, 9));
  b.SetTextColor(RGB(0, 0, 0));
  b.SetHoverTextColor(RGB(255, 0, 0));
  b.SetCurrent(TRUE);
  EXPECT_TRUE(b.IsCurrent());
  // The frame is drawn in the text colour: red while current, black when not.
  EXPECT_EQ(Pixel(b, 0, 10), RGB(255, 0, 0));
  b.SetCurrent(FALSE);
  EXPECT_EQ(Pixel(b, 0, 10), RGB(0, 0, 0));
}

TEST_F(Buttons, ColourButtonReturnsThePreviousColour) {
  CColorButton b;
  ASSERT_TRUE(b.Create("", WS_VISIBLE, RECT{0, 0, 30, 20}, &parent, 10));
  EXPECT_EQ(b.SetColor(RGB(0, 128, 0)), RGB(255, 255, 255));
  EXPECT_EQ(b.SetColor(RGB(1, 1, 1)), RGB(0, 128, 0));
  EXPECT_EQ(Pixel(b, 15, 10), RGB(1, 1, 1));
}
