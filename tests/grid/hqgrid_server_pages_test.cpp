// Server pages in the quote view: the group configuration's records as the
// grid's page groups, the top tabs and the parent page's menu, the sub-page
// bar, the text pane, the view's layout in each mode, and the page commands
// 7101+, 7201+ and 12000+ with the remembered sub-page.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "common/file_crypt.h"
#include "controls/switch_ex.h"
#include "data/kbd_wizard.h"
#include "data/stock_table.h"
#include "grid/hqgrid_page_menu.h"
#include "grid/hqgrid_view.h"
#include "net/group_config.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "common/state/look_settings.h"
#include "tests/support/sample_market.h"

namespace {

void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Groups: 0 排行 (three sub-pages), 1 评论 (a text page), 2 专题 (the parent
// made from ParentName) with 3 流入 (one sub-page) and 4 评级 (enciphered,
// two sub-pages).
const char kConfig[] =
    "[GROUP]\r\nNum=4\r\nName01=排行\r\nName02=评论\r\nName03=流入\r\nName04=评级\r\n"
    "[GROUP01]\r\nNum=3\r\nName01=沪市\r\nTitle01=上海市场\r\nName02=深市\r\nName03=两市\r\n"
    "[GROUP02]\r\nType=1\r\nNum=1\r\nName01=今日\r\n"
    "[GROUP03]\r\nParentName=专题\r\nNum=1\r\nName01=流入一\r\n"
    "[GROUP04]\r\nParentName=专题\r\nBENCRYPTED=1\r\nNum=2\r\nName01=评级甲\r\nName02=评级乙\r\n";

class ServerPages : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    const kvtest::MarketCacheDir& dir = market.Dir();
    dir.Write("tend_std.cfg", Utf8ToGbk(kConfig));
    ReadGroupConfig(dir.File("tend_std.cfg"), 1);
    ASSERT_EQ(g_Groups.size(), 5u);
    const std::string head = "$ZQDM&&C&6|$ZQJC&&C&8|ZF&涨幅&F&6\n";
    dir.Write("hq_cache/tend_std01.dat",
              Utf8ToGbk("#$#沪市\n" + head + "600000|x|1.5\n600839|x|2.5\n601398|x|-1\n" + "#$#深市\n" + head +
                        "000001|x|3\n000568|x|4\n" + "#$#两市\n" + head + "000001|x|3\n600000|x|1\n000839|x|0\n"));
    dir.Write("hq_cache/tend_std02.tat", Utf8ToGbk("#$#第一段\r\n正文一\r\n#$#第二段\r\n正文二\r\n"));
    dir.Write("hq_cache/tend_std03.dat", Utf8ToGbk("#$#流入一\n" + head + "000917|x|9\n"));
    const std::string secret = Utf8ToGbk("#$#甲\n" + head + "600255|x|1\n#$#乙\n" + head + "002839|x|2\n600000|x|3\n");
    const std::string key = "mox_pe_dl";
    dir.Write("hq_cache/tend_std04.dat",
              CFileCrypt::EncryptBuffer(secret.data(), secret.size(), key.c_str(), (int)key.size() + 1));
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    grid().SwitchList(-1, 6, 0, 0, 0);
    PumpPosted();
  }
  void TearDown() override {
    view.reset();
    ClearGroupConfig();
    g_GridOpenRequest = grid_open_request{};
  }
  CHqgridUnit& grid() { return *view->Grid(); }
  void Command(UINT id) {
    view->SendMessage(WM_COMMAND, id, 0);
    PumpPosted();
  }
  std::string Code(int row) {
    const security_record* s = g_StockTable->GetStockByIndex(grid().rows[row]);
    return s ? std::string(s->code, 6) : std::string();
  }
};

TEST_F(ServerPages, GroupRecordsBecomePageGroups) {
  struct Case {
    int page;
    bool found;
    int type, encrypted, number;
  };
  const Case cases[] = {{0, true, 0, 0, 1},  {1, true, 1, 0, 2},  {2, true, 0, 0, 0},  {3, true, 0, 0, 3},
                        {4, true, 0, 1, 4},  {5, false, 0, 0, 0}, {99, false, 0, 0, 0}, {-1, false, 0, 0, 0}};
  for (const Case& c : cases) {
    grid_page_group g;
    g.type = g.encrypted = g.number = 77;
    EXPECT_EQ(grid().GetPageGroup(c.page, &g), c.found) << c.page;
    if (!c.found) continue;
    EXPECT_EQ(g.type, c.type) << c.page;
    EXPECT_EQ(g.encrypted, c.encrypted) << c.page;
    EXPECT_EQ(g.number, c.number) << c.page;
  }
  // The enciphered page is read through the group's flag, from the file of its number.
  Command(7101 + 4);
  EXPECT_EQ(grid().listType, 104);
  EXPECT_EQ(grid().rowCount, 1);
  EXPECT_EQ(Code(0), "600255");
}

TEST_F(ServerPages, TopTabsAndTheParentMenu) {
  CSwitchEx* bar = view->TopBar();
  ASSERT_TRUE(view->TopBarShown());
  ASSERT_EQ(bar->GetItemCount(), 4);   // 行情报价, 排行, 评论, 专题
  EXPECT_EQ(bar->GetItemText(1), "排行");
  EXPECT_EQ(g_Groups[0].tabPos, 1);
  EXPECT_EQ(g_Groups[1].tabPos, 2);
  EXPECT_EQ(g_Groups[2].tabPos, 3);
  EXPECT_EQ(g_Groups[3].tabPos, -1);
  // A page of its own opens with its tab.
  RECT tab;
  ASSERT_TRUE(bar->GetItemRects(1, &tab, nullptr));
  ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((tab.left + tab.right) / 2, 9));
  PumpPosted();
  EXPECT_EQ(grid().listType, 100);
  // The parent's tab shows the menu of its pages; the one chosen opens.
  CMenuScript script;
  script.Choose(7101 + 4);
  ASSERT_TRUE(bar->GetItemRects(3, &tab, nullptr));
  ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((tab.left + tab.right) / 2, 9));
  PumpPosted();
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(7104));
  EXPECT_TRUE(script.Tracked()[0].Has(7105));
  EXPECT_FALSE(script.Tracked()[0].Has(7101));
  EXPECT_FALSE(script.Tracked()[0].IsChecked(7104));
  EXPECT_EQ(grid().listType, 104);
  EXPECT_EQ(bar->GetCurSel(), 3);   // the parent's tab
  // The menu checks the page shown.
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_EQ(BuildServerPageMenu(&menu, 2), 2);
  EXPECT_EQ(menu.GetMenuState(7105, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  EXPECT_EQ(menu.GetMenuState(7104, MF_BYCOMMAND) & MF_CHECKED, 0u);
  CMenu none;
  ASSERT_TRUE(none.CreatePopupMenu());
  EXPECT_EQ(BuildServerPageMenu(&none, 0), 0);   // a page without pages below it
  EXPECT_EQ(BuildServerPageMenu(&none, 9), 0);   // beyond the table
}

TEST_F(ServerPages, LayoutInEachMode) {
  struct Case {
    UINT command;   // 0: the quote table as it is
    RECT sub, text, grid;
  };
  const RECT none{0, 0, 0, 0};
  const Case cases[] = {
      {0, none, none, {0, 19, 900, 400}},
      {7101, {280, 18, 900, 45}, none, {0, 45, 900, 400}},       // three sub-pages
      {7101 + 3, none, none, {0, 45, 900, 400}},                 // one sub-page: no bar
      {7101 + 1, none, {0, 45, 900, 400}, none},                 // a text page
      {7101 + 4, {280, 18, 900, 45}, none, {0, 45, 900, 400}},   // two sub-pages
      {7090, none, none, {0, 19, 900, 400}},
  };
  for (const Case& c : cases) {
    if (c.command) Command(c.command);
    const grid_view_layout l = view->ComputeLayout(900, 400);
    EXPECT_TRUE(l.topBar == (RECT{0, 0, 900, 18})) << c.command;
    EXPECT_TRUE(l.subBar == c.sub) << c.command << " " << Text(l.subBar);
    EXPECT_TRUE(l.textPane == c.text) << c.command << " " << Text(l.textPane);
    EXPECT_TRUE(l.grid == c.grid) << c.command << " " << Text(l.grid);
    // The windows follow.
    const bool sub = c.sub.right > c.sub.left, text = c.text.right > c.text.left;
    EXPECT_EQ(!view->SubBar()->isHidden(), sub) << c.command;
    EXPECT_EQ(!view->TextPane()->isHidden(), text) << c.command;
    if (sub) {
      EXPECT_EQ(view->SubBar()->geometry(), QRect(280, 18, 620, 27));
    }
    if (text) {
      EXPECT_EQ(view->TextPane()->geometry(), QRect(0, 45, 900, 355));
    }
    if (c.grid.bottom > c.grid.top) {
      EXPECT_EQ(grid().GetRect().top, c.grid.top) << c.command;
    }
  }
  // Without server pages or premium quotes there is no top bar and the grid starts at 0.
  ClearGroupConfig();
  view->SendMessage(2132, 0, 0);
  const grid_view_layout l = view->ComputeLayout(900, 400);
  EXPECT_FALSE(view->TopBarShown());
  EXPECT_TRUE(l.grid == (RECT{0, 0, 900, 400})) << Text(l.grid);
  EXPECT_TRUE(l.subBar == none);
}

TEST_F(ServerPages, PageCommandsOpenThePageAndSubPage) {
  Command(7101);
  EXPECT_EQ(grid().listType, 100);
  EXPECT_EQ(grid().sectorId, 0);
  EXPECT_EQ(view->PageMode(), 1);
  EXPECT_EQ(view->TitleText(), "沪市");
  ASSERT_EQ(grid().rowCount, 3);
  EXPECT_EQ(Code(0), "600000");
  EXPECT_EQ(IsGroupSelected(0), 1);
  CSwitchEx* sub = view->SubBar();
  ASSERT_EQ(sub->GetItemCount(), 3);
  EXPECT_EQ(sub->GetItemText(1), "深市");
  EXPECT_EQ(sub->GetCurSel(), 0);
  // The sub-page bar's item: 7201 + 18 x page + sub-page; the page remembers it.
  RECT tab;
  ASSERT_TRUE(sub->GetItemRects(2, &tab, nullptr));
  ::SendMessage(sub->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((tab.left + tab.right) / 2, 12));
  PumpPosted();
  EXPECT_EQ(grid().sectorId, 2);
  EXPECT_EQ(grid().rowCount, 3);
  EXPECT_EQ(Code(2), "000839");
  EXPECT_EQ(g_Groups[0].curItem, 2);
  EXPECT_EQ(view->TitleText(), "两市");
  // Back to the quote table, then 7101 opens the sub-page shown last.
  Command(7090);
  EXPECT_EQ(grid().listType, 6);
  EXPECT_EQ(view->PageMode(), 0);
  EXPECT_EQ(view->TitleText(), "");
  EXPECT_EQ(IsGroupSelected(0), 0);
  Command(7101);
  EXPECT_EQ(grid().listType, 100);
  EXPECT_EQ(grid().sectorId, 2);
  EXPECT_EQ(sub->GetCurSel(), 2);
  // 12000 + 18 x page + sub-page opens without remembering.
  Command(12000 + 18 * 4 + 1);
  EXPECT_EQ(grid().listType, 104);
  EXPECT_EQ(grid().sectorId, 1);
  EXPECT_EQ(grid().rowCount, 2);
  EXPECT_EQ(g_Groups[4].curItem, 0);
  EXPECT_EQ(sub->GetItemCount(), 2);
  EXPECT_EQ(sub->GetCurSel(), 1);
  EXPECT_EQ(view->TopBar()->GetCurSel(), 3);
  // 7201 + 18 x page + sub-page remembers.
  Command(7201 + 18 * 4 + 1);
  EXPECT_EQ(g_Groups[4].curItem, 1);
  // The sub-page commands carry the radio mark of the one shown.
  struct probe : CCmdUI {
    int radio = -1;
    void SetRadio(BOOL on) override { radio = on ? 1 : 0; }
  };
  for (UINT id : {12000u + 18 * 4 + 1, 12000u + 18 * 4, 12000u + 1}) {
    probe p;
    p.m_nID = id;
    EXPECT_EQ(view->OnUpdateCommand(&p), 1) << id;
    EXPECT_EQ(p.radio, id == 12000u + 18 * 4 + 1 ? 1 : 0) << id;
  }
  // Pages beyond the group table are ignored, in every range.
  for (UINT id : {7101u + 5, 7200u, 7201u + 18 * 5, 9000u, 12000u + 18 * 7, 17999u}) {
    Command(id);
    EXPECT_EQ(grid().listType, 104) << id;
    EXPECT_EQ(grid().sectorId, 1) << id;
  }
  // Esc on a server page returns to the quote table.
  view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  PumpPosted();
  EXPECT_EQ(grid().listType, 6);
  EXPECT_EQ(view->PageMode(), 0);
  EXPECT_EQ(view->TopBar()->GetCurSel(), 0);
}

TEST_F(ServerPages, TextPageShowsItsSectionInThePane) {
  Command(7101 + 1);
  EXPECT_EQ(grid().listType, 101);
  EXPECT_EQ(view->TextPageShown(), 1);
  const std::string text = view->TextPane()->GetText();
  EXPECT_NE(text.find("第一段"), std::string::npos) << text;
  EXPECT_NE(text.find("正文一"), std::string::npos) << text;
  EXPECT_EQ(text.find("正文二"), std::string::npos) << text;
  EXPECT_EQ(grid().rowCount, 0);   // a text page loads no grid page
  // A missing text file leaves the pane empty.
  std::remove(market.Dir().File("hq_cache/tend_std02.tat").c_str());
  Command(7090);
  EXPECT_EQ(view->TextPageShown(), 0);
  EXPECT_EQ(view->TextPane()->GetText(), "");
  Command(7101 + 1);
  EXPECT_EQ(view->TextPageShown(), 1);
  EXPECT_EQ(view->TextPane()->GetText(), "");
}

// The sections that list a security, for the window of its sectors: the
// grid's rows of each (the enciphered page too, the text page never); a
// broken page holds nothing and says nothing.
TEST_F(ServerPages, TheSectionsThatListASecurity) {
  auto hits = [](const char* code, int market) {
    std::vector<std::vector<int>> out;
    for (const server_page_hit& h : FindServerPagesOf(g_StockTable->FindIndex(code, market), "tend_std"))
      out.push_back({h.page, h.subPage, h.row, h.rows});
    return out;
  };
  EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 1, 3}, {0, 2, 2, 3}, {4, 1, 2, 2}}), hits("600000", 1));
  EXPECT_EQ((std::vector<std::vector<int>>{{3, 0, 1, 1}}), hits("000917", 0));
  EXPECT_TRUE(FindServerPagesOf(-1, "tend_std").empty());
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  market.Dir().Write("hq_cache/tend_std03.dat", Utf8ToGbk("#$#流入一\n\n000917|x|9\n"));
  EXPECT_TRUE(hits("000917", 0).empty());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  SetMessageBoxBackend(nullptr);
}

TEST_F(ServerPages, SharedOpenRequestOpensThePageAtItsRow) {
  g_GridOpenRequest = grid_open_request{0, 2, 3};
  view->SendMessage(9001, (WPARAM)(std::intptr_t)-3, 0);
  PumpPosted();
  EXPECT_EQ(grid().listType, 100);
  EXPECT_EQ(grid().sectorId, 2);
  EXPECT_EQ(grid().curRow, 2);
  EXPECT_EQ(view->PageMode(), 1);
  EXPECT_EQ(view->SubBar()->GetCurSel(), 2);
  EXPECT_EQ(g_Groups[0].curItem, 2);
  EXPECT_EQ(IsGroupSelected(0), 1);
  // Any other sector closes the page and clears the selection.
  view->SendMessage(9001, 600, 0);
  PumpPosted();
  EXPECT_EQ(view->PageMode(), 0);
  EXPECT_EQ(IsGroupSelected(0), 0);
  EXPECT_EQ(view->TopBar()->GetCurSel(), 0);
  // A request for a page beyond the table does nothing.
  const int type = grid().listType;
  g_GridOpenRequest = grid_open_request{12, 0, 1};
  view->SendMessage(9001, (WPARAM)(std::intptr_t)-3, 0);
  EXPECT_EQ(grid().listType, type);
}

TEST_F(ServerPages, TitleBandAndTheLineUnderTheTopBar) {
  const COLORREF saved[2] = {g_ColorsExt[1], g_ColorsExt[3]};
  g_ColorsExt[1] = RGB(200, 0, 0);    // the line colour
  g_ColorsExt[3] = RGB(255, 255, 255);  // the title's
  auto shot = [&] {
    view->Invalidate();
    view->UpdateWindow();
    return view->GetSurfaceImage();
  };
  auto isLine = [](const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xC80000u; };
  QImage img = shot();
  EXPECT_TRUE(isLine(img, 600, 18));   // the quote table: a line under the top bar
  Command(7101);
  img = shot();
  // A server page: the band framed in the line colour with the sub-page's name centred.
  EXPECT_TRUE(isLine(img, 100, 18));
  EXPECT_TRUE(isLine(img, 0, 30));
  EXPECT_TRUE(isLine(img, 100, 44));
  int title = 0, outside = 0;
  for (int y = 20; y < 44; ++y)
    for (int x = 1; x < 279; ++x) {
      const bool lit = (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
      (x >= 100 && x < 180 ? title : outside) += lit ? 1 : 0;
    }
  EXPECT_GT(title, 20);
  EXPECT_EQ(outside, 0);
  g_ColorsExt[1] = saved[0];
  g_ColorsExt[3] = saved[1];
}

TEST_F(ServerPages, HongKongOnlyEditionShowsNoTopBar) {
  const int saved = g_KbdOnlyHk;
  g_KbdOnlyHk = 1;
  view->SendMessage(2132, 0, 0);
  EXPECT_FALSE(view->TopBarShown());
  EXPECT_TRUE(view->TopBar()->isHidden());
  const grid_view_layout l = view->ComputeLayout(900, 400);
  EXPECT_EQ(l.grid.top, 0);
  g_KbdOnlyHk = saved;
  view->SendMessage(2132, 0, 0);
  EXPECT_TRUE(view->TopBarShown());
}

}  // namespace
