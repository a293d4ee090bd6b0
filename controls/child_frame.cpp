// The MDI child frame.
#include "controls/child_frame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QTimer>

#include "controls/frame_bars.h"

CChildFrame::CChildFrame(QMdiArea* area, QWidget* view, const char* titleUtf8) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::FramelessWindowHint);
  if (view) setWidget(view);
  setWindowTitle(QString::fromUtf8(titleUtf8 ? titleUtf8 : ""));
  if (area) area->addSubWindow(this);
  showMaximized();
}

CChildFrame::~CChildFrame() = default;

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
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
  if (e->type() == QEvent::WindowStateChange && !isMaximized() && isVisible())
    QTimer::singleShot(0, this, [this] { showMaximized(); });
}
