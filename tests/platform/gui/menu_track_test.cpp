// Tracked pop-up menus offscreen: a scripted choice reaches the owner as a
// posted command or as the return value, update-UI rules apply before the
// choice, WM_CANCELMODE ends the loop, accelerators send their commands.
#include "platform/gui/menu_track.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window.h"

namespace {

// Tracks pop-up menus without a user and checks what the owner window receives. OwnerWnd logs each
// message and command and holds the state its update rules read, so a test changes current or
// canCopy and tracks again to see the menu follow. A CMenuScript must be alive before
// TrackPopupMenu is called; it supplies one answer per call and keeps a record of the menu as it
// was tracked. Commands chosen from a menu are posted and need PumpPosted before they can be seen,
// whereas those from accelerators are sent and can be checked at once.
class OwnerWnd : public CWnd {
public:
  // The range shares one command handler and a radio rule that marks the ID equal to current.
  // 34061 is given no rule, which the tests use as the case the owner says nothing about.
  OwnerWnd() {
    map.OnRange(33103, 33114, [this](UINT id) { commands.push_back(id); },
                [this](CCmdUI* ui) { ui->SetRadio(ui->m_nID == current); })
        .On(34059, [this](UINT id) { commands.push_back(id); }, [this](CCmdUI* ui) { ui->Enable(canCopy); });
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Logged before the map sees it, so Count includes messages that the map handles and returns
    // from early.
    messages.push_back(message);
    LRESULT r = 0;
    if (map.Dispatch(message, wParam, lParam, &r)) return r;
    // Reached only when the map did not take the command, so an ID is recorded once whether it has
    // a handler or not.
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int Count(UINT m) const {
    int n = 0;
    for (UINT x : messages) n += x == m;
    return n;
  }
  CCommandMap map;
  std::vector<UINT> messages;
  std::vector<UINT> commands;
  UINT current = 33105;
  bool canCopy = false;
};

// Several rounds are run so that events queued while handling the first ones are delivered too.
void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class MenuTrackTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    ASSERT_TRUE(menu.LoadMenuDefinition(R"(
POPUP "市场"
  ITEM 33103 "上证Ａ股"
  ITEM 33104 "上证Ｂ股"
  ITEM 33105 "深证Ａ股"
END
SEPARATOR
ITEM 34059 "复制委托单"
ITEM 34061 "撤单"
)"));
  }
  CNewMenu menu;
  OwnerWnd owner;
};

TEST_F(MenuTrackTest, ScriptedChoiceIsPostedToTheOwner) {
  CMenuScript script;
  // The path names the sub-menu and the item by their texts, and resolves to 33104.
  script.ChoosePath("市场/上证Ｂ股");
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 100, 200, &owner));
  EXPECT_TRUE(owner.commands.empty());   // posted, not sent
  PumpPosted();
  ASSERT_EQ(owner.commands, std::vector<UINT>{33104});
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_EQ(script.Tracked()[0].pt.x, 100);
  EXPECT_EQ(script.Tracked()[0].flags, (UINT)(TPM_LEFTALIGN | TPM_RIGHTBUTTON));
  EXPECT_EQ(owner.Count(WM_ENTERMENULOOP), 1);
  EXPECT_EQ(owner.Count(WM_EXITMENULOOP), 1);
  EXPECT_EQ(owner.Count(WM_INITMENUPOPUP), 2);   // the menu and its sub-menu
}

TEST_F(MenuTrackTest, ReturnCmdReturnsWithoutPosting) {
  CMenuScript script;
  // Answers are used up in order: the first call gets 34061, the second the cancel, and the third
  // finds none left.
  script.Choose(34061).Cancel();
  EXPECT_EQ((UINT)menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 34061u);
  EXPECT_EQ((UINT)menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0u);
  EXPECT_EQ((UINT)menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0u);   // nothing scripted: cancelled
  PumpPosted();
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_EQ(script.Answers(), (std::vector<UINT>{34061, 0, 0}));
}

TEST_F(MenuTrackTest, UpdateUiGreysAndChecksBeforeTheChoice) {
  CMenuScript script;
  // One answer for each of the two calls below. The same ID is refused first and accepted once
  // canCopy is set.
  script.Choose(34059).Choose(34059);
  EXPECT_FALSE(menu.TrackPopupMenu(0, 0, 0, &owner));   // greyed by the owner: cannot be picked
  const tracked_menu_info& first = script.Tracked()[0];
  EXPECT_FALSE(first.IsEnabled(34059));
  EXPECT_TRUE(first.IsEnabled(34061));   // no rule: as defined
  EXPECT_TRUE(first.IsChecked(33105));
  EXPECT_FALSE(first.IsChecked(33103));
  EXPECT_TRUE(first.Item(33105)->flags & MFT_RADIOCHECK);
  // The rules run again on each tracking, so changing the owner's state is enough; the menu itself
  // is not touched.
  owner.canCopy = true;
  owner.current = 33103;
  EXPECT_TRUE(menu.TrackPopupMenu(0, 0, 0, &owner));
  EXPECT_TRUE(script.Tracked()[1].IsEnabled(34059));
  EXPECT_TRUE(script.Tracked()[1].IsChecked(33103));
  EXPECT_FALSE(script.Tracked()[1].IsChecked(33105));
  PumpPosted();
  // A single entry shows that the refused first choice posted nothing.
  EXPECT_EQ(owner.commands, std::vector<UINT>{34059});
}

TEST_F(MenuTrackTest, CancelModeEndsTheLoop) {
  CMenuScript script;
  // The callback runs inside the menu loop, which is why IsMenuTracking is true here and false
  // after the call.
  script.Do([this](const tracked_menu_info&) -> UINT {
    EXPECT_TRUE(IsMenuTracking());
    owner.SendMessage(WM_CANCELMODE);
    return 34061;   // too late: the loop has ended
  });
  EXPECT_EQ((UINT)menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0u);
  EXPECT_FALSE(IsMenuTracking());
  EXPECT_EQ(owner.Count(WM_EXITMENULOOP), 1);
}

TEST_F(MenuTrackTest, WithoutAHookOffscreenTracksNothing) {
  EXPECT_EQ((UINT)menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0u);
  // Even with no script to answer, the owner is told that the loop has ended.
  EXPECT_EQ(owner.Count(WM_EXITMENULOOP), 1);
}

TEST_F(MenuTrackTest, ToolBarIconsAttachToTheirCommands) {
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  // Cells are 16 wide, so x = 20 falls in the second cell, at x = 4 of the icon for 34059.
  strip.setPixel(20, 3, qRgb(1, 2, 3));
  RegisterToolBarImages(128, strip, 16, {34061, 34059, 0}, RGB(255, 0, 255));
  // Three cells but two icons: the cell with ID 0 belongs to no command.
  EXPECT_EQ(menu.LoadToolBar(128), 2);
  EXPECT_EQ(menu.GetItemIcon(34059), 34059u);
  const QImage* icon = FindMenuIcon(34059);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(qAlpha(icon->pixel(0, 0)), 0);         // the mask colour is transparent
  // The mask drops the alpha byte so that only the colour is compared.
  EXPECT_EQ(icon->pixel(4, 3) & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(menu.GetItemIcon(33103), 0u);
}

TEST(Accelerators, TranslateSendsTheCommand) {
  InstallQtDispatcher();
  OwnerWnd owner;
  CAcceleratorTable t({ACCEL{FVIRTKEY | FCONTROL, 'R', 559}, ACCEL{FVIRTKEY, VK_F8, 34502}});
  EXPECT_TRUE(t.Translate(owner.GetSafeHwnd(), WM_KEYDOWN, 'R', FCONTROL));
  // The modifiers must match as well as the key, and the next line shows that a character message
  // is not taken for a key press.
  EXPECT_FALSE(t.Translate(owner.GetSafeHwnd(), WM_KEYDOWN, 'R', 0));
  EXPECT_FALSE(t.Translate(owner.GetSafeHwnd(), WM_CHAR, VK_F8, 0));
  EXPECT_TRUE(TranslateAccelerator(owner.GetSafeHwnd(), &t, WM_KEYDOWN, VK_F8));
  // No PumpPosted is needed: the commands arrived during Translate.
  EXPECT_EQ(owner.commands, (std::vector<UINT>{559, 34502}));
}

// A greyed command is not sent by its key, which is taken all the same; an
// enabled one and one the owner has no rule for are sent.
TEST(Accelerators, AGreyedCommandTakesItsKeyAndIsNotSent) {
  InstallQtDispatcher();
  OwnerWnd owner;
  CAcceleratorTable t({ACCEL{FVIRTKEY | FCONTROL, 'C', 34059}, ACCEL{FVIRTKEY | FALT, 'Z', 32796}});
  owner.canCopy = false;
  EXPECT_TRUE(TranslateAccelerator(owner.GetSafeHwnd(), &t, WM_KEYDOWN, 'C', FCONTROL));
  EXPECT_TRUE(owner.commands.empty());
  // The owner was asked once about the command's state before the key was swallowed.
  EXPECT_EQ(1, owner.Count(WM_UPDATE_COMMAND_UI));
  owner.canCopy = true;
  EXPECT_TRUE(TranslateAccelerator(owner.GetSafeHwnd(), &t, WM_KEYDOWN, 'C', FCONTROL));
  // Alt combinations arrive as WM_SYSKEYDOWN. 32796 has no rule in the map, so it is sent and
  // WindowProc records it.
  EXPECT_TRUE(TranslateAccelerator(owner.GetSafeHwnd(), &t, WM_SYSKEYDOWN, 'Z', FALT));
  EXPECT_FALSE(TranslateAccelerator(owner.GetSafeHwnd(), &t, WM_SYSKEYDOWN, 'Z', 0));
  EXPECT_FALSE(TranslateAccelerator(owner.GetSafeHwnd(), &t, WM_KEYUP, 'C', FCONTROL));
  EXPECT_FALSE(TranslateAccelerator(owner.GetSafeHwnd(), nullptr, WM_KEYDOWN, 'C', FCONTROL));
  EXPECT_EQ(owner.commands, (std::vector<UINT>{34059, 32796}));
}

}  // namespace
