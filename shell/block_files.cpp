// block.cfg, block.clr and overlap.dat.
#include "shell/block_files.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "common/globals.h"
#include "shell/color_schemes.h"
#include "shell/global_defaults.h"

// Keeps three fixed-layout tables in memory and copies them to and from the per-user folder as raw
// bytes, so the packed struct sizes are the file format. Readers first reset their state and then
// lay over it whatever the file holds, which makes a missing or short file harmless to the rest.
// Writers replace the file as a whole and return 1 or 0. The block list counts only up to
// g_UserBlockCount, while the other two tables are written at full size.
user_block_entry g_UserBlocks[kMaxUserBlocks];
int g_UserBlockCount = 0;
block_color_table g_BlockColors;
std::uint8_t g_OverlapConfig[kOverlapConfigSize];

void ReadBlockConfig() {
  g_UserBlockCount = 0;
  std::string bytes;
  if (!ReadWholeFile(g_PrivatePath + "block.cfg", &bytes, sizeof(user_block_entry) * kMaxUserBlocks)) return;
  // The division drops an incomplete record at the end: 50 bytes give 2 records of 19, and the
  // last 12 bytes are ignored.
  std::size_t n = bytes.size() / sizeof(user_block_entry);
  if (n > (std::size_t)kMaxUserBlocks) n = kMaxUserBlocks;
  std::memcpy(g_UserBlocks, bytes.data(), n * sizeof(user_block_entry));
  for (std::size_t i = 0; i < n; ++i) {
    // Names are read as fixed fields: always terminated inside them.
    g_UserBlocks[i].name[sizeof g_UserBlocks[i].name - 1] = 0;
    g_UserBlocks[i].shortName[sizeof g_UserBlocks[i].shortName - 1] = 0;
  }
  // Set last, after the names are terminated; entries past the count keep their earlier bytes and
  // must not be read.
  g_UserBlockCount = (int)n;
}

int WriteBlockConfig() {
  int n = g_UserBlockCount < 0 ? 0 : (g_UserBlockCount > kMaxUserBlocks ? kMaxUserBlocks : g_UserBlockCount);
  std::string_view data(reinterpret_cast<const char*>(g_UserBlocks), (std::size_t)n * sizeof(user_block_entry));
  if (!WriteFileAtomic(g_PrivatePath + "block.cfg", data)) {
    StartupMessage("不能将板块配置文件存盘!", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

// The default colours are copied from g_ColorsExt at the time of the call, so those must be loaded
// before. A short file replaces only the front: 36 bytes overwrite entries 0 and 1, and entries 2
// to 7 keep their defaults.
void ReadBlockColors(block_color_table* table) {
  std::memset(table, 0, sizeof *table);
  CopyGbkField(table->entries[0].name, sizeof table->entries[0].name, Utf8ToGbk("自选股"));
  table->entries[0].color = g_ColorsExt[10];
  for (int i = 1; i < 8; ++i) table->entries[i].color = g_ColorsExt[8];
  std::string bytes;
  if (!ReadWholeFile(g_PrivatePath + "block.clr", &bytes, sizeof *table)) return;
  std::memcpy(table, bytes.data(), bytes.size() < sizeof *table ? bytes.size() : sizeof *table);
  for (block_color_entry& e : table->entries) e.name[sizeof e.name - 1] = 0;
}

int WriteBlockColors(const block_color_table* table) {
  if (!WriteFileAtomic(g_PrivatePath + "block.clr", std::string_view(reinterpret_cast<const char*>(table), sizeof *table))) {
    StartupMessage("不能将板块颜色配置存盘!", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

void ReadOverlapConfig() {
  std::memset(g_OverlapConfig, 0, sizeof g_OverlapConfig);
  std::string bytes;
  if (!ReadWholeFile(g_PrivatePath + "overlap.dat", &bytes, sizeof g_OverlapConfig)) return;
  std::memcpy(g_OverlapConfig, bytes.data(), bytes.size() < sizeof g_OverlapConfig ? bytes.size() : sizeof g_OverlapConfig);
  // Cleared after the copy, because the file holds whatever these bytes were when it was written.
  std::memset(g_OverlapConfig + 33, 0, 16);
  std::memset(g_OverlapConfig + 482, 0, 16);
}

// Shows no message on failure, unlike the other two writers; the caller learns of it only from the
// 0.
int WriteOverlapConfig() {
  return WriteFileAtomic(g_PrivatePath + "overlap.dat",
                         std::string_view(reinterpret_cast<const char*>(g_OverlapConfig), sizeof g_OverlapConfig))
             ? 1
             : 0;
}
