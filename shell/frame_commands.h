// The main frame's commands as one table (id or id range, text, accelerator,
// handler, update-UI rule) that the main menu, the tool-bar button sets, the
// keyboard and the tests read; the frame code table of the view dispatcher,
// the tool bar's button sets with their image rule, and the modeless
// feature windows. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/menu.h"

class CMainFrame;

// Messages of the frame's commands.
enum : UINT {
  UM_OPEN_WEB_URL = 6400,       // wParam kind, lParam value (see CMainFrame::SendViewCommand)
  UM_NEWS_SHOW_FUNC = 6403,     // to the financial-news view: wParam function, lParam parameter
  UM_TRAY_NOTIFY = 7171,        // the notification-area icon's callback
  UM_OPEN_LAYOUT = 6657,        // to the custom layout page: wParam the layout index
  UM_LAYOUT_REARRANGE = 6658,
  UM_TEXT_VIEW_LIST = 2226,
  UM_TREE_LINK = 2183,
  UM_IE_NAVIGATE = 2133,
  UM_INFO_PAGE_FUNC = 6402,
  UM_JBFX_FUNC = 6416,
};

// One row of the frame's command table.
struct frame_command {
  UINT first = 0, last = 0;    // the id, or an id range
  const char* text = "";       // menu text or tool tip (UTF-8), "" for none
  const char* accel = "";      // accelerator or shortcut text, "" for none
  std::function<void(CMainFrame& f, UINT id)> handler;
  // The update-UI rule; empty: enabled, never checked.
  std::function<void(CMainFrame& f, CCmdUI* ui)> update;
  // Non-null: the command's target is not in this build and the rule greys
  // it; the text says what is missing.
  const char* missing = nullptr;
};

// The table, built once (the handlers call the frame's operations).
const std::vector<frame_command>& FrameCommandTable();
// The row of id (first match); null when the frame has no such command.
const frame_command* FindFrameCommand(UINT id);
// The state the update rule gives a command: enabled and checked; enabled 0
// and checked 0 for a command the table does not hold.
void QueryFrameCommandState(CMainFrame& frame, UINT id, int* enabled, int* checked);
// The frame's WM_UPDATE_COMMAND_UI: TRUE when the table has a rule for the id.
BOOL FrameUpdateCommandUI(CMainFrame* frame, CCmdUI* ui);
// Installs and removes what the frame's commands need of the process (the
// key filter, the link opener's frame).
void InstallFrameCommands(CMainFrame* frame);
void UninstallFrameCommands(CMainFrame* frame);

// The command a frame code (view command kind 0) runs; 0 for a code that
// runs none of the table (0, 5, 1001..1030 and 2000 on are handled apart).
UINT FrameCodeCommand(int code);
// The list type of a market class of the 报价 menu (33103..33111 give 0..8,
// 33112..33114 give 12..14); -1 for any other command.
int MarketClassListType(UINT command);

// The tool bar: the common buttons (0 a separator), the page-specific set
// (null for a set outside 0..13), the image index of a button, and the
// sub-menu of menu 455 a drop-down button opens (-1 for none).
const std::vector<UINT>& ToolBarCommonButtons();
const std::vector<UINT>* ToolBarSetButtons(int set);
int ToolBarCommonImage(int position);
int ToolBarSetImage(UINT id);
int ToolBarDropDownMenu(UINT id);
bool ToolBarHasArrow(UINT id);

// The modeless feature windows of the frame by slot.
enum ModelessSlot : int {
  MODELESS_CONDITION_XG = 0, MODELESS_COMPOSITE_XG, MODELESS_CUSTOM_XG, MODELESS_CLEVER_XG, MODELESS_PLUGIN_XG,
  MODELESS_FORMULA_TEST, MODELESS_SYSTEM_TEST, MODELESS_INDEX_TEST, MODELESS_ONLINE_COUNT, MODELESS_STOCK_BLOCKS,
  MODELESS_CONTRIBUTION, MODELESS_BLOCK_CALC, MODELESS_TRAFFIC, MODELESS_VIDEO, MODELESS_DEEP_QUERY,
  MODELESS_SCROLL_INFO, MODELESS_COMP_RANK, MODELESS_BROKER_SEAT, MODELESS_MONITOR, MODELESS_KQS,
  MODELESS_RESEARCH, MODELESS_KQS2,
  MODELESS_F11_PAGE, MODELESS_HELP_PAGE,
  MODELESS_SLOT_COUNT
};
struct modeless_window {
  int slot;
  UINT command;        // the command or message that opens it
  const char* name;    // the dialog class
  int dialog;          // its dialog resource
};
const std::vector<modeless_window>& ModelessWindowTable();
// The alert engine's list windows: 1 when the engine holds the window (it
// forgets it then). Tests and the alert engine install it.
extern std::function<int(HWND window)> g_AlertEngineForgetWindow;

// Frame hooks the tests replace: the options sheet (returns IDOK or
// IDCANCEL), the desktop opener of documents and programs.
extern std::function<int(CMainFrame& frame, int startPage)> g_RunOptionsSheet;

// The frame's messages of this table (UM_OPEN_WEB_URL, UM_TRAY_NOTIFY):
// true when handled, with *result set.
bool FrameCommandMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
