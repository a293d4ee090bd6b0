// Editing the user's lists (favourites ZXG, condition stocks TJG, user
// sectors) one security at a time or as a whole, the user sector list
// itself (create, delete, rename), the key caches of the favourites and the
// colour sectors, and what must follow a change of the sector list. The
// sector model and its files are data/block.h's. UI thread only.
//
// Numbers: a list number is 0 favourites, 1 condition stocks, n + 2 user
// sector n; a sector id (block number) is the list number - 2 (-2, -1, n).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/win_types.h"

struct security_record;

// user.ini [Other] AddBlockPrompt as the shell read it: adding a security to
// a user sector asks about the other user sectors that hold it.
extern int g_AddBlockPrompt;

// What the sector editing needs from the shell; every member may be empty.
struct block_ui_hooks {
  // CMainFrame::RefreshGpTrees: the main frame's stock trees list the sectors again.
  std::function<void()> refreshStockTrees;
  // The focus goes back to the main window (after a list was shown in the grid).
  std::function<void()> focusMainWindow;
  // CMainFrame::NotifyFavouritesChanged: the number of favourites changed.
  std::function<void()> favouritesChanged;
};
block_ui_hooks& BlockUiHooks();

// Puts the security (code, market) last in the list: an existing line of it
// is removed first, then "\r\n" and its key are appended. With
// g_AddBlockPrompt set and a user sector (list number 2 and up) the user is
// asked about the other user sectors that hold it. 1 on success; 0 when the
// list has no file or the file could not be written, after telling the user
// "不能打开板块股文件!".
int AddStockToBlock(int listNumber, const char* code, int market);
// AddStockToBlock for each stock number in order (at most 6,000; numbers
// without a record skipped), the file written once; the questions about
// other user sectors follow for each of them. 1 on success, 0 after one
// "不能打开板块股文件!" (nothing changed).
int AddStocksToBlock(int listNumber, const std::int16_t* stocks, int count);
// Removes the security's line from a list: listType 15 the favourites, 16 the
// condition stocks, any other the list of sector id sectorId; list types 17
// to 20 and stock number -1 do nothing. 1 when a line was removed, 0
// otherwise ("不能打开板块文件!" when the file could not be written).
int RemoveStockFromBlock(int listType, int sectorId, int stockNumber);
// For each user sector other than listNumber that holds the security, asks
// whether to take it out there ("该股已存在于板块'%s'中,...").
void AskMoveStockBetweenBlocks(int listNumber, const char* code, int market);
// Before a list is replaced: when its file holds a non-empty line, asks
// "这个板块中原来存在的股票将被清空,是否继续?" (OK/Cancel). 1 to go on, 0 to
// stop (Cancel, or a sector id below -2 or without a list). Changes nothing.
int ConfirmBlockOverwrite(int sectorId);
// The same question under the name the screening and alert code use.
int ClearBlock(int sectorId);
// Replaces the file of sector id sectorId (-2, -1, n) with the keys of the
// stock numbers (negative ones left out; at most 6,000), a line break before
// each key, written atomically; then the key caches are rebuilt. With
// showInGrid the "Grid" view (opened when needed) is told to show that list
// (message 9001) and the main window gets the focus. 1 on success; 0 for a
// sector without a list, a negative count or a null array with a count, or
// when the file could not be written (after telling the user
// "存盘错误,不能存为板块!可能无写权限或系统资源不足!"; the old file stays).
int SaveBlockStocks(const std::int16_t* stocks, int count, int sectorId, int showInGrid);
// The order of a list (its file rewritten atomically; keys of securities
// that are not in the table are dropped). SwapStockWithNeighbour exchanges a
// and b; when a is first and b last (or a last and b first) the list is
// rotated instead, so that a moved up from the top lands at the bottom and
// the others move up by one (and the other way round). MoveStockBefore takes
// a out and puts it before b. Both need a != b, both in the list and the
// file there; 1 when the file was rewritten. The key caches keep no order and
// are not rebuilt.
int SwapStockWithNeighbour(int listNumber, int stockA, int stockB);
int MoveStockBefore(int listNumber, int stockA, int stockB);
// AddStockToBlock(0, ...) of the security; with setRefresh and success sets
// g_BlockListsChanged. Nothing for a negative stock number or one without a
// record. 1 on success.
int AddToFavourites(int stockNumber, int setRefresh);

// The key caches: the keys of the lists named in g_BlockColors and of the
// favourites, as their files hold them (at most 6,000 a list). Rebuilt after
// every change made here; tells the shell when the number of favourites changed.
void RebuildBlockCaches();
// 1 when the security's key is among the cached favourites.
int IsInFavourites(const security_record* s);
// The colour of the first colour slot whose cached keys hold the security's
// key (the favourites slot is skipped when listType is 15); defaultColour
// when none does or for null.
COLORREF GetBlockColorOf(const security_record* s, COLORREF defaultColour, int listType);
// The number of cached favourites.
int FavouriteKeyCount();

// The user sector list. Names and short names are GBK bytes, trimmed by the
// caller. Each tells the user why it refused and then leaves g_UserBlocks
// unchanged.
//
// A new sector: refused when 400 user sectors exist ("板块股太多，不能再新建！"),
// when a list has that name ("存在同名的板块,不能新建！"), when a user sector
// has that short name ("存在同名的板块简称,不能新建!请更换板块简称!", with
// pageTexts "存在同名的板块简称,不能新建！"), or when its file cannot be
// created ("不能创建板块文件"). With pageTexts all names are checked before
// all short names, otherwise list by list. The new sector's index, or -1.
int CreateUserBlock(const std::string& gbkName, const std::string& gbkShortName, int pageTexts);
// Deletes user sector n and its file (a failed delete says "板块删除错误!"):
// the later sectors move down by one. 1 when deleted. It does not ask.
int DeleteUserBlock(int n);
// Renames user sector n: refused when another list has the name
// ("存在同名的板块,不能改名！") or another user sector the short name
// ("存在同名的板块简称,不能改名！"), or when the file cannot be renamed
// ("板块改名错误!"). The grid tab bound to the sector is renamed. 1 when done.
int RenameUserBlock(int n, const std::string& gbkName, const std::string& gbkShortName);
// After sectors were created, deleted or renamed: writes block.cfg, refreshes
// the main frame's stock trees, binds the grids' sector tabs by name again
// and sends 6041 to every open quote grid and layout page.
void OnSectorListChanged();
