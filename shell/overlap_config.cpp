// overlap.dat.
#include "shell/overlap_config.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/globals.h"
#include "common/settings_file.h"
#include "platform/core/file_util.h"

// Holds the record as a raw byte image, so offsets in memory and file are the same.
std::uint8_t g_OverlapConfig[kOverlapConfigSize];

void ReadOverlapConfig() {
  std::memset(g_OverlapConfig, 0, sizeof g_OverlapConfig);
  std::string bytes;
  if (!ReadSettingsFile(g_PrivatePath + "overlap.dat", &bytes, sizeof g_OverlapConfig)) return;
  // Copies the smaller size: a 500-byte file fills offsets 0 to 499, the rest stays zero.
  std::memcpy(g_OverlapConfig, bytes.data(), bytes.size() < sizeof g_OverlapConfig ? bytes.size() : sizeof g_OverlapConfig);
  // Must follow the copy, which brings in the saved bytes.
  std::memset(g_OverlapConfig + 33, 0, 16);
  std::memset(g_OverlapConfig + 482, 0, 16);
}

int WriteOverlapConfig() {
  return WriteSettingsFile(g_PrivatePath + "overlap.dat",
                         std::string_view(reinterpret_cast<const char*>(g_OverlapConfig), sizeof g_OverlapConfig))
             ? 1
             : 0;
}
