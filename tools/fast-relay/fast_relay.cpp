// The fast-channel relay.
#include "tools/fast-relay/fast_relay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Sends the whole buffer or returns false. One send may take only part: with 100 bytes and 60
// taken, p moves on by 60 and n drops to 40 for the next round. MSG_NOSIGNAL turns a closed peer
// into an error return instead of a SIGPIPE that would end the process.
bool SendAllBytes(int fd, const char* p, size_t n) {
  while (n) {
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

// Returns a connected IPv4 socket that the caller must close, or -1. Only the first address of the
// lookup is tried.
int ConnectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
    close(fd);
    freeaddrinfo(res);
    return -1;
  }
  freeaddrinfo(res);
  return fd;
}

}  // namespace

CFastRelay::~CFastRelay() { Stop(); }

bool CFastRelay::Start(int port) {
  // A second call while listening keeps the existing socket and port.
  if (m_listen >= 0) return true;
  if (pipe2(m_wake, O_CLOEXEC) != 0) return false;
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  socklen_t len = sizeof a;
  // getsockname reads back the bound address, so with port 0 m_port gets the number the system
  // picked.
  if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 16) != 0 ||
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    Stop();
    return false;
  }
  m_port = ntohs(a.sin_port);
  // Stop leaves this flag true, so it must be cleared before the acceptor thread tests it.
  m_stop = false;
  m_acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

void CFastRelay::Stop() {
  m_stop = true;
  if (m_wake[1] >= 0) {
    // Nobody reads this byte, so the pipe stays readable and the one write wakes the acceptor and
    // every link.
    const char c = 1;
    (void)!write(m_wake[1], &c, 1);
  }
  // The acceptor goes first, as it is what adds links; after this join the list can't grow.
  if (m_acceptor.joinable()) m_acceptor.join();
  std::vector<std::thread> links;
  {
    std::lock_guard<std::mutex> lk(m_lock);
    links.swap(m_links);
  }
  // Joined without m_lock, because a link still in Serve may need it to record its request.
  for (std::thread& t : links) t.join();
  for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

std::vector<std::string> CFastRelay::Requests() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_requests;
}

void CFastRelay::AcceptLoop() {
  while (!m_stop) {
    pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    // An interrupted poll leaves both revents at 0 and falls through to another round.
    if (poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    const int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::lock_guard<std::mutex> lk(m_lock);
    m_links.emplace_back([this, c] { Serve(c); });
  }
}

void CFastRelay::Serve(int client) {
  // The request head, one byte at a time up to its blank line (at most 4 KB,
  // 15 seconds).
  std::string head;
  bool whole = false;
  // Reading single bytes leaves whatever follows the blank line in the socket.
  while (head.size() < 4096 && !m_stop) {
    pollfd p[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(p, 2, 15000) <= 0 || p[1].revents) break;
    char c;
    if (recv(client, &c, 1, 0) != 1) break;
    head.push_back(c);
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) {
      whole = true;
      break;
    }
  }
  int server = -1;
  std::string pending;   // a first byte after the head that is not the zero byte
  if (whole) {
    {
      std::lock_guard<std::mutex> lk(m_lock);
      m_requests.push_back(head);
    }
    pollfd p{client, POLLIN, 0};
    // Waits up to 200 ms for one byte after the head. A zero is swallowed; another value, say 'G',
    // is kept and reaches the server ahead of the relayed data.
    if (poll(&p, 1, 200) > 0) {
      char c;
      if (recv(client, &c, 1, MSG_DONTWAIT) == 1 && c != 0) pending.push_back(c);
    }
    char host[256] = {};
    int port = 0;
    // The width 255 leaves room for the terminator in host. If either field fails to parse or the
    // port is out of range, server stays -1 and the client gets the 502.
    if (std::sscanf(head.c_str(), "CONNECT %255[^:]:%d HTTP/1.", host, &port) == 2 && port > 0 && port <= 65535)
      server = ConnectTo(host, port);
  }
  if (server < 0) {
    if (whole) SendAllBytes(client, "HTTP/1.0 502 Bad Gateway\r\n\r\n", 28);
    close(client);
    return;
  }
  static const char kOk[] = "HTTP/1.0 200 Connection established\r\n\r\n";
  if (!SendAllBytes(client, kOk, sizeof kOk - 1) || (!pending.empty() && !SendAllBytes(server, pending.data(), 1))) {
    close(client);
    close(server);
    return;
  }
  char buf[16384];
  while (!m_stop) {
    pollfd p[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[2].revents) break;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      if (!p[i].revents) continue;
      const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
      // Index 1 - i is the opposite socket. End of stream or an error on either side ends both
      // directions.
      if (n <= 0 || !SendAllBytes(p[1 - i].fd, buf, (size_t)n)) done = true;
    }
    if (done) break;
  }
  close(client);
  close(server);
}
