// CTreePaneBase: the window base of the left-pane tree panes. Characters
// typed into the pane or into a child it watches (its tree) open the keyboard
// lookup, pre-filled with the character; while that lookup is open the pane
// leaves the characters to it. UI thread only.
#pragma once
#include "platform/gui/window.h"

class CTreePaneBase : public CWnd {
public:
  CTreePaneBase();
  ~CTreePaneBase() override;
  // Characters typed into w come to the pane first.
  void WatchChild(QWidget* w);
  // The pane's translation of a typed character: TRUE when the keyboard
  // lookup took it.
  BOOL PreTranslateChar(WPARAM ch);
  int IsBusy() const { return m_busy; }
  void SetBusy(int busy) { m_busy = busy; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  class CCharFilter;
  CCharFilter* m_filter = nullptr;
  int m_busy = 0;
};
