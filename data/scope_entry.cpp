// The scope entries and the rows of the scope dialog.
#include "data/scope_entry.h"

#include <algorithm>
#include <cstring>

#include "data/block.h"
#include "platform/core/gbk.h"

std::uint32_t ScopeSelectorOf(const scope_entry& e) {
  return (std::uint32_t)(std::uint16_t)e.kind | ((std::uint32_t)(std::uint16_t)e.index << 16);
}

scope_entry MakeScopeEntry(int kind, int index, const std::string& gbkName) {
  scope_entry e{};
  e.kind = (std::int16_t)kind;
  e.index = (std::int16_t)index;
  CopyGbkField(e.name, sizeof e.name, gbkName);
  return e;
}

scope_entry MakeScopeEntryUtf8(int kind, int index, const char* nameUtf8) {
  return MakeScopeEntry(kind, index, Utf8ToGbk(nameUtf8 ? nameUtf8 : ""));
}

std::string ScopeEntryName(const scope_entry& e) { return GbkToUtf8(FieldText(e.name, sizeof e.name)); }

std::string ScopeText(const scope_entry* entries, int n) {
  std::string text;
  for (int i = 0; entries && i < n; ++i) text += ScopeEntryName(entries[i]) + " ";
  return text;
}

std::vector<scope_entry> ListScopeRows() {
  std::vector<scope_entry> rows;
  auto add = [&rows](int kind, int index, const std::string& gbk) {
    if ((int)rows.size() < kMaxScopeRows) rows.push_back(MakeScopeEntry(kind, index, gbk));
  };
  for (int i = 0; i < kScopeListTypes; ++i) add(SCOPE_LIST_TYPE, i, Utf8ToGbk(g_ListTypeNames[i]));
  for (int i = 0; i < 32; ++i) add(SCOPE_REGION, i, Utf8ToGbk(g_RegionNames[i].name));
  for (int i = 0; i < 52; ++i) add(SCOPE_INDUSTRY, i, Utf8ToGbk(g_IndustryNames[i].name));
  const int systemCount = std::clamp(g_SystemBlockCount, 0, kMaxSystemBlocks);
  for (int i = 0; i < systemCount; ++i)
    add(SCOPE_SYSTEM_BLOCK, i, std::string(FieldText(g_SystemBlocks[i].name, sizeof g_SystemBlocks[i].name)));
  for (std::size_t i = 0; i < g_LocalIndexBlocks.size() && i < 100; ++i)
    add(SCOPE_LOCAL_INDEX, (int)i,
        std::string(FieldText(g_LocalIndexBlocks[i].name, sizeof g_LocalIndexBlocks[i].name)));
  const int userCount = std::clamp(g_UserBlockCount, 0, kMaxUserBlocks);
  for (int i = 0; i < userCount; ++i)
    add(SCOPE_USER_BLOCK, i, std::string(FieldText(g_UserBlocks[i].name, sizeof g_UserBlocks[i].name)));
  return rows;
}

int FindScopeRow(const std::vector<scope_entry>& rows, const scope_entry& e) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind == e.kind && rows[i].index == e.index) return (int)i;
  return -1;
}
