// The sector menus of the grid tab bars: each menu kind's list with its
// commands and columns, the sub-menus of kind -4, an empty list giving no
// menu, and the tab bars' clicks showing them for their window.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "grid/hqgrid_page_menu.h"
#include "grid/hqgrid_view.h"
#include "net/services/ds_tables.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "res/menus.h"
#include "tests/support/sample_market.h"

namespace {

void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

template <std::size_t N>
void Put(char (&field)[N], const char* utf8) {
  const std::string g = Utf8ToGbk(utf8);
  std::memset(field, 0, N);
  std::memcpy(field, g.data(), std::min(g.size(), N - 1));
}

// A window that keeps the commands it gets.
class Owner : public CWnd {
public:
  std::vector<UINT> commands;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class SectorMenus : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  int userCount = 0, systemCount = 0, guiCount = 0;
  std::vector<local_index_block> locals;
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    RegisterProgramMenus();
    userCount = g_UserBlockCount;
    systemCount = g_SystemBlockCount;
    guiCount = g_GuiMarketCount;
    locals = g_LocalIndexBlocks;
    g_UserBlockCount = 20;
    for (int i = 0; i < 20; ++i) Put(g_UserBlocks[i].name, ("用户" + std::to_string(i)).c_str());
    g_SystemBlockCount = 2;
    Put(g_SystemBlocks[0].name, "概念甲");
    Put(g_SystemBlocks[1].name, "概念乙");
    g_LocalIndexBlocks.clear();
    local_index_block b{};
    Put(b.name, "组合甲");
    g_LocalIndexBlocks.push_back(b);
    g_GuiMarketCount = 1;
    gui_market_group& g = g_GuiMarkets[0];
    std::memset(&g, 0, sizeof g);
    Put(g.name, "港股");
    g.marketId[0] = 31;
    Put(g.marketName[0], "香港主板");
    g.marketId[2] = 47;   // slot 1 holds no market
    Put(g.marketName[2], "创业板");
    g_HkBlocks.clear();
    market.Dir().Write("hq_cache/hkblock.dat", Utf8ToGbk("#恒生成份\r\n600000\r\n#国企指数\r\nx\r\n"));
  }
  void TearDown() override {
    g_UserBlockCount = userCount;
    g_SystemBlockCount = systemCount;
    g_GuiMarketCount = guiCount;
    g_LocalIndexBlocks = locals;
    g_HkBlocks.clear();
  }
  struct Item {
    UINT id;
    std::string text;
    UINT flags;
  };
  std::vector<Item> Items(int kind) {
    CMenu menu;
    EXPECT_TRUE(menu.CreatePopupMenu());
    const int n = BuildSectorMenu(&menu, kind);
    std::vector<Item> out;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
      out.push_back({menu.GetMenuItemID(i), menu.GetMenuString((UINT)i, MF_BYPOSITION),
                     menu.GetMenuState((UINT)i, MF_BYPOSITION)});
    EXPECT_EQ(n, (int)out.size()) << kind;
    return out;
  }
};

TEST_F(SectorMenus, EachKindListsItsSectorsWithTheirCommands) {
  struct Case {
    int kind;
    std::size_t count;
    UINT first;
    const char* firstText;
  };
  const Case cases[] = {
      {0, 2, 30001, "恒生成份"}, {-1, 2, 33779, "概念甲"},  {-2, 1, 34401, "组合甲"},
      {-3, 20, 34879, "用户0"},   {-6, 2, 9331, "香港主板"}, {-7, 0, 0, ""},   // a group that is not there
      {-5, 0, 0, ""},            {-150, 0, 0, ""},          // no industry table; no XML pages here
  };
  for (const Case& c : cases) {
    const std::vector<Item> items = Items(c.kind);
    ASSERT_EQ(items.size(), c.count) << c.kind;
    if (!c.count) continue;
    EXPECT_EQ(items[0].id, c.first) << c.kind;
    EXPECT_EQ(items[0].text, c.firstText) << c.kind;
  }
  EXPECT_EQ(Items(0)[1].text, "国企指数");
  EXPECT_EQ(Items(-6)[1].id, 9300u + 47);
  // A long list breaks into a new column every 18 items.
  const std::vector<Item> users = Items(-3);
  EXPECT_EQ(users[17].flags & MF_MENUBARBREAK, 0u);
  EXPECT_EQ(users[18].flags & MF_MENUBARBREAK, (UINT)MF_MENUBARBREAK);
  EXPECT_EQ(users[19].id, 34879u + 19);
  // Kind -4: the sub-menus that have sectors.
  const std::vector<Item> subs = Items(-4);
  std::vector<std::string> titles;
  for (const Item& i : subs) titles.push_back(i.text);
  EXPECT_EQ(titles, (std::vector<std::string>{"地区板块", "行业板块", "概念板块", "组合板块"}));
}

TEST_F(SectorMenus, ClicksShowTheMenuForTheBarsWindow) {
  Owner owner;
  ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 100}, nullptr));
  CSwitchEx bar(owner.GetSafeHwnd(), &owner);
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 60, 300, 80}, &owner, 5));
  CMenuScript script;
  script.Choose(34879 + 3);
  SectorMenuCallback(&bar, &owner, 10, 0, 60, 18, WM_COMMAND, 0, -3);
  PumpPosted();
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(34879 + 19));
  EXPECT_EQ(owner.commands, (std::vector<UINT>{34879 + 3}));
  // An empty list shows no menu.
  SectorMenuCallback(&bar, &owner, 10, 0, 60, 18, WM_COMMAND, 0, -5);
  EXPECT_EQ(script.Tracked().size(), 1u);
  // A kind above 0 shows that sub-menu of the menu resource (sub-menu 2 of
  // menu 455: 基本资料); an empty sub-menu shows nothing.
  script.Cancel();
  SectorMenuCallback(&bar, &owner, 10, 0, 60, 18, WM_COMMAND, 455, 2);
  ASSERT_EQ(script.Tracked().size(), 2u);
  EXPECT_TRUE(script.Tracked()[1].Has(33769));
  CMenu shared;
  ASSERT_TRUE(shared.LoadMenu(455));
  for (int k = 1; k < shared.GetMenuItemCount(); ++k) {   // kind 0 is the Hong Kong sectors
    CMenu* sub = shared.GetSubMenu(k);
    if (!sub || sub->GetMenuItemCount() > 0) continue;
    SectorMenuCallback(&bar, &owner, 10, 0, 60, 18, WM_COMMAND, 455, k);
    EXPECT_EQ(script.Tracked().size(), 2u) << k;
    break;
  }
}

TEST_F(SectorMenus, TheGridsTabsReachTheMenus) {
  CHqgridView view;
  view.resize(900, 400);
  ASSERT_TRUE(view.Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
  view.Grid()->SwitchList(-1, 6, 0, 0, 0);
  CSwitchEx* bar = view.Grid()->TabBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->GetItemCount(), 0);
  // A drop-down tab of the user sectors: its click shows their list for the view.
  bar->InsertItem(99, "用户板块", WM_COMMAND, 455, -3, 1, 0);
  bar->SetWindowPos(nullptr, 0, 0, 900, 20, 0);
  RECT tab;
  ASSERT_TRUE(bar->GetItemRects(bar->GetItemCount() - 1, &tab, nullptr));
  CMenuScript script;
  script.Choose(34879 + 1);
  ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  PumpPosted();
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(34879));
  EXPECT_EQ(view.Grid()->listType, -1);
  EXPECT_EQ(view.Grid()->sectorId, 1);
}

// The grid's bottom bar with the tabs of this run (no gridtab.dat: the
// defaults): "分类" opens the market classes, a class chosen shows it; a
// plain tab shows its list.
TEST_F(SectorMenus, TheClassTabAndTheDefaultTabsShowTheirLists) {
  LoadGridTabs(0);
  CHqgridView view;
  view.resize(900, 400);
  ASSERT_TRUE(view.Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
  view.Grid()->SwitchList(-1, 15, 0, 0, 0);
  CSwitchEx* bar = view.Grid()->TabBar();
  ASSERT_NE(bar, nullptr);
  bar->SetWindowPos(nullptr, 0, 0, 900, 20, 0);
  std::vector<std::string> texts;
  for (int i = 0; i < bar->GetItemCount(); ++i) texts.push_back(bar->GetItemText(i));
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0], "分类▲");
  EXPECT_EQ(texts[1], "Ａ股");
  EXPECT_EQ(texts[2], "中小");
  auto click = [&](int item) {
    RECT tab;
    ASSERT_TRUE(bar->GetItemRects(item, &tab, nullptr));
    ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                  MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
    PumpPosted();
  };
  CMenuScript script;
  script.Choose(32847);
  click(0);
  ASSERT_EQ(script.Tracked().size(), 1u);
  for (UINT id : {32845u, 32846u, 32848u, 32851u, 32857u, 32858u, 32859u}) EXPECT_TRUE(script.Tracked()[0].Has(id)) << id;
  EXPECT_EQ(view.Grid()->listType, 2);   // 深证Ａ股
  click(1);
  EXPECT_EQ(view.Grid()->listType, 6);   // Ａ股: 深沪Ａ股
  g_GridTabs.clear();
  ResetGridTabsLoaded();
}

}  // namespace

// Which tab of the grid's bar is lit over a sector: the tab whose menu gave
// it; else (a main menu, the keyboard spirit) the tab that stands for it;
// else the first tab. A menu left without a choice leaves the tab before lit.
class SectorTabs : public SectorMenus {
protected:
  std::unique_ptr<CHqgridView> view;
  CSwitchEx* bar = nullptr;
  // The tabs: the defaults, then the extra ones of the available table by caption.
  void Open(const std::vector<std::string>& extra, bool userSectorTab = false) {
    g_GridTabs.clear();
    AddDefaultGridTabs(g_GridTabs, 0);
    std::vector<grid_tab> available;
    AddDefaultGridTabs(available, 1);
    for (const std::string& caption : extra)
      for (const grid_tab& t : available)
        if (GbkToUtf8(t.caption) == caption) g_GridTabs.push_back(t);
    if (userSectorTab) {
      grid_tab t{};
      Put(t.caption, "用户1");
      t.message = WM_COMMAND;
      t.command = kUserSectorTabFirst + 1;
      t.list_type = -1;
      g_GridTabs.push_back(t);
    }
    view = std::make_unique<CHqgridView>();
    view->resize(1400, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 1400, 400}, nullptr, 1));
    view->Grid()->SwitchList(-1, 6, 0, 0, 0);
    bar = view->Grid()->TabBar();
    ASSERT_NE(bar, nullptr);
    bar->SetWindowPos(nullptr, 0, 0, 1400, 20, 0);
  }
  void TearDown() override {
    view.reset();
    g_GridTabs.clear();
    SectorMenus::TearDown();
  }
  int Tab(const std::string& caption) const {
    for (int i = 0; i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == caption) return i;
    ADD_FAILURE() << "no tab " << caption;
    return 0;
  }
  std::string Lit() const { return bar->GetItemText(bar->GetCurSel()); }
  void ClickTab(const std::string& caption) {
    RECT tab;
    ASSERT_TRUE(bar->GetItemRects(Tab(caption), &tab, nullptr));
    ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                  MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
    PumpPosted();
  }
};

TEST_F(SectorTabs, TheTabWhoseMenuGaveTheSectorIsLit) {
  Open({"概念"});
  ClickTab("Ａ股");
  ASSERT_EQ("Ａ股", Lit());
  struct pick {
    const char* tab;
    const char* path;   // in its menu, "" leaves the menu without a choice
    int sector;         // shown afterwards
    const char* lit;
  };
  const pick picks[] = {
      {"板块▲", "概念板块/概念乙", 601, "板块▲"},   // 概念▲ offers it too: the menu's own tab
      {"自定▲", "用户3", 3, "自定▲"},
      {"概念▲", "概念甲", 600, "概念▲"},
      {"板块▲", "地区板块/黑龙江", 400, "板块▲"},
      {"自定▲", "", 400, "板块▲"},                 // no choice: the tab before stays lit
      {"分类▲", "", 400, "板块▲"},
  };
  for (const pick& p : picks) {
    SCOPED_TRACE(std::string(p.tab) + " " + p.path);
    CMenuScript script;
    if (*p.path) script.ChoosePath(p.path);
    else script.Cancel();
    ClickTab(p.tab);
    ASSERT_EQ(1u, script.Tracked().size());
    EXPECT_EQ(-1, view->Grid()->listType);
    EXPECT_EQ(p.sector, view->Grid()->sectorId);
    EXPECT_EQ(p.lit, Lit());
  }
  // A list chosen from the class menu lights its own tab, else the class tab.
  CMenuScript classes;
  classes.Choose(32851).Choose(32845);
  ClickTab("分类▲");
  EXPECT_EQ(6, view->Grid()->listType);
  EXPECT_EQ("Ａ股", Lit());
  ClickTab("分类▲");
  EXPECT_EQ(0, view->Grid()->listType);
  EXPECT_EQ("分类▲", Lit());
}

TEST_F(SectorTabs, ASectorReachedOtherwiseLightsTheTabThatStandsForIt) {
  Open({"概念"}, true);
  struct reach {
    UINT message;
    int wParam;   // a command, or the sector of message 9001
    int listType, sector;
    const char* lit;
  };
  const reach cases[] = {
      {WM_COMMAND, 33779, -1, 600, "概念▲"},        // a sector kind of its own tab
      {WM_COMMAND, 9124, -1, 401, "板块▲"},         // a region: the tab of several kinds
      {WM_COMMAND, 34880, -1, 1, "用户1"},          // the user sector's own tab before 自定▲
      {WM_COMMAND, 34881, -1, 2, "自定▲"},
      {WM_COMMAND, 32853, 8, -1, "分类▲"},          // 债券 has no tab: the class tab
      {9001, 601, -1, 601, "概念▲"},                // the keyboard spirit's sector
      {9001, -2, 15, -1, "分类▲"},                  // the favourites: the first tab
      {9001, 5, -1, 5, "自定▲"},
  };
  for (const reach& r : cases) {
    SCOPED_TRACE(r.wParam);
    ClickTab("Ａ股");
    ASSERT_EQ("Ａ股", Lit());
    view->SendMessage(r.message, (WPARAM)(std::intptr_t)r.wParam, r.message == 9001 ? -1 : 0);
    PumpPosted();
    EXPECT_EQ(r.listType, view->Grid()->listType);
    if (r.listType == -1) {
      EXPECT_EQ(r.sector, view->Grid()->sectorId);
    }
    EXPECT_EQ(r.lit, Lit());
  }
  // Without a tab for it the first tab: the regulator industries.
  g_GridTabs.erase(g_GridTabs.begin() + 10);   // 板块
  view->SendMessage(6041, 0, 0);
  PumpPosted();
  ClickTab("Ａ股");
  view->SendMessage(WM_COMMAND, 9124, 0);
  PumpPosted();
  EXPECT_EQ(401, view->Grid()->sectorId);
  EXPECT_EQ("分类▲", Lit());
}

TEST(SectorTabRule, TheTabThatStandsForASector) {
  const std::vector<grid_tab_target> tabs = {
      {kGridTabMenuCommand, 3, 1},     // 分类
      {32851, 0, 0},                   // Ａ股
      {kGridTabMenuCommand, -4, 1},    // 板块
      {kGridTabMenuCommand, 17, 1},    // 行业
      {kGridTabMenuCommand, -3, 1},    // 自定
      {kUserSectorTabFirst + 7, 0, 0}, // user sector 7
      {kGridTabMenuCommand, 0, 1},     // 港板块
  };
  const struct {
    int sector, tab;
  } cases[] = {{7, 5}, {8, 4}, {0, 4}, {399, 4}, {400, 2}, {499, 2}, {500, 3}, {599, 3}, {600, 2},
               {799, 2}, {800, 2}, {999, 2}, {1000, 6}, {1299, 6}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.tab, SectorTabIndex(tabs, c.sector)) << c.sector;
  EXPECT_EQ(-1, SectorTabIndex({tabs[0], tabs[1]}, 600));
  EXPECT_EQ(-1, SectorTabIndex({}, 3));
}
