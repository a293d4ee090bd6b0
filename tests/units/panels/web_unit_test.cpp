// The web page unit: the addresses it may show, and against a local HTTP
// server what the engine loaded for a per-stock address as the page's
// security changes, and a fixed address that stays. Offscreen.
#include "units/panels/web_unit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "controls/input_path_dlg.h"
#include "platform/gui/dialog.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "platform/gui/web_view.h"
#include "platform/gui/window.h"
#include "tests/support/sample_market.h"
#include "tests/support/web_server.h"

namespace fs = std::filesystem;

namespace {

// A nested event loop runs until the timer quits it, so queued events, timers and sockets of this
// thread are served while the test waits. A plain sleep would hold them up.
void Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The condition is tested before the clock, so one that already holds returns true without pumping
// at all. Otherwise it is tried again after each 20 ms of events, and false comes back once more
// than ms have passed, which the callers turn into a failed assertion.
template <typename F>
bool WaitUntil(F cond, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    Pump(20);
  }
  return true;
}

class WebAddressTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("kivw-web-" + std::to_string(::getpid()));
    fs::create_directories(root / "home" / "pages");
    fs::create_directories(root / "user");
    fs::create_directories(root / "other");
    g_HomePath = (root / "home").string() + "/";
    g_PrivatePath = (root / "user").string() + "/";
  }
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing out of the teardown.
    // remove_all deletes a symbolic link itself and does not follow it.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string File(const fs::path& p) { return "file://" + p.string(); }
  fs::path root;
};

TEST_F(WebAddressTest, OnlyWebAddressesAndLocalPagesOfTheProgramAndUserFolders) {
  // By its text home/out/z.htm lies below the home folder, but it resolves to other/z.htm, so
  // comparing the text alone would let it through. Only folders are created here, no pages: the
  // allowed file cases must therefore pass for files that do not exist. homeless.htm begins with
  // the letters of the home folder without lying in it.
  fs::create_symlink(root / "other", root / "home" / "out");
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {
      {"http://example.com/a", true},
      {"https://example.com:8443/a?b=1", true},
      {"HTTPS://Example.com/", true},
      {"about:blank", true},
      {File(root / "home" / "kivwebbk.htm"), true},
      {File(root / "home" / "pages" / "x.htm"), true},
      {File(root / "user" / "y.htm"), true},
      {File(root / "other" / "z.htm"), false},
      {File(root / "home" / ".." / "other" / "z.htm"), false},
      {File(root / "home" / "out" / "z.htm"), false},   // a link out of the folder
      {File(root / "homeless.htm"), false},
      {"file:///etc/passwd", false},
      {"file://server/share/a.htm", false},
      {"http:///nohost", false},
      {"https://user:pw@example.com/", false},
      {"ftp://example.com/a", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"about:config", false},
      {"", false},
      {"example.com/a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebUnitAddressAllowed(c.url), c.allowed) << c.url;
}

class WebUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, so it must not depend on
    // anything set up below this line.
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    ASSERT_TRUE(server.Listening());
    server.Page("/q/000001.html", "Q 000001", "<p>one</p>");
    server.Page("/q/600000.html", "Q 600000", "<p>two</p>");
    server.Page("/fixed", "Fixed", "<p>fixed</p>");
    g_WebUnitExpandUrl = nullptr;   // the default: code and market only
    host.resize(600, 400);
    host.show();
    // This must come before Make, which gets its unit through the registered creator.
    RegisterWebUnit();
  }
  void TearDown() override {
    RegisterUnitCreator(WEB_UNIT, nullptr);
    PageServices().setWebUnitUrl = nullptr;
    PageServices().getWebUnitUrl = nullptr;
  }
  std::unique_ptr<CUnit> Make(int inLayout) {
    unit_create_info info;
    info.owner = &host;
    info.unitType = WEB_UNIT;
    info.inLayout = inLayout;
    return std::unique_ptr<CUnit>(CreateUnitOfType(WEB_UNIT, &info, nullptr));
  }
  // The number is cut to 16 bits before it is widened, so a negative one would not spread its sign
  // over the whole WPARAM. The tests send a size or a paint afterwards, before they look at the
  // browser.
  void SetStock(CUnit* u, const char* code, int m) {
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)market.Number(code, m), 0);
  }
  kvtest::SampleMarket market;
  TestWebServer server;
  CWnd host;
};

TEST_F(WebUnitTest, APerStockAddressFollowsThePagesSecurity) {
  std::unique_ptr<CUnit> u = Make(1);
  auto* web = dynamic_cast<CWebUnit*>(u.get());
  ASSERT_NE(web, nullptr);
  // The six x stand for the security's code: with 600000 the server is asked for /q/600000.html.
  PageServices().setWebUnitUrl(u.get(), (server.Base() + "/q/xxxxxx.html").c_str(), 0);
  EXPECT_EQ(web->PerStock(), 1);
  // No security yet: a size makes no browser.
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 300));
  EXPECT_EQ(web->Created(), 0);
  EXPECT_EQ(web->Browser(), nullptr);
  SetStock(u.get(), "000001", 0);
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 300));
  ASSERT_EQ(web->Created(), 1);
  ASSERT_NE(web->Browser(), nullptr);
  // The browser sits below the address band of a custom layout.
  EXPECT_EQ(web->Browser()->y(), 16);
  // The 300 pixels of the unit less the band of 16.
  EXPECT_EQ(web->Browser()->height(), 284);
  // The title can arrive while the page is still loading, so both are waited for.
  ASSERT_TRUE(WaitUntil([&] { return web->Browser()->Title() == "Q 000001" && !web->Browser()->Loading(); }));
  EXPECT_EQ(web->BandText(), "Q 000001");   // the band above the page names it
  u->ProcessMsg(WM_PAINT, 1, 0);
  EXPECT_EQ(web->LastStock(), market.Number("000001", 0));
  SetStock(u.get(), "600000", 1);
  u->ProcessMsg(WM_PAINT, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return web->Browser()->Title() == "Q 600000"; }));
  EXPECT_EQ(web->Browser()->Url(), server.Base() + "/q/600000.html");
  u->ProcessMsg(WM_PAINT, 1, 0);   // the same security: not loaded again
  Pump(200);
  const std::vector<std::string> asked = server.Requests();
  // A second load would show the same title, so only the server's list of requests can tell. The
  // pump before it gives an unwanted request time to arrive.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/q/600000.html"), 1);
  // The address button: another address, entered with blanks around it.
  ASSERT_NE(web->ButtonHost(), nullptr);
  EXPECT_EQ(web->ButtonHost()->y(), 0);
  std::string caption, preset;
  // The hook fills in and closes the modal dialog, which would otherwise wait for a user. The cast
  // to a reference throws if a different dialog opens.
  CModalDialogHook hook([&](CDialog& d) {
    auto& dlg = dynamic_cast<CInputPathDlg&>(d);
    caption = dlg.GetWindowText();
    preset = dlg.PathEdit().GetWindowText();
    dlg.PathEdit().SetWindowText("  " + server.Base() + "/fixed \t");
    dlg.OnOK();
  });
  web->ButtonHost()->SendMessage(WM_COMMAND, kWebUrlButtonId, 0);
  EXPECT_EQ(caption, "输入文件路径或网址");
  // The dialog offers the address with its placeholder, not the one filled in for 600000.
  EXPECT_EQ(preset, server.Base() + "/q/xxxxxx.html");
  EXPECT_EQ(web->GetUrl(), server.Base() + "/fixed");
  EXPECT_EQ(web->PerStock(), 0);
  ASSERT_TRUE(WaitUntil([&] { return web->Browser()->Title() == "Fixed"; }));
  // The layout page passes the same command on to its active web unit.
  int dialogs = 0;
  // The first hook is still alive here; the count of 1 shows that this newer one got the dialog.
  CModalDialogHook again([&](CDialog& d) {
    ++dialogs;
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(u->ProcessMsg(WM_COMMAND, kWebUrlButtonId, 0), 0);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(web->GetUrl(), server.Base() + "/fixed");
}

TEST_F(WebUnitTest, AFixedAddressStaysWhenTheSecurityChanges) {
  std::unique_ptr<CUnit> u = Make(0);
  auto* web = dynamic_cast<CWebUnit*>(u.get());
  ASSERT_NE(web, nullptr);
  web->SetUrl(server.Base() + "/fixed", 0, 0);
  EXPECT_EQ(web->PerStock(), 0);
  SetStock(u.get(), "000001", 0);
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(300, 200));
  ASSERT_NE(web->Browser(), nullptr);
  EXPECT_EQ(web->Browser()->y(), 0);   // the standard page: the whole unit
  ASSERT_TRUE(WaitUntil([&] { return web->Browser()->Title() == "Fixed" && !web->Browser()->Loading(); }));
  SetStock(u.get(), "600000", 1);
  u->ProcessMsg(WM_PAINT, 1, 0);
  Pump(200);
  const std::vector<std::string> asked = server.Requests();
  // Neither the new security nor the paint asked for the page again.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/fixed"), 1);
  // A refused address leaves the page as it is.
  web->SetUrl("file:///etc/passwd", 1, 0);
  Pump(200);
  EXPECT_EQ(web->Browser()->Url(), server.Base() + "/fixed");
}

// The application of this binary, made after the engine's settings.
class WebAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // Qt picks its platform plugin when the application is constructed, so the variable must be
    // set before that. A value from outside is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    // QApplication keeps references to argc and argv, so they are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "kivw_web_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  // Deleted here, after the last test, the application is gone before static objects are
  // destroyed.
  void TearDown() override {
    delete app;
    app = nullptr;
  }
  QApplication* app = nullptr;
};
// The initializer registers the environment before main runs the tests. GoogleTest owns the object
// and deletes it, so nothing here may.
const auto* const g_webEnv = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

}  // namespace
