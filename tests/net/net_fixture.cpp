// Shared helpers of the connection tests.
#include "tests/net/net_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

LRESULT CRecorderWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_HQ_CONNECT_RESULT) {
    connectResults.push_back((int)wParam);
  } else if (message == UM_HQ_ANSWER) {
    const bool ds = wParam == 1;
    const hq_answer_header& h = ds ? g_DsAnswerHeader : g_HqAnswerHeader;
    const unsigned char* buf = ds ? g_DsAnswerBuf : g_HqAnswerBuf;
    AnswerSeen a{(int)wParam, h.tag, h.req_id, std::vector<unsigned char>(buf, buf + h.unpacked_len)};
    answers.push_back(a);
    if (onAnswer) onAnswer(answers.back());
  }
  return 0;
}

bool PumpUntil(ManualDispatcher& d, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    d.PumpFor(20);
  }
  return true;
}

bool ConnectForTest(ManualDispatcher& d, CRecorderWnd& wnd, CHqConnection& c, int port) {
  g_ConnectDlg = wnd.GetSafeHwnd();
  g_AnswerWnd = wnd.GetSafeHwnd();
  c.SetHost("127.0.0.1", port);
  const size_t before = wnd.connectResults.size();
  if (!c.Connect()) return false;
  if (!PumpUntil(d, [&] { return wnd.connectResults.size() > before; })) return false;
  if (!OnHqConnectResult(c.Index(), (unsigned)wnd.connectResults.back())) return false;
  return c.StartSendThread() == 1;
}

CSilentPeer::CSilentPeer() {
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(m_listen, 4);
  socklen_t len = sizeof a;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
  m_port = ntohs(a.sin_port);
}

CSilentPeer::~CSilentPeer() {
  if (m_conn >= 0) close(m_conn);
  if (m_listen >= 0) close(m_listen);
}

std::vector<unsigned char> CSilentPeer::Take(int waitMs) {
  if (m_conn < 0) {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return {};
    m_conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
  }
  std::vector<unsigned char> out;
  for (;;) {
    pollfd p{m_conn, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) break;
    unsigned char buf[65536];
    const ssize_t n = recv(m_conn, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}
