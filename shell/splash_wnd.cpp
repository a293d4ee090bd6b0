// The splash window.
#include "shell/splash_wnd.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "common/globals.h"
#include "platform/core/path.h"

namespace {

CSplashWnd* g_Splash = nullptr;

// The application-wide look at every input event while a splash is shown.
class SplashInputFilter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    UINT m = 0;
    switch (e->type()) {
      case QEvent::KeyPress: m = WM_KEYDOWN; break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress: m = WM_LBUTTONDOWN; break;
      default: break;
    }
    if (m && CSplashWnd::PreTranslateAppMessage(m)) return true;
    return QObject::eventFilter(watched, e);
  }
};
SplashInputFilter* g_Filter = nullptr;

}  // namespace

CSplashWnd* CSplashWnd::Current() { return g_Splash; }

void CSplashWnd::ShowSplashScreen(CWnd* owner, const std::string& picturePath) {
  if (g_Splash) return;
  const std::string path = picturePath.empty() ? ResolvePath(g_HomePath + "load.bmp") : picturePath;
  // Windows need the widget application (a start without one shows none).
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  CBitmap picture;
  if (!picture.LoadFromFile(path)) return;
  auto* s = new CSplashWnd();
  s->m_picture = picture;
  const SIZE sz = s->m_picture.GetBitmapSize();
  int x = 0, y = 0;
  if (QScreen* scr = QGuiApplication::primaryScreen()) {
    const QRect g = scr->availableGeometry();
    x = g.left() + (g.width() - sz.cx) / 2;
    y = g.top() + (g.height() - sz.cy) / 2;
  }
  (void)owner;
  s->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  if (!s->Create("", WS_POPUP | WS_VISIBLE, RECT{x, y, x + sz.cx, y + sz.cy}, nullptr)) {
    delete s;
    return;
  }
  g_Splash = s;
  if (!g_Filter) {
    g_Filter = new SplashInputFilter();
    qApp->installEventFilter(g_Filter);
    // The main frame made after it watches keys of its own: once the start
    // is done the splash's look comes first again (the latest filter runs first).
    QTimer::singleShot(0, [] {
      if (g_Filter) qApp->installEventFilter(g_Filter);
    });
  }
  s->SetTimer(kTimerHide, kHideAfterMs);
  s->UpdateWindow();
}

void CSplashWnd::HideSplashScreen() {
  if (!g_Splash) return;
  CSplashWnd* s = g_Splash;
  g_Splash = nullptr;
  if (g_Filter) {
    qApp->removeEventFilter(g_Filter);
    delete g_Filter;
    g_Filter = nullptr;
  }
  s->KillTimer(kTimerHide);
  s->DestroyWindow();
  s->deleteLater();
}

bool CSplashWnd::PreTranslateAppMessage(UINT message) {
  if (!g_Splash) return false;
  switch (message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      HideSplashScreen();
      return true;
    default: return false;
  }
}

LRESULT CSplashWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimerHide) {
        // Not from inside the timer's own delivery: the window goes at the next turn.
        QTimer::singleShot(0, [] { HideSplashScreen(); });
        KillTimer(kTimerHide);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      CDC mem;
      mem.CreateCompatibleDC(nullptr);
      CBitmap* old = mem.SelectObject(&m_picture);
      const SIZE sz = m_picture.GetBitmapSize();
      dc.BitBlt(0, 0, sz.cx, sz.cy, &mem, 0, 0, SRCCOPY);
      mem.SelectObject(old);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
