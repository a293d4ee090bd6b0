// One TCP link to a quote server with everything that moves data over it:
// the socket, the send and receive threads, the 128-slot send queue and the
// counters and flags that decide when a request may go out.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/blowfish.h"
#include "net/hq_messages.h"
#include "net/hq_socket.h"
#include "net/proxy_settings.h"
#include "net/wire/hq_frame.h"

class CReqThread;

// Send rules by the tag class of g_ReqTag (GetTagClass):
//   0  queued (128 slots); the send thread sends one per wake-up, and is woken
//      by the answer to the last queued request (or WakeSender while it came);
//   1  (10, 11) sent at once; in request mode 1 one in flight, the newest
//      waiting one held in the immediate buffer; refused at 8 outstanding;
//   2, 3 (40-99, 100-255) sent at once; refused at 5 outstanding.
// All public operations but the thread entry points run on the UI thread.
class CHqConnection {
public:
  static constexpr int kQueueSlots = 128;
  static constexpr int kDefaultPort = 7709;

  explicit CHqConnection(int index);
  virtual ~CHqConnection();
  CHqConnection(const CHqConnection&) = delete;
  CHqConnection& operator=(const CHqConnection&) = delete;

  int Index() const { return m_index; }
  // A null address leaves address and port unchanged.
  void SetHost(const char* address, int port);
  std::string GetHost() const { return m_host; }
  int GetPort() const { return m_port; }
  std::string GetStatusText() const;

  // Starts a non-blocking connect (the result arrives as UM_HQ_CONNECT_RESULT);
  // 1 when it has begun or the connection is connected, 0 on failure.
  int Connect();
  // Starts both threads and marks the connection connected; 1 on success.
  int StartSendThread();
  // The proxy and fast-channel handshakes on the connected socket, run by
  // OnHqConnectResult before the threads start (the proxy's first). 1 when
  // the tunnel is open (ready flag 1); 0 with the status text set and the
  // socket closed.
  int ProxyHandshake();
  int FastChannelHandshake();
  // The copy of g_ProxySettings that the last Connect used.
  const proxy_settings& ProxyUsed() const { return m_proxy; }
  void Abort();
  // Stops both threads and closes the socket; always 1. The queue, counters,
  // flags and hold state stay as they are.
  int Close();
  int IsConnected() const { return m_connected.load(); }

  // The only way requests enter the connection. 0 when accepted (queued, sent
  // or held) or dropped because the queue is full; -1 when refused (not
  // connected, body above HQ_MAX_REQUEST_BODY, limits of the class) or when
  // the socket failed. The header comes from g_ReqId, g_ReqTag, g_ProtocolMode.
  int Send(const void* body, unsigned len);
  // A request's bytes on the socket, counted as waiting for its answer
  // before they go out; 0 or -1 (the counters then as they were).
  int SendCounted(const void* buf, int len);
  // Called on the sending thread right after a request's bytes went out,
  // before Send returns (tests make an answer arrive at that moment).
  std::function<void()> onBytesSent;
  // All of buf on the socket; 0 or -1.
  int SendRaw(const void* buf, int len);
  // Send thread only: sends the head of the queue. 0, or -1 when not
  // connected or the socket failed (the request then stays first).
  int SendNextQueued();

  void SetQueueCount(int n);
  int GetQueueCount() const;
  void SetIdleTicks(int n) { m_idleTicks = n; }
  int GetIdleTicks() const { return m_idleTicks; }
  void SetSessionKey(const char* key);
  const CBlowfish* GetSessionCipher() const { return m_sessionCipher.get(); }
  // The 100 ms timer step: wakes the send thread while the last queued request is answered.
  void WakeSender();
  // After a grid answer whose status is not 2: sends the held request, if any.
  void ReleaseHeld();

  // State that page views and units read and set directly.
  int GetHoldState() const { return m_holdState; }
  void SetHoldState(int s) { m_holdState = (short)s; }
  int GetAnswerReady() const { return m_answerReady.load(); }
  void SetAnswerReady(int v);
  int GetAnswered() const { return m_answered.load(); }
  void SetAnswered(int v) { m_answered = v; }
  int GetOutstanding() const { return m_outstanding.load(); }

  // Time limits: a connect that has not completed after connectTimeoutMs
  // fails; a send that would block gives up after sendTimeoutMs.
  void SetTimeouts(int connectTimeoutMs, int sendTimeoutMs);

  // Receive thread: an answer (announced, or dropped as unreadable) has come.
  void NoteAnswer(int tagClass);
  // Receive thread: one more unreadable answer (the count in a row), or a
  // readable one (the count starts again).
  int NoteUnreadableAnswer() { return ++m_unreadable; }
  void NoteReadableAnswer() { m_unreadable = 0; }
  int UnreadableAnswers() const { return m_unreadable.load(); }
  CHqSocket& Socket() { return m_socket; }
  // The status text of a connect that failed ("不能连接到主站!", or
  // "不能连接到绿色通道!" when the fast channel is on).
  // The text of a connect that failed: through the proxy the socket went to
  // the proxy, so a proxy that is down is named as such.
  void SetStatusForResult() { SetStatus(ConnectFailureText(m_proxy)); }

private:
  friend class CHqSocket;
  void SetStatus(const char* text);

  CReqThread* m_sendThread = nullptr;
  const int m_index;
  std::atomic<int> m_answerReady{1};
  std::atomic<int> m_answered{1};
  std::atomic<int> m_outstanding{0};
  std::mutex m_connLock;
  unsigned char m_immediate[HQ_REQUEST_SLOT_SIZE] = {};
  short m_holdState = 0;
  mutable std::mutex m_statusLock;
  std::string m_status;
  int m_port = kDefaultPort;
  std::string m_host;
  std::atomic<int> m_connected{0};
  std::unique_ptr<CBlowfish> m_sessionCipher;
  std::atomic<int> m_idleTicks{0};
  std::atomic<int> m_unreadable{0};
  CHqSocket m_socket;
  // The send queue: a ring of fixed slots, oldest at m_queueHead.
  std::unique_ptr<unsigned char[]> m_queue;
  int m_queueHead = 0;
  short m_queueCount = 0;
  mutable std::mutex m_queueLock;
  CHqEvent m_closing;   // set while Close runs: ends blocked sends at once
  int m_connectTimeoutMs = 10000;
  int m_sendTimeoutMs = 5000;
  proxy_settings m_proxy;
};

// The two connections, created at start-up and deleted at exit.
extern CHqConnection* g_HqConnection;   // index 0, the quote master server
extern CHqConnection* g_DsConnection;   // index 1, the extended-market server

// The common step of every UM_HQ_CONNECT_RESULT handler: isDs picks the
// connection, code is the message's wParam. 1 when the link is ready for
// StartSendThread; 0 with the status text set otherwise. UI thread.
int OnHqConnectResult(int isDs, unsigned code);
// 1 when more than 8 connects were counted within 20 seconds. UI thread.
int IsFastReconnectLoop();
// The reaction to a lost link of either connection (called by the socket's
// close notification after the connection was closed). UI thread.
void OnHqDisconnected(int index);
// Installs the reaction of the main frame; null restores the default, which
// clears the connection's online flag.
void SetHqDisconnectHandler(void (*handler)(int index));
// The handler installed now (null for the default); a dialog that installs its
// own while it runs puts this one back when it ends.
using HqDisconnectHandler = void (*)(int index);
HqDisconnectHandler GetHqDisconnectHandler();
