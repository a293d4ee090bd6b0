// The program's menus and the main frame's keyboard accelerators, registered
// with the menu kit under their resource numbers:
//
//   RegisterProgramMenus();          // once at start-up (idempotent)
//   CNewMenu m; m.LoadMenu(IDR_MENU_SHARED);   // menu 455
//   m.FindPopupByText("<RIGHT23>")->TrackPopupMenu(...);
//   TranslateAccelerator(frame, FindAcceleratorTable(IDR_MAINFRAME), msg, vk);
//
// The definitions hold the items, texts, accelerator texts and command
// numbers of each menu; nothing is greyed here (the owners' update-UI rules
// do that). Sub-menus are found by position or by their title.
#pragma once
#include "platform/core/win_types.h"

enum : UINT {
  IDR_MAINFRAME = 128,         // the main menu, its tool bar and accelerators
  IDR_MENU_CONTEXT = 181,      // grid, text view, tray and XML page context menus
  IDR_MENU_REPORT = 338,       // the report views' context menus
  IDR_MENU_SHARED = 455,       // drop-downs, the security menu, layouts, statistics
  IDR_MENU_CHART = 475,        // the analysis and intraday charts' menus
  IDR_MENU_ORDER = 784,        // orders on the chart, the save menu
  IDR_MENU_FUND = 799          // the fund views' menus
};

// Registers every menu definition, tool bar 128's command list and the main
// accelerator table (RegisterMenuResource / RegisterAcceleratorTable).
// Returns FALSE when a definition did not parse (a program fault).
BOOL RegisterProgramMenus();
