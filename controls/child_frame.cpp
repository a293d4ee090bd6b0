// The MDI child frame.
#include "controls/child_frame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QScrollBar>
#include <QTimer>

#include "controls/frame_bars.h"

CChildFrame::CChildFrame(QMdiArea* area, QWidget* view, const char* titleUtf8) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::FramelessWindowHint);
  if (view) setWidget(view);
  setWindowTitle(QString::fromUtf8(titleUtf8 ? titleUtf8 : ""));
  if (area) area->addSubWindow(this);
  ApplyMinMaxInfo();
  showMaximized();
  // A child left restored in the background (see changeEvent) is maximized
  // again when it comes to the front, also when the one before it closed.
  connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
    if (!isMaximized()) MaximizeLaterIfActive();
  });
}

CChildFrame::~CChildFrame() = default;

namespace {
std::function<int(SIZE*)>& DockedBarSize() {
  static std::function<int(SIZE*)> f;
  return f;
}
std::function<bool()>& SimpleMode() {
  static std::function<bool()> f;
  return f;
}
}  // namespace

void CChildFrame::SetDockedBarSizeSource(std::function<int(SIZE*)> source, std::function<bool()> simpleMode) {
  DockedBarSize() = std::move(source);
  SimpleMode() = std::move(simpleMode);
}

void CChildFrame::ApplyMinMaxInfo() {
  MINMAXINFO mmi{};
  WindowProc(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  if (mmi.ptMaxTrackSize.x > 0 && mmi.ptMaxTrackSize.y > 0)
    setMaximumSize(mmi.ptMaxTrackSize.x, mmi.ptMaxTrackSize.y);
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (!mmi) return 0;
      // The default: the whole MDI area.
      QSize area = mdiArea() ? mdiArea()->viewport()->size() : size();
      mmi->ptMaxSize = POINT{area.width(), area.height()};
      mmi->ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
      SIZE s{};
      if (DockedBarSize() && DockedBarSize()(&s)) {
        const int h = SimpleMode() && SimpleMode()() ? s.cy - 20 : s.cy;
        mmi->ptMaxSize = POINT{s.cx, h};
        mmi->ptMaxTrackSize = POINT{s.cx, h};
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
        case SC_RESTORE: return 0;
        case SC_CLOSE:
          if (!m_permanent) close();
          return 0;
        case SC_MAXIMIZE: showMaximized(); return 0;
        default: return 0;
      }
    case WM_CLOSE:
      m_forceClose = true;
      close();
      return 0;
    default: return 0;
  }
}

void CChildFrame::closeEvent(QCloseEvent* e) {
  if (m_permanent && !m_forceClose) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
}

void CChildFrame::changeEvent(QEvent* e) {
  QMdiSubWindow::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) ApplyMinMaxInfo();
  // Children stay maximized. The area restores the one it leaves when another
  // is activated and maximizes the newcomer itself, so only the active child
  // is put back: maximizing a child in the background would activate it again
  // and take the front from the page just opened.
  if (e->type() == QEvent::WindowStateChange && !isMaximized() && isVisible()) MaximizeLaterIfActive();
}

void CChildFrame::MaximizeLaterIfActive() {
  QTimer::singleShot(0, this, [this] {
    if (!isMaximized() && isVisible() && (!mdiArea() || mdiArea()->activeSubWindow() == this)) showMaximized();
  });
}
