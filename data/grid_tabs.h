// The quote grid's category tabs (g_GridTabs, kept in the user file
// gridtab.dat as 38-byte records) and the user's custom layout pages
// (g_PadPages, one pad\*.sp layout file each) that menus, trees and the
// keyboard spirit offer. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "data/kbd_commands.h"

#pragma pack(push, 1)
// One tab (38 bytes; memory and gridtab.dat alike).
struct grid_tab {
  std::uint8_t generated;   // +0  1: an extended-market tab the program adds (never saved)
  char caption[13];         // +1  at most 12 bytes, GBK, NUL-terminated
  std::int32_t message;     // +14 273 (WM_COMMAND)
  std::int32_t command;     // +18 grid command; 455 drop-down; 9300 + market; 34879 + n user sector n
  std::int32_t param;       // +22 the menu kind of a drop-down tab
  std::int32_t dropdown;    // +26 1: a click opens a menu
  std::int32_t list_type;   // +30 the list type shown, -1 drop-down; generated tabs: running number
  std::uint8_t zero[4];     // +34
};
#pragma pack(pop)
static_assert(sizeof(grid_tab) == 38);

constexpr int kGridTabMenuCommand = 455;
constexpr int kUserSectorTabFirst = 34879;   // + user sector n
constexpr int kUserSectorTabNone = 35278;    // a user-sector tab whose sector is gone
constexpr int kDsTabCommand = 9300;          // + market id

extern std::vector<grid_tab> g_GridTabs;

// Extended-market settings the tabs follow: the extended tabs before the
// user's ("DSTabFirst") and the Hong Kong sector tab ("HasHKMarket").
extern int g_DsTabFirst;
extern int g_HasHkMarket;

// Appends the twelve default tabs (available 0) or the eighteen tabs the
// settings page offers (available 1); returns the vector's size.
int AddDefaultGridTabs(std::vector<grid_tab>& tabs, int available);
// Appends the generated extended-market tabs to g_GridTabs: "港板块" with
// g_HasHkMarket, then one per extended-market group (g_GuiMarkets): a group of
// several markets a drop-down (parameter -6 - position), one market a plain
// tab with command 9300 + its id.
void AddSectorGridTabs();
// Rebuilds g_GridTabs from gridtab.dat (the defaults when the file is missing
// or not a positive multiple of 38 bytes), with the extended tabs before or
// after when withExtended is set and the extended markets are on. The list
// counts as loaded from then on (GridTabsLoaded).
void LoadGridTabs(int withExtended);
// 1 once LoadGridTabs ran in this run: only a loaded list may be saved.
int GridTabsLoaded();
// Forgets that the list was loaded (a new run, tests).
void ResetGridTabsLoaded();
// Writes the tabs that are not generated to gridtab.dat, atomically. 0 after
// telling the user "不能将栏目标签配置存盘!" when the file cannot be written
// (the old one then stays). 0 without a word and without touching the file
// while the list was never loaded: what is in memory then is not the user's
// list, and writing it would wipe the tabs on disk.
int SaveGridTabs();
// Re-binds the user-sector tabs to the user sectors by caption (any case);
// tabs whose sector is gone get 35278. Then SaveGridTabs.
void FixSectorTabIds();
// The tabs bound to user sector n take the first 12 bytes of its new name (GBK).
void RenameSectorTab(int n, const char* gbkName);

// One custom layout page.
struct pad_page {
  char title[15] = {};        // the layout file's name without ".sp", at most 14 bytes
  std::string name;           // display name (UTF-8), at most 37 bytes of GBK
  std::int32_t show_shortcut = 1;
  kbd_command entry = {};     // line = name, key = "." + three digits, kind 0, command 2000 + position
  std::int32_t number = 0;    // CmdNum
};
extern std::vector<pad_page> g_PadPages;

// Rebuilds g_PadPages from g_PrivatePath + "pad\*.sp" (see pad_page),
// sorted by page number; pages whose key is a key of g_KbdCommands are left out.
void LoadPadPages();
// The smallest page number 1..99 no loaded page uses; 0 when all are used.
int FreePageSlot();
// Position of the first page whose display name equals name (UTF-8); -1.
int FindPadPage(const char* name);
// n as three digits (7 gives "007"); "" for a number outside 0..999.
void FormatCode3(char* out, int n);

// Feature tests of the grid commands: 1 when the command's feature is off
// (32865 without local instruments, 32863 without sector-index codes, 32864
// without the extended markets or the Hong Kong market, 32859 while the
// server offers no ChiNext board); 0 for any other command.
int IsCommandUnavailable(int command);
// The server's ChiNext option (set from the server information; 1 until then).
extern int g_ChiNextOffered;
