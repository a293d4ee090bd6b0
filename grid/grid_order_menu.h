// The order items of the list context menus (闪电买入 ... 撤单查询, 相关资讯):
// the switches that show them, their insertion at the top of a pop-up and
// their state from the main window's command rules (an item whose command
// cannot run there is greyed). UI thread only.
#pragma once
#include "platform/core/menu.h"

// Both must be on for the order items (start-up configuration; on by default).
extern int g_OrderMenuSwitch, g_OrderMenuEdition;
// The edition takes the order items out of the quote grid's menu (not out of
// an XML page's); off by default.
extern int g_GridOrderMenuOff;
// 相关资讯 (5402) among them; on by default.
extern int g_NewsMenuSwitch;

// Inserts the order items and their separators at the top of sub when the
// switches allow it (gridMenu: g_GridOrderMenuOff is consulted); greys each
// item the main window's rules disable. The number of entries inserted.
int InsertGridOrderItems(CMenu* sub, bool gridMenu, HWND mainWindow);
// Whether a command is one of the order items (the main window runs them).
bool IsGridOrderCommand(UINT id);
