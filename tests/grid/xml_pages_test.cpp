// The XML grid pages: the navigation and page files read bounded (a bad
// file refused whole with a message), the names formed from the tables, and
// the grid view showing a page in page mode 2 from its tab or its category
// menu.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "common/globals.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/hqgrid_page_menu.h"
#include "grid/hqgrid_view.h"
#include "grid/xml_pages.h"
#include "net/group_config.h"
#include "pages/page_services.h"
#include "platform/core/file_util.h"
#include "platform/core/menu.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// Follows XML page data from text to screen. ParseXmlNavigation adds categories, groups and items
// to three flat tables, and ParseXmlPage fills one page; both get good and bad text, and a refusal
// must leave the target as it was. The view tests fill the global g_XmlNav before the view is
// created, since its tabs come from there, then send command ids made of a base plus a table
// index. Pages are read from the cache folder, with a replaceable fetcher for a missing one.
const char* kXmlNav = R"(<?xml version="1.0" encoding="UTF-8"?>
<tend>
  <category key="zlxx" name="主力动向">
    <group name="主力动向">
      <item name="zljk" text="主力监控" tip="主力监控 重点个股"/>
      <item name="rmgg" text="热门个股"/>
    </group>
  </category>
  <category key="qsgd" name="券商观点">
    <group name="晨会推荐"><item name="chtj" text="晨会推荐"/></group>
    <group name="评级汇总"><item name="pjhz" text="评级汇总"/></group>
  </category>
  <category key="empty" name="空类别"/>
</tend>
)";

std::string XmlRepeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(XmlNavigation, ReadsCategoriesGroupsAndItems) {
  xml_navigation nav;
  std::string error;
  ASSERT_TRUE(ParseXmlNavigation(kXmlNav, 0, &nav, &error)) << error;
  // Groups and items are numbered in file order across categories: group 2 is 评级汇总, and item 3 is
  // its one item.
  ASSERT_EQ(nav.categories.size(), 3u);
  ASSERT_EQ(nav.groups.size(), 3u);
  ASSERT_EQ(nav.items.size(), 4u);
  EXPECT_EQ(nav.categories[1].name, "券商观点");
  EXPECT_EQ(nav.groups[2].category, "qsgd");
  EXPECT_EQ(nav.items[0].tip, "主力监控 重点个股");
  EXPECT_EQ(nav.items[1].tip, "热门个股");   // no tip: the text
  EXPECT_EQ(nav.items[3].group, 2);
  // A second file's category of the same key (any case) is shared.
  ASSERT_TRUE(ParseXmlNavigation(R"(<t><category key="QSGD"><group name="研报"><item name="yb"/></group></category></t>)",
                                 1, &nav, &error))
      << error;
  EXPECT_EQ(nav.categories.size(), 3u);
  EXPECT_EQ(nav.groups[3].category, "qsgd");
  EXPECT_EQ(nav.items[4].kind, 1);
  EXPECT_EQ(nav.items[4].text, "yb");
}

TEST(XmlNavigation, RefusesBadFilesWhole) {
  struct Case {
    std::string text;
    const char* why;
  };
  std::string groups = "<t><category key=\"c\">";
  for (int i = 0; i <= kXmlMaxGroups; ++i) groups += "<group name=\"g\"/>";
  groups += "</category></t>";
  const Case cases[] = {
      {"<t><category key=\"c\"><group name=\"g\"><item name=\"a\"/></group>", "not closed"},
      {"<t><category key=\"c\"><group name=\"g\"><item name=\"../x\"/></group></category></t>", "a name leaving the folder"},
      {"<t><category key=\"c\"><group name=\"g\"><item name=\"a b\"/></group></category></t>", "a name with a blank"},
      {"<t><group name=\"g\"/></t>", "a group outside a category"},
      {"<t><category key=\"c\"><item name=\"a\"/></category></t>", "an item outside a group"},
      {"<t><category name=\"c\"/></t>", "a category without key"},
      {"<!DOCTYPE t [<!ENTITY a \"aaaa\">]><t><category key=\"&a;\"/></t>", "a document type"},
      {XmlRepeat("<a>", 40) + XmlRepeat("</a>", 40), "too deep"},
      {groups, "too many groups"},
      {std::string(kXmlFileMaxBytes + 1, ' '), "too large"},
  };
  for (const Case& c : cases) {
    xml_navigation nav;
    // A good file goes in first, so that a refusal has something to damage: the counts of 4 items
    // and 3 groups show that nothing of the bad file was kept, although some cases break off after
    // valid elements.
    ASSERT_TRUE(ParseXmlNavigation(kXmlNav, 0, &nav, nullptr));
    std::string error;
    EXPECT_FALSE(ParseXmlNavigation(c.text, 1, &nav, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    EXPECT_EQ(nav.items.size(), 4u) << c.why << ": the tables changed";
    EXPECT_EQ(nav.groups.size(), 3u) << c.why;
  }
}

TEST(XmlNavigation, TextsAreCutOnACharacter) {
  xml_navigation nav;
  // 汉 takes three bytes in UTF-8, so a length divisible by 3 means that no character was split. A
  // plain cut at, say, 100 bytes would leave 33 characters and one stray byte; 99 bytes is the
  // right result there.
  const std::string text = XmlRepeat("汉", 100);   // 300 bytes
  ASSERT_TRUE(ParseXmlNavigation("<t><category key=\"c\"><group name=\"" + text + "\"/></category></t>", 0, &nav, nullptr));
  ASSERT_EQ(nav.groups.size(), 1u);
  EXPECT_LE(nav.groups[0].name.size(), (std::size_t)kXmlMaxText);
  EXPECT_EQ(nav.groups[0].name.size() % 3, 0u);
}

TEST(XmlNavigation, NamesAndPositions) {
  g_XmlNav = xml_navigation{};
  ASSERT_TRUE(ParseXmlNavigation(kXmlNav, 0, &g_XmlNav, nullptr));
  xml_item it;
  it.name = "abc";
  const char* names[3] = {"tend_std_abc.xml", "tend_qs_abc.xml", "tend_diy_abc.xml"};
  for (int k = 0; k < 3; ++k) {
    it.kind = k;
    EXPECT_EQ(GetTendItemFileName(it), names[k]);
  }
  // The argument is an item index and the result its group: item 2 is chtj in group 1. The ordinal
  // counts within the group, so item 3, alone in group 2, has ordinal 0. Past the four items both
  // give -1.
  EXPECT_EQ(FindTendGroupIndex(0), 0);
  EXPECT_EQ(FindTendGroupIndex(2), 1);
  EXPECT_EQ(FindTendGroupIndex(9), -1);
  EXPECT_EQ(GetTendItemOrdinal(1), 1);
  EXPECT_EQ(GetTendItemOrdinal(3), 0);
  EXPECT_EQ(GetTendItemOrdinal(4), -1);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  // Menu kinds count downwards from the base by category index, so - 1 is 券商观点. Command ids use
  // the index in the whole group table, not the place in the menu: the first entry here is group
  // 1.
  EXPECT_EQ(BuildSectorMenu(&menu, kXmlCategoryMenuKind - 1), 2);
  EXPECT_EQ(menu.GetMenuItemID(0), kXmlGroupCommand + 1);
  EXPECT_EQ(menu.GetMenuItemID(1), kXmlGroupCommand + 2);
  g_XmlNav = xml_navigation{};
}

const char* kXmlPageText = R"(<?xml version="1.0" encoding="UTF-8"?>
<page title="主力监控">
  <column field="code" title="代码"/>
  <column field="name" title="名称"/>
  <column field="last" title="现价"/>
  <column field="text" title="评级"/>
  <row market="0" code="000001" t1="买入"/>
  <row market="1" code="600000" t1="增持"/>
</page>
)";

TEST(XmlPage, ReadsColumnsAndRows) {
  xml_page page;
  std::string error;
  ASSERT_TRUE(ParseXmlPage(kXmlPageText, &page, &error)) << error;
  EXPECT_EQ(page.title, "主力监控");
  ASSERT_EQ(page.columns.size(), 4u);
  EXPECT_EQ(page.columns[2].field, XF_LAST);
  // The first text column reads texts[0], which a row gives as t1.
  EXPECT_EQ(page.columns[3].text, 0);
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[1].market, 1);
  EXPECT_EQ(page.rows[1].code, "600000");
  EXPECT_EQ(page.rows[1].texts, std::vector<std::string>{"增持"});
}

TEST(XmlPage, RefusesBadFiles) {
  // head leaves the page element open, so whatever is built on it supplies its own ending.
  const std::string head = "<page><column field=\"code\"/>";
  std::string rows = head;
  // Runs one row past the limit, as the next loop does for columns.
  for (int i = 0; i <= kXmlMaxRows; ++i) rows += "<row code=\"000001\"/>";
  rows += "</page>";
  std::string columns = "<page>";
  for (int i = 0; i <= kXmlMaxColumns; ++i) columns += "<column field=\"text\"/>";
  columns += "</page>";
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty"},
      {"<page>", "not closed"},
      {"<page title=\"x\"></page>", "no columns"},
      {"<other/>", "no page"},
      {"<page><column field=\"price\"/></page>", "an unknown field"},
      {head + "<row code=\"000001\" market=\"99\"/></page>", "a market out of range"},
      {head + "<row code=\"000001\" market=\"x\"/></page>", "a market that is no number"},
      {head + "<row code=\"0123456789\"/></page>", "a code too long"},
      {head + "<cell/></page>", "an unknown element"},
      {head + "</page><page><column field=\"code\"/></page>", "two pages"},
      {"<!DOCTYPE page [<!ENTITY x \"y\">]>" + head + "</page>", "a document type"},
      {rows, "too many rows"},
      {columns, "too many columns"},
      {head + XmlRepeat("<row>", 30) + "</page>", "too deep"},
  };
  for (const Case& c : cases) {
    xml_page page;
    // The old title stands for a page already loaded: a refused file must leave it in place, not a
    // half-read replacement.
    page.title = "old";
    std::string error;
    EXPECT_FALSE(ParseXmlPage(c.text, &page, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    EXPECT_EQ(page.title, "old") << c.why << ": the page changed";
  }
}

// The reason of a file that is not well formed is the user's text with its line.
TEST(XmlPage, AMalformedFileGivesItsReasonAndLine) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"<page title=\"t\">\n<column field=\"code\"/>\n<row code=\"600000\">\n</page>\n", "XML格式错误 (第4行)"},
      {"<page title=\"t\">\n<column field=\"code\"/>\n", "XML格式错误: 文件不完整 (第3行)"},
  };
  for (const Case& c : cases) {
    xml_page page;
    std::string error;
    EXPECT_FALSE(ParseXmlPage(c.text, &page, &error));
    EXPECT_EQ(error, c.error);
  }
}

void PumpXmlPosted() {
  // Events handled in one pass may post more, so several passes are run, without waiting for
  // timers.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class XmlPagesView : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  void SetUp() override {
    InstallQtDispatcher();
    ClearGroupConfig();
    g_XmlNav = xml_navigation{};
    ASSERT_TRUE(ParseXmlNavigation(kXmlNav, 0, &g_XmlNav, nullptr));
  }
  void TearDown() override {
    view.reset();
    g_XmlNav = xml_navigation{};
    // A fetcher set by a test writes to a list local to that test's body, gone by now, so it must
    // not stay for the next one.
    SetXmlPageFetcher(nullptr);
  }
  void Open() {
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    view->Grid()->SwitchList(-1, 6, 0, 0, 0);
    PumpXmlPosted();
  }
  void WritePage(const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteFileAtomic(g_PrivatePath + "hq_cache\\" + name, text));
  }
};

TEST_F(XmlPagesView, CategoriesGetTheirTabs) {
  Open();
  CSwitchEx* bar = view->TopBar();
  ASSERT_TRUE(view->TopBarShown());
  ASSERT_EQ(bar->GetItemCount(), 3);   // 行情报价, 主力动向, 券商观点 (空类别 has no group)
  EXPECT_EQ(bar->GetItemText(1), "主力动向");
  EXPECT_EQ(bar->GetItemText(2), "券商观点");
  // Tab 0 is the quote table, so category 1 sits at tab 2; a category without a tab has -1.
  EXPECT_EQ(g_XmlNav.categories[1].tabPos, 2);
  EXPECT_EQ(g_XmlNav.categories[2].tabPos, -1);
}

TEST_F(XmlPagesView, AGroupCommandShowsItsFirstPage) {
  WritePage("tend_std_zljk.xml", kXmlPageText);
  std::vector<std::string> fetched;
  // The lambda captures nothing and reaches the local list through this static pointer, which is
  // set before the fetcher is installed.
  static std::vector<std::string>* s_fetched = nullptr;
  s_fetched = &fetched;
  SetXmlPageFetcher([](const std::string& remote, const std::string&) { s_fetched->push_back(remote); });
  Open();
  // Group 0 opens at its first item, zljk, whose file was written above; a fresh file is shown
  // without a fetch.
  view->SendMessage(WM_COMMAND, kXmlGroupCommand + 0, 0);
  EXPECT_EQ(view->PageMode(), 2);
  EXPECT_EQ(view->XmlItem(), 0);
  EXPECT_TRUE(fetched.empty()) << "a page written just now is fetched again";
  ASSERT_NE(view->XmlPage(), nullptr);
  EXPECT_TRUE(view->XmlPage()->Error().empty()) << view->XmlPage()->Error();
  EXPECT_EQ(view->XmlPage()->Page().rows.size(), 2u);
  // The title is the item's tip, not the page's own title.
  EXPECT_EQ(view->TitleText(), "主力监控 重点个股");
  EXPECT_EQ(view->TopBar()->GetCurSel(), 1);
  EXPECT_EQ(view->SubBar()->GetItemCount(), 2);
  EXPECT_EQ(view->SubBar()->GetCurSel(), 0);
  const grid_view_layout l = view->ComputeLayout(900, 400);
  EXPECT_EQ(l.xmlPage.top, 45);
  EXPECT_EQ(l.subBar.left, 280);
  EXPECT_TRUE(l.grid.right <= l.grid.left) << "the grid still has a place";
  // Keys typed into the page move its current row; Esc goes back (below).
  {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(view->XmlPage(), &down);
    EXPECT_EQ(view->XmlPage()->CurrentRow(), 1);
    view->XmlPage()->SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(view->XmlPage()->CurrentRow(), 0);
  }
  // The current security is the page's row.
  EXPECT_EQ(view->GetCurrentStock(), g_StockTable->FindIndex("000001", 0));
  // The group remembers its page: the second one, then the group again.
  WritePage("tend_std_rmgg.xml", kXmlPageText);
  view->SendMessage(WM_COMMAND, kXmlItemCommand + 1, 0);
  EXPECT_EQ(view->SubBar()->GetCurSel(), 1);
  // This command leaves the page, which clears the mode and the item but not the group's memory:
  // the group command after it opens item 1, not item 0.
  view->SendMessage(WM_COMMAND, 7090, 0);
  EXPECT_EQ(view->PageMode(), 0);
  EXPECT_EQ(view->XmlItem(), -1);
  view->SendMessage(WM_COMMAND, kXmlGroupCommand + 0, 0);
  EXPECT_EQ(view->XmlItem(), 1);
  // Esc goes back to the quote table.
  view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(view->PageMode(), 0);
  EXPECT_EQ(view->ComputeLayout(900, 400).grid.top, 19);
}

// The sector and mark commands of an XML page (menus, Alt+Z, Alt+D, Ctrl+Q)
// take the page's row, not the row of the quote table under the page; the
// page is no sector, so 从当前板块中删除 is greyed and removes nothing.
TEST_F(XmlPagesView, SectorAndMarkCommandsTakeThePagesRow) {
  WritePage("tend_std_zljk.xml", kXmlPageText);
  Open();
  view->SendMessage(WM_COMMAND, kXmlGroupCommand + 0, 0);
  view->XmlPage()->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  const int row = g_StockTable->FindIndex("600000", 1);
  ASSERT_GE(row, 0);
  // If both were the same security, the calls below could come from the table under the page and
  // still look right.
  ASSERT_NE(view->Grid()->GetCurStock(), row) << "the table under the page must show another security";
  ASSERT_EQ(view->GetCurrentStock(), row);
  std::vector<std::pair<std::string, int>> calls;
  PageServices().addToFavourites = [&](int s, int) { calls.push_back({"fav", s}); };
  PageServices().showSelectBlockDlg = [&](int s, int) { calls.push_back({"choose", s}); };
  PageServices().showStockBlocksDlg = [&](int s, int) { calls.push_back({"blocks", s}); };
  // Four commands are sent but three calls are expected: 32798, the removal, has to do nothing
  // here.
  for (UINT cmd : {32796u, 32795u, 32797u, 32798u}) view->SendMessage(WM_COMMAND, cmd, 0);
  // The callbacks hold a reference to calls, so they are removed before it goes out of scope.
  PageServices() = page_services{};
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"fav", row}, {"choose", row}, {"blocks", row}}));
  struct probe : CCmdUI {
    void Enable(BOOL on) override { enabled = on; }
    // Starts as TRUE, so an id the handler leaves alone counts as enabled.
    BOOL enabled = TRUE;
  };
  for (UINT id : {32792u, 32796u, 32798u}) {
    probe ui;
    ui.m_nID = id;
    view->OnUpdateCommand(&ui);
    EXPECT_EQ(ui.enabled, id != 32798 ? TRUE : FALSE) << id;
  }
  security_record* s = g_StockTable->GetStockByIndex(row);
  const int before = s->mark;
  // 33753 sets mark 2, and 33751 below clears it to 0.
  view->SendMessage(WM_COMMAND, 33753, 0);   // 标记②
  EXPECT_EQ(s->mark, 2);
  const security_record* under = g_StockTable->GetStockByIndex(view->Grid()->GetCurStock());
  EXPECT_NE(under->mark, 2) << "the table's row was marked";
  view->SendMessage(WM_COMMAND, 33751, 0);
  EXPECT_EQ(s->mark, 0);
  s->mark = (std::uint8_t)before;
}

TEST_F(XmlPagesView, AMissingPageIsFetchedAndABadOneRefused) {
  static std::vector<std::string>* s_fetched = nullptr;
  std::vector<std::string> fetched;
  s_fetched = &fetched;
  SetXmlPageFetcher([](const std::string& remote, const std::string& local) { s_fetched->push_back(remote + "|" + local); });
  Open();
  // Group 1 holds item 2, chtj, which has no file in the cache. One request is made, and the page
  // is shown at once with an error and no current security, since it has no row.
  view->SendMessage(WM_COMMAND, kXmlGroupCommand + 1, 0);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0], "xml/tend_std_chtj.xml|hq_cache\\tend_std_chtj.xml");
  EXPECT_EQ(view->PageMode(), 2);
  EXPECT_EQ(view->XmlPage()->Error(), "页面文件不存在");
  EXPECT_EQ(view->GetCurrentStock(), -1);
  // Market 77 is out of range, so the whole file is refused: no rows remain, and the message
  // begins with the fixed text checked below.
  WritePage("tend_std_pjhz.xml", "<page><column field=\"code\"/><row code=\"1\" market=\"77\"/></page>");
  view->SendMessage(WM_COMMAND, kXmlGroupCommand + 2, 0);
  EXPECT_EQ(view->XmlPage()->Error().rfind("页面文件格式错误", 0), 0u) << view->XmlPage()->Error();
  EXPECT_TRUE(view->XmlPage()->Page().rows.empty());
  // Commands beyond the tables do nothing.
  view->SendMessage(WM_COMMAND, kXmlItemCommand + 50, 0);
  view->SendMessage(WM_COMMAND, kXmlGroupCommand + 60, 0);
  EXPECT_EQ(view->XmlItem(), 3);
}

}  // namespace
