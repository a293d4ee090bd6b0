// Logins to the quote simulator through real proxy servers started by the
// fixture (dante's danted for SOCKS5, tinyproxy for HTTP CONNECT) and through
// the fast-channel relay, with and without credentials; and the texts of a
// proxy that refuses, one that wants a password we do not have and one that
// never answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/hq_protocol.h"
#include "net/proxy_handshake.h"
#include "net/proxy_settings.h"
#include "net/session_thread.h"
#include "tests/net/net_fixture.h"
#include "tests/support/proxy_process.h"
#include "tools/fast-relay/fast_relay.h"
#include "tools/quote-sim/quote_sim.h"


namespace {

using kvtest::Accepts;
using kvtest::CProxyProcess;
using kvtest::FreePort;

class ProxyLoginTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = 20240105;
    o.seed = 7;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    m_dir = m_folder.Path() / "proxy";
    std::filesystem::create_directories(m_dir);
    // The proxies may drop to an unprivileged user that still writes its log here.
    chmod(m_dir.c_str(), 0777);
    g_ProxySettings = proxy_settings{};
    g_ProxySettings.relayCount = 1;
  }
  void TearDown() override {
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    for (auto& p : m_procs) p->Stop();
    m_relay.Stop();
    m_sim->Stop();
    g_ProxySettings = proxy_settings{};
    SetProxyReplyTimeoutMs(15000);
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
  }

  std::string Write(const char* name, const std::string& text) {
    const std::string path = (m_dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // danted on a free port; method "none" or "username"; refuse blocks every request.
  int StartDante(const char* method, bool refuse = false) {
    const int port = FreePort();
    std::string conf = "logoutput: " + (m_dir / "danted.log").string() + "\n";
    conf += "internal: 127.0.0.1 port = " + std::to_string(port) + "\nexternal: 127.0.0.1\n";
    conf += "clientmethod: none\nsocksmethod: " + std::string(method) + "\n";
    if (getuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
    conf += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
    conf += refuse ? "socks block { from: 0.0.0.0/0 to: 0.0.0.0/0 }\n" : "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
    const std::string cfg = Write("danted.conf", conf);
    auto p = std::make_unique<CProxyProcess>();
    if (!p->Start({"/usr/sbin/danted", "-f", cfg, "-p", (m_dir / "danted.pid").string(), "-N", "1"}, port,
                  (m_dir / "danted.out").string()))
      return 0;
    m_procs.push_back(std::move(p));
    return port;
  }
  // tinyproxy on a free port, with Basic authorisation when user is set.
  int StartTinyproxy(const char* user = nullptr, const char* pass = nullptr) {
    const int port = FreePort();
    std::string conf = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n";
    conf += "Allow 127.0.0.1\nLogLevel Info\n";
    conf += "LogFile \"" + (m_dir / "tinyproxy.log").string() + "\"\n";
    conf += "PidFile \"" + (m_dir / "tinyproxy.pid").string() + "\"\n";
    if (getuid() == 0) conf += "User nobody\nGroup nogroup\n";
    if (user) conf += "BasicAuth " + std::string(user) + " " + pass + "\n";
    const std::string cfg = Write("tinyproxy.conf", conf);
    auto p = std::make_unique<CProxyProcess>();
    if (!p->Start({"/usr/bin/tinyproxy", "-d", "-c", cfg}, port, (m_dir / "tinyproxy.out").string())) return 0;
    m_procs.push_back(std::move(p));
    return port;
  }
  void UseProxy(int type, int port, const char* user = "", const char* pass = "") {
    g_ProxySettings.hasProxy = 1;
    g_ProxySettings.sockType = (std::int8_t)type;
    g_ProxySettings.port = port;
    std::strcpy(g_ProxySettings.ip, "127.0.0.1");
    std::strcpy(g_ProxySettings.user, user);
    std::strcpy(g_ProxySettings.password, pass);
  }
  void UseRelay() {
    ASSERT_TRUE(m_relay.Start());
    g_ProxySettings.fastChannelOn = 1;
    std::strcpy(g_ProxySettings.relayIp[0], "127.0.0.1");
    g_ProxySettings.relayPort[0] = m_relay.Port();
  }
  // Connects to the simulator as the login does; the status text on failure.
  bool Connect(std::string* status) {
    g_ConnectDlg = m_wnd.GetSafeHwnd();
    g_AnswerWnd = m_wnd.GetSafeHwnd();
    m_conn->SetHost("127.0.0.1", m_sim->Port());
    const size_t before = m_wnd.connectResults.size();
    if (!m_conn->Connect()) return false;
    if (!PumpUntil(m_ui, [&] { return m_wnd.connectResults.size() > before; })) return false;
    if (!OnHqConnectResult(0, (unsigned)m_wnd.connectResults.back())) {
      *status = m_conn->GetStatusText();
      return false;
    }
    return m_conn->StartSendThread() == 1;
  }
  void ExpectLogin() {
    std::string status;
    ASSERT_TRUE(Connect(&status)) << status;
    g_ReqId = MakeRequestId(&m_counter, 6);
    g_ReqTag = 116;
    int accepted = -1;
    m_wnd.onAnswer = [&](const AnswerSeen& a) {
      if (a.tag == 116) accepted = m_proto.IsLoginAccepted();
    };
    ASSERT_EQ(1, m_proto.ReqLogin("newjy", ""));
    EXPECT_TRUE(PumpUntil(m_ui, [&] { return accepted != -1; }));
    m_wnd.onAnswer = nullptr;
    EXPECT_EQ(1, accepted);
  }
  // A failed handshake also closes the socket.
  void ExpectFailure(const char* text, bool handshake = true) {
    std::string status;
    EXPECT_FALSE(Connect(&status));
    EXPECT_EQ(text, status);
    if (handshake) {
      EXPECT_EQ(INVALID_SOCKET, m_conn->Socket().Handle());
    }
  }

  CTempDataFolder m_folder;
  std::filesystem::path m_dir;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  std::vector<std::unique_ptr<CProxyProcess>> m_procs;
  CFastRelay m_relay;
  CHqProtocol m_proto;
  short m_counter = 0;
};

TEST_F(ProxyLoginTest, ThroughDanteSocks5) {
  const int port = StartDante("none");
  ASSERT_GT(port, 0);
  UseProxy(1, port);
  ExpectLogin();
  EXPECT_EQ(12, m_wnd.connectResults.back());
}

TEST_F(ProxyLoginTest, ThroughDanteSocks4) {
  const int port = StartDante("none");
  ASSERT_GT(port, 0);
  UseProxy(0, port);
  ExpectLogin();
  EXPECT_EQ(11, m_wnd.connectResults.back());
}

TEST_F(ProxyLoginTest, DanteThatRefuses) {
  const int port = StartDante("none", true);
  ASSERT_GT(port, 0);
  UseProxy(1, port);
  ExpectFailure("通过代理连接行情主站不成功!");
}

TEST_F(ProxyLoginTest, DanteWantsAPasswordWeDoNotHave) {
  const int port = StartDante("username");
  ASSERT_GT(port, 0);
  UseProxy(1, port);
  ExpectFailure("代理服务器用户验证不成功!");
}

TEST_F(ProxyLoginTest, ThroughTinyproxy) {
  const int port = StartTinyproxy();
  ASSERT_GT(port, 0);
  UseProxy(2, port);
  ExpectLogin();
  EXPECT_EQ(13, m_wnd.connectResults.back());
}

TEST_F(ProxyLoginTest, ThroughTinyproxyWithBasicAuthorisation) {
  const int port = StartTinyproxy("kivuser", "s3cret");
  ASSERT_GT(port, 0);
  UseProxy(2, port, "kivuser", "s3cret");
  ExpectLogin();
}

TEST_F(ProxyLoginTest, TinyproxyWantsAPasswordWeDoNotHave) {
  const int port = StartTinyproxy("kivuser", "s3cret");
  ASSERT_GT(port, 0);
  UseProxy(2, port);
  ExpectFailure("通过代理连接行情主站不成功!");
}

TEST_F(ProxyLoginTest, ProxyThatNeverAnswers) {
  SetProxyReplyTimeoutMs(500);
  CSilentPeer silent;
  std::thread taker([&] { silent.Take(1500); });
  UseProxy(1, silent.Port());
  ExpectFailure("代理服务器超时!");
  taker.join();
}

TEST_F(ProxyLoginTest, ThroughTheFastChannelRelay) {
  UseRelay();
  ExpectLogin();
  EXPECT_EQ(1, m_wnd.connectResults.back());
  const std::vector<std::string> seen = m_relay.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("CONNECT 127.0.0.1:" + std::to_string(m_sim->Port()) + " HTTP/1.0\r\nUser-Agent: DudeZ/0.1\r\n\r\n", seen[0]);
}

TEST_F(ProxyLoginTest, ThroughTinyproxyAndTheRelay) {
  const int port = StartTinyproxy();
  ASSERT_GT(port, 0);
  UseProxy(2, port);
  UseRelay();
  ExpectLogin();
  ASSERT_EQ(1u, m_relay.Requests().size());
}

// A proxy that is down was told as "不能连接到主站!", which sent the user to
// the host list; the connect goes to the proxy, and the text names it, with
// the fast channel behind it too.
TEST_F(ProxyLoginTest, ProxyThatIsNotThere) {
  for (int relay = 0; relay < 2; ++relay) {
    SCOPED_TRACE(relay ? "with the relay" : "alone");
    UseProxy(1, FreePort());
    g_ProxySettings.fastChannelOn = relay;
    ExpectFailure("不能连接到代理服务器!", false);
  }
}

TEST_F(ProxyLoginTest, RelayThatIsNotThere) {
  g_ProxySettings.fastChannelOn = 1;
  std::strcpy(g_ProxySettings.relayIp[0], "127.0.0.1");
  g_ProxySettings.relayPort[0] = FreePort();
  ExpectFailure("不能连接到绿色通道!", false);
}

// The notice thread goes through the proxy and relay of its own copy of the
// settings (the global record is left direct here), and fails when that
// proxy is not there.
TEST_F(ProxyLoginTest, NoticeThreadThroughTinyproxyAndTheRelay) {
  const int port = StartTinyproxy();
  ASSERT_GT(port, 0);
  {
    std::ofstream cfg(m_folder.Path() / "connect.cfg");
    cfg << "[HQHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=sim\r\nIPAddress01=127.0.0.1\r\nPort01="
        << m_sim->Port() << "\r\n";
  }
  UseProxy(2, port);
  UseRelay();
  notice_request req;
  req.proxy = g_ProxySettings;
  g_ProxySettings = proxy_settings{};
  CRecorderWnd frame;
  EXPECT_EQ(1, BackgroundNoticeThread(frame.GetSafeHwnd(), req));
  const std::vector<std::string> seen = m_relay.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("CONNECT 127.0.0.1:" + std::to_string(m_sim->Port()) + " HTTP/1.0\r\nUser-Agent: DudeZ/0.1\r\n\r\n", seen[0]);
  EXPECT_EQ(1, m_sim->RequestCount(10));
  EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "tmp" / "bg_urgent.dat"));

  // A proxy that is not there: no connection at all, nothing asked.
  req.proxy.fastChannelOn = 0;
  req.proxy.port = FreePort();
  EXPECT_EQ(0, BackgroundNoticeThread(frame.GetSafeHwnd(), req));
  EXPECT_EQ(1, m_sim->RequestCount(10));
}

}  // namespace
