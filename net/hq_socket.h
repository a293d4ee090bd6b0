// The socket of a server connection (non-blocking POSIX TCP), its connect and
// close notifications on the UI thread, and the blocking helpers of callers
// that open a socket of their own.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/hq_event.h"
#include "platform/core/message.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;

class CHqConnection;
class CReceiveThread;

// One stream socket of a CHqConnection. Connect starts a non-blocking connect
// and a small watcher thread; its outcome reaches OnConnect on the UI thread
// (a message to the socket's own handle). The receive thread reports the
// server's close the same way (OnClose). Created, connected and closed on the
// UI thread.
class CHqSocket : public CMsgTarget {
public:
  CHqSocket();
  ~CHqSocket() override;

  void Bind(CHqConnection* owner, int index);
  // Creates the socket and starts connecting to host:port; the result arrives
  // as OnConnect. False when the socket cannot be created, the host does not
  // resolve or the connect fails at once.
  bool Create();
  bool StartConnect(const std::string& host, int port, int timeoutMs);
  // Stops the receive thread and the watcher, then closes the socket.
  void Abort();
  // 1 when the receive thread runs (binds it to the answer buffers of the index).
  int StartReceiveThread();
  void StopReceiveThread();
  bool HasReceiveThread() const { return m_recvThread != nullptr; }

  SOCKET Handle() const { return m_fd; }
  int Ready() const { return m_ready; }
  void SetReady(int ready) { m_ready = ready; }
  int Index() const { return m_index; }
  // Counts the sockets created; notifications of an older socket are ignored.
  unsigned Generation() const { return m_generation; }
  // The lParam of a notification: the error and the socket's generation.
  static LPARAM NotifyParam(unsigned generation, int error) {
    return (LPARAM)(((std::uint64_t)generation << 32) | (std::uint32_t)error);
  }

  // Notifications, on the UI thread.
  virtual void OnConnect(int error);
  virtual void OnClose(int error);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Posted to the socket's handle: wParam kNotifyConnect / kNotifyClose, lParam the error.
  static constexpr UINT kNotifyMessage = WM_USER + 0x2E1;
  static constexpr WPARAM kNotifyConnect = 1, kNotifyClose = 2;

private:
  void StopWatcher();

  CHqConnection* m_owner = nullptr;
  int m_index = 0;
  std::atomic<int> m_ready{0};
  SOCKET m_fd = INVALID_SOCKET;
  unsigned m_generation = 0;
  CReceiveThread* m_recvThread = nullptr;
  std::thread m_watcher;
  CHqEvent m_watchStop;
};

// Sends all len bytes. A send that would block waits for the socket to take
// more, at most timeoutMs in all, and gives up then; stop (optional) ends the
// wait early. 0 when all bytes are gone, -1 on an error, a time-out or stop.
int SendAll(SOCKET s, const void* buf, int len, int timeoutMs = 5000, const CHqEvent* stop = nullptr);

// A blocking TCP connect with a time-out for callers that talk to a server
// directly (probes, notice fetches, tools). The socket is left blocking.
// INVALID_SOCKET on failure. Any thread; the caller closes it (CloseSocket).
SOCKET ConnectSocket(const char* host, int port, int timeoutMs);
void CloseSocket(SOCKET s);

// Reads one answer from a socket the caller opened itself. buf holds at least
// HQ_PACKET_BUF_SIZE (32,804) bytes and is never written beyond. Waits at most
// 7 seconds for each piece. The body ends up at offset 0, inflated when it is
// compressed. Returns the body length, or 0 on a time-out, a closed socket, an
// answer that does not fit, or a body that does not inflate. The stream is
// not searched for the magic and not de-stuffed; bytes after the first answer
// are lost. Any thread.
int RecvAnswerFrame(SOCKET s, char* buf);
// The second half of RecvAnswerFrame, for readers of their own: buf holds a
// whole answer (header and packed body, the body within HQ_PACKET_BUF_SIZE);
// the body is moved to offset 0 and inflated when it is compressed. Returns
// the body length, or 0 when it does not inflate to its stated size.
int UnpackAnswerFrame(char* buf);
