// The progress window and its colour bar: the percentage in the title, the
// layout of its three children, cancelling by button and by Esc, the modal
// state, and the bar's gradient bands.
#include "controls/progress_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "controls/gdi_helper.h"
#include "common/state/main_window.h"
#include "tests/support/mem_dc.h"

namespace {

using kvtest::MemDC;

void ClickButton(CWnd* w) {
  ::SendMessage(w->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  ::SendMessage(w->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

}  // namespace

TEST(ColorProgress, GradientBandsEndOnABandEdge) {
  CColorProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{0, 0, 254, 10}, nullptr, 501));
  bar.SetRange32(0, 100);
  EXPECT_EQ(bar.SetPos(50), 0);
  MemDC m(254, 10);
  bar.PaintBar(&m.dc, 254, 10);
  // 127 steps of colour over 254 pixels: bands of 5 steps are 10 pixels wide.
  EXPECT_EQ(m.at(0, 5), RGB(128, 64, 255));
  EXPECT_EQ(m.at(9, 5), RGB(128, 64, 255));
  EXPECT_EQ(m.at(10, 5), RGB(128 + 5 * 127 / 127, 64 - 5 * 64 / 127, 255 - 5 * 127 / 127));
  // The filled width is 127; the band 120..130 passes it and is drawn whole.
  EXPECT_EQ(m.at(129, 5), RGB(128 + 60, 64 - 60 * 64 / 127, 255 - 60));
  EXPECT_EQ(m.at(130, 5), kButtonFaceColor);
  EXPECT_EQ(m.at(253, 9), kButtonFaceColor);

  // At either end of the range the face is empty; stepping past the end too.
  for (int pos : {0, 100}) {
    bar.SetPos(pos);
    MemDC e(254, 10);
    bar.PaintBar(&e.dc, 254, 10);
    EXPECT_EQ(e.at(0, 5), kButtonFaceColor) << pos;
  }
  bar.SetPos(95);
  EXPECT_EQ(bar.SetStep(10), 10);
  EXPECT_EQ(bar.StepIt(), 95);
  EXPECT_EQ(bar.GetPos(), 105);
  MemDC past(254, 10);
  bar.PaintBar(&past.dc, 254, 10);
  EXPECT_EQ(past.at(0, 5), kButtonFaceColor);
  bar.SetRange(-5, 20);
  EXPECT_EQ(bar.GetLower(), -5);
  EXPECT_EQ(bar.GetPos(), -5);
}

TEST(ProgressWnd, TitleShowsThePercentage) {
  CProgressWnd p(nullptr, "Calc", TRUE);
  ASSERT_TRUE(p.IsCreated());
  EXPECT_TRUE(p.IsWindowVisible());
  p.SetRange(5, 5, 1);   // upper <= lower: 0 %
  p.SetPos(3);
  EXPECT_EQ(p.GetWindowText(), "Calc [0%]");
  p.SetRange(0, 200, 1);
  p.SetWindowText("custom");
  p.SetPos(1);           // still 0 %: the title stays
  EXPECT_EQ(p.GetWindowText(), "custom");
  p.SetPos(2);
  EXPECT_EQ(p.GetWindowText(), "Calc [1%]");
  EXPECT_EQ(p.StepIt(), 2);
  EXPECT_EQ(p.GetBar()->GetPos(), 3);
  EXPECT_EQ(p.SetStep(3), 1);
  p.SetText("%s %d", "item", 7);
  EXPECT_EQ(p.GetTextLine()->GetText(), "item 7");
}

TEST(ProgressWnd, ChildrenLayout) {
  CProgressWnd p(nullptr, "Calc", TRUE);
  RECT text, bar, button, client;
  p.GetTextLine()->GetWindowRect(&text);
  p.GetBar()->GetWindowRect(&bar);
  p.GetCancelButton()->GetWindowRect(&button);
  p.ScreenToClient(&text);
  p.ScreenToClient(&bar);
  p.ScreenToClient(&button);
  p.GetClientRect(&client);
  EXPECT_EQ(text.left, 10);
  EXPECT_EQ(text.top, 10);
  EXPECT_EQ(RectWidth(text), 210);
  EXPECT_EQ(button.right, text.right);          // right-aligned under the text
  EXPECT_EQ(button.top, text.bottom + 10);
  EXPECT_EQ(bar.left, text.left);
  EXPECT_EQ(bar.right, button.left - 10);
  EXPECT_EQ(bar.top, button.top + 2);
  EXPECT_EQ(client.right, RectWidth(text) + 20);
  EXPECT_EQ(client.bottom, RectHeight(text) + RectHeight(button) + 30);
  EXPECT_EQ(p.GetCancelButton()->GetWindowText(), " 取消 ");
}

TEST(ProgressWnd, WithoutAWindowOnlyTheStoredValues) {
  CProgressWnd p;
  EXPECT_FALSE(p.IsCreated());
  p.SetRange(0, 10, 2);
  EXPECT_EQ(p.SetPos(4), 0);
  EXPECT_EQ(p.StepIt(), 0);
  p.SetText("nothing");
  EXPECT_EQ(p.PeekAndPump(TRUE), 0);
  EXPECT_FALSE(p.DestroyWindow());
}

TEST(ProgressWnd, CancelButtonStopsTheComputation) {
  CProgressWnd p(nullptr, "Calc", TRUE);
  p.SetRange(0, 10, 1);
  EXPECT_EQ(p.PeekAndPump(TRUE), 0);
  ClickButton(p.GetCancelButton());
  EXPECT_TRUE(p.IsCancelled());
  EXPECT_FALSE(p.IsWindowVisible());
  EXPECT_NE(p.PeekAndPump(TRUE), 0);
  EXPECT_NE(p.PeekAndPump(FALSE), 0);   // at once, every later call
}

TEST(ProgressWnd, EscCancelsOnlyWhenAsked) {
  CProgressWnd p(nullptr, "Calc", TRUE);
  auto postEsc = [&] {
    QCoreApplication::postEvent(&p, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B))));
  };
  postEsc();
  EXPECT_EQ(p.PeekAndPump(FALSE), 0);
  postEsc();
  EXPECT_NE(p.PeekAndPump(TRUE), 0);
}

TEST(ProgressWnd, ModalDisablesTheMainWindowUntilItGoes) {
  CWnd main;
  ASSERT_TRUE(main.Create("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr));
  SetMainWindowHandle(main.GetSafeHwnd());
  {
    CProgressWnd p;
    ASSERT_TRUE(p.GoModal("Progress", FALSE));
    EXPECT_TRUE(p.IsModal());
    EXPECT_FALSE(main.IsWindowEnabled());
    EXPECT_TRUE(p.IsWindowEnabled());
    // Cancelling a modal window closes it, which gives the main window back.
    ClickButton(p.GetCancelButton());
    EXPECT_TRUE(p.IsCancelled());
    EXPECT_FALSE(p.IsModal());
    EXPECT_TRUE(main.IsWindowEnabled());
  }
  {
    CProgressWnd p;
    p.GoModal();
    EXPECT_FALSE(main.IsWindowEnabled());
  }   // the destructor ends the modal state
  EXPECT_TRUE(main.IsWindowEnabled());
  SetMainWindowHandle(nullptr);
}
