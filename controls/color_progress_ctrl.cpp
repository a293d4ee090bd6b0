/*
 * Keeps a range, a position and a step, and paints the done part as a colour gradient. The setters
 * only pack their arguments into progress-bar messages, so a direct call and a message sent from
 * elsewhere take the same path through WindowProc, which changes the state and asks for a repaint
 * where the look depends on it. WM_PAINT then hands the client size to PaintBar, which builds the
 * picture off screen.
 */
#include "controls/color_progress_ctrl.h"

#include <cstdio>
#include <cstdlib>

#include "controls/gdi_helper.h"

CColorProgressCtrl::CColorProgressCtrl() : m_faceColor(kButtonFaceColor) {}

BOOL CColorProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("", style | WS_CHILD, rect, parent, id);
}

void CColorProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, (WPARAM)(std::intptr_t)lower, upper); }
// Going through unsigned short keeps a negative limit inside its 16 bits: -1 travels as 0xFFFF,
// and the cast to short in WindowProc makes it -1 again.
void CColorProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM((unsigned)(unsigned short)lower, (unsigned)(unsigned short)upper)); }
int CColorProgressCtrl::SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)(std::intptr_t)pos, 0); }
int CColorProgressCtrl::SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)(std::intptr_t)step, 0); }
int CColorProgressCtrl::StepIt() { return (int)SendMessage(PBM_STEPIT, 0, 0); }

LRESULT CColorProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const int wp = (int)(std::intptr_t)wParam;
  int previous = 0;
  switch (message) {
    case PBM_SETRANGE32:
      m_lower = wp;
      m_upper = (int)lParam;
      m_pos = m_lower;
      Invalidate(FALSE);
      return 0;
    case PBM_SETRANGE:
      m_lower = (short)LOWORD((std::uintptr_t)lParam);
      m_upper = (short)HIWORD((std::uintptr_t)lParam);
      m_pos = m_lower;
      Invalidate(FALSE);
      return 0;
    case PBM_SETPOS:
      previous = m_pos;
      m_pos = wp;
      Invalidate(FALSE);
      return previous;
    case PBM_DELTAPOS:
      previous = m_pos;
      m_pos += wp;
      Invalidate(FALSE);
      return previous;
    case PBM_SETSTEP:
      previous = m_step;
      m_step = wp;
      return previous;
    case PBM_STEPIT:
      previous = m_pos;
      // The position is not held within the range.
      m_pos += m_step;
      Invalidate(FALSE);
      return previous;
    case PBM_GETPOS:
      return m_pos;
    case WM_ERASEBKGND:
      // Reports the background as erased: PaintBar covers the whole area itself, and a separate
      // erase would flicker.
      return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT r;
      GetClientRect(&r);
      PaintBar(&dc, r.right, r.bottom);
      return 0;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CColorProgressCtrl::PaintBar(CDC* dc, int width, int height) {
  if (!dc || width <= 0 || height <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, width, height);
  CBitmap* old = mem.SelectObject(&bmp);
  CBrush face(m_faceColor);
  RECT all{0, 0, width, height};
  mem.FillRect(&all, &face);
  // Only a position strictly between the limits draws a bar and a percentage; otherwise the area
  // is plain face colour.
  if (m_lower < m_pos && m_pos < m_upper) {
    const int filled = (int)((double)m_pos / m_upper * width);
    const int d[3] = {GetRValue(m_endColor) - GetRValue(m_startColor), GetGValue(m_endColor) - GetGValue(m_startColor),
                      GetBValue(m_endColor) - GetBValue(m_startColor)};
    int steps = 0;
    // The number of colour steps is the largest change in one channel. The default colours differ
    // by 127, -64 and -127, which gives 127 steps.
    for (int v : d) steps = std::abs(v) > steps ? std::abs(v) : steps;
    if (steps > 0) {
      const double band = (double)width / steps;
      // Each band spans 5 steps. At width 254 a step is 2 pixels, so bands are 10 wide; the second
      // (k = 5) has red 128 + 5 = 133, green 64 - 2 = 62 and blue 255 - 5 = 250.
      for (int k = 0; k < steps; k += 5) {
        const int left = (int)(k * band), right = (int)((k + 5) * band);
        const COLORREF c = RGB(GetRValue(m_startColor) + k * d[0] / steps, GetGValue(m_startColor) + k * d[1] / steps,
                               GetBValue(m_startColor) + k * d[2] / steps);
        RECT r{left, 0, right, height + 1};
        CBrush b(c);
        mem.FillRect(&r, &b);
        // The band that passes the filled width is painted whole and ends the bar, so progress
        // advances band by band: at width 254, position 50 of 100 fills 127 pixels and the bar
        // ends at 130.
        if (right > filled) {
          RECT rest{right, 0, width, height + 1};
          mem.FillRect(&rest, &face);
          break;
        }
      }
    }
    if (m_showPercent) {
      char text[32];
      std::snprintf(text, sizeof text, "%.0f%%", m_pos * 100.0 / m_upper);
      mem.SetBkMode(TRANSPARENT);
      mem.SetTextColor(m_textColor);
      RECT tr = all;
      mem.DrawText(text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  dc->BitBlt(0, 0, width, height, &mem, 0, 0, SRCCOPY);
  // bmp is destroyed before mem, so it must be deselected first.
  if (old) mem.SelectObject(old);
}
