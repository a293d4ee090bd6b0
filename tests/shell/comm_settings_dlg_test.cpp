// The communication settings dialog: the list operations (append, change,
// delete with the primary following), the dialog opened over connect.cfg and
// usercomm.ini, its enabling rules, the fast-channel question, the proxy
// test, and OK writing every file (the proxy password into the secret store
// only) while Cancel writes nothing.
#include "shell/comm_settings_dlg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <string>

#include "common/globals.h"
#include "controls/host_edit_dlg.h"
#include "net/host_list.h"
#include "net/proxy_settings.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "platform/gui/gui_init.h"
#include "shell/global_defaults.h"
#include "shell/login_config.h"
#include "shell/user_settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Checks the dialog on two levels: its static list helpers work on a bare host_list, and the whole
// dialog runs modally with a CModalDialogHook acting as the user. The hook also receives the host
// edit dialog opened from inside, so hooks tell the two apart by template id. The fixture lays
// down a fresh connect.cfg, an in-memory secret store and empty global host lists before each
// dialog test, and message box texts collect in boxes. Once DoModal returns, the tests compare
// files, secret store and running globals with what the hook entered.
host_list Hosts(int n) {
  host_list l;
  for (int i = 0; i < n; ++i) {
    char name[16], address[24];
    std::snprintf(name, sizeof name, "H%d", i);
    // Names and addresses carry the original index, so after a deletion a name still tells which
    // host moved into a slot.
    std::snprintf(address, sizeof address, "10.0.0.%d", i);
    CCommSettingsDlg::AppendHost(l, name, address, 7709);
  }
  return l;
}

// The rules behind the table: a host deleted before the primary lowers the primary by one, a later
// one leaves it, and deleting the primary itself gives its index modulo the new count. The
// returned selection is the deleted index modulo the new count. For {4, 3, 1} three hosts remain,
// the primary goes from 3 to 2 and the selection stays 1; for {4, 0, 3} the selection is 3 modulo
// 3 = 0.
TEST(CommSettingsLists, DeleteKeepsThePrimaryOnAHost) {
  struct Case {
    int count, primary, sel, primaryAfter, selectAfter;
  } cases[] = {
      {4, 2, 2, 2, 2},   // the third of four, primary: the former fourth becomes primary
      {4, 3, 3, 0, 0},   // the fourth of four, primary: 3 modulo 3
      {4, 3, 1, 2, 1},   // a host before the primary: the primary moves up with its host
      {4, 0, 3, 0, 0},
      {2, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    host_list l = Hosts(c.count);
    l.primary = c.primary;
    // The primary is remembered by name because its index may shift. When the primary itself is
    // deleted there is no name to follow, and the empty string skips that check.
    const std::string keptAfter = c.primary != c.sel ? std::string(l.name[c.primary]) : std::string();
    EXPECT_EQ(c.selectAfter, CCommSettingsDlg::RemoveHost(l, c.sel)) << c.count << "/" << c.sel;
    EXPECT_EQ(c.count - 1, l.count);
    EXPECT_EQ(c.primaryAfter, l.primary) << c.count << "/" << c.sel;
    if (!keptAfter.empty()) {
      EXPECT_EQ(keptAfter, l.name[l.primary]);
    }
    EXPECT_EQ(0, l.name[l.count][0]);   // the freed slot is cleared
  }
  host_list one = Hosts(1);
  // A list never loses its last host: the answer is -1 and the list stays as it was.
  EXPECT_EQ(-1, CCommSettingsDlg::RemoveHost(one, 0));
  EXPECT_EQ(1, one.count);
}

TEST(CommSettingsLists, AppendCutsAndRefusesTheHundredFifty1st) {
  host_list l;
  const std::string longName(60, 'n');
  EXPECT_EQ(0, CCommSettingsDlg::AppendHost(l, longName, "  1.2.3.4 ", 7715));
  // The 60 letters are cut to 48 bytes, and the blanks around the address are dropped.
  EXPECT_EQ(std::string(48, 'n'), l.name[0]);
  EXPECT_STREQ("1.2.3.4", l.address[0]);
  EXPECT_EQ(7715, l.port[0]);
  // Chinese names end on whole characters within the 50-byte field.
  std::string chinese;
  // Thirty times two characters make 120 bytes in GBK; the cut to 48 keeps 24 whole characters.
  for (int i = 0; i < 30; ++i) chinese += "主站";
  CCommSettingsDlg::SetHost(l, 0, chinese, "x", 1);
  EXPECT_EQ(48u, std::strlen(l.name[0]));
  // These characters take three bytes each in UTF-8, so 24 whole ones give 72 and no remainder.
  EXPECT_EQ(0u, GbkToUtf8(l.name[0]).size() % 3);
  host_list full = Hosts(kMaxHosts);
  EXPECT_EQ(-1, CCommSettingsDlg::AppendHost(full, "x", "y", 1));
  EXPECT_EQ(kMaxHosts, full.count);
  // The last argument chooses the form: 0 adds the address in brackets, 1 shows the name alone, as
  // a locked list does.
  EXPECT_EQ(" H1(10.0.0.1)", CCommSettingsDlg::HostText(full, 1, 0));
  EXPECT_EQ(" H1", CCommSettingsDlg::HostText(full, 1, 1));
}

// Gives every test the same three quote hosts and no proxy. The secret store is a member of the
// fixture, so TearDown has to detach it from the global setting before the fixture object goes.
class CommSettingsDlgTest : public LoginSettingsTest {
protected:
  void SetUp() override {
    // The function-local static runs the GUI start once per process, however many tests use the
    // fixture; the comma expression only supplies a value to store.
    static const bool ready = (PlatformGuiInit(), true);
    (void)ready;
    LoginSettingsTest::SetUp();
    SetSecretStore(&store);
    // The dialog reads these globals when it opens and OK writes them, so values left by one test
    // would show up in the next.
    g_ProxySettings = proxy_settings{};
    g_KivProxyOffered = 0;
    g_DsEnabled = 0;
    g_Level2Options = level2_options{};
    g_HqHostList = host_list{};
    g_DsHostList = host_list{};
    g_L2HostList = host_list{};
    // The host keys count from 01 while PrimaryHost counts from 0, so PrimaryHost=1 means host B
    // under HostName02.
    WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=3\r\nPrimaryHost=1\r\nHostName01=A\r\nIPAddress01=1.1.1.1\r\n"
                             "Port01=7709\r\nHostName02=B\r\nIPAddress02=2.2.2.2\r\nPort02=7709\r\nHostName03=C\r\n"
                             "IPAddress03=3.3.3.3\r\nPort03=7710\r\n[Other]\r\nAutoConnectIn=0\r\n");
  }
  void TearDown() override {
    SetSecretStore(nullptr);
    g_ProxySettings = proxy_settings{};
    g_KivProxyOffered = 0;
    g_HqHostList = host_list{};
    LoginSettingsTest::TearDown();
  }
  static CComboBox* Combo(CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(id)); }
  static CButton* Button(CDialog& d, UINT id) { return static_cast<CButton*>(d.GetDlgItem(id)); }
  static void Edit(CDialog& d, UINT id, const std::string& text) {
    static_cast<CEdit*>(d.GetDlgItem(id))->SetText(text);
  }
  // The default "-" tells a missing key from one that was written as 0.
  std::string Cfg(const char* section, const char* key) {
    return ProfileGetString(section, key, "-", m_root + "connect.cfg");
  }
  CMemorySecretStore store;
};

// Enters a full set of choices, leaves with OK, then looks for them in three places: the files,
// the secret store and the running globals. A second dialog opened afterwards has to show the same
// choices again.
TEST_F(CommSettingsDlgTest, OkWritesEveryFileAndTheRunningSettings) {
  CCommSettingsDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    if (d.GetTemplateId() != CCommSettingsDlg::IDD) return;
    CComboBox* hq = Combo(d, CCommSettingsDlg::IDC_HQ_LIST);
    ASSERT_EQ(3, hq->GetCount());
    EXPECT_EQ(" B(2.2.2.2)", hq->GetLBText(1));
    EXPECT_EQ(1, hq->GetCurSel());
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_PROXY_ADDRESS)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_FAST_CHANNEL)->IsWindowVisible());   // not offered
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_AUTO_QUOTES)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_TRADE_LIST)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_L2_LIST)->IsWindowVisible());
    // Host C at index 2 becomes the primary through the selection alone; it is expected as
    // PrimaryHost below.
    hq->SetCurSel(2);
    Button(d, CCommSettingsDlg::IDC_USE_PROXY)->Click();
    EXPECT_TRUE(d.GetDlgItem(CCommSettingsDlg::IDC_PROXY_ADDRESS)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(CCommSettingsDlg::IDC_TEST_PROXY)->IsWindowVisible());
    // Each proxy kind brings its usual port, 1080 for both SOCKS kinds and 80 for HTTP. The user
    // field is greyed for SOCKS4, whose choice here takes no user name, and opens again for
    // SOCKS5.
    Button(d, CCommSettingsDlg::IDC_SOCKS4)->Click();
    EXPECT_EQ("1080", d.GetDlgItemText(CCommSettingsDlg::IDC_PROXY_PORT));
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_PROXY_USER)->IsWindowEnabled());
    Button(d, CCommSettingsDlg::IDC_HTTP)->Click();
    EXPECT_EQ("80", d.GetDlgItemText(CCommSettingsDlg::IDC_PROXY_PORT));
    Button(d, CCommSettingsDlg::IDC_SOCKS5)->Click();
    EXPECT_EQ("1080", d.GetDlgItemText(CCommSettingsDlg::IDC_PROXY_PORT));
    EXPECT_TRUE(d.GetDlgItem(CCommSettingsDlg::IDC_PROXY_USER)->IsWindowEnabled());
    Edit(d, CCommSettingsDlg::IDC_PROXY_ADDRESS, "proxy.local");
    Edit(d, CCommSettingsDlg::IDC_PROXY_USER, "用户");
    Edit(d, CCommSettingsDlg::IDC_PROXY_PASSWORD, "pw-secret");
    Button(d, CCommSettingsDlg::IDC_AUTO_INFO)->Click();
    // The fastest-host choice greys the list and its buttons, yet the selection made before is
    // still saved: PrimaryHost becomes 2.
    Button(d, CCommSettingsDlg::IDC_FASTEST)->Click();
    EXPECT_FALSE(hq->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_HQ_ADD)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_HQ_DELETE)->IsWindowEnabled());
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ("2", Cfg("HQHOST", "PrimaryHost"));
  EXPECT_EQ("1", Cfg("Other", "AutoConnectIn"));
  EXPECT_EQ("0", Cfg("Other", "AutoLogo"));
  const std::string syscomm = m_private + "syscomm.ini";
  EXPECT_EQ("1", ProfileGetString("Other", "NLB", "-", syscomm));
  EXPECT_EQ("0", ProfileGetString("Other", "UseDS", "-", syscomm));
  const std::string usercomm = m_private + "usercomm.ini";
  EXPECT_EQ("1", ProfileGetString("PROXY", "HasProxy", "-", usercomm));
  EXPECT_EQ("1", ProfileGetString("PROXY", "SockType", "-", usercomm));
  EXPECT_EQ("1080", ProfileGetString("PROXY", "ProxyPort", "-", usercomm));
  EXPECT_EQ("proxy.local", ProfileGetString("PROXY", "ProxyIP", "-", usercomm));
  // The file holds the user name in GBK, while the dialog takes and returns UTF-8.
  EXPECT_EQ(Utf8ToGbk("用户"), ProfileGetString("PROXY", "ProxyUser", "-", usercomm));
  EXPECT_EQ("-", ProfileGetString("PROXY", "ProxyPass", "-", usercomm));   // never in the file
  // The whole text is searched as well, in case the password landed under another key.
  EXPECT_EQ(std::string::npos, ReadPrivate("usercomm.ini").find("pw-secret"));
  EXPECT_EQ("pw-secret", store.secrets[ProxyPasswordKey()]);
  EXPECT_EQ("0", ProfileGetString("KIVPROXY", "buse", "-", usercomm));
  // The running settings.
  EXPECT_EQ(1, g_ProxySettings.hasProxy);
  EXPECT_EQ(1, g_ProxySettings.sockType);
  EXPECT_EQ(1080, g_ProxySettings.port);
  EXPECT_STREQ("proxy.local", g_ProxySettings.ip);
  EXPECT_STREQ("pw-secret", g_ProxySettings.password);
  EXPECT_EQ(2, g_HqHostList.primary);
  // SetUp emptied this list, so three hosts here show that OK handed the dialog's own list over to
  // the running program.
  EXPECT_EQ(3, g_HqHostList.count);
  EXPECT_EQ(1, g_UserSettings.NLB);
  EXPECT_EQ(1, g_LoginConfig.AutoConnectIn);
  EXPECT_TRUE(dlg.proxyPassword.empty());   // wiped after saving

  // Read back as the login reads it: the same settings.
  ReadProxySettings((m_root + "connect.cfg").c_str(), usercomm.c_str());
  // The password still has to be there after this reading, although usercomm.ini holds none.
  EXPECT_EQ(1, g_ProxySettings.sockType);
  EXPECT_STREQ("pw-secret", g_ProxySettings.password);
  CCommSettingsDlg again;
  CModalDialogHook hook2([&](CDialog& d) {
    EXPECT_EQ(2, Combo(d, CCommSettingsDlg::IDC_HQ_LIST)->GetCurSel());
    EXPECT_EQ("proxy.local", d.GetDlgItemText(CCommSettingsDlg::IDC_PROXY_ADDRESS));
    EXPECT_EQ(BST_CHECKED, Button(d, CCommSettingsDlg::IDC_SOCKS5)->GetCheck());
    EXPECT_EQ(BST_CHECKED, Button(d, CCommSettingsDlg::IDC_FASTEST)->GetCheck());
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(IDCANCEL, again.DoModal());
}

TEST_F(CommSettingsDlgTest, AFileThatCannotBeWrittenIsTold) {
  // The inner folder keeps syscomm.ini from being empty, so a plain removal of it fails too and
  // the write cannot make room for itself.
  std::filesystem::create_directories(m_private + "syscomm.ini/keep");   // a folder in the file's place
  CCommSettingsDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    if (d.GetTemplateId() != CCommSettingsDlg::IDD) return;
    Button(d, CCommSettingsDlg::IDC_AUTO_INFO)->Click();
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  // A failed write does not hold the dialog open: it still ends with IDOK, and one box reports the
  // failure.
  ASSERT_EQ(IDOK, dlg.DoModal());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "通讯设置未能全部存盘,未能写入的文件保持原样!");
  EXPECT_TRUE(std::filesystem::is_directory(m_private + "syscomm.ini/keep"));
  EXPECT_EQ("1", Cfg("Other", "AutoConnectIn"));   // the files that could take theirs have them
  EXPECT_EQ(1, g_LoginConfig.AutoConnectIn);       // and the run has them all
}

// Adding, changing and deleting work on the dialog's own copy of the list. Cancel drops that copy,
// so connect.cfg keeps its exact text, the two ini files are not even created and the global list
// stays empty.
TEST_F(CommSettingsDlgTest, AddModifyDeleteAndCancelWritesNothing) {
  const std::string before = ReadHome("connect.cfg");
  CCommSettingsDlg dlg;
  int edits = 0;
  CModalDialogHook hook([&](CDialog& d) {
    if (d.GetTemplateId() == CHostEditDlg::IDD) {
      // The Add and Modify clicks further down open the host edit dialog while this hook is still
      // running, so the hook is entered again from within itself. The counter tells the first
      // entry, Add, from the second, Modify.
      ++edits;
      if (edits == 1) {
        EXPECT_EQ("添加主站", d.GetWindowText());
        Edit(d, CHostEditDlg::IDC_NAME, "新主站");
        Edit(d, CHostEditDlg::IDC_ADDRESS, " 9.9.9.9 ");
      } else {
        EXPECT_EQ("修改主站", d.GetWindowText());
        EXPECT_EQ("A", d.GetDlgItemText(CHostEditDlg::IDC_NAME));
        Edit(d, CHostEditDlg::IDC_PORT, "7001");
      }
      d.SendMessage(WM_COMMAND, IDOK, 0);
      return;
    }
    CComboBox* hq = Combo(d, CCommSettingsDlg::IDC_HQ_LIST);
    Button(d, CCommSettingsDlg::IDC_HQ_ADD)->Click();
    ASSERT_EQ(4, hq->GetCount());
    EXPECT_EQ(" 新主站(9.9.9.9)", hq->GetLBText(3));
    EXPECT_EQ(3, hq->GetCurSel());
    hq->SetCurSel(0);
    Button(d, CCommSettingsDlg::IDC_HQ_MODIFY)->Click();
    EXPECT_EQ(7001, dlg.List(CCommSettingsDlg::kQuotes).port[0]);
    // Deleting B at index 1 leaves A, C and the new host; 1 modulo 3 is 1, so C moves into the
    // slot and is selected.
    hq->SetCurSel(1);   // the primary
    Button(d, CCommSettingsDlg::IDC_HQ_DELETE)->Click();
    EXPECT_EQ(3, hq->GetCount());
    EXPECT_EQ(" C(3.3.3.3)", hq->GetLBText(1));
    EXPECT_EQ(1, hq->GetCurSel());
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(2, edits);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("您确定删除该主站吗？", boxes.back());
  EXPECT_EQ(before, ReadHome("connect.cfg"));
  EXPECT_FALSE(ExistsPrivate("usercomm.ini"));
  EXPECT_FALSE(ExistsPrivate("syscomm.ini"));
  EXPECT_EQ(0, g_HqHostList.count);
}

// With ForbidOtherHost set the list shows names without addresses and takes no changes, neither
// through the buttons nor through the methods behind them.
TEST_F(CommSettingsDlgTest, LockedListsShowNamesAndRefuseEditing) {
  g_LoginConfig.ForbidOtherHost = 1;
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nHostName01=A\r\nIPAddress01=1.1.1.1\r\nPort01=7709\r\n");
  CCommSettingsDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    if (d.GetTemplateId() != CCommSettingsDlg::IDD) {
      ADD_FAILURE() << "no host edit dialog while locked";
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    CComboBox* hq = Combo(d, CCommSettingsDlg::IDC_HQ_LIST);
    EXPECT_EQ(" A", hq->GetLBText(0));
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_HQ_ADD)->IsWindowEnabled());
    // Called directly because a greyed button cannot be clicked: the methods have to check the
    // lock themselves.
    dlg.AddHost(CCommSettingsDlg::kQuotes);
    dlg.DeleteHost(CCommSettingsDlg::kQuotes);
    EXPECT_EQ(1, hq->GetCount());
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  // One host is left, so a deletion would normally bring the last-host message. No box at all
  // means the lock is tested before that.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CommSettingsDlgTest, TheOnlyHostCannotBeDeletedAndAFullListTakesNoMore) {
  CCommSettingsDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    if (d.GetTemplateId() != CCommSettingsDlg::IDD) {
      // Neither step should open a host edit dialog; if one does, it is cancelled here and the box
      // count below fails.
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    host_list& l = dlg.List(CCommSettingsDlg::kQuotes);
    // List returns a reference, so this replaces the dialog's working copy; the combo has to be
    // refilled by hand to match.
    l = Hosts(1);
    dlg.FillHostCombo(CCommSettingsDlg::kQuotes, 1);
    Button(d, CCommSettingsDlg::IDC_HQ_DELETE)->Click();
    // The combo is not refilled this time and still shows one host, so the refusal rests on the
    // list's count.
    l = Hosts(kMaxHosts);
    Button(d, CCommSettingsDlg::IDC_HQ_ADD)->Click();
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  dlg.DoModal();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("最后一个主站，不能删除!", boxes[0]);
  EXPECT_EQ("主站太多，不能再增加!", boxes[1]);
}

TEST_F(CommSettingsDlgTest, FastChannelQuestionCancelledLeavesItOff) {
  // The fast-channel box was hidden in the OK test, where the channel was not offered; here it is
  // offered and one relay is present.
  g_KivProxyOffered = 1;
  g_ProxySettings.relayCount = 1;
  // Replaces the fixture's message box answer, so that the question raised by the click is
  // declined.
  SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDCANCEL;
  });
  CCommSettingsDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    CButton* box = Button(d, CCommSettingsDlg::IDC_FAST_CHANNEL);
    ASSERT_TRUE(box->IsWindowVisible());
    box->Click();
    // The declined question takes the tick back, and the OK that follows therefore stores 0.
    EXPECT_EQ(BST_UNCHECKED, box->GetCheck());
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  ASSERT_EQ(1u, boxes.size());
  // Position 0 means the text begins with these words; the rest of the question is left open.
  EXPECT_EQ(0u, boxes[0].find("绿色代理通道适用于办公网内"));
  EXPECT_EQ("0", ProfileGetString("KIVPROXY", "buse", "-", m_private + "usercomm.ini"));
  EXPECT_EQ(0, g_ProxySettings.fastChannelOn);
}

// The messaging program's settings and the login-mode dialog are not built:
// their buttons, where the edition shows them, are greyed.
TEST_F(CommSettingsDlgTest, ButtonsOfDialogsNotBuiltAreGreyed) {
  g_LoginConfig.HasVOMA = 1;
  CCommSettingsDlg dlg;
  // Has to be set before DoModal, since the buttons are already checked when the hook runs.
  dlg.showLoginMode = 1;
  CModalDialogHook hook([&](CDialog& d) {
    for (UINT id : {(UINT)CCommSettingsDlg::IDC_MSG_SETTINGS, (UINT)CCommSettingsDlg::IDC_LOGIN_MODE}) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(d.GetDlgItem(id)->IsWindowVisible());
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled());
      // Flat buttons: the messaging settings in red, the login mode in blue.
      auto* flat = dynamic_cast<CFlatButton*>(d.GetDlgItem(id));
      ASSERT_NE(nullptr, flat);
      const COLORREF text = id == CCommSettingsDlg::IDC_MSG_SETTINGS ? RGB(255, 0, 0) : RGB(0, 0, 255);
      for (BYTE i : {1, 3, 5}) EXPECT_EQ(text, flat->GetColor(i)) << (int)i;
    }
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  // The setting is global and is put back by hand for the tests that follow.
  g_LoginConfig.HasVOMA = 0;
}

// The proxy test connects to the selected quote host with the dialog's values.
TEST_F(CommSettingsDlgTest, ProxyTestReportsItsResult) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  // The port stays 0, so the system picks a free one; getsockname then reads it back for
  // connect.cfg.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
  // Nothing ever calls accept: the system completes connections into the listen queue, which is
  // enough for a test that only connects.
  ASSERT_EQ(0, listen(listener, 4));
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nHostName01=A\r\nIPAddress01=127.0.0.1\r\nPort01=" +
                               std::to_string(port) + "\r\n");
  CCommSettingsDlg dlg;
  CModalDialogHook hook([&](CDialog& d) {
    EXPECT_FALSE(d.GetDlgItem(CCommSettingsDlg::IDC_TEST_PROXY)->IsWindowVisible());   // no proxy, no relay
    Button(d, CCommSettingsDlg::IDC_USE_PROXY)->Click();
    Button(d, CCommSettingsDlg::IDC_HTTP)->Click();
    Edit(d, CCommSettingsDlg::IDC_PROXY_ADDRESS, "127.0.0.1");
    Edit(d, CCommSettingsDlg::IDC_PROXY_PORT, "1");   // nothing listens there
    Button(d, CCommSettingsDlg::IDC_TEST_PROXY)->Click();
    // Without a selected host the second click reports just that, instead of the result of an
    // attempt.
    Combo(d, CCommSettingsDlg::IDC_HQ_LIST)->SetCurSel(-1);
    Button(d, CCommSettingsDlg::IDC_TEST_PROXY)->Click();
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  dlg.DoModal();
  close(listener);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("测试结果:通过代理不能连接到当前行情主站.", boxes[0]);
  EXPECT_EQ("没有选中行情主站", boxes[1]);
  // Directly (the proxy off) the host is reached.
  boxes.clear();
  CCommSettingsDlg direct;
  const int listener2 = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // getsockname stored the chosen port in this address, so the second listener takes the one named
  // in connect.cfg; the first had to be closed before.
  ASSERT_EQ(0, bind(listener2, reinterpret_cast<sockaddr*>(&a), sizeof a));
  ASSERT_EQ(0, listen(listener2, 4));
  CModalDialogHook hook2([&](CDialog& d) {
    // The command is sent directly because the test button is hidden while no proxy is in use.
    d.SendMessage(WM_COMMAND, CCommSettingsDlg::IDC_TEST_PROXY, 0);
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  direct.DoModal();
  close(listener2);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("测试结果:通过代理连接成功.", boxes[0]);
}

}  // namespace
