// CPieChartCtrl: a pie of coloured slices (sizes in degrees) with a legend,
// the percentage of each larger slice and an optional title; the user turns
// the pie by dragging (one pixel, one degree). The fund holdings and the
// interval statistics dialogs fill it. UI thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/window.h"

struct pie_slice {
  COLORREF fill = 0;
  COLORREF percentColour = 0;
  CBrush brush;
  int angle = 0;        // degrees
  std::string label;    // UTF-8; empty: no legend entry
};

class CPieChartCtrl : public CWnd {
public:
  CPieChartCtrl();
  ~CPieChartCtrl() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Appends a slice and repaints; 1 (0 when it cannot be kept).
  int AddSlice(COLORREF fill, COLORREF percentColour, int degrees, const std::string& label);
  void RemoveAllSlices();   // no repaint
  void SetTitle(const std::string& title);
  void SetHighlight(int index);   // a negative index is ignored
  void SetBkColor(COLORREF c) { m_bkColor = c; }

  // The layout of a client area of width x height (title reserved on top).
  void RecalcLayout(CDC* measure, int width, int height);
  // Paints the whole client area (width x height) into dc, double-buffered.
  void PaintTo(CDC* dc, int width, int height);
  // The rim point at angle a (degrees clockwise from 12 o'clock) of r;
  // inner: 0.6 of the radius.
  static POINT GetRimPointInRect(const RECT& r, int a, bool inner = false);
  POINT GetRimPoint(int a, bool inner = false) const { return GetRimPointInRect(m_pieRect, a, inner); }

  // Mouse turning (client coordinates).
  void OnLButtonDown(POINT p);
  void OnMouseMove(POINT p);
  void OnLButtonUp();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int StartAngle() const { return m_startAngle; }
  int SliceCount() const { return (int)m_slices.size(); }
  RECT PieRect() const { return m_pieRect; }
  int Highlight() const { return m_highlight; }

  COLORREF m_pieColor = RGB(0, 0, 255);
  COLORREF m_outlineColor;
  COLORREF m_textColor = RGB(0, 0, 0);   // the window-text colour

private:
  std::vector<std::unique_ptr<pie_slice>> m_slices;
  int m_startAngle = 0;
  COLORREF m_bkColor;
  std::string m_title;
  int m_titleHeight = 0;
  CFont m_titleFont, m_legendFont;
  RECT m_pieRect{};
  int m_highlight = -1;
  bool m_dragging = false;
  POINT m_last{};
};
