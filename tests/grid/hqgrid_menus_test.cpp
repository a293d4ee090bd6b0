// The quote grid's menus and commands: the context menu, the statistics
// menu and its rows, the ranking check, the tab sets, the export.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <string>

#include "common/view_switch.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "res/menus.h"
#include "platform/core/file_util.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/menu_track.h"
#include "platform/core/process.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// Drives the quote grid through window messages and calls, then checks the tracked menus, the
// list, the header height, the tab sets and the export. Each test gets a fresh view over a sample
// market, showing list 6. A CMenuScript makes the menu choices in place of a user, and PumpPosted
// runs the event queue before a choice's effect is checked, five rounds so that events posted by
// other events are handled too. Opener, launcher and message box backend are global hooks, cleared
// by the tests that set them.
void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class GridMenus : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    RegisterProgramMenus();
    // The statistics rows are global and add to headerHeight. A row left on by one test would
    // shift the heights of the next, so they are zeroed here and again in TearDown.
    for (int& s : g_GridStatRows) s = 0;
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    view->Grid()->SwitchList(-1, 6, 0, 0, 0);
  }
  void TearDown() override {
    view.reset();
    for (int& s : g_GridStatRows) s = 0;
  }
  CHqgridUnit& grid() { return *view->Grid(); }
};

TEST_F(GridMenus, ContextMenuOpensTheCurrentSecurity) {
  std::string opened;
  CHqgridUnit::SetOpener([&](const char* code, int, const std::int16_t*, int, int, const grid_sort_state*) {
    opened = code;
  });
  CMenuScript script;
  script.Choose(32792);
  // Measured from the bottom of the header, one row height plus 3 pixels falls just inside the
  // second row.
  const int y = grid().headerHeight + grid().rowHeight + 3;
  view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(200, (unsigned)y));
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(32792));
  PumpPosted();
  EXPECT_FALSE(opened.empty());
  // The opener holds a reference to the local string, so it must be gone before the test returns.
  CHqgridUnit::SetOpener(nullptr);
}

// After a screening result the context menu leads back to the market
// classes: 分类股票 holds the grid's list commands.
TEST_F(GridMenus, ContextMenuOfAScreeningResultOffersTheClasses) {
  // Message 9001 with -1 leads to list 16, the screening result.
  view->SendMessage(9001, (WPARAM)-1, 0);
  ASSERT_EQ(grid().listType, 16);
  CMenuScript script;
  script.Cancel();
  const int y = grid().headerHeight + grid().rowHeight + 3;
  view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(200, (unsigned)y));
  ASSERT_EQ(script.Tracked().size(), 1u);
  for (UINT id : {32845u, 32846u, 32847u, 32848u, 32851u, 32852u, 32857u, 32858u, 32859u})
    EXPECT_TRUE(script.Tracked()[0].Has(id)) << id;
  EXPECT_FALSE(script.Tracked()[0].Has(33103));
}

TEST_F(GridMenus, SpaceShowsTheStatisticsMenuAndItsRowsToggle) {
  CMenuScript script;
  script.Choose(33744);   // 平均值
  const int before = grid().headerHeight;
  view->SendMessage(WM_CHAR, ' ', 0);
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(33748));
  PumpPosted();
  EXPECT_EQ(g_GridStatRows[0], 1);
  // The update comes before the height is read; one statistics row switched on adds exactly one
  // rowHeight.
  view->UpdateWindow();
  EXPECT_EQ(grid().headerHeight, before + grid().rowHeight);
}

TEST_F(GridMenus, RankingCheckFollowsTheSort) {
  EXPECT_EQ(grid().RankingCheckedCommand(), 31977u);
  grid().ProcessMsg(UM_VIEW_COMMAND, 221, 0);   // 每股公积 descending: column 84
  EXPECT_EQ(grid().SortColumnId(), 84);
  EXPECT_EQ(grid().RankingCheckedCommand(), 31997u);
  grid().ProcessMsg(UM_VIEW_COMMAND, 204, 0);   // 涨幅 ascending
  EXPECT_EQ(grid().RankingCheckedCommand(), 31980u);
}

TEST_F(GridMenus, TabSetsWithoutNegativeGroups) {
  // For these codes the bar object still exists, it just has no items.
  for (int code : {15, 16}) {
    grid().BuildTabBar(code);
    EXPECT_EQ(grid().TabBar()->GetItemCount(), 0) << code;
  }
  grid().BuildTabBar(1);
  ASSERT_EQ(grid().TabBar()->GetItemCount(), 1);
  EXPECT_EQ(grid().TabBar()->GetItemText(0), "Ａ股");
  EXPECT_EQ(grid().m_SingleCategory, 1);
}

TEST_F(GridMenus, ExportAsksToOpenTheFileWithoutAShell) {
  const std::string path = market.Dir().Dir() + "/grid.txt";
  CCommonDialogHook files([&](common_dialog_request& r) {
    r.path = path;
    return IDOK;
  });
  std::vector<std::string> launched;
  // The launcher captures nothing, so it reaches the local vector through this static pointer,
  // which is set anew on each run.
  static std::vector<std::string>* seen;
  seen = &launched;
  SetProcessLauncher([](const std::vector<std::string>& argv, const std::string&) -> long {
    *seen = argv;
    return 42;
  });
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
  view->SendMessage(WM_COMMAND, 33233, 0);
  // Both hooks are cleared ahead of the assertions, since a failing ASSERT leaves the test at
  // once.
  SetProcessLauncher(nullptr);
  SetMessageBoxBackend(nullptr);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_NE(text.find("000001"), std::string::npos);
  ASSERT_FALSE(launched.empty());
  EXPECT_EQ(launched.back(), path);
}

TEST_F(GridMenus, ServerPageIsNotExported) {
  // The type is set directly and no page is loaded: the list type alone makes Export refuse with 0
  // and one message.
  grid().listType = 100;
  std::vector<std::string> texts;
  static std::vector<std::string>* seen;
  seen = &texts;
  SetMessageBoxBackend([](const std::string& text, const std::string&, UINT) {
    seen->push_back(text);
    return IDOK;
  });
  EXPECT_EQ(grid().Export(market.Dir().Dir() + "/p.txt"), 0);
  SetMessageBoxBackend(nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "当前画面不支持导出!");
}

}  // namespace
