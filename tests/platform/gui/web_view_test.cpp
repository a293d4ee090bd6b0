// The embedded browser against a local HTTP server: what the engine loaded
// (the title, the address after a link) and the navigation rule that every
// main-frame navigation passes. Offscreen, with the engine's own process.
#include "platform/gui/web_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/web_server.h"

namespace {

void Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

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

class WebViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    ASSERT_TRUE(server.Listening());
    server.Page("/a", "Page A", "<a id=\"l\" href=\"/b?from=a\">to b</a>");
    server.Page("/b", "Page B", "<p>b</p>");
    browser.resize(400, 300);
    browser.show();
  }
  void Click(const char* id) {
    browser.RunScript(std::string("document.getElementById('") + id + "').click();");
  }
  TestWebServer server;
  CWebBrowser2 browser;
};

TEST_F(WebViewTest, LoadsThePageAndFollowsALink) {
  int changes = 0;
  browser.changed = [&] { ++changes; };
  ASSERT_EQ(browser.Navigate(server.Base() + "/a"), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Page A" && browser.LoadsFinished() >= 1; }));
  EXPECT_TRUE(browser.LoadedOk());
  EXPECT_EQ(browser.Progress(), 100);
  EXPECT_GT(changes, 0);
  Click("l");
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Page B"; }));
  EXPECT_EQ(browser.Url(), server.Base() + "/b?from=a");
  const std::vector<std::string> asked = server.Requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/b"), 1);
}

TEST_F(WebViewTest, TheRuleRefusesAddressesAndLinks) {
  std::vector<std::string> asked;
  browser.allowNavigation = [&](const std::string& u) {
    asked.push_back(u);
    return u.find("/b") == std::string::npos;
  };
  EXPECT_EQ(browser.Navigate(server.Base() + "/b"), 0);
  EXPECT_EQ(browser.Navigate(""), 0);
  ASSERT_EQ(browser.Navigate(server.Base() + "/a"), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Page A" && browser.LoadsFinished() >= 1; }));
  Click("l");
  // The link is asked about and refused: the page stays.
  ASSERT_TRUE(WaitUntil([&] { return asked.size() >= 4; }));
  Pump(200);
  EXPECT_EQ(browser.Title(), "Page A");
  EXPECT_EQ(browser.Url(), server.Base() + "/a");
  for (const std::string& r : server.Requests()) EXPECT_NE(r, "/b");
}

// The application of this binary, made after the engine's settings.
class WebAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    static int argc = 1;
    static char name[] = "kivw_web_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }
  QApplication* app = nullptr;
};
const auto* const g_webEnv = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

}  // namespace
