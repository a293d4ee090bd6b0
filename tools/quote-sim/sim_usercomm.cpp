// The simulator's user server.
#include "tools/quote-sim/sim_usercomm.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "libs/pardew/user_comm_wire.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"

using namespace pardew;

namespace {

// Takes a whole decimal number from -1 to 65535 and leaves *out alone otherwise. The -1 is let
// through for "elsewhere", where it means never; callers that need zero or more check for that
// themselves.
bool ParseInt(const std::string& v, int* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  // A character left after the digits fails the value, so "12x" is refused. strtol clamps a number
  // too large for a long, and the range test then refuses it too.
  if (*end || n < -1 || n > 65535) return false;
  *out = (int)n;
  return true;
}

// How long a client may stay silent inside a session (the terminal polls every 20 s).
constexpr int kIdleMs = 120000;

}  // namespace

// Accounts are appended to *out as their lines pass, so those before a bad line stay there when it
// returns false.
bool ParseSimUserAccounts(const std::string& text, std::vector<SimUserAccount>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  auto bad = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string f;
    SimUserAccount a;
    bool any = false;
    while (fields >> f) {
      // Only a '#' that opens the first field makes a comment; in "user=a #x" the second field
      // fails for want of a '='.
      if (!any && f[0] == '#') break;
      any = true;
      const std::size_t eq = f.find('=');
      if (eq == std::string::npos) return bad("no key=value: " + f);
      // Split at the first '=', so a value may hold more of them: "password=a=b" gives "a=b". It
      // cannot hold blanks, which end the field.
      const std::string k = f.substr(0, eq), v = f.substr(eq + 1);
      int n = 0;
      if (k == "user") a.user = v;
      else if (k == "password") a.password = v;
      else if (k == "rights") a.rights = v;
      else if (k == "type") a.type = v;
      else if (k == "count" && ParseInt(v, &n) && n >= 0) a.rightsCount = n;
      else if (k == "elsewhere" && ParseInt(v, &n)) a.elsewhereAfter = n;
      else if (k == "level") {
        const std::size_t comma = v.find(',');
        int l0 = 0, l1 = 0;
        if (comma == std::string::npos || !ParseInt(v.substr(0, comma), &l0) || !ParseInt(v.substr(comma + 1), &l1) ||
            l0 < 0 || l0 > 255 || l1 < 0 || l1 > 255)
          return bad("bad level: " + v);
        a.level[0] = (unsigned char)l0;
        a.level[1] = (unsigned char)l1;
      } else {
        return bad("unknown or bad field: " + f);
      }
    }
    if (!any) continue;
    if (a.user.empty() || a.password.empty()) return bad("an account needs user and password");
    out->push_back(a);
  }
  return true;
}

std::vector<SimUserAccount> DefaultSimUserAccounts() {
  std::vector<SimUserAccount> v;
  ParseSimUserAccounts("user=l2own password=l2pass rights=ACS type=L2 level=3,1 count=1\n"
                       "user=l2kick password=kick123 rights=ACS type=L2 level=3,1 count=1 elsewhere=1\n"
                       "user=l2none password=none123 rights=AC type=L2 level=1,1 count=0\n",
                       &v);
  return v;
}

// The session of one accepted client. Other threads may set elsewhere, so it is touched under
// m_lock; once true it stays true for the rest of the session.
struct CUserCommSim::Session {
  std::string user;   // GBK
  int polls = 0;
  bool elsewhere = false;
};

CUserCommSim::CUserCommSim(std::vector<SimUserAccount> accounts, int port)
    : m_accounts(std::move(accounts)), m_wantPort(port) {}

CUserCommSim::~CUserCommSim() { Stop(); }

bool CUserCommSim::Start() {
  if (m_listenFd >= 0) return true;
  int port = 0;
  const int fd = SimListenLoopback(m_wantPort, &port);
  if (fd < 0) return false;
  if (pipe2(m_stopPipe, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  // Port and descriptor are set before the thread starts, because its loop polls m_listenFd.
  m_port = port;
  m_listenFd = fd;
  m_accept = std::thread([this] {
    for (;;) {
      // The wait has no timeout; the pipe's read end is what lets Stop wake it.
      pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      const int c = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      const int yes = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      // Held until the descriptor and the thread are both listed. A client that ends at once waits
      // here for its cleanup, so it finds its descriptor in m_clientFds.
      std::lock_guard<std::mutex> lk(m_lock);
      m_clientFds.push_back(c);
      m_clients.emplace_back([this, c] {
        Serve(c);
        std::lock_guard<std::mutex> done(m_lock);
        // Does nothing if Serve has already ended the session.
        m_sessions.erase(c);
        // The descriptor leaves the list and is closed under one lock, so Stop cannot shut down a
        // number the system has since given to another connection.
        m_clientFds.erase(std::find(m_clientFds.begin(), m_clientFds.end(), c));
        close(c);
      });
    }
  });
  return true;
}

// Ends the accept thread first, so no client can be added after the list is taken. Does nothing
// when the server is not running.
void CUserCommSim::Stop() {
  if (m_listenFd < 0) return;
  const char x = 1;
  (void)!write(m_stopPipe[1], &x, 1);
  if (m_accept.joinable()) m_accept.join();
  std::vector<std::thread> clients;
  {
    std::lock_guard<std::mutex> lk(m_lock);
    // Shutdown wakes a client thread blocked on its socket; closing the descriptor is left to that
    // thread.
    for (int c : m_clientFds) shutdown(c, SHUT_RDWR);
    clients.swap(m_clients);
  }
  // Joined without m_lock, since each client thread takes it in its cleanup and would otherwise
  // wait forever.
  for (std::thread& t : clients) t.join();
  close(m_listenFd);
  close(m_stopPipe[0]);
  close(m_stopPipe[1]);
  m_listenFd = m_stopPipe[0] = m_stopPipe[1] = -1;
}

// Accounts are kept in UTF-8 while names arrive in GBK, so each is converted to compare; the first
// match wins. No lock is needed, as m_accounts does not change after construction, and the pointer
// stays valid for the same reason.
const SimUserAccount* CUserCommSim::Find(const std::string& userGbk) const {
  for (const SimUserAccount& a : m_accounts)
    if (Utf8ToGbk(a.user) == userGbk) return &a;
  return nullptr;
}

// Reaches only sessions open now; a later login starts with the flag off.
void CUserCommSim::MarkElsewhere(const std::string& user) {
  const std::string gbk = Utf8ToGbk(user);
  std::lock_guard<std::mutex> lk(m_lock);
  for (auto& [fd, s] : m_sessions)
    if (s->user == gbk) s->elsewhere = true;
}

// Counts accepted checks, not open sessions, so it does not fall when a client leaves.
int CUserCommSim::Accepted(const std::string& user) const {
  std::lock_guard<std::mutex> lk(m_lock);
  auto it = m_accepted.find(Utf8ToGbk(user));
  return it == m_accepted.end() ? 0 : it->second;
}

int CUserCommSim::Refused() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_refused;
}

int CUserCommSim::Polls() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_polls;
}

int CUserCommSim::OpenSessions(const std::string& user) const {
  const std::string gbk = Utf8ToGbk(user);
  std::lock_guard<std::mutex> lk(m_lock);
  int n = 0;
  for (const auto& [fd, s] : m_sessions) n += s->user == gbk;
  return n;
}

std::vector<std::string> CUserCommSim::Published() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_published;
}

// Runs on the client's own thread: first the check, then a loop over its requests. An unexpected
// frame or a timeout ends it without an answer, and the caller closes the socket.
void CUserCommSim::Serve(int fd) {
  auto endSession = [&] {
    std::lock_guard<std::mutex> lk(m_lock);
    m_sessions.erase(fd);
  };
  std::uint8_t type = 0;
  std::vector<std::uint8_t> payload;
  // The check: BEGIN, CHALLENGE, PROOF, RESULT.
  if (RecvFrame(fd, 10000, &type, &payload) != FRAME_OK || type != MSG_BEGIN) return;
  CWireReader begin(payload);
  const std::string user = begin.Text(kMaxName);
  // This text and the next, and the four bytes after them, are read only to reach the nonce behind
  // them.
  begin.Text(kMaxVersion);
  begin.Text(kMaxName);
  begin.U8();
  begin.U8();
  begin.U8();
  begin.U8();
  std::uint8_t clientNonce[kNonceSize];
  begin.Bytes(clientNonce, sizeof clientNonce);
  if (!begin.Done()) return;
  // May be null. The exchange goes on all the same, and the name is refused only after its proof.
  const SimUserAccount* account = Find(user);
  std::uint8_t serverNonce[kNonceSize], salt[kMinSalt];
  if (!RandomBytes(serverNonce, sizeof serverNonce)) return;
  // A salt of its own for every account, and one that looks the same for a
  // name that is none (the answer tells nothing before the proof).
  const Digest s = Sha256(("kivw-sim-salt:" + user).data(), user.size() + 14);
  // The salt is the start of a digest of the name, so a name gets the same one on every
  // connection.
  std::memcpy(salt, s.data(), sizeof salt);
  CWireWriter challenge;
  challenge.Bytes(serverNonce, sizeof serverNonce);
  challenge.U8((std::uint8_t)sizeof salt);
  challenge.Bytes(salt, sizeof salt);
  // The client derives its key with this count and the server reads the member again below, so it
  // must not change during a check.
  challenge.U32(iterations);
  if (!SendFrame(fd, MSG_CHALLENGE, challenge.Out(), 5000)) return;
  // The length must be tested here, as the comparison below reads a whole digest from the payload.
  if (RecvFrame(fd, 10000, &type, &payload) != FRAME_OK || type != MSG_PROOF || payload.size() != 32) return;
  std::uint8_t key[32] = {};
  bool accepted = false;
  if (account) {
    DeriveKey(Utf8ToGbk(account->password), salt, sizeof salt, iterations, key);
    // The proof covers both nonces, so one made for another connection does not match.
    const Digest want = ClientProof(key, serverNonce, clientNonce, user);
    accepted = EqualDigests(want.data(), payload.data(), want.size());
  }
  CWireWriter result;
  if (!accepted) {
    result.U8(0);
    result.Text(Utf8ToGbk("用户名或密码错误!"), kMaxMessage);
    {
      // Only a check that got as far as its proof counts as refused; one broken off earlier does
      // not.
      std::lock_guard<std::mutex> lk(m_lock);
      ++m_refused;
    }
    SendFrame(fd, MSG_RESULT, result.Out(), 5000);
    return;
  }
  result.U8(1);
  result.Text(Utf8ToGbk("欢迎使用高级行情"), kMaxMessage);
  result.Text(account->rights, kMaxRights);
  result.Text(Utf8ToGbk(account->type), kMaxName);
  result.U8(account->level[0]);
  result.U8(account->level[1]);
  result.U16((std::uint16_t)account->rightsCount);
  // Made with the same key but with the nonces the other way round, so the client can tell that
  // the server knows the password too.
  const Digest proof = ServerProof(key, clientNonce, serverNonce, user);
  result.Bytes(proof.data(), proof.size());
  auto session = std::make_shared<Session>();
  session->user = user;
  {
    // Registered before the result is sent, so a client that has its answer is already counted. If
    // sending fails the session goes, but the accepted count stays.
    std::lock_guard<std::mutex> lk(m_lock);
    // A new login of the account: its other sessions are logged in elsewhere.
    for (auto& [other, s2] : m_sessions)
      if (s2->user == user) s2->elsewhere = true;
    // Added after the loop, which would otherwise mark the new session as well.
    m_sessions[fd] = session;
    ++m_accepted[user];
  }
  if (!SendFrame(fd, MSG_RESULT, result.Out(), 5000)) return endSession();

  // The session.
  for (;;) {
    if (RecvFrame(fd, kIdleMs, &type, &payload) != FRAME_OK) break;
    if (type == MSG_BYE) break;
    if (type == MSG_POLL && payload.empty()) {
      CWireWriter a;
      bool elsewhere;
      {
        std::lock_guard<std::mutex> lk(m_lock);
        ++m_polls;
        // Compared before the poll is counted: with elsewhere=1 the first poll has 0 >= 1 and
        // reports nothing, the second has 1 >= 1 and reports it. With 0 the first poll reports it.
        if (account->elsewhereAfter >= 0 && session->polls >= account->elsewhereAfter) session->elsewhere = true;
        ++session->polls;
        // Copied so that the answer can be built and sent without the lock.
        elsewhere = session->elsewhere;
      }
      a.U32((std::uint32_t)session->polls);
      a.U32((std::uint32_t)account->rightsCount);
      a.U8(elsewhere ? 1 : 0);
      if (!SendFrame(fd, MSG_POLL_ANSWER, a.Out(), 5000)) break;
      continue;
    }
    if (type == MSG_PUBLISH) {
      CWireReader r(payload);
      const std::string text = r.Text(kMaxNotice);
      if (!r.Done()) break;
      {
        // Stored before the answer goes out, so a client that has it will find its notice in
        // Published.
        std::lock_guard<std::mutex> lk(m_lock);
        m_published.push_back(GbkToUtf8(text));
      }
      CWireWriter a;
      a.U8(1);
      a.Text("", kMaxMessage);
      if (!SendFrame(fd, MSG_PUBLISH_ANSWER, a.Out(), 5000)) break;
      continue;
    }
    break;   // anything else ends the session
  }
  endSession();
}
