// CCreditsDlg: the credits that scroll upward inside the about dialog, one
// line of a table of 68 at a time, each styled by its last character (tab:
// cyan 12 pixels, line feed: bold red 16, carriage return: yellow 14,
// anything else: white 12) on black; after the last entry the first comes
// again. A child window of the about dialog, made and destroyed by its
// "协作团队" switch. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dc.h"
#include "platform/gui/window.h"

class CCreditsDlg : public CWnd {
public:
  enum : int { IDD = 430, IDC_AREA = 1342, kTimerScroll = 150, kTickMs = 40, kLineCount = 68 };

  CCreditsDlg();
  ~CCreditsDlg() override;

  // Creates the window at r (parent client coordinates) and starts scrolling.
  BOOL CreateIn(CWnd* parent, const RECT& r);
  // One step of the scroll: what timer 150 does every 40 ms.
  void Tick();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The credit table's entry (UTF-8, its last character the style mark).
  static const char* Entry(int index);
  int NextIndex() const { return m_next; }
  const std::string& CurrentLine() const { return m_line; }
  int Scrolled() const { return m_scrolled; }
  int LineHeight() const { return m_lineHeight; }
  // The picture of the area as scrolled so far.
  const QImage& Canvas() const;

private:
  void DrawStep();

  std::string m_line;
  int m_next = 0;
  int m_lineHeight = 12;
  int m_tick = 1;
  int m_scrolled = 0;
  bool m_firstPaint = true;
  int m_cur = 0;            // which of the two canvases holds the picture
  CBitmap m_canvas[2];
  RECT m_area{};
};
