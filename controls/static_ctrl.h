// CStaticText: the program's own static text window (the framework's plain
// CStatic is platform/gui/std_controls.h). It draws its window text in its font
// (the stock GUI font until one is set) over the brush its colour hook
// returns, aligned by its SS_ styles, and with SS_NOTIFY tells its parent of
// clicks (WM_COMMAND, STN_CLICKED) unless the control handles the click
// itself. The base of the coloured label and the hyperlink. UI thread only.
#pragma once
#include <string>

#include "platform/gui/std_controls.h"
#include "platform/gui/window.h"

// The static styles (SS_) and notifications (STN_) are the standard controls'.

class CStaticText : public CWnd {
public:
  explicit CStaticText(QWidget* parent = nullptr);

  // Creates the window with its static styles (the window styles go to CWnd::Create).
  BOOL Create(const char* textUtf8, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  DWORD GetStyle() const { return m_style; }
  void ModifyStyle(DWORD remove, DWORD add) { m_style = (m_style & ~remove) | add; }
  // The window's font: a copy of the given one (null: the stock GUI font again).
  void SetFont(const CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() { return &m_font; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  // The colour step of painting (the control's own WM_CTLCOLORSTATIC): the
  // window's font is selected already; set colours and modes and return the
  // brush for the background, or null to leave the background colour.
  virtual CBrush* CtlColor(CDC* dc);
  // The control's own STN_CLICKED; TRUE when handled (the parent is then not told).
  virtual BOOL OnClicked() { return FALSE; }
  // Runs once the window exists (from WM_CREATE), before it is shown.
  virtual void PreSubclassWindow() {}
  // The DrawText format of the styles.
  UINT TextFormat() const;

private:
  void Paint();

  DWORD m_style = SS_LEFT;
  CFont m_font;
};
