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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <zlib.h>

#include "net/wire/hq_frame.h"

// Runs the simulator's TCP side: Start opens a loopback listener and an accept thread, which gives
// each connection a thread of its own in Serve. Serve reads a request, checks it against the
// code's rule, has Answer run the registered handler, and passes the reply to SendAnswer, which
// packs it with Frames and plays scripted faults. The market, the counts and the answer number are
// shared by all connections under one lock, so handlers run one at a time. Answer and Frames use
// no socket and also work before Start. Stop wakes the threads and joins them before it closes
// their descriptors.
struct CQuoteSim::Impl {
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::thread acceptThread;
  std::mutex lock;   // guards the market, the counts and the client list
  std::vector<std::thread> clients;
  std::vector<int> clientFds;
  std::map<unsigned short, int> counts;
  int answers = 0;   // answers sent over all connections, for the faults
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
    // send may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd, buf + sent, len - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += (std::size_t)n;
  }
  return true;
}

// Waits ms milliseconds; false when the server stops meanwhile.
bool Wait(int stopFd, int ms) {
  pollfd p = {stopFd, POLLIN, 0};
  return poll(&p, 1, ms) == 0;
}

// A frame around bytes as they go on the wire (already packed).
std::vector<unsigned char> RawFrame(const SimRequest& req, unsigned char flags, const std::vector<unsigned char>& packed,
                                    std::size_t unpackedLen) {
  // packed_len counts the stuffed bytes, while unpacked_len is the caller's size before
  // compression. Both fields hold 16 bits, so sizes are capped: 70000 is written as 65535.
  std::vector<unsigned char> body = StuffAnswerBody(packed.data(), packed.size());
  hq_answer_header h{};
  h.magic = HQ_ANSWER_MAGIC;
  h.flags = flags;
  h.req_id = req.reqId;
  h.tag = req.tag;
  h.packed_len = (std::uint16_t)std::min<std::size_t>(body.size(), 0xFFFF);
  h.unpacked_len = (std::uint16_t)std::min<std::size_t>(unpackedLen, 0xFFFF);
  std::vector<unsigned char> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The bodies of a reply compressed, each with one byte of its zlib stream flipped.
std::vector<unsigned char> FlippedZlibFrames(const SimRequest& req, const SimReply& reply) {
  std::vector<unsigned char> out;
  for (const std::vector<unsigned char>& b : reply.bodies) {
    uLongf len = compressBound((uLong)b.size());
    std::vector<unsigned char> packed(len);
    if (compress(packed.data(), &len, b.data(), (uLong)b.size()) != Z_OK) continue;
    packed.resize(len);
    // XOR with a non-zero value is sure to change the byte. Even an empty body gives a zlib header
    // and checksum, so the middle index exists.
    packed[packed.size() / 2] ^= 0x5A;
    const std::vector<unsigned char> f = RawFrame(req, HQ_FLAG_COMPRESSED, packed, b.size());
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

}  // namespace

bool ParseSimFault(const std::string& text, SimFault* out) {
  static const std::pair<const char*, SimFault::Kind> kinds[] = {{"cut", SimFault::cut},
                                                                 {"stall", SimFault::stall},
                                                                 {"flip-zlib", SimFault::flipZlib},
                                                                 {"oversize", SimFault::oversize},
                                                                 {"junk", SimFault::junk}};
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || !out) return false;
  const std::string name = text.substr(0, colon);
  SimFault f;
  bool known = false;
  for (const auto& k : kinds) known = known || (name == k.first && ((f.kind = k.second), true));
  if (!known) return false;
  int answer = 0, seconds = 0;
  char tail = 0;
  const char* rest = text.c_str() + colon + 1;
  // The trailing %c catches leftover text by raising the count of converted fields. "cut:3" gives
  // 1 and passes, "cut:3x" gives 2 and fails; "stall:2:5" gives 2 and passes, "stall:2" gives 1
  // and fails.
  const int got = f.kind == SimFault::stall ? std::sscanf(rest, "%d:%d%c", &answer, &seconds, &tail)
                                            : std::sscanf(rest, "%d%c", &answer, &tail);
  if (got != (f.kind == SimFault::stall ? 2 : 1) || answer < 1 || seconds < 0) return false;
  f.answer = answer;
  f.seconds = seconds;
  *out = f;
  return true;
}

CQuoteSim::CQuoteSim(const SimOptions& options)
    : m_impl(new Impl), m_options(options),
      m_market(new SimMarket(options.seed, options.szCount, options.shCount)) {
  if (options.warrants > 0) m_market->AddWarrants(options.warrants);
  for (const SimMove& m : options.moves) m_market->AddMove(m);
  m_market->Step();   // every security has a book from the start
  RegisterSessionHandlers(*this);
  RegisterListHandlers(*this);
  RegisterQuoteHandlers(*this);
  RegisterIncrementalHandlers(*this);
  RegisterGridHandlers(*this);
  RegisterProbeHandlers(*this);
  for (const SimBodyRule& r : SimRequestRules()) m_rules[r.code] = r;
  // The day state made here is handed to the extended-market and ranking handlers, so this call
  // must come before theirs.
  m_day = RegisterDayHandlers(*this);
  RegisterDsHandlers(*this, m_day);
  RegisterPremiumQueueHandlers(*this);
  RegisterRankingHandlers(*this, m_day);
}

// The threads run member functions of this object, so they must be joined before its members go;
// destroying a joinable std::thread would also call std::terminate.
CQuoteSim::~CQuoteSim() { Stop(); }

void CQuoteSim::SetHandler(unsigned short code, SimHandler handler) { m_handlers[code] = std::move(handler); }

int CQuoteSim::RequestCount(unsigned short code) const {
  std::lock_guard<std::mutex> lk(m_impl->lock);
  auto it = m_impl->counts.find(code);
  return it == m_impl->counts.end() ? 0 : it->second;
}

// Here after counts from now over all connections: with 5 answers sent, 2 means the 7th, and 0 or
// less is taken as 1, the next. Entries stay in the list but play once, as the answer number only
// grows.
void CQuoteSim::AddFault(SimFault fault, int after) {
  std::lock_guard<std::mutex> lk(m_impl->lock);
  fault.answer = m_impl->answers + std::max(after, 1);
  m_options.faults.push_back(fault);
}

const SimBodyRule* CQuoteSim::Rule(unsigned short code) const {
  auto it = m_rules.find(code);
  return it == m_rules.end() ? nullptr : &it->second;
}

// One connection. The kind of its first request fixes what it is: 0x0C the
// quote connection, 0x01 the extended markets, 0 a notice reader (mode 0, no
// login). The server hangs up on a header the terminal never sends (two
// lengths that differ, another kind, an unknown mode), on a code it does not
// know or that its connection does not carry, on anything but a login before
// a login was accepted, and on a body whose length or item count breaks the
// code's rule.
void CQuoteSim::Serve(int c) {
  const int stopFd = m_impl->stopPipe[0];
  int kind = -1;
  bool loggedIn = false;
  for (;;) {
    unsigned char head[HQ_REQUEST_HEADER_SIZE];
    if (!ReadFull(c, stopFd, head, sizeof head)) break;
    hq_request_header h;
    std::memcpy(&h, head, sizeof h);
    // The body starts with the two-byte request code, so a length below 2 is refused before U16(0)
    // reads it.
    if (h.len != h.len2 || h.len < 2 || h.len > HQ_MAX_REQUEST_BODY) break;
    if (kind < 0) kind = h.kind;
    if (h.kind != kind || (kind != HQ_KIND_QUOTE && kind != HQ_KIND_DS && kind != 0)) break;
    // A server of one connection hangs up on the other's (and on notice readers).
    if (m_options.serves == 'D' && kind != HQ_KIND_DS) break;
    if (m_options.serves == 'Q' && kind == HQ_KIND_DS) break;
    // Mode 0 on a quote or extended-market connection is a speed-test probe.
    const bool probe = kind != 0 && h.mode == 0;
    if (kind == 0 ? h.mode != 0 : (h.mode != 1 && h.mode != 2 && !probe)) break;
    SimRequest req;
    req.reqId = h.req_id;
    req.tag = h.tag;
    req.kind = h.kind;
    req.mode = h.mode;
    req.body.resize(h.len);
    if (!ReadFull(c, stopFd, req.body.data(), h.len)) break;
    req.code = (unsigned short)req.U16(0);
    if (m_options.traceRequests) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      std::fprintf(stderr, "quote-sim: request %u tag %u at %lld\n", (unsigned)req.code, (unsigned)req.tag,
                   (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
    }
    const SimBodyRule* rule = Rule(req.code);
    if (!rule || (rule->link == 'D') != (kind == HQ_KIND_DS) || !rule->Accepts(req.body)) break;
    // Gate 'P' codes pass on probes and nowhere else, so a probe cannot fetch ordinary data.
    if (probe != (rule->gate == 'P')) break;
    // A notice reader gets gate 'N' codes alone. On the other kinds, 'L' and 'P' codes pass
    // without a login and the rest wait for loggedIn.
    if (kind == 0 ? rule->gate != 'N' : !loggedIn && rule->gate != 'L' && rule->gate != 'P') break;
    SimReply reply;
    const bool answered = Answer(req, &reply);
    if (reply.hangUp) break;
    if (!answered) continue;
    loggedIn = loggedIn || reply.opensSession;
    if (!SendAnswer(c, req, reply)) break;
  }
  // Only shut down, not closed: the descriptor is still in clientFds and Stop closes it. Closing
  // it here would free the number for a new connection, which Stop could then hit.
  shutdown(c, SHUT_RDWR);
}

// Sends the frames of one reply, playing the fault of its number if any.
bool CQuoteSim::SendAnswer(int c, const SimRequest& req, const SimReply& reply) {
  std::vector<unsigned char> frames = Frames(req, reply);
  std::vector<SimFault> faults;
  {
    // One number is taken per reply, however many frames it has. The due faults are copied so that
    // the stalls and sends below run without the lock, which other connections need.
    std::lock_guard<std::mutex> lk(m_impl->lock);
    const int number = ++m_impl->answers;
    for (const SimFault& f : m_options.faults)
      if (f.answer == number) faults.push_back(f);
  }
  std::vector<unsigned char> out;
  for (const SimFault& f : faults) {
    switch (f.kind) {
    case SimFault::cut:
      // Half of the frames, so 50 of 100 bytes; the false then makes Serve hang up. Bytes an
      // earlier fault put in out are not sent.
      WriteFull(c, frames.data(), frames.size() / 2);
      return false;
    case SimFault::stall:
      if (!Wait(m_impl->stopPipe[0], f.seconds * 1000)) return false;
      break;
    case SimFault::flipZlib:
      frames = FlippedZlibFrames(req, reply);
      break;
    case SimFault::oversize: {   // more than any answer buffer holds, then the answer
      const std::vector<unsigned char> big = RawFrame(req, 0, std::vector<unsigned char>(40000, 0x20), 40000);
      out.insert(out.end(), big.begin(), big.end());
      break;
    }
    case SimFault::junk: {   // no magic in it, though it starts like one
      const unsigned char junk[] = {0xB1, 0xCB, 0x74, 0x01, 0x00, 0xB1, 0xCB, 0x00, 0x74, 0x10, 0x20, 0x30,
                                    0xFF, 0xFE, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xB1, 0xCB, 0x74};
      out.insert(out.end(), std::begin(junk), std::end(junk));
      break;
    }
    }
  }
  // Faults due on the same answer add up in list order: junk and oversize bytes gather in out,
  // ahead of the real or flipped frames.
  out.insert(out.end(), frames.begin(), frames.end());
  if (!m_options.bytewise) return WriteFull(c, out.data(), out.size());
  for (unsigned char b : out)
    if (!WriteFull(c, &b, 1)) return false;
  return true;
}

bool CQuoteSim::Answer(const SimRequest& req, SimReply* reply) {
  // Held while the handler runs, since it guards the market. A handler must therefore not call
  // RequestCount or AddFault: the mutex is not recursive and would deadlock.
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
      // The huge threshold keeps the builder from compressing the filler; the flag and the
      // unpacked size are then patched in by hand. A body of 100 bytes becomes 58 filler bytes
      // that claim to unpack to 100. An empty frame must not be indexed, hence the check.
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

int SimListenLoopback(int port, int* boundPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  // With port 0 the system picks the number, so the real one is read back from the socket.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (boundPort) *boundPort = ntohs(addr.sin_port);
  return fd;
}

bool CQuoteSim::Start() {
  if (m_impl->listenFd >= 0) return true;
  const int fd = SimListenLoopback(m_options.port, &m_port);
  if (fd < 0) return false;
  if (pipe2(m_impl->stopPipe, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  // Must be set before the thread starts, which polls this descriptor.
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
      m_impl->clients.emplace_back([this, c] { Serve(c); });
    }
  });
  return true;
}

void CQuoteSim::Stop() {
  if (m_impl->listenFd < 0) return;
  m_impl->stopping = true;
  // The byte is never read, so the pipe stays readable and wakes every poll on it, however many
  // connections there are.
  const char x = 1;
  (void)!write(m_impl->stopPipe[1], &x, 1);
  // The acceptor ends first, so no connection can be added after the lists are swapped out.
  if (m_impl->acceptThread.joinable()) m_impl->acceptThread.join();
  std::vector<std::thread> clients;
  std::vector<int> fds;
  {
    // The joins happen outside the lock, because a connection thread may need it in Answer or
    // SendAnswer to finish.
    std::lock_guard<std::mutex> lk(m_impl->lock);
    clients.swap(m_impl->clients);
    fds.swap(m_impl->clientFds);
  }
  // Frees a thread blocked in send, which does not watch the stop pipe.
  for (int fd : fds) shutdown(fd, SHUT_RDWR);
  for (std::thread& t : clients) t.join();
  // Closed only after the joins, so no connection thread can still use a number the system may
  // hand out again.
  for (int fd : fds) close(fd);
  close(m_impl->listenFd);
  close(m_impl->stopPipe[0]);
  close(m_impl->stopPipe[1]);
  m_impl->listenFd = -1;
  m_impl->stopPipe[0] = m_impl->stopPipe[1] = -1;
}
