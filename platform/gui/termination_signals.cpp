#include "platform/gui/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

int g_signalPipe[2] = {-1, -1};
std::function<void()> g_onSignal;

// Only what is safe in a signal handler: one write to the pipe.
void OnTerminationSignal(int sig) {
  const unsigned char b = (unsigned char)sig;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
  errno = saved;
}

}  // namespace

bool WatchTerminationSignals(std::function<void()> onSignal) {
  g_onSignal = std::move(onSignal);
  if (g_signalPipe[0] >= 0) return true;
  if (!QCoreApplication::instance() || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    unsigned char buf[16];
    while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    if (g_onSignal) g_onSignal();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  // The first signal asks for the close; the handler then gives way to the
  // default one, so a second signal ends a close that hangs.
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  bool ok = true;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
  return ok;
}
