// The Qt side of the menu kit: shows tracked pop-up menus as QMenus, keeps
// the item icons, and offers a test hook that answers tracked menus with a
// scripted choice instead of showing them.
//
//   InstallQtMenuTracker();          // once, after the QApplication (PlatformGuiInit does it)
//   RegisterToolBarImages(128, strip, 16, {33029, 0, 605, ...}, RGB(255, 0, 255));
//
// Tests (and other engineers' tests) drive a menu offscreen:
//   CMenuScript script;              // installs the hook for its lifetime
//   script.ChoosePath("标记当前证券/标记文字");   // or Choose(33758), Cancel()
//   view.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(x, y));   // the view tracks its menu
//   ASSERT_EQ(script.Tracked().size(), 1u);
//   EXPECT_TRUE(script.Tracked()[0].Has(33758));   // the state after update-UI
//   PumpPosted();                    // the posted WM_COMMAND reaches the owner
//
// A choice of a greyed or missing item answers 0, as a user cannot pick it.
// Without a hook on the offscreen platform a tracked menu answers 0 at once.
// Everything here is for the UI thread.
#pragma once
#include <QImage>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/menu.h"

// Installs the QMenu tracker (once; later calls return the same one).
void InstallQtMenuTracker();

// Images beside menu items. An icon id is usually the item's command.
void RegisterMenuIcon(UINT iconId, const QImage& image);
const QImage* FindMenuIcon(UINT iconId);
// Cuts a tool bar's image strip (images imageWidth wide, maskColor shown
// transparent) into icons under the commands of its buttons (0 skips an
// image) and registers the commands for CMenu::LoadToolBar.
void RegisterToolBarImages(UINT toolBarId, const QImage& strip, int imageWidth, const std::vector<UINT>& commands,
                           COLORREF maskColor);

// A tracked menu as the hook sees it, after WM_INITMENUPOPUP and the
// update-UI pass of the menu and all its sub-menus.
struct tracked_menu_info {
  HMENU menu = nullptr;   // alive while the hook runs
  UINT flags = 0;
  POINT pt{};
  HWND owner = nullptr;
  std::vector<menu_item_info> items;   // flattened
  // Present / present and enabled / checked (by command).
  bool Has(UINT id) const;
  bool IsEnabled(UINT id) const;
  bool IsChecked(UINT id) const;
  const menu_item_info* Item(UINT id) const;
};
// Answers each tracked menu with the hook's command (0 cancels). Null
// restores the real tracking. The hook may send WM_CANCELMODE to the owner;
// the menu then ends with 0.
using MenuTrackHook = std::function<UINT(const tracked_menu_info&)>;
void SetMenuTrackHook(MenuTrackHook hook);

// A queue of scripted answers, installed as the hook for its lifetime. A
// tracked menu with no answer left is cancelled.
class CMenuScript {
public:
  CMenuScript();
  ~CMenuScript();
  CMenuScript(const CMenuScript&) = delete;
  CMenuScript& operator=(const CMenuScript&) = delete;

  CMenuScript& Choose(UINT cmd);
  CMenuScript& ChoosePath(const std::string& path);   // texts without accelerators, '/' between levels
  CMenuScript& Cancel();
  // Any answer: runs inside the menu loop and returns the command.
  CMenuScript& Do(std::function<UINT(const tracked_menu_info&)> step);
  // Every menu tracked so far, in order.
  const std::vector<tracked_menu_info>& Tracked() const { return m_tracked; }
  // The commands chosen so far (0 for a cancel).
  const std::vector<UINT>& Answers() const { return m_answers; }
  size_t Pending() const { return m_steps.size(); }

private:
  std::deque<std::function<UINT(const tracked_menu_info&)>> m_steps;
  std::vector<tracked_menu_info> m_tracked;
  std::vector<UINT> m_answers;
};

// The modifier flags (FSHIFT | FCONTROL | FALT) of the keys held now.
BYTE CurrentAcceleratorModifiers();
// For a window's WM_KEYDOWN / WM_SYSKEYDOWN: sends the command of a table
// entry as WM_COMMAND (wParam's high word 1) to the owner; TRUE when the key
// was an accelerator. A command the owner's update rule (WM_UPDATE_COMMAND_UI)
// greys is not sent, as a disabled menu item is not chosen: the key is still
// taken (TRUE). The first form reads the modifiers held now, the second is
// given them (FSHIFT | FCONTROL | FALT).
BOOL TranslateAccelerator(HWND owner, const CAcceleratorTable* table, UINT message, WPARAM vk);
BOOL TranslateAccelerator(HWND owner, const CAcceleratorTable* table, UINT message, WPARAM vk, BYTE modifiers);
