// The road of the connection: the after-hours download and browsing the
// downloaded data offline, a link lost in the middle of a download, and a
// server that answers badly while the user works.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "pages/com_view.h"
#include "shell/comm_settings_dlg.h"
#include "shell/download_dlg.h"
#include "shell/login_dlg.h"
#include "net/proxy_settings.h"
#include "platform/core/secret_store.h"
#include "net/hq_socket.h"
#include "shell/main_frame.h"
#include "tests/support/proxy_process.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"

namespace {

using road::RoadTest;

class RoadConnectTest : public RoadTest {
protected:
  // 系统/盘后数据下载 with the day lines ticked and 开始下载; fn runs on the
  // open dialog once the download is under way.
  void StartDayDownload(std::function<void(CDownloadDlg&)> fn) {
    OnNextDialog([this, fn](CDialog& d) {
      CDownloadDlg* dl = StartDayLinesDownload(d);
      ASSERT_NE(nullptr, dl);
      Await([dl] { return dl->Running(); }, "the download starts");
      Then([dl, fn] { fn(*dl); });
    });
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("系统", "盘后数据下载");
  }
  std::string DownloadStatus() const {
    CDownloadDlg* dl = OpenWindow<CDownloadDlg>();
    return dl ? dl->GetDlgItemText(IDC_DL_STATUS) : "closed";
  }
};

// The day data downloaded after the close, the link dropped with 断开行情主站:
// the analysis chart of a security is drawn from the downloaded day file,
// its last bar the day the server traded.
TEST_F(RoadConnectTest, DownloadedDayDataAreBrowsedOffline) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  bool done = false;
  StartDayDownload([&](CDownloadDlg& dl) {
    Await([&dl] { return !dl.Running(); }, "the download ends", 3 * road::StepLimitMs());
    Then([&] {
      done = true;
      ClickMiddle(dl.GetDlgItem(IDCANCEL));
    });
  });
  ASSERT_TRUE(WaitFor([&] { return done && !OpenWindow<CDownloadDlg>(); }, 3 * road::StepLimitMs()))
      << "the download did not end; status " << DownloadStatus();
  openWindowLimitMs = 0;
  PickFromMenu("系统", "断开行情主站");
  ASSERT_TRUE(WaitFor([&] { return g_Online == 0; })) << "still online; messages " << (boxes.empty() ? "" : boxes.back());
  EXPECT_EQ(std::vector<std::string>{"行情连接被断开!"}, boxes);
  boxes.clear();
  EXPECT_FALSE(ActiveList().empty()) << "offline the grid shows nothing";
  CFxtUnit* f = OpenAnalysis("000002");
  ASSERT_NE(nullptr, f);
  ASSERT_TRUE(WaitFor([&] { f = ActiveAnalysisChart(); return f && f->BarCount() > 20; }))
      << "offline the chart has " << (f ? f->BarCount() : -1) << " bars";
  EXPECT_EQ(g_ListDate, (long)f->Bars()[f->BarCount() - 1].date);
  // 连接行情主站 brings the link back (the login runs by itself).
  PickFromMenu("系统", "连接行情主站");
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1; })) << "not online again; messages " << (boxes.empty() ? "" : boxes.back());
  for (const std::string& b : boxes) ADD_FAILURE() << "message: " << b;
}

// The server hangs up in the middle of a download: the user is told that
// the download failed, the link comes back, and a new download then runs to
// its end.
TEST_F(RoadConnectTest, ALinkLostDuringADownloadSaysSoAndComesBack) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const int logins = sim->RequestCount(13);
  bool cut = false;
  StartDayDownload([&](CDownloadDlg&) {
    sim->AddFault(SimFault{SimFault::cut, 1, 0}, 5);
    cut = true;
  });
  ASSERT_TRUE(WaitFor([&] { return cut && g_Online == 0; }, 3 * road::StepLimitMs()))
      << "the link never dropped; status " << DownloadStatus();
  ASSERT_TRUE(WaitFor([&] { return sim->RequestCount(13) > logins && g_Online == 1 && !OpenWindow<CDownloadDlg>(); },
                      3 * road::StepLimitMs()))
      << "no reconnect; status " << DownloadStatus();
  EXPECT_EQ(std::vector<std::string>{"行情连接被断开,下载失败,请重新连接行情主站后进行下载!"}, boxes);
  EXPECT_EQ(0, g_Downloading);
  boxes.clear();
  bool done = false;
  std::string second;
  StartDayDownload([&](CDownloadDlg& dl) {
    Await([&dl] { return !dl.Running(); }, "the download ends", 3 * road::StepLimitMs());
    Then([&] {
      second = dl.StatusText();
      done = second == "下载完毕.";
      ClickMiddle(dl.GetDlgItem(IDCANCEL));
    });
  });
  ASSERT_TRUE(WaitFor([&] { return !second.empty() && !OpenWindow<CDownloadDlg>(); }, 3 * road::StepLimitMs()))
      << "the second download did not end; status " << DownloadStatus();
  EXPECT_TRUE(done) << "the second download did not finish: " << second;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const security_record* s = g_StockTable->FindStock("000002", 0);
  ASSERT_NE(nullptr, s);
  std::vector<bar_record> bars(4000);
  const int n = g_StockTable->ReadBars(s, bars.data(), 4000, 4, nullptr, nullptr, 1);
  ASSERT_GT(n, 20) << "the day data did not come down";
  EXPECT_EQ(g_ListDate, (long)bars[(size_t)n - 1].date);
}

}  // namespace

namespace {

extern "C" char** environ;

// A proxy server of the system (tinyproxy, danted) in a process group of its
// own, on a port the system picked, ended with its group.
class CRoadProxy {
public:
  ~CRoadProxy() { Stop(); }
  static int FreePort() { return kvtest::FreePort(); }
  // tinyproxy with Basic authorisation when user is set; danted with the
  // user and password method or none, refusing every request when asked.
  bool StartTinyproxy(const std::string& dir, const char* user = nullptr, const char* pass = nullptr) {
    m_port = FreePort();
    std::string conf = "Port " + std::to_string(m_port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n";
    conf += "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" + dir + "/tinyproxy.log\"\nPidFile \"" + dir + "/tinyproxy.pid\"\n";
    if (getuid() == 0) conf += "User nobody\nGroup nogroup\n";
    if (user) conf += "BasicAuth " + std::string(user) + " " + pass + "\n";
    std::ofstream(dir + "/tinyproxy.conf") << conf;
    m_log = dir + "/tinyproxy.log";
    return m_process.Start({"/usr/bin/tinyproxy", "-d", "-c", dir + "/tinyproxy.conf"}, m_port, dir + "/tinyproxy.out");
  }
  bool StartDante(const std::string& dir, bool refuse) {
    m_port = FreePort();
    std::string conf = "logoutput: " + dir + "/danted.log\n";
    conf += "internal: 127.0.0.1 port = " + std::to_string(m_port) + "\nexternal: 127.0.0.1\n";
    conf += "clientmethod: none\nsocksmethod: none\n";
    if (getuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
    conf += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
    conf += refuse ? "socks block { from: 0.0.0.0/0 to: 0.0.0.0/0 log: connect }\n"
                   : "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n";
    std::ofstream(dir + "/danted.conf") << conf;
    m_log = dir + "/danted.log";
    return m_process.Start({"/usr/sbin/danted", "-f", dir + "/danted.conf", "-p", dir + "/danted.pid", "-N", "1"}, m_port,
                           dir + "/danted.out");
  }
  int Port() const { return m_port; }
  std::string Log() const {
    std::ifstream f(m_log);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  void Stop() { m_process.Stop(); }

private:
  kvtest::CProxyProcess m_process;
  int m_port = 0;
  std::string m_log;
};

class RoadConnectProxyTest : public RoadTest {
protected:
  void TearDown() override {
    RoadTest::TearDown();
    proxy.Stop();
    g_ProxySettings = proxy_settings{};
    std::error_code ec;
    if (!m_proxyDir.empty()) std::filesystem::remove_all(m_proxyDir, ec);
  }
  // A folder of its own for the proxy's files, open to the unprivileged
  // user it may drop to (the installation folder is the test user's alone).
  std::string ProxyDir() {
    if (m_proxyDir.empty()) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "kivw-proxy-XXXXXX").string();
      if (!::mkdtemp(tmpl.data())) return "";
      m_proxyDir = tmpl;
      chmod(m_proxyDir.c_str(), 0777);
    }
    return m_proxyDir;
  }
  std::string m_proxyDir;
  // 系统/断开行情主站, then 系统/通讯设置 with the proxy set (kind 0 SOCKS4,
  // 1 SOCKS5, 2 HTTP) and 确定, then 系统/连接行情主站.
  void SetProxyAndReconnect(int kind, int port, const std::string& user, const std::string& pass) {
    PickFromMenu("系统", "断开行情主站");
    ASSERT_TRUE(WaitFor([&] { return g_Online == 0; }));
    boxes.clear();
    bool saved = false;
    OnNextDialog([this, kind, port, user, pass, &saved](CDialog& d) {
      auto* dlg = dynamic_cast<CCommSettingsDlg*>(&d);
      ASSERT_NE(nullptr, dlg);
      auto* use = dynamic_cast<CButton*>(d.GetDlgItem(CCommSettingsDlg::IDC_USE_PROXY));
      ASSERT_NE(nullptr, use);
      if (use->GetCheck() != BST_CHECKED) ClickMiddle(use);
      ClickMiddle(d.GetDlgItem(CCommSettingsDlg::IDC_SOCKS4 + kind));
      const auto typeInto = [this, &d](int id, const std::string& text) {
        Then([&d, id] {
          d.GetDlgItem(id)->SetFocus();
          d.GetDlgItem(id)->SetWindowText("");
        });
        if (!text.empty()) Type(QString::fromStdString(text));
      };
      typeInto(CCommSettingsDlg::IDC_PROXY_ADDRESS, "127.0.0.1");
      typeInto(CCommSettingsDlg::IDC_PROXY_PORT, std::to_string(port));
      if (kind != 0) {
        typeInto(CCommSettingsDlg::IDC_PROXY_USER, user);
        typeInto(CCommSettingsDlg::IDC_PROXY_PASSWORD, pass);
      }
      Then([&saved] { saved = true; });
      ClickMiddle(d.GetDlgItem(IDOK));
    });
    PickFromMenu("系统", "通讯设置");
    ASSERT_TRUE(WaitFor([&] { return saved && !OpenWindow<CCommSettingsDlg>(); })) << "通讯设置 did not close";
    PickFromMenu("系统", "连接行情主站");
  }
  // Every file of the installation that holds the text.
  std::vector<std::string> FilesHolding(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (bytes.find(text) != std::string::npos) out.push_back(e.path().string());
    }
    return out;
  }
  // The login window's status line while it is open (queued: it is checked
  // in the window's own loop), until the terminal is online again.
  void AwaitLoginEnd(std::string* status) {
    Await([status] {
      if (auto* l = dynamic_cast<CLoginDlg*>(QApplication::activeModalWidget())) *status = l->GetStatusText();
      return g_Online == 1;
    }, "online again");
  }
  CMemorySecretStore keyring;
  CRoadProxy proxy;
};


// Through tinyproxy with a user and password set in 通讯设置, on a desktop with
// a keyring and on one without: the link comes back through the proxy
// (without a keyring the login window read the settings anew and lost the
// password: "通过代理连接行情主站不成功!"), and the password is in no file of
// the installation.
TEST_F(RoadConnectProxyTest, ThroughAnHttpProxyWithAPassword) {
  for (bool withKeyring : {true, false}) {
    SCOPED_TRACE(withKeyring ? "with a keyring" : "without a keyring");
    ISecretStore* kept = GetSecretStore();
    SetSecretStore(withKeyring ? &keyring : nullptr);
    proxy.Stop();
    ASSERT_TRUE(proxy.StartTinyproxy(ProxyDir(), "kivuser", "Pw0rd-77"));
    ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && !ActiveList().empty(); }));
    const int logins = sim->RequestCount(13);
    ASSERT_NO_FATAL_FAILURE(SetProxyAndReconnect(2, proxy.Port(), "kivuser", "Pw0rd-77"));
    std::string status;
    AwaitLoginEnd(&status);
    const bool online = WaitFor([&] { return g_Online == 1 && sim->RequestCount(13) > logins; });
    SetSecretStore(kept);
    ASSERT_TRUE(online) << "not online through the proxy; the login window said " << status;
    EXPECT_NE(std::string::npos, proxy.Log().find("Established connection")) << proxy.Log();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(std::vector<std::string>{}, FilesHolding("Pw0rd-77"));
    if (withKeyring) EXPECT_EQ(1u, keyring.secrets.count(ProxyPasswordKey()));
  }
}


// SOCKS5 through danted: the link comes back through it. Then a danted that
// refuses every request: the login window says so, and 取消 leaves the
// terminal offline and running.
TEST_F(RoadConnectProxyTest, ThroughASocksProxyAndOneThatRefuses) {
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refusing" : "passing");
    proxy.Stop();
    ASSERT_TRUE(proxy.StartDante(ProxyDir(), refuse));
    ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && !ActiveList().empty(); }));
    const int logins = sim->RequestCount(13);
    std::string status;
    ASSERT_NO_FATAL_FAILURE(SetProxyAndReconnect(1, proxy.Port(), "", ""));
    if (refuse) {
      // The login window of 连接行情主站, in its own loop.
      Await([&status] {
        if (auto* l = dynamic_cast<CLoginDlg*>(QApplication::activeModalWidget())) status = l->GetStatusText();
        return status == "通过代理连接行情主站不成功!";
      }, "the login window names the refusal");
      Then([this] {
        if (auto* l = dynamic_cast<CLoginDlg*>(QApplication::activeModalWidget())) ClickMiddle(l->GetDlgItem(IDCANCEL));
      });
    }
    if (!refuse) {
      AwaitLoginEnd(&status);
      ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && sim->RequestCount(13) > logins; }))
          << "not online through danted; the login window said " << status;
      EXPECT_NE(std::string::npos, proxy.Log().find("pass(1): tcp/connect")) << proxy.Log();
    } else {
      ASSERT_TRUE(WaitFor([&] { return status == "通过代理连接行情主站不成功!" && !OpenWindow<CLoginDlg>(); }))
          << "the login window said " << status;
      EXPECT_EQ(0, g_Online);
      EXPECT_EQ(logins, sim->RequestCount(13));
      EXPECT_TRUE(FrameWidget()->isVisible());
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    boxes.clear();
  }
}

}  // namespace
namespace {

// The server spoils one answer (a broken zlib stream, or a frame longer
// than any buffer in front of it) while the user opens security after
// security: whichever request it answered, the chart that opens shows its
// bars, as the next ones do. An answer that could not be read used to leave
// the chart that waited for it empty, with no message, for good.
TEST_F(RoadConnectTest, AChartWhoseAnswerCouldNotBeReadIsAskedAgain) {
  ASSERT_NE(nullptr, OpenAnalysis("000002"));
  const int logins = sim->RequestCount(13);
  int k = 3;
  for (SimFault::Kind kind : {SimFault::flipZlib, SimFault::oversize}) {
    for (int n = 1; n <= 5; ++n, ++k) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", k);
      SCOPED_TRACE(std::string(code) + (kind == SimFault::flipZlib ? " broken zlib" : " oversized frame") +
                   " on answer " + std::to_string(n));
      sim->AddFault(SimFault{kind, 1, 0}, n);
      Type(code);
      Key(Qt::Key_Return);
      EXPECT_TRUE(WaitFor([&] { return ActiveCode() == code && AnalysisChartDrawn(); }))
          << "the chart of " << code << " shows " << (ActiveAnalysisChart() ? ActiveAnalysisChart()->BarCount() : -1)
          << " bars";
      CFxtUnit* f = ActiveAnalysisChart();
      if (f && f->BarCount() > 0) EXPECT_EQ(g_ListDate, (long)f->Bars()[f->BarCount() - 1].date);
    }
  }
  EXPECT_EQ(1, g_Online);
  EXPECT_EQ(logins, sim->RequestCount(13)) << "the link went";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace

namespace {

// An answer of the download that could not be read: the download ends with
// 下载失败. and the window is ready for a new start (it waited for good,
// 取消下载 the only way out); the new download then runs to its end.
TEST_F(RoadConnectTest, ADownloadWhoseAnswerCouldNotBeReadFails) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  std::string first, second;
  StartDayDownload([&](CDownloadDlg& dl) {
    sim->AddFault(SimFault{SimFault::flipZlib, 1, 0}, 5);
    Await([&dl] { return !dl.Running(); }, "the download ends", 3 * road::StepLimitMs());
    Then([&] { first = dl.StatusText(); });
    ClickMiddle(dl.GetDlgItem(IDOK));
    Await([&dl] { return dl.Running(); }, "the download starts again");
    Await([&dl] { return !dl.Running(); }, "the second download ends", 3 * road::StepLimitMs());
    Then([&] {
      second = dl.StatusText();
      ClickMiddle(dl.GetDlgItem(IDCANCEL));
    });
  });
  ASSERT_TRUE(WaitFor([&] { return !second.empty() && !OpenWindow<CDownloadDlg>(); }, 3 * road::StepLimitMs()))
      << "the download did not end; status " << DownloadStatus();
  EXPECT_EQ("下载失败.", first);
  EXPECT_EQ("下载完毕.", second);
  EXPECT_EQ(1, g_Online);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
