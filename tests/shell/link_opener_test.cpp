// Links: which addresses are opened and how, the password hosts, the address
// templates with every placeholder, the link commands and their origins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/view_switch.h"
#include "frame_test_util.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "libs/brenlo/base64.h"
#include "libs/brenlo/md5.h"
#include "shell/doc_templates.h"
#include "shell/link_opener.h"
#include "shell/outside_modules.h"

namespace {

using namespace kvframe;

// The global opener hook is replaced by one that only records, so the tests compare addresses in
// `opened` and no browser starts. Link settings, the Wendal module, terminal mode and the view
// list are process-wide, so both ends of the fixture put them back.
class LinkTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    g_LinkSettings = link_settings();
    // Returning true counts as a successful opening, so the calls under test report 1 whenever an
    // address gets this far.
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and must be gone before the fixture is.
    g_OpenWebAddress = nullptr;
    g_LinkSettings = link_settings();
    g_Wendal = wendal_module();
    g_TerminalMode = 0;
    for (const char* n : {"Grid", "HomePage"}) SetViewFactory(n, nullptr);
    frame.reset();
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    // g_Views holds plain pointers into this vector, so the list is emptied first and the views
    // are destroyed after it.
    views.clear();
    FrameTest::TearDown();
  }
  // Registers a fake view under the given kind. The fixture keeps ownership, so the returned
  // pointer stays good until TearDown.
  FakeView* Open(const char* kind) {
    views.push_back(std::make_unique<FakeView>(std::set<std::string>{kind}));
    g_Views.Add(kind, views.back().get());
    return views.back().get();
  }
  std::vector<std::string> opened;
  std::vector<std::unique_ptr<FakeView>> views;
};

// The link of the server-information answer: opened only with its flag and
// only as a web address of the opener's rules; never a link command.
TEST_F(LinkTest, TheServersLinkFollowsTheAddressRules) {
  struct row {
    int flag;
    std::string link;     // as it comes in the answer's 70 bytes (GBK)
    const char* opened;   // "" refused
  };
  // Scheme and host come out in lower case while path and query are kept. In the last row two GBK
  // characters become six UTF-8 bytes, each written as a percent escape.
  const row rows[] = {
      {1, "http://news.example.com/today", "http://news.example.com/today"},
      {1, "HTTPS://Example.com/a?b=1", "https://example.com/a?b=1"},
      {0, "http://news.example.com/today", ""},
      {1, "file:///etc/passwd", ""},
      {1, "javascript:alert(1)", ""},
      {1, "http://user:pw@example.com/", ""},
      {1, "http://example.com/\x01x", ""},
      {1, "http://example.com/\r\n--arg", ""},
      {1, "http://", ""},
      {1, "-oProxyCommand=evil", ""},
      {1, "http://treeid/33308", ""},
      {1, "", ""},
      {1, Utf8ToGbk("http://example.com/资讯"), "http://example.com/%E8%B5%84%E8%AE%AF"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.link);
    opened.clear();
    char field[71] = {};
    // At most 70 bytes are copied into 71 zeroed ones, so a terminator remains however long the
    // link is.
    std::memcpy(field, r.link.data(), std::min(r.link.size(), sizeof field - 1));
    const int taken = OpenServerLink(r.flag, field, sizeof field);
    if (*r.opened) {
      EXPECT_EQ(1, taken);
      ASSERT_EQ(1u, opened.size());
      EXPECT_EQ(r.opened, opened[0]);
    } else {
      EXPECT_EQ(0, taken);
      EXPECT_TRUE(opened.empty());
    }
  }
  // A link that fills the whole field without a terminating byte is cut there.
  char full[70];
  // Seven bytes of scheme and 63 letters fill all 70 bytes with no zero at the end. The opener has
  // to stop at the size it is given, which the length of 70 below confirms.
  std::memset(full, 'a', sizeof full);
  std::memcpy(full, "http://", 7);
  opened.clear();
  EXPECT_EQ(1, OpenServerLink(1, full, sizeof full));
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(70u, opened[0].size());
}

// At login the server's link is not opened: it is kept and offered, and
// opened only on 是; an address is offered once per run; a link the rules
// refuse is not even offered.
TEST_F(LinkTest, TheServersLinkAtLoginIsOfferedAndOpenedOnlyOnYes) {
  struct row {
    int flag;
    const char* link;
    int answer;           // the user's answer to the offer
    const char* offered;  // "" not offered
    bool opened;
  };
  // The order of the rows matters: the second repeats the address of the first and is expected not
  // to be offered, although its answer would be yes. That memory outlives the clearing of
  // g_ServerLinkOffer in each round.
  const row rows[] = {
      {1, "http://news.example.com/a", IDNO, "http://news.example.com/a", false},
      {1, "http://news.example.com/a", IDYES, "", false},   // offered already in this run
      {1, "HTTP://News.Example.com/b", IDYES, "http://news.example.com/b", true},
      {1, "http://news.example.com/c", 0, "http://news.example.com/c", false},   // the box's default: 否
      {0, "http://news.example.com/d", IDYES, "", false},
      {1, "file:///etc/passwd", IDYES, "", false},
      {1, "http://treeid/33308", IDYES, "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.link);
    opened.clear();
    boxes.clear();
    boxAnswer = r.answer;
    g_ServerLinkOffer.clear();
    char field[71] = {};
    std::strncpy(field, r.link, sizeof field - 1);
    // The result is 1 only if an offer was stored; nothing may be opened at this point, whatever
    // the answer will be.
    EXPECT_EQ(*r.offered ? 1 : 0, KeepServerLink(r.flag, field, sizeof field));
    EXPECT_TRUE(opened.empty()) << "opened without asking";
    EXPECT_EQ(r.offered, g_ServerLinkOffer);
    // Asking uses up the stored offer whatever the answer. With no offer it shows no box and
    // returns 0.
    EXPECT_EQ(r.opened ? 1 : 0, AskServerLink(nullptr));
    if (*r.offered) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_NE(std::string::npos, boxes[0].find(r.offered)) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(r.opened ? 1u : 0u, opened.size());
    if (r.opened) EXPECT_EQ(r.offered, opened[0]);
    EXPECT_TRUE(g_ServerLinkOffer.empty()) << "the offer was not used up";
  }
  boxAnswer = 0;
}

// Unlike a refused server link, which stays silent, an address refused here is reported in one
// message box.
TEST_F(LinkTest, OnlyHttpAndHttpsAddressesAreOpened) {
  struct row {
    const char* link;
    const char* opened;   // "" refused
  };
  // A percent escape already in the address is passed on as it is, not escaped a second time. A
  // space or line break inside the address refuses it as a whole instead of being repaired.
  const row rows[] = {
      {"https://example.com/a?q=1", "https://example.com/a?q=1"},
      {"HTTP://Example.COM/x", "http://example.com/x"},
      {"http://example.com/%E4%B8%AD", "http://example.com/%E4%B8%AD"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"ftp://example.com/", ""},
      {"www.example.com", ""},
      {"C:\\kivw\\tool.exe", ""},
      {"-oProxyCommand=evil", ""},
      {"http://", ""},
      {"http://example.com/a b", ""},
      {"http://user:pw@example.com/", ""},
      {"http://example.com/\n--arg", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.link);
    opened.clear();
    boxes.clear();
    const int taken = OpenLink(nullptr, r.link, 0);
    if (*r.opened) {
      EXPECT_EQ(1, taken);
      ASSERT_EQ(1u, opened.size());
      EXPECT_EQ(r.opened, opened[0]);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(0, taken);
      EXPECT_TRUE(opened.empty());
      ASSERT_EQ(1u, boxes.size());
      EXPECT_NE(std::string::npos, boxes[0].find("There is no application associated"));
    }
  }
}

TEST_F(LinkTest, TheDesktopOpenerGetsTheAddressAsOneArgument) {
  // Without the hook OpenLink goes on to the process launcher, which is the path this test needs.
  g_OpenWebAddress = nullptr;
  // Static because the launcher lambda captures nothing and can still reach it.
  static std::vector<std::string> argv;
  SetProcessLauncher([](const std::vector<std::string>& a, const std::string&) -> long {
    argv = a;
    return 42;
  });
  EXPECT_EQ(1, OpenLink(nullptr, "https://example.com/?a=1&b=2;rm", 0));
  SetProcessLauncher(nullptr);
  // The & and ; stay inside the second argument. Splitting the address or passing it through a
  // shell command line would break this comparison.
  const std::vector<std::string> expected = {"xdg-open", "https://example.com/?a=1&b=2;rm"};
  EXPECT_EQ(expected, argv);
}

// The help before the main window exists (the login window's 帮助): the
// installation's HTML help goes to the desktop; it was told missing, the
// compiled help named. A help page nothing can show is told so.
TEST_F(LinkTest, TheHtmlHelpWithoutTheMainWindowGoesToTheDesktop) {
  static std::vector<std::vector<std::string>> started;
  static bool fail = false;
  // Static variables survive a repeated run of the test in one process, so both are set afresh
  // here.
  started.clear();
  fail = false;
  SetProcessLauncher([](const std::vector<std::string>& a, const std::string&) -> long {
    started.push_back(a);
    // A launcher result of -1 means the program could not be started; 42 stands for a started
    // process.
    return fail ? -1 : 42;
  });
  WriteHome("help/index.html", "<html><title>帮助说明书</title></html>");
  // The desktop route is taken only while there is no main window, so this is a precondition of
  // the test.
  ASSERT_EQ(nullptr, g_MainFrame);
  EXPECT_EQ(1, OpenHelp(nullptr, ""));
  ASSERT_EQ(1u, started.size());
  EXPECT_EQ(m_root + "help/index.html", started[0].back());
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  // The same call now meets a failing launcher: it has to return 0 and name the full path of the
  // page in a box.
  fail = true;
  EXPECT_EQ(0, OpenHelp(nullptr, ""));
  SetProcessLauncher(nullptr);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("无法打开帮助文件")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find(m_root + "help/index.html")) << boxes[0];
}

// Even an address that passes the rules is refused here: the call returns 0, shows one message and
// leaves the opener untouched.
TEST_F(LinkTest, TerminalModeRefusesOutsideLinks) {
  g_TerminalMode = 1;
  EXPECT_EQ(0, OpenLink(nullptr, "https://example.com/", 0));
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("此功能使用被限制!", boxes[0]);
}

TEST_F(LinkTest, ProgramViewLinksGoToTheOwner) {
  RecorderWnd owner;
  // With 1 as the last argument the link is handed over, not opened: the address is left in
  // g_LinkUrl and the owner window gets message 6400 once.
  EXPECT_EQ(1, OpenLink(owner.GetSafeHwnd(), "https://example.com/p", 1));
  EXPECT_EQ(1, owner.Count(6400));
  EXPECT_EQ("https://example.com/p", g_LinkUrl);
  EXPECT_TRUE(opened.empty());
}

// ---- templates ----

url_template_values Values() {
  url_template_values v;
  v.userName = "zhang";
  v.password = "s3cret";
  v.homePath = "C:\\kivw\\";
  v.privatePath = "C:\\kivw\\T0002\\";
  v.darkBackground = true;
  v.hasSecurity = true;
  v.code = "000001";
  v.market = 0;
  // The empty middle entry checks that a gap keeps its place in the joined list.
  v.favouriteCodes = {"600000", "", "000002"};
  v.cachedAccount = "12345678";
  v.branch = 7;
  v.accountType = 3;
  v.tradeCache = {"r1", "r2"};
  return v;
}

TEST_F(LinkTest, EveryPlaceholderIsFilled) {
  struct row {
    const char* in;
    const char* out;
  };
  // Worked from Values(): the dark background gives 0, market 0 gives sz, and the favourites join
  // to 600000,,000002. Branch 7 is padded to 0007, while account type 3 stays one digit although
  // its placeholder has three characters.
  const row rows[] = {
      {"http://h/?u=kiv_username", "http://h/?u=zhang"},
      {"http://h/?p=kiv_password", "http://h/?p="},   // no password host
      {"http://h/?m=kiv_md5password", "http://h/?m="},
      {"http://h/##homepath##|##privatepath##", "http://h/C:\\kivw\\|C:\\kivw\\T0002\\"},
      {"http://h/?bk=##kivbk##", "http://h/?bk=0"},
      {"http://h/?c=xxxxxx&m=!!", "http://h/?c=000001&m=sz"},
      {"http://h/?z=zzzzzz", "http://h/?z=600000,,000002"},
      {"http://h/?y=yyyyyy", "http://h/?y=r1,r2"},
      {"http://h/?a=@@@@@@@@&b=$$$$&t=###", "http://h/?a=12345678&b=0007&t=3"},
      {"http://h/plain", "http://h/plain"},
  };
  for (const row& r : rows) {
    std::string url = r.in;
    // The result is true for the address without placeholders as well, so it does not tell whether
    // anything was replaced.
    ASSERT_TRUE(ExpandUrlTemplate(url, Values()));
    EXPECT_EQ(r.out, url) << r.in;
  }
  url_template_values ext = Values();
  ext.market = 27;
  std::string url = "http://h/!!";
  ExpandUrlTemplate(url, ext);
  EXPECT_EQ("http://h/!!", url);   // an extended market keeps it
  url_template_values none = Values();
  // Without a security the code placeholder stays in the address as written; it is not blanked.
  none.hasSecurity = false;
  url = "http://h/xxxxxx";
  ExpandUrlTemplate(url, none);
  EXPECT_EQ("http://h/xxxxxx", url);
}

// The values themselves contain placeholder texts. Replacing one placeholder after another over
// the whole string would turn the account's $$$$ into 0007 and expand the user name; only the
// address's own xxxxxx may become 000001.
TEST_F(LinkTest, FilledInValuesAreNeverExpandedAgain) {
  url_template_values v = Values();
  v.userName = "xxxxxx##homepath##kiv_password";
  v.cachedAccount = "$$$$";
  std::string url = "http://h/?u=kiv_username&a=@@@@@@@@&c=xxxxxx";
  ASSERT_TRUE(ExpandUrlTemplate(url, v));
  EXPECT_EQ("http://h/?u=xxxxxx##homepath##kiv_password&a=$$$$&c=000001", url);
}

TEST_F(LinkTest, PasswordsGoOnlyToHttpsOnAPasswordHost) {
  // The list has to be set before expanding. TearDown puts the default settings back.
  g_LinkSettings.passwordHosts = {"bank.example.com"};
  struct row {
    const char* in;
    const char* out;
  };
  // The host is compared as a whole, ignoring case and port. The listed name as the front of a
  // longer host, in the path or in the query does not count, and plain http does not qualify. In
  // those rows the placeholder is replaced by nothing.
  const row rows[] = {
      {"https://bank.example.com/l?p=kiv_password", "https://bank.example.com/l?p=s3cret"},
      {"https://BANK.example.com:8443/l?p=kiv_password", "https://BANK.example.com:8443/l?p=s3cret"},
      {"http://bank.example.com/l?p=kiv_password", "http://bank.example.com/l?p="},
      {"https://bank.example.com.evil.net/l?p=kiv_password", "https://bank.example.com.evil.net/l?p="},
      {"https://evil.net/bank.example.com?p=kiv_password", "https://evil.net/bank.example.com?p="},
      {"https://evil.net?bank.example.com/p=kiv_password", "https://evil.net?bank.example.com/p="},
  };
  for (const row& r : rows) {
    std::string url = r.in;
    ExpandUrlTemplate(url, Values());
    EXPECT_EQ(r.out, url) << r.in;
  }
  // Both forms: the digest for the first, the second stays as written.
  std::string url = "https://bank.example.com/?m=kiv_md5password&p=kiv_password";
  ExpandUrlTemplate(url, Values());
  EXPECT_EQ("https://bank.example.com/?m=" + MD5_String("s3cret") + "&p=kiv_password", url);
}

TEST_F(LinkTest, BrokerTokensUseTheirSettings) {
  std::string url = "http://h/?t=kiv_mabecode";
  ASSERT_TRUE(ExpandUrlTemplate(url, Values()));
  // The token holds the cached account and zeros; the branch 7 of Values() does not appear in it.
  // These 20 bytes give at most 28 Base64 characters, so the cut at 32 takes nothing away here.
  const std::string plain = "12345678|0000|000000";
  EXPECT_EQ("http://h/?t=" + Base64Encode(plain.data(), plain.size()).substr(0, 32), url);
  url_template_values empty = Values();
  // With no cached account the second token consists of the configured prefix and twelve zeros, 16
  // characters in all.
  empty.cachedAccount.clear();
  url = "http://h/?t=kiv_rimocode";
  g_LinkSettings.rimoPrefix = "9876";
  ASSERT_TRUE(ExpandUrlTemplate(url, empty));
  const std::string rimo = "9876000000000000";
  EXPECT_EQ("http://h/?t=" + Base64Encode(rimo.data(), rimo.size()).substr(0, 32), url);
}

TEST_F(LinkTest, TheAccountPlaceholderFollowsTheTradingSwitch) {
  url_template_values v = Values();
  // With the switch on, the placeholder takes the trading account. Before the trading login it
  // becomes empty and does not fall back to the cached 12345678.
  v.tradeAccountSwitch = true;
  v.tradeAccount = "T9";
  std::string url = "http://h/@@@@@@@@";
  ExpandUrlTemplate(url, v);
  EXPECT_EQ("http://h/", url);   // no trading login
  v.tradeLoggedIn = true;
  url = "http://h/@@@@@@@@";
  ExpandUrlTemplate(url, v);
  EXPECT_EQ("http://h/T9", url);
}

TEST_F(LinkTest, Escapes) {
  // Each input byte can grow to three characters, so the nine bytes below need at most 28 with the
  // terminator.
  char out[64];
  ASSERT_EQ(1, UrlEscape("a b.c/=%\xE9", out));
  EXPECT_STREQ("a+b%2ec%2f%3d%25%e9", out);
  EXPECT_EQ(0, UrlEscape(nullptr, out));
  // The two encoders differ and cannot be exchanged: UrlEscape writes a space as + and uses
  // lower-case hex digits, this one writes %20 and upper-case digits.
  CUrlEncoder e;
  EXPECT_EQ("a%20b%E9%7E%26x", e.UrlEncode("a b\xE9~&x"));
  char s[4] = {};
  ScrambleText("ab1", s);
  // The loop covers all four bytes, and zero lies outside the range. Three input characters must
  // therefore fill the whole array, and the result has no terminator.
  for (char c : s) EXPECT_TRUE(c >= '<' && c <= '}');
}

// ---- link commands ----

TEST_F(LinkTest, LinkCommandsMatchTheirNamesInAnyCase) {
  CreateFrame();
  FakeView* com = Open("Com");
  FakeView* grid = Open("Grid");
  SetViewFactory("Grid", [] { return nullptr; });
  // All three spellings, with and without www and in either case, have to reach the Com view as
  // command 102.
  for (const char* link : {"http://treeid/F3", "http://www.treeid/f3", "HTTP://TREEID/F3"}) OpenLink(nullptr, link, 0);
  int n = 0;
  for (const Received& r : com->got) n += r.message == UM_VIEW_COMMAND && r.wParam == 102;
  EXPECT_EQ(3, n);
  DispatchLinkCommand("ZXG");
  DispatchLinkCommand("ZXGX");   // a name with a further character matches no row
  n = 0;
  // Only view commands are counted, since a view may receive other messages too.
  for (const Received& r : grid->got) n += r.message == UM_VIEW_COMMAND;
  EXPECT_EQ(1, n);
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkTest, PagesOfAnotherOriginCannotRunLinkCommands) {
  CreateFrame();
  FakeView* grid = Open("Grid");
  // The second member says that the user acted. It is true here, so the origin alone is the reason
  // for the refusals below.
  const link_source web{LINK_FROM_WEB_PAGE, true};
  EXPECT_EQ(0, OpenLink(nullptr, "http://treeid/ZXG", 0, web));
  // A bare command name that is no address at all is refused in the same way.
  EXPECT_EQ(0, OpenLink(nullptr, "qeinfo", 0, web));
  DispatchLinkCommand("ZXG", web);
  EXPECT_TRUE(grid->got.empty());
  // Web addresses still open.
  EXPECT_EQ(1, OpenLink(nullptr, "https://example.com/", 0, web));
  EXPECT_EQ(1u, opened.size());
}

// Answers 1 to every status query, which lets the trading commands through in the test below.
int TradeStatus(int, int, int) { return 1; }
// A global, because the module takes a plain function pointer that cannot capture the test.
std::vector<int> g_dialogs;
void* GetDlg(int kind) {
  g_dialogs.push_back(kind);
  return nullptr;
}

TEST_F(LinkTest, TradingCommandsNeedAUserAction) {
  CreateFrame();
  g_Wendal.TC_GetDlg = &GetDlg;
  g_Wendal.TC_GetJyStatus = &TradeStatus;
  g_dialogs.clear();
  // The same command from the same local page does nothing without the user action and opens its
  // dialog with it.
  DispatchLinkCommand("FEEDBACK", link_source{LINK_FROM_LOCAL_PAGE, false});
  EXPECT_TRUE(g_dialogs.empty());
  DispatchLinkCommand("FEEDBACK", link_source{LINK_FROM_LOCAL_PAGE, true});
  // A call without a source counts as permitted. The list below then shows kind 8 for FEEDBACK and
  // 6 for leaveword, in the order of the calls.
  DispatchLinkCommand("leaveword");
  EXPECT_EQ((std::vector<int>{8, 6}), g_dialogs);
  // Without a status function there is no trading login to confirm, so the command ends in a
  // message. One box in total also shows that the earlier commands raised none.
  g_Wendal.TC_GetJyStatus = nullptr;
  DispatchLinkCommand("LEAVEWORD");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("交易未登录，无法取留言信息!", boxes[0]);
}

TEST_F(LinkTest, NewsFunctionsGoToTheNewsView) {
  CreateFrame();
  FakeView* news = Open("Cjzx");
  DispatchLinkCommand("info_5_3_7");
  DispatchLinkCommand("info_3");
  DispatchLinkCommand("info_x_1_2");
  std::vector<WPARAM> got;
  for (const Received& r : news->got)
    if (r.message == 6403) got.push_back(r.wParam);
  // The wParam is the first number plus a hundred times the second: info_5_3_7 gives 5 + 300 =
  // 305. A missing second number adds nothing, a part that is not a number counts as 0, and the
  // third number does not show here.
  EXPECT_EQ((std::vector<WPARAM>{305, 3, 100}), got);
}

}  // namespace
