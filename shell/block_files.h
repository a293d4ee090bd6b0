// The user's own sector list (block.cfg), the colours that mark up to eight
// sectors in the quote lists (block.clr) and the chart overlay settings
// (overlap.dat): three small binary files of the per-user folder.
#pragma once
#include <cstdint>

#include "platform/core/win_types.h"

constexpr int kMaxUserBlocks = 400;

#pragma pack(push, 1)
// One user sector of block.cfg.
struct user_block_entry {
  std::int32_t reserved;   // always 0
  char name[10];           // NUL-terminated, at most 8 bytes of text
  char shortName[5];       // names the sector's .blk file
};
// One marked sector of block.clr.
struct block_color_entry {
  char name[10];           // empty = unused
  COLORREF color;
  std::uint8_t extra[4];
};
struct block_color_table {
  block_color_entry entries[8];
};
#pragma pack(pop)
static_assert(sizeof(user_block_entry) == 19);
static_assert(sizeof(block_color_entry) == 18);
static_assert(sizeof(block_color_table) == 144);

constexpr int kOverlapConfigSize = 898;

extern user_block_entry g_UserBlocks[kMaxUserBlocks];
extern int g_UserBlockCount;
extern block_color_table g_BlockColors;
extern std::uint8_t g_OverlapConfig[kOverlapConfigSize];

// Reads at most 400 records of block.cfg; a missing file gives none.
void ReadBlockConfig();
// Writes the g_UserBlockCount records; shows "不能将板块配置文件存盘!" when it cannot. 1/0.
int WriteBlockConfig();
// Defaults (the favourites entry in extended colour 10, the others in
// extended colour 8), then block.clr over them.
void ReadBlockColors(block_color_table* table);
// Shows "不能将板块颜色配置存盘!" when it cannot write. 1/0.
int WriteBlockColors(const block_color_table* table);
// overlap.dat: zeroed, read whole, the two run-time parts (offsets 33 and
// 482, 16 bytes each) cleared.
void ReadOverlapConfig();
int WriteOverlapConfig();
