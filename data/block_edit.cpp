// Membership editing of the user's lists, the user sector list, the key caches.
#include "data/block_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "common/state/sort_state.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "common/state/view_registry.h"

// When nonzero, adding to a user sector is followed by a question for each other user sector that
// already holds the security.
int g_AddBlockPrompt = 0;

// One shared set, created on first use. Callers test a hook before calling it, so hooks may be
// left unset.
block_ui_hooks& BlockUiHooks() {
  static block_ui_hooks hooks;
  return hooks;
}

namespace {

constexpr std::size_t kKeyBytes = 16;   // a cached key: at most 15 bytes and a NUL

// The key caches: one per colour slot, and the favourites.
std::vector<std::string> g_BlockColorKeys[kBlockColorSlots];
// Kept as key strings, not stock numbers, and compared with BuildBlockKey. RebuildBlockCaches has
// to run after a list's membership changes, because the lookups do not read the files.
std::vector<std::string> g_FavouriteKeys;

std::string Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  return std::string(s);
}

// The market and code a key line stands for: with "#" the number before it
// and the text after it, otherwise the first character's digit and the rest.
bool KeyParts(const std::string& key, int* market, std::string* code) {
  // "31#00700" gives market 31 and code "00700"; "1600000" gives market 1 and code "600000".
  if (key.empty()) return false;
  const std::size_t hash = key.find('#');
  if (hash != std::string::npos) {
    *market = std::atoi(key.substr(0, hash).c_str());
    *code = key.substr(hash + 1);
  } else {
    *market = key[0] - '0';
    *code = key.substr(1);
  }
  return true;
}

// The counterpart of BuildBlockKey for a separate code and market. Both must produce the same
// text, since keys written with this one are later compared as strings with keys from the other.
std::string KeyOf(const char* code, int market) {
  if (!code) return std::string();
  char buf[48];
  if (g_StockTable && g_StockTable->IsDsCode(market, code)) std::snprintf(buf, sizeof buf, "%d#%s", market, code);
  else std::snprintf(buf, sizeof buf, "%d%s", market, code);
  return buf;
}

// The lines of a list file as a text-mode reader sees them: each with its
// end offset (after its line break) and its text without the line break.
struct file_line {
  std::string text;
  // Counted in the original bytes, line break included, so that WithoutStock can keep the front of
  // a file unchanged with a single substr.
  std::size_t end;
};
std::vector<file_line> Lines(const std::string& bytes) {
  std::vector<file_line> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t lf = bytes.find('\n', pos);
    // For "a", CR LF, "b" the end offsets are 3 and 4.
    const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    std::string t = bytes.substr(pos, (lf == std::string::npos ? bytes.size() : lf) - pos);
    if (!t.empty() && t.back() == '\r') t.pop_back();
    out.push_back({std::move(t), end});
    pos = end;
  }
  return out;
}

// The text of a list file without the first line of the security: the lines
// before it up to the end of the last non-empty one, then every line after
// it followed by a line break. *removed tells whether a line matched.
std::string WithoutStock(const std::string& bytes, const char* code, int market, bool* removed) {
  *removed = false;
  // Moves on only at non-empty lines, so blank lines directly before the removed key go with it.
  // Removing 600000 of market 1 from an empty line, "1600000" and "0000001" leaves "0000001" and a
  // line break, because lastEnd is still 0 at the match.
  std::size_t lastEnd = 0;
  const std::vector<file_line> lines = Lines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string key = Trim(lines[i].text);
    if (key.empty()) continue;
    int m = -1;
    std::string c;
    // Compares the parsed market and code instead of the text, so "1#600000" is found as well as
    // "1600000".
    if (KeyParts(key, &m, &c) && m == market && c == code) {
      std::string out = bytes.substr(0, lastEnd);
      for (std::size_t k = i + 1; k < lines.size(); ++k) out += lines[k].text + "\r\n";
      *removed = true;
      return out;
    }
    lastEnd = lines[i].end;
  }
  return bytes;
}

void Warn(const char* text) { AppMessageBox(nullptr, text, MB_ICONWARNING); }

std::string UserField(const char* f, std::size_t n) { return std::string(FieldText(f, n)); }

// The keys of a list file, trimmed, at most 6,000, each at most 15 bytes,
// kept when they name a security of the table.
void FillKeys(int listNumber, std::vector<std::string>* out) {
  // Cleared before the early return, so a list without a path or file ends up with an empty cache.
  out->clear();
  const std::string path = BlockFilePath(listNumber);
  std::string bytes;
  if (path.empty() || !ReadSettingsFile(path, &bytes)) return;
  for (const file_line& l : Lines(bytes)) {
    if ((int)out->size() >= kMaxListStocks) break;
    std::string key = Trim(l.text);
    if (key.empty()) continue;
    if (key.size() > kKeyBytes - 1) key.resize(kKeyBytes - 1);
    // Keys are checked against the securities table as it is now, so the caches depend on the
    // table being loaded before they are built.
    if (g_StockTable && g_StockTable->FindIndexByKey(key.c_str()) != -1) out->push_back(std::move(key));
  }
}

}  // namespace

// The security is first taken out and then appended, so one that is already in the list moves to
// the end instead of appearing twice.
int AddStockToBlock(int listNumber, const char* code, int market) {
  const std::string path = BlockFilePath(listNumber);
  if (path.empty() || !code) {
    Warn("不能打开板块股文件!");
    return 0;
  }
  std::string bytes;
  ReadSettingsFile(path, &bytes);   // a missing file is an empty list
  bool removed = false;
  std::string text = WithoutStock(bytes, code, market, &removed);
  // The text before may already end in a line break, which leaves an empty line in between; the
  // readers of these files skip empty lines.
  text += "\r\n" + KeyOf(code, market);
  if (!WriteSettingsFile(path, text)) {
    Warn("不能打开板块股文件!");
    return 0;
  }
  // Asked only after the write has succeeded, so the security is already in its new list when its
  // removal from another one is offered.
  if (g_AddBlockPrompt && listNumber >= 2) AskMoveStockBetweenBlocks(listNumber, code, market);
  RebuildBlockCaches();
  return 1;
}

// All changes are made in memory and the file is written once, so a failed write does not leave
// part of the selection added. A stock number given twice ends up at its later position.
int AddStocksToBlock(int listNumber, const std::int16_t* stocks, int count) {
  const std::string path = BlockFilePath(listNumber);
  if (path.empty() || count < 0 || (count > 0 && !stocks) || !g_StockTable) {
    Warn("不能打开板块股文件!");
    return 0;
  }
  std::string text;
  ReadSettingsFile(path, &text);
  std::vector<const security_record*> added;
  for (int i = 0; i < count && i < kMaxListStocks; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(stocks[i]);
    if (!s) continue;
    const std::string code(FieldText(s->code, sizeof s->code));
    bool removed = false;
    text = WithoutStock(text, code.c_str(), s->market, &removed);
    text += "\r\n" + KeyOf(code.c_str(), s->market);
    // Remembered for the questions, which have to wait until the file is written.
    added.push_back(s);
  }
  if (!WriteSettingsFile(path, text)) {
    Warn("不能打开板块股文件!");
    return 0;
  }
  if (g_AddBlockPrompt && listNumber >= 2)
    for (const security_record* s : added)
      AskMoveStockBetweenBlocks(listNumber, std::string(FieldText(s->code, sizeof s->code)).c_str(), s->market);
  // Runs after the questions, so the caches reflect the additions and any removals the user agreed
  // to.
  RebuildBlockCaches();
  return 1;
}

int RemoveStockFromBlock(int listType, int sectorId, int stockNumber) {
  if (stockNumber < 0 || (listType >= 17 && listType <= 20) || !g_StockTable) return 0;
  // Types 15 and 16 select the built-in lists whatever sectorId is. Other types that pass the
  // check above use sectorId, so user sector 3 is list 5; AskMoveStockBetweenBlocks passes type -1
  // for this reason.
  const int list = listType == 15 ? 0 : listType == 16 ? 1 : sectorId + 2;
  const security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  const std::string path = BlockFilePath(list);
  if (!s || path.empty()) return 0;
  std::string bytes;
  if (!ReadSettingsFile(path, &bytes)) return 0;   // no file, nothing to remove
  const std::string code(FieldText(s->code, sizeof s->code));
  bool removed = false;
  const std::string text = WithoutStock(bytes, code.c_str(), s->market, &removed);
  // When no line matched, the file is not rewritten and the caches are left alone.
  if (!removed) return 0;
  if (!WriteSettingsFile(path, text)) {
    Warn("不能打开板块文件!");
    return 0;
  }
  RebuildBlockCaches();
  return 1;
}

// Goes through the user sectors one by one and asks separately for each that holds the security.
// The favourites and the condition stocks are not examined.
void AskMoveStockBetweenBlocks(int listNumber, const char* code, int market) {
  if (!g_StockTable || !code) return;
  const int stock = g_StockTable->FindIndex(code, market);
  if (stock < 0) return;
  const security_record* s = g_StockTable->GetStockByIndex(stock);
  const std::string stockName = s ? GbkToUtf8(FieldText(s->name, sizeof s->name)) : std::string();
  // One buffer serves all sectors; ReadBlockFile needs room for kMaxListStocks numbers.
  std::vector<std::int16_t> list((std::size_t)kMaxListStocks);
  for (int n = 0; n < g_UserBlockCount && n < kMaxUserBlocks; ++n) {
    if (n + 2 == listNumber) continue;
    const int count = ReadBlockFile(n + 2, list.data());
    if (std::find(list.begin(), list.begin() + count, (std::int16_t)stock) == list.begin() + count) continue;
    // The names are GBK in the records and are converted to be joined with the UTF-8 text of the
    // question.
    const std::string name = GbkToUtf8(UserField(g_UserBlocks[n].name, sizeof g_UserBlocks[n].name));
    const std::string q = "该股已存在于板块'" + name + "'中,是否将股票'" + stockName + "'从板块'" + name + "'中删除?";
    // Sector n keeps its position when a member is removed, so the loop can go on with n + 1.
    if (AppMessageBox(nullptr, q.c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES) RemoveStockFromBlock(-1, n, stock);
  }
}

// Only asks; the file keeps its contents until SaveBlockStocks replaces them. Sector id -2 is the
// favourites, -1 the condition stocks and 0 the first user sector. The answer is 1 without a
// question when there is no file or it holds only blank lines, and 0 when the list has no path or
// the user cancels.
int ConfirmBlockOverwrite(int sectorId) {
  if (sectorId < -2) return 0;
  const std::string path = BlockFilePath(sectorId + 2);
  if (path.empty()) return 0;
  std::string bytes;
  if (!ReadSettingsFile(path, &bytes)) return 1;
  for (const file_line& l : Lines(bytes))
    if (!Trim(l.text).empty())
      return AppMessageBox(nullptr, "这个板块中原来存在的股票将被清空,是否继续?", MB_ICONWARNING | MB_OKCANCEL) ==
                     IDCANCEL
                 ? 0
                 : 1;
  return 1;
}

int ClearBlock(int sectorId) { return ConfirmBlockOverwrite(sectorId); }

// Replaces the whole list without asking, so a caller that wants the user's consent calls
// ConfirmBlockOverwrite first.
int SaveBlockStocks(const std::int16_t* stocks, int count, int sectorId, int showInGrid) {
  if (sectorId < -2 || count < 0 || (count > 0 && !stocks)) return 0;
  const std::string path = BlockFilePath(sectorId + 2);
  if (path.empty()) return 0;
  std::string text;
  const int n = std::min(count, kMaxListStocks);
  for (int i = 0; i < n; ++i) {
    if (stocks[i] < 0 || !g_StockTable) continue;
    const security_record* s = g_StockTable->GetStockByIndex(stocks[i]);
    if (!s) continue;
    text += "\r\n" + BuildBlockKey(s);
  }
  if (!WriteSettingsFile(path, text)) {
    Warn("存盘错误,不能存为板块!可能无写权限或系统资源不足!");
    return 0;
  }
  RebuildBlockCaches();
  if (showInGrid) {
    // The flag is 0 just while the grid handles the message. SendMessage returns only after the
    // handling is done, so setting it back to 1 below comes late enough.
    g_GridActivateReset = 0;
    // The cast through intptr_t keeps the sign of the ids -2 and -1 when they are widened to
    // WPARAM.
    if (IOpenView* grid = GetViewByName("Grid")) SendMessage(grid->GetViewHwnd(), UM_GRID_SHOW_LIST, (WPARAM)(intptr_t)sectorId, 0);
    g_GridActivateReset = 1;
    if (BlockUiHooks().focusMainWindow) BlockUiHooks().focusMainWindow();
  }
  return 1;
}

// A security that is already a favourite moves to the end and still gives 1. g_BlockListsChanged
// is raised only once the file has been written.
int AddToFavourites(int stockNumber, int setRefresh) {
  if (stockNumber < 0 || !g_StockTable) return 0;
  const security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  if (!s) return 0;
  const std::string code(FieldText(s->code, sizeof s->code));
  if (!AddStockToBlock(0, code.c_str(), s->market)) return 0;
  if (setRefresh) g_BlockListsChanged = 1;
  return 1;
}

void RebuildBlockCaches() {
  for (int i = 0; i < kBlockColorSlots; ++i) {
    // Cleared before the name is tested, so a slot that became free or whose list is gone keeps no
    // old keys.
    g_BlockColorKeys[i].clear();
    const std::string name = UserField(g_BlockColors[i].name, sizeof g_BlockColors[i].name);
    if (name.empty()) continue;
    const int list = FindBlockListByName(name.c_str());
    if (list >= 0) FillKeys(list, &g_BlockColorKeys[i]);
  }
  const std::size_t before = g_FavouriteKeys.size();
  FillKeys(0, &g_FavouriteKeys);
  // The hook reacts to a change in the number of keys; appending a favourite that was already in
  // the list leaves the number as it was and does not call it.
  if (g_FavouriteKeys.size() != before && BlockUiHooks().favouritesChanged) BlockUiHooks().favouritesChanged();
}

// Answers from the cached keys without touching the file, so it can be called for many securities
// in a row.
int IsInFavourites(const security_record* s) {
  if (!s) return 0;
  const std::string key = BuildBlockKey(s);
  return std::find(g_FavouriteKeys.begin(), g_FavouriteKeys.end(), key) != g_FavouriteKeys.end() ? 1 : 0;
}

int FavouriteKeyCount() { return (int)g_FavouriteKeys.size(); }

// Slots are searched in order, so a security held by several coloured lists takes the colour of
// the lowest slot.
COLORREF GetBlockColorOf(const security_record* s, COLORREF defaultColour, int listType) {
  if (!s) return defaultColour;
  static const std::string favourites = Utf8ToGbk("自选股");
  const std::string key = BuildBlockKey(s);
  for (int i = 0; i < kBlockColorSlots; ++i) {
    // While the favourites themselves are shown, their own colour would mark every row, so that
    // slot is passed over.
    if (listType == 15 && UserField(g_BlockColors[i].name, sizeof g_BlockColors[i].name) == favourites) continue;
    const auto& keys = g_BlockColorKeys[i];
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return g_BlockColors[i].color;
  }
  return defaultColour;
}

// ---- the user sector list ----

namespace {

std::string ListName(int row) { return GetBlockName(row); }   // rows are list numbers

// Case is ignored because the short names become file names, and on a file system without case
// "abc.blk" and "ABC.blk" are one file.
bool SameShortName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// Returns the index of the new sector, whose list number is that index + 2, or -1 with nothing
// added. The entry lives only in memory until block.cfg is written, which OnSectorListChanged
// does.
int CreateUserBlock(const std::string& name, const std::string& shortName, int pageTexts) {
  if (g_UserBlockCount >= kMaxUserBlocks) {
    AppMessageBox(nullptr, "板块股太多，不能再新建！", MB_OK);
    return -1;
  }
  const char* nameText = "存在同名的板块,不能新建！";
  const char* shortText = pageTexts ? "存在同名的板块简称,不能新建！" : "存在同名的板块简称,不能新建!请更换板块简称!";
  const int rows = g_UserBlockCount + 2;
  auto shortAt = [&](int row) {
    // Rows 0 and 1 are the favourites ZXG and the condition stocks TJG: their files too.
    if (row < 2) return SameShortName(row == 0 ? "ZXG" : "TJG", shortName);
    return SameShortName(UserField(g_UserBlocks[row - 2].short_name, sizeof g_UserBlocks[row - 2].short_name), shortName);
  };
  // The two orders differ only in which clash is reported first. If row 2 has the same short name
  // and row 5 the same name, this branch reports the name, while the row-by-row search below
  // reports the short name.
  if (pageTexts) {
    for (int r = 0; r < rows; ++r)
      if (ListName(r) == name) return Warn(nameText), -1;
    for (int r = 0; r < rows; ++r)
      if (shortAt(r)) return Warn(shortText), -1;
  } else {
    for (int r = 0; r < rows; ++r) {
      if (ListName(r) == name) return Warn(nameText), -1;
      if (shortAt(r)) return Warn(shortText), -1;
    }
  }
  user_block_entry e{};
  CopyGbkField(e.name, sizeof e.name, std::string_view(name).substr(0, GbkSafeLength(name, 8)));
  CopyGbkField(e.short_name, sizeof e.short_name, std::string_view(shortName).substr(0, GbkSafeLength(shortName, 4)));
  // Tests the stored fields, not the arguments, since the path below is built from e.short_name.
  if (!IsValidBlockShortName(e.short_name) || !e.name[0]) {
    Warn("不能创建板块文件");
    return -1;
  }
  const std::string path = g_PrivatePath + "blocknew\\" + e.short_name + ".blk";
  // The empty file is created before the entry is added, so a failure here leaves the sector table
  // unchanged.
  if (!WriteSettingsFile(path, "")) {
    Warn("不能创建板块文件");
    return -1;
  }
  g_UserBlocks[g_UserBlockCount] = e;
  return g_UserBlockCount++;
}

// The file goes first: if it cannot be removed, the entry stays. A sector without a file, or
// without a usable path, just loses its entry.
int DeleteUserBlock(int n) {
  if (n < 0 || n >= g_UserBlockCount || n >= kMaxUserBlocks) return 0;
  const std::string path = BlockFilePath(n + 2);
  if (!path.empty() && FileExists(path) && !RemoveFile(path)) {
    Warn("板块删除错误!");
    return 0;
  }
  // With 5 sectors and n = 1, the 3 entries 2 to 4 move to 1 to 3 and entry 4 is zeroed. Every
  // sector after n thereby gets an id and list number one lower, so ids held elsewhere have to be
  // adjusted.
  std::memmove(&g_UserBlocks[n], &g_UserBlocks[n + 1], sizeof(user_block_entry) * (std::size_t)(g_UserBlockCount - n - 1));
  std::memset(&g_UserBlocks[g_UserBlockCount - 1], 0, sizeof(user_block_entry));
  --g_UserBlockCount;
  return 1;
}

int RenameUserBlock(int n, const std::string& name, const std::string& shortName) {
  if (n < 0 || n >= g_UserBlockCount || n >= kMaxUserBlocks) return 0;
  const int rows = g_UserBlockCount + 2;
  // The sector's own row is left out, so it can keep its name while only its short name changes,
  // or the other way round.
  for (int r = 0; r < rows; ++r)
    if (r != n + 2 && ListName(r) == name) return Warn("存在同名的板块,不能改名！"), 0;
  if (SameShortName("ZXG", shortName) || SameShortName("TJG", shortName)) return Warn("存在同名的板块简称,不能改名！"), 0;
  for (int r = 2; r < rows; ++r)
    if (r != n + 2 && SameShortName(UserField(g_UserBlocks[r - 2].short_name, sizeof g_UserBlocks[r - 2].short_name), shortName))
      return Warn("存在同名的板块简称,不能改名！"), 0;
  // The changes are made on a copy, and g_UserBlocks[n] is replaced only after the file has its
  // new name, so a failure leaves entry and file in agreement.
  user_block_entry e = g_UserBlocks[n];
  CopyGbkField(e.name, sizeof e.name, std::string_view(name).substr(0, GbkSafeLength(name, 8)));
  CopyGbkField(e.short_name, sizeof e.short_name, std::string_view(shortName).substr(0, GbkSafeLength(shortName, 4)));
  // Has to be taken while the table still holds the old short name.
  const std::string from = BlockFilePath(n + 2);
  if (!IsValidBlockShortName(e.short_name) || !e.name[0] || from.empty()) return Warn("板块改名错误!"), 0;
  const std::string to = g_PrivatePath + "blocknew\\" + e.short_name + ".blk";
  // This comparison respects case, so a change from "abc" to "ABC" also renames the file.
  if (UserField(g_UserBlocks[n].short_name, sizeof e.short_name) != e.short_name) {
    // A sector whose file was never written has nothing to carry over.
    if (FileExists(from) ? !RenameFile(from, to) : !WriteSettingsFile(to, "")) return Warn("板块改名错误!"), 0;
  }
  g_UserBlocks[n] = e;
  RenameSectorTab(n, e.name);
  return 1;
}

// Meant to run after sectors were created, renamed or deleted: it saves the list first, then
// brings trees, tabs and open views up to date.
void OnSectorListChanged() {
  WriteBlockConfig();
  if (BlockUiHooks().refreshStockTrees) BlockUiHooks().refreshStockTrees();
  FixSectorTabIds();
  // The window handles are collected before any message is sent, so a handler that opens or closes
  // views cannot disturb the walk through the registry.
  std::vector<HWND> targets;
  if (IViewRegistry* views = GetViewRegistry())
    for (int i = 0; i < views->GetViewCount(); ++i)
      if (IOpenView* v = views->GetViewAt(i); v && (v->IsKindOf("Grid") || v->IsKindOf("Com2")))
        targets.push_back(v->GetViewHwnd());
  for (HWND h : targets) SendMessage(h, UM_QUOTE_LISTS_CHANGED, 0, 0);
}

namespace {
// The list's stock numbers, or false when the list has no file.
bool ReadOrder(int listNumber, std::vector<std::int16_t>* out) {
  const std::string path = BlockFilePath(listNumber);
  if (path.empty() || !FileExists(path)) return false;
  // ReadBlockFile needs the full room; the vector is then cut to the number of stocks read.
  // Testing for the file beforehand is what separates a missing list from an empty one.
  out->assign((std::size_t)kMaxListStocks, -1);
  out->resize((std::size_t)std::max(0, ReadBlockFile(listNumber, out->data())));
  return true;
}
}  // namespace

// Changes only the order within the file, so the key caches, which answer questions of membership,
// are not rebuilt.
int SwapStockWithNeighbour(int listNumber, int a, int b) {
  std::vector<std::int16_t> list;
  if (a == b || !ReadOrder(listNumber, &list)) return 0;
  const auto j = std::find(list.begin(), list.end(), a), k = std::find(list.begin(), list.end(), b);
  if (j == list.end() || k == list.end()) return 0;
  // Stepping past an end wraps around instead of exchanging the two ends. In 10, 20, 30, 40, a =
  // 10 with b = 40 gives 20, 30, 40, 10, and a = 40 with b = 10 gives 40, 10, 20, 30. Other pairs
  // are simply exchanged.
  if (j == list.begin() && k == list.end() - 1) std::rotate(list.begin(), list.begin() + 1, list.end());
  else if (j == list.end() - 1 && k == list.begin()) std::rotate(list.begin(), list.end() - 1, list.end());
  else std::iter_swap(j, k);
  return WriteBlockFile(listNumber, list.data(), (int)list.size());
}

int MoveStockBefore(int listNumber, int a, int b) {
  std::vector<std::int16_t> list;
  if (a == b || !ReadOrder(listNumber, &list)) return 0;
  const auto j = std::find(list.begin(), list.end(), a);
  // Both must be in the list before anything is erased; otherwise the search for b below could
  // return the end and a would land there.
  if (j == list.end() || std::find(list.begin(), list.end(), b) == list.end()) return 0;
  list.erase(j);
  // b is searched again because the erase may have shifted it and invalidated earlier iterators.
  // In 10, 20, 30, 40, moving 10 before 30 gives 20, 10, 30, 40.
  list.insert(std::find(list.begin(), list.end(), b), (std::int16_t)a);
  return WriteBlockFile(listNumber, list.data(), (int)list.size());
}
