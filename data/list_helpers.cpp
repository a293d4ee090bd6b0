// Accessors over the sort state, the securities table and recentsearch.dat.
#include "data/list_helpers.h"

#include <cstring>
#include <string>

#include "common/globals.h"
#include "data/block_list.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "common/state/sort_state.h"
#include "platform/core/file_util.h"

// The column is cut to 16 bits before the test. Both ends of 50..86 count as inside, so 50 and 86
// give 0 while 49 and 87 give 1 on an ordinary list.
int IsItemOutside50To86(const sort_state* s) {
  if (!s || s->sort_order == 0) return 0;
  const std::int16_t column = (std::int16_t)s->sort_column;
  return (column < 50 || column > 86) && !IsSpecialListType(s->list_type) ? 1 : 0;
}

int FindCode601398() { return g_StockTable ? g_StockTable->FindIndex("601398", 1) : -1; }

security_record* InitIndexPair(security_record* s) {
  if (s) {
    s->region = -1;
    s->industry = -1;
  }
  return s;
}

int RecentSearchFile(void* out) {
  constexpr std::size_t kRecord = 297, kMax = 10 * kRecord;
  std::string bytes;
  if (!out || !ReadWholeFile(g_PrivatePath + "recentsearch.dat", &bytes, kMax)) return 0;
  // The division drops an incomplete record at the end: 600 bytes give 2 records, and 594 bytes
  // are copied.
  const std::size_t whole = bytes.size() / kRecord;
  std::memcpy(out, bytes.data(), whole * kRecord);
  return (int)whole;
}
