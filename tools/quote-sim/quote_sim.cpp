// The simulator's server: accepts connections, reads requests and writes
// the framed answers of the request-code table.
#include "tools/quote-sim/quote_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/wire/hq_frame.h"

struct CQuoteSim::Impl {
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::thread acceptThread;
  std::mutex lock;   // guards the market, the counts and the client list
  std::vector<std::thread> clients;
  std::vector<int> clientFds;
  std::map<unsigned short, int> counts;
  std::atomic<bool> stopping{false};
};

namespace {

bool ReadFull(int fd, int stopFd, unsigned char* buf, std::size_t len) {
  std::size_t have = 0;
  while (have < len) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (p[1].revents) return false;
    const ssize_t n = recv(fd, buf + have, len - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    have += (std::size_t)n;
  }
  return true;
}

bool WriteFull(int fd, const unsigned char* buf, std::size_t len) {
  std::size_t sent = 0;
  while (sent < len) {
    const ssize_t n = send(fd, buf + sent, len - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += (std::size_t)n;
  }
  return true;
}

}  // namespace

CQuoteSim::CQuoteSim(const SimOptions& options)
    : m_impl(new Impl), m_options(options),
      m_market(new SimMarket(options.seed, options.szCount, options.shCount)) {
  m_market->Step();   // every security has a book from the start
  RegisterSessionHandlers(*this);
  RegisterListHandlers(*this);
  RegisterQuoteHandlers(*this);
  RegisterIncrementalHandlers(*this);
  RegisterGridHandlers(*this);
}

CQuoteSim::~CQuoteSim() { Stop(); }

void CQuoteSim::SetHandler(unsigned short code, SimHandler handler) { m_handlers[code] = std::move(handler); }

int CQuoteSim::RequestCount(unsigned short code) const {
  std::lock_guard<std::mutex> lk(m_impl->lock);
  auto it = m_impl->counts.find(code);
  return it == m_impl->counts.end() ? 0 : it->second;
}

bool CQuoteSim::Answer(const SimRequest& req, SimReply* reply) {
  std::lock_guard<std::mutex> lk(m_impl->lock);
  ++m_impl->counts[req.code];
  auto it = m_handlers.find(req.code);
  if (it == m_handlers.end()) return false;
  return it->second(*this, req, *reply);
}

std::vector<unsigned char> CQuoteSim::Frames(const SimRequest& req, const SimReply& reply) const {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < reply.bodies.size(); ++i) {
    const std::vector<unsigned char>& b = reply.bodies[i];
    const unsigned char status = (reply.moreThanOne && i + 1 < reply.bodies.size()) ? HQ_STATUS_MORE : 0;
    std::vector<unsigned char> f;
    if (reply.corruptCompressed) {
      // A body flagged compressed that is no zlib stream.
      std::vector<unsigned char> junk(b.size() / 2 + 8, 0x5A);
      f = BuildAnswerFrame(req.reqId, req.tag, status, junk.data(), junk.size(), 1u << 30);
      if (!f.empty()) {
        f[4] = HQ_FLAG_COMPRESSED;
        StoreU16(&f[14], (std::uint16_t)b.size());
      }
    } else {
      f = BuildAnswerFrame(req.reqId, req.tag, status, b.data(), b.size(), m_options.compressAbove);
    }
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

bool CQuoteSim::Start() {
  if (m_impl->listenFd >= 0) return true;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)m_options.port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  if (pipe2(m_impl->stopPipe, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  m_impl->listenFd = fd;
  m_impl->stopping = false;
  m_impl->acceptThread = std::thread([this] {
    for (;;) {
      pollfd p[2] = {{m_impl->listenFd, POLLIN, 0}, {m_impl->stopPipe[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      const int c = accept4(m_impl->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      const int yes = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      std::lock_guard<std::mutex> lk(m_impl->lock);
      m_impl->clientFds.push_back(c);
      m_impl->clients.emplace_back([this, c] {
        const int stopFd = m_impl->stopPipe[0];
        for (;;) {
          unsigned char head[HQ_REQUEST_HEADER_SIZE];
          if (!ReadFull(c, stopFd, head, sizeof head)) break;
          hq_request_header h;
          std::memcpy(&h, head, sizeof h);
          if (h.len > HQ_MAX_REQUEST_BODY) break;   // no such request: hang up
          SimRequest req;
          req.reqId = h.req_id;
          req.tag = h.tag;
          req.kind = h.kind;
          req.mode = h.mode;
          req.body.resize(h.len);
          if (h.len && !ReadFull(c, stopFd, req.body.data(), h.len)) break;
          req.code = (unsigned short)req.U16(0);
          SimReply reply;
          if (!Answer(req, &reply)) continue;
          const std::vector<unsigned char> frames = Frames(req, reply);
          if (!WriteFull(c, frames.data(), frames.size())) break;
        }
        shutdown(c, SHUT_RDWR);
      });
    }
  });
  return true;
}

void CQuoteSim::Stop() {
  if (m_impl->listenFd < 0) return;
  m_impl->stopping = true;
  const char x = 1;
  (void)!write(m_impl->stopPipe[1], &x, 1);
  if (m_impl->acceptThread.joinable()) m_impl->acceptThread.join();
  std::vector<std::thread> clients;
  std::vector<int> fds;
  {
    std::lock_guard<std::mutex> lk(m_impl->lock);
    clients.swap(m_impl->clients);
    fds.swap(m_impl->clientFds);
  }
  for (int fd : fds) shutdown(fd, SHUT_RDWR);
  for (std::thread& t : clients) t.join();
  for (int fd : fds) close(fd);
  close(m_impl->listenFd);
  close(m_impl->stopPipe[0]);
  close(m_impl->stopPipe[1]);
  m_impl->listenFd = -1;
  m_impl->stopPipe[0] = m_impl->stopPipe[1] = -1;
}
