// The premium-quote login choice: the stored account (the password only in
// the secret store, under a configurable name), GetL2Login's order of
// sources, the account handed over at start (never a password from the
// command line by default), and the premium settings dialog's checks, saving
// and links.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/global_objects.h"
#include "common/globals.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "platform/gui/dialog.h"
#include "shell/global_defaults.h"
#include "shell/l2_login.h"
#include "shell/l2_set_dlg.h"
#include "shell/link_opener.h"
#include "shell/outside_modules.h"
#include "shell_fixture.h"

namespace {

// Checks how the premium-quote account is saved, chosen, handed over at start and edited in its
// dialog. User name and type go through user.ini, while the password goes through an in-memory
// secret store that the tests can inspect or switch off. GetL2Login then picks between the
// handed-over account, the saved one and the trading module's. Those sources are globals, so the
// fixture resets them around each test and puts the trading module's function table back
// afterwards. Dialog tests run modally, with a hook that plays the user and has to end the dialog.
class L2LoginTest : public LoginSettingsTest {
protected:
  void SetUp() override {
    LoginSettingsTest::SetUp();
    SetSecretStore(&store);
    g_Level2Options = level2_options{};
    g_ExternAccount = extern_account{};
    g_PreName = "测试";
    savedWendal = g_Wendal;
    // An empty function table means no trading module answers unless a test installs its own
    // functions.
    g_Wendal = wendal_module{};
    opened.clear();
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
  }
  void TearDown() override {
    g_OpenWebAddress = nullptr;
    g_Wendal = savedWendal;
    g_Level2Options = level2_options{};
    g_ExternAccount = extern_account{};
    g_PreName.clear();
    SetSecretStore(nullptr);
    LoginSettingsTest::TearDown();
  }
  // Runs the dialog; fn acts on it while it is shown and must end it.
  int RunDialog(const std::function<void(CL2SetDlg&)>& fn) {
    CModalDialogHook hook([&](CDialog& d) {
      auto* dlg = dynamic_cast<CL2SetDlg*>(&d);
      // A fatal assertion only leaves this lambda, so fn is skipped for a dialog of another class
      // while the test itself runs on.
      ASSERT_NE(dlg, nullptr);
      fn(*dlg);
      if (dlg->IsModal() && !dlg->IsWindowVisible()) return;
    });
    return RunL2SettingsDialog();
  }
  CMemorySecretStore store;
  wendal_module savedWendal;
  std::vector<std::string> opened;
};

TEST_F(L2LoginTest, ThePasswordLivesInTheSecretStoreOnly) {
  // The blanks around and inside the password are deliberate: they show further down that it comes
  // back exactly as given.
  EXPECT_EQ(WriteSavedL2Login("l2user", " pass word ", 1), 1);
  const std::string ini = ReadPrivate("user.ini");
  EXPECT_NE(ini.find("L2UserName=l2user"), std::string::npos) << ini;
  EXPECT_NE(ini.find("L2Type=1"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("pass"), std::string::npos) << "the password reached user.ini";
  // This is "pass" with each letter moved on by one (p to q, a to b, s to t), so a lightly
  // disguised password in the file is caught as well.
  EXPECT_EQ(ini.find("qbtt"), std::string::npos) << "a shifted password reached user.ini";
  ASSERT_EQ(store.secrets.size(), 1u);
  // Only the start of the key is compared, because the rest depends on the installation folder.
  EXPECT_EQ(store.secrets.begin()->first.rfind("YWchswiI9", 0), 0u);
  // The password starts out non-empty, so the later comparison can only succeed if the read really
  // replaces it.
  std::string user, password = "left", kept;
  int type = -1;
  ReadSavedL2Login(&user, &password, &type);
  EXPECT_EQ(user, "l2user");
  EXPECT_EQ(password, " pass word ");   // blanks of a password are kept
  EXPECT_EQ(type, 1);
  // An empty password removes the kept one.
  EXPECT_EQ(WriteSavedL2Login("l2user", "", 1), 1);
  EXPECT_TRUE(store.secrets.empty());
  // Without a store nothing is kept, and nothing goes to a file instead.
  store.available = false;
  // The result 0 tells the caller that the password could not be kept.
  EXPECT_EQ(WriteSavedL2Login("l2user", "secret", 1), 0);
  EXPECT_EQ(ReadPrivate("user.ini").find("secret"), std::string::npos);
}

TEST_F(L2LoginTest, TheSecretsNameIsASetting) {
  WriteHome("l2plugin.cfg", "[Version]\r\nL2SecretName=OtherName\r\n");
  EXPECT_EQ(L2SecretKey().rfind("OtherName", 0), 0u) << L2SecretKey();
  WriteSavedL2Login("u", "p", 1);
  ASSERT_EQ(store.secrets.count(L2SecretKey()), 1u);
  // Another installation keeps its own.
  const std::string mine = L2SecretKey();
  const std::string home = g_HomePath;
  // The key is derived from g_HomePath at the time of the call, so changing the path is enough to
  // act as a second installation. The path is put back for the teardown.
  g_HomePath = home + "other/";
  EXPECT_NE(L2SecretKey(), mine);
  g_HomePath = home;
}

int g_status = 0;
// The module's entries are plain function pointers and cannot capture anything, so the login state
// passes through g_status.
int StatusOf(int, int, int) { return g_status; }
int L2InfoOf(char* user, char* password) {
  std::strcpy(user, "tradel2");
  std::strcpy(password, "tp");
  return 1;
}
// Reports success but leaves the user empty, which lets a test tell a successful call from a
// usable account.
int EmptyL2Info(char* user, char*) {
  user[0] = 0;
  return 1;
}

// The rows show the precedence. A handed-over account wins even with a saved type 2 and a trading
// login present. A mandatory edition with nothing saved gives type 1 and an empty account. The
// trading module is asked only for saved type 0: with a login and a non-empty user the result
// becomes type 1 with that account, otherwise the saved account stays with type 0. Other saved
// types, even an unlisted 7, come back unchanged.
TEST_F(L2LoginTest, GetL2LoginTakesItsSourcesInOrder) {
  struct Case {
    const char* what;
    int handOver, must, savedType, trading;
    PFN_TC_GetL2Info info;
    int type;
    const char* user;
    const char* password;
  } cases[] = {
      {"handed over", 1, 1, 2, 1, L2InfoOf, 1, "ext", "extpass"},
      {"mandatory, nothing saved", 0, 1, -1, 0, nullptr, 1, "", ""},
      {"saved type 0, no trading login", 0, 0, 0, 0, L2InfoOf, 0, "saved", "savedpass"},
      {"saved type 0, trading gives an account", 0, 0, 0, 1, L2InfoOf, 1, "tradel2", "tp"},
      {"saved type 0, trading gives no user", 0, 0, 0, 1, EmptyL2Info, 0, "saved", "savedpass"},
      {"saved type 0, no TC_GetL2Info", 0, 0, 0, 1, nullptr, 0, "saved", "savedpass"},
      {"saved type 2", 0, 0, 2, 1, L2InfoOf, 2, "saved", "savedpass"},
      {"saved type 7 passed on", 0, 0, 7, 1, L2InfoOf, 7, "saved", "savedpass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.secrets.clear();
    WritePrivate("user.ini", "");
    // A savedType of -1 writes nothing, so with user.ini just emptied this row has no saved choice
    // at all.
    if (c.savedType >= 0) WriteSavedL2Login("saved", "savedpass", c.savedType);
    g_ExternAccount = extern_account{};
    g_ExternAccount.handOver = c.handOver;
    g_ExternAccount.field1 = "ext";
    g_ExternAccount.field2 = "extpass";
    g_Level2Options.must = c.must;
    g_status = c.trading;
    g_Wendal.TC_GetJyStatus = StatusOf;
    g_Wendal.TC_GetL2Info = c.info;
    std::string user, password;
    // No row expects 99, so a call that left the type untouched would fail.
    int type = 99;
    GetL2Login(&user, &password, &type);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(password, c.password);
  }
}

TEST_F(L2LoginTest, TheHandOverTakesNoPasswordFromTheCommandLine) {
  std::istringstream none;
  // A literal password is refused as a whole: the user name beside it does not lead to a hand-over
  // either.
  EXPECT_EQ(TakeExternAccount("externzh,u1,visible", 0, none), 0);
  EXPECT_EQ(g_ExternAccount.handOver, 0);
  EXPECT_TRUE(g_ExternAccount.field2.empty());
  // Allowed by the installation: as before.
  EXPECT_EQ(TakeExternAccount("EXTERNZH,u1,visible", 1, none), 1);
  EXPECT_EQ(g_ExternAccount.field2, "visible");
  // "-": one line of standard input.
  std::istringstream in("from stdin\r\nnext\n");
  // Only the first line is taken and its carriage return is dropped, so "next" stays out of the
  // password.
  EXPECT_EQ(TakeExternAccount("externzh,u2,-", 0, in), 1);
  EXPECT_EQ(g_ExternAccount.field1, "u2");
  EXPECT_EQ(g_ExternAccount.field2, "from stdin");
  // "@file": only a private file of the user.
  struct FileCase {
    // Any permission for group or others refuses the file: 0640 fails on the group's read bit,
    // 0606 on the others' bits alone. The mode returns to 0600 after each round because the next
    // one rewrites the same file, which 0400 could prevent.
    mode_t mode;
    int taken;
  } files[] = {{0600, 1}, {0400, 1}, {0640, 0}, {0644, 0}, {0606, 0}};
  for (const FileCase& f : files) {
    SCOPED_TRACE(f.mode);
    WriteHome("secret.txt", "filepass\nrest\n");
    const std::string path = m_root + "secret.txt";
    ASSERT_EQ(::chmod(path.c_str(), f.mode), 0);
    EXPECT_EQ(TakeExternAccount("externzh,u3,@" + path, 0, none), f.taken);
    // The refused 0640 round follows an accepted one, so the empty value also proves that a
    // refusal clears the password taken before.
    EXPECT_EQ(g_ExternAccount.field2, f.taken ? "filepass" : "");
    ::chmod(path.c_str(), 0600);
  }
  EXPECT_EQ(TakeExternAccount("externzh,u3,@" + m_root + "missing.txt", 0, none), 0);
}

TEST_F(L2LoginTest, OnlyTheUserNameIsTrimmed) {
  std::string user = "  name  ";
  // The result is 0 for an acceptable account, 1 for a user name that is blank after trimming and
  // 2 for an empty password. Type 2 needs no account, so empty values pass there.
  EXPECT_EQ(CheckL2Account(1, &user, " p "), 0);
  EXPECT_EQ(user, "name");
  std::string blank = "   ";
  EXPECT_EQ(CheckL2Account(1, &blank, "p"), 1);
  std::string u = "x";
  EXPECT_EQ(CheckL2Account(1, &u, ""), 2);
  std::string any = "";
  EXPECT_EQ(CheckL2Account(2, &any, ""), 0);
}

TEST_F(L2LoginTest, TheDialogRefusesABlankUserAndSavesNothing) {
  const int r = RunDialog([&](CL2SetDlg& d) {
    d.TypeCombo().SetCurSel(1);
    // Selecting an entry from code sends no change notification, so the test sends it by hand to
    // make the dialog show or hide the account fields.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CL2SetDlg::IDC_L2_TYPE, CBN_SELCHANGE), 0);
    EXPECT_TRUE(d.UserEdit().IsWindowVisible());
    d.UserEdit().SetText("   ");
    d.PasswordEdit().SetText("pw");
    // The refusal leaves the dialog open for another try, which is why the test has to end it
    // itself with IDCANCEL.
    d.OnOK();
    EXPECT_EQ(boxes, std::vector<std::string>{"请输入用户名"});
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(ReadPrivate("user.ini").find("L2Type"), std::string::npos);
  EXPECT_TRUE(store.secrets.empty());
}

TEST_F(L2LoginTest, ClassicQuotesSaveTheHiddenAccountToo) {
  WriteSavedL2Login("old", "oldpass", 1);
  const int r = RunDialog([&](CL2SetDlg& d) {
    EXPECT_EQ(d.TypeCombo().GetCurSel(), 1);
    EXPECT_EQ(d.UserEdit().GetText(), "old");
    // Type 2 hides the account fields but does not empty them, so OK writes the old user and
    // password back along with the new type.
    d.TypeCombo().SetCurSel(2);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CL2SetDlg::IDC_L2_TYPE, CBN_SELCHANGE), 0);
    EXPECT_FALSE(d.UserEdit().IsWindowVisible());
    EXPECT_FALSE(d.PasswordEdit().IsWindowVisible());
    d.OnOK();
  });
  EXPECT_EQ(r, IDOK);
  std::string user, password;
  int type = -1;
  ReadSavedL2Login(&user, &password, &type);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(user, "old");
  EXPECT_EQ(password, "oldpass");
}

TEST_F(L2LoginTest, MandatoryPremiumFixesTheChoice) {
  g_Level2Options.must = 1;
  RunDialog([&](CL2SetDlg& d) {
    EXPECT_EQ(d.TypeCombo().GetCurSel(), 1);
    EXPECT_FALSE(d.TypeCombo().IsWindowEnabled());
    EXPECT_TRUE(d.UserEdit().IsWindowVisible());
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(L2LoginTest, TheLinksOpenOnlyWebAddresses) {
  struct Case {
    const char* configured;
    bool opened;
  } cases[] = {{"https://reg.example.com/l2?x=1", true}, {"http://info.example.com/", true},
               {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},
               {"ftp://host/x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    // Both links get the same address, so an accepted one is opened twice and a refused one not at
    // all.
    WriteHome("connect.cfg", std::string("[UserHost]\r\nWeb_RegisterURL=") + c.configured +
                                 "\r\nWeb_UserInfoURL=" + c.configured + "\r\n");
    opened.clear();
    RunDialog([&](CL2SetDlg& d) {
      d.SendMessage(UM_L2_SERVICE_LINK, 0, 0);
      d.SendMessage(UM_L2_ACCOUNT_LINK, 0, 0);
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(opened.size(), c.opened ? 2u : 0u);
    for (const std::string& a : opened) EXPECT_EQ(a, NormaliseWebAddress(c.configured));
  }
  // An empty key: the premium-service page.
  WriteHome("connect.cfg", "[UserHost]\r\n");
  // Only the scheme's beginning is checked, so the default page may change without touching this
  // test.
  EXPECT_EQ(L2RegisterAddress().rfind("http", 0), 0u);
}

}  // namespace
