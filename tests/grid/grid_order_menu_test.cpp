// The order items of the list menus: inserted at the top in their order with
// their separators, greyed where the main window's rules disable them, kept
// out by the switches (the grid's own switch only for the grid's menu).
#include "grid/grid_order_menu.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/window.h"

namespace {

// A main window whose rules enable the trading items and disable 相关资讯.
class FakeMain : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_UPDATE_COMMAND_UI && lParam) {
      auto* ui = reinterpret_cast<CCmdUI*>(lParam);
      ui->Enable(ui->m_nID != 5402);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class GridOrderMenu : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(main.Create("main", WS_CHILD, RECT{0, 0, 10, 10}, nullptr, 1));
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 32792, "打开");
  }
  void TearDown() override { g_OrderMenuSwitch = g_OrderMenuEdition = g_NewsMenuSwitch = 1, g_GridOrderMenuOff = 0; }
  std::vector<UINT> Ids() const {
    std::vector<UINT> v;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) v.push_back(menu.GetMenuItemID(i));
    return v;
  }
  bool Greyed(UINT id) const { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  FakeMain main;
  CMenu menu;
};

TEST_F(GridOrderMenu, TheItemsComeFirstAndFollowTheMainWindowsRules) {
  EXPECT_EQ(8, InsertGridOrderItems(&menu, true, main.GetSafeHwnd()));
  EXPECT_EQ(Ids(), (std::vector<UINT>{5091, 5102, 0, 5280, 5301, 5322, 5402, 0, 32792}));
  EXPECT_FALSE(Greyed(5091));
  EXPECT_FALSE(Greyed(5322));
  EXPECT_TRUE(Greyed(5402)) << "相关资讯 has nothing to open";
  EXPECT_TRUE(IsGridOrderCommand(5280));
  EXPECT_FALSE(IsGridOrderCommand(32792));
}

TEST_F(GridOrderMenu, TheSwitchesKeepThemOut) {
  struct {
    int order, edition, gridOff, news;
    bool gridMenu;
    int inserted;
  } cases[] = {{0, 1, 0, 1, true, 0}, {1, 0, 0, 1, true, 0}, {1, 1, 1, 1, true, 0},
               {1, 1, 1, 1, false, 8}, {1, 1, 0, 0, true, 7}};
  for (const auto& c : cases) {
    CMenu m;
    ASSERT_TRUE(m.CreatePopupMenu());
    g_OrderMenuSwitch = c.order;
    g_OrderMenuEdition = c.edition;
    g_GridOrderMenuOff = c.gridOff;
    g_NewsMenuSwitch = c.news;
    EXPECT_EQ(c.inserted, InsertGridOrderItems(&m, c.gridMenu, main.GetSafeHwnd()))
        << c.order << c.edition << c.gridOff << c.news << c.gridMenu;
  }
  CMenu m;
  ASSERT_TRUE(m.CreatePopupMenu());
  g_NewsMenuSwitch = 1;
  g_GridOrderMenuOff = 0;
  InsertGridOrderItems(&m, true, nullptr);
  EXPECT_NE(0u, m.GetMenuState(5091, MF_BYCOMMAND) & MF_GRAYED) << "no main window: nothing can run them";
}

}  // namespace
