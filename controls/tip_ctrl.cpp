// The tooltip window.
#include "controls/tip_ctrl.h"

#include <QCursor>
#include <algorithm>

#include "controls/gdi_helper.h"

namespace {
// Keeps a list of tools, each a window area with a text, and pops one tip window up for them.
// Mouse messages relayed by the tool windows lead from RelayEvent through ToolAt to the show
// timer; when it fires, WindowProc loads the pending text and PopupAt measures, places and shows
// the window. PopupAt then starts the hide timer, and Pop undoes all of it. Showing needs a
// created window, the active flag and a text, so callers create first, then set a text and
// activate. Painting runs in two layers, the plain tip and then DrawTip.
constexpr std::uintptr_t kShowTimer = 1;
constexpr std::uintptr_t kHideTimer = 2;
constexpr COLORREF kPlainBack = RGB(255, 255, 225);
constexpr int kPad = 3;   // text inset of the plain tip
}  // namespace

CTipCtrl::CTipCtrl() : CWnd(nullptr) {
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  SetBackgroundColor(kPlainBack);
  LOGFONT lf;
  // If the stock object is not a CFont, or gives no LOGFONT, m_font is left uncreated.
  if (const auto* stock = dynamic_cast<const CFont*>(GetStockObject(DEFAULT_GUI_FONT)); stock && stock->GetLogFont(&lf))
    m_font.CreateFontIndirect(&lf);
}

CTipCtrl::~CTipCtrl() = default;

// May be called again: the window is made only once, while the tool, width, style, delay and
// inactive state are set anew each time. Callers that want other values must set them afterwards.
BOOL CTipCtrl::Create(CWnd* owner, int style, DWORD tipStyle) {
  if (!owner) return FALSE;
  if (!m_made) {
    if (!CWnd::Create("", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0)) return FALSE;
    m_made = true;
  }
  m_tipStyle = tipStyle;
  AddTool(owner, "", nullptr, 0);
  SetMaxTipWidth(500);
  SetStyle(style);
  SetDelayTime(TTDT_INITIAL, 150);
  Activate(FALSE);
  return TRUE;
}

// In style 1, "A\r\nB\nC" gives the title "A" and the body "B\nC"; in style 0 all of "A\nB\nC" is
// the body. A null text counts as empty. A visible tip is resized and redrawn at once, or hidden
// when the new text is empty.
void CTipCtrl::SetTipText(const char* text) {
  std::string t;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '\r') t += *p;
  m_title.clear();
  m_body.clear();
  const std::size_t nl = t.find('\n');
  if (m_style == 1 && nl != std::string::npos) {
    m_title = t.substr(0, nl);
    m_body = t.substr(nl + 1);
  } else {
    m_body = t;
  }
  if (IsWindowVisible()) Update();
}

// The pointer leads into m_tools, so it holds only until a tool is added or removed.
CTipCtrl::Tool* CTipCtrl::FindTool(CWnd* wnd, UINT id) {
  for (Tool& t : m_tools)
    if (t.wnd == wnd && t.id == id) return &t;
  return nullptr;
}

// Window and id together are the key: adding the same pair again overwrites the area and text
// instead of making a second tool.
BOOL CTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT id) {
  if (!wnd) return FALSE;
  Tool* t = FindTool(wnd, id);
  if (!t) {
    m_tools.push_back(Tool{wnd, RECT{}, true, id, {}});
    t = &m_tools.back();
  }
  t->wholeWindow = rect == nullptr;
  t->rect = rect ? *rect : RECT{};
  t->text = text ? text : "";
  SetTipText(text);
  return TRUE;
}

void CTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT id) {
  if (Tool* t = FindTool(wnd, id)) t->text = text ? text : "";
  SetTipText(text);
}

void CTipCtrl::DelTool(CWnd* wnd, UINT id) {
  m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), [&](const Tool& t) { return t.wnd == wnd && t.id == id; }),
                m_tools.end());
}

void CTipCtrl::ShowTip(CWnd* wnd, const std::string& text) {
  if (!m_made) return;
  UpdateTipText(text.c_str(), wnd, 0);
  Activate(!text.empty());
}

void CTipCtrl::AddToolAndActivate(CWnd* wnd, const char* text, const RECT* rect, UINT id) {
  if (!m_made) return;
  AddTool(wnd, text, rect, id);
  Activate(TRUE);
}

BOOL CTipCtrl::RemoveTool(CWnd* wnd) {
  if (!wnd || !::IsWindow(wnd->GetSafeHwnd())) return FALSE;
  DelTool(wnd, 0);
  Activate(FALSE);
  return TRUE;
}

void CTipCtrl::Pop() {
  if (!m_made) return;
  // The flag is cleared along with the timers, so a show-timer message handled after this finds
  // nothing pending and shows nothing.
  m_showPending = false;
  KillTimer(kShowTimer);
  KillTimer(kHideTimer);
  if (IsWindowVisible()) ShowWindow(SW_HIDE);
}

// Turning the tip on shows nothing by itself; it only lets a later relayed move, Update or PopupAt
// do so.
void CTipCtrl::Activate(BOOL on) {
  m_active = on ? TRUE : FALSE;
  if (!m_active) Pop();
}

void CTipCtrl::Update() {
  if (!m_made) return;
  if (!m_active || !HasText()) {
    Pop();
    return;
  }
  if (IsWindowVisible()) {
    const QRect g = geometry();
    // PopupAt adds 20 to y, so 20 comes off first to keep a visible tip in place: a top of 300 is
    // passed as 280 and lands on 300 again.
    PopupAt(POINT{g.left(), g.top() - 20});
  } else {
    const QPoint c = QCursor::pos();
    PopupAt(POINT{c.x(), c.y()});
  }
}

int CTipCtrl::SetDelayTime(int which, int ms) {
  // The accepted values 1 to 3 are also the indexes into m_delay, so the check keeps the access
  // inside the four-element array.
  if (which < TTDT_RESHOW || which > TTDT_INITIAL) return -1;
  const int previous = m_delay[which];
  m_delay[which] = ms;
  return previous;
}

int CTipCtrl::GetDelayTime(int which) const {
  return (which < TTDT_RESHOW || which > TTDT_INITIAL) ? -1 : m_delay[which];
}

// Where areas overlap, the tool added first wins. A whole-window tool asks for the client area on
// each call, so it follows a resized window.
const CTipCtrl::Tool* CTipCtrl::ToolAt(CWnd* wnd, POINT p) const {
  for (const Tool& t : m_tools) {
    if (t.wnd != wnd || t.text.empty()) continue;   // a tool without a text shows nothing
    RECT r = t.rect;
    if (t.wholeWindow) wnd->GetClientRect(&r);
    if (PtInRect(&r, p)) return &t;
  }
  return nullptr;
}

void CTipCtrl::RelayEvent(CWnd* wnd, UINT message, WPARAM, LPARAM lParam) {
  if (!m_made || !wnd) return;
  if (message != WM_MOUSEMOVE) {
    if (message == WM_MOUSELEAVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
        message == WM_MBUTTONDOWN || message == WM_MOUSEWHEEL)
      Pop();
    return;
  }
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // An inactive tip counts as having no tool under the mouse, so a move also cancels whatever was
  // pending.
  const Tool* tool = m_active ? ToolAt(wnd, p) : nullptr;
  if (!tool) {
    Pop();
    return;
  }
  POINT screen = p;
  wnd->ClientToScreen(&screen);
  // Kept up to date on each move, so the tip opens at the latest mouse position and not where the
  // mouse entered the tool.
  m_pending = screen;
  if (IsWindowVisible()) return;   // stays where it popped up
  m_showPending = true;
  m_pendingText = tool->text;
  // Setting the same timer id again restarts it, so the delay runs from the last move. The minimum
  // of 1 keeps a zero or negative delay on the timer path.
  SetTimer(kShowTimer, (UINT)std::max(1, m_delay[TTDT_INITIAL]));
}

// The size is that of the text plus the 3-pixel inset on each side. In style 1, a body of 100 by
// 24 with a title 60 wide and a line height of 12 gives a width of 100 and a height of 24 + 12 + 2
// = 38, so 106 by 44 in the end.
SIZE CTipCtrl::MeasureTip() {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&m_font);
  // Without a positive maximum width, 2000 is used. A maximum of 500 leaves 494 for the text.
  const int maxText = (m_maxWidth > 0 ? m_maxWidth : 2000) - 2 * kPad;
  RECT body{0, 0, maxText, 0};
  if (!m_body.empty()) dc.DrawText(m_body, &body, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  int w = RectWidth(body), h = RectHeight(body);
  if (m_style == 1 && !m_title.empty()) {
    RECT title{0, 0, maxText, 0};
    dc.DrawText(m_title, &title, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    w = std::max<int>(w, RectWidth(title));
    h += dc.GetTextExtent("永").cy + 2;
  }
  return SIZE{w + 2 * kPad, h + 2 * kPad};
}

BOOL CTipCtrl::PopupAt(POINT screen) {
  if (!m_made || !m_active || !HasText()) return FALSE;
  // A direct popup cancels the waiting one, which would otherwise move the tip when its delay ran
  // out.
  m_showPending = false;
  KillTimer(kShowTimer);
  const SIZE s = MeasureTip();
  // Placed 20 pixels below the given point, which keeps the tip clear of the mouse.
  MoveWindow(screen.x, screen.y + 20, s.cx, s.cy, TRUE);
  if (!IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
  Invalidate(TRUE);
  UpdateWindow();
  // Each popup starts the auto-pop time over. With a delay of zero or less no timer is set here,
  // and the tip stays until something else pops it.
  if (m_delay[TTDT_AUTOPOP] > 0) SetTimer(kHideTimer, (UINT)m_delay[TTDT_AUTOPOP]);
  return TRUE;
}

void CTipCtrl::PaintPlain(CDC* dc) {
  RECT rc;
  GetClientRect(&rc);
  dc->FillSolidRect(&rc, kPlainBack);
  CBrush frame(RGB(0, 0, 0));
  dc->FrameRect(&rc, &frame);
  CFont* old = dc->SelectObject(&m_font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  RECT text{rc.left + kPad, rc.top + kPad, rc.right - kPad, rc.bottom - kPad};
  const std::string all = m_title.empty() ? m_body : m_title + "\n" + m_body;
  dc->DrawText(all, &text, DT_WORDBREAK | DT_NOPREFIX);
  if (old) dc->SelectObject(old);
}

// Draws into a memory bitmap and copies it in one step, so the plain layer beneath does not
// flicker through.
void CTipCtrl::DrawTip(CDC* dc) {
  if (m_style != 1) return;
  RECT rc;
  GetClientRect(&rc);
  const int w = RectWidth(rc), h = RectHeight(rc);
  if (w <= 0 || h <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, w, h);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  LOGFONT lf;
  CFont font;
  if (m_font.GetLogFont(&lf)) font.CreateFontIndirect(&lf);
  CFont* oldFont = mem.SelectObject(&font);
  const int line = mem.GetTextExtent("永").cy;
  // The band is one line plus 2 pixels, the same height MeasureTip adds for a title; the two must
  // change together.
  RECT title{0, 0, w, line + 2};
  RECT body{0, title.bottom, w, h - 1};
  // Without a title there is no band, and the body takes the whole client area.
  if (m_title.empty()) body = rc;
  else g_GdiHelper.GradientFillRect(&mem, title, m_titleTop, m_titleBottom, FALSE);
  mem.FillSolidRect(&body, m_bodyColor);
  OffsetRect(&title, 1, 0);
  OffsetRect(&body, 1, 1);
  mem.SetBkMode(TRANSPARENT);
  if (!m_title.empty()) {
    mem.SetTextColor(m_titleText);
    mem.DrawText(m_title, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  mem.SetTextColor(m_bodyText);
  mem.DrawText(m_body, &body, DT_WORDBREAK | DT_NOPREFIX);
  dc->BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
  // The old objects go back in first, because the local font and bitmap are destroyed on return
  // and must not still be selected then.
  if (oldFont) mem.SelectObject(oldFont);
  if (oldBmp) mem.SelectObject(oldBmp);
}

LRESULT CTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reported as erased because PaintPlain fills the whole client area on each paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      PaintPlain(&dc);
      DrawTip(&dc);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Window timers repeat until killed; this makes the show timer fire once.
        KillTimer(kShowTimer);
        if (m_showPending) {
          // Must come before PopupAt, which checks and measures the title and body set here.
          SetTipText(m_pendingText.c_str());   // the text of the tool under the mouse
          PopupAt(m_pending);
        }
      } else if (wParam == kHideTimer) {
        Pop();
      }
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: Pop(); return 0;   // the tip gets out of the way
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
