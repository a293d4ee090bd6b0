// CWnd: Qt events to numbered messages, the backing bitmap and painting.
#include "platform/gui/window.h"

#include "platform/core/menu.h"
#include "platform/gui/cursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWindow>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <set>

namespace {
// The one holder of the mouse capture, or null. It is set even when SetCapture takes no Qt grab,
// so GetCapture answers from here and not from Qt.
CWnd* g_capture = nullptr;
// Virtual-key codes held down, added by keyPressEvent and removed by keyReleaseEvent. The set is
// never deleted, so it stays usable while other statics are destroyed at exit.
std::set<UINT>& KeysDown() {
  static auto* s = new std::set<UINT>;
  return *s;
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
RECT FromQRect(const QRect& q) {
  RECT r;
  // RECT's right and bottom are exclusive while QRect's are inclusive, hence the + 1: QRect(10,
  // 20, 30, 40) has right() 39 and bottom() 59 and becomes (10, 20, 40, 60).
  if (!q.isEmpty()) SetRect(&r, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
  return r;
}
}  // namespace

UINT QtKeyToVirtualKey(int key, Qt::KeyboardModifiers mods) {
  bool keypad = mods & Qt::KeypadModifier;
  // Must come before the general table, because Qt uses the same key value for both places:
  // Key_Plus is VK_ADD on the keypad but VK_OEM_PLUS elsewhere. Keypad keys not listed here, such
  // as the arrows, fall through to that table.
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Enter: return VK_RETURN;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return (UINT)key;   // same codes
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (UINT)key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab; both become VK_TAB, and a handler tells them apart by
    // the state of VK_SHIFT.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Clear: return VK_CLEAR;
    // Punctuation, with the shifted characters of a US keyboard on the same key.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    // Qt names the shifted character, not the key, so Shift+1 arrives as Key_Exclam and must map
    // back to '1'. Without this the press and release of one key could carry different codes.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // With 0, keyPressEvent sends no key-down message but still sends the typed characters, and
    // keyReleaseEvent sends nothing.
    default: return 0;
  }
}

WPARAM MouseKeyFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  WPARAM f = 0;
  if (b & Qt::LeftButton) f |= MK_LBUTTON;
  if (b & Qt::RightButton) f |= MK_RBUTTON;
  if (b & Qt::MiddleButton) f |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) f |= MK_SHIFT;
  if (m & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// Modifiers and mouse buttons are asked of Qt, other keys are looked up in KeysDown. Left and
// right variants give the same answer as the plain key, and the low toggle bit is not set for any
// key.
short GetKeyState(int vk) {
  const short down = (short)0x8000;
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons b = QGuiApplication::mouseButtons();
  switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: return (m & Qt::ShiftModifier) ? down : 0;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return (m & Qt::ControlModifier) ? down : 0;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return (m & Qt::AltModifier) ? down : 0;
    case VK_LBUTTON: return (b & Qt::LeftButton) ? down : 0;
    case VK_RBUTTON: return (b & Qt::RightButton) ? down : 0;
    case VK_MBUTTON: return (b & Qt::MiddleButton) ? down : 0;
    default: return KeysDown().count((UINT)vk) ? down : 0;
  }
}

CWnd::CWnd(QWidget* parent) : QWidget(parent) {
  // An explicit hide keeps a child window from appearing along with its parent; it then needs a
  // show of its own.
  hide();
  // paintEvent covers every exposed pixel from the backing bitmap, so Qt need not clear the area
  // first, which would flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking Qt reports moves only while a button is pressed, and WM_MOUSEMOVE would be
  // missing for plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

CWnd::~CWnd() {
  // Clears the slot without a message, so that a later SetCapture or ReleaseCapture does not use a
  // deleted window.
  if (g_capture == this) g_capture = nullptr;
}

CWnd* CWnd::FromHandle(HWND h) { return dynamic_cast<CWnd*>(::FromHandle(h)); }

BOOL CWnd::Create(const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Reparenting comes before setGeometry because the rectangle is relative to the new parent. It
  // is skipped for an unchanged parent, since Qt's setParent hides the widget and resets its
  // window flags.
  if (parent && parent != parentWidget()) setParent(parent);
  if (!parent && parentWidget()) setParent(nullptr);
  m_id = id;
  if (windowName) setWindowTitle(QString::fromUtf8(windowName));
  setGeometry(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left), std::max<LONG>(0, rect.bottom - rect.top));
  EnsureSurface();
  // Set before WM_CREATE so that a handler may already call DestroyWindow, which refuses while
  // this is false. When the handler returns -1 the flag is taken back and no WM_DESTROY is sent.
  m_created = true;
  if (Deliver(WM_CREATE, 0, 0) == -1) {
    m_created = false;
    hide();
    return FALSE;
  }
  setEnabled(!(style & WS_DISABLED));
  if (style & WS_TABSTOP) setFocusPolicy(Qt::StrongFocus);   // a tab stop of its dialog
  // Shown last, so WM_SHOWWINDOW and the first paint come after WM_CREATE has succeeded.
  if (style & WS_VISIBLE) show();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  // False before Create and after an earlier destroy, so a repeated call sends no second
  // WM_DESTROY.
  if (!m_created) return FALSE;
  Deliver(WM_DESTROY, 0, 0);
  m_created = false;
  if (g_capture == this) ReleaseCapture();
  hide();
  return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProc(message, wParam, lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_CANCELMODE:   // ends a menu loop and a capture of this window
      EndMenu();
      if (g_capture == this) ReleaseCapture();
      return 0;
    case WM_ERASEBKGND: {
      CDC* dc = reinterpret_cast<CDC*>(wParam);
      if (!dc) return 0;
      RECT r;
      GetClientRect(&r);
      // The fill may change the context's background colour, so it is put back; the WM_PAINT code
      // that goes on with this context finds its own setting.
      COLORREF bk = dc->GetBkColor();
      dc->FillSolidRect(&r, m_background);
      dc->SetBkColor(bk);
      return 1;
    }
    case WM_PAINT: {
      // The constructor does all the work: it empties the update region and sends WM_ERASEBKGND if
      // one is pending, so a window without its own painting still shows its background.
      CPaintDC dc(this);   // validates
      return 0;
    }
    default: return 0;
  }
}

// Goes through the handle and the global SendMessage, so messages made from Qt events take the
// same route as those sent by other code.
LRESULT CWnd::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(GetSafeHwnd(), message, wParam, lParam);
}

CWnd* CWnd::GetParent() const { return dynamic_cast<CWnd*>(parentWidget()); }

CWnd* CWnd::GetDlgItem(UINT id) const {
  for (QObject* o : children()) {
    auto* w = dynamic_cast<CWnd*>(o);
    // With duplicate ids the first in Qt's child order wins.
    if (w && w->m_id == id) return w;
  }
  return nullptr;
}

void CWnd::GetClientRect(RECT* r) const {
  if (r) SetRect(r, 0, 0, width(), height());
}

void CWnd::GetWindowRect(RECT* r) const {
  if (!r) return;
  // Maps the client corner, so the title bar and frame of a top-level window are not part of the
  // rectangle.
  QPoint g = mapToGlobal(QPoint(0, 0));
  SetRect(r, g.x(), g.y(), g.x() + width(), g.y() + height());
}

void CWnd::ClientToScreen(POINT* p) const {
  if (!p) return;
  QPoint g = mapToGlobal(QPoint(p->x, p->y));
  *p = POINT{g.x(), g.y()};
}
void CWnd::ClientToScreen(RECT* r) const {
  if (!r) return;
  QPoint d = mapToGlobal(QPoint(0, 0));
  OffsetRect(r, d.x(), d.y());
}
void CWnd::ScreenToClient(POINT* p) const {
  if (!p) return;
  QPoint c = mapFromGlobal(QPoint(p->x, p->y));
  *p = POINT{c.x(), c.y()};
}
void CWnd::ScreenToClient(RECT* r) const {
  if (!r) return;
  QPoint d = mapToGlobal(QPoint(0, 0));
  OffsetRect(r, -d.x(), -d.y());
}

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) {
  setGeometry(x, y, std::max(0, w), std::max(0, h));
  if (repaint) Invalidate();
}

BOOL CWnd::ShowWindow(int cmd) {
  BOOL was = isVisible();
  // A hidden top-level window takes this path for SW_RESTORE too. ShowTopLevelPainted may process
  // events while it waits, so messages can reach handlers before this call returns.
  if (!was && isWindow() && cmd != SW_HIDE && cmd != SW_SHOWMINIMIZED && cmd != SW_MINIMIZE &&
      cmd != SW_SHOWMINNOACTIVE && cmd != SW_SHOWMAXIMIZED) {
    // A pop-up comes up painted and on the screen.
    ShowTopLevelPainted(this);
    return was;
  }
  switch (cmd) {
    case SW_HIDE: hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: showMinimized(); break;
    case SW_SHOWMAXIMIZED: showMaximized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: showNormal(); break;
    default: show(); break;
  }
  return was;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  BOOL wasDisabled = !isEnabled();
  setEnabled(enable != FALSE);
  return wasDisabled;
}

void CWnd::SetWindowText(const std::string& text) {
  setWindowTitle(QString::fromStdString(text));
  // The pointer is into the caller's string and is good only while the message is being handled; a
  // handler that wants the text later must copy it. The title is already changed at this point.
  Deliver(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string CWnd::GetWindowText() const { return windowTitle().toStdString(); }

void CWnd::SetWindowRgn(const CRgn* rgn, BOOL redraw) {
  if (!rgn || rgn->IsNull()) {
    clearMask();
  } else {
    QRegion q;
    for (const RECT& r : rgn->GetRects()) q += ToQRect(r);
    // The mask also shapes input: Qt sends no mouse events for the parts outside it.
    setMask(q);
  }
  if (redraw) Invalidate();
}

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

// Keeps two records in step: m_update is what the next WM_PAINT covers, and update() makes Qt call
// paintEvent. In a 100 x 80 window, (90, 70, 120, 100) is cut to the 10 x 10 corner; a rectangle
// wholly outside does nothing. An erase request stays set until painting or a full validation.
void CWnd::InvalidateRect(const RECT* r, BOOL erase) {
  QRect all(0, 0, width(), height());
  QRect q = r ? ToQRect(*r).intersected(all) : all;
  if (q.isEmpty()) return;
  m_update += q;
  if (erase) m_erase = true;
  update(q);
}

// Qt's scheduled paint still comes, but with an empty m_update it only copies the bitmap and sends
// no WM_PAINT. Validating a part leaves a pending erase in force for the rest.
void CWnd::ValidateRect(const RECT* r) {
  if (!r) {
    m_update = QRegion();
    m_erase = false;
  } else {
    m_update -= ToQRect(*r);
  }
}

BOOL CWnd::GetUpdateRect(RECT* r) const {
  if (r) *r = FromQRect(m_update.boundingRect());
  return !m_update.isEmpty();
}

// Makes the bitmap match the client size, at least 1 x 1 so that an empty window still has
// something to draw into. Going from 100 x 50 to 120 x 40 keeps the top 40 rows and leaves the 20
// new columns on the right in the background colour.
void CWnd::EnsureSurface() {
  int w = std::max(1, width()), h = std::max(1, height());
  SIZE s = m_surface.GetBitmapSize();
  if (s.cx == w && s.cy == h) return;
  CBitmap next;
  next.CreateBitmap(w, h);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&next);
  dc.FillSolidRect(0, 0, w, h, m_background);
  if (!m_surface.IsNull()) {
    CDC old;
    old.CreateCompatibleDC(nullptr);
    old.SelectObject(&m_surface);
    dc.BitBlt(0, 0, s.cx, s.cy, &old, 0, 0, SRCCOPY);   // keep what was drawn
  }
  // The context lets go of the new bitmap before it becomes the window's surface.
  dc.DeleteDC();
  m_surface = next;
}

const QImage& CWnd::GetSurfaceImage() const { return m_surface.GetImage(); }

void CWnd::PaintNow() {
  // m_painting stops a handler that calls UpdateWindow inside WM_PAINT from starting a nested
  // paint.
  if (m_painting || m_update.isEmpty()) return;
  m_painting = true;
  EnsureSurface();
  Deliver(WM_PAINT, 0, 0);
  // A handler that drew nothing still leaves the window valid.
  m_update = QRegion();
  m_erase = false;
  m_painting = false;
}

void CWnd::UpdateWindow() {
  if (m_update.isEmpty()) return;
  // Taken before PaintNow, which empties the region. On return the bitmap is current; the copy to
  // the screen follows with Qt's next paint event.
  QRect shown = m_update.boundingRect();
  PaintNow();
  update(shown);
}

// The caller owns the context until ReleaseDC deletes it.
CDC* CWnd::GetDC() { return new CClientDC(this); }

int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  delete dc;   // a CClientDC shows what it drew
  return 1;
}

CWnd* CWnd::SetCapture() {
  CWnd* prev = g_capture;
  if (prev == this) return prev;
  // The old holder loses the Qt grab and the slot before it is told, so a ReleaseCapture in its
  // WM_CAPTURECHANGED handler finds nothing to release. lParam names the new holder.
  if (prev) {
    if (QWidget::mouseGrabber() == prev) prev->releaseMouse();
    g_capture = nullptr;
    prev->Deliver(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
  }
  g_capture = this;
  // Qt already sends a pressed button's moves to its window; a grab keeps the rest here.
  if (isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen")) grabMouse();
  return prev;
}

CWnd* CWnd::GetCapture() { return g_capture; }

BOOL ReleaseCapture() {
  CWnd* prev = g_capture;
  if (!prev) return TRUE;
  // Cleared before the message, so a handler that calls ReleaseCapture again returns at once
  // instead of recursing.
  g_capture = nullptr;
  if (QWidget::mouseGrabber() == prev) prev->releaseMouse();
  ::SendMessage(prev->GetSafeHwnd(), WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

CWnd* CWnd::SetFocus() {
  CWnd* prev = GetFocus();
  // In a window that is not active Qt only remembers the choice, and WM_SETFOCUS comes once the
  // window is activated.
  setFocus(Qt::OtherFocusReason);
  return prev;
}

CWnd* CWnd::GetFocus() { return dynamic_cast<CWnd*>(QApplication::focusWidget()); }

bool CWnd::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
    // Qt sends these events to the child widgets as well; the test keeps WM_ACTIVATE to the
    // top-level window.
    if (isWindow()) Deliver(WM_ACTIVATE, e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
  }
  return QWidget::event(e);
}

void CWnd::paintEvent(QPaintEvent* e) {
  // Brings the bitmap up to date first, then copies only the exposed parts. When nothing is
  // invalid, as after another window moved away, the copy alone restores the picture.
  PaintNow();
  QPainter p(this);
  const QImage& img = m_surface.GetImage();
  for (const QRect& r : e->region()) p.drawImage(r.topLeft(), img, r);
}

void CWnd::resizeEvent(QResizeEvent* e) {
  // Resized before WM_SIZE, so a handler that draws at once has the new area.
  EnsureSurface();
  UINT kind = isMaximized() ? SIZE_MAXIMIZED : isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
  Deliver(WM_SIZE, kind, MAKELPARAM((unsigned)e->size().width(), (unsigned)e->size().height()));
  Invalidate();
}

void CWnd::moveEvent(QMoveEvent* e) {
  // Each coordinate is kept as 16 bits, so -5 travels as 0xFFFB and reads back as -5 when taken as
  // a signed word.
  Deliver(WM_MOVE, 0, MAKELPARAM((unsigned)(e->pos().x() & 0xFFFF), (unsigned)(e->pos().y() & 0xFFFF)));
}

void CWnd::showEvent(QShowEvent*) {
  Deliver(WM_SHOWWINDOW, TRUE, 0);
  Invalidate();
}

void CWnd::hideEvent(QHideEvent*) { Deliver(WM_SHOWWINDOW, FALSE, 0); }

void CWnd::closeEvent(QCloseEvent* e) {
  // The window decides: the default WM_CLOSE handling destroys (hides) it,
  // and a destroyed window is closed for its container too (a child frame
  // then closes and deletes itself with its view).
  e->ignore();
  // A handler that keeps WM_CLOSE to itself leaves m_created true, and the window stays open. For
  // a window that was not created the flag is false anyway, and the close is accepted.
  Deliver(WM_CLOSE, 0, 0);
  if (!m_created) e->accept();
}

namespace {
// Positions can be negative, for instance while a captured drag is left of the window: x = -3
// becomes 0xFFFD in the low word. Handlers must read the words as signed.
LPARAM PointParam(const QPoint& p) { return MAKELPARAM((unsigned)(p.x() & 0xFFFF), (unsigned)(p.y() & 0xFFFF)); }
UINT ButtonMessage(Qt::MouseButton b, UINT left, UINT right, UINT middle) {
  switch (b) {
    case Qt::LeftButton: return left;
    case Qt::RightButton: return right;
    case Qt::MiddleButton: return middle;
    // Other buttons give 0, and the callers then send no message.
    default: return 0;
  }
}
}  // namespace

void CWnd::mousePressEvent(QMouseEvent* e) {
  NoteMouseWindow(this);
  // Focus moves first, so WM_KILLFOCUS and WM_SETFOCUS come before the button message.
  if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
  UINT m = ButtonMessage(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
  if (m) Deliver(m, MouseKeyFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint()));
}

void CWnd::mouseReleaseEvent(QMouseEvent* e) {
  UINT m = ButtonMessage(e->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
  if (m) Deliver(m, MouseKeyFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint()));
}

void CWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends this event in place of the second press, so a handler sees down, up, double click,
  // up. The middle button reports a plain second WM_MBUTTONDOWN instead.
  UINT m = ButtonMessage(e->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN);
  if (m) Deliver(m, MouseKeyFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint()));
}

void CWnd::mouseMoveEvent(QMouseEvent* e) {
  NoteMouseWindow(this);
  QPoint local = e->position().toPoint();
  POINT g{local.x(), local.y()};
  // The cursor clip is compared in screen coordinates, so the point is converted there and, if
  // clamped, back again.
  ClientToScreen(&g);
  if (ClampToCursorClip(&g)) {   // a clipped cursor: back inside, and the move reports the clamped point
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) QCursor::setPos(g.x, g.y);
    ScreenToClient(&g);
    local = QPoint(g.x, g.y);
  }
  Deliver(WM_MOUSEMOVE, MouseKeyFlags(e->buttons(), e->modifiers()), PointParam(local));
}

void CWnd::wheelEvent(QWheelEvent* e) {
  // Qt counts 120 for one notch of a usual wheel, the same unit WM_MOUSEWHEEL uses, so no scaling
  // is needed. One notch towards the user, -120, is 0xFF88 in the high word. Purely horizontal
  // scrolling gives 0 and is dropped.
  int delta = e->angleDelta().y();
  if (delta == 0) return;
  WPARAM keys = MouseKeyFlags(e->buttons(), e->modifiers());
  Deliver(WM_MOUSEWHEEL, MAKEWPARAM((unsigned)keys, (unsigned)(delta & 0xFFFF)), PointParam(e->globalPosition().toPoint()));
}

void CWnd::leaveEvent(QEvent*) { Deliver(WM_MOUSELEAVE, 0, 0); }

void CWnd::keyPressEvent(QKeyEvent* e) {
  UINT vk = QtKeyToVirtualKey(e->key(), e->modifiers());
  bool alt = e->modifiers() & Qt::AltModifier;
  // Repeat count 1 in the low word, scan code in bits 16 to 23, bit 30 for auto-repeat and bit 29
  // for Alt. Scan code 0x1E repeating without Alt gives 0x401E0001.
  LPARAM lp = 1 | ((LPARAM)(e->nativeScanCode() & 0xFF) << 16) | (e->isAutoRepeat() ? (1 << 30) : 0);
  if (alt) lp |= 1 << 29;
  if (vk) {
    // Recorded before the message, so GetKeyState called in the handler already reports the key as
    // down. Repeats insert the same code again without effect.
    KeysDown().insert(vk);
    Deliver(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lp);
  }
  const QString text = e->text();
  // Going through UCS-4 sends a character outside the 16-bit range as one message rather than two
  // surrogate halves.
  for (char32_t c : text.toUcs4()) {
    if (c == 0x7F) continue;   // Delete types nothing
    Deliver(alt ? WM_SYSCHAR : WM_CHAR, (WPARAM)c, lp);
  }
}

void CWnd::keyReleaseEvent(QKeyEvent* e) {
  UINT vk = QtKeyToVirtualKey(e->key(), e->modifiers());
  // While a key is held Qt may report repeated releases; skipping them keeps the key in KeysDown
  // and leaves one key-up message for the real release.
  if (!vk || e->isAutoRepeat()) return;
  KeysDown().erase(vk);
  bool alt = e->modifiers() & Qt::AltModifier;
  // A key-up always has bits 30 (was down) and 31 (going up) set.
  LPARAM lp = 1 | ((LPARAM)(e->nativeScanCode() & 0xFF) << 16) | (1 << 30) | ((LPARAM)1 << 31);
  Deliver(alt ? WM_SYSKEYUP : WM_KEYUP, vk, lp);
}

void CWnd::focusInEvent(QFocusEvent*) { Deliver(WM_SETFOCUS, 0, 0); }
void CWnd::focusOutEvent(QFocusEvent*) { Deliver(WM_KILLFOCUS, 0, 0); }

void CWnd::contextMenuEvent(QContextMenuEvent* e) {
  Deliver(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), PointParam(e->globalPos()));
}

// False tells Qt that no focus change took place, so it passes Tab and Shift+Tab on to
// keyPressEvent.
bool CWnd::focusNextPrevChild(bool) { return false; }

// The order matters: the clip and m_rcPaint are read from the update region before it is emptied,
// and the surface is attached before WM_ERASEBKGND, whose handler draws through this context,
// clipped in the same way.
CPaintDC::CPaintDC(CWnd* wnd) {
  wnd->EnsureSurface();
  std::vector<RECT> clip;
  for (const QRect& q : wnd->m_update) clip.push_back(FromQRect(q));
  m_rcPaint = FromQRect(wnd->m_update.boundingRect());
  AttachWindowSurface(BitmapDataOf(wnd->m_surface), &clip);
  bool erase = wnd->m_erase;
  wnd->m_update = QRegion();
  wnd->m_erase = false;
  // The cast to CDC* comes first because the receiver turns wParam straight back into a CDC*.
  if (erase) wnd->Deliver(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)), 0);
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* wnd) : m_wnd(wnd) {
  wnd->EnsureSurface();
  // No clip list: drawing reaches the whole bitmap and leaves the update region as it is.
  AttachWindowSurface(BitmapDataOf(wnd->m_surface), nullptr);
}

CClientDC::~CClientDC() {
  // m_wnd turns null when the window is deleted first. update() only schedules a copy of the
  // bitmap; it adds nothing to m_update, so it causes no WM_PAINT by itself.
  if (m_wnd) m_wnd->update();
}

// ---- top-level windows ----------------------------------------------------------

namespace {
QScreen* ScreenFor(const QRect& r, const QWidget* owner) {
  // screenAt gives null when the centre lies on no screen; then the owner's screen is used, and
  // last the primary one, which can be null too.
  if (QScreen* s = QGuiApplication::screenAt(r.center())) return s;
  if (owner && owner->screen()) return owner->screen();
  return QGuiApplication::primaryScreen();
}

// Moves r without resizing it; right() + 1 is the exclusive edge. In a 1000 x 800 area at the
// origin, a 200 wide window at x = 900 moves to 800. One 1200 wide would first get x = -200, and
// the final max brings it to 0.
QPoint Inside(const QRect& r, const QRect& area) {
  if (area.isEmpty()) return r.topLeft();
  int x = r.left(), y = r.top();
  if (x + r.width() > area.right() + 1) x = area.right() + 1 - r.width();
  if (y + r.height() > area.bottom() + 1) y = area.bottom() + 1 - r.height();
  // The top left corner (the title, the first rows) wins over the bottom right.
  x = std::max(x, area.left());
  y = std::max(y, area.top());
  return QPoint(x, y);
}
}  // namespace

void PlaceTopLevel(QWidget* w, const QWidget* owner) {
  if (!w) return;
  const QSize size = w->frameGeometry().size();
  QRect over;
  if (owner && owner->isVisible() && owner->width() > 0 && owner->height() > 0)
    over = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  // Without a usable owner window the screen under w's own centre comes first; owner only matters
  // when there is none.
  QScreen* screen = ScreenFor(over.isEmpty() ? w->frameGeometry() : over, owner);
  const QRect area = screen ? screen->availableGeometry() : QRect();
  if (over.isEmpty()) over = area;
  // For an owner at (100, 100) of 800 x 600 and a w of 400 x 200, the top left corner becomes
  // (300, 300).
  QRect r(QPoint(over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2), size);
  w->move(Inside(r, area));
}

void KeepTopLevelOnScreen(QWidget* w) {
  if (!w) return;
  const QRect r = w->frameGeometry();
  QScreen* screen = ScreenFor(r, w->parentWidget());
  if (!screen) return;
  const QPoint p = Inside(r, screen->availableGeometry());
  if (p != r.topLeft()) w->move(p);
}

void ActivateViewFrame(CWnd* view) {
  if (!view) return;
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      // Activating the document window can move the focus, so SetFocus comes after the loop. A
      // view that is in no QMdiSubWindow just gets the focus.
      if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
      break;
    }
  view->SetFocus();
}

void CloseViewFrame(CWnd* view) {
  if (!view) return;
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    if (auto* target = dynamic_cast<CMsgTarget*>(w)) {
      ::SendMessage(target->GetSafeHwnd(), WM_CLOSE, 0, 0);
      // Returns at once because closing may have deleted the frame, and the view and w with it.
      return;
    }
}

void ShowTopLevelPainted(QWidget* w) {
  if (!w) return;
  const bool first = !w->isVisible();
  if (first) KeepTopLevelOnScreen(w);
  w->show();
  if (first) KeepTopLevelOnScreen(w);   // again with the frame the window system gave it
  QWindow* win = w->windowHandle();
  if (win && !win->isExposed()) {
    // The window system maps the window and tells so shortly; until then a
    // paint would not reach the screen.
    QElapsedTimer t;
    t.start();
    // Ends when the window is exposed, gets hidden, or half a second has passed. User input and
    // sockets are held back, but timers and posted events still run here.
    while (!win->isExposed() && w->isVisible() && t.elapsed() < 500)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 20);
  }
  // repaint() paints before it returns, where update() would wait for the event loop. The test is
  // repeated because an event handled in the loop may have hidden the window.
  if (w->isVisible()) w->repaint();
}
