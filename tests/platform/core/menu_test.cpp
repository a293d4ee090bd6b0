// The menu model: definitions, items by command and position, sub-menu
// ownership, update-UI through a command map, accelerator texts.
#include "platform/core/menu.h"

#include <gtest/gtest.h>

namespace {

// Builds menus from a text definition or by calls and checks lookup, editing, ownership, the
// update pass and accelerators. An item is addressed by command, which also searches sub-menus, or
// by position, which counts only the menu's own entries. A popup appended to a parent belongs to
// it and is destroyed with it. In the update pass the Owner window receives WM_INITMENUPOPUP and
// passes it to its command map, whose rules then grey, check or rename items.
const char* kDef = R"(
# a small context menu
ITEM 559 "所属板块\tCtrl+R"
ITEM 34068 "重仓持股基金\t36"
POPUP "标记当前证券"
  ITEM 33751 "取消标记"
  SEPARATOR
  ITEM 33758 "标记文字\tCtrl+Q"
END
SEPARATOR
ITEM 32796 "加入到自选股\tAlt+Z" DEFAULT
ITEM 32797 "从板块中删除\tAlt+D" GRAYED
)";

TEST(MenuModel, DefinitionGivesItemsAndSubMenus) {
  CMenu m;
  ASSERT_TRUE(m.LoadMenuDefinition(kDef));
  // The popup counts as one entry and its three inner entries are not added: two items, popup,
  // separator, two items.
  ASSERT_EQ(m.GetMenuItemCount(), 6);
  EXPECT_EQ(m.GetMenuItemID(0), 559u);
  EXPECT_EQ(m.GetMenuItemID(2), (UINT)-1);   // a sub-menu
  EXPECT_EQ(m.GetMenuItemID(3), 0u);         // a separator
  // kDef is a raw string, so its \t is a backslash and a letter; the loader turns the pair into a
  // real tab.
  EXPECT_EQ(m.GetMenuString(559, MF_BYCOMMAND), "所属板块\tCtrl+R");
  EXPECT_EQ(m.GetMenuString(2, MF_BYPOSITION), "标记当前证券");
  CMenu* sub = m.GetSubMenu(2);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetMenuItemCount(), 3);
  EXPECT_EQ(m.FindPopupByText("标记当前证券"), sub);
  EXPECT_EQ(m.GetDefaultItem(), 32796u);
  EXPECT_TRUE(m.GetMenuState(32797, MF_BYCOMMAND) & MF_GRAYED);
  // By command reaches into sub-menus.
  EXPECT_EQ(m.GetMenuString(33758, MF_BYCOMMAND), "标记文字\tCtrl+Q");
  // The path is matched against the text before the tab, so the key text is left out of it.
  EXPECT_EQ(FindCommandByPath(m.GetSafeHmenu(), "标记当前证券/标记文字"), 33758u);
  EXPECT_EQ(FindCommandByPath(m.GetSafeHmenu(), "从板块中删除"), 0u);   // greyed
}

TEST(MenuModel, BadDefinitionsAreRefused) {
  // In order: a popup without END, an id that is no number, text without quotes, an unknown flag,
  // END without a popup, an id above 65535, an unknown keyword.
  const char* bad[] = {"POPUP \"x\"\nITEM 1 \"a\"\n", "ITEM x \"a\"\n", "ITEM 1 a\n", "ITEM 1 \"a\" BOLD\n",
                       "END\n", "ITEM 70000 \"a\"\n", "FOO\n"};
  for (const char* d : bad) {
    CMenu m;
    EXPECT_FALSE(m.LoadMenuDefinition(d)) << d;
    EXPECT_EQ(m.GetSafeHmenu(), nullptr);
  }
  EXPECT_FALSE(RegisterMenuResource(9999, "POPUP \"x\"\n"));
  EXPECT_EQ(FindMenuResource(9999), nullptr);
}

TEST(MenuModel, InsertRemoveDeleteByCommandAndPosition) {
  CMenu m;
  ASSERT_TRUE(m.LoadMenuDefinition(kDef));
  // The handle is kept, not the CMenu pointer, so that IsMenu can still be asked after the menu is
  // destroyed.
  HMENU sub = m.GetSubMenu(2)->GetSafeHmenu();
  // Insert before a command that lives in the sub-menu: it lands there.
  ASSERT_TRUE(m.InsertMenu(33758, MF_BYCOMMAND | MF_STRING, 33752, "标记①"));
  EXPECT_EQ(CMenu::FromHandle(sub)->GetMenuItemID(2), 33752u);
  ASSERT_TRUE(m.InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR));
  // Also goes in at 0, which pushes the separator just inserted to position 1.
  ASSERT_TRUE(m.InsertMenu(0, MF_BYPOSITION | MF_STRING, 5080, "闪电买入"));
  EXPECT_EQ(m.GetMenuItemID(0), 5080u);
  EXPECT_EQ(m.GetMenuItemID(1), 0u);
  ASSERT_TRUE(m.InsertMenu((UINT)-1, MF_BYPOSITION | MF_STRING, 1, "last"));
  EXPECT_EQ(m.GetMenuItemID(m.GetMenuItemCount() - 1), 1u);
  EXPECT_FALSE(m.InsertMenu(4242, MF_BYCOMMAND, 2, "x"));   // no such command
  EXPECT_TRUE(m.DeleteMenu(559, MF_BYCOMMAND));
  // (UINT)-1 means not found. It has all bits set, so a bare test for MF_GRAYED or MF_CHECKED
  // would succeed on a missing item.
  EXPECT_EQ(m.GetMenuState(559, MF_BYCOMMAND), (UINT)-1);
  EXPECT_FALSE(m.DeleteMenu(559, MF_BYCOMMAND));
  // RemoveMenu keeps the sub-menu alive, DeleteMenu destroys it.
  int pos = -1;
  // The popup began at 2, moved to 4 with the two inserts at 0 and to 3 when 559 went, so it is
  // searched for instead of assumed.
  for (int i = 0; i < m.GetMenuItemCount(); ++i)
    if (m.GetSubMenu(i)) pos = i;
  ASSERT_GE(pos, 0);
  ASSERT_TRUE(m.RemoveMenu((UINT)pos, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  // Appending the removed popup makes m its owner again, which is why the DeleteMenu that follows
  // destroys it.
  ASSERT_TRUE(m.AppendMenu(MF_POPUP, reinterpret_cast<std::uintptr_t>(sub), "again"));
  ASSERT_TRUE(m.DeleteMenu((UINT)m.GetMenuItemCount() - 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
}

TEST(MenuModel, SubMenuBelongsToItsParentAndDiesWithIt) {
  HMENU parent = nullptr, child = nullptr;
  {
    CMenu p, c;
    p.CreatePopupMenu();
    c.CreatePopupMenu();
    c.AppendMenu(MF_STRING, 7, "seven");
    ASSERT_TRUE(p.AppendMenu(MF_POPUP, reinterpret_cast<std::uintptr_t>(c.GetSafeHmenu()), "sub"));
    // p already holds c, so taking p into c would close a cycle; the append is refused.
    EXPECT_FALSE(c.AppendMenu(MF_POPUP, reinterpret_cast<std::uintptr_t>(p.GetSafeHmenu()), "loop"));
    parent = p.GetSafeHmenu();
    child = c.GetSafeHmenu();
    // c goes first (declared later): the child stays, its parent owns it.
  }
  EXPECT_FALSE(IsMenu(parent));
  EXPECT_FALSE(IsMenu(child));
  // Destroying a sub-menu directly takes it out of its parent.
  CMenu p, c;
  p.CreatePopupMenu();
  c.CreatePopupMenu();
  p.AppendMenu(MF_POPUP, reinterpret_cast<std::uintptr_t>(c.GetSafeHmenu()), "sub");
  c.DestroyMenu();
  EXPECT_EQ(p.GetMenuItemCount(), 0);
}

TEST(MenuModel, CheckEnableRadioAndDefault) {
  CMenu m;
  m.CreatePopupMenu();
  for (UINT id = 33103; id <= 33106; ++id) m.AppendMenu(MF_STRING, id, "x");
  // The return value is the state before the call, hence unchecked here and checked on the next
  // line.
  EXPECT_EQ(m.CheckMenuItem(33104, MF_BYCOMMAND | MF_CHECKED), (UINT)MF_UNCHECKED);
  EXPECT_EQ(m.CheckMenuItem(33104, MF_BYCOMMAND | MF_UNCHECKED), (UINT)MF_CHECKED);
  EXPECT_EQ(m.CheckMenuItem(1, MF_BYCOMMAND), (UINT)-1);
  EXPECT_EQ(m.EnableMenuItem(33105, MF_BYCOMMAND | MF_GRAYED), (UINT)MF_ENABLED);
  EXPECT_TRUE(m.GetMenuState(33105, MF_BYCOMMAND) & MF_GRAYED);
  ASSERT_TRUE(m.CheckMenuRadioItem(33103, 33106, 33106, MF_BYCOMMAND));
  EXPECT_TRUE(m.GetMenuState(33106, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(m.GetMenuState(33106, MF_BYCOMMAND) & MFT_RADIOCHECK);
  // Positions 0 to 3 are 33103 to 33106, so position 1 is 33104; choosing it takes the mark off
  // 33106.
  ASSERT_TRUE(m.CheckMenuRadioItem(0, 3, 1, MF_BYPOSITION));
  EXPECT_FALSE(m.GetMenuState(33106, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(m.GetMenuState(33104, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(m.SetDefaultItem(2, TRUE));
  // Position 2 is 33105, which is still reported as the default although it was greyed above.
  EXPECT_EQ(m.GetDefaultItem(), 33105u);
  EXPECT_EQ(m.GetDefaultItem(0, TRUE), 2u);
}

// An owner whose command map greys and checks items.
class Owner : public CMsgTarget {
public:
  // The rules capture this, so a copied Owner would carry a map that still works on the first one.
  // The range rule reads checked when it runs, so a new value shows at the next update pass.
  Owner() {
    map.On(100, [this](UINT) { ++ran; }, [](CCmdUI* ui) { ui->Enable(FALSE); })
        .OnUpdateRange(200, 209, [this](CCmdUI* ui) { ui->SetCheck(ui->m_nID == checked); })
        .OnUpdate(300, [](CCmdUI* ui) { ui->SetText("新名字\tF9"); });
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITMENUPOPUP) ++inits;
    // Stays 0 as the answer when the map sets no result.
    LRESULT r = 0;
    map.Dispatch(message, wParam, lParam, &r);
    return r;
  }
  CCommandMap map;
  UINT checked = 203;
  int ran = 0, inits = 0;
};

TEST(MenuModel, UpdatePassRunsTheOwnersRules) {
  CMenu m;
  ASSERT_TRUE(m.LoadMenuDefinition("ITEM 100 \"a\"\nPOPUP \"sub\"\n ITEM 202 \"b\"\n ITEM 203 \"c\"\nEND\nITEM 300 \"d\"\nITEM 400 \"e\" GRAYED\n"));
  Owner o;
  UpdateMenuUI(m.GetSafeHmenu(), 0, o.GetSafeHwnd(), true);
  // One WM_INITMENUPOPUP for the menu itself and one for its sub-menu.
  EXPECT_EQ(o.inits, 2);
  EXPECT_TRUE(m.GetMenuState(100, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(m.GetMenuState(202, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(m.GetMenuState(203, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(m.GetMenuString(300, MF_BYCOMMAND), "新名字\tF9");
  EXPECT_TRUE(m.GetMenuState(400, MF_BYCOMMAND) & MF_GRAYED);   // no rule: left as it was
  // The command half of the map.
  EXPECT_TRUE(o.map.OnCommand(100));
  EXPECT_FALSE(o.map.OnCommand(200));   // update rule only
  EXPECT_EQ(o.ran, 1);
}

TEST(Accelerators, KeyTextsAndTables) {
  struct Case {
    const char* text;
    BOOL ok;
    BYTE mods;
    WORD key;
  } cases[] = {
      {"Ctrl+R", TRUE, FCONTROL, 'R'}, {"Alt+Z", TRUE, FALT, 'Z'}, {"F8", TRUE, 0, VK_F8},
      {"Shift+F10", TRUE, FSHIFT, VK_F10}, {"Alt+1", TRUE, FALT, '1'}, {"Ctrl+Alt+Del", TRUE, FCONTROL | FALT, VK_DELETE},
      {"36", FALSE, 0, 0}, {"R", FALSE, 0, 0}, {"", FALSE, 0, 0}, {"Win+R", FALSE, 0, 0}, {"F30", FALSE, 0, 0},
  };
  for (const Case& c : cases) {
    ACCEL a;
    ASSERT_EQ(CAcceleratorTable::ParseKeyText(c.text, &a), c.ok) << c.text;
    // A refused text may leave the ACCEL unset, so its fields are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(a.fVirt & ~FVIRTKEY, c.mods) << c.text;
    EXPECT_EQ(a.key, c.key) << c.text;
  }
  CMenu m;
  ASSERT_TRUE(m.LoadMenuDefinition(kDef));
  CAcceleratorTable t;
  t.AddFromMenu(m.GetSafeHmenu());
  EXPECT_EQ(t.Find('R', FCONTROL), 559);
  EXPECT_EQ(t.Find('Q', FCONTROL), 33758);
  EXPECT_EQ(t.Find('Z', FALT), 32796);
  EXPECT_EQ(t.Find('Z', FCONTROL), 0);
  // Ctrl+R, Ctrl+Q, Alt+Z and Alt+D: the sub-menu is walked too, and the greyed 32797 still gets
  // its key.
  EXPECT_EQ(t.Entries().size(), 4u);   // "36" is the keyboard spirit's, not a key
}

}  // namespace
