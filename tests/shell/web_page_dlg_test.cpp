// The web page window against a local HTTP server: the fixed page at its
// size and title, and the follow mode that shows the active security's
// page and closes itself when the active view is no quote page. Offscreen.
#include "shell/web_page_dlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/gui/gui_init.h"
#include "platform/gui/web_view.h"
#include "shell/frame_messages.h"
#include "shell/web_pages.h"
#include "tests/support/sample_market.h"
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

// The parent: counts the windows that tell it they closed.
class Parent : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_MODELESS_CLOSED) closed.push_back((HWND)wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<HWND> closed;
};

class WebPageDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    ASSERT_TRUE(server.Listening());
    server.Page("/video", "Video", "<p>video</p>");
    server.Page("/q/000001.html", "Q 000001", "<p>one</p>");
    server.Page("/q/600000.html", "Q 600000", "<p>two</p>");
    g_WebIdentityHosts.clear();
    parent.Create("", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr);
  }
  void TearDown() override {
    CWebPageDlg::activeIsQuotePage = nullptr;
    CWebPageDlg::activeSecurity = nullptr;
  }
  kvtest::SampleMarket market;
  TestWebServer server;
  Parent parent;
};

TEST_F(WebPageDlgTest, AFixedPageAtItsSizeWithTheTitleAsCaption) {
  CWebPageDlg dlg(&parent, 0);
  dlg.title = "财经视频";
  dlg.urlTemplate = server.Base() + "/video";
  dlg.cx = 500;
  dlg.cy = 360;
  ASSERT_TRUE(dlg.Open(&parent));
  EXPECT_EQ(dlg.GetWindowText(), "财经视频");
  EXPECT_EQ(dlg.width(), 500);
  EXPECT_EQ(dlg.height(), 360);
  ASSERT_NE(dlg.Browser(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return dlg.Browser()->Title() == "Video"; }));
  RECT c{};
  dlg.GetClientRect(&c);
  EXPECT_EQ(dlg.Browser()->width(), c.right - c.left);   // the browser fills the window
  dlg.MoveWindow(dlg.x(), dlg.y(), 420, 300);
  EXPECT_TRUE(WaitUntil([&] { return dlg.Browser()->width() == dlg.width(); }, 5000));
  dlg.OnCancel();
  ASSERT_TRUE(WaitUntil([&] { return !parent.closed.empty(); }, 5000));
  EXPECT_EQ(parent.closed[0], dlg.GetSafeHwnd());
}

TEST_F(WebPageDlgTest, FollowModeShowsTheActiveSecurityAndClosesOffTheQuotePage) {
  bool quotePage = true;
  int active = market.Number("000001", 0);
  CWebPageDlg::activeIsQuotePage = [&] { return quotePage; };
  CWebPageDlg::activeSecurity = [&] { return active; };
  CWebPageDlg::s_x = 40;
  CWebPageDlg::s_y = 50;
  auto* dlg = new CWebPageDlg(&parent, 1);
  dlg->title = "深度查询";
  dlg->urlTemplate = server.Base() + "/q/xxxxxx.html";
  dlg->stockNo = active;
  ASSERT_TRUE(dlg->Open(&parent));
  EXPECT_EQ(dlg->width(), 620);   // the kept place's defaults
  EXPECT_EQ(dlg->height(), 330);
  ASSERT_TRUE(WaitUntil([&] { return dlg->Browser()->Title() == "Q 000001"; }));
  active = market.Number("600000", 1);
  ASSERT_TRUE(WaitUntil([&] { return dlg->Browser()->Title() == "Q 600000"; }));
  EXPECT_EQ(dlg->Browser()->Url(), server.Base() + "/q/600000.html");
  dlg->MoveWindow(60, 70, 640, 350);
  quotePage = false;
  ASSERT_TRUE(WaitUntil([&] { return !parent.closed.empty(); }, 5000));
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(CWebPageDlg::s_cx, 640);   // the place is kept for the next one
  EXPECT_EQ(CWebPageDlg::s_cy, 350);
  dlg->DestroyWindow();
  delete dlg;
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
    PlatformGuiInit();   // the timers and messages of the windows
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }
  QApplication* app = nullptr;
};
const auto* const g_webEnv = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

}  // namespace
