// Menus of the terminal: pop-up menus built in code or loaded from the
// program's menu definitions (res/menus), the update-UI pass (CCmdUI) that
// lets each owner enable, check and retitle items before a menu shows, and
// TrackPopupMenu, which the Qt side (platform/gui/menu_track) shows.
//
//   CNewMenu menu;
//   menu.LoadMenu(455);                          // a registered definition
//   CMenu* sub = menu.GetSubMenu(15);            // by position
//   sub->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
//   sub->InsertMenu(0, MF_BYPOSITION | MF_STRING, 5080, "闪电买入");
//   sub->CheckMenuItem(32796, MF_BYCOMMAND | MF_CHECKED);
//   sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, mainWnd);   // posts WM_COMMAND
//   UINT cmd = sub->TrackPopupMenu(TPM_RETURNCMD, x, y, view);              // or returns it
//
// Before a pop-up shows, its owner gets WM_INITMENUPOPUP (wParam the HMENU,
// lParam its position) and then one WM_UPDATE_COMMAND_UI per item with a
// command (lParam the CCmdUI*); a handler calls Enable/SetCheck/SetRadio/
// SetText and returns non-zero. Items nobody updates keep their state.
// CCommandMap gives an owner one table of command handlers and update rules
// (ranges included) that its WindowProc hands both messages to.
//
// Handles are process-wide and die with DestroyMenu (which takes the
// sub-menus along); a menu appended as a sub-menu belongs to its parent.
// Everything here is for the user-interface thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/message.h"

struct HMENU__;
using HMENU = HMENU__*;   // opaque, never dereferenced

// Menu item flags (Win32 values).
enum : UINT {
  MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_STRING = 0x0000, MF_ENABLED = 0x0000,
  MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_HILITE = 0x0080,
  MF_OWNERDRAW = 0x0100, MFT_RADIOCHECK = 0x0200, MF_SEPARATOR = 0x0800, MF_DEFAULT = 0x1000
};
// TrackPopupMenu flags (Win32 values).
enum : UINT {
  TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004,
  TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000, TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020,
  TPM_HORIZONTAL = 0x0000, TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100
};
// Menu messages (Win32 values) and the platform's update-UI message.
enum : UINT {
  WM_CANCELMODE = 0x001F, WM_INITMENU = 0x0116, WM_UNINITMENUPOPUP = 0x0125,
  WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212,
  // wParam: the command id, lParam: CCmdUI*. Non-zero when handled.
  WM_UPDATE_COMMAND_UI = 0x0370
};

class CMenu;

// One item's state for a pass of update-UI rules. The menu kit makes one per
// item; tool bars and other command holders may derive their own.
class CCmdUI {
public:
  virtual ~CCmdUI() = default;
  UINT m_nID = 0;
  UINT m_nIndex = 0;              // position of the item in m_pMenu
  CMenu* m_pMenu = nullptr;       // the menu being updated, or null
  CMenu* m_pSubMenu = nullptr;    // the item's sub-menu, or null
  void* m_pOther = nullptr;       // a control being updated, or null
  BOOL m_bEnableChanged = FALSE;  // Enable was called
  BOOL m_bContinueRouting = FALSE;

  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);   // 0 clear, 1 checked
  virtual void SetRadio(BOOL on = TRUE);  // checked with the radio mark
  virtual void SetText(const char* textUtf8);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Sends WM_UPDATE_COMMAND_UI to the target; TRUE when a handler took it
  // and did not ask to continue routing.
  BOOL DoUpdate(CMsgTarget* target);
  BOOL DoUpdate(HWND target);
};

// One owner's commands: handlers and update rules by id or id range, looked
// up first match first (add single ids before an overlapping range).
class CCommandMap {
public:
  using Handler = std::function<void(UINT id)>;
  using Updater = std::function<void(CCmdUI* ui)>;

  CCommandMap& On(UINT id, Handler handler, Updater update = {}) { return OnRange(id, id, std::move(handler), std::move(update)); }
  CCommandMap& OnRange(UINT first, UINT last, Handler handler, Updater update = {});
  CCommandMap& OnUpdate(UINT id, Updater update) { return OnRange(id, id, {}, std::move(update)); }
  CCommandMap& OnUpdateRange(UINT first, UINT last, Updater update) { return OnRange(first, last, {}, std::move(update)); }

  // Runs the handler of id; FALSE when the table has none.
  BOOL OnCommand(UINT id) const;
  // Runs the update rule of ui->m_nID; FALSE when the table has none.
  BOOL OnUpdate(CCmdUI* ui) const;
  BOOL HasCommand(UINT id) const;
  // For a WindowProc: takes WM_COMMAND (LOWORD(wParam) the id) and
  // WM_UPDATE_COMMAND_UI; true when handled, with *result set.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const;

private:
  struct entry {
    UINT first, last;
    Handler handler;
    Updater update;
  };
  std::vector<entry> m_entries;
};

// A menu object over a handle. A CMenu that created or loaded its menu
// destroys it on destruction, unless the menu has become another menu's
// sub-menu. Texts are UTF-8; a tab separates the accelerator text.
class CMenu {
public:
  CMenu() = default;
  virtual ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL CreatePopupMenu();
  BOOL CreateMenu() { return CreatePopupMenu(); }
  // A copy of the registered definition resId (RegisterMenuResource); FALSE when unknown.
  BOOL LoadMenu(UINT resId);
  // A menu from definition text (format at RegisterMenuResource); FALSE on a syntax error.
  BOOL LoadMenuDefinition(const char* definition);
  BOOL DestroyMenu();
  BOOL Attach(HMENU h);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  HMENU m_hMenu = nullptr;
  // The permanent wrapper of a live handle (owned by the menu), or null.
  static CMenu* FromHandle(HMENU h);

  // Items. nIDNewItem is the command, or the sub-menu's HMENU with MF_POPUP.
  BOOL AppendMenu(UINT flags, std::uintptr_t nIDNewItem = 0, const char* text = nullptr);
  BOOL AppendMenu(UINT flags, std::uintptr_t nIDNewItem, const std::string& text) { return AppendMenu(flags, nIDNewItem, text.c_str()); }
  // Inserts before the item at position (MF_BYPOSITION; -1 or past the end
  // appends) or before the item with that command (searched in sub-menus too).
  BOOL InsertMenu(UINT position, UINT flags, std::uintptr_t nIDNewItem = 0, const char* text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, std::uintptr_t nIDNewItem, const std::string& text) { return InsertMenu(position, flags, nIDNewItem, text.c_str()); }
  BOOL ModifyMenu(UINT position, UINT flags, std::uintptr_t nIDNewItem = 0, const char* text = nullptr);
  // Takes the item out; a sub-menu survives (the caller owns it then).
  BOOL RemoveMenu(UINT position, UINT flags);
  // Takes the item out and destroys its sub-menu.
  BOOL DeleteMenu(UINT position, UINT flags);
  // Previous MF_CHECKED / MF_ENABLED|MF_GRAYED state, or (UINT)-1 when there is no such item.
  UINT CheckMenuItem(UINT id, UINT flags);
  UINT EnableMenuItem(UINT id, UINT flags);
  // Checks idCheck with the radio mark and clears the others of first..last.
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT idCheck, UINT flags);
  BOOL SetDefaultItem(UINT item, BOOL byPos = FALSE);
  UINT GetDefaultItem(UINT flags = 0, BOOL byPos = FALSE) const;   // (UINT)-1 when none

  int GetMenuItemCount() const;   // -1 for a dead handle
  // The command at position; (UINT)-1 for a sub-menu or a bad position, 0 for a separator.
  UINT GetMenuItemID(int pos) const;
  // The item's MF_ flags (a sub-menu: its item count in the high byte, as
  // Win32 does); (UINT)-1 when there is no such item.
  UINT GetMenuState(UINT id, UINT flags) const;
  // The item's text ("" when there is none).
  std::string GetMenuString(UINT id, UINT flags) const;
  int GetMenuString(UINT id, char* buf, int maxCount, UINT flags) const;
  CMenu* GetSubMenu(int pos) const;
  // The first sub-menu (searched depth-first) whose item text is title, or null.
  CMenu* FindPopupByText(const std::string& title) const;
  // The position of the item with that command in this menu (not searched deeper), or -1.
  int FindPosition(UINT id) const;
  // An image beside the item's text: the icon registered for iconId (by the
  // Qt side: RegisterMenuIcon). 0 removes it.
  BOOL SetItemIcon(UINT id, UINT iconId, UINT flags = MF_BYCOMMAND);
  UINT GetItemIcon(UINT id, UINT flags = MF_BYCOMMAND) const;

  // Shows the menu at (x, y) on the screen (alignment by TPM_ flags) for the
  // owner. With TPM_RETURNCMD returns the chosen command (0 none); otherwise
  // posts WM_COMMAND (the command in the low word) to the owner and returns
  // TRUE when one was chosen. Returns 0 when no tracker is installed.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CMsgTarget* owner, const RECT* exclude = nullptr);
  BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* exclude = nullptr);

  // The owner-drawn kit's call that attaches a tool bar's icons: the items
  // whose commands are on that tool bar (RegisterToolBarCommands) get its
  // images. Returns the number of items that got one.
  int LoadToolBar(UINT toolBarId);

private:
  bool m_owned = false;
};

// The terminal's menus are the owner-drawn kit's menus; the look is the Qt side's.
class CNewMenu : public CMenu {};

// One item of a flattened menu, for tests and command lists.
struct menu_item_info {
  std::string path;   // the texts from the top, separated by '/', without accelerators
  std::string text;   // the item's full text (with "\t" and the accelerator)
  UINT id = 0;        // 0 for a separator, (UINT)-1 for a sub-menu
  UINT flags = 0;     // MF_ flags
  int depth = 0;
};
std::vector<menu_item_info> FlattenMenu(HMENU h);
// The command of the enabled item reached by a path of texts ("标记当前证券/标记文字"),
// compared without accelerator text and access-key ampersands; 0 when none.
UINT FindCommandByPath(HMENU h, const std::string& path);
// An item's text without the accelerator part and without '&' marks.
std::string MenuTextStem(const std::string& text);

// Registers the definition of menu resId (later registrations replace it).
// The format, one statement per line, '#' starting a comment:
//   POPUP "text"          a sub-menu, closed by END
//   ITEM  id "text" [flags]   flags: GRAYED CHECKED RADIO DEFAULT BREAK BARBREAK
//   SEPARATOR
//   END
// Texts use \t for the tab before the accelerator text and \" for a quote.
// Returns FALSE (and registers nothing) on a syntax error.
BOOL RegisterMenuResource(UINT resId, const char* definition);
// The registered definition, or null.
const char* FindMenuResource(UINT resId);

// Sends WM_INITMENUPOPUP for the menu and runs the update-UI pass of its
// items at the owner; recursive also covers every sub-menu (as each would
// be opened). Used by the trackers.
void UpdateMenuUI(HMENU h, UINT position, HWND owner, bool recursive);

// The Qt side installs the tracker; tests may install their own.
class IMenuTracker {
public:
  virtual ~IMenuTracker() = default;
  // Shows the menu; returns the chosen command, 0 when none.
  virtual UINT Track(HMENU h, UINT flags, int x, int y, HWND owner, const RECT* exclude) = 0;
  // Ends the menu loop that is running, if any.
  virtual void EndMenu() = 0;
  virtual bool IsTracking() const = 0;
};
void SetMenuTracker(IMenuTracker* t);
IMenuTracker* GetMenuTracker();
// Ends the current menu loop (what WM_CANCELMODE does to its owner).
void EndMenu();
// TRUE while a pop-up menu is being tracked.
BOOL IsMenuTracking();
BOOL DestroyMenu(HMENU h);
BOOL IsMenu(HMENU h);

// The tool bar's buttons by image position, for LoadToolBar (0 is a gap).
void RegisterToolBarCommands(UINT toolBarId, const std::vector<UINT>& commands);
const std::vector<UINT>* FindToolBarCommands(UINT toolBarId);

// Keyboard accelerators: a key with modifiers gives a command.
enum : BYTE { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct ACCEL {
  BYTE fVirt = FVIRTKEY;   // FVIRTKEY plus FSHIFT / FCONTROL / FALT
  WORD key = 0;            // a VK_ code
  WORD cmd = 0;
};
class CAcceleratorTable {
public:
  CAcceleratorTable() = default;
  explicit CAcceleratorTable(std::vector<ACCEL> entries) : m_entries(std::move(entries)) {}
  void Add(const ACCEL& a) { m_entries.push_back(a); }
  // "Ctrl+R", "Alt+Z", "F8", "Shift+F10", "Ctrl+Alt+Del"... FALSE for a text that is no key
  // (the keyboard spirit's "36" shortcuts are not keys).
  static BOOL ParseKeyText(const std::string& text, ACCEL* out);
  // One entry per menu item whose accelerator text is a key, in menu order.
  void AddFromMenu(HMENU h);
  // The command of vk with the modifiers (FSHIFT|FCONTROL|FALT), 0 when none.
  WORD Find(UINT vk, BYTE modifiers) const;
  // For a WM_KEYDOWN / WM_SYSKEYDOWN: sends WM_COMMAND (MAKEWPARAM(cmd, 1)) to
  // the owner and returns TRUE when the key is an accelerator.
  BOOL Translate(HWND owner, UINT message, WPARAM vk, BYTE modifiers) const;
  const std::vector<ACCEL>& Entries() const { return m_entries; }

private:
  std::vector<ACCEL> m_entries;
};
// The accelerator table registered under resId (by res/menus), or null.
const CAcceleratorTable* FindAcceleratorTable(UINT resId);
void RegisterAcceleratorTable(UINT resId, CAcceleratorTable table);
