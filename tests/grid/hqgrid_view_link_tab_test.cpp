// The quote view's link tab: last on the top bar when the edition names one,
// absent without; its command 7018 hands the address to the view's link
// opener and leaves the page and its tab as they were. The scheme's colours
// reach the top bar again through ApplyColors.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <string>
#include <vector>

#include "controls/switch_ex.h"
#include "grid/hqgrid_view.h"
#include "net/group_config.h"
#include "platform/core/gbk.h"
#include "platform/gui/ui_dispatcher.h"
#include "common/state/look_settings.h"
#include "tests/support/sample_market.h"

namespace {

// Several rounds are run so that a message posted while another is being handled is delivered too.
void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class LinkTab : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  std::vector<std::pair<HWND, std::string>> opened;
  void SetUp() override {
    InstallQtDispatcher();
    ClearGroupConfig();
    // Stands in for the real opener and records the calls, so no browser starts. It captures the
    // fixture, so TearDown has to take it out before the fixture goes away.
    g_GridOpenLink = [this](HWND owner, const std::string& url) {
      opened.emplace_back(owner, url);
      return 1;
    };
  }
  void TearDown() override {
    view.reset();
    g_GridLinkTab = grid_link_tab{};
    g_GridOpenLink = nullptr;
    ClearGroupConfig();
  }
  // Call it after g_GridLinkTab and the group configuration are set, since the tabs are expected
  // as soon as the view is up. It may be called repeatedly; the new view then replaces the earlier
  // one.
  void Open() {
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    view->Grid()->SwitchList(-1, 6, 0, 0, 0);
    PumpPosted();
  }
};

TEST_F(LinkTab, PresentOnlyWithAConfiguredEntry) {
  struct Case {
    const char* name;
    const char* url;
    bool tab;
  };
  // An entry needs both its name and its address; one without the other counts as no entry.
  const Case cases[] = {{"", "", false},
                        {"资讯中心", "", false},
                        {"", "https://news.example.com/", false},
                        {"资讯中心", "https://news.example.com/", true}};
  for (const Case& c : cases) {
    g_GridLinkTab = grid_link_tab{c.name, c.url};
    Open();
    // Nothing but the plain quotes and this entry: the bar shows for the entry alone.
    EXPECT_EQ(view->TopBarShown(), c.tab) << c.name << " " << c.url;
    ASSERT_EQ(view->TopBar()->GetItemCount(), c.tab ? 2 : 1);
    if (c.tab) {
      EXPECT_EQ(view->TopBar()->GetItemText(1), "资讯中心");
      // The bar takes the top 19 pixels, and without it the grid starts at 0.
      EXPECT_EQ(view->ComputeLayout(900, 400).grid.top, 19);
    } else {
      EXPECT_EQ(view->ComputeLayout(900, 400).grid.top, 0);
    }
  }
}

TEST_F(LinkTab, ComesLastAfterTheServerPages) {
  const std::string cfg = "[GROUP]\r\nNum=2\r\nName01=排行\r\nName02=评论\r\n"
                          "[GROUP01]\r\nNum=1\r\nName01=沪市\r\n[GROUP02]\r\nNum=1\r\nName01=今日\r\n";
  // The text is written in UTF-8 here and converted to GBK for the configuration file, which is
  // read before the view is opened.
  market.Dir().Write("tend_std.cfg", Utf8ToGbk(cfg));
  ReadGroupConfig(market.Dir().File("tend_std.cfg"), 1);
  g_GridLinkTab = grid_link_tab{"网站", "http://www.example.com/"};
  Open();
  CSwitchEx* bar = view->TopBar();
  // One tab for the plain quotes, two for the groups and one for the link make 4.
  ASSERT_EQ(bar->GetItemCount(), 4);
  EXPECT_EQ(bar->GetItemText(1), "排行");
  EXPECT_EQ(bar->GetItemText(2), "评论");
  EXPECT_EQ(bar->GetItemText(3), "网站");
}

TEST_F(LinkTab, ClickingTheTabOpensTheAddressAndKeepsThePage) {
  g_GridLinkTab = grid_link_tab{"资讯中心", "https://news.example.com/today?x=1"};
  Open();
  CSwitchEx* bar = view->TopBar();
  const int listType = view->Grid()->listType;
  RECT tab;
  // The rectangle comes from the bar itself, so the clicks hit the middle of the tab whatever
  // width its text gives it.
  ASSERT_TRUE(bar->GetItemRects(1, &tab, nullptr));
  for (int click = 0; click < 2; ++click) {   // a second click opens it again
    ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((tab.left + tab.right) / 2, 9));
    ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM((tab.left + tab.right) / 2, 9));
    PumpPosted();
  }
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].first, view->GetSafeHwnd());
  EXPECT_EQ(opened[0].second, "https://news.example.com/today?x=1");
  // The link is not a page: the selection must be on tab 0 again, or the bar would disagree with
  // the list still shown.
  EXPECT_EQ(bar->GetCurSel(), 0);
  EXPECT_EQ(view->Grid()->listType, listType);
  EXPECT_EQ(view->PageMode(), 0);
}

TEST_F(LinkTab, WithoutAnEntryTheCommandOpensNothing) {
  Open();
  // There is no tab to click without an entry, so the command is sent directly, as a menu or key
  // could.
  view->SendMessage(WM_COMMAND, 7018, 0);
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkTab, ApplyColorsRecoloursTheBarAndRepaintsTheGrid) {
  g_GridLinkTab = grid_link_tab{"资讯中心", "https://news.example.com/"};
  Open();
  const COLORREF saved = g_ColorsExt[0];
  // The colour changes after the view was built, so the bar can pick it up only through
  // ApplyColors.
  g_ColorsExt[0] = RGB(10, 20, 30);
  view->ApplyColors(2);
  CSwitchEx* bar = view->TopBar();
  // Forces a repaint now, because the check reads pixels from the bar's surface.
  bar->Invalidate();
  bar->UpdateWindow();
  const QImage& img = bar->GetSurfaceImage();
  // Keeps the sampled point, 3 pixels from the right edge, inside the image.
  ASSERT_GT(img.width(), 10);
  // The bar's background (beyond its tabs) takes the scheme's grid background.
  const QColor c = img.pixelColor(img.width() - 3, 2);
  EXPECT_EQ(RGB(c.red(), c.green(), c.blue()), RGB(10, 20, 30));
  g_ColorsExt[0] = saved;
}

}  // namespace
