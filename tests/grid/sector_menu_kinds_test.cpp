// The menu kind a tab bar hands to the sector menus is any number: kinds
// outside every list (far below the server pages, between the lists, far
// above the menu resource's sub-menus) build no menu and show nothing.
#include <gtest/gtest.h>

#include <climits>

#include "controls/switch_ex.h"
#include "grid/hqgrid_page_menu.h"
#include "platform/core/menu.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "res/menus.h"

namespace {

TEST(SectorMenuKinds, KindsOutsideEveryListBuildNothing) {
  InstallQtDispatcher();
  InstallQtMenuTracker();
  RegisterProgramMenus();
  for (int kind : {INT_MIN, INT_MIN + 1, -2000000000, kServerPageMenuKind - (1 << 20) - 1, kServerPageMenuKind - 5000}) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_EQ(BuildSectorMenu(&menu, kind), 0) << kind;
    EXPECT_EQ(menu.GetMenuItemCount(), 0) << kind;
  }
  CWnd owner;
  ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 100}, nullptr));
  CSwitchEx bar(owner.GetSafeHwnd(), &owner);
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 60, 300, 80}, &owner, 5));
  CMenuScript script;
  for (int kind : {INT_MIN, -150000, INT_MAX, 4096})
    SectorMenuCallback(&bar, &owner, 10, 0, 60, 18, WM_COMMAND, 455, kind);
  SectorMenuCallback(&bar, &owner, 10, 0, 60, 18, WM_COMMAND, -1, 2);   // no such menu resource
  EXPECT_TRUE(script.Tracked().empty());
}

}  // namespace
