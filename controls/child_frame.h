// CChildFrame, the frame of every view inside the main frame's MDI area: it
// is always maximised, cannot be minimised or restored, and the permanent
// frames (the first page, the big-menu page in simple mode) cannot be closed
// by the user. A WM_CLOSE sent to the frame closes any frame (the shutdown
// and "close all windows" use it). UI thread only.
#pragma once
#include <QMdiSubWindow>
#include <functional>

#include "platform/core/message.h"

class QMdiArea;

// WM_GETMINMAXINFO's block (lParam).
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

class CChildFrame : public QMdiSubWindow, public CMsgTarget {
public:
  // Wraps view (taken as the frame's widget) and adds the frame to area, maximised.
  CChildFrame(QMdiArea* area, QWidget* view, const char* titleUtf8);
  ~CChildFrame() override;

  void SetPermanent(bool on) { m_permanent = on; }
  bool IsPermanent() const { return m_permanent; }

  // The size a maximised child may have (the main frame's GetDockedBarSize:
  // 1 with the size, 0 for none) and the simple mode, which takes 20 pixels
  // off the height. Set once by the main frame.
  static void SetDockedBarSizeSource(std::function<int(SIZE*)> source, std::function<bool()> simpleMode);

  // WM_SYSCOMMAND: SC_MINIMIZE and SC_RESTORE are ignored, SC_CLOSE too for a
  // permanent frame; WM_CLOSE closes the frame (deleting it). WM_GETMINMAXINFO
  // (lParam a MINMAXINFO*): the area's size, or the docked-bar size when the
  // main frame gives one, as both the maximised and the largest tracking size.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void closeEvent(QCloseEvent* e) override;   // the user's close: SC_CLOSE
  void changeEvent(QEvent* e) override;       // stays maximised
  void ApplyMinMaxInfo();

private:
  void MaximizeLaterIfActive();
  bool m_permanent = false;
  bool m_forceClose = false;
};
