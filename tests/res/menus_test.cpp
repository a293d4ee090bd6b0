// The program's menus: every definition registers, the main menu has the
// entries and commands its owners adjust, the shared menus answer by
// position and by title, and the main frame's accelerators come from them.
#include "res/menus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/core/menu.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window.h"

namespace {

TEST(ProgramMenus, AllRegister) {
  ASSERT_TRUE(RegisterProgramMenus());
  ASSERT_TRUE(RegisterProgramMenus());   // a second call changes nothing
  for (UINT id : {128u, 181u, 338u, 455u, 475u, 784u, 799u}) EXPECT_NE(FindMenuResource(id), nullptr) << id;
}

TEST(ProgramMenus, MainMenuHoldsWhatTheCaptionBarAdjusts) {
  ASSERT_TRUE(RegisterProgramMenus());
  CNewMenu m;
  ASSERT_TRUE(m.LoadMenu(IDR_MAINFRAME));
  ASSERT_EQ(m.GetMenuItemCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_NE(m.GetSubMenu(i), nullptr) << i;
  EXPECT_EQ(MenuTextStem(m.GetMenuString(0, MF_BYPOSITION)), "系统(S)");
  struct Case {
    int sub;
    UINT cmd;
  } cases[] = {{0, 931}, {0, 34051}, {0, 34052}, {0, 9280}, {4, 33768}, {4, 32970}, {4, 32998}, {4, 33308},
               {4, 33739}, {4, 2321}, {5, 4000}, {6, 32968}, {6, 32969}, {6, 9282}, {6, 57664}};
  for (const Case& c : cases) EXPECT_GE(m.GetSubMenu(c.sub)->FindPosition(c.cmd), 0) << c.sub << " " << c.cmd;
  CMenu* layouts = m.GetSubMenu(1)->GetSubMenu(8);
  ASSERT_NE(layouts, nullptr);
  EXPECT_GE(layouts->GetMenuItemCount(), 9);
  // Nothing is greyed by the definitions.
  for (const menu_item_info& it : FlattenMenu(m.GetSafeHmenu())) EXPECT_FALSE(it.flags & MF_GRAYED) << it.path;
  // The tool bar's icons attach to the main menu's items.
  EXPECT_GT(m.LoadToolBar(IDR_MAINFRAME), 5);
}

TEST(ProgramMenus, SharedMenusByPositionAndTitle) {
  ASSERT_TRUE(RegisterProgramMenus());
  CNewMenu shared, chart, order, context;
  ASSERT_TRUE(shared.LoadMenu(IDR_MENU_SHARED));
  ASSERT_TRUE(chart.LoadMenu(IDR_MENU_CHART));
  ASSERT_TRUE(order.LoadMenu(IDR_MENU_ORDER));
  ASSERT_TRUE(context.LoadMenu(IDR_MENU_CONTEXT));
  EXPECT_EQ(shared.GetSubMenu(15)->GetMenuItemID(0), 559u);
  EXPECT_EQ(shared.GetSubMenu(20)->GetMenuItemID(0), 33744u);
  EXPECT_EQ(shared.GetSubMenu(26)->GetMenuItemID(0), 33650u);
  EXPECT_EQ(shared.GetSubMenu(27)->GetMenuItemID(0), 34501u);
  EXPECT_EQ(shared.FindPopupByText("<RIGHT23>")->GetMenuItemID(0), 4025u);
  EXPECT_EQ(shared.FindPopupByText("<RIGHT31>")->GetMenuItemID(0), 35300u);
  EXPECT_EQ(FindCommandByPath(shared.GetSubMenu(15)->GetSafeHmenu(), "标记当前证券/标记文字"), 33758u);
  // The intraday chart's menus mark as the security menu does (33751 clears, 33752.. the marks).
  for (const char* title : {"<RIGHT8>", "<RIGHT12>"}) {
    CMenu* zst = shared.FindPopupByText(title);
    ASSERT_NE(zst, nullptr) << title;
    EXPECT_EQ(FindCommandByPath(zst->GetSafeHmenu(), "标记当前证券/取消标记"), 33751u) << title;
    EXPECT_EQ(FindCommandByPath(zst->GetSafeHmenu(), "标记当前证券/标记文字"), 33758u) << title;
    EXPECT_EQ(FindCommandByPath(zst->GetSafeHmenu(), "标记当前证券/标记①"), 33752u) << title;
  }
  EXPECT_EQ(MenuTextStem(chart.GetMenuString(3, MF_BYPOSITION)), "<右键框>");
  EXPECT_EQ(chart.GetSubMenu(3)->GetMenuItemID(0), 33256u);
  EXPECT_EQ(chart.GetSubMenu(6)->GetMenuItemID(1), 4126u);
  EXPECT_EQ(order.GetSubMenu(1)->GetMenuItemID(0), 18u);
  EXPECT_EQ(context.GetSubMenu(0)->GetDefaultItem(), 32792u);
  EXPECT_EQ(MenuTextStem(context.GetSubMenu(0)->GetMenuString(4, MF_BYPOSITION)), "板块股票");
  EXPECT_EQ(context.GetSubMenu(9)->GetMenuItemCount(), 23);   // the futures columns 34070..34092
  EXPECT_EQ(context.GetSubMenu(10)->GetDefaultItem(), 32792u);
}

TEST(ProgramMenus, MainAccelerators) {
  ASSERT_TRUE(RegisterProgramMenus());
  const CAcceleratorTable* t = FindAcceleratorTable(IDR_MAINFRAME);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Find('R', FCONTROL), 559);
  EXPECT_EQ(t->Find('Z', FALT), 32796);
  EXPECT_EQ(t->Find('Q', FCONTROL), 33758);
  // The function keys are the frame's own (its key pre-translation), not menu accelerators.
  EXPECT_EQ(t->Find(VK_F12, 0), 0);
  EXPECT_EQ(t->Find(VK_F6, 0), 0);
}

class Frame : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) last = LOWORD(wParam);
    if (message == WM_UPDATE_COMMAND_UI) {
      auto* ui = reinterpret_cast<CCmdUI*>(lParam);
      if (ui->m_nID == 4000) ui->Enable(FALSE);   // no child window active
      if (ui->m_nID == 4001) ui->SetCheck(1);     // top-most
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  UINT last = 0;
};

TEST(ProgramMenus, AToolsSubMenuTrackedWithAScriptedChoice) {
  ASSERT_TRUE(RegisterProgramMenus());
  InstallQtDispatcher();
  Frame frame;
  CNewMenu m;
  ASSERT_TRUE(m.LoadMenu(IDR_MAINFRAME));
  CMenuScript script;
  script.ChoosePath("全屏显示").ChoosePath("系统设置");
  CMenu* tools = m.GetSubMenu(5);
  EXPECT_FALSE(tools->TrackPopupMenu(TPM_LEFTBUTTON, 10, 24, &frame));   // greyed: no choice
  EXPECT_TRUE(script.Tracked()[0].IsChecked(4001));
  EXPECT_TRUE(tools->TrackPopupMenu(TPM_LEFTBUTTON, 10, 24, &frame));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(frame.last, 32958u);
}

}  // namespace
