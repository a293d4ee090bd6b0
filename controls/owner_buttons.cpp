// The owner-drawn buttons.
#include "controls/owner_buttons.h"

#include <QCursor>
#include <algorithm>

#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"

namespace {
// Draws small buttons and runs their mouse handling on one common base. COwnerButton::WindowProc
// turns mouse messages into m_down and m_pressed, and a release inside calls OnClicked and then
// sends WM_COMMAND to the parent. The classes with their own WindowProc deal with hover first and
// then pass the message down to it. Setters store a value and invalidate, so the new look appears
// when WM_PAINT reaches the class's Draw. Hover goes through SetHot: CMyButton ends it from a
// timer, CFlatButton from the base's leave and focus messages.
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kIconKey = RGB(255, 0, 255);

// Draws an image (its key-coloured and fully transparent pixels left out) at
// (x, y) stretched to w x h; grey when disabled.
void DrawImage(CDC* dc, const QImage& image, int x, int y, int w, int h, bool grey = false) {
  if (image.isNull() || w <= 0 || h <= 0) return;
  QImage img = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = qRgb(GetRValue(kIconKey), GetGValue(kIconKey), GetBValue(kIconKey));
  for (int yy = 0; yy < img.height(); ++yy) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(yy));
    for (int xx = 0; xx < img.width(); ++xx) {
      // TransparentBlt leaves out one colour and does not blend, so pixels less than half opaque
      // become the key colour and the rest are made fully opaque.
      if (qAlpha(row[xx]) < 128) {
        row[xx] = key;
        continue;
      }
      row[xx] |= 0xFF000000u;
      // Key pixels are skipped, or the grey would make them visible. Elsewhere an average of 0
      // becomes 128 and 255 stays 255, which gives a pale picture.
      if (grey && (row[xx] & 0xFFFFFF) != (key & 0xFFFFFF)) {
        const int v = (qRed(row[xx]) + qGreen(row[xx]) + qBlue(row[xx])) / 3;
        const int g = 128 + v / 2;
        row[xx] = qRgb(g, g, g);
      }
    }
  }
  CBitmap bmp;
  if (!bmp.CreateFromImage(img)) return;
  CDC src;
  src.CreateCompatibleDC(dc);
  CBitmap* old = src.SelectObject(&bmp);
  dc->TransparentBlt(x, y, w, h, &src, 0, 0, img.width(), img.height(), kIconKey);
  src.SelectObject(old);
}
}  // namespace

// ---- common press and release -------------------------------------------------

BOOL COwnerButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Without tracking, moves arrive only while a mouse button is held, and hover would not start.
  setMouseTracking(true);
  return CWnd::Create(text ? text : "", style | WS_CHILD, rect, parent, id);
}

bool COwnerButton::CursorInside() const {
  const QPoint p = mapFromGlobal(QCursor::pos());
  return rect().contains(p);
}

void COwnerButton::SetHot(bool hot) {
  if (m_hot == hot) return;
  m_hot = hot;
  OnHotChanged();
  Invalidate(FALSE);
}

LRESULT COwnerButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT c;
  GetClientRect(&c);
  switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& r) { Draw(dc, r); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:   // a double click is a second press
      if (!IsWindowEnabled()) return 0;
      // m_down lasts until the release, m_pressed only while the pointer is inside; the capture
      // brings the release here even if it happens outside.
      m_down = m_pressed = true;
      SetCapture();
      Invalidate(FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (m_down) {
        const bool inside = PtInRect(&c, p) != 0;
        if (inside != m_pressed) {
          m_pressed = inside;
          Invalidate(FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      // A release whose press began elsewhere is not a click.
      if (!m_down) return 0;
      m_down = false;
      const bool inside = PtInRect(&c, p) != 0;
      m_pressed = false;
      ReleaseCapture();
      Invalidate(FALSE);
      if (inside && IsWindowEnabled()) {
        // The button updates itself first, so the parent's handler already finds a check box's new
        // tick.
        OnClicked();
        if (CWnd* parent = GetParent())
          parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kButtonClicked), (LPARAM)GetSafeHwnd());
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      if (!m_down) SetHot(false);
      break;
    case WM_KILLFOCUS:
      SetHot(false);
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CMyButton ----------------------------------------------------------------

const CMyButton* CMyButton::s_hotEdge = nullptr;

CMyButton::~CMyButton() {
  // A pointer left behind would keep the remaining buttons from taking the hot edge, since HotTick
  // waits for null.
  if (s_hotEdge == this) s_hotEdge = nullptr;
}

void CMyButton::SetIcon(const QImage& icon, int width, int height) {
  m_icon = icon;
  m_iconW = width;
  m_iconH = height;
  Invalidate(FALSE);
}

// Runs on timer 1 after a mouse move until the pointer has left or the button is held. s_hotEdge
// lets one button at a time show the edge: a button entered while another still owns it stays
// plain and tries again on the next tick.
void CMyButton::HotTick() {
  if (m_down) {
    KillTimer(1);
    if (s_hotEdge == this) s_hotEdge = nullptr;
    SetHot(false);
    return;
  }
  if (CursorInside()) {
    if (!s_hotEdge) {
      s_hotEdge = this;
      SetHot(true);
    }
    return;
  }
  KillTimer(1);
  if (s_hotEdge == this) s_hotEdge = nullptr;
  SetHot(false);
}

LRESULT CMyButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // Setting timer 1 again restarts it, so repeated moves do not pile up timers.
      SetTimer(1, 10);
      break;
    case WM_TIMER:
      if (wParam == 1) {
        HotTick();
        return 0;
      }
      break;
    case WM_MOUSELEAVE:
      return 0;   // the timer ends the hot edge
    default: break;
  }
  return COwnerButton::WindowProc(message, wParam, lParam);
}

void CMyButton::Draw(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, kFace);
  // The edge follows m_down and the icon's one-pixel shift follows m_pressed, so dragging outside
  // moves the icon back but keeps the edge sunken.
  if (m_down)
    dc->Draw3dRect(&r, kShadow, kHighlight);
  else if (m_hot || !m_flat)
    dc->Draw3dRect(&r, kHighlight, kShadow);
  if (!IsWindowEnabled()) return;
  const int d = m_pressed ? 1 : 0;
  DrawImage(dc, m_icon, r.left + d, r.top + d, RectWidth(r), RectHeight(r));
}

// ---- CFlatButton --------------------------------------------------------------

void CFlatButton::SetIcon(const QImage& hot, const QImage& normal) {
  m_hotIcon = hot;
  m_normalIcon = normal;
  // Draw falls back from the normal to the hot icon, so a hot icon alone is enough, but a normal
  // one alone is dropped.
  if (m_hotIcon.isNull()) m_normalIcon = QImage();
  Invalidate(FALSE);
}

void CFlatButton::SetAlign(int alignment, BOOL repaint) {
  if (alignment < kImageLeft || alignment > kImageRight) return;
  m_align = alignment;
  if (repaint) Invalidate(FALSE);
}

int CFlatButton::SetColor(BYTE index, COLORREF colour, BOOL repaint) {
  if (index > 5) return 3;
  m_colors[index] = colour;
  if (repaint) Invalidate(FALSE);
  return 0;
}

void CFlatButton::SetDefaultColors(BOOL repaint) {
  // Slots 0 and 1 are background and text when hot or pressed, 2 and 3 the same at rest; 4 is the
  // background with the focus.
  const COLORREF d[6] = {RGB(128, 128, 128), 0, RGB(128, 128, 128), 0, RGB(128, 128, 128), 0};
  std::copy(d, d + 6, m_colors);
  if (repaint) Invalidate(FALSE);
}

void CFlatButton::SetDrawBorder(BOOL on, BOOL repaint) {
  m_drawBorder = on ? 1 : 0;
  if (repaint) Invalidate(FALSE);
}

void CFlatButton::OnClicked() {
  if (m_checkBox) {
    m_ticked = !m_ticked;
    Invalidate(FALSE);
  }
}

void CFlatButton::OnDrawBackground(CDC* dc, const RECT* r) {
  const bool hotOrPressed = m_hot || m_pressed || (m_checkBox && m_ticked);
  const bool focused = GetFocus() == this;
  dc->FillSolidRect(r, hotOrPressed ? m_colors[0] : focused ? m_colors[4] : m_colors[2]);
}

void CFlatButton::OnDrawBorder(CDC* dc, const RECT* r) {
  const bool pressed = m_pressed || (m_checkBox && m_ticked);
  if (pressed)
    dc->Draw3dRect(r, kShadow, kHighlight);
  else
    dc->Draw3dRect(r, kHighlight, kShadow);
}

LRESULT CFlatButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // No hover starts while the button is held outside.
      if (!(m_down && !m_hot)) SetHot(true);
      break;
    case WM_ENABLE:
      if (!wParam) {
        SetHot(false);
        // A disabled window cannot use the keyboard, so the focus is handed to the parent.
        if (GetFocus() == this) {
          if (CWnd* parent = GetParent()) parent->SetFocus();
        }
      }
      break;
    default: break;
  }
  return COwnerButton::WindowProc(message, wParam, lParam);
}

void CFlatButton::Draw(CDC* dc, const RECT& r) {
  const bool pressed = m_pressed || (m_checkBox && m_ticked);
  const bool disabled = !IsWindowEnabled();
  if (m_transparent) {
    // Transparency is imitated with the parent's background colour; anything else the parent has
    // drawn behind the button does not show.
    if (CWnd* parent = GetParent()) dc->FillSolidRect(&r, parent->GetBackgroundColor());
  } else {
    OnDrawBackground(dc, &r);
  }
  if (m_drawBorder && (pressed || m_hot)) OnDrawBorder(dc, &r);
  // A check box picks by tick or press alone, so hover does not change its picture; a plain button
  // takes the hot icon on hover too.
  const QImage& icon = (m_checkBox ? pressed : (pressed || m_hot)) ? m_hotIcon
                       : !m_normalIcon.isNull()                     ? m_normalIcon
                                                                    : m_hotIcon;
  const std::string text = GetWindowText();
  const int shift = pressed && !m_checkBox ? 1 : 0;
  RECT area = r;
  if (!icon.isNull()) {
    const int iw = icon.width(), ih = icon.height();
    int x = 0, y = 0;
    if (m_align == kImageLeft) {
      // Alone, the icon is centred. Next to text it sits 3 pixels in and the text area begins
      // where it ends: a 16-pixel icon covers 3 to 18 and the text starts at 19.
      x = text.empty() ? (RectWidth(r) - iw) / 2 : 3;
      y = (RectHeight(r) - ih) / 2;
      if (!text.empty()) area.left = r.left + iw + 3;
    } else if (m_align == kImageTop) {
      x = (RectWidth(r) - iw) / 2;
      y = text.empty() ? (RectHeight(r) - ih) / 2 : 3;
      if (!text.empty()) area.top = r.top + ih + 3;
    } else {
      x = text.empty() ? (RectWidth(r) - iw) / 2 : RectWidth(r) - 3 - iw;
      y = (RectHeight(r) - ih) / 2;
      if (!text.empty()) area.right = r.right - iw - 3;
    }
    DrawImage(dc, icon, x + shift, y + shift, iw, ih, disabled);
  }
  m_textDrawn = false;
  if (text.empty()) return;
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc->SelectObject(&font);
  // DT_CALCRECT measures without drawing. Text still too wide for the area after wrapping is left
  // out, and m_textDrawn stays false.
  RECT calc = area;
  dc->DrawText(text, &calc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  if (RectWidth(calc) <= RectWidth(area)) {
    RECT t = area;
    const int h = RectHeight(calc);
    // DT_VCENTER works only with a single line, so wrapped text is centred by hand: height 24 in
    // an area of 40 starts 8 down.
    t.top = area.top + (RectHeight(area) - h) / 2;
    t.bottom = t.top + h;
    OffsetRect(&t, shift, shift);
    dc->SetBkMode(TRANSPARENT);
    // The light copy goes down first, one pixel to the lower right, so the grey text on top looks
    // engraved.
    if (disabled) {
      RECT e = t;
      OffsetRect(&e, 1, 1);
      dc->SetTextColor(kHighlight);
      dc->DrawText(text, &e, DT_WORDBREAK | DT_CENTER);
      dc->SetTextColor(kShadow);
    } else {
      dc->SetTextColor((m_hot || pressed) ? m_colors[1] : m_colors[3]);
    }
    dc->DrawText(text, &t, DT_WORDBREAK | DT_CENTER);
    m_textDrawn = true;
  }
  dc->SelectObject(old);
}

// ---- CIconButton --------------------------------------------------------------

void CIconButton::SetIcon(const QImage& icon) {
  m_icon = icon;
  Invalidate(FALSE);
}

void CIconButton::SetDrawFrame(BOOL on) {
  m_frame = on != 0;
  Invalidate(FALSE);
}

void CIconButton::Draw(CDC* dc, const RECT& r) {
  // Disabled wins over hover for the face, but a hot button still gets its frame below.
  const COLORREF face = !IsWindowEnabled() ? m_disabled : m_hot ? m_hover : m_face;
  dc->FillSolidRect(&r, face);
  DrawImage(dc, m_icon, r.left + (RectWidth(r) - 16) / 2, r.top + (RectHeight(r) - 16) / 2, 16, 16);
  if (m_frame || m_hot) {
    CBrush b(RGB(0, 0, 0));
    dc->FrameRect(&r, &b);
  }
}

// ---- CFlatTextButton ----------------------------------------------------------

void CFlatTextButton::SetTextColor(COLORREF c) {
  m_text = c;
  Invalidate(FALSE);
}
void CFlatTextButton::SetHoverBkColor(COLORREF c) {
  m_hoverFace = c;
  Invalidate(FALSE);
}
void CFlatTextButton::SetHoverTextColor(COLORREF c) {
  m_hoverText = c;
  Invalidate(FALSE);
}
void CFlatTextButton::SetCurrent(BOOL on) {
  m_current = on;
  Invalidate(FALSE);
}

void CFlatTextButton::Draw(CDC* dc, const RECT& r) {
  // A current button keeps its text in the hover colour.
  const COLORREF text = m_current ? m_hoverText : m_text;
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  const std::string s = GetWindowText();
  auto frame = [&](COLORREF c) {
    CBrush b(c);
    dc->FrameRect(&r, &b);
  };
  RECT t = r;
  if (m_pressed) {
    dc->FillSolidRect(&r, m_face);
    OffsetRect(&t, 1, 1);
  } else {
    dc->FillSolidRect(&r, m_hot ? m_hoverFace : m_face);
  }
  dc->SetTextColor(!IsWindowEnabled() ? RGB(128, 128, 128) : text);
  dc->DrawText(s, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // Drawn last, since the fill above covers the whole rectangle; it keeps the chosen text colour
  // even when a disabled button's text is grey.
  frame(text);
  dc->SelectObject(old);
}

// ---- CColorButton -------------------------------------------------------------

COLORREF CColorButton::SetColor(COLORREF c) {
  const COLORREF old = m_color;
  m_color = c;
  Invalidate(FALSE);
  return old;
}

// Hover, press and disabling do not change the look; the stored colour alone decides it.
void CColorButton::Draw(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, m_color);
  CBrush b(RGB(0, 0, 0));
  dc->FrameRect(&r, &b);
}
