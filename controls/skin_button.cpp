// The skinned button and the owner-drawn caption text.
#include "controls/skin_button.h"

#include <QCursor>
#include <QImage>
#include <QToolTip>

#include "controls/resource.h"

// Draws a button from skin bitmaps and turns mouse and keyboard input into messages posted to its
// parent. Nine bitmaps form three looks of a left, right and middle piece each; Refresh cuts the
// window's shape from the current look and Paint draws the same pieces with the text on top.
// WindowProc moves the state between normal, hover and pressed, calling Refresh where the shape
// may change and Invalidate where a repaint is enough. The caption class at the end draws plain
// text on a device context it is given.
BOOL LoadSkinBitmap(const char* name, CBitmap* bmp) {
  if (!name || !bmp) return FALSE;
  std::string_view bytes = SearchResourceData(name, RT_BITMAP);
  if (bytes.empty()) return FALSE;
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), (int)bytes.size())) return FALSE;
  // The old image is dropped only after the new one has decoded, so a failed load leaves bmp as it
  // was.
  bmp->DeleteObject();
  return bmp->CreateFromImage(img);
}

// Collects the pixels that differ from the transparent colour, row by row, as rectangles one pixel
// high, shifted by (x0, y0). The rows are read as 32-bit pixels, so the image must have that
// format. A null bitmap gives an empty region.
void BitmapToRegion(const CBitmap& bmp, COLORREF transparent, int x0, int y0, CRgn* out) {
  out->CreateRectRgn(0, 0, 0, 0);
  if (bmp.IsNull()) return;
  const QImage& img = bmp.GetImage();
  // The top byte is masked off here and in the comparisons, so alpha plays no part.
  const std::uint32_t key = ColorToPixel(transparent) & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
    int x = 0;
    while (x < img.width()) {
      while (x < img.width() && (row[x] & 0xFFFFFF) == key) ++x;
      int start = x;
      while (x < img.width() && (row[x] & 0xFFFFFF) != key) ++x;
      // The right edge is exclusive: opaque pixels 2 and 3 with x0 = 10 give a rectangle from 12
      // to 14. A row that ends in transparent pixels leaves x equal to start and adds nothing.
      if (x > start) {
        CRgn run;
        run.CreateRectRgn(x0 + start, y0 + y, x0 + x, y0 + y + 1);
        out->CombineRgn(out, &run, RGN_OR);
      }
    }
  }
}

CSkinButton::CSkinButton() = default;

CSkinButton::CSkinButton(UINT id, const std::string& text, int type, int align, int region, COLORREF transparent) {
  Init(id, text, type, align, region, transparent);
}

void CSkinButton::Init(UINT id, const std::string& text, int type, int align, int region, COLORREF transparent) {
  m_notifyId = id;
  m_text = text;
  m_type = type;
  m_align = align;
  m_region = region;
  m_transparent = transparent;
  setFocusPolicy(Qt::StrongFocus);
  // Without mouse tracking Qt reports moves only while a button is held, and hovering would go
  // unnoticed.
  setMouseTracking(true);
}

// Both settings are needed: the policy governs the focus Qt gives by Tab or click, the flag
// governs the SetFocus call on a mouse press.
void CSkinButton::SetTakesFocus(bool takes) {
  m_takesFocus = takes;
  setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
}

// Slots run by look, then left, right, middle, so slot 5 is the middle of the second look. Each
// slot is emptied first; a missing name or failed load leaves it empty, and drawing skips it.
void CSkinButton::LoadBitmapsByName(const char* const names[9]) {
  for (int i = 0; i < 9; ++i) {
    m_bitmaps[i].DeleteObject();
    if (names && names[i]) LoadSkinBitmap(names[i], &m_bitmaps[i]);
  }
  Refresh();
}

void CSkinButton::CopyBitmaps(const CBitmap* const bitmaps[9]) {
  for (int i = 0; i < 9; ++i) {
    // The slot is emptied before its source is read, so a source must not be one of this button's
    // own bitmaps.
    m_bitmaps[i].DeleteObject();
    if (bitmaps && bitmaps[i] && !bitmaps[i]->IsNull()) m_bitmaps[i].CreateFromImage(bitmaps[i]->GetImage());
  }
  Refresh();
}

// The arguments come in the order normal, pressed, hover. The other chained setters below don't
// repaint; their values show at the next paint.
CSkinButton& CSkinButton::SetTextColors(COLORREF n, COLORREF p, COLORREF h) {
  m_textColor[0] = n;
  m_textColor[1] = p;
  m_textColor[2] = h;
  Invalidate();
  return *this;
}
CSkinButton& CSkinButton::SetFontStyles(int n, int p, int h) {
  m_fontStyle[0] = n;
  m_fontStyle[1] = p;
  m_fontStyle[2] = h;
  return *this;
}
CSkinButton& CSkinButton::SetFontSizes(int n, int p, int h) {
  m_fontSize[0] = n;
  // A negative pressed or hover size takes the normal one: (12, -1, 14) is stored as 12, 12, 14.
  m_fontSize[1] = p < 0 ? n : p;
  m_fontSize[2] = h < 0 ? n : h;
  return *this;
}
CSkinButton& CSkinButton::SetMargins(int ndx, int ndy, int pdx, int pdy, int hdx, int hdy) {
  const int v[6] = {ndx, ndy, pdx, pdy, hdx, hdy};
  for (int i = 0; i < 6; ++i) m_margins[i] = v[i];
  return *this;
}
CSkinButton& CSkinButton::SetFrameColors(COLORREF tl, COLORREF br) {
  m_frameTopLeft = tl;
  m_frameBottomRight = br;
  return *this;
}
CSkinButton& CSkinButton::SetTooltipText(const std::string& text) {
  m_tooltip = text;
  return *this;
}

void CSkinButton::SetText(const std::string& text) {
  m_text = text;
  Invalidate();
}

// A tab keeps its state and only repaints; the other types take the pressed or normal state, which
// may change the window's shape.
void CSkinButton::SetCheck(int checked) {
  m_checked = checked;
  if (m_type == kTab) {
    Invalidate();
    return;
  }
  m_state = checked ? kPressed : kNormal;
  Refresh();
}

void CSkinButton::Refresh() {
  RECT rc;
  GetClientRect(&rc);
  const int w = RectWidth(rc), h = RectHeight(rc);
  if (m_region && m_type != kTab && w > 0 && h > 0) {
    const int look = DrawLook();
    const CBitmap& l = m_bitmaps[look * 3 + 0];
    const CBitmap& r = m_bitmaps[look * 3 + 1];
    const CBitmap& m = m_bitmaps[look * 3 + 2];
    const int lw = l.GetBitmapSize().cx, rw = r.GetBitmapSize().cx;
    if (!l.IsNull() || !r.IsNull() || !m.IsNull()) {
      CRgn rgn, part;
      rgn.CreateRectRgn(0, 0, 0, 0);
      if (!l.IsNull()) {
        BitmapToRegion(l, m_transparent, 0, 0, &part);
        rgn.CombineRgn(&rgn, &part, RGN_OR);
      }
      if (!r.IsNull()) {
        BitmapToRegion(r, m_transparent, w - rw, 0, &part);
        rgn.CombineRgn(&rgn, &part, RGN_OR);
      }
      // For a width of 100 with ends of 10 and 12, the middle is 78 wide. A middle bitmap of just
      // that width adds its own outline; otherwise it will be stretched, so the plain rectangle
      // from 10 to 88 is used.
      const int midW = w - lw - rw;
      if (!m.IsNull() && m.GetBitmapSize().cx == midW) {
        BitmapToRegion(m, m_transparent, lw, 0, &part);
      } else {
        part.CreateRectRgn(lw, 0, lw + (midW > 0 ? midW : 0), h);
      }
      rgn.CombineRgn(&rgn, &part, RGN_OR);
      // No redraw is asked for here because Invalidate follows in any case.
      SetWindowRgn(&rgn, FALSE);
    }
  }
  Invalidate();
}

bool CSkinButton::PointInside(POINT p) const {
  RECT rc;
  GetClientRect(&rc);
  return PtInRect(&rc, p) != 0;
}

// Composes everything on an off-screen surface and copies it to the window in one step, so no
// half-drawn button shows. The background fill comes first because the pieces may leave parts
// uncovered.
void CSkinButton::Paint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  const int w = RectWidth(rc), h = RectHeight(rc);
  if (w <= 0 || h <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap surface;
  surface.CreateCompatibleBitmap(&dc, w, h);
  CBitmap* oldSurface = mem.SelectObject(&surface);
  mem.FillSolidRect(&rc, GetBackgroundColor());

  const int look = DrawLook();
  CBitmap* l = &m_bitmaps[look * 3 + 0];
  CBitmap* r = &m_bitmaps[look * 3 + 1];
  CBitmap* m = &m_bitmaps[look * 3 + 2];
  const SIZE ls = l->GetBitmapSize(), rs = r->GetBitmapSize(), ms = m->GetBitmapSize();
  CDC src;
  src.CreateCompatibleDC(&dc);
  if (!l->IsNull() && ls.cx > 0) {
    CBitmap* old = src.SelectObject(l);
    mem.StretchBlt(0, 0, ls.cx, h, &src, 0, 0, ls.cx, ls.cy, SRCCOPY);
    src.SelectObject(old);
  }
  if (!r->IsNull() && rs.cx > 0) {
    CBitmap* old = src.SelectObject(r);
    mem.StretchBlt(w - rs.cx, 0, rs.cx, h, &src, 0, 0, rs.cx, rs.cy, SRCCOPY);
    src.SelectObject(old);
  }
  if (!m->IsNull() && ms.cx > 0) {
    int midW = w - ls.cx - rs.cx;
    // When the two ends fill the width exactly, the middle is drawn at its own width over the
    // right end, so it must come after it. If the ends overlap, midW is negative and the middle is
    // left out.
    if (midW == 0) midW = ms.cx;
    if (midW > 0) {
      CBitmap* old = src.SelectObject(m);
      mem.StretchBlt(ls.cx, 0, midW, h, &src, 0, 0, ms.cx, ms.cy, SRCCOPY);
      src.SelectObject(old);
    }
  }

  mem.SetBkMode(TRANSPARENT);
  // Style bit 1 selects weight 600, bit 2 italic and bit 4 underline, so 5 means bold and
  // underlined.
  const int style = m_fontStyle[look];
  CFont font;
  font.CreateFont(m_fontSize[look], 0, 0, 0, (style & 1) ? 600 : 400, (style & 2) ? 1 : 0, (style & 4) ? 1 : 0, 0,
                  DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, "宋体");
  CFont* oldFont = mem.SelectObject(&font);
  mem.SetTextColor(look == kHover ? m_textColor[2] : look == kPressed ? m_textColor[1] : m_textColor[0]);
  // The margins are stored as x, y pairs for normal, pressed and hover, starting at 0, 2 and 4.
  const int dx = m_margins[look == kHover ? 4 : look == kPressed ? 2 : 0];
  const int dy = m_margins[look == kHover ? 5 : look == kPressed ? 3 : 1];
  RECT tr = rc;
  if (m_type == kPush) {
    tr.left += 1;
    tr.top += 2;
    OffsetRect(&tr, dx, dy);
    mem.DrawText(m_text, &tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  } else if (m_type == kTab) {
    // The text stays between the end pieces: ends of 8 in a button 100 by 24 leave 10 to 92 across
    // and 2 to 22 down, before the margins shift it.
    tr = RECT{ls.cx + 2, 2, w - rs.cx, h - 2};
    OffsetRect(&tr, dx, dy);
    mem.DrawText(m_text, &tr, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  } else {
    if (m_state == kPressed) mem.Draw3dRect(&rc, m_frameTopLeft, m_frameBottomRight);
    OffsetRect(&tr, dx, dy);
    mem.DrawText(m_text, &tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  // The local font and surface are destroyed before mem, so each must be selected out of it first.
  mem.SelectObject(oldFont);
  // The painter draws on the surface after the text and before the copy, so its marks reach the
  // window in the same step.
  if (m_focusPainter) m_focusPainter(this, &mem, rc);
  dc.BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(oldSurface);
}

void CSkinButton::Click() {
  // Posting lets the button's own handler finish before the parent acts on the click.
  if (CWnd* parent = GetParent()) parent->PostMessage(UM_SKINBUTTON_CLICKED, 0, (LPARAM)m_notifyId);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The timer runs for the button's whole life; WM_TIMER passes it on as a repeat message only
      // while the button is checked, roughly 20 times a second.
      SetTimer(2, 50);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would only cause flicker.
      return 1;
    case WM_SIZE:
      if (LOWORD((std::uintptr_t)lParam) > 0) Refresh();
      return 0;
    case WM_MOUSEMOVE:
      // One hover message is posted per visit of the pointer; WM_MOUSELEAVE arms the flag again.
      if (m_trackingNeeded) {
        m_trackingNeeded = false;
        PostMessage(UM_SKINBUTTON_HOVER, 0, 0);
      }
      return 0;
    case UM_SKINBUTTON_HOVER:
      if (!m_tooltip.empty()) setToolTip(QString::fromUtf8(m_tooltip.c_str()));
      if (m_type == kTab) {
        m_state = kHover;
        Invalidate();
      } else if (!m_checked && m_state != kHover) {
        m_state = kHover;
        Refresh();
      }
      return 0;
    case WM_MOUSELEAVE: {
      // While the button is held, leaving doesn't end the press; the point of release decides in
      // WM_LBUTTONUP.
      if (m_buttonDown) return 0;
      const int target = (m_checked && m_type != kTab) ? kPressed : kNormal;
      if (target != m_state) {
        m_state = target;
        if (m_type == kTab)
          Invalidate();
        else
          Refresh();
      }
      m_trackingNeeded = true;
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (m_state != kPressed && m_type != kTab) {
        m_state = kPressed;
        Refresh();
      }
      // The capture brings the release here even when the pointer has left the button.
      SetCapture();
      if (m_takesFocus) SetFocus();
      m_buttonDown = true;
      return 0;
    case WM_LBUTTONUP: {
      const bool wasDown = m_buttonDown;
      m_buttonDown = false;
      // A release whose press began elsewhere is no click.
      if (!wasDown) return 0;
      ReleaseCapture();
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PointInside(p)) {
        if (m_type == kTab) {
          // Tabs and menu buttons check themselves on a click, and no handler here unchecks them;
          // SetCheck(0) does.
          m_checked = 1;
          Invalidate();
        } else if (m_type == kMenu) {
          m_checked = 1;
          if (m_state != kPressed) {
            m_state = kPressed;
            Refresh();
          }
        } else {
          // The pointer is still inside, so an unchecked button goes back to hover rather than
          // normal.
          m_state = m_checked ? kPressed : kHover;
          Refresh();
        }
        Click();
      } else {
        m_state = m_checked ? kPressed : kNormal;
        if (m_type == kTab)
          Invalidate();
        else
          Refresh();
      }
      return 0;
    }
    case WM_KEYDOWN:
      // The state test makes the repeats of a held space bar harmless: only the first one
      // refreshes.
      if (wParam == VK_SPACE && m_type != kTab && m_state != kPressed) {
        m_state = kPressed;
        Refresh();
      }
      if (wParam == VK_SPACE) return 0;
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        // A negative value means the key is down; space released with Ctrl or Alt held makes no
        // click.
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return 0;
        if (m_type == kMenu) {
          if (m_state != kPressed) {
            m_state = kPressed;
            m_checked = 1;
            Refresh();
          }
        } else if (m_type == kPush) {
          m_state = m_checked ? kPressed : kNormal;
          Refresh();
        }
        Click();
        return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == 2 && m_checked) {
        if (CWnd* parent = GetParent()) parent->PostMessage(UM_SKINBUTTON_REPEAT, 0, (LPARAM)m_notifyId);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_MOVE:
      Invalidate();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CCaptionText::SetText(const std::string& text) {
  m_text = text;
  // Only the caption's own rectangle is repainted; without an owner the text is just stored.
  if (m_owner) m_owner->InvalidateRect(&m_rect);
}

void CCaptionText::Draw(CDC* dc, UINT format) const {
  COLORREF old = dc->SetTextColor(m_color);
  // DrawText may change the rectangle it is given, so it gets a copy.
  RECT r = m_rect;
  dc->DrawText(m_text, &r, format);
  dc->SetTextColor(old);
}

void CCaptionText::DrawWithFont(CDC* dc, UINT format, COLORREF color, int height, const char* face, int weight) const {
  CFont font;
  font.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, face);
  CFont* oldFont = dc->SelectObject(&font);
  COLORREF oldColor = dc->SetTextColor(color);
  int oldMode = dc->SetBkMode(TRANSPARENT);
  RECT r = m_rect;
  dc->DrawText(m_text, &r, format);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
  // The font is local, so it must be out of the device context before it is destroyed on return.
  dc->SelectObject(oldFont);
}
