// User sectors for the dialog tests: block.cfg's entries as the sheet makes them.
#pragma once
#include <cstring>
#include <initializer_list>
#include <utility>

#include "data/block.h"
#include "platform/core/gbk.h"

namespace kvtest {

// Replaces the user sectors by these (name, short name) pairs, in order.
inline void SetUserSectors(std::initializer_list<std::pair<const char*, const char*>> sectors) {
  g_UserBlockCount = 0;
  for (auto [name, shortName] : sectors) {
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk(name));
    std::strncpy(e.short_name, shortName, 4);
    g_UserBlocks[g_UserBlockCount++] = e;
  }
}

}  // namespace kvtest
