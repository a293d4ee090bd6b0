// The pop-up menus of the quote grids' tab bars (the sector menus): the Hong
// Kong sectors, the system, combined and user sectors, the regulator
// industries, the region and industry sectors, the markets of an
// extended-market group, the pages of a server page with pages below it,
// and a sub-menu of a menu resource; and the click callback of the tab bars
// that shows them. UI thread only.
#pragma once
#include <vector>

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

// Fills menu (an empty pop-up menu) for a menu kind of a tab:
//   0          the Hong Kong sectors of hq_cache\hkblock.dat, 30001 + i
//   -1         the system sectors (概念板块), 33779 + i
//   -2         the combined indexes (组合板块), 34401 + i
//   -3         the user sectors, 34879 + i
//   -4         the sub-menus 证监会行业板块, 地区板块, 行业板块, 概念板块, 组合板块
//   -5         the regulator industries, 34600 + i (a new column every 25)
//   -6 .. -99  the markets of extended-market group -kind - 6, 9300 + market id
//   -100 .. -199 the XML page groups of category -kind - 100, 20001 + group
//   -200 ..    the pages of server page group -kind - 200 (BuildServerPageMenu)
// The lists break into a new column every 18 items. The number of items; 0
// for an empty list and for kinds above 0, which name a sub-menu of a menu
// resource.
int BuildSectorMenu(CMenu* menu, int kind);

// The click callback of the grid tab bars (installed with InstallSectorMenus):
// lParam the menu kind, wParam the menu resource of kinds above 0 (its
// sub-menu number kind, shown above the tab). Lists show under the tab for
// the server pages, above it otherwise (bar client coordinates); owner (the
// bar's window when null) receives the chosen command.
void SectorMenuCallback(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom, UINT message,
                        int wParam, int lParam);
// Makes SectorMenuCallback the menu builder of every grid tab bar (once).
void InstallSectorMenus();

// The tab of `bar` whose menu gave `command` last (SectorMenuCallback notes
// the tab lit while its menu was up when an item was chosen), taken once: its
// bar index, or -1 when the command did not come from a menu of this bar.
// The bar is only compared, never used.
int TakeMenuTabOf(const CSwitchEx* bar, UINT command);

// What a tab of the quote grid's bar does: its command, the menu kind of a
// drop-down tab and the drop-down flag (a grid_tab's fields).
struct grid_tab_target {
  int command = 0;
  int param = 0;
  int dropdown = 0;
};
// Whether the menu of a drop-down tab of menu kind `kind` lists sector id
// `sector` (0-399 user sectors, 400 regions, 500 industries, 600 system
// sectors, 700 combined indexes, 800 regulator industries, from 1000 the
// Hong Kong sectors).
bool SectorMenuOffers(int kind, int sector);
// The bar index of the tab that stands for sector `sector`: the tab of that
// user sector itself, else the first drop-down tab of one kind of sector
// whose menu lists it, else a drop-down tab of several kinds (板块) that
// lists it; -1 when no tab does.
int SectorTabIndex(const std::vector<grid_tab_target>& tabs, int sector);
