// The analysis chart's interval statistics (message 1143): the bars of the
// last right-drag box, of the two bars marked with Space, or the bars on
// screen in the statistics dialog.
#include <algorithm>

#include "common/state/main_window.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/interval_stat_dlg.h"

int CFxtUnit::OnIntervalStat(int w) {
  if (!security || m_barCount <= 0 || !Bars()) return 0;
  int first, last;
  if (w != 0) {
    first = std::max(0, m_firstShown);
    last = std::min(m_barCount - 1, m_lastShown);
  } else {
    first = std::min(m_intervalMark[0], m_intervalMark[1]);
    last = std::max(m_intervalMark[0], m_intervalMark[1]);
  }
  m_intervalMark[0] = m_intervalMark[1] = -1;
  if (first < 0 || last < first) return 0;   // no bar marked
  HWND main = GetMainWindowHandle();
  CIntervalStatDlg dlg(main ? CWnd::FromHandle(main) : owner);
  dlg.SetData(security, Bars(), m_barCount, first, last, m_period);
  dlg.DoModal();
  Repaint();
  dlg.RunAction();
  return 1;
}

int CFxtUnit::MarkIntervalBar() {
  if (m_barCount <= 0) return 0;
  int bar = -1;
  if (m_mouseOn) bar = std::clamp(m_firstShown + XToShownBar(m_mouseX), 0, m_barCount - 1);
  else if (m_keyCursor) bar = std::clamp(m_keyBar, 0, m_barCount - 1);
  if (bar < 0) return 0;
  if (m_intervalMark[0] < 0 || m_intervalMark[1] >= 0) {
    m_intervalMark[0] = bar;
    m_intervalMark[1] = -1;
    Repaint();
    return 1;
  }
  m_intervalMark[1] = bar;
  Repaint();
  OnIntervalStat(0);   // the bars between the marks, in either order; the marks go
  return 1;
}
