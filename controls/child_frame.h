// CChildFrame, the frame of every view inside the main frame's MDI area: it
// is always maximised, cannot be minimised or restored, and the permanent
// frames (the first page, the big-menu page in simple mode) cannot be closed
// by the user. A WM_CLOSE sent to the frame closes any frame (the shutdown
// and "close all windows" use it). UI thread only.
#pragma once
#include <QMdiSubWindow>

#include "platform/core/message.h"

class QMdiArea;

class CChildFrame : public QMdiSubWindow, public CMsgTarget {
public:
  // Wraps view (taken as the frame's widget) and adds the frame to area, maximised.
  CChildFrame(QMdiArea* area, QWidget* view, const char* titleUtf8);
  ~CChildFrame() override;

  void SetPermanent(bool on) { m_permanent = on; }
  bool IsPermanent() const { return m_permanent; }

  // WM_SYSCOMMAND: SC_MINIMIZE and SC_RESTORE are ignored, SC_CLOSE too for a
  // permanent frame; WM_CLOSE closes the frame (deleting it).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void closeEvent(QCloseEvent* e) override;   // the user's close: SC_CLOSE
  void changeEvent(QEvent* e) override;       // stays maximised

private:
  bool m_permanent = false;
  bool m_forceClose = false;
};
