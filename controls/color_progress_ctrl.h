// CColorProgressCtrl: the program's own progress bar, painting the done part
// as a colour gradient in bands, optionally with the percentage. Used by the
// progress window and alone in the download, update and login dialogs.
// UI thread only.
#pragma once
#include "platform/gui/common_ctrls.h"
#include "platform/gui/window.h"

// Progress-bar messages (Win32 values); the bar answers them itself.
enum : UINT {
  PBM_SETRANGE = WM_USER + 1,    // lParam: MAKELPARAM(lower, upper) of 16-bit values
  PBM_SETPOS = WM_USER + 2,      // wParam: position; returns the previous one
  PBM_DELTAPOS = WM_USER + 3,
  PBM_SETSTEP = WM_USER + 4,     // returns the previous step
  PBM_STEPIT = WM_USER + 5,      // returns the previous position
  PBM_SETRANGE32 = WM_USER + 6,  // wParam lower, lParam upper
  PBM_GETPOS = WM_USER + 8,
};
// The smooth style PBS_SMOOTH (common_ctrls.h) is kept for the callers; the bar always paints smoothly.

class CColorProgressCtrl : public CWnd {
public:
  CColorProgressCtrl();
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Each stores the value (through the matching message) and repaints.
  void SetRange32(int lower, int upper);            // the position becomes lower
  void SetRange(short lower, short upper);
  int SetPos(int pos);                              // returns the previous position
  int SetStep(int step);                            // returns the previous step
  int StepIt();                                     // position += step, no wrap; returns the previous
  int GetPos() const { return m_pos; }
  int GetLower() const { return m_lower; }
  int GetUpper() const { return m_upper; }
  int GetStep() const { return m_step; }

  // Set by the owner directly.
  COLORREF m_startColor = RGB(128, 64, 255);
  COLORREF m_endColor = RGB(255, 0, 128);
  COLORREF m_faceColor;                  // the button face at construction
  COLORREF m_textColor = RGB(255, 255, 255);
  int m_showPercent = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Paints the client area (width x height) into dc.
  void PaintBar(CDC* dc, int width, int height);

private:
  int m_lower = 0, m_upper = 100, m_step = 10, m_pos = 0;
};
