// The receive thread: socket reads, reassembly, unpacking and announcement.
#include "net/receive_thread.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_socket.h"

namespace {

struct PendingDelivery {
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  bool done = false;
  bool cancelled = false;
};

}  // namespace

bool SendMessageUnlessStopped(HWND target, UINT message, WPARAM wParam, LPARAM lParam, const CHqEvent& stop) {
  if (!target) return false;
  IUiDispatcher* d = GetUiDispatcher();
  if (d->IsUiThread()) {
    SendMessage(target, message, wParam, lParam);
    return true;
  }
  auto st = std::make_shared<PendingDelivery>();
  d->RunAsync([st, target, message, wParam, lParam] {
    {
      std::lock_guard<std::mutex> lk(st->m);
      if (st->cancelled) return;
      st->started = true;
    }
    SendMessage(target, message, wParam, lParam);   // on the UI thread: a direct call
    {
      std::lock_guard<std::mutex> lk(st->m);
      st->done = true;
    }
    st->cv.notify_all();
  });
  std::unique_lock<std::mutex> lk(st->m);
  while (!st->done) {
    if (st->cv.wait_for(lk, std::chrono::milliseconds(20), [&] { return st->done; })) break;
    if (stop.IsSet()) {
      st->cancelled = true;
      return st->started;
    }
  }
  return true;
}

CReceiveThread::~CReceiveThread() { Stop(); }

int CReceiveThread::Bind(CHqSocket* socket, CHqConnection* owner, int index, void* bodyBuffer, int bodySize,
                         void* headerCopy) {
  m_socket = socket;
  m_owner = owner;
  m_index = index;
  m_body = static_cast<unsigned char*>(bodyBuffer);
  m_bodySize = bodySize;
  m_header = static_cast<hq_answer_header*>(headerCopy);
  return m_stop.IsValid() ? 1 : 0;
}

bool CReceiveThread::Start() {
  if (m_thread.joinable() || !InitInstance()) return false;
  m_stop.Reset();
  m_assembler.Reset();
  m_broken = false;
  m_thread = std::thread([this] {
    Run();
    ExitInstance();
  });
  return true;
}

void CReceiveThread::Stop() {
  if (!m_thread.joinable()) return;
  m_stop.Set();
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();   // never: Close runs on the UI thread
    return;
  }
  m_thread.join();
}

int CReceiveThread::Run() {
  const SOCKET fd = m_socket ? m_socket->Handle() : INVALID_SOCKET;
  if (fd == INVALID_SOCKET) return 0;
  for (;;) {
    if (m_stop.IsSet()) return 0;
    const int w = WaitSocketOrStop(fd, POLLIN, &m_stop, -1);
    if (w < 0) return 0;
    if (w == 0 || !m_socket->Ready()) continue;
    const ssize_t n = recv(fd, m_read, sizeof m_read, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      // The server closed the link (or it broke): tell the socket on the UI
      // thread, then wait for Close.
      PostMessage(m_socket->GetSafeHwnd(), CHqSocket::kNotifyMessage, CHqSocket::kNotifyClose,
                  CHqSocket::NotifyParam(m_socket->Generation(), n < 0 ? errno : 0));
      m_stop.Wait(-1);
      return 0;
    }
    g_BytesIn += (std::uint64_t)n;
    FeedBytes(m_read, (int)n);
    if (m_broken) {
      m_stop.Wait(-1);   // Close follows the notice
      return 0;
    }
  }
}

void CReceiveThread::FeedBytes(const unsigned char* data, int len) {
  if (m_broken) return;
  m_assembler.Feed(data, (size_t)len, *this);
  // Answers whose length did not match count as unreadable too.
  while (!m_broken && m_droppedSeen < m_assembler.DroppedAnswers()) {
    ++m_droppedSeen;
    Unreadable();
  }
}

HWND CReceiveThread::AnswerTarget() const {
  HWND target = g_AnswerWnd.load();
  if (m_index == 1 && g_DsConnectDlg.load()) target = g_DsConnectDlg.load();
  return target;
}

void CReceiveThread::Unreadable() {
  if (m_stop.IsSet() || m_broken) return;
  const int inRow = m_owner ? m_owner->NoteUnreadableAnswer() : 1;
  if (HWND target = AnswerTarget()) PostMessage(target, UM_HQ_BAD_ANSWER, (WPARAM)m_index, (LPARAM)inRow);
  if (inRow >= kUnreadableAnswerLimit && m_socket) {
    // A link whose answers cannot be read is no link: closed as lost, so the
    // reconnect of a lost link follows.
    m_broken = true;
    PostMessage(m_socket->GetSafeHwnd(), CHqSocket::kNotifyMessage, CHqSocket::kNotifyClose,
                CHqSocket::NotifyParam(m_socket->Generation(), EBADMSG));
  }
}

void CReceiveThread::OnAnswer(const hq_answer_header& header, const unsigned char* body, int len) {
  if (m_stop.IsSet() || m_broken) return;
  const int unpacked = UnpackAnswerBody(header, body, len, m_body, m_bodySize);
  if (unpacked >= 0) std::memcpy(m_header, &header, sizeof header);
  if (m_owner && unpacked >= 0) m_owner->NoteReadableAnswer();
  if (!g_AnswerWnd.load()) return;   // kept in the buffers, not announced
  const int cls = GetTagClass((short)header.tag);
  if (m_owner) {
    // An unreadable answer is not announced, but it still answers the
    // request in flight, so the queue goes on.
    m_owner->NoteAnswer(cls);
    m_owner->SetIdleTicks(0);
  }
  if (unpacked < 0) {
    Unreadable();
    return;
  }
  SendMessageUnlessStopped(AnswerTarget(), UM_HQ_ANSWER, (WPARAM)m_index, 0, m_stop);
}
