// The pop-up menus of the server pages on the grid view's top tab bar: a
// parent page's tab lists its pages (commands 7101 + group index), and the
// tab-bar click callback that shows them and leaves the other menu kinds to
// the grid tab callback. UI thread only.
#pragma once
#include "platform/core/win_types.h"

class CMenu;
class CSwitchEx;
class CWnd;

// Menu kinds of the server-page tabs: -200 - group index.
inline constexpr int kServerPageMenuKind = -200;

// Fills menu (an empty pop-up menu) with the pages of group `group` of the
// group configuration: one item per child group that has a command (index
// below 100), named after it, command 7101 + its index, checked when
// GetGroupItem returns it selected; a new column every 18 items. The number
// of items; 0 for a group that is not in the table or has no pages.
int BuildServerPageMenu(CMenu* menu, int group);

// The click callback of the grid view's top bar: menu kinds -200 and below
// show the server-page menu under the tab (bar client coordinates) for
// owner, which receives the chosen command; other kinds go to the grid tab
// callback.
void ServerPageTabCallback(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom, UINT message,
                           int wParam, int lParam);
