// The road through an XML page of the quote grid to what its rows offer:
// the right button on a row opens the page's menu, with the order items on
// top (闪电买入 ... 撤单查询, 相关资讯) and 打开; 相关资讯 opens the deep-query
// address of the row's security in the browser, 普通买入 goes to the main
// window's trading rule (the trading login first); a page file that is not
// well formed shows its reason in the page and the program goes on.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>

#include "common/globals.h"
#include "controls/switch_ex.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "grid/xml_pages.h"
#include "shell/outside_modules.h"
#include "platform/gui/dialog.h"
#include "shell/link_opener.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_xmlpages.h"

namespace {

using road::RoadTest;

const std::string kDeepQuery = "https://deep.example.com/query?code=";

class RoadGridXmlTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/tend_std.xml", SimXmlNavigation());
    std::string cfg = ReadFile("connect.cfg");
    cfg += "\r\n[URL]\r\nDeepQueryURL=" + kDeepQuery + "xxxxxx\r\n";
    WriteFile("connect.cfg", cfg);
  }
  void TearDown() override {
    RoadTest::TearDown();
    g_OpenWebAddress = savedOpener;
  }
  std::function<bool(const std::string&)> savedOpener = g_OpenWebAddress;
  CSwitchEx* TopBar() const { return ActiveGrid() ? ActiveGrid()->TopBar() : nullptr; }
  CXmlPageWnd* Page() const { return ActiveGrid() ? ActiveGrid()->XmlPage() : nullptr; }
  // Clicks the middle of the top bar's tab of that text.
  void ClickTab(const std::string& text) {
    CSwitchEx* bar = TopBar();
    ASSERT_NE(nullptr, bar) << "the grid has no top bar";
    int tab = -1;
    for (int i = 0; i < bar->GetItemCount() && tab < 0; ++i)
      if (bar->GetItemText(i) == text) tab = i;
    ASSERT_GE(tab, 0) << "no " << text << " tab on the top bar";
    RECT r{}, label{};
    ASSERT_TRUE(bar->GetItemRects(tab, &r, &label));
    Click(bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // The 主力动向 tab and its page 主力监控, fetched by the data update.
  void OpenPage() {
    ASSERT_TRUE(WaitFor([&] { return TopBar() && TopBar()->GetItemCount() >= 3 && ActiveGrid()->TopBarShown(); }))
        << "the top bar has no XML categories";
    OnNextDialog([](CDialog&) {});
    openWindowLimitMs = 60000;
    ASSERT_NO_FATAL_FAILURE(ClickTab("主力动向"));
    ASSERT_TRUE(WaitFor([&] {
      return ActiveGrid() && ActiveGrid()->PageMode() == 2 && Page() && Page()->isVisible() &&
             Page()->Page().rows.size() >= 3;
    })) << "the page did not show: " << (Page() ? Page()->Error() : std::string("no page window"));
    openWindowLimitMs = 0;
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
    // The page's download window ends by itself when its data comes at
    // once, before any answer is asked of it: its function is not left for
    // the test's next dialog.
    ForgetDialogFns();
  }
  // The right button on the third row of the page.
  void RightClickThirdRow() {
    Click(Page(), QPoint(200, CXmlPageWnd::kLineHeight * 3 + CXmlPageWnd::kLineHeight / 2), Qt::RightButton);
  }
  // The code of the page's row.
  std::string RowCode(int row) const { return Page()->Page().rows[(std::size_t)row].code; }
};

TEST_F(RoadGridXmlTest, ARowsMenuHasTheOrderItemsAndRelatedInfoOpensItsSecurity) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  const std::string code = RowCode(2);
  std::string opened;
  g_OpenWebAddress = [&](const std::string& a) {
    opened = a;
    return true;
  };
  Menus().ChoosePath("相关资讯");
  RightClickThirdRow();
  ASSERT_TRUE(WaitFor([&] { return !LastMenu().empty(); })) << "the right button opened no menu";
  EXPECT_EQ(2, Page()->CurrentRow()) << "the right button selects its row";
  EXPECT_EQ(code, CodeOf(ActiveGrid()->GetCurrentStock())) << "the row is the view's current security";
  const std::vector<menu_item_info> items = LastMenu();
  std::vector<UINT> top;
  for (std::size_t i = 0; i < items.size() && top.size() < 9; ++i)
    if (items[i].depth == 0) top.push_back(items[i].id);
  EXPECT_EQ(top, (std::vector<UINT>{5091, 5102, 0, 5280, 5301, 5322, 5402, 0, 32792}));
  EXPECT_TRUE(LastMenuEnabled("相关资讯")) << "the deep-query address is configured";
  EXPECT_TRUE(LastMenuEnabled("打开"));

  ASSERT_TRUE(WaitFor([&] { return !opened.empty(); })) << "相关资讯 opened nothing";
  EXPECT_EQ(opened, kDeepQuery + code) << "the address of the row's security";
}

// The quote table's own menu: 相关资讯 opens the address of the current row.
TEST_F(RoadGridXmlTest, TheTablesRelatedInfoOpensItsRowsSecurity) {
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveList().size() > 4; })) << "the grid shows no list";
  CHqgridUnit* unit = ActiveGrid()->Grid();
  const RECT r = unit->GetRect();
  std::string opened;
  g_OpenWebAddress = [&](const std::string& a) {
    opened = a;
    return true;
  };
  // The row is picked with the left button; the right one opens the menu.
  const QPoint fourth(r.left + 200, r.top + unit->headerHeight + unit->rowHeight * 3 + unit->rowHeight / 2);
  Click(ActiveWidget(), fourth);
  ASSERT_TRUE(WaitFor([&] { return unit->curRow == 3; })) << "the click did not pick the fourth row";
  Menus().ChoosePath("相关资讯");
  Click(ActiveWidget(), fourth, Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return !opened.empty(); })) << "相关资讯 opened nothing";
  EXPECT_EQ(opened, kDeepQuery + ActiveList()[3]) << "the address of the fourth row's security";
}

int NotLoggedIn(int, int, int) { return 0; }

TEST_F(RoadGridXmlTest, AnOrderItemAsksForTheTradingLoginFirst) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  const wendal_module saved = g_Wendal;
  g_Wendal.TC_GetJyStatus = NotLoggedIn;   // a trading module that has no login yet
  Menus().Choose(5280);
  RightClickThirdRow();
  const bool asked = WaitFor([&] { return !boxes.empty(); });
  g_Wendal = saved;
  ASSERT_TRUE(asked) << "普通买入 did nothing";
  EXPECT_EQ(boxes.back(), "苇航交易系统尚未登录!不能使用此功能");
  EXPECT_EQ(2, Page()->CurrentRow());
  EXPECT_EQ(2, ActiveGrid()->PageMode()) << "the page stays";
}

// Ctrl+Z (加入到板块股) on an XML page offers the page's row to the sector
// chooser, not the row of the quote table under the page; the chosen list
// (自选股) gets it.
TEST_F(RoadGridXmlTest, CtrlZPutsThePagesRowIntoTheChosenList) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ASSERT_TRUE(WaitFor([&] { return FocusWidget() == Page(); })) << "the page has not the keyboard";
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return Page()->CurrentRow() == 2; }));
  const int row = ActiveGrid()->GetCurrentStock();
  ASSERT_GE(row, 0);
  const int under = ActiveGrid()->Grid()->GetCurStock();
  ASSERT_NE(row, under) << "the table under the page shows the same security";
  std::string offered;
  bool chose = false;
  OnNextDialog([&](CDialog& d) {
    auto* chooser = dynamic_cast<CSelectBlockDlg*>(&d);
    if (!chooser) return;
    offered = chooser->code;
    chose = true;
    chooser->SelectRow(0);   // 自选股
    Key(Qt::Key_Return);
  });
  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return chose; })) << "Ctrl+Z opened no sector chooser";
  EXPECT_EQ(offered, CodeOf(row)) << "the chooser was offered " << offered << ", the table's row is " << CodeOf(under);
  auto favourites = [] {
    std::vector<std::int16_t> out(kMaxListStocks);
    out.resize((std::size_t)std::max(0, ReadBlockFile(0, out.data())));
    return out;
  };
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::int16_t> f = favourites();
    return std::find(f.begin(), f.end(), (std::int16_t)row) != f.end();
  })) << "自选股 did not get the page's row " << CodeOf(row);
}

// A page file of the cache that is not well formed: the page shows why, the
// tabs still work.
class RoadGridXmlBadFileTest : public RoadGridXmlTest {
protected:
  void PrepareInstallation() override {
    RoadGridXmlTest::PrepareInstallation();
    // Recent, so it is not fetched again.
    WriteFile("Z0002/hq_cache/tend_std_zljk.xml",
              "<?xml version=\"1.0\"?>\n<page title=\"主力监控\">\n<column field=\"code\" title=\"代码\"/>\n"
              "<row code=\"600000\" market=\"1\">\n</page>\n");
  }
};

TEST_F(RoadGridXmlBadFileTest, ABadPageFileShowsItsReason) {
  ASSERT_TRUE(WaitFor([&] { return TopBar() && TopBar()->GetItemCount() >= 3 && ActiveGrid()->TopBarShown(); }));
  OnNextDialog([](CDialog&) {});
  openWindowLimitMs = 60000;
  ASSERT_NO_FATAL_FAILURE(ClickTab("主力动向"));
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid()->PageMode() == 2 && Page() && Page()->isVisible(); }));
  openWindowLimitMs = 0;
  ForgetDialogFns();   // the download window may have ended by itself
  EXPECT_TRUE(Page()->Page().rows.empty());
  EXPECT_NE(Page()->Error().find("页面文件格式错误"), std::string::npos) << Page()->Error();
  EXPECT_NE(Page()->Error().find("行"), std::string::npos) << "the reason names its line: " << Page()->Error();
  // The other page of the group still opens.
  ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
  CSwitchEx* sub = ActiveGrid()->SubBar();
  ASSERT_EQ(sub->GetItemCount(), 2);
  RECT r{}, label{};
  ASSERT_TRUE(sub->GetItemRects(1, &r, &label));
  OnNextDialog([](CDialog&) {});
  openWindowLimitMs = 60000;
  Click(sub, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  EXPECT_TRUE(WaitFor([&] { return Page()->Page().title == "热门个股" && !Page()->Page().rows.empty(); }))
      << "the next page did not show: " << Page()->Error();
}

}  // namespace
