// Sectors ("blocks"): the user's lists (favourites ZXG, condition stocks TJG
// and user sectors, one blocknew\<short name>.blk each), the user sector list
// block.cfg, the colour sectors block.clr, the system sectors of
// hq_cache\block.dat, the Hong Kong sectors of hq_cache\hkblock.dat, the
// region and industry names, and the combined-index sectors of the local
// instruments. GetStockList (data/block_list.h) turns any of them into stock
// numbers. Everything here runs on the UI thread; the tables have no locks.
//
// Names inside the sector records and files are GBK bytes, as the files keep
// them; the name tables (regions, industries, list types) are UTF-8 texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/core/win_types.h"

struct security_record;

constexpr int kMaxListStocks = 6000;     // every stock list has room for this many
constexpr int kMaxUserBlocks = 400;
constexpr int kMaxSystemBlocks = 100;
constexpr int kSystemBlockMembers = 400;
constexpr int kBlockColorSlots = 8;

#pragma pack(push, 1)
// One user sector of block.cfg (19 bytes).
struct user_block_entry {
  std::int32_t reserved;    // +0  always 0
  char name[10];            // +4  at most 8 bytes of text, NUL-terminated (GBK)
  char short_name[5];       // +14 at most 4 bytes, names the sector's .blk file
};
// One member entry of a system sector record.
struct block_dat_member {
  char code[6];
  std::uint8_t unused;
};
// One system sector of block.dat's "Block\Val" (2,813 bytes).
struct block_dat_record {
  char name[9];             // +0  the first 8 bytes are used
  std::int16_t count;       // +9
  std::uint8_t unused[2];   // +11
  block_dat_member members[kSystemBlockMembers];   // +13
};
// One colour sector of block.clr (18 bytes).
struct block_color_entry {
  char name[10];            // +0  a list name ("自选股", "条件股" or a user sector), empty: free
  COLORREF color;           // +10
  std::uint32_t reserved;   // +14
};
#pragma pack(pop)
static_assert(sizeof(user_block_entry) == 19);
static_assert(sizeof(block_dat_record) == 2813);
static_assert(offsetof(block_dat_record, count) == 9 && offsetof(block_dat_record, members) == 13);
static_assert(sizeof(block_color_entry) == 18);

// A system sector in memory.
struct system_block_entry {
  char name[9];                        // 8 bytes of text and a NUL (GBK)
  std::int16_t count;                  // at most 400
  std::int16_t stocks[kSystemBlockMembers];
};
// A Hong Kong sector of hkblock.dat.
struct hk_block_entry {
  char header[21];   // at most 20 bytes of the line after "#", line end included when it fits
  char name[21];     // the same without a trailing CR or LF
};
// The sample stocks of one combined index of the local instruments.
struct local_index_block {
  char name[11];                       // 10 bytes of text and a NUL (GBK)
  std::vector<std::int16_t> stocks;    // stock numbers, -1 kept for unknown samples
};
// A region or industry name with its pinyin short code.
struct block_name_entry {
  const char* name;
  const char* short_code;
};

extern user_block_entry g_UserBlocks[kMaxUserBlocks];
extern int g_UserBlockCount;
extern system_block_entry g_SystemBlocks[kMaxSystemBlocks];
extern int g_SystemBlockCount;
extern std::vector<hk_block_entry> g_HkBlocks;
extern std::vector<local_index_block> g_LocalIndexBlocks;
extern block_color_entry g_BlockColors[kBlockColorSlots];
extern const block_name_entry g_RegionNames[32];     // region n is sector id 400 + n
extern const block_name_entry g_IndustryNames[52];   // industry n is sector id 500 + n
extern const char* const g_ListTypeNames[21];        // names of list types 0 .. 20

// The key of a security in a .blk file: "%d%s" (market digit and code) for
// the two exchanges, "%d#%s" for an extended-market security. Empty for null.
std::string BuildBlockKey(const security_record* s);

// Short names become file names: 1 when the text is 1 to 4 letters or digits
// (no separators, dots or other characters).
bool IsValidBlockShortName(const char* shortName);
// 1 when the short name equals "ZXG", "TJG" or the short name of a user
// sector other than `exceptUserBlock` (-1 for none), without regard to case.
bool IsBlockShortNameUsed(const char* shortName, int exceptUserBlock);

// "ZXG" for list number 0, "TJG" for 1, else the short name of user sector
// listNumber - 2; empty for a list number without a list.
std::string GetBlockShortName(int listNumber);
// "自选股" for 0, "条件股" for 1 (as GBK), else the user sector's name (GBK);
// empty for a list number without a list.
std::string GetBlockName(int listNumber);
// The list number of a list name (GBK, compared exactly): "自选股" 0, "条件股" 1,
// user sector n gives n + 2 (first match), anything else -1.
int FindBlockListByName(const char* gbkName);
// The .blk path of a list: g_PrivatePath + "blocknew\" + short name + ".blk";
// empty when the list does not exist or its short name is not a safe file name.
std::string BlockFilePath(int listNumber);

// The stock numbers of the list's .blk file in file order (at most 6,000,
// keys of unknown securities skipped); 0 for a missing file. out has room for 6,000.
int ReadBlockFile(int listNumber, std::int16_t* out);
// Replaces the list's file with the keys of the given stock numbers (negative
// numbers and numbers without a security are left out), a line break before
// each key, written atomically. 1 on success, 0 when the list has no safe
// file name or the file could not be written (the old one then stays).
int WriteBlockFile(int listNumber, const std::int16_t* stocks, int count);

// block.cfg: reads at most 400 records (a missing file gives none); writes the
// first g_UserBlockCount records atomically, telling the user
// "不能将板块配置文件存盘!" when that fails (0).
void ReadBlockConfig();
int WriteBlockConfig();
// block.clr: the table is first set to its defaults (slot 1 "自选股" with
// favouritesColour, the others free with otherColour), then up to 144 bytes of
// the file are read over it. Writing is atomic; on failure the user is told
// "不能将板块颜色配置存盘!" (0).
void ReadBlockColors(block_color_entry table[kBlockColorSlots], COLORREF favouritesColour, COLORREF otherColour);
int WriteBlockColors(const block_color_entry table[kBlockColorSlots]);

// Fills g_SystemBlocks from hq_cache\block.dat (at most 100 sectors, members
// looked up by code in any market). A missing or foreign file leaves none.
void LoadSystemBlocks();
// Rebuilds g_LocalIndexBlocks from the local instruments store.
void BuildLocalBlocks();
// The lines of a text as a text-mode line reader with a buffer of maxLen
// bytes sees them: CR LF reads as LF, and each piece ends after its LF or
// after maxLen bytes (a longer line comes in several pieces).
std::vector<std::string> SplitTextLines(const std::string& text, std::size_t maxLen);

// Fills g_HkBlocks from hq_cache\hkblock.dat, one entry per "#" line, unless
// it holds entries already. Returns the number of entries.
int LoadHkBlocks();
