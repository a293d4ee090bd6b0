// The sector menus of the quote grids' tab bars.
#include "grid/hqgrid_page_menu.h"
#include "grid/xml_pages.h"

#include <cstring>
#include <string>

#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "data/industry_table.h"
#include "formula/services/formula_hooks.h"
#include "net/group_config.h"
#include "net/services/ds_tables.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/window.h"

namespace {

// The tab whose menu gave the last command (SectorMenuCallback).
struct menu_tab_note {
  const CSwitchEx* bar = nullptr;
  int index = -1;
  UINT command = 0;
};
// One note serves all bars: a new choice overwrites the one before, and TakeMenuTabOf resets it.
menu_tab_note g_menuTab;

// The chosen command goes to the target; the bar notes which tab's menu gave it.
void Deliver(CSwitchEx* bar, CWnd* target, UINT cmd) {
  // A command of 0 means the menu closed without a choice; the earlier note then stays as it was.
  if (!cmd || !target) return;
  // The note is written before the command is posted, so whoever handles the command can already
  // ask TakeMenuTabOf for the tab.
  g_menuTab = menu_tab_note{bar, bar ? bar->GetCurSel() : -1, cmd};
  target->PostMessage(WM_COMMAND, cmd, 0);
}

// The name fields have a fixed size and may be full with no terminating zero, so the length is
// bounded by size.
std::string Field(const char* gbk, std::size_t size) { return GbkToUtf8(std::string(gbk, strnlen(gbk, size))); }

// Appends one list item; a new column every `column` items.
void Add(CMenu* menu, int* n, int column, UINT command, const std::string& text) {
  UINT flags = MF_STRING;
  // With column 18 the items at n = 18, 36 and so on open a new column; the test for n > 0 keeps
  // the first item from breaking.
  if (*n > 0 && *n % column == 0) flags |= MF_MENUBARBREAK;
  menu->AppendMenu(flags, (std::uintptr_t)command, text);
  ++*n;
}

int HkSectors(CMenu* menu) {
  LoadHkBlocks();
  int n = 0;
  // The cap keeps the commands within 30001 to 30300, whatever the length of the block file.
  for (std::size_t i = 0; i < g_HkBlocks.size() && i < 300; ++i)
    Add(menu, &n, 18, 30001 + (UINT)i, Field(g_HkBlocks[i].name, sizeof g_HkBlocks[i].name));
  return n;
}

int SystemSectors(CMenu* menu) {
  int n = 0;
  // The loop is bounded by the loaded count, the array's capacity and the command range, here
  // 33779 to 33878.
  for (int i = 0; i < g_SystemBlockCount && i < kMaxSystemBlocks && i < 100; ++i)
    Add(menu, &n, 18, 33779 + (UINT)i, Field(g_SystemBlocks[i].name, sizeof g_SystemBlocks[i].name));
  return n;
}

int CombinedIndexes(CMenu* menu) {
  int n = 0;
  for (std::size_t i = 0; i < g_LocalIndexBlocks.size() && i < 100; ++i)
    Add(menu, &n, 18, 34401 + (UINT)i, Field(g_LocalIndexBlocks[i].name, sizeof g_LocalIndexBlocks[i].name));
  return n;
}

int UserSectors(CMenu* menu) {
  int n = 0;
  for (int i = 0; i < g_UserBlockCount && i < kMaxUserBlocks && i < 400; ++i)
    Add(menu, &n, 18, 34879 + (UINT)i, Field(g_UserBlocks[i].name, sizeof g_UserBlocks[i].name));
  return n;
}

int RegulatorIndustries(CMenu* menu) {
  int n = 0;
  if (!g_IndustryTable) return 0;
  // With at most 200 items the last command is 34799, still below 34879, where the user sectors
  // begin.
  for (std::size_t i = 0; i < g_IndustryTable->industries.size() && i < 200; ++i) {
    const char* name = g_IndustryTable->GetIndustryName((int)i);
    // A missing name still adds an item with empty text, so the command keeps matching the table
    // index.
    Add(menu, &n, 25, 34600 + (UINT)i, GbkToUtf8(name ? name : ""));
  }
  return n;
}

int Names(CMenu* menu, const block_name_entry* names, int count, UINT first) {
  int n = 0;
  // These names go in unconverted, unlike the GBK fields that pass through Field.
  for (int i = 0; i < count; ++i) Add(menu, &n, 18, first + (UINT)i, names[i].name ? names[i].name : "");
  return n;
}

int GroupMarkets(CMenu* menu, int group) {
  if (group < 0 || group >= g_GuiMarketCount || group >= kMaxGuiMarketGroups) return 0;
  const gui_market_group& g = g_GuiMarkets[group];
  int n = 0;
  for (int j = 0; j < 64; ++j) {
    const int id = g.marketId[j];
    // Unused slots are skipped rather than ending the loop, as later slots may be filled; they do
    // not count towards the column break.
    if (id == 0 || id < 0 || id > 63) continue;   // the commands reach market ids 0 .. 63
    Add(menu, &n, 18, 9300 + (UINT)id, Field(g.marketName[j], sizeof g.marketName[j]));
  }
  return n;
}

// A sub-menu of its own list, appended when it has items.
template <typename Fill>
int AddPopup(CMenu* menu, const char* title, Fill fill) {
  CMenu sub;
  // An empty list adds nothing to the parent, and the 0 keeps it out of the caller's count.
  if (!sub.CreatePopupMenu() || fill(&sub) == 0) return 0;
  menu->AppendMenu(MF_POPUP, reinterpret_cast<std::uintptr_t>(sub.GetSafeHmenu()), title);
  return 1;
}

}  // namespace

int BuildServerPageMenu(CMenu* menu, int group) {
  const group_record* g = GetGroupItem(group);
  if (!menu || !g) return 0;
  int n = 0;
  for (std::int32_t child : g->children) {
    const group_record* c = GetGroupItem(child);
    // Commands run up to 7200 for child 99. Skipped children leave n alone, so columns still hold
    // 18 shown items.
    if (!c || child >= 100) continue;
    UINT flags = MF_STRING;
    if (n > 0 && n % 18 == 0) flags |= MF_MENUBARBREAK;
    if (c->selected) flags |= MF_CHECKED;
    menu->AppendMenu(flags, (std::uintptr_t)(7101 + child), c->name);
    ++n;
  }
  return n;
}

int BuildSectorMenu(CMenu* menu, int kind) {
  if (!menu) return 0;
  // Tested first because the ranges further down stop above this kind. Kind -205 gives group 5.
  if (kind <= kServerPageMenuKind) return BuildServerPageMenu(menu, kServerPageMenuKind - kind);
  switch (kind) {
    case 0: return HkSectors(menu);
    case -1: return SystemSectors(menu);
    case -2: return CombinedIndexes(menu);
    case -3: return UserSectors(menu);
    case -4: {
      int n = 0;
      n += AddPopup(menu, "证监会行业板块", [](CMenu* m) { return RegulatorIndustries(m); });
      n += AddPopup(menu, "地区板块", [](CMenu* m) { return Names(m, g_RegionNames, 32, 9123); });
      n += AddPopup(menu, "行业板块", [](CMenu* m) { return Names(m, g_IndustryNames, 52, 9201); });
      n += AddPopup(menu, "概念板块", [](CMenu* m) { return SystemSectors(m); });
      n += AddPopup(menu, "组合板块", [](CMenu* m) { return CombinedIndexes(m); });
      // This counts the sub-menus added, not the sectors in them.
      return n;
    }
    case -5: return RegulatorIndustries(menu);
    default: break;
  }
  // Kind -6 is group 0 and kind -99 is group 93; GroupMarkets checks the group against the table.
  if (kind <= -6 && kind >= -99) return GroupMarkets(menu, -kind - 6);
  if (kind <= kXmlCategoryMenuKind && kind > kServerPageMenuKind) return BuildXmlCategoryMenu(menu, kXmlCategoryMenuKind - kind);
  return 0;
}

void SectorMenuCallback(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom, UINT message,
                        int wParam, int lParam) {
  (void)right;
  (void)message;
  // Without an owner the bar itself receives the command; with neither, Deliver drops it.
  CWnd* target = owner ? owner : bar;
  const HWND hwnd = target ? target->GetSafeHwnd() : nullptr;
  if (lParam > 0) {
    // A sub-menu of a menu resource, above the tab.
    CMenu res;
    if (!res.LoadMenu((UINT)wParam)) return;
    CMenu* sub = res.GetSubMenu(lParam);
    if (!sub || sub->GetMenuItemCount() <= 0) return;   // an empty sub-menu shows nothing
    POINT p{left, top};
    if (bar) bar->ClientToScreen(&p);
    Deliver(bar, target, sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD, p.x, p.y, hwnd));
    return;
  }
  CMenu menu;
  // An empty list opens no menu at all, so nothing is posted and the note stays unchanged.
  if (!menu.CreatePopupMenu() || !BuildSectorMenu(&menu, lParam)) return;
  // The server pages' menus open under their tab on the top bar, the lists
  // above the tab of the grid's bar below the rows.
  const bool below = lParam <= kXmlCategoryMenuKind;
  POINT p{left, below ? bottom : top};
  if (bar) bar->ClientToScreen(&p);
  // TPM_RETURNCMD makes TrackPopupMenu return the chosen id instead of sending it, which lets
  // Deliver note the tab first.
  Deliver(bar, target,
          menu.TrackPopupMenu(TPM_LEFTALIGN | (below ? TPM_TOPALIGN : TPM_BOTTOMALIGN) | TPM_RETURNCMD, p.x, p.y, hwnd));
}

void InstallSectorMenus() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetGridTabMenuHandler(&SectorMenuCallback);
}

int TakeMenuTabOf(const CSwitchEx* bar, UINT command) {
  // A question from another bar or about another command leaves the note in place for the bar it
  // belongs to.
  if (!bar || bar != g_menuTab.bar || command != g_menuTab.command) return -1;
  const int index = g_menuTab.index;
  // Cleared once taken, so the same command arriving later by another way is not credited to this
  // tab.
  g_menuTab = menu_tab_note{};
  return index;
}

bool SectorMenuOffers(int kind, int sector) {
  switch (kind) {
    case 0: return sector >= 1000;
    case 16: return sector >= 400 && sector < 500;   // 地区
    case 17: return sector >= 500 && sector < 600;   // 行业
    case -1: return sector >= 600 && sector < 700;
    case -2: return sector >= 700 && sector < 800;
    case -3: return sector >= 0 && sector < 400;
    // Covers the five lists of the combined menu: regions, industries, system sectors, combined
    // indexes and regulator industries.
    case -4: return sector >= 400 && sector < 1000;  // its sub-menus
    case -5: return sector >= 800 && sector < 1000;
    default: return false;
  }
}

int SectorTabIndex(const std::vector<grid_tab_target>& tabs, int sector) {
  if (sector < 0) return -1;
  const int n = (int)tabs.size();
  // The first pass looks for the user sector's own tab, which wins over a drop-down listing it
  // even when the drop-down stands further left.
  for (int i = 0; i < n; ++i)
    if (!tabs[(std::size_t)i].dropdown && sector < 400 && tabs[(std::size_t)i].command == kUserSectorTabFirst + sector) return i;
  int several = -1;
  for (int i = 0; i < n; ++i) {
    const grid_tab_target& t = tabs[(std::size_t)i];
    if (!t.dropdown || t.command != kGridTabMenuCommand || !SectorMenuOffers(t.param, sector)) continue;
    // A menu of one kind wins over the combined one wherever it stands: for sector 650, with tabs
    // of kind -4 and then -1, the second is returned.
    if (t.param != -4) return i;
    // Only the first combined tab is remembered, and it is used if the loop finds nothing more
    // specific.
    if (several < 0) several = i;
  }
  return several;
}
