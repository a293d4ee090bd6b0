// The caption-button dialog: button states, the title-bar geometry, hover
// and press looks with their timers, and the click rules (a release that
// had no press on the button fires nothing).
#include "controls/caption_button_dlg.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/core/gbk.h"

namespace {
QImage Strip(int count) {
  QImage img(16 * count, 16, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  for (int i = 0; i < count; ++i)
    for (int y = 4; y < 12; ++y)
      for (int x = 4; x < 12; ++x) img.setPixel(i * 16 + x, y, qRgb(40 * i, 100, 200));
  return img;
}

class ToolsDlg : public CCaptionButtonDlg {
public:
  ToolsDlg() { SetInitialSize(400, 200); }
  void InitCaptionButtons() override {
    m_button1.Create(Strip(4), 4, RGB(255, 0, 255), CCaptionButton::kPush, this, FALSE, "设置");
    m_button2.Create(Strip(8), 8, RGB(255, 0, 255), CCaptionButton::kToggle, this, TRUE, "工具箱");
  }
  void OnCaptionButton1() override { ++clicks1; }
  void OnCaptionButton2() override { ++clicks2; }
  int clicks1 = 0, clicks2 = 0;
};

class CaptionButtons : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
    dlg.cursorPos = [this] { return cursor; };
  }
  POINT Centre(const CCaptionButton& b) { return POINT{(b.m_rect.left + b.m_rect.right) / 2, (b.m_rect.top + b.m_rect.bottom) / 2}; }
  void Send(UINT m, POINT p, WPARAM wp = 0) {
    cursor = p;
    dlg.SendMessage(m, wp, MAKELPARAM(p.x, p.y));
  }
  ToolsDlg dlg;
  POINT cursor{0, 0};
};
}  // namespace

TEST(CaptionButton, StatesOfPushAndToggleButtons) {
  CCaptionButton push, toggle;
  push.Create(Strip(4), 4, RGB(255, 0, 255), CCaptionButton::kPush, nullptr, TRUE, "a");
  EXPECT_FALSE(push.IsChecked());   // a push button starts unchecked
  push.SetState(3);
  EXPECT_EQ(push.GetState(), 3);
  EXPECT_FALSE(push.IsEnabled());
  push.SetState(4);   // out of its range
  EXPECT_EQ(push.GetState(), 3);
  toggle.Create(Strip(8), 8, RGB(255, 0, 255), CCaptionButton::kToggle, nullptr, TRUE, "b");
  EXPECT_EQ(toggle.GetImage(), 4);
  toggle.SetState(1);
  EXPECT_EQ(toggle.GetImage(), 5);
  EXPECT_EQ(toggle.GetState(), 1);
  toggle.SetChecked(FALSE);   // keeps the look, drops the offset
  EXPECT_EQ(toggle.GetImage(), 1);
  toggle.SetState(8);
  EXPECT_EQ(toggle.GetImage(), 1);
}

TEST_F(CaptionButtons, ButtonsStandLeftOfTheSystemButtons) {
  RECT c;
  dlg.GetClientRect(&c);
  const auto& m = dlg.m_metrics;
  const int slotRight = c.right - m.frameX - 2 - m.buttonX;   // moved left by the system menu's box
  EXPECT_EQ(dlg.m_button1.m_rect.right, slotRight);
  EXPECT_EQ(RectWidth(dlg.m_button1.m_rect), (int)Utf8ToGbk("设置").size() * 7 + m.buttonX);
  EXPECT_EQ(dlg.m_button2.m_rect.right, dlg.m_button1.m_rect.left - 2);
  EXPECT_EQ(RectWidth(dlg.m_button2.m_rect), (int)Utf8ToGbk("工具箱").size() * 7 + m.buttonX);
  EXPECT_EQ(dlg.m_button1.m_rect.top, m.frameY + (m.caption - m.buttonY + 1) / 2);
}

TEST_F(CaptionButtons, ClickNeedsAPressOnTheButton) {
  const POINT b1 = Centre(dlg.m_button1);
  Send(WM_LBUTTONDOWN, b1, MK_LBUTTON);
  EXPECT_EQ(dlg.m_button1.GetState(), CCaptionButton::kPressed);
  EXPECT_EQ(dlg.m_button1.m_pressed, 1);
  Send(WM_LBUTTONUP, b1);
  EXPECT_EQ(dlg.clicks1, 1);

  // Pressed, dragged off and released elsewhere: no handler.
  Send(WM_LBUTTONDOWN, b1, MK_LBUTTON);
  Send(WM_MOUSEMOVE, POINT{5, 100}, MK_LBUTTON);
  Send(WM_LBUTTONUP, POINT{5, 100});
  EXPECT_EQ(dlg.clicks1, 1);
  EXPECT_EQ(dlg.m_button1.m_pressed, 0);
  // A later release over the button without a press fires nothing either.
  Send(WM_LBUTTONUP, b1);
  EXPECT_EQ(dlg.clicks1, 1);
  // The second button answers on its own.
  const POINT b2 = Centre(dlg.m_button2);
  Send(WM_LBUTTONDOWN, b2, MK_LBUTTON);
  Send(WM_LBUTTONUP, b2);
  EXPECT_EQ(dlg.clicks2, 1);
  EXPECT_EQ(dlg.clicks1, 1);
}

TEST_F(CaptionButtons, HoverEndsWhenTheCursorLeaves) {
  const POINT b1 = Centre(dlg.m_button1);
  Send(WM_MOUSEMOVE, b1);
  EXPECT_EQ(dlg.m_button1.GetState(), CCaptionButton::kHover);
  dlg.SendMessage(WM_TIMER, CCaptionButtonDlg::kTimer1, 0);
  EXPECT_EQ(dlg.m_button1.GetState(), CCaptionButton::kHover);   // still over it
  cursor = POINT{5, 150};
  dlg.SendMessage(WM_TIMER, CCaptionButtonDlg::kTimer1, 0);
  EXPECT_EQ(dlg.m_button1.GetState(), CCaptionButton::kNormal);
  // After a click the button shows its hover look until the cursor leaves.
  Send(WM_LBUTTONDOWN, b1, MK_LBUTTON);
  Send(WM_LBUTTONUP, b1);
  EXPECT_NE(dlg.m_button1.GetState(), CCaptionButton::kNormal);
  cursor = POINT{5, 150};
  dlg.SendMessage(WM_TIMER, CCaptionButtonDlg::kTimer1, 0);
  EXPECT_EQ(dlg.m_button1.GetState(), CCaptionButton::kNormal);
}

TEST_F(CaptionButtons, RightClickAndDoubleClickOnAButtonAreEaten) {
  const POINT b1 = Centre(dlg.m_button1);
  RECT w;
  dlg.GetWindowRect(&w);
  // The title bar's own messages carry screen positions.
  const LPARAM screen = MAKELPARAM(w.left + b1.x, w.top + b1.y);
  EXPECT_EQ(dlg.SendMessage(0x00A4 /* WM_NCRBUTTONDOWN */, 0, screen), 0);
  EXPECT_EQ(dlg.SendMessage(0x00A1 /* WM_NCLBUTTONDOWN */, 0, screen), 0);
  EXPECT_EQ(dlg.m_button1.GetState(), CCaptionButton::kPressed);
  Send(WM_LBUTTONUP, b1);
  EXPECT_EQ(dlg.clicks1, 1);
}

TEST(CaptionButtonsPlain, WithoutATitleBarNoButtonsAct) {
  ToolsDlg dlg;
  dlg.SetHasTitleBar(false);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  const POINT p{(dlg.m_button1.m_rect.left + dlg.m_button1.m_rect.right) / 2, 10};
  dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(dlg.clicks1, 0);
}
