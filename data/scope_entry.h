// The scope of an operation (screening, statistics, ranking, sector
// arithmetic): scope_entry records that each name a market class or a
// sector of any kind, and the rows the scope dialog offers, in its order.
// Turning entries into stock numbers is ListSecuritiesByClass and
// CollectSecurities (common/code_rules.h). UI thread only (the sector
// tables have no locks).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
// One entry of a scope (14 bytes). The first 32 bits, kind in the low half
// and index in the high half, are the selector of ListSecuritiesByClass.
//   kind 0: list type 0..18     kind 1: region 0..31     kind 2: industry 0..51
//   kind 3: system sector n     kind 4: combined index n of the local instruments
//   kind 5: user sector n
struct scope_entry {
  std::int16_t kind;
  std::int16_t index;
  char name[10];   // GBK, at most 9 bytes and a NUL
};
#pragma pack(pop)
static_assert(sizeof(scope_entry) == 14);
static_assert(offsetof(scope_entry, index) == 2 && offsetof(scope_entry, name) == 4);

enum : int {
  SCOPE_LIST_TYPE = 0, SCOPE_REGION = 1, SCOPE_INDUSTRY = 2, SCOPE_SYSTEM_BLOCK = 3, SCOPE_LOCAL_INDEX = 4,
  SCOPE_USER_BLOCK = 5
};
// The scope dialog's rows and its selection hold at most this many entries.
constexpr int kMaxScopeRows = 1000;
// List types offered as market classes: 0 ("上证Ａ股") to 18 ("板块指数").
constexpr int kScopeListTypes = 19;

// The selector of ListSecuritiesByClass: kind + index x 65536.
std::uint32_t ScopeSelectorOf(const scope_entry& e);
// An entry of kind and index with a GBK name, cut on a whole character to 9 bytes.
scope_entry MakeScopeEntry(int kind, int index, const std::string& gbkName);
// The same with a UTF-8 name.
scope_entry MakeScopeEntryUtf8(int kind, int index, const char* nameUtf8);
// The entry's name as UTF-8.
std::string ScopeEntryName(const scope_entry& e);
// The names of a scope as shown beside a screening dialog's scope button:
// each name followed by one blank.
std::string ScopeText(const scope_entry* entries, int n);

// The rows of the scope dialog, in order: the list types 0..18, the 32
// regions, the 52 industries, the system sectors, the combined indexes and
// the user sectors in their tables' order; at most kMaxScopeRows.
std::vector<scope_entry> ListScopeRows();
// The row of an entry of the same kind and index among rows, -1 when none.
int FindScopeRow(const std::vector<scope_entry>& rows, const scope_entry& e);

// Combining two groups of securities (the sector calculation).
enum : int { GROUP_UNION = 0, GROUP_DIFFERENCE = 1, GROUP_INTERSECTION = 2 };
// The members of each entry (ListSecuritiesByClass), combined:
//   union: a's members in order, then b's members not in a;
//   difference: the securities in exactly one of the two, in the union's order;
//   intersection: b's members that are also in a, in b's order.
// Each security appears once; at most maxOut (6,000) are written. The count.
int CombineScopeGroups(const scope_entry& a, const scope_entry& b, int op, std::int16_t* out, int maxOut = 6000);
