// The own scroll bar: geometry, presses and drags, painting.
#include "controls/my_scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "common/draw_kit.h"
#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"

namespace {
// Turns presses and drags on a bar into positions and draws the result. UpdateGeometry works out
// the thumb length, m_step (pixels per position) and m_thumb from the client size and the range;
// OnPress and Paint run it first, because PlaceThumb and DragStep read those fields. The user's
// moves change m_pos and end in FinishStep, which repaints and then tells the owner, while SetPos
// changes m_pos without a message. m_released is 0 for the length of a drag, and mouse moves count
// only then.
int RoundHalf(double v) { return (int)std::floor(v + 0.5); }
}  // namespace

CMyScrollBar::CMyScrollBar() {
  SetBackgroundColor(RGB(0, 0, 0));
  // A click on the bar scrolls its owner; the keyboard stays where it was.
  setFocusPolicy(Qt::NoFocus);
}
CMyScrollBar::~CMyScrollBar() = default;

BOOL CMyScrollBar::Create(CWnd* parent, UINT id, const RECT& rect) {
  return CWnd::Create("", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CMyScrollBar::SetNotify(int orientation, HWND target, UINT message, int value) {
  m_orientation = orientation;
  m_notify = target;
  m_message = message;
  m_value = value;
}

void CMyScrollBar::SetRange(int minimum, int maximum, BOOL redraw) {
  m_min = minimum;
  // m_end is one past the last position. An empty range such as 0 .. -1 would make it equal to
  // m_min, so it is raised to leave one valid position. m_pos is not clamped here; the next SetPos
  // or arrow step does that.
  m_end = maximum + 1;
  if (m_min == m_end) m_end = m_min + 1;
  if (redraw) Redraw();
}

int CMyScrollBar::Clamp(int position) const {
  if (position > m_end - 1) position = m_end - 1;
  if (position < m_min) position = m_min;
  return position;
}

int CMyScrollBar::SetPos(int position, BOOL redraw) {
  m_pos = Clamp(position);
  if (redraw) Redraw();
  return 1;
}

// In the gradient look slot 0 is the outer frame, 1 and 2 the channel, 3 and 4 the inside of thumb
// and arrow buttons, 5 to 7 their edges and base, 8 the chevrons and 9 the grip. The flat look
// uses some slots for other parts.
void CMyScrollBar::SetColors(const COLORREF colours[10]) { std::copy(colours, colours + 10, m_colors); }

void CMyScrollBar::SetColorScheme(COLORREF, int, COLORREF b, COLORREF) {
  if (m_style != 0) return;
  auto lighten = [&](int a) { return g_GdiHelper.LightenColor(a, b); };
  if (IsDarkColor(b)) {
    const COLORREF c[10] = {lighten(60), b, lighten(85), lighten(80), b, lighten(65), lighten(35), lighten(120),
                            0xA2958E, 0xB0A69F};
    SetColors(c);
  } else {
    const COLORREF c[10] = {0xDCDCDC, 0xF3EEEC, 0xFEFBFB, 0xEFEDED, 0xCDBFBE,
                            0xBDB4B4, 0xA29594, 0xF0F0F0, 0xA2958E, 0xFFFFFF};
    SetColors(c);
  }
}

CMyScrollBar::Metrics CMyScrollBar::GetMetrics() const {
  RECT c;
  GetClientRect(&c);
  Metrics m;
  if (m_orientation == kHorizontal) {
    m.thick = c.bottom;
    m.length = c.right;
  } else {
    m.thick = c.right;
    m.length = c.bottom;
  }
  m.arrow = m_style == 0 ? m.thick - 2 : 2 * m.thick - 2;
  return m;
}

void CMyScrollBar::PlaceThumb(const Metrics& m) {
  const int a = m.arrow;
  // On a vertical gradient bar 17 wide and 217 long with positions 0 .. 10, arrow is 15, the thumb
  // 40 and m_step 14.5, so position 3 gives 44 + 15 + 1 = 60.
  int lead = RoundHalf((double)m_pos * m_step) + a + 1;
  lead = std::min(lead, m.length - a - 1 - m_thumbLength);
  // The near limit comes last, so on a bar too short for the thumb it starts just after the first
  // arrow.
  lead = std::max(lead, a + 1);
  if (m_orientation == kHorizontal)
    SetRect(&m_thumb, lead, 1, lead + m_thumbLength, m.thick - 1);
  else
    SetRect(&m_thumb, 1, lead, m.thick - 1, lead + m_thumbLength);
}

void CMyScrollBar::UpdateGeometry() {
  const Metrics m = GetMetrics();
  const int track = m.length - 2 * m.arrow - 2;
  // The thumb's share of the track shrinks as positions are added but stops at 40 pixels. Track
  // 185 and m_end 11 give 16, raised to 40; the other 145 pixels over 10 steps make m_step 14.5.
  // With a single position the step is 0.
  m_thumbLength = std::max(m_end > 0 ? track / m_end : track, 40);
  m_step = m_end > 1 ? (float)(track - m_thumbLength) / (float)(m_end - 1) : 0.0f;
  PlaceThumb(m);
}

void CMyScrollBar::FinishStep(int before) {
  // An unchanged position neither repaints nor notifies. The repaint comes before the message so
  // that the bar already shows the new position while the owner handles it.
  if (m_pos == before) return;
  Redraw();
  if (m_notify) ::SendMessage(m_notify, m_message, (WPARAM)m_pos, (LPARAM)m_value);
}

void CMyScrollBar::OnPress(POINT p) {
  if (m_orientation == kNone) return;
  // The size or range may have changed since the last paint, and the drag needs the current thumb
  // length and step.
  UpdateGeometry();
  const Metrics m = GetMetrics();
  const int along = m_orientation == kHorizontal ? p.x : p.y;
  const int before = m_pos;
  if (along <= m.arrow + 1) {
    // Arrow steps stay within minimum .. end - 1 on both bars, and a step
    // that cannot move sends nothing.
    m_pos = Clamp(m_pos - 1);
    PlaceThumb(m);
    FinishStep(before);
    return;
  }
  if (along > m.length - m.arrow - 1) {
    m_pos = Clamp(m_pos + 1);
    PlaceThumb(m);
    FinishStep(before);
    return;
  }
  m_released = 0;
  DragStep(p);
  SetCapture();
}

void CMyScrollBar::DragStep(POINT p) {
  const Metrics m = GetMetrics();
  const int a = m.arrow;
  const int before = m_pos;
  const int along = m_orientation == kHorizontal ? p.x : p.y;
  int lead = along - m_thumbLength / 2;
  lead = std::min(lead, m.length - a - 1 - m_thumbLength);
  lead = std::max(lead, a + 1);
  // In PlaceThumb's example a lead of 60 gives 44 / 14.5 = 3.03, so position 3. When the thumb has
  // no room to move, m_step is 0 or less; it must not be divided by, and m_pos stays.
  if (m_step > 0) m_pos = Clamp(RoundHalf((double)(lead - a - 1) / m_step));
  PlaceThumb(m);
  FinishStep(before);
}

void CMyScrollBar::Redraw() {
  if (!GetSafeHwnd()) return;
  RECT c;
  GetClientRect(&c);
  if (c.right <= 0 || c.bottom <= 0) return;
  CClientDC dc(this);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&dc, c.right, c.bottom);
  CBitmap* old = mem.SelectObject(&bmp);
  Paint(&mem, c);
  dc.BitBlt(0, 0, c.right, c.bottom, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
}

void CMyScrollBar::DrawRaised(CDC* dc, const RECT& r) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  dc->FillSolidRect(&r, m_colors[7]);
  // Rounded corners: each corner pixel takes a lighter shade of the pixel below it.
  const POINT corners[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
  dc->Draw3dRect(&r, m_colors[5], m_colors[6]);
  RECT in = r;
  InflateRect(&in, -2, -2);
  if (in.right > in.left && in.bottom > in.top)
    g_GdiHelper.GradientFillRect(dc, in, m_colors[3], m_colors[4], m_orientation == kVertical);
  // The corners come last because they read the edge just drawn; the bottom ones take the row
  // above. GetPixel gives 0xFFFFFFFF outside the clip region, and such a corner is left alone.
  for (const POINT& pt : corners) {
    const int belowY = pt.y == r.top ? pt.y + 1 : pt.y - 1;
    const COLORREF below = dc->GetPixel(pt.x, belowY);
    if (below != 0xFFFFFFFF) dc->SetPixel(pt.x, pt.y, g_GdiHelper.LightenColor(50, below));
  }
}

void CMyScrollBar::DrawChevron(CDC* dc, const RECT& r, bool backward) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  CPen pen(PS_SOLID, 1, m_colors[8]);
  CPen* old = dc->SelectObject(&pen);
  // Three passes one pixel apart thicken the line. Polyline leaves out its last pixel, so SetPixel
  // adds it.
  for (int k = 0; k < 3; ++k) {
    // The tip points outwards: left or up for the first arrow, right or down for the second.
    const int t = backward ? -2 + k : 2 - k;
    const int back = backward ? 2 : -2;
    if (m_orientation == kHorizontal) {
      const POINT pts[3] = {{cx + t + back, cy - 4}, {cx + t, cy}, {cx + t + back, cy + 4}};
      dc->Polyline(pts, 3);
      dc->SetPixel(pts[2].x, pts[2].y, m_colors[8]);
    } else {
      const POINT pts[3] = {{cx - 4, cy + t + back}, {cx, cy + t}, {cx + 4, cy + t + back}};
      dc->Polyline(pts, 3);
      dc->SetPixel(pts[2].x, pts[2].y, m_colors[8]);
    }
  }
  dc->SelectObject(old);
}

void CMyScrollBar::DrawFlatArrow(CDC* dc, const RECT& r, bool backward) {
  dc->FillSolidRect(&r, m_colors[5]);
  dc->Draw3dRect(&r, m_colors[1], m_colors[1]);
  RECT in = r;
  InflateRect(&in, -1, -1);
  dc->Draw3dRect(&in, m_colors[3], m_colors[3]);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A short side of 15 gives size 3: lines of 1, 3 and 5 pixels at offsets -1, 0 and 1 for the
  // first arrow. LineTo stops before its end point, hence the + 1 below.
  const int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i < size; ++i) {
    CPen pen(PS_SOLID, 1, i == 0 ? m_colors[0] : m_colors[6]);
    CPen* old = dc->SelectObject(&pen);
    // Lines from the tip outwards, each one longer.
    const int off = backward ? -size / 2 + i : size / 2 - i;
    if (m_orientation == kHorizontal) {
      dc->MoveTo(cx + off, cy - i);
      dc->LineTo(cx + off, cy + i + 1);
    } else {
      dc->MoveTo(cx - i, cy + off);
      dc->LineTo(cx + i + 1, cy + off);
    }
    dc->SelectObject(old);
  }
}

void CMyScrollBar::DrawGrip(CDC* dc, const RECT& r) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const COLORREF light = m_colors[9], dark = g_GdiHelper.DarkenColor(100, m_colors[9]);
  for (int k = 0; k < 4; ++k) {
    const int o = -5 + 3 * k;
    if (m_orientation == kHorizontal) {
      for (int y = cy - 3; y < cy + 3; ++y) {
        dc->SetPixel(cx + o, y, light);
        dc->SetPixel(cx + o + 1, y, dark);
      }
    } else {
      for (int x = cx - 3; x < cx + 3; ++x) {
        dc->SetPixel(x, cy + o, light);
        dc->SetPixel(x, cy + o + 1, dark);
      }
    }
  }
}

void CMyScrollBar::Paint(CDC* dc, const RECT& c) {
  if (m_orientation == kNone) return;
  UpdateGeometry();
  const Metrics m = GetMetrics();
  const bool horizontal = m_orientation == kHorizontal;
  CBrush frame(m_colors[0]);
  dc->FrameRect(&c, &frame);
  RECT in = c;
  InflateRect(&in, -1, -1);
  if (in.right > in.left && in.bottom > in.top) {
    if (m_style == 0)
      g_GdiHelper.GradientFillRect(dc, in, m_colors[1], m_colors[2], !horizontal);
    else
      dc->FillSolidRect(&in, m_colors[7]);
  }
  // Arrow buttons at both ends, 1 pixel in.
  const int T = m.thick, L = m.length;
  const int buttonLength = m_style == 0 ? T - 2 : 2 * T;
  const bool arrows = m_style == 0 ? L > 2 * T + 2 : L > 4 * T + 2;
  if (arrows) {
    RECT first, second;
    if (horizontal) {
      SetRect(&first, 1, 1, 1 + buttonLength, T - 1);
      SetRect(&second, L - 1 - buttonLength, 1, L - 1, T - 1);
    } else {
      SetRect(&first, 1, 1, T - 1, 1 + buttonLength);
      SetRect(&second, 1, L - 1 - buttonLength, T - 1, L - 1);
    }
    if (m_style == 0) {
      DrawRaised(dc, first);
      DrawChevron(dc, first, true);
      DrawRaised(dc, second);
      DrawChevron(dc, second, false);
    } else {
      DrawFlatArrow(dc, first, true);
      DrawFlatArrow(dc, second, false);
    }
  }
  // The thumb needs its 40 pixels and a little room between the arrows: with T 17 the gradient
  // look shows it only when L is above 74.
  if (m_end > 1 && L > 2 * buttonLength + 44) {
    DrawRaised(dc, m_thumb);
    if (m_style == 0) DrawGrip(dc, m_thumb);
  }
}

LRESULT CMyScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { Paint(dc, c); });
      return 0;
    case WM_MOUSEMOVE:
      if (m_released == 0 && m_orientation != kNone) DragStep(p);
      return 0;
    case WM_LBUTTONDOWN:
    // The second of two quick presses arrives as a double click and must count as a press too.
    case WM_LBUTTONDBLCLK:
      OnPress(p);
      return 0;
    case WM_LBUTTONUP:
      if (m_released == 0) {
        m_released = 1;
        ReleaseCapture();
      }
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag, or later moves would go on scrolling
      // with no button held.
      m_released = 1;
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
