// A manual-reset event that a thread can wait on together with a socket.
#pragma once

// Set stays set until Reset. Wait and the socket waits of the connection
// threads poll Fd(). Any thread.
class CHqEvent {
public:
  CHqEvent();
  ~CHqEvent();
  CHqEvent(const CHqEvent&) = delete;
  CHqEvent& operator=(const CHqEvent&) = delete;

  bool IsValid() const { return m_fd >= 0; }
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until set; timeoutMs < 0 waits without limit. True when set.
  bool Wait(int timeoutMs = -1) const;
  int Fd() const { return m_fd; }

private:
  int m_fd = -1;
};

// Waits until fd is ready for the events (POLLIN/POLLOUT) or stop is set.
// Returns 1 ready, 0 time-out, -1 stopped or error. timeoutMs < 0: no limit.
int WaitSocketOrStop(int fd, short events, const CHqEvent* stop, int timeoutMs);
