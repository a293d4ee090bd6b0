/*
 * Shows the progress of a long job in a small pop-up with a text, a bar and a cancel button, while
 * the job itself keeps running on the caller's side. After Create or GoModal the caller reports
 * with SetPos or StepIt and calls PeekAndPump regularly, which lets the window handle its input
 * and returns the cancel flag. Cancelling sets that flag and hides the window; it does not stop
 * the job. In the modal case the main window is disabled until DestroyWindow enables it again. The
 * text and button classes paint themselves on the same face colour.
 */
#include "controls/progress_wnd.h"

#include <QCoreApplication>
#include <QString>
#include <cstdarg>
#include <cstdio>

#include "controls/gdi_helper.h"
#include "common/state/main_window.h"

namespace {
constexpr int kEdge = 2;     // the system's edge metrics (SM_CXEDGE, SM_CYEDGE)
constexpr int kMargin = 10;

// Paints w's client area in the button face colour, then draw(dc, client)
// with font (when it has one) and color for text over the face.
template <class Draw>
void PaintOnFace(CWnd* w, CFont* font, COLORREF color, Draw draw) {
  CPaintDC dc(w);
  RECT r;
  w->GetClientRect(&r);
  CBrush face(kButtonFaceColor);
  dc.FillRect(&r, &face);
  // A missing or empty font leaves the DC's own font in place, and old stays null so that nothing
  // is restored at the end.
  CFont* old = font && !font->IsNull() ? dc.SelectObject(font) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(color);
  draw(dc, r);
  if (old) dc.SelectObject(old);
}
}  // namespace

void CPlainStatic::SetText(const std::string& text) {
  m_text = text;
  Invalidate(TRUE);
  // Paints at once, as a busy caller may not get back to the message loop for a while.
  UpdateWindow();
}

LRESULT CPlainStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reported as erased, because PaintOnFace fills the whole client area anyway.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      PaintOnFace(this, m_font, RGB(0, 0, 0),
                  [&](CPaintDC& dc, RECT& r) { dc.DrawText(m_text, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX); });
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

LRESULT CPlainButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      PaintOnFace(this, m_font, IsWindowEnabled() ? RGB(0, 0, 0) : RGB(128, 128, 128), [&](CPaintDC& dc, RECT& r) {
        // Swapping the light and dark edges makes the pressed button look sunken; the text moves
        // one pixel with it.
        dc.Draw3dRect(&r, m_down ? RGB(105, 105, 105) : RGB(255, 255, 255), m_down ? RGB(255, 255, 255) : RGB(105, 105, 105));
        RECT t = r;
        if (m_down) OffsetRect(&t, 1, 1);
        dc.DrawText(GetWindowText(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      });
      return 0;
    case WM_LBUTTONDOWN:
      m_down = true;
      // The capture brings the button-up message here even when the mouse is released outside the
      // button.
      SetCapture();
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // The old state is kept before it is cleared, because a click needs both a press that began
      // here and a release inside. The button is also redrawn before the parent hears of the
      // click, since the parent may close the window in response.
      const bool wasDown = m_down;
      m_down = false;
      if (GetCapture() == this) ReleaseCapture();
      Invalidate(FALSE);
      RECT r;
      GetClientRect(&r);
      if (wasDown && PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) && GetParent())
        GetParent()->SendMessage(WM_COMMAND, GetDlgCtrlID(), (LPARAM)(std::intptr_t)GetSafeHwnd());
      return 0;
    }
    case WM_KEYDOWN:
      // Space and Enter send the same command as a click, at key down and without the pressed
      // look.
      if ((wParam == VK_SPACE || wParam == VK_RETURN) && GetParent())
        GetParent()->SendMessage(WM_COMMAND, GetDlgCtrlID(), (LPARAM)(std::intptr_t)GetSafeHwnd());
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

CProgressWnd::CProgressWnd() = default;

CProgressWnd::CProgressWnd(CWnd* parent, const char* title, BOOL smooth) { Create(parent, title, smooth); }

// If the job ends while the window is still modal, this gives the main window back.
CProgressWnd::~CProgressWnd() { DestroyWindow(); }

CWnd* CProgressWnd::MainWindow() const { return CWnd::FromHandle(GetMainWindowHandle()); }

BOOL CProgressWnd::Create(CWnd* parent, const char* title, BOOL /*smooth*/) {
  // A null title keeps the one set before.
  if (title) m_title = title;
  if (m_font.IsNull()) m_font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "宋体");
  CWnd* owner = parent ? parent : MainWindow();
  // A top-level pop-up with a caption; it stays in front of its owner.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  if (!CWnd::Create(m_title.c_str(), WS_POPUP | WS_CAPTION, RECT{0, 0, 200, 130}, nullptr)) return FALSE;
  SetBackgroundColor(kButtonFaceColor);
  if (!m_text.Create("", WS_CHILD | WS_VISIBLE, RECT{}, this, kTextId) ||
      !m_bar.Create(WS_CHILD | WS_VISIBLE, RECT{}, this, kBarId) ||
      !m_cancel.Create(m_cancelLabel.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{}, this, kCancelId))
    return FALSE;
  m_text.SetFont(&m_font);
  m_cancel.SetFont(&m_font);
  // Set before Show, which does nothing until this flag is true.
  m_created = true;
  // The size must be settled before centring, which reads it back from the window.
  SetWindowSize(m_lines, 210);
  // Centred on the owner (on the screen origin without one).
  if (owner) {
    RECT o, w;
    owner->GetWindowRect(&o);
    GetWindowRect(&w);
    // An owner from x = 100 to 1100 and a window 230 wide give a left edge of (1200 - 230) / 2 =
    // 485.
    MoveWindow((o.left + o.right - RectWidth(w)) / 2, (o.top + o.bottom - RectHeight(w)) / 2, RectWidth(w), RectHeight(w));
  }
  Show();
  return TRUE;
}

// Works out the layout from the font: the text on top, the button at its lower right and the bar
// in the space left of the button. With width 210 the text spans 10 to 220 and the client area is
// 230 wide.
void CProgressWnd::SetWindowSize(int lines, int width) {
  RECT text{kMargin, kMargin, width - 2 * kMargin, 120};
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&m_font);
    std::string probe = "M";
    for (int i = 1; i < lines; ++i) probe += "\nM";
    // Measures the height of the wanted number of lines with one M on each. DT_CALCRECT also
    // changes the right edge, so the full width is set again afterwards.
    dc.DrawText(probe, &text, DT_CALCRECT | DT_NOCLIP | DT_NOPREFIX);
    text.right = text.left + width;
    const SIZE ext = dc.GetTextExtent(m_cancelLabel + "  ");
    if (old) dc.SelectObject(old);
    const int bw = ext.cx + 5 * kEdge, bh = ext.cy + 4 * kEdge;
    RECT button{text.right - bw, text.bottom + kMargin, text.right, text.bottom + kMargin + bh};
    RECT bar{text.left, button.top + kEdge, button.left - kMargin, button.bottom - kEdge};
    resize(RectWidth(text) + 2 * kMargin, RectHeight(text) + bh + 3 * kMargin);
    m_text.MoveWindow(&text);
    m_bar.MoveWindow(&bar);
    m_cancel.MoveWindow(&button);
  }
}

// Returns at once instead of running a loop of its own; modal here means that the main window
// takes no input. On a window that already exists, title and smooth are not used.
BOOL CProgressWnd::GoModal(const char* title, BOOL smooth) {
  if (!m_created && !Create(MainWindow(), title, smooth)) return FALSE;
  if (CWnd* main = MainWindow()) main->EnableWindow(FALSE);
  EnableWindow(TRUE);
  m_modal = 1;
  return TRUE;
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
  if (!m_created) return;
  m_lower = lower;
  m_upper = upper;
  m_bar.SetRange32(lower, upper);
  // Goes through SetStep so that the bar and m_step, which StepIt adds, stay the same.
  SetStep(step);
}

// Before the window exists the step is only remembered.
int CProgressWnd::SetStep(int step) {
  const int previous = m_step;
  m_step = step;
  if (m_created) m_bar.SetStep(step);
  return previous;
}

int CProgressWnd::SetPos(int pos) {
  if (!m_created) return m_position;
  Show();
  m_position = pos;
  const int percent = m_upper > m_lower ? (int)((long long)pos * 100 / (m_upper - m_lower)) : 0;
  // The caption changes only with the whole percentage, so many small steps do not redraw it each
  // time.
  if (percent != m_lastPercent) {
    m_lastPercent = percent;
    char buf[600];
    std::snprintf(buf, sizeof buf, "%s [%d%%]", m_title.c_str(), percent);
    SetWindowText(buf);
  }
  return m_bar.SetPos(pos);
}

// Going through SetPos keeps the caption in step with the bar.
int CProgressWnd::StepIt() { return SetPos(m_position + m_step); }

// Takes a printf format, so a literal percent sign must be doubled and the arguments must match.
// Text beyond 511 bytes is cut off.
void CProgressWnd::SetText(const char* format, ...) {
  if (!m_created || !format) return;
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  m_text.SetText(buf);
}

int CProgressWnd::PeekAndPump(BOOL cancelOnEsc) {
  if (m_modal && m_created && GetFocus() != this) SetFocus();
  // Once cancelled, later calls return the flag straight away and handle no more events.
  if (m_cancelled) return m_cancelled;
  // Esc and the cancel button reach the window while the queue is worked off.
  m_pumping = true;
  m_cancelOnEsc = cancelOnEsc;
  // Handles the waiting events and returns. A cancel among them runs OnCancel inside this call, so
  // the flag read below is already up to date.
  QCoreApplication::processEvents();
  m_pumping = false;
  return m_cancelled;
}

void CProgressWnd::Show() {
  // SW_SHOWNA shows the window without activating it, so an update does not take the focus from
  // where the user is working.
  if (m_created && !IsWindowVisible()) ShowWindow(SW_SHOWNA);
}

void CProgressWnd::Hide() {
  if (m_created && IsWindowVisible()) ShowWindow(SW_HIDE);
}

// The flag is set first and outlives the window, so the caller still sees it after a modal window
// has been destroyed. A window that is not modal is only hidden.
void CProgressWnd::OnCancel() {
  m_cancelled = 1;
  if (CWnd* main = MainWindow()) main->activateWindow();
  Hide();
  if (m_modal) SendMessage(WM_CLOSE);
}

BOOL CProgressWnd::DestroyWindow() {
  if (m_modal) {
    // The main window is enabled before the pop-up goes away, so that it can take the activation.
    m_modal = 0;
    if (CWnd* main = MainWindow()) {
      main->EnableWindow(TRUE);
      main->activateWindow();
    }
  }
  if (!m_created) return FALSE;
  // Cleared before the base call, so a second call, such as the one from the destructor after a
  // cancel, returns FALSE and destroys nothing twice.
  m_created = false;
  return CWnd::DestroyWindow();
}

LRESULT CProgressWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kCancelId) {
        OnCancel();
        return 0;
      }
      break;
    case WM_CHAR:
      // Esc cancels while the queue is pumped with cancelOnEsc.
      if (wParam == VK_ESCAPE && m_pumping && m_cancelOnEsc) {
        OnCancel();
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing takes the same path as the destructor, so the main window is enabled here too.
      DestroyWindow();
      return 0;
    case WM_ERASEBKGND: {
      // wParam carries a CDC pointer here. Only the clip box is filled, and 0 tells the sender
      // that nothing was erased.
      CDC* dc = reinterpret_cast<CDC*>(wParam);
      if (!dc) return 0;
      RECT r;
      dc->GetClipBox(&r);
      CBrush face(kButtonFaceColor);
      dc->FillRect(&r, &face);
      return 1;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
