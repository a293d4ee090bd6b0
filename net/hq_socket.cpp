// Sockets of the connections and the blocking helpers.
#include "net/hq_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "net/hq_connection.h"
#include "net/receive_thread.h"
#include "net/wire/hq_frame.h"

namespace {

// Opens non-blocking IPv4 TCP sockets, reports the outcome of a connect as window messages, and
// offers blocking helpers that share no state with the class. For a CHqSocket the order is Create,
// then StartConnect, whose watcher thread posts to the socket's own handle; WindowProc drops stale
// posts and passes the others to OnConnect or OnClose. SendAll, ConnectSocket and RecvAnswerFrame
// instead wait in the calling thread. Host names are resolved synchronously, so a connect by name
// can hold up its caller before any time-out starts to count.
bool ResolveIPv4(const std::string& host, int port, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons((uint16_t)port);
  if (inet_pton(AF_INET, host.c_str(), &out->sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  out->sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

// Uses the steady clock, so a change of the system time neither stretches nor shortens a time-out.
int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return (int)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

CHqSocket::CHqSocket() = default;

CHqSocket::~CHqSocket() { Abort(); }

void CHqSocket::Bind(CHqConnection* owner, int index) {
  m_owner = owner;
  m_index = index;
}

// Drops any earlier socket first. The generation grows only once a new descriptor exists, which
// makes notifications still queued for the previous socket fail the check in WindowProc.
bool CHqSocket::Create() {
  Abort();
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    m_fd = INVALID_SOCKET;
    return false;
  }
  ++m_generation;
  const int one = 1;
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

bool CHqSocket::StartConnect(const std::string& host, int port, int timeoutMs) {
  if (m_fd == INVALID_SOCKET) return false;
  sockaddr_in addr;
  if (port <= 0 || port > 65535 || !ResolveIPv4(host, port, &addr)) return false;
  const int rc = connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno != EINPROGRESS) return false;
  // The previous watcher must be joined before the event is reset; otherwise it could miss its
  // stop signal, and assigning to a joinable std::thread would terminate the program.
  StopWatcher();
  m_watchStop.Reset();
  const HWND self = GetSafeHwnd();
  const int fd = m_fd;
  const unsigned gen = m_generation;
  // Handle, descriptor and generation are copied, so the thread reads no members that the UI
  // thread may change. It still uses m_watchStop through this, so the object must outlive it; the
  // destructor's Abort joins it. A connect that succeeded at once takes this path too.
  m_watcher = std::thread([this, self, fd, gen, timeoutMs] {
    int error = 0;
    const int w = WaitSocketOrStop(fd, POLLOUT, &m_watchStop, timeoutMs);
    if (w < 0 && m_watchStop.IsSet()) return;   // aborted: no notification
    if (w == 0) {
      error = ETIMEDOUT;
    } else {
      socklen_t len = sizeof error;
      // Writability only says that the connect has finished; SO_ERROR tells whether it succeeded
      // (0) or why it failed.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
    PostMessage(self, kNotifyMessage, kNotifyConnect, NotifyParam(gen, error));
  });
  return true;
}

void CHqSocket::StopWatcher() {
  if (m_watcher.joinable()) {
    m_watchStop.Set();
    m_watcher.join();
  }
}

// The watcher is joined before close because it polls the descriptor, whose number the system may
// hand to another socket right after closing. A second call finds nothing left to stop or close.
void CHqSocket::Abort() {
  StopWatcher();
  StopReceiveThread();
  if (m_fd != INVALID_SOCKET) {
    close(m_fd);
    m_fd = INVALID_SOCKET;
  }
  m_ready = 0;
}

int CHqSocket::StartReceiveThread() {
  StopReceiveThread();
  auto* t = new CReceiveThread();
  // Index 0 gets the Hq buffer and header, every other index the Ds pair.
  void* body = m_index == 0 ? (void*)g_HqAnswerBuf : (void*)g_DsAnswerBuf;
  void* header = m_index == 0 ? (void*)&g_HqAnswerHeader : (void*)&g_DsAnswerHeader;
  if (!t->Bind(this, m_owner, m_index, body, HQ_ANSWER_BUF_SIZE, header) || !t->Start()) {
    delete t;
    return 0;
  }
  m_recvThread = t;
  return 1;
}

void CHqSocket::StopReceiveThread() {
  if (!m_recvThread) return;
  m_recvThread->Stop();
  delete m_recvThread;
  m_recvThread = nullptr;
}

void CHqSocket::OnConnect(int error) {
  HWND receiver = g_ConnectDlg.load();
  // While the reconnect state belonging to this index is 1, the result goes to the answer window
  // instead of the connect dialog. Without a receiver it is dropped.
  if ((m_index == 0 && g_HqReconnectState.load() == 1) || (m_index != 0 && g_DsReconnectState.load() == 1))
    receiver = g_AnswerWnd.load();
  if (!receiver) return;
  // The ready flag is set for a direct or relay target; a proxy's reports
  // its type so that the handshake follows.
  if (m_ready) {
    PostMessage(receiver, UM_HQ_CONNECT_RESULT, error == 0 ? 1 : 0, m_index);
  } else {
    // Reports 10 for an error, otherwise 11, 12 or 13 by proxy type: type 1 without an error gives
    // 12. With no owner the type counts as 2, hence 13.
    const int type = m_owner ? m_owner->ProxyUsed().sockType : 2;
    PostMessage(receiver, UM_HQ_CONNECT_RESULT, error ? 10 : (type == 0 ? 11 : type == 1 ? 12 : 13), m_index);
  }
}

void CHqSocket::OnClose(int) {
  // Read before Close and OnHqDisconnected run, so that the test below uses the state from before
  // the teardown.
  const int dsWasOnline = g_DsOnline.load();
  if (m_owner) m_owner->Close();
  OnHqDisconnected(m_index);
  if (m_index == 0 && dsWasOnline) g_DsReconnectState = 2;
}

LRESULT CHqSocket::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kNotifyMessage) return 0;
  // Undoes NotifyParam: generation 3 with error 111 travels as 0x30000006F and splits back into 3
  // and 111.
  const unsigned gen = (unsigned)((std::uint64_t)lParam >> 32);
  const int error = (int)(std::uint32_t)((std::uint64_t)lParam & 0xFFFFFFFFu);
  if (gen != m_generation || m_fd == INVALID_SOCKET) return 0;   // an older socket's news
  if (wParam == kNotifyConnect) {
    // Posting was the watcher's last step, so this join hardly waits.
    if (m_watcher.joinable()) m_watcher.join();
    OnConnect(error);
  } else if (wParam == kNotifyClose) {
    // A close notification still queued after StopReceiveThread is ignored.
    if (m_recvThread) OnClose(error);
  }
  return 0;
}

// The time limit covers the whole call: with 5000 ms allowed and 1200 used, the next wait gets
// 3800. Clock and stop event matter only when the socket is full. After -1 a part of the data may
// already be sent, and the caller is not told how much.
int SendAll(SOCKET s, const void* buf, int len, int timeoutMs, const CHqEvent* stop) {
  if (s == INVALID_SOCKET || len < 0) return -1;
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  const auto start = std::chrono::steady_clock::now();
  int sent = 0;
  while (sent < len) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
    const ssize_t n = send(s, p + sent, (size_t)(len - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += (int)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = timeoutMs - ElapsedMs(start);
      if (left <= 0) return -1;
      if (WaitSocketOrStop(s, POLLOUT, stop, left) <= 0) return -1;
      continue;
    }
    return -1;
  }
  return 0;
}

SOCKET ConnectSocket(const char* host, int port, int timeoutMs) {
  sockaddr_in addr;
  if (!host || port <= 0 || port > 65535 || !ResolveIPv4(host, port, &addr)) return INVALID_SOCKET;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return INVALID_SOCKET;
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EINPROGRESS) {
    // On a time-out rc stays -1, so the descriptor is closed below.
    if (WaitSocketOrStop(fd, POLLOUT, nullptr, timeoutMs) == 1) {
      int error = 0;
      socklen_t len = sizeof error;
      rc = (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) ? 0 : -1;
    }
  }
  if (rc != 0) {
    close(fd);
    return INVALID_SOCKET;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void CloseSocket(SOCKET s) {
  if (s != INVALID_SOCKET) close(s);
}

int RecvAnswerFrame(SOCKET s, char* buf) {
  if (s == INVALID_SOCKET || !buf) return 0;
  int have = 0;
  for (;;) {
    if (have >= HQ_ANSWER_HEADER_SIZE) {
      const int packed = LoadU16(buf + 12);
      // This check also keeps the recv size above zero: an unfinished answer always ends within
      // the buffer.
      if (HQ_ANSWER_HEADER_SIZE + packed > HQ_PACKET_BUF_SIZE) return 0;   // does not fit
      if (have >= HQ_ANSWER_HEADER_SIZE + packed) break;
    }
    if (WaitSocketOrStop(s, POLLIN, nullptr, 7000) != 1) return 0;
    const ssize_t n = recv(s, buf + have, (size_t)(HQ_PACKET_BUF_SIZE - have), 0);
    if (n <= 0) return 0;
    g_BytesIn += (std::uint64_t)n;
    have += (int)n;
  }
  return UnpackAnswerFrame(buf);
}

int UnpackAnswerFrame(char* buf) {
  // The header is copied out first because the move below overwrites it.
  hq_answer_header h;
  std::memcpy(&h, buf, sizeof h);
  const int packed = h.packed_len;
  std::memmove(buf, buf + HQ_ANSWER_HEADER_SIZE, (size_t)packed);
  if (h.flags & HQ_FLAG_COMPRESSED) {
    const int unpacked = h.unpacked_len;
    if (unpacked <= 0 || unpacked > HQ_PACKET_BUF_SIZE) return 0;
    // Inflates into a separate buffer, since the packed input lies in buf itself.
    std::vector<unsigned char> out((size_t)unpacked);
    uLongf outLen = (uLongf)unpacked;
    if (uncompress(out.data(), &outLen, reinterpret_cast<const Bytef*>(buf), (uLong)packed) != Z_OK ||
        outLen != (uLongf)unpacked)
      return 0;
    std::memcpy(buf, out.data(), (size_t)unpacked);
    return unpacked;
  }
  // An uncompressed body returns the smaller length: 100 stated with 80 packed gives 80.
  return h.unpacked_len < packed ? h.unpacked_len : packed;
}
