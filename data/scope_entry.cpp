// The scope entries and the rows of the scope dialog.
#include "data/scope_entry.h"

#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "data/block.h"
#include "platform/core/gbk.h"

// Turns kind and index pairs into named entries, lists the pickable ones and merges the members of
// two of them. An entry is identified by kind and index alone; its GBK name serves display only
// and leaves as UTF-8. ScopeSelectorOf packs the pair for ListSecuritiesByClass, so kind 3 with
// index 2 gives 2 x 65536 + 3 = 131075. Its 16-bit casts stop a negative kind from spreading sign
// bits into the index half.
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

// The fixed tables fill 19 + 32 + 52 = 103 rows, so system sector i lands on row 103 + i. Rows
// past the cap are dropped silently, and the user sectors, added last, go first.
std::vector<scope_entry> ListScopeRows() {
  std::vector<scope_entry> rows;
  auto add = [&rows](int kind, int index, const std::string& gbk) {
    if ((int)rows.size() < kMaxScopeRows) rows.push_back(MakeScopeEntry(kind, index, gbk));
  };
  for (int i = 0; i < kScopeListTypes; ++i) add(SCOPE_LIST_TYPE, i, Utf8ToGbk(g_ListTypeNames[i]));
  for (int i = 0; i < 32; ++i) add(SCOPE_REGION, i, Utf8ToGbk(g_RegionNames[i].name));
  for (int i = 0; i < 52; ++i) add(SCOPE_INDUSTRY, i, Utf8ToGbk(g_IndustryNames[i].name));
  // The count is a global, clamped so that the loop stays within the sector table.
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

int CombineScopeGroups(const scope_entry& a, const scope_entry& b, int op, std::int16_t* out, int maxOut) {
  if (!out || maxOut <= 0) return 0;
  std::vector<std::int16_t> ma(kMaxListStocks), mb(kMaxListStocks);
  const int na = std::clamp(ListSecuritiesByClass(ScopeSelectorOf(a), ma.data(), kMaxListStocks), 0, kMaxListStocks);
  const int nb = std::clamp(ListSecuritiesByClass(ScopeSelectorOf(b), mb.data(), kMaxListStocks), 0, kMaxListStocks);
  // One flag for each 16-bit value: casting a number to unsigned keeps even a negative one inside
  // the tables.
  std::vector<unsigned char> inA(65536, 0), inB(65536, 0), taken(65536, 0);
  for (int i = 0; i < na; ++i) inA[(std::uint16_t)ma[(std::size_t)i]] = 1;
  for (int i = 0; i < nb; ++i) inB[(std::uint16_t)mb[(std::size_t)i]] = 1;
  int count = 0;
  // Appends one security, skipping negative numbers, repeats and whatever no longer fits in out.
  auto put = [&](std::int16_t s) {
    const std::uint16_t key = (std::uint16_t)s;
    if (s < 0 || taken[key] || count >= maxOut) return;
    taken[key] = 1;
    out[count++] = s;
  };
  // With a = 5, 2, 9 and b = 9, 7, 5 the intersection is 9, 5, the difference 2, 7 and the union
  // 5, 2, 9, 7.
  if (op == GROUP_INTERSECTION) {
    for (int i = 0; i < nb; ++i)
      if (inA[(std::uint16_t)mb[(std::size_t)i]]) put(mb[(std::size_t)i]);
    return count;
  }
  // Any op other than the difference and the intersection is treated as a union.
  const bool difference = op == GROUP_DIFFERENCE;
  for (int i = 0; i < na; ++i) {
    const std::int16_t s = ma[(std::size_t)i];
    if (!(difference && inB[(std::uint16_t)s])) put(s);
  }
  for (int i = 0; i < nb; ++i) {
    const std::int16_t s = mb[(std::size_t)i];
    if (!inA[(std::uint16_t)s]) put(s);
  }
  return count;
}
