// The road to the frame's web commands: with the sites of connect.cfg [URL]
// on the simulator's web service, 研究报告平台 (the keyboard spirit's "19")
// and the company news open the program's web view (资讯) on the current
// security's page; the user centre, the options page and the exchange
// calendar go to the desktop browser with their addresses. Without the
// sites the commands are greyed.
#include <gtest/gtest.h>

#include <QApplication>
#include <ctime>
#include <string>
#include <vector>

#include "platform/gui/web_view.h"
#include "shell/frame_commands.h"
#include "shell/link_opener.h"
#include "shell/main_frame.h"
#include "shell/web_info_view.h"
#include "tests/support/road_fixture.h"
#include "tests/support/web_server.h"
#include "tools/quote-sim/sim_web.h"

namespace {

using road::RoadTest;

class RoadWebCommandsTest : public RoadTest {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    ASSERT_TRUE(web.Start());
    base = "http://127.0.0.1:" + std::to_string(web.Port());
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    g_OpenWebAddress = nullptr;
  }
  void PrepareInstallation() override {
    std::string cfg = ReadFile("connect.cfg");
    cfg += "\r\n[URL]\r\nReportSite=" + base + "\r\nNewsSite=" + base + "/\r\nUserCenterSite=" + base +
           "\r\nOptionSite=" + base + "\r\nCalendarURL=" + base + "/calendar/?year=#ShortYear#\r\n";
    WriteFile("connect.cfg", cfg);
  }
  CIEBrowserView* WebView() const { return dynamic_cast<CIEBrowserView*>(ActiveView()); }
  int Enabled(UINT id) {
    int en = 0, ck = 0;
    QueryFrameCommandState(*Frame(), id, &en, &ck);
    return en;
  }
  CWebSim web;
  std::string base;
  std::vector<std::string> opened;
};

TEST_F(RoadWebCommandsTest, ResearchReportsAndCompanyNewsOpenInTheProgramsWebView) {
  OpenPageOf("600000");
  ASSERT_FALSE(HasFatalFailure());
  Type("19");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return WebView() != nullptr; })) << "研究报告平台 opened no web view; active " << ActiveKind();
  CIEBrowserView* v = WebView();
  EXPECT_EQ(ActiveKind(), "WebInfo");
  ASSERT_NE(v->Browser(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return v->Browser()->Title() == "研究报告 600000"; }))
      << "title " << v->Browser()->Title() << ", address " << v->Browser()->Url();
  EXPECT_EQ(v->Browser()->Url(), base + "/view.aspx?gpdm=600000");
  // Esc goes back to the chart page; there another security, and the company
  // news of the chart's forum icon: the same view, the news page.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "600000"; })) << "Esc left " << ActiveKind();
  Type("000001");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "000001"; })) << ActiveCode();
  Then([&] { Frame()->PostMessage(WM_COMMAND, 33622, 0); });
  ASSERT_TRUE(WaitFor([&] { return WebView() != nullptr && WebView()->Browser()->Title() == "公司新闻 000001"; }))
      << "the company news did not open; active " << ActiveKind();
  EXPECT_EQ(WebView()->Browser()->Url(), base + "/web/list.aspx?code=000001");
  EXPECT_TRUE(opened.empty()) << opened.front();
  std::vector<std::string> asked;
  for (const std::string& r : web.Requests())
    if (r != "/favicon.ico") asked.push_back(r);   // the engine asks for the site's icon on its own
  EXPECT_EQ(asked, (std::vector<std::string>{"/view.aspx?gpdm=600000", "/web/list.aspx?code=000001"}));
}

TEST_F(RoadWebCommandsTest, UserCentreOptionsAndCalendarGoToTheDesktopBrowser) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  for (UINT id : {5326u, 9299u, 34391u}) EXPECT_EQ(Enabled(id), 1) << id;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char yy[8];
  std::snprintf(yy, sizeof yy, "%02d", local.tm_year % 100);
  Then([&] {
    Frame()->PostMessage(WM_COMMAND, 5326, 0);
    Frame()->PostMessage(WM_COMMAND, 9299, 0);
    Frame()->PostMessage(WM_COMMAND, 34391, 0);
  });
  ASSERT_TRUE(WaitFor([&] { return opened.size() >= 3; })) << opened.size();
  EXPECT_EQ(opened, (std::vector<std::string>{NormaliseWebAddress(base + "/usercenter/login.aspx"),
                                              NormaliseWebAddress(base + "/ggqh/"),
                                              NormaliseWebAddress(base + "/calendar/?year=" + yy)}));
}

// The installation of the other road tests has no sites: the commands are greyed.
class RoadWebCommandsUnconfiguredTest : public RoadTest {};

TEST_F(RoadWebCommandsUnconfiguredTest, WithoutTheirSitesTheCommandsAreGreyed) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  for (UINT id : {33621u, 33622u, 5326u, 9299u, 34391u}) {
    int en = 1, ck = 0;
    QueryFrameCommandState(*Frame(), id, &en, &ck);
    EXPECT_EQ(en, 0) << id;
  }
}

// A web page in the program's web view cannot drive the program: its link
// to the link-command host is refused (the view stays on the page), while an
// ordinary link is followed.
class RoadWebViewLinksTest : public RoadTest {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    server.Page("/view.aspx", "Reports", "<a id=\"cmd\" href=\"http://treeid/ZXG\">zxg</a><a id=\"next\" href=\"/next\">next</a>");
    server.Page("/next", "Next", "<p>next</p>");
    RoadTest::SetUp();
  }
  void PrepareInstallation() override {
    WriteFile("connect.cfg", ReadFile("connect.cfg") + "\r\n[URL]\r\nReportSite=" + server.Base() + "\r\n");
  }
  CIEBrowserView* WebView() const { return dynamic_cast<CIEBrowserView*>(ActiveView()); }
  TestWebServer server;
};

TEST_F(RoadWebViewLinksTest, AWebPageCannotRunTheProgramsLinkCommands) {
  OpenPageOf("600000");
  ASSERT_FALSE(HasFatalFailure());
  Type("19");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return WebView() && WebView()->Browser()->Title() == "Reports"; })) << ActiveKind();
  CIEBrowserView* v = WebView();
  v->Browser()->RunScript("document.getElementById('cmd').click();");
  Idle();
  v->Browser()->RunScript("document.getElementById('next').click();");
  ASSERT_TRUE(WaitFor([&] { return v->Browser()->Title() == "Next"; })) << v->Browser()->Title();
  // The command link before it changed nothing: the view is still in front.
  EXPECT_EQ(ActiveKind(), "WebInfo");
  EXPECT_EQ(v->Browser()->Url(), server.Base() + "/next");
}

}  // namespace
