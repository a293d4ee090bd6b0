// The quote view's link tab from the edition's options (embui.cfg [EMBUI]
// TendBarAddName, TendBarAddURL): the start-up's wiring hands the entry to
// the grid view and opens it through the link opener, web addresses only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_util.h"
#include "grid/hqgrid_view.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "shell/interface_options.h"
#include "shell/link_opener.h"
#include "shell/page_wiring.h"

namespace {

using namespace kvframe;

// Takes the quote view's link entry from a written configuration file through the start-up wiring
// to the two globals the grid uses, g_GridLinkTab and g_GridOpenLink. The options must be read
// before InstallPageWiring, which copies the entry from them. The fixture puts a recorder in place
// of the real web opener, so a test sees which addresses would have been opened. These globals
// outlive a test, so TearDown resets them, and the recorder must go because it captures the
// fixture.
class GridLinkTabWiring : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
  }
  void TearDown() override {
    g_OpenWebAddress = nullptr;
    g_InterfaceOptions = interface_options();
    g_GridLinkTab = grid_link_tab{};
    g_GridOpenLink = nullptr;
    PageServices() = page_services{};
    FrameTest::TearDown();
  }
  std::vector<std::string> opened;
};

TEST_F(GridLinkTabWiring, TheEditionsEntryReachesTheGridView) {
  // Written in GBK but compared below with the plain literal, so the name has to be converted on
  // its way to the tab.
  WriteHome("embui.cfg", Utf8ToGbk("[EMBUI]\r\nTendBarAddName=资讯中心\r\nTendBarAddURL=https://news.example.com/a\r\n"));
  ReadInterfaceOptions(&g_InterfaceOptions, g_HomePath + "embui.cfg");
  InstallPageWiring();
  EXPECT_EQ(g_GridLinkTab.name, "资讯中心");
  EXPECT_EQ(g_GridLinkTab.url, "https://news.example.com/a");
  ASSERT_TRUE(g_GridOpenLink);
  EXPECT_EQ(g_GridOpenLink(nullptr, g_GridLinkTab.url), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://news.example.com/a"}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(GridLinkTabWiring, WithoutAnEntryThereIsNoTab) {
  WriteHome("embui.cfg", "[EMBUI]\r\nTendName=tend_std\r\n");
  ReadInterfaceOptions(&g_InterfaceOptions, g_HomePath + "embui.cfg");
  InstallPageWiring();
  EXPECT_TRUE(g_GridLinkTab.name.empty());
  EXPECT_TRUE(g_GridLinkTab.url.empty());
}

TEST_F(GridLinkTabWiring, AnAddressOtherThanTheWebIsRefusedWithItsMessage) {
  InstallPageWiring();
  ASSERT_TRUE(g_GridOpenLink);
  for (const char* url : {"file:///etc/passwd", "C:\\Windows\\notepad.exe", "ftp://files.example.com/x",
                          "javascript:alert(1)"}) {
    // Emptied each round, so that the count of one proves a message for this very address.
    boxes.clear();
    EXPECT_EQ(g_GridOpenLink(nullptr, url), 0) << url;
    ASSERT_EQ(boxes.size(), 1u) << url;
  }
  EXPECT_TRUE(opened.empty());
}

}  // namespace
