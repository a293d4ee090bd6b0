// The static text window.
#include "controls/static_ctrl.h"

#include "controls/gdi_helper.h"

// Draws a window's text over a background brush and can report clicks on it. Create splits the
// style word between the control and its window, and WM_CREATE then runs PreSubclassWindow. Paint
// selects the font, asks CtlColor for colours and brush, fills, and draws with the format that
// TextFormat derives from the styles.
CStaticText::CStaticText(QWidget* parent) : CWnd(parent) {
  setFocusPolicy(Qt::NoFocus);   // a text takes no keyboard focus
  SetBackgroundColor(kButtonFaceColor);
  SetFont(nullptr, FALSE);
}

BOOL CStaticText::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The low half is kept here and the high half goes to the window: 0x50000001 gives 1 and
  // 0x50000000. It is set before the window exists, so PreSubclassWindow can already read it.
  m_style = style & 0xFFFF;
  return CWnd::Create(text, style & 0xFFFF0000u, rect, parent, id);
}

void CStaticText::SetFont(const CFont* font, BOOL redraw) {
  LOGFONT lf;
  const CFont* from = font;
  if (!from || from->IsNull()) from = dynamic_cast<const CFont*>(GetStockObject(DEFAULT_GUI_FONT));
  // Copying through a LOGFONT leaves the caller's font its own; if it cannot be read, the old font
  // stays.
  if (from && from->GetLogFont(&lf)) {
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
  }
  if (redraw) Invalidate();
}

UINT CStaticText::TextFormat() const {
  UINT f = DT_NOPREFIX;
  if (m_style & SS_CENTER) f |= DT_CENTER;
  else if (m_style & SS_RIGHT) f |= DT_RIGHT;
  // DT_VCENTER works only together with DT_SINGLELINE, so a centred text does not wrap.
  if (m_style & SS_CENTERIMAGE) f |= DT_SINGLELINE | DT_VCENTER;
  else f |= DT_WORDBREAK;
  return f;
}

CBrush* CStaticText::CtlColor(CDC* dc) {
  // The brush is shared by all instances, so a caller must not delete it.
  static CBrush face(kButtonFaceColor);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkColor(kButtonFaceColor);
  return &face;
}

void CStaticText::Paint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  CFont* oldFont = dc.SelectObject(&m_font);
  CBrush* brush = CtlColor(&dc);
  if (brush && !brush->IsNull() && brush->GetStyle() != BS_NULL) dc.FillRect(&rc, brush);
  else dc.FillSolidRect(&rc, GetBackgroundColor());
  dc.SetBkMode(TRANSPARENT);
  const std::string text = GetWindowText();
  dc.DrawText(text, &rc, TextFormat());
  if (oldFont) dc.SelectObject(oldFont);
}

LRESULT CStaticText::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: PreSubclassWindow(); return 0;
    case WM_ERASEBKGND: return 1;   // the paint fills everything
    case WM_PAINT: Paint(); return 0;
    // Invalidate only schedules the paint, so the text stored by the base class afterwards is what
    // gets drawn.
    case WM_SETTEXT: Invalidate(); break;
    case WM_LBUTTONDOWN:
      if (m_style & SS_NOTIFY) {
        if (!OnClicked()) {
          if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_CLICKED), (LPARAM)GetSafeHwnd());
        }
        return 0;
      }
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
