// The road to premium quotes with a premium account of one's own: with the
// premium engine installed and the user server of the protected host file,
// the status bar's connect field brings the login window, whose 高级行情设置
// takes the own premium account. A wrong password is refused with its
// message and the window stays; the right one logs in to the premium host,
// whose page of 600000 shows the ten-level book. The session with the user
// server goes on in the background, and a login of the account elsewhere
// drops the quote link with its message. An account whose rights count is
// 0 logs in, but opens no security.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "controls/frame_bars.h"
#include "controls/status_wnd.h"
#include "libs/brenlo/kiv_ini.h"
#include "net/hq_connection.h"
#include "net/session_thread.h"
#include "pages/com_view.h"
#include "platform/core/secret_store.h"
#include "shell/l2_set_dlg.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/publish_notice_dlg.h"
#include "shell/frame_commands.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_usercomm.h"
#include "units/panels/hq10_unit.h"

namespace {

using road::RoadTest;

const char kRefusedBox[] =
    "高级行情用户校验失败,请确保您的高级行情帐号和密码信息是否正确!\r\n\r\n如果您确实无高级行情帐号或没有绑定高级行情帐号,请在[高级行情设置]中选择[使用传统行情数据]登录类型.";
const char kElsewhereBox[] = "提示：您已经在其它地方登录行情了!\r\n请检查并重新连接行情主站!";
const char kLinkLostBox[] =
    "网络连接被断开,请点击确定按钮重新连接.\n\n断开可能原因:\n1.网络链路通讯故障.\n2.后台服务器已关闭.";

class RoadPremiumAccountTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.premium = 1;
    o.optionBits |= 0x80;   // quotes by stamp: the premium form carries the deeper book
  }
  void PrepareInstallation() override {
    users = std::make_unique<CUserCommSim>(DefaultSimUserAccounts(), 0);
    users->iterations = 200;
    ASSERT_TRUE(users->Start());
    WriteFile("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\n");
    // The user server and the premium quote host (the simulator itself).
    const std::string hosts = "[USERHOST]\nIPAddress=127.0.0.1\nPort=" + std::to_string(users->Port()) +
                              "\n[L2HOST]\nHostNum=1\nHostName01=L2\nIPAddress01=127.0.0.1\nPort01=" +
                              std::to_string(sim->Port()) + "\n";
    ASSERT_EQ(1, WriteKivIni((root + "kivcomte.dat").c_str(), "glacier@hubs", hosts));
  }
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    // The premium password is remembered in the desktop's secret store.
    keptStore = GetSecretStore();
    SetSecretStore(&store);
    // The session's cycles shortened: a poll every 20 cycles comes within a second.
    Frame()->Session().cycleMs = 30;
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetSecretStore(keptStore);
    SecureWipe(&g_SessionAccount.password);
    g_SessionAccount = session_account{};
    g_PremiumLoginMode = 0;
    if (users) users->Stop();
  }

  CLoginDlg* Login() const { return OpenWindow<CLoginDlg>(); }
  // 高级行情设置 in the login window, then the own premium account typed in.
  void ClickPremiumSettings() {
    Click([this] { return static_cast<QWidget*>(Login()); },
          [this] {
            const RECT r = Login() ? Login()->PremiumLabelRect() : RECT{};
            return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          });
  }
  void ClickLoginButton() {
    Click([this] { return Login() ? static_cast<QWidget*>(&Login()->Button(IDOK)) : nullptr; },
          [this] { return Login() ? Login()->Button(IDOK).rect().center() : QPoint(); });
  }
  // The premium settings' answer: the own account with user and password,
  // saved, and the login button; then `after` (queued after the login).
  void OnPremiumSettings(const std::string& user, const std::string& password, std::function<void()> after) {
    OnNextDialog([this, user, password, after](CDialog& d) {
      auto* s = dynamic_cast<CL2SetDlg*>(&d);
      if (!s) return;
      Then([s] {
        s->TypeCombo().SetCurSel(1);
        s->SendMessage(WM_COMMAND, MAKEWPARAM(CL2SetDlg::IDC_L2_TYPE, CBN_SELCHANGE), 0);
        s->UserEdit().SetText("");
        s->PasswordEdit().SetText("");
        s->UserEdit().SetFocus();
      });
      Type(QString::fromStdString(user));
      Then([s] { s->PasswordEdit().SetFocus(); });
      Type(QString::fromStdString(password));
      ClickMiddle(s->SaveButton().GetWidget());
      Await([this] { return ReadFile("Z0002/user.ini").find("L2Type=1") != std::string::npos && Login() &&
                            !dynamic_cast<CL2SetDlg*>(QApplication::activeModalWidget()); },
            "高级行情设置 saving the own account");
      AwaitActive(Login());
      ClickLoginButton();
      if (after) after();
    });
  }
  // The link drops; the status bar's connect field brings the login window
  // and its 高级行情设置.
  void OpenLoginWindow() {
    // From now on the user logs in by hand (the login window reads the switch again).
    g_LoginConfig.AutoLogo = 0;
    std::string cfg = ReadFile("connect.cfg");
    const std::size_t at = cfg.find("AutoLogo=1");
    ASSERT_NE(at, std::string::npos);
    cfg.replace(at, 10, "AutoLogo=0");
    WriteFile("connect.cfg", cfg);
    Then([this] { Frame()->OnDisconnectHq(); });
    ASSERT_TRUE(WaitFor([&] { return g_Online == 0; }));
    boxes.clear();
    CMyStatusWnd& status = Frame()->StatusBar().StatusWnd();
    const RECT field = status.GetFieldRect(2);
    Click(&status, QPoint((field.left + field.right) / 2, (field.top + field.bottom) / 2));
    Await([this] {
      CLoginDlg* l = Login();
      if (!l) return false;
      const RECT r = l->PremiumLabelRect();
      return !IsRectEmpty(&r);
    }, "the login window with 高级行情设置");
    ClickPremiumSettings();
  }
  bool BoxShown(const char* text) const {
    for (const std::string& b : boxes)
      if (b == text) return true;
    return false;
  }

  std::unique_ptr<CUserCommSim> users;
  CMemorySecretStore store;
  ISecretStore* keptStore = nullptr;
};

TEST_F(RoadPremiumAccountTest, AWrongPasswordIsRefusedThenTheRightOneBringsPremiumQuotes) {
  bool statusRefused = false;
  OnPremiumSettings("l2own", "wrong-pw", [this, &statusRefused] {
    // Refused: the message, the server's text in the status line, and the
    // login window stays for another try.
    Await([this] { return BoxShown(kRefusedBox); }, "the refusal of the wrong password");
    Then([this, &statusRefused] {
      statusRefused = Login() && Login()->GetStatusText() == "用户名或密码错误!";
      OnPremiumSettings("l2own", "l2pass", nullptr);
    });
    AwaitActive(Login());
    ClickPremiumSettings();
  });
  ASSERT_NO_FATAL_FAILURE(OpenLoginWindow());
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && Login() == nullptr; }))
      << "the premium login did not finish; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_TRUE(BoxShown(kRefusedBox));
  EXPECT_TRUE(statusRefused) << "the status line did not show the server's refusal";
  EXPECT_EQ(1, users->Refused());
  EXPECT_GE(users->Accepted("l2own"), 1);
  EXPECT_EQ(1, g_PremiumLoginMode);
  EXPECT_EQ("l2own", g_SessionAccount.user);
  // The session with the user server runs behind the terminal.
  EXPECT_TRUE(WaitFor([&] { return Frame()->Session().ModuleSessionOn() == 1 && users->Polls() > 0; }))
      << "no session with the user server";

  // The premium quotes: 600000's page with the ten-level book.
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  EXPECT_TRUE(WaitFor([&] {
    CHq10Unit* b = UnitOf<CHq10Unit>(HQ10_UNIT);
    return b && b->answered && !b->noData && b->current.askPrice[9] > 0.0001f && !IsRectEmpty(&b->askRect[9]);
  })) << "the page shows no ten-level book";
}

TEST_F(RoadPremiumAccountTest, ALoginElsewhereDropsTheQuoteLink) {
  OnPremiumSettings("l2own", "l2pass", nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenLoginWindow());
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && Login() == nullptr; }))
      << "the premium login did not finish; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_TRUE(WaitFor([&] { return Frame()->Session().ModuleSessionOn() == 1 && users->Polls() > 0; }))
      << "no session with the user server: " << (g_UserComm ? g_UserComm->GetErrorText() : "no module");
  boxes.clear();
  // Another terminal logs in with the account.
  users->MarkElsewhere("l2own");
  EXPECT_TRUE(WaitFor([&] { return g_Online == 0 && BoxShown(kElsewhereBox); }))
      << "the link stayed; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_FALSE(g_HqConnection->IsConnected());
}

// The premium account publishes a notice: the command is greyed until the
// session runs; then 发布通告 takes the text (an empty one is not taken), the
// user server gets it and the terminal says so.
TEST_F(RoadPremiumAccountTest, ThePremiumAccountPublishesANotice) {
  int en = 1, ck = 0;
  QueryFrameCommandState(*Frame(), 6204, &en, &ck);
  EXPECT_EQ(en, 0) << "publishing without the premium session";
  OnPremiumSettings("l2own", "l2pass", nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenLoginWindow());
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && Login() == nullptr; }))
      << "the premium login did not finish; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_TRUE(WaitFor([&] { return Frame()->Session().ModuleSessionOn() == 1 && users->Polls() > 0; }))
      << "no session with the user server: " << (g_UserComm ? g_UserComm->GetErrorText() : "no module");
  QueryFrameCommandState(*Frame(), 6204, &en, &ck);
  EXPECT_EQ(en, 1);
  boxes.clear();
  std::string title;
  OnNextDialog([this, &title](CDialog& d) {
    auto* p = dynamic_cast<CPublishNoticeDlg*>(&d);
    if (!p) return;
    title = p->GetWindowText();
    ClickMiddle(p->PublishButton().GetWidget());   // nothing typed yet: not taken
    Await([this] { return BoxShown("请输入通告内容!"); }, "the word about the empty notice");
    Then([p] { p->TextEdit().SetFocus(); });
    Type("  opens 0930  ");
    ClickMiddle(p->PublishButton().GetWidget());
  });
  Then([this] { Frame()->PostMessage(WM_COMMAND, 6204, 0); });
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> got = users->Published();
    return got.size() == 1 && BoxShown("发布通告成功!");
  })) << "published " << users->Published().size() << "; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ(title, "发布通告");
  EXPECT_EQ(users->Published().front(), "opens 0930");
  // Offline the command says so and opens nothing.
  const int dialogs = DialogsSeen();
  Then([this] { Frame()->OnDisconnectHq(); });
  ASSERT_TRUE(WaitFor([&] { return g_Online == 0; }));
  boxes.clear();
  Then([this] { Frame()->SendMessage(WM_COMMAND, 6204, 0); });
  EXPECT_TRUE(WaitFor([&] { return BoxShown("脱机状态下不能发布!"); })) << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ(DialogsSeen(), dialogs);
}

TEST_F(RoadPremiumAccountTest, TheUserServerGoneAsksToReconnect) {
  OnPremiumSettings("l2own", "l2pass", nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenLoginWindow());
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && Login() == nullptr; }))
      << "the premium login did not finish; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_TRUE(WaitFor([&] { return Frame()->Session().ModuleSessionOn() == 1 && users->Polls() > 0; }))
      << "no session with the user server";
  boxes.clear();
  // The user server goes away: its session ends and a new login finds no
  // server, so the quote link is dropped and the user asked; OK reconnects,
  // by then the server is back.
  const int port = users->Port();
  users->Stop();
  Await([this] { return BoxShown(kLinkLostBox); }, "the question after the user server went");
  Then([this, port] {
    EXPECT_EQ(0, g_Online);
    users = std::make_unique<CUserCommSim>(DefaultSimUserAccounts(), port);
    users->iterations = 200;
    EXPECT_TRUE(users->Start());
  });
  Await([this] { return Login() != nullptr && QApplication::activeWindow() == Login(); },
        "the login window of the reconnect");
  ClickLoginButton();
  EXPECT_TRUE(WaitFor([&] {
    return g_Online == 1 && Login() == nullptr && Frame()->Session().ModuleSessionOn() == 1 &&
           users->Accepted("l2own") > 0;
  })) << "no reconnect; messages: " << (boxes.empty() ? "none" : boxes.back());
}

TEST_F(RoadPremiumAccountTest, AnAccountWithoutRightsCountOpensNoSecurity) {
  OnPremiumSettings("l2none", "none123", nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenLoginWindow());
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && Login() == nullptr; }))
      << "the premium login did not finish; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_EQ(0, g_UserComm->GetRightsCount());
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const std::string kind = ActiveKind();
  Type("600000");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return OpenSpirit() == nullptr; })) << "the spirit stayed open";
  Idle();
  EXPECT_EQ(kind, ActiveKind()) << "a security opened without rights";
  EXPECT_NE("600000", ActiveCode());
}

}  // namespace
