// The server connections: connect, send rules, send queue and close.
#include "net/hq_connection.h"

#include <cstring>
#include <ctime>

#include "net/proxy_handshake.h"
#include "net/req_thread.h"

// Runs the links to the two servers and decides when a request may go out. Connect starts the
// attempt, OnHqConnectResult adds the handshakes the settings ask for, and StartSendThread then
// marks the link connected; until then Send refuses. Send builds its header from the globals
// g_ReqId, g_ReqTag and g_ProtocolMode, so callers set these first, and the tag's class decides
// between queueing and sending at once. Answers come back through NoteAnswer, which frees a place
// or wakes the send thread for the next queued request. Close undoes it all but leaves the queue
// and counters.
unsigned short g_ReqId = 0;
unsigned short g_ReqTag = 0;
unsigned char g_ProtocolMode = 1;
unsigned char g_HqAnswerBuf[HQ_ANSWER_BUF_SIZE];
hq_answer_header g_HqAnswerHeader;
unsigned char g_DsAnswerBuf[HQ_ANSWER_BUF_SIZE];
hq_answer_header g_DsAnswerHeader;
std::atomic<std::uint64_t> g_BytesIn{0};
std::atomic<std::uint64_t> g_BytesOut{0};
std::atomic<HWND> g_AnswerWnd{nullptr};
std::atomic<HWND> g_ConnectDlg{nullptr};
std::atomic<HWND> g_DsConnectDlg{nullptr};
std::atomic<HWND> g_MainFrameWnd{nullptr};
std::atomic<int> g_DsOnline{0};
std::atomic<int> g_HqReconnectState{0};
std::atomic<int> g_DsReconnectState{0};

CHqConnection* g_HqConnection = nullptr;
CHqConnection* g_DsConnection = nullptr;

namespace {
void (*g_disconnectHandler)(int) = nullptr;
}

// The queue is one block of 128 fixed slots, so queueing a request later needs no allocation.
CHqConnection::CHqConnection(int index)
    : m_index(index), m_status("就绪"), m_queue(new unsigned char[(size_t)kQueueSlots * HQ_REQUEST_SLOT_SIZE]) {
  m_socket.Bind(this, index);
}

// Close is skipped for a link that never got its threads; Abort still closes a socket whose
// connect is under way.
CHqConnection::~CHqConnection() {
  if (m_connected) Close();
  m_socket.Abort();
  delete m_sendThread;
}

void CHqConnection::SetHost(const char* address, int port) {
  if (!address) return;
  m_host = address;
  m_port = port;
}

std::string CHqConnection::GetStatusText() const {
  std::lock_guard<std::mutex> lk(m_statusLock);
  return m_status;
}

void CHqConnection::SetStatus(const char* text) {
  std::lock_guard<std::mutex> lk(m_statusLock);
  m_status = text;
}

// A value of 0 or less keeps the present limit, so either one can be changed alone.
void CHqConnection::SetTimeouts(int connectTimeoutMs, int sendTimeoutMs) {
  if (connectTimeoutMs > 0) m_connectTimeoutMs = connectTimeoutMs;
  if (sendTimeoutMs > 0) m_sendTimeoutMs = sendTimeoutMs;
}

int CHqConnection::Connect() {
  if (m_connected) return 1;
  // Close leaves these as they were; a leftover m_answered of 0 would make protocol mode 2 refuse
  // every request on the new link.
  m_answerReady = 1;
  m_answered = 1;
  m_outstanding = 0;
  m_idleTicks = 0;
  m_unreadable = 0;
  // Close leaves this event set, and SendAll would give up at once on the new link if it stayed
  // so.
  m_closing.Reset();
  if (!m_socket.Create()) {
    SetStatus("不能创建套接字!");
    return 0;
  }
  m_socket.SetReady(0);
  // The settings of this connect: the proxy when it is on (the handshake
  // then sets the ready flag), else the chosen relay or the host itself.
  m_proxy = g_ProxySettings;
  std::string target;
  int targetPort = 0;
  if (m_proxy.hasProxy) {
    target.assign(m_proxy.ip, strnlen(m_proxy.ip, sizeof m_proxy.ip));
    targetPort = m_proxy.port;
  } else {
    m_socket.SetReady(1);
    ProxyTarget(m_proxy, m_host, m_port, &target, &targetPort);
  }
  if (!m_socket.StartConnect(target, targetPort, m_connectTimeoutMs)) {
    Abort();
    return 0;
  }
  return 1;
}

// The ready flag is 0 while the handshake uses the socket and returns to 1 only on success. It
// works from m_proxy, the copy Connect took, so settings changed meanwhile do not mix in.
int CHqConnection::ProxyHandshake() {
  m_socket.SetReady(0);
  std::string status;
  if (!RunProxyHandshake(m_socket.Handle(), m_proxy, m_host, m_port, &status)) {
    SetStatus(status.c_str());
    Abort();
    return 0;
  }
  m_socket.SetReady(1);
  return 1;
}

int CHqConnection::FastChannelHandshake() {
  m_socket.SetReady(0);
  std::string status;
  if (!RunFastChannelHandshake(m_socket.Handle(), m_host, m_port, &status)) {
    SetStatus(status.c_str());
    Abort();
    return 0;
  }
  m_socket.SetReady(1);
  return 1;
}

int CHqConnection::StartSendThread() {
  CReqThread* old = nullptr;
  {
    // The pointer is cleared under the lock, so NoteAnswer and WakeSender cannot wake a thread
    // that is about to be deleted.
    std::lock_guard<std::mutex> lk(m_connLock);
    old = m_sendThread;
    m_sendThread = nullptr;
  }
  delete old;
  auto* t = new CReqThread();
  t->Bind(this);
  if (!t->Start()) {
    delete t;
    return 0;
  }
  {
    std::lock_guard<std::mutex> lk(m_connLock);
    // Published only once it runs; after a failed start m_sendThread stays null and the link stays
    // unconnected.
    m_sendThread = t;
  }
  if (!m_socket.HasReceiveThread()) m_socket.StartReceiveThread();
  m_connected = 1;
  return 1;
}

void CHqConnection::Abort() { m_socket.Abort(); }

// The order matters: the event first frees a send that is blocked, then the threads stop, and only
// then does the socket close under them.
int CHqConnection::Close() {
  m_closing.Set();   // blocked sends give up at once
  CReqThread* t = nullptr;
  {
    std::lock_guard<std::mutex> lk(m_connLock);
    t = m_sendThread;
    m_sendThread = nullptr;
  }
  if (t) {
    // Called with m_connLock free, because the send thread takes that lock itself in
    // SendNextQueued.
    t->Stop();
    delete t;
  }
  m_socket.StopReceiveThread();
  Abort();
  // The exchange makes the disconnect message go out once per connection, however often Close is
  // called.
  const bool wasConnected = m_connected.exchange(0) != 0;
  if (m_index == 0 && g_MainFrameReady && wasConnected && g_MainFrameWnd.load())
    SendMessage(g_MainFrameWnd.load(), UM_HQ_DISCONNECTED, 0, 0);
  m_sessionCipher.reset();
  return 1;
}

int CHqConnection::SendRaw(const void* buf, int len) {
  return SendAll(m_socket.Handle(), buf, len, m_sendTimeoutMs, &m_closing);
}

// A request is counted as waiting for its answer before its bytes go out:
// the receive thread may take the answer before SendAll returns, and
// counting afterwards would leave the connection waiting for an answer that
// already came (every further request in protocol mode 2 refused).
int CHqConnection::SendCounted(const void* buf, int len) {
  // The old value is kept so that a failed send can put the flag back; no answer will come for it.
  const int wasAnswered = m_answered.exchange(0);
  ++m_outstanding;
  if (SendRaw(buf, len) != 0) {
    --m_outstanding;
    m_answered = wasAnswered;
    return -1;
  }
  if (onBytesSent) onBytesSent();
  return 0;
}

int CHqConnection::Send(const void* body, unsigned len) {
  if (!m_connected) return -1;
  if (len > (unsigned)HQ_MAX_REQUEST_BODY || (len > 0 && !body)) return -1;   // does not fit a slot
  hq_request_header h;
  BuildRequestHeader(&h, m_index, g_ReqId, g_ReqTag, g_ProtocolMode, (unsigned short)len);
  const int total = HQ_REQUEST_HEADER_SIZE + (int)len;
  // Held through the direct sends too, so their bytes cannot mix with those of SendNextQueued,
  // which sends under the same lock.
  std::lock_guard<std::mutex> lk(m_queueLock);
  switch (GetTagClass((short)g_ReqTag)) {
    case 0: {
      if (m_queueCount >= kQueueSlots) return 0;   // full: dropped
      // The first free slot after the waiting ones, wrapping at the end: head 126 with 5 waiting
      // gives 131 % 128 = slot 3.
      unsigned char* slot = &m_queue[(size_t)((m_queueHead + m_queueCount) % kQueueSlots) * HQ_REQUEST_SLOT_SIZE];
      std::memcpy(slot, &h, sizeof h);
      if (len) std::memcpy(slot + HQ_REQUEST_HEADER_SIZE, body, len);
      ++m_queueCount;
      break;
    }
    case 1: {
      std::memcpy(m_immediate, &h, sizeof h);
      if (len) std::memcpy(m_immediate + HQ_REQUEST_HEADER_SIZE, body, len);
      if (g_ProtocolMode == 2) {
        // Mode 2 allows one unanswered request at a time.
        if (!m_answered) return -1;
        if (SendCounted(m_immediate, total) != 0) return -1;
      } else {
        if (m_outstanding >= 8) return -1;
        // State 0 means nothing is in flight: the request goes out and the state becomes 1.
        // Otherwise it only stays in m_immediate as state 2, where a newer one overwrites it,
        // until ReleaseHeld sends it.
        if (m_holdState == 0) {
          if (SendCounted(m_immediate, total) != 0) return -1;
          m_holdState = 1;
        } else {
          m_holdState = 2;
        }
      }
      break;
    }
    default: {
      if (g_ProtocolMode == 2 && !m_answered) return -1;
      if (m_outstanding >= 5) return -1;
      unsigned char buf[HQ_REQUEST_SLOT_SIZE];
      std::memcpy(buf, &h, sizeof h);
      if (len) std::memcpy(buf + HQ_REQUEST_HEADER_SIZE, body, len);
      if (SendCounted(buf, total) != 0) return -1;
      break;
    }
  }
  // Adds the body without its header, as soon as the request is accepted, so queued and held
  // requests count here too.
  g_BytesOut += len;
  return 0;
}

int CHqConnection::SendNextQueued() {
  if (!m_connected) return -1;
  std::lock_guard<std::mutex> lq(m_queueLock);
  if (m_queueCount > 0) {
    // Taken after m_queueLock and held across the send: a quick answer makes NoteAnswer wait, so
    // its m_answerReady = 1 lands after the 0 below and is not lost.
    std::lock_guard<std::mutex> lc(m_connLock);
    const unsigned char* slot = &m_queue[(size_t)m_queueHead * HQ_REQUEST_SLOT_SIZE];
    hq_request_header h;
    std::memcpy(&h, slot, sizeof h);
    if (SendRaw(slot, HQ_REQUEST_HEADER_SIZE + h.len) != 0) return -1;
    if (GetTagClass((short)h.tag) == 0) m_answerReady = 0;
    // Moves on only after the send succeeded, so a failed request stays at the head.
    m_queueHead = (m_queueHead + 1) % kQueueSlots;
    --m_queueCount;
  }
  return 0;
}

// Lowering the count drops the newest requests: with 5 waiting, a count of 2 keeps the two oldest.
void CHqConnection::SetQueueCount(int n) {
  std::lock_guard<std::mutex> lk(m_queueLock);
  if (n < 0) n = 0;
  if (n > kQueueSlots) n = kQueueSlots;
  m_queueCount = (short)n;
  if (n == 0) m_queueHead = 0;
}

int CHqConnection::GetQueueCount() const {
  std::lock_guard<std::mutex> lk(m_queueLock);
  return m_queueCount;
}

void CHqConnection::SetSessionKey(const char* key) {
  if (key && *key) {
    const size_t n = std::strlen(key);
    // The length goes in as a short; the cap stops a longer key from turning it negative.
    m_sessionCipher = std::make_unique<CBlowfish>(key, (short)(n > 32767 ? 32767 : n));
  } else {
    m_sessionCipher.reset();
  }
}

void CHqConnection::SetAnswerReady(int v) {
  std::lock_guard<std::mutex> lk(m_connLock);
  m_answerReady = v;
}

void CHqConnection::WakeSender() {
  std::lock_guard<std::mutex> lk(m_connLock);
  if (m_answerReady && m_sendThread) m_sendThread->Wake();
}

// After sending the held request the state is 1, as that one is now in flight; with none held it
// drops to 0 and the next request of class 1 goes straight out.
void CHqConnection::ReleaseHeld() {
  if (m_holdState == 2) {
    hq_request_header h;
    std::memcpy(&h, m_immediate, sizeof h);
    SendRaw(m_immediate, HQ_REQUEST_HEADER_SIZE + h.len);
    m_holdState = 1;
  } else {
    m_holdState = 0;
  }
}

// Class 0 leaves m_outstanding alone, because SendNextQueued uses SendRaw, which does not count.
void CHqConnection::NoteAnswer(int tagClass) {
  if (tagClass == 0) {
    std::lock_guard<std::mutex> lk(m_connLock);
    m_answerReady = 1;
    if (m_sendThread) m_sendThread->Wake();
  } else {
    m_answered = 1;
    --m_outstanding;
  }
}

int OnHqConnectResult(int isDs, unsigned code) {
  CHqConnection* c = isDs ? g_DsConnection : g_HqConnection;
  if (!c) return 0;
  // Codes from 11 up mean a proxy handshake comes first, 1 is a plain connect, and the rest are
  // failures that get a status text here; the handshakes set their own.
  if (code >= 11) {
    if (!c->ProxyHandshake()) return 0;
  } else if (code != 1) {
    c->SetStatusForResult();
    return 0;
  }
  if (c->ProxyUsed().fastChannelOn && !c->FastChannelHandshake()) return 0;
  return 1;
}

// The first nine calls within 20 s return 0 and are counted; a tenth returns 1 and is not. Once
// more than 20 s have passed, a call returns 0 and clears the window, and the next call opens a
// new one.
int IsFastReconnectLoop() {
  static long start = 0;
  static int count = 0;
  const long now = (long)std::time(nullptr);
  if (start == 0) start = now;
  if (now - start < 20 && count > 8) return 1;
  ++count;
  if (now - start > 20) {
    start = 0;
    count = 0;
  }
  return 0;
}

void SetHqDisconnectHandler(void (*handler)(int index)) { g_disconnectHandler = handler; }
HqDisconnectHandler GetHqDisconnectHandler() { return g_disconnectHandler; }

void OnHqDisconnected(int index) {
  // An installed handler replaces the default entirely, so clearing the online flag is then up to
  // it.
  if (g_disconnectHandler) {
    g_disconnectHandler(index);
    return;
  }
  if (index == 0) g_Online = 0;   // the shell's flag
  else g_DsOnline = 0;
}
