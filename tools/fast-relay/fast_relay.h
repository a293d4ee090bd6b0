// A fast-channel relay on a loopback port: each client sends
// "CONNECT host:port HTTP/1.0" with its header lines, a blank line and one
// zero byte; the relay connects to host:port, answers
// "HTTP/1.0 200 Connection established" (or "HTTP/1.0 502 Bad Gateway") and
// then copies bytes both ways until either side closes.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFastRelay {
public:
  CFastRelay() = default;
  ~CFastRelay();
  CFastRelay(const CFastRelay&) = delete;
  CFastRelay& operator=(const CFastRelay&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free one). False when it cannot.
  bool Start(int port = 0);
  // Closes the listener and every relayed link, then joins the threads.
  void Stop();
  int Port() const { return m_port; }
  // The request heads received so far (for tests).
  std::vector<std::string> Requests() const;

private:
  void AcceptLoop();
  void Serve(int client);

  int m_listen = -1;
  int m_port = 0;
  int m_wake[2] = {-1, -1};   // written by Stop: ends every poll
  std::thread m_acceptor;
  mutable std::mutex m_lock;
  std::vector<std::thread> m_links;
  std::vector<std::string> m_requests;
  std::atomic<bool> m_stop{false};
};
