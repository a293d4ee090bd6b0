// The Qt event-loop dispatcher behind SendMessage, PostMessage and SetTimer.
#include "platform/gui/ui_dispatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

CQtDispatcher::CQtDispatcher(QObject* parent) : QObject(parent) {}

CQtDispatcher::~CQtDispatcher() {
  // The check keeps a dispatcher that was replaced earlier from uninstalling its successor.
  if (GetUiDispatcher() == this) SetUiDispatcher(nullptr);
  for (auto& [cookie, t] : m_timers) t->stop();   // the timers are our children
  m_timers.clear();
}

bool CQtDispatcher::IsUiThread() const { return QThread::currentThread() == thread(); }

void CQtDispatcher::RunSync(std::function<void()> fn) {
  if (!fn) return;
  if (IsUiThread()) {
    fn();
    return;
  }
  // A blocking queued call to the caller's own thread would deadlock, hence the direct call above.
  // From a worker this returns only after fn has run, so fn may capture the caller's locals by
  // reference.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::BlockingQueuedConnection);
}

// Even on the UI thread fn is queued and runs after this returns, so it must not refer to the
// caller's locals.
void CQtDispatcher::RunAsync(std::function<void()> fn) {
  if (!fn) return;
  // Queued calls to one receiver run in the order they were queued.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

std::uintptr_t CQtDispatcher::StartTimer(unsigned periodMs, std::function<void()> cb) {
  if (!cb) return 0;
  std::uintptr_t cookie = 0;
  RunSync([&] {
    // Counting starts at 1, which leaves 0 free to mean failure. The counter needs no lock because
    // this body runs on the UI thread.
    cookie = m_nextCookie++;
    auto* t = new QTimer(this);
    // QTimer takes an int: a period of 0xFFFFFFFF is cut to 2147483647 instead of turning
    // negative.
    t->setInterval((int)std::min<unsigned>(periodMs, 0x7FFFFFFF));
    t->setTimerType(Qt::CoarseTimer);
    connect(t, &QTimer::timeout, this, [cb = std::move(cb)] { cb(); });
    m_timers.emplace(cookie, t);
    t->start();
  });
  return cookie;
}

void CQtDispatcher::StopTimer(std::uintptr_t cookie) {
  RunSync([&] {
    auto it = m_timers.find(cookie);
    // An unknown or already stopped cookie is ignored.
    if (it == m_timers.end()) return;
    it->second->stop();
    it->second->deleteLater();   // it may be inside its own timeout right now
    m_timers.erase(it);
  });
}

CQtDispatcher* InstallQtDispatcher() {
  static QPointer<CQtDispatcher> s_installed;
  if (s_installed && GetUiDispatcher() == s_installed.data()) return s_installed.data();
  auto* d = new CQtDispatcher(QCoreApplication::instance());
  s_installed = d;
  SetUiDispatcher(d);
  return d;
}
