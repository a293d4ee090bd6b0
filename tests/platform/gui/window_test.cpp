// CWnd: Qt events in, numbered messages out; painting into the backing bitmap.
#include "platform/gui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <vector>
#include "platform/gui/ui_dispatcher.h"

namespace {

// Drives CWnd with synthetic Qt events and direct calls, then compares the numbered messages that
// reach WindowProc and the pixels of the backing bitmap. TestWnd logs each message before acting
// on it, and Of picks out those of one kind in order of arrival. Shown creates a visible top-level
// window for a test, whose log therefore already holds the creation messages. Tests that count
// messages clear the log first, or count kinds that creation does not send.
struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Logs first and handles afterwards, so messages that it swallows itself, such as a refused
// WM_CLOSE, are found in the log too.
class TestWnd : public CWnd {
public:
  using CWnd::CWnd;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    log.push_back({message, wParam, lParam});
    // Without a colour, painting is left to CWnd. With one, the whole client area is filled, so
    // any pixel left unchanged was protected by the clipping and not by the drawing code.
    if (message == WM_PAINT && paintColor) {
      CPaintDC dc(this);
      RECT r;
      GetClientRect(&r);
      dc.FillSolidRect(&r, *paintColor);
      paintRect = dc.m_rcPaint;
      return 0;
    }
    // Returning here keeps the message from CWnd, whose handling destroys the window.
    if (message == WM_CLOSE && keepOnClose) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Msg> Of(UINT message) const {
    std::vector<Msg> v;
    for (const Msg& m : log)
      if (m.message == message) v.push_back(m);
    return v;
  }
  std::vector<Msg> log;
  // Points at a colour owned by the test, which must live as long as the window may still paint.
  const COLORREF* paintColor = nullptr;
  RECT paintRect{};
  bool keepOnClose = false;
};

struct Shown {
  TestWnd w;
  Shown(int cw = 200, int ch = 100) {
    // A RECT holds edges and not a size, so the 10 pixel offset is added to the right and bottom
    // as well.
    RECT r{10, 10, 10 + cw, 10 + ch};
    EXPECT_TRUE(w.Create("test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, r, nullptr));
  }
};

// sendEvent delivers before it returns, so the log can be read on the next line and the event may
// live on the caller's stack.
void Send(QWidget* w, QEvent* e) { QApplication::sendEvent(w, e); }

TEST(WindowTest, CreateSendsCreateAndSize) {
  Shown s(120, 80);
  ASSERT_FALSE(s.w.Of(WM_CREATE).empty());
  RECT c;
  s.w.GetClientRect(&c);
  // The rectangle given to Create is the client area here: 120 by 80 comes back whole, with no
  // frame taken off despite the overlapped style.
  EXPECT_EQ(c, (RECT{0, 0, 120, 80}));
  auto sizes = s.w.Of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  // The last size counts, as more than one WM_SIZE may arrive during creation.
  EXPECT_EQ(LOWORD(sizes.back().lParam), 120);
  EXPECT_EQ(HIWORD(sizes.back().lParam), 80);
  EXPECT_TRUE(s.w.IsWindowVisible());
  EXPECT_EQ(CWnd::FromHandle(s.w.GetSafeHwnd()), &s.w);
}

TEST(WindowTest, CreateFailsWhenCreateReturnsMinusOne) {
  class Refuses : public CWnd {
    // Only WM_CREATE is refused; the rest goes to CWnd, so the failure of Create comes from the -1
    // alone.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override { return m == WM_CREATE ? -1 : CWnd::WindowProc(m, w, l); }
  } w;
  EXPECT_FALSE(w.Create("x", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr));
  EXPECT_FALSE(w.IsWindowVisible());
}

TEST(WindowTest, MouseEventsBecomeMessagesWithClientPointAndKeys) {
  Shown s;
  // button is the one that changed, buttons are those held after the event. A release therefore
  // lists no button, and WM_LBUTTONUP with Shift carries MK_SHIFT without MK_LBUTTON.
  struct Case {
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    UINT message;
    WPARAM keys;
  } cases[] = {
      {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, WM_LBUTTONDOWN, MK_LBUTTON},
      {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL},
      {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, WM_LBUTTONUP, MK_SHIFT},
      {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, WM_LBUTTONDBLCLK, MK_LBUTTON},
      {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier, WM_RBUTTONDOWN, MK_RBUTTON},
      {QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::NoModifier, WM_RBUTTONUP, 0},
      {QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton, Qt::NoModifier, WM_RBUTTONDBLCLK, MK_RBUTTON},
      {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, WM_MOUSEMOVE, MK_LBUTTON},
  };
  for (const Case& c : cases) {
    s.w.log.clear();
    QPointF local(12, 34);
    QMouseEvent ev(c.type, local, s.w.mapToGlobal(local), c.button, c.buttons, c.mods);
    Send(&s.w, &ev);
    auto got = s.w.Of(c.message);
    ASSERT_EQ(got.size(), 1u) << std::hex << c.message;
    EXPECT_EQ(got[0].lParam, MAKELPARAM(12, 34));
    EXPECT_EQ(got[0].wParam, c.keys) << std::hex << c.message;
  }
  // Points left of or above the window (while captured) keep their sign.
  s.w.log.clear();
  // A coordinate is packed into 16 bits: -5 becomes 0xFFFB, which GET_X_LPARAM reads back as -5,
  // while LOWORD would give 65531.
  QMouseEvent out(QEvent::MouseMove, QPointF(-5, -7), s.w.mapToGlobal(QPointF(-5, -7)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  Send(&s.w, &out);
  auto mv = s.w.Of(WM_MOUSEMOVE);
  ASSERT_EQ(mv.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(mv[0].lParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(mv[0].lParam), -7);
}

TEST(WindowTest, WheelCarriesDeltaAndScreenPoint) {
  Shown s;
  QPointF local(20, 30);
  QPointF global = s.w.mapToGlobal(local);
  // The fourth argument is the angle delta; -120 is one notch towards the user. The pixel delta
  // before it is left empty.
  QWheelEvent ev(local, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  Send(&s.w, &ev);
  auto got = s.w.Of(WM_MOUSEWHEEL);
  ASSERT_EQ(got.size(), 1u);
  // The high word holds 0xFF88, so it needs the cast to short to become -120 again.
  EXPECT_EQ((short)HIWORD(got[0].wParam), -120);
  EXPECT_EQ(LOWORD(got[0].wParam), MK_CONTROL);
  // Unlike the other mouse messages, the wheel carries the point in screen coordinates.
  EXPECT_EQ(GET_X_LPARAM(got[0].lParam), (short)global.x());
  EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), (short)global.y());
}

TEST(WindowTest, KeysBecomeVirtualKeysThenCharacters) {
  Shown s;
  // chars lists the WM_CHAR values expected after the key. Keys without a character have none, and
  // Delete is one of them although Qt supplies the text 0x7F for it.
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    UINT vk;
    std::vector<WPARAM> chars;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", 'A', {'a'}},
      {Qt::Key_A, Qt::ShiftModifier, "A", 'A', {'A'}},
      {Qt::Key_6, Qt::NoModifier, "6", '6', {'6'}},
      {Qt::Key_F5, Qt::NoModifier, "", VK_F5, {}},
      {Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, {0x0D}},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, {0x1B}},
      {Qt::Key_Tab, Qt::NoModifier, "\t", VK_TAB, {0x09}},
      {Qt::Key_PageDown, Qt::NoModifier, "", VK_NEXT, {}},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", VK_DELETE, {}},
      {Qt::Key_3, Qt::KeypadModifier, "3", VK_NUMPAD3, {'3'}},
      {Qt::Key_Period, Qt::NoModifier, ".", VK_OEM_PERIOD, {'.'}},
  };
  for (const Case& c : cases) {
    s.w.log.clear();
    QKeyEvent ev(QEvent::KeyPress, c.key, c.mods, c.text);
    Send(&s.w, &ev);
    auto down = s.w.Of(WM_KEYDOWN);
    ASSERT_EQ(down.size(), 1u) << c.key;
    EXPECT_EQ(down[0].wParam, c.vk) << c.key;
    // The high bit of the key state means the key is down; it has to be set after the press and
    // gone after the release below.
    EXPECT_EQ(GetKeyState((int)c.vk) & 0x8000, 0x8000) << c.key;
    std::vector<WPARAM> chars;
    for (const Msg& m : s.w.Of(WM_CHAR)) chars.push_back(m.wParam);
    EXPECT_EQ(chars, c.chars) << c.key;
    EXPECT_EQ(s.w.log.front().message, (UINT)WM_KEYDOWN);   // before its characters
    QKeyEvent up(QEvent::KeyRelease, c.key, c.mods, c.text);
    Send(&s.w, &up);
    ASSERT_EQ(s.w.Of(WM_KEYUP).size(), 1u);
    EXPECT_EQ(GetKeyState((int)c.vk) & 0x8000, 0);
  }
  s.w.log.clear();
  // With Alt held the press arrives as WM_SYSKEYDOWN in place of WM_KEYDOWN.
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
  Send(&s.w, &alt);
  EXPECT_EQ(s.w.Of(WM_SYSKEYDOWN).size(), 1u);
  EXPECT_TRUE(s.w.Of(WM_KEYDOWN).empty());
  // Text without a key code still gives a character. wParam is the UTF-16 unit, U+80A1 for this
  // one, so a single WM_CHAR is enough and not one for each encoded byte.
  QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("股"));
  s.w.log.clear();
  Send(&s.w, &chinese);
  auto ch = s.w.Of(WM_CHAR);
  ASSERT_EQ(ch.size(), 1u);
  EXPECT_EQ(ch[0].wParam, 0x80A1u);
}

TEST(WindowTest, PaintGoesIntoTheBitmapClippedToTheUpdateRegion) {
  Shown s(40, 30);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  s.w.paintColor = &red;
  s.w.Invalidate();
  s.w.UpdateWindow();
  // The mask drops the alpha byte. COLORREF keeps red in its lowest byte while the image keeps it
  // in the third, so this also checks the conversion. (39, 29) is the last pixel of a 40 by 30
  // window.
  EXPECT_EQ(s.w.GetSurfaceImage().pixel(39, 29) & 0xFFFFFF, 0xFF0000u);   // ARGB red
  // Right and bottom are exclusive: the part covers x 5 to 9 and y 5 to 7. Hence (9, 7) turns blue
  // below while (10, 7) and (4, 5) stay red.
  RECT part{5, 5, 10, 8};
  s.w.paintColor = &blue;
  // FALSE asks for no erasing, which the missing WM_ERASEBKGND below confirms.
  s.w.InvalidateRect(&part, FALSE);
  RECT upd;
  EXPECT_TRUE(s.w.GetUpdateRect(&upd));
  EXPECT_EQ(upd, part);
  s.w.log.clear();
  s.w.UpdateWindow();
  EXPECT_EQ(s.w.paintRect, part);
  EXPECT_TRUE(s.w.Of(WM_ERASEBKGND).empty());   // not asked for
  const QImage& img = s.w.GetSurfaceImage();
  EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(9, 7) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(10, 7) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(img.pixel(4, 5) & 0xFFFFFF, 0xFF0000u);
  // The paint has used up the update region, so the next UpdateWindow sends no WM_PAINT.
  EXPECT_FALSE(s.w.GetUpdateRect(&upd));
  s.w.log.clear();
  s.w.UpdateWindow();   // nothing to paint
  EXPECT_TRUE(s.w.Of(WM_PAINT).empty());
  s.w.Invalidate(TRUE);
  s.w.UpdateWindow();
  EXPECT_EQ(s.w.Of(WM_ERASEBKGND).size(), 1u);
}

TEST(WindowTest, DrawingBetweenPaintsStaysInTheBitmap) {
  Shown s(40, 30);
  const COLORREF white = RGB(255, 255, 255);
  s.w.paintColor = &white;
  s.w.Invalidate();
  s.w.UpdateWindow();
  // A deep copy, so that the drawing below cannot change the picture it is compared with.
  QImage before = s.w.GetSurfaceImage().copy();
  for (int pass = 0; pass < 2; ++pass) {
    CDC* dc = s.w.GetDC();
    CPen pen(PS_DOT, 1, RGB(0, 0, 255));
    dc->SelectObject(&pen);
    // XOR undoes itself when repeated: white 0xFFFFFF with blue 0x0000FF gives 0xFFFF00, and the
    // same blue again gives 0xFFFFFF. Both passes must hit exactly the same dots of the pattern.
    dc->SetROP2(R2_XORPEN);
    dc->MoveTo(0, 10);
    dc->LineTo(40, 10);
    s.w.ReleaseDC(dc);
    if (pass == 0) {
      EXPECT_NE(s.w.GetSurfaceImage(), before);
    }
  }
  EXPECT_EQ(s.w.GetSurfaceImage(), before);   // the second XOR line took the first away
  {
    // Drawn outside WM_PAINT, so the pixel exists only in the bitmap; the resize below must carry
    // it over.
    CClientDC dc(&s.w);
    dc.SetPixel(3, 3, RGB(0, 255, 0));
  }
  EXPECT_EQ(s.w.GetSurfaceImage().pixel(3, 3) & 0xFFFFFF, 0x00FF00u);
  s.w.resize(50, 35);   // a larger bitmap keeps what was drawn
  EXPECT_EQ(s.w.GetSurfaceImage().width(), 50);
  EXPECT_EQ(s.w.GetSurfaceImage().pixel(3, 3) & 0xFFFFFF, 0x00FF00u);
}

TEST(WindowTest, ChildWindowsAndCoordinates) {
  Shown s(200, 100);
  TestWnd child;
  ASSERT_TRUE(child.Create("child", WS_CHILD | WS_VISIBLE, RECT{10, 20, 60, 50}, &s.w, 1234));
  EXPECT_EQ(child.GetParent(), &s.w);
  EXPECT_EQ(s.w.GetDlgItem(1234), &child);
  EXPECT_EQ(s.w.GetDlgItem(99), nullptr);
  RECT wr, pr;
  child.GetWindowRect(&wr);
  s.w.GetWindowRect(&pr);
  EXPECT_EQ(wr.left - pr.left, 10);
  EXPECT_EQ(wr.top - pr.top, 20);
  EXPECT_EQ(RectWidth(wr), 50);
  POINT p{3, 4};
  child.ClientToScreen(&p);
  s.w.ScreenToClient(&p);
  // The child's origin (10, 20) is added to the point: (3, 4) becomes (13, 24) in the parent.
  EXPECT_EQ(p, (POINT{13, 24}));
  RECT r{0, 0, 5, 5};
  child.ClientToScreen(&r);
  s.w.ScreenToClient(&r);
  EXPECT_EQ(r, (RECT{10, 20, 15, 25}));
  // MoveWindow takes position and size, not edges. The position is relative to the parent, whose
  // rectangle pr is still valid because only the child moves.
  child.MoveWindow(30, 40, 20, 10);
  child.GetWindowRect(&wr);
  EXPECT_EQ(wr.left - pr.left, 30);
  EXPECT_EQ(RectHeight(wr), 10);
  // The result tells whether the window was visible before the call, hence true while hiding it.
  EXPECT_TRUE(child.ShowWindow(SW_HIDE));
  EXPECT_FALSE(child.IsWindowVisible());
}

TEST(WindowTest, CloseDestroysUnlessTheWindowKeepsItself) {
  Shown a;
  // The Qt close arrives as WM_CLOSE; left to CWnd it goes on to WM_DESTROY, while a window that
  // keeps the message stays visible and is not destroyed.
  a.w.close();
  EXPECT_EQ(a.w.Of(WM_CLOSE).size(), 1u);
  EXPECT_EQ(a.w.Of(WM_DESTROY).size(), 1u);
  EXPECT_FALSE(a.w.IsWindowVisible());
  Shown b;
  b.w.keepOnClose = true;
  b.w.close();
  EXPECT_TRUE(b.w.IsWindowVisible());
  EXPECT_TRUE(b.w.Of(WM_DESTROY).empty());
}

TEST(WindowTest, CaptureMovesBetweenWindows) {
  Shown a, b;
  EXPECT_EQ(a.w.SetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), &a.w);
  // SetCapture returns the previous holder, and that window is told of its loss by
  // WM_CAPTURECHANGED. ReleaseCapture tells the last holder in the same way.
  EXPECT_EQ(b.w.SetCapture(), &a.w);
  EXPECT_EQ(a.w.Of(WM_CAPTURECHANGED).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(b.w.Of(WM_CAPTURECHANGED).size(), 1u);
}

TEST(WindowTest, TimersArriveAsWmTimer) {
  // Window timers run through the dispatcher, so it is installed before SetTimer.
  InstallQtDispatcher();
  Shown s;
  EXPECT_EQ(s.w.SetTimer(7, 10), 7u);
  QEventLoop loop;
  QTimer poll, bound;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!s.w.Of(WM_TIMER).empty()) loop.quit();
  });
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(1);
  // Ends the loop after two seconds if no tick comes; the assertion on the empty list then fails
  // before t[0] is read.
  bound.start(2000);
  loop.exec();
  auto t = s.w.Of(WM_TIMER);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].wParam, 7u);
  EXPECT_TRUE(s.w.KillTimer(7));
}

TEST(WindowTest, VirtualKeyTable) {
  // The modifiers matter as well as the key: 0 from the keypad is VK_NUMPAD0 and not '0'. A
  // shifted sign maps to the key it sits on, so the exclamation mark gives '1', and an unknown key
  // gives 0.
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    UINT vk;
  } cases[] = {
      {Qt::Key_Z, Qt::NoModifier, 'Z'},          {Qt::Key_0, Qt::NoModifier, '0'},
      {Qt::Key_0, Qt::KeypadModifier, VK_NUMPAD0}, {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
      {Qt::Key_F12, Qt::NoModifier, VK_F12},     {Qt::Key_Up, Qt::NoModifier, VK_UP},
      {Qt::Key_Home, Qt::NoModifier, VK_HOME},   {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
      {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS}, {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
      {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QtKeyToVirtualKey(c.key, c.mods), c.vk) << c.key;
}

}  // namespace
