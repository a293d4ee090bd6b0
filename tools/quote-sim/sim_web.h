// The simulator's web service: a few small HTML pages of its own on
// 127.0.0.1 (the addresses the demo's configuration gives its web commands:
// research reports, company news, the user centre, the options page, the
// exchange calendar ...). GET and HEAD only; every answer closes its
// connection, an unknown path gets 404. One thread of its own.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The page of a request target ("/view.aspx?gpdm=600000"); false for a path
// the service does not have. The title names what the page stands for and
// the query values it was asked with, so a reader sees which command opened
// it.
bool SimWebPage(const std::string& target, std::string* title, std::string* html);

class CWebSim {
public:
  explicit CWebSim(int port = 0) : m_port(port) {}
  ~CWebSim();
  CWebSim(const CWebSim&) = delete;
  CWebSim& operator=(const CWebSim&) = delete;

  // Binds 127.0.0.1 (port 0: the system picks one) and serves on a thread.
  bool Start();
  void Stop();
  int Port() const { return m_port; }
  // The request targets served so far (a copy), any thread.
  std::vector<std::string> Requests() const;

private:
  void Run();
  void Serve(int fd);
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_requests;
};
