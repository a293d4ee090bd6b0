/*
 * Keeps a list of slices and paints them clockwise, one after the other, from a start angle that
 * the mouse changes. PaintTo composes background, pie, separating lines, legend, percentages and
 * title in a memory bitmap and copies it to the window in one step. All pie geometry comes from
 * m_pieRect, which RecalcLayout sets on WM_SIZE, or PaintTo asks for when the rectangle is empty.
 * Dragging only adds to m_startAngle and invalidates; the next paint turns the angles into points
 * again through GetRimPointInRect.
 */
#include "controls/pie_chart_ctrl.h"

#include <cmath>
#include <cstdio>

#include "controls/gdi_helper.h"
#include "platform/gui/cursor.h"

// The outline starts in the same colour as the background, so the lines between slices look like
// gaps.
CPieChartCtrl::CPieChartCtrl() : m_outlineColor(kButtonFaceColor), m_bkColor(kButtonFaceColor) {
  m_titleFont.CreateSimple("宋体", 12, FW_NORMAL);
  m_legendFont.CreateSimple("宋体", 12, FW_NORMAL);
}

CPieChartCtrl::~CPieChartCtrl() {
  RemoveAllSlices();
  m_titleFont.DeleteObject();
  m_legendFont.DeleteObject();
}

BOOL CPieChartCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("", style | WS_CHILD, rect, parent, id);
}

// The brush is made once here and reused by each paint. If it cannot be made, the slice is dropped
// and the list stays as it was. Without a window there is nothing to invalidate, so slices can be
// added before Create.
int CPieChartCtrl::AddSlice(COLORREF fill, COLORREF percentColour, int degrees, const std::string& label) {
  auto s = std::make_unique<pie_slice>();
  s->fill = fill;
  s->percentColour = percentColour;
  if (!s->brush.CreateSolidBrush(fill)) return 0;
  s->angle = degrees;
  s->label = label;
  m_slices.push_back(std::move(s));
  if (GetSafeHwnd()) Invalidate(FALSE);
  return 1;
}

// The highlight index and the start angle stay, so slices added afterwards take them over.
void CPieChartCtrl::RemoveAllSlices() { m_slices.clear(); }

void CPieChartCtrl::SetTitle(const std::string& title) {
  m_title = title;
  m_pieRect = RECT{};   // the next paint lays the pie out again under the title
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// An index past the last slice matches none in PaintTo, so no slice is pulled out.
void CPieChartCtrl::SetHighlight(int index) {
  if (index < 0) return;
  m_highlight = index;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Fits the largest square under the title, centred across and resting on the bottom edge, then
// insets it by 3 pixels. With 200 x 150 and a title 12 high, 24 pixels are reserved, the side is
// 126 and the result is (40, 27, 160, 147). A client area too small gives an inverted rectangle,
// which makes PaintTo lay out again.
void CPieChartCtrl::RecalcLayout(CDC* measure, int width, int height) {
  int top = 0;
  m_titleHeight = 0;
  if (!m_title.empty() && measure) {
    CFont* old = measure->SelectObject(&m_titleFont);
    m_titleHeight = measure->GetTextExtent(m_title).cy;
    measure->SelectObject(old);
    top = 2 * m_titleHeight;
  }
  int side = height - top < width ? height - top : width;
  if (side < 0) side = 0;
  RECT r{(width - side) / 2, height - side, (width - side) / 2 + side, height};
  r.left += 3;
  r.top += 3;
  r.right -= 3;
  r.bottom -= 3;
  m_pieRect = r;
}

POINT CPieChartCtrl::GetRimPointInRect(const RECT& r, int a, bool inner) {
  // Brings negative angles into 0 to 359 too, as % keeps the sign in C++: -90 becomes 359 - (449 %
  // 360) = 270.
  if (a < 0) a = 359 - ((359 - a) % 360);
  else a %= 360;
  double radius = (r.bottom - r.top) / 2.0;
  if (inner) radius *= 0.6;
  double rad = a * 3.1415926535 / 180;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  // Sine goes with x and minus cosine with y because angle 0 is at the top and y grows downwards:
  // in a rectangle from 0 to 100, angle 0 gives (50, 0).
  return POINT{(int)(cx + radius * std::sin(rad)), (int)(cy - radius * std::cos(rad))};
}

void CPieChartCtrl::PaintTo(CDC* dc, int width, int height) {
  if (!dc || width <= 0 || height <= 0) return;
  if (m_pieRect.right <= m_pieRect.left || m_pieRect.bottom <= m_pieRect.top) RecalcLayout(dc, width, height);
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, width, height);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  mem.FillSolidRect(0, 0, width, height, m_bkColor);
  CGdiObject* oldPen = mem.SelectStockObject(NULL_PEN);
  // This full disc lies under the slices and shows wherever they leave part of the circle
  // uncovered.
  CBrush pie(m_pieColor);
  CBrush* oldBrush = mem.SelectObject(&pie);
  mem.Ellipse(&m_pieRect);
  CPen outline(PS_SOLID, 1, m_outlineColor);
  const int cx = (m_pieRect.left + m_pieRect.right) / 2, cy = (m_pieRect.top + m_pieRect.bottom) / 2;
  int h = m_startAngle;
  POINT start = GetRimPoint(h);
  int legendRow = 0;
  mem.SetBkMode(TRANSPARENT);
  for (int i = 0; i < (int)m_slices.size(); ++i) {
    pie_slice& s = *m_slices[i];
    // h is the running end angle: from start 0, slices of 90 and 270 degrees cover 0 to 90 and 90
    // to 360.
    h += s.angle;
    POINT end = GetRimPoint(h);
    mem.SelectObject(&s.brush);
    mem.SelectStockObject(NULL_PEN);
    RECT rr = m_pieRect;
    int ccx = cx, ccy = cy;
    POINT a = start, b = end;
    if (i == m_highlight) {
      const int w = m_pieRect.right - m_pieRect.left;
      POINT m = GetRimPoint(h - s.angle / 2);
      if (w > 0) {
        // Moves the slice outwards by 7/w of the way from the centre to its middle rim point,
        // about 3.5 pixels for any pie size. With w = 120, cx = 100 and m.x = 160 this is 12420 /
        // 120 - 100 = 3.
        int dx = ((w - 7) * cx + 7 * m.x) / w - cx;
        int dy = ((w - 7) * cy + 7 * m.y) / w - cy;
        rr.left += dx; rr.right += dx; rr.top += dy; rr.bottom += dy;
        ccx += dx;
        ccy += dy;
      }
      b = GetRimPointInRect(rr, h);
      a = GetRimPointInRect(rr, h - s.angle);
    }
    // Pie runs counter-clockwise, so the end point goes first to cover a clockwise slice. Equal
    // points, as for a slice of 0 degrees, are skipped because Pie would draw the whole ellipse
    // for them.
    if (a.x != b.x || a.y != b.y) mem.Pie(rr.left, rr.top, rr.right, rr.bottom, b.x, b.y, a.x, a.y);
    if (m_slices.size() == 1 && h == 360) mem.Ellipse(&m_pieRect);
    mem.SelectObject(&outline);
    mem.MoveTo(a);
    mem.LineTo(ccx, ccy);
    mem.LineTo(b);
    if (!s.label.empty()) {
      CFont* of = mem.SelectObject(&m_legendFont);
      // The text height is also the row height and the side of the colour square. Slices without a
      // label take no row, so the legend has no holes.
      int side = mem.GetTextExtent(s.label).cy;
      RECT sq{width - side, legendRow * side, width, legendRow * side + side};
      mem.FillSolidRect(&sq, s.fill);
      mem.Draw3dRect(&sq, RGB(160, 160, 160), RGB(255, 255, 255));
      RECT tr{0, sq.top, sq.left - 3, sq.bottom};
      mem.SetTextColor(m_textColor);
      mem.DrawText(s.label, &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      mem.SelectObject(of);
      ++legendRow;
    }
    // Narrower slices get no percentage, for want of room. A slice of 90 degrees shows 25%.
    if (s.angle > 25) {
      char t[16];
      std::snprintf(t, sizeof t, "%.0f%%", s.angle * 100.0 / 360);
      POINT c = GetRimPoint(h - s.angle / 2, true);
      CFont* of = mem.SelectObject(&m_legendFont);
      RECT tr{c.x - 40, c.y - 10, c.x + 40, c.y + 10};
      mem.SetTextColor(s.percentColour);
      mem.DrawText(t, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      mem.SelectObject(of);
    }
    start = end;
  }
  if (!m_title.empty()) {
    CFont* of = mem.SelectObject(&m_titleFont);
    mem.SetTextColor(m_textColor);
    mem.TextOut(1, 1, m_title);
    mem.SelectObject(of);
  }
  // The original objects go back before the local brush and pen are destroyed; the bitmap must
  // stay selected until the BitBlt has read it.
  mem.SelectObject(oldBrush);
  mem.SelectObject(oldPen);
  dc->BitBlt(0, 0, width, height, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(oldBmp);
}

void CPieChartCtrl::OnLButtonDown(POINT p) {
  // With the capture the drag goes on when the cursor leaves the window.
  if (GetSafeHwnd()) SetCapture();
  m_dragging = true;
  m_last = p;
}

void CPieChartCtrl::OnMouseMove(POINT p) {
  if (!m_dragging) return;
  // Only the horizontal movement counts: from x = 50 to 57 the pie turns 7 degrees clockwise. The
  // sum may leave 0 to 359, as the rim functions reduce it.
  m_startAngle += p.x - m_last.x;
  m_last = p;
  if (GetSafeHwnd()) InvalidateRect(&m_pieRect, FALSE);
}

void CPieChartCtrl::OnLButtonUp() {
  if (m_dragging && GetSafeHwnd()) ReleaseCapture();
  m_dragging = false;
}

LRESULT CPieChartCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // PaintTo covers the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT r;
      GetClientRect(&r);
      PaintTo(&dc, r.right, r.bottom);
      return 0;
    }
    case WM_SIZE: {
      LRESULT res = CWnd::WindowProc(message, wParam, lParam);
      CClientDC dc(this);
      RecalcLayout(&dc, LOWORD((std::uintptr_t)lParam), HIWORD((std::uintptr_t)lParam));
      return res;
    }
    case WM_SETCURSOR:
      SetCursor(LoadCursor(IDC_CROSS));
      return 1;
    case WM_LBUTTONDOWN:
      OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp();
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
