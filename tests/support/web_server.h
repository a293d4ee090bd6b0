// A tiny HTTP server for the web tests: serves fixed pages by path from
// 127.0.0.1 on a port the system picks, on a thread of its own (so it
// answers whatever event loop the test runs, and before any application
// object exists). Each answer closes its connection; unknown paths get 404.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestWebServer {
public:
  TestWebServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0) return;
    int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(m_fd, (sockaddr*)&a, sizeof a) != 0 || ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, (sockaddr*)&a, &len) != 0) {
      ::close(m_fd);
      m_fd = -1;
      return;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~TestWebServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  TestWebServer(const TestWebServer&) = delete;
  TestWebServer& operator=(const TestWebServer&) = delete;

  bool Listening() const { return m_fd >= 0 && m_port > 0; }
  int Port() const { return m_port; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // The page of a path ("/a"): its title and body (UTF-8 HTML).
  void Page(const std::string& path, const std::string& title, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages[path] = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
                    body + "</body></html>";
  }
  // The bytes of a path as they stand (a table, a text).
  void Raw(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages[path] = bytes;
  }
  // The paths asked for so far (without the query), in order (a copy).
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

private:
  void Run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(m_fd, nullptr, nullptr);
      if (c < 0) continue;
      Serve(c);
      ::close(c);
    }
  }
  void Serve(int c) {
    std::string in;
    char buf[2048];
    while (in.find("\r\n\r\n") == std::string::npos && in.size() < 65536) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, (std::size_t)n);
    }
    const std::size_t s1 = in.find(' '), s2 = s1 == std::string::npos ? s1 : in.find(' ', s1 + 1);
    const std::string target = s2 == std::string::npos ? std::string() : in.substr(s1 + 1, s2 - s1 - 1);
    const std::string path = target.substr(0, target.find('?'));
    std::string body, head;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(path);
      auto it = m_pages.find(path);
      head = it == m_pages.end() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
      body = it == m_pages.end() ? std::string("not here") : it->second;
    }
    head += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n";
    const std::string out = head + body;
    std::size_t sent = 0;
    while (sent < out.size()) {
      const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += (std::size_t)n;
    }
  }
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_pages;
  std::vector<std::string> m_requests;
};
