// CColorLabel: a static text with its own text colour, background colour
// and bold switch. UI thread only.
#pragma once
#include <string>

#include "controls/static_ctrl.h"

class CColorLabel : public CStaticText {
public:
  CColorLabel();

  // Each setter returns the label so that calls chain, and redraws it.
  CColorLabel& SetText(const std::string& textUtf8);
  CColorLabel& SetTextColor(COLORREF c);
  CColorLabel& SetFontBold(BOOL bold);
  CColorLabel& SetBkColor(COLORREF c);

  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF GetBkColor() const { return m_bkBrush.GetColor(); }
  BOOL IsFontBold() const { return m_logFont.lfWeight >= FW_BOLD; }

protected:
  CBrush* CtlColor(CDC* dc) override;

private:
  void Redraw();

  COLORREF m_textColor = RGB(0, 0, 0);   // the window-text colour
  CBrush m_bkBrush;
  LOGFONT m_logFont;
  CFont m_labelFont;
};
