// The coloured label.
#include "controls/color_label.h"

#include "controls/gdi_helper.h"

CColorLabel::CColorLabel() {
  m_bkBrush.CreateSolidBrush(kButtonFaceColor);
  // The stock GUI font supplies face and size; if the cast fails, m_logFont keeps its initial
  // values.
  if (const auto* stock = dynamic_cast<const CFont*>(GetStockObject(DEFAULT_GUI_FONT))) stock->GetLogFont(&m_logFont);
  m_labelFont.CreateFontIndirect(&m_logFont);
}

void CColorLabel::Redraw() {
  Invalidate(TRUE);
  UpdateWindow();
}

CColorLabel& CColorLabel::SetText(const std::string& text) {
  SetWindowText(text);
  return *this;
}

CColorLabel& CColorLabel::SetTextColor(COLORREF c) {
  m_textColor = c;
  Redraw();
  return *this;
}

CColorLabel& CColorLabel::SetFontBold(BOOL bold) {
  m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  // The old font is released before the same object takes a new one; only the weight in m_logFont
  // has changed.
  m_labelFont.DeleteObject();
  m_labelFont.CreateFontIndirect(&m_logFont);
  Redraw();
  return *this;
}

CColorLabel& CColorLabel::SetBkColor(COLORREF c) {
  m_bkBrush.DeleteObject();
  m_bkBrush.CreateSolidBrush(c);
  Redraw();
  return *this;
}

CBrush* CColorLabel::CtlColor(CDC* dc) {
  dc->SelectObject(&m_labelFont);
  dc->SetTextColor(m_textColor);
  dc->SetBkMode(TRANSPARENT);
  // The label keeps ownership of the brush, and the transparent text mode lets its colour show
  // behind the letters.
  return &m_bkBrush;
}
