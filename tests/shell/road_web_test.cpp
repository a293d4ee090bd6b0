// The road to a web page inside the terminal: with the web-window mode of
// the financial video configured, 资讯/财经视频 opens the web page window,
// which shows the configured page of a local HTTP server and follows its
// link.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/web_view.h"
#include "shell/web_page_dlg.h"
#include "tests/support/road_fixture.h"
#include "tests/support/web_server.h"

namespace {

using road::RoadTest;

class RoadWebTest : public RoadTest {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    server.Page("/video", "Video page", "<a id=\"next\" href=\"/next?x=1\">next</a>");
    server.Page("/next", "Next page", "<p>next</p>");
    RoadTest::SetUp();
  }
  void PrepareInstallation() override {
    std::string cfg = ReadFile("connect.cfg");
    cfg += "\r\n[Video]\r\nVideoFlag=2\r\nWndCx=520\r\nWndCy=380\r\nVideoURL=" + server.Base() + "/video\r\n";
    WriteFile("connect.cfg", cfg);
  }
  static CWebPageDlg* WebWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<CWebPageDlg*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  TestWebServer server;
};

TEST_F(RoadWebTest, TheFinancialVideoMenuOpensTheWebPageWindow) {
  PickFromMenu("资讯", "财经视频");
  ASSERT_TRUE(WaitFor([&] { return WebWindow() != nullptr; })) << "资讯/财经视频 opened no web window";
  CWebPageDlg* w = WebWindow();
  EXPECT_EQ(w->GetWindowText(), "财经视频");
  EXPECT_EQ(w->width(), 520);
  EXPECT_EQ(w->height(), 380);
  ASSERT_NE(w->Browser(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return w->Browser()->Title() == "Video page"; })) << "the page did not load: title " << w->Browser()->Title() << ", address " << w->Browser()->Url()
      << ", loads " << w->Browser()->LoadsFinished() << ", asked " << server.Requests().size();
  w->Browser()->RunScript("document.getElementById('next').click();");
  ASSERT_TRUE(WaitFor([&] { return w->Browser()->Title() == "Next page"; })) << "the link was not followed";
  EXPECT_EQ(w->Browser()->Url(), server.Base() + "/next?x=1");
  // Esc closes it; the frame forgets the window.
  w->activateWindow();
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return WebWindow() == nullptr; })) << "Esc left the web window open";
}

}  // namespace
