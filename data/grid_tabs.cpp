// gridtab.dat, the built-in tab tables and the custom page list.
#include "data/grid_tabs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "data/block.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"

// Builds and keeps two UI lists: the quote grid's category tabs and the user's layout pages.
// LoadGridTabs fills the tab list from the settings file or the built-in table and puts the
// generated extended-market tabs before or after it; SaveGridTabs writes back what was not
// generated. A load must come before a save, which a flag shared by both enforces. Renaming and
// re-binding work on the tabs in memory, matching them by command number or caption. The page list
// is rebuilt from the layout files, and each page's number, key and command are settled during
// that pass.
std::vector<grid_tab> g_GridTabs;
std::vector<pad_page> g_PadPages;
int g_DsTabFirst = 0;
int g_HasHkMarket = 0;
int g_ChiNextOffered = 1;

namespace {

// Set by LoadGridTabs even when it fell back to the defaults, and tested by SaveGridTabs before it
// touches the disk.
int g_tabsLoaded = 0;

// One row of the built-in tables. In the plain rows listType is command - 32845 (32851 gives 6);
// the drop-down rows share command 455, so param alone tells their menus apart.
struct builtin_tab {
  const char* caption;   // UTF-8
  int command, param, dropdown, listType;
};
const builtin_tab kDefaults[12] = {
    {"Ａ股", 32851, 0, 0, 6},      {"中小", 32857, 0, 0, 12},  {"创业", 32859, 0, 0, 14},
    {"Ｂ股", 32852, 0, 0, 7},      {"权证", 32858, 0, 0, 13},  {"基金", 32854, 0, 0, 9},
    {"板块指数", 32863, 0, 0, 18}, {"定制", 32865, 0, 0, 20},  {"AH对照", 32864, 0, 0, 19},
    {"自选", 32860, 0, 0, 15},     {"板块", 455, -4, 1, -1},   {"自定", 455, -3, 1, -1},
};
// The row counts 12 and 18 are repeated in AddDefaultGridTabs, so a row added here must be counted
// there too.
const builtin_tab kAvailable[18] = {
    {"Ａ股", 32851, 0, 0, 6},       {"中小", 32857, 0, 0, 12},     {"创业", 32859, 0, 0, 14},
    {"Ｂ股", 32852, 0, 0, 7},       {"权证", 32858, 0, 0, 13},     {"基金", 32854, 0, 0, 9},
    {"债券", 32853, 0, 0, 8},       {"三板", 32862, 0, 0, 17},     {"板块指数", 32863, 0, 0, 18},
    {"定制", 32865, 0, 0, 20},      {"AH对照", 32864, 0, 0, 19},   {"自选", 32860, 0, 0, 15},
    {"地区", 455, 16, 1, -1},       {"行业", 455, 17, 1, -1},      {"证监会行业", 455, -5, 1, -1},
    {"概念", 455, -1, 1, -1},       {"组合", 455, -2, 1, -1},      {"自定", 455, -3, 1, -1},
};

grid_tab MakeTab(const char* gbkCaption, int command, int param, int dropdown, int listType, int generated) {
  // Zeroed first, so the unused tail bytes and the rest of the caption go to disk as zeros.
  grid_tab t{};
  t.generated = (std::uint8_t)generated;
  CopyGbkField(t.caption, sizeof t.caption, gbkCaption);
  t.message = 273;
  t.command = command;
  t.param = param;
  t.dropdown = dropdown;
  t.list_type = listType;
  return t;
}

std::string TabFile() { return g_PrivatePath + "gridtab.dat"; }

}  // namespace

int AddDefaultGridTabs(std::vector<grid_tab>& tabs, int available) {
  const builtin_tab* table = available ? kAvailable : kDefaults;
  const int n = available ? 18 : 12;
  for (int i = 0; i < n; ++i) {
    const builtin_tab& b = table[i];
    tabs.push_back(MakeTab(Utf8ToGbk(b.caption).c_str(), b.command, b.param, b.dropdown, b.listType, 0));
  }
  return (int)tabs.size();
}

void AddSectorGridTabs() {
  // Generated tabs carry this running number in list_type, where built-in plain tabs carry a real
  // list type; the Hong Kong tab, when present, takes 0.
  int running = 0;
  if (g_HasHkMarket) g_GridTabs.push_back(MakeTab(Utf8ToGbk("港板块").c_str(), 455, 0, 1, running++, 1));
  const int groups = std::clamp(g_GuiMarketCount, 0, kMaxGuiMarketGroups);
  for (int i = 0; i < groups; ++i) {
    const gui_market_group& g = g_GuiMarkets[i];
    int members = 0, market = 0;
    // Zero ids are empty places in the group. The first id that is not zero is kept for the
    // single-market case.
    for (int id : g.marketId)
      if (id) {
        if (!members) market = id;
        ++members;
      }
    const std::string name(FieldText(g.name, sizeof g.name));
    // The parameter starts at -6 because the built-in drop-downs use -1 to -5: the group at
    // position 2 gets -8. A group whose only market is 31 becomes a plain tab with command 9331.
    if (members > 1)
      g_GridTabs.push_back(MakeTab(name.c_str(), 455, -6 - i, 1, running++, 1));
    else
      g_GridTabs.push_back(MakeTab(name.c_str(), kDsTabCommand + market, 0, 0, running++, 1));
  }
}

int GridTabsLoaded() { return g_tabsLoaded; }
void ResetGridTabsLoaded() { g_tabsLoaded = 0; }

void LoadGridTabs(int withExtended) {
  g_GridTabs.clear();
  g_tabsLoaded = 1;
  const bool extended = withExtended && g_DsEnabled;
  if (extended && g_DsTabFirst) AddSectorGridTabs();
  const long long len = FileSize(TabFile());
  std::string bytes;
  // A file that is there but cannot be read is noted and never replaced
  // during the run (SaveGridTabs refuses it): the user's tabs stay on disk.
  if (len > 0 && len % (long long)sizeof(grid_tab) == 0 && ReadSettingsFile(TabFile(), &bytes, (std::size_t)len) &&
      !bytes.empty()) {
    for (std::size_t at = 0; at + sizeof(grid_tab) <= bytes.size(); at += sizeof(grid_tab)) {
      grid_tab t;
      std::memcpy(&t, bytes.data() + at, sizeof t);
      t.caption[sizeof t.caption - 1] = 0;   // a caption without its NUL is cut
      g_GridTabs.push_back(t);
    }
  } else {
    AddDefaultGridTabs(g_GridTabs, 0);
  }
  if (extended && !g_DsTabFirst) AddSectorGridTabs();
}

int SaveGridTabs() {
  if (!g_tabsLoaded) return 0;
  std::string bytes;
  for (const grid_tab& t : g_GridTabs)
    if (t.generated != 1) bytes.append(reinterpret_cast<const char*>(&t), sizeof t);
  if (!WriteSettingsFile(TabFile(), bytes)) {
    AppMessageBox(nullptr, "不能将栏目标签配置存盘!", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

void FixSectorTabIds() {
  for (grid_tab& t : g_GridTabs) {
    // The range includes 35278, so a tab that lost its sector is tried again and bound once a
    // sector with its caption exists.
    if (t.command < kUserSectorTabFirst || t.command > kUserSectorTabNone) continue;
    int found = -1;
    // Stops at the first match, so of two sectors with the same name the lower index wins.
    for (int n = 0; n < g_UserBlockCount && n < kMaxUserBlocks && found < 0; ++n) {
      const std::string name(FieldText(g_UserBlocks[n].name, sizeof g_UserBlocks[n].name));
      if (strcasecmp(name.c_str(), t.caption) == 0) found = n;
    }
    t.command = found >= 0 ? kUserSectorTabFirst + found : kUserSectorTabNone;
  }
  SaveGridTabs();
}

void RenameSectorTab(int n, const char* gbkName) {
  for (grid_tab& t : g_GridTabs)
    if (t.command == kUserSectorTabFirst + n) {
      // Clears the whole field first, so no bytes of a longer old caption stay behind the new one
      // and reach the file. The change is in memory until SaveGridTabs runs.
      std::memset(t.caption, 0, sizeof t.caption);
      CopyGbkField(t.caption, sizeof t.caption, gbkName ? gbkName : "");
    }
}

// The buffer must hold at least 4 bytes: three digits and the NUL.
void FormatCode3(char* out, int n) {
  if (!out) return;
  if (n < 0 || n > 999) {
    out[0] = 0;
    return;
  }
  std::snprintf(out, 4, "%03d", n);
}

// Looks only at pages already in g_PadPages, so during LoadPadPages the result depends on the
// order of the files.
int FreePageSlot() {
  for (int n = 1; n <= 99; ++n) {
    bool used = false;
    for (const pad_page& p : g_PadPages) used = used || p.number == n;
    if (!used) return n;
  }
  return 0;
}

int FindPadPage(const char* name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < g_PadPages.size(); ++i)
    if (g_PadPages[i].name == name) return (int)i;
  return -1;
}

void LoadPadPages() {
  g_PadPages.clear();
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code passed, a missing pad folder gives an empty walk and thus no pages instead
  // of an exception.
  for (const auto& e : fs::directory_iterator(ResolvePath(g_PrivatePath + "pad"), ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (ext == ".sp" && e.is_regular_file(ec)) files.push_back(e.path());
  }
  // A fixed order makes the numbers handed out below the same on each load of the same files.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    pad_page page;
    const std::string stem = file.stem().string();
    // Copies at most 14 bytes into the zeroed 15-byte title, so the NUL is always there.
    std::strncpy(page.title, stem.c_str(), 14);
    if (!page.title[0]) continue;
    const std::string path = file.string();
    char buf[39];
    GetPrivateProfileString("DEAFULTGP", "Name", "", buf, sizeof buf, path.c_str());
    // The name may have been cut at the buffer's end, so half a GBK character is dropped before
    // the conversion. Without a name the file's stem serves.
    const std::string name = buf[0] ? GbkToUtf8(std::string_view(buf, GbkSafeLength(buf, std::strlen(buf)))) : stem;
    page.name = name;
    page.show_shortcut = ProfileGetInt("DEAFULTGP", "ShowShortCut", 1, path);
    char num[16];
    // The default "\x01" marks a missing CmdNum, which a plain 0 could not be told from.
    GetPrivateProfileString("DEAFULTGP", "CmdNum", "\x01", num, sizeof num, path.c_str());
    page.number = num[0] == '\x01' ? FreePageSlot() : ProfileGetInt("DEAFULTGP", "CmdNum", 0, path);
    // The file loaded first keeps a disputed number. If a.sp has no CmdNum it gets 1, and b.sp
    // asking for 1 is then moved to 2.
    for (const pad_page& other : g_PadPages)
      if (other.number == page.number) page.number = FreePageSlot();
    char digits[4];
    FormatCode3(digits, page.number);
    std::snprintf(page.entry.key, sizeof page.entry.key, ".%s", digits);
    if (FindKbdCommand(page.entry.key) >= 0) continue;
    std::snprintf(page.entry.line, sizeof page.entry.line, "%s", page.name.c_str());
    page.entry.kind = 0;
    // Inserting before the first larger number keeps the list ascending.
    auto at = std::find_if(g_PadPages.begin(), g_PadPages.end(), [&](const pad_page& p) { return p.number > page.number; });
    g_PadPages.insert(at, page);
  }
  // Commands follow the final positions, so they are given only after the last insertion; an
  // earlier one would be shifted by later pages.
  for (std::size_t i = 0; i < g_PadPages.size(); ++i) g_PadPages[i].entry.command = 2000 + (int)i;
}

int IsCommandUnavailable(int command) {
  switch (command) {
    case 32865: return !g_LocalStockStore || g_LocalStockStore->GetTotalCount() <= 0 ? 1 : 0;
    case 32863: return g_Has887Codes ? 0 : 1;
    case 32864: return g_DsEnabled && g_HasHkMarket ? 0 : 1;
    case 32859: return g_ChiNextOffered ? 0 : 1;
    default: return 0;
  }
}
