// Shared helpers of the connection tests.
#include "tests/net/net_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "common/globals.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "net/wire/packed_number.h"

// These helpers let a test drive a connection from its own thread: the recorder window notes
// connect results, unreadable answers and answers, and PumpUntil runs the dispatcher until a
// condition holds. ConnectForTest and LogInForTest build on both. CSilentPeer is a listening
// socket that only collects bytes, from which the request tests cut out the bodies sent. The rest
// puts answers, data folders and securities tables in place through the program's globals, so only
// one test at a time can use them in a process.
LRESULT CRecorderWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_HQ_CONNECT_RESULT) {
    connectResults.push_back((int)wParam);
  } else if (message == UM_HQ_BAD_ANSWER) {
    badAnswers.push_back((int)lParam);
  } else if (message == UM_HQ_ANSWER) {
    const bool ds = wParam == 1;
    const hq_answer_header& h = ds ? g_DsAnswerHeader : g_HqAnswerHeader;
    const unsigned char* buf = ds ? g_DsAnswerBuf : g_HqAnswerBuf;
    AnswerSeen a{(int)wParam, h.tag, h.req_id, std::vector<unsigned char>(buf, buf + h.unpacked_len)};
    answers.push_back(a);
    // The handler runs while the global header and buffer still hold this answer, which is what
    // lets it call the protocol's parsers; the entry itself keeps its own copy of the body.
    if (onAnswer) onAnswer(answers.back());
  }
  return 0;
}

// The condition is tested before the first pump, so one that already holds returns at once;
// otherwise it gives up after ten seconds.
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
  // Only a result that arrives after this point counts, so a window that has already seen a
  // connect can be used again.
  const size_t before = wnd.connectResults.size();
  if (!c.Connect()) return false;
  if (!PumpUntil(d, [&] { return wnd.connectResults.size() > before; })) return false;
  if (!OnHqConnectResult(c.Index(), (unsigned)wnd.connectResults.back())) return false;
  return c.StartSendThread() == 1;
}

bool LogInForTest(ManualDispatcher& d, CRecorderWnd& wnd, CHqConnection& c, CHqProtocol& proto, short* counter) {
  bool seen = false;
  int accepted = -1;
  wnd.onAnswer = [&](const AnswerSeen& a) {
    if (a.tag != 116) return;
    accepted = proto.IsLoginAccepted();
    seen = true;
  };
  g_ReqId = MakeRequestId(counter, 6);
  g_ReqTag = 116;
  const bool sent = proto.ReqLogin("newjy", "") == 1;
  if (sent) c.WakeSender();
  const bool answered = sent && PumpUntil(d, [&] { return seen; });
  // The handler refers to locals of this function, so it must be removed before returning, also
  // after a timeout.
  wnd.onAnswer = nullptr;
  return answered && accepted == 1;
}

// The port is left zero for the system to choose and read back with getsockname.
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

// Waits up to five seconds for a connection on first use, then reads until nothing has come for
// waitMs or the stream ends. The wait starts again after each chunk.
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

void PeerConnectionTest::SetUp() {
  SetUiDispatcher(&m_ui);
  m_conn = std::make_unique<CHqConnection>(0);
  g_HqConnection = m_conn.get();
  ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_peer.Port()));
  // The connect has already completed in the listen backlog; this also discards bytes sent so far,
  // so a test's next Take begins with its own requests.
  m_peer.Take(50);   // accept
  g_ProtocolMode = 1;
}

void PeerConnectionTest::TearDown() {
  m_conn->Close();
  // This is a plain pointer to the object m_conn owns, so it is cleared before that is destroyed.
  g_HqConnection = nullptr;
  m_conn.reset();
  g_AnswerWnd = nullptr;
  g_ConnectDlg = nullptr;
  SetUiDispatcher(nullptr);
}

void RequestBuilderTest::SetUp() {
  PeerConnectionTest::SetUp();
  g_ServerOptions = server_options{};
  g_ReqId = 0x1801;
  g_ReqTag = 150;
}

void RequestBuilderTest::TearDown() {
  g_ServerOptions = server_options{};
  PeerConnectionTest::TearDown();
}

std::vector<std::vector<unsigned char>> RequestBuilderTest::Bodies() {
  const std::vector<unsigned char> got = m_peer.Take();
  std::vector<std::vector<unsigned char>> out;
  // Each frame is a ten-byte header with the body length at offset 6: a 38-byte body at 0 puts the
  // next frame at 48. A body cut short is returned as far as it came, and a tail under ten bytes
  // is ignored.
  for (size_t at = 0; at + 10 <= got.size();) {
    const size_t len = LoadU16(&got[at + 6]);
    out.emplace_back(got.begin() + (long)at + 10, got.begin() + (long)std::min(got.size(), at + 10 + len));
    at += 10 + len;
  }
  return out;
}

void SetAnswer(const std::vector<unsigned char>& body) {
  // The whole buffer is zeroed so that nothing of an earlier answer remains behind a shorter body.
  std::memset(g_HqAnswerBuf, 0, sizeof g_HqAnswerBuf);
  const size_t n = std::min(body.size(), sizeof g_HqAnswerBuf);
  if (n) std::memcpy(g_HqAnswerBuf, body.data(), n);
  g_HqAnswerHeader = hq_answer_header{};
  g_HqAnswerHeader.unpacked_len = (std::uint16_t)n;
}

void Packed(std::vector<unsigned char>& b, double v) {
  unsigned char t[kMaxPackedNumberBytes];
  b.insert(b.end(), t, t + DoubleToBuf(t, v));
}

CTempDataFolder::CTempDataFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  m_dir = std::filesystem::temp_directory_path() /
          ("kivw_net_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "folder"));
  // Removes what an earlier run with the same process id and test name may have left.
  std::filesystem::remove_all(m_dir);
  std::filesystem::create_directories(m_dir / "hq_cache");
  g_HomePath = m_dir.string() + "/";
  g_PrivatePath = m_dir.string() + "/";
}

CTempDataFolder::~CTempDataFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
  g_HomePath.clear();
  g_PrivatePath.clear();
}

CTestStockTable::CTestStockTable() = default;

CTestStockTable::~CTestStockTable() {
  // The global is cleared only if it still points to this table; another one may have taken its
  // place.
  if (g_StockTable == m_table.get()) g_StockTable = nullptr;
}

bool CTestStockTable::Load(const std::vector<security_record>& sz, const std::vector<security_record>& sh,
                           const tnf_header& head) {
  // The old table is withdrawn and destroyed before the list files are rewritten, so a failed save
  // leaves no table behind.
  if (g_StockTable == m_table.get()) g_StockTable = nullptr;
  m_table.reset();
  if (!SaveSecurityListFile(0, head, sz.data(), (int)sz.size()) ||
      !SaveSecurityListFile(1, head, sh.data(), (int)sh.size()))
    return false;
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  return m_table->Load(0) == 1;
}

security_record CTestStockTable::Stock(const char* code, int decimals, float prevClose) {
  security_record r{};
  // At most six characters are copied; the zeroed record supplies the terminator.
  std::strncpy(r.code, code, 6);
  r.price_decimals = (std::uint8_t)decimals;
  r.prev_close = prevClose;
  r.volume_unit = 100;
  r.category = 1;
  return r;
}
