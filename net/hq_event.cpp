// Manual-reset events on eventfd.
#include "net/hq_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Wraps an eventfd counter as an on/off signal: a write makes the descriptor readable for every
// poller and a single read clears it.
CHqEvent::CHqEvent() { m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

CHqEvent::~CHqEvent() {
  if (m_fd >= 0) close(m_fd);
}

void CHqEvent::Set() {
  const std::uint64_t one = 1;
  if (m_fd >= 0) (void)!write(m_fd, &one, sizeof one);
}

void CHqEvent::Reset() {
  std::uint64_t v;
  // The read takes the whole counter, so one Reset undoes several Sets. On an unset event the
  // non-blocking descriptor makes it return at once.
  if (m_fd >= 0) (void)!read(m_fd, &v, sizeof v);
}

bool CHqEvent::IsSet() const { return Wait(0); }

bool CHqEvent::Wait(int timeoutMs) const {
  if (m_fd < 0) return false;
  pollfd p{m_fd, POLLIN, 0};
  for (;;) {
    const int rc = poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

int WaitSocketOrStop(int fd, short events, const CHqEvent* stop, int timeoutMs) {
  pollfd p[2] = {{fd, events, 0}, {stop ? stop->Fd() : -1, POLLIN, 0}};
  for (;;) {
    const int rc = poll(p, stop ? 2 : 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    if (rc == 0) return 0;
    // Stop is tested before the socket, so a stop wins when both are ready.
    if (stop && (p[1].revents & POLLIN)) return -1;
    return 1;   // ready, or an error/hang-up the next call reports
  }
}
