// The caption bar: layout, painting, the system buttons and the drag.
#include "controls/caption_bar.h"

#include <QCursor>
#include <algorithm>

#include "controls/buffered_paint.h"

#include "platform/core/gbk.h"

namespace {
constexpr int kSysButton = 16;   // the system buttons are 16 x 16
constexpr COLORREF kBack = RGB(0x2A, 0x4C, 0x8C);
constexpr COLORREF kMenuText = RGB(0xFF, 0xFF, 0xFF);

int GbkLength(const std::string& utf8) { return (int)Utf8ToGbk(utf8).size(); }

void DrawGlyph(CDC* dc, const RECT& r, int which, bool maximised, bool pressed) {
  dc->FillSolidRect(&r, pressed ? RGB(0x60, 0x80, 0xC0) : RGB(0x40, 0x64, 0xA8));
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* old = dc->SelectObject(&pen);
  const int l = r.left + 4, t = r.top + 4, rr = r.right - 4, b = r.bottom - 4;
  if (which == 0) {
    dc->MoveTo(l, t);
    dc->LineTo(rr, b);
    dc->MoveTo(rr - 1, t);
    dc->LineTo(l - 1, b);
  } else if (which == 1) {
    CGdiObject* ob = dc->SelectStockObject(NULL_BRUSH);
    if (maximised) {
      dc->Rectangle(l + 2, t, rr, b - 2);
      dc->Rectangle(l, t + 2, rr - 2, b);
    } else {
      dc->Rectangle(l, t, rr, b);
    }
    dc->SelectObject(ob);
  } else {
    dc->MoveTo(l, b - 1);
    dc->LineTo(rr, b - 1);
  }
  dc->SelectObject(old);
}
}  // namespace

CCaptionBar::CCaptionBar() { SetBackgroundColor(kBack); }
CCaptionBar::~CCaptionBar() = default;

CWnd* CCaptionBar::Frame() {
  if (m_frame) return m_frame;
  QWidget* w = window();
  return dynamic_cast<CWnd*>(w);
}

std::vector<RECT> CCaptionBar::LayoutMenuButtons(const std::vector<std::string>& texts, int cx, int start,
                                                 int titleLimit, int edition, bool rebuild) {
  const double factor = cx < 900 ? 7.0 : (edition == 12 ? 7.8 : 7.85);
  std::vector<RECT> rects(texts.size(), RECT{0, 0, 0, 0});
  int x = start;
  bool ended = false;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (ended) continue;
    int w = (int)(GbkLength(texts[i]) * factor);
    if (rebuild) w -= 4;
    if (w < 0) w = 0;
    SetRect(&rects[i], x, 2, x + w, 22);
    x += w + 1;
    // The next slot as wide as this one must still end left of the title limit.
    if (x + w > titleLimit - 5) ended = true;
  }
  return rects;
}

void CCaptionBar::Layout(int cx, bool rebuild) {
  // System buttons: close at the right edge (cx - 5), then restore, then minimise.
  const int right = cx - 5;
  SetRect(&m_sys[0], right - kSysButton, 2, right, 2 + kSysButton);
  SetRect(&m_sys[1], m_sys[0].left - 2 - kSysButton, 2, m_sys[0].left - 2, 2 + kSysButton);
  SetRect(&m_sys[2], m_sys[1].left - 2 - kSysButton, 2, m_sys[1].left - 2, 2 + kSysButton);
  if (m_terminalMode) {
    SetRectEmpty(&m_sys[1]);
    SetRectEmpty(&m_sys[2]);
  }
  const int titleLimit = m_sys[2].left > 0 ? m_sys[2].left - 10 : m_sys[0].left - 10;
  m_menuRects = LayoutMenuButtons(m_menuTexts, cx, m_logoWidth + (rebuild ? 2 : 0), titleLimit, m_edition, rebuild);
}

void CCaptionBar::RebuildButtons(UINT menuId) {
  m_pendingMenu = menuId;
  if (!m_painted) return;
  RECT c;
  GetClientRect(&c);
  Layout(c.right, true);
  Invalidate(FALSE);
}

void CCaptionBar::SetTitle(const std::string& text) {
  m_title = text;
  Invalidate(FALSE);
}

RECT CCaptionBar::GetSystemRect(int which) const { return which >= 0 && which < 3 ? m_sys[which] : RECT{}; }

RECT CCaptionBar::GetTitleRect() const {
  RECT r{0, 0, 0, 0};
  int a = m_logoWidth;
  for (const RECT& m : m_menuRects)
    if (m.right > m.left) a = m.right;
  const int limit = (m_sys[2].right > m_sys[2].left ? m_sys[2].left : m_sys[0].left) - 10;
  const int width = GbkLength(m_title) * 6;
  if (limit - a - 10 < width) return r;
  const int left = a + 5 + (limit - a - width - 10) / 2;
  SetRect(&r, left, 2, left + width, 2 + kSysButton + 2);
  return r;
}

void CCaptionBar::Paint(CDC* dc, const RECT& c) {
  dc->FillGradientRect(&c, RGB(0x3A, 0x64, 0xB0), kBack, false);
  dc->SetBkMode(TRANSPARENT);
  // The logo: a small mark in the logo area.
  dc->FillSolidRect(1 + 1, 5, 14, 14, RGB(0xE0, 0x30, 0x30));
  CFont menuFont;
  menuFont.CreateSimple("宋体", 12);
  CFont* old = dc->SelectObject(&menuFont);
  dc->SetTextColor(kMenuText);
  for (size_t i = 0; i < m_menuRects.size() && i < m_menuTexts.size(); ++i) {
    RECT r = m_menuRects[i];
    if (r.right <= r.left) continue;
    std::string t;
    for (char ch : m_menuTexts[i])
      if (ch != '&') t.push_back(ch);
    dc->DrawText(t, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  RECT tr = GetTitleRect();
  if (tr.right > tr.left) {
    dc->SetTextColor(RGB(0xFF, 0, 0));
    RECT wide = tr;
    wide.left -= 40;
    wide.right += 40;
    dc->DrawText(m_title, &wide, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc->SelectObject(old);
  CWnd* f = Frame();
  const bool maximised = f && f->isMaximized();
  for (int k = 0; k < 3; ++k)
    if (m_sys[k].right > m_sys[k].left) DrawGlyph(dc, m_sys[k], k, maximised, m_pressed == k);
}

void CCaptionBar::OnButton(UINT id) {
  CWnd* f = Frame();
  if (!f) return;
  switch (id) {
    case ID_CLOSE: f->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case ID_RESTORE: f->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case ID_MINIMIZE: f->PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case ID_MAXIMIZE: f->PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    default: break;
  }
}

LRESULT CCaptionBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_SIZE:
      Layout(LOWORD(lParam), false);
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      if (!m_painted) {
        m_painted = true;
        if (m_pendingMenu) RebuildButtons(m_pendingMenu);
      }
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { Paint(dc, c); });
      return 0;
    }
    case WM_LBUTTONDOWN: {
      for (int k = 0; k < 3; ++k)
        if (PtInRect(&m_sys[k], p)) {
          m_pressed = k;
          Invalidate(FALSE);
          return 0;
        }
      for (size_t i = 0; i < m_menuRects.size(); ++i)
        if (m_menuRects[i].right > m_menuRects[i].left && PtInRect(&m_menuRects[i], p)) {
          POINT s{m_menuRects[i].left, m_menuRects[i].bottom};
          ClientToScreen(&s);
          if (onMenuButton) onMenuButton((int)i, s);
          return 0;
        }
      CWnd* f = Frame();
      if (f && !f->isMaximized()) {
        m_dragOrigin = POINT{QCursor::pos().x(), QCursor::pos().y()};
        m_dragging = true;
        SetCapture();
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_dragging && (wParam & MK_LBUTTON)) {
        CWnd* f = Frame();
        const QPoint now = QCursor::pos();
        if (f) f->move(f->pos() + QPoint(now.x() - m_dragOrigin.x, now.y() - m_dragOrigin.y));
        m_dragOrigin = POINT{now.x(), now.y()};
      }
      return 0;
    case WM_LBUTTONUP: {
      if (m_dragging) {
        m_dragging = false;
        ReleaseCapture();
      }
      const int was = m_pressed;
      m_pressed = -1;
      Invalidate(FALSE);
      if (was >= 0 && PtInRect(&m_sys[was], p)) {
        CWnd* f = Frame();
        const bool maximised = f && f->isMaximized();
        OnButton(was == 0 ? ID_CLOSE : was == 2 ? ID_MINIMIZE : (maximised ? ID_RESTORE : ID_MAXIMIZE));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      CWnd* f = Frame();
      if (f) f->PostMessage(WM_SYSCOMMAND, f->isMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
