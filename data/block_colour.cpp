// Name colours from the colour-marked lists.
#include "data/block_colour.h"

#include <cstring>
#include <vector>

#include "data/block.h"
#include "data/stock_table.h"

// Reads the .blk files anew on each call, in slot order; GetBlockColorOf answers the same question
// from cached keys.
COLORREF FindBlockColourOf(const security_record* s, COLORREF fallback, int listType) {
  if (!s || !g_StockTable) return fallback;
  const int own = g_StockTable->FindIndexByKey(BuildBlockKey(s).c_str());
  if (own < 0) return fallback;
  std::vector<std::int16_t> members((std::size_t)kMaxListStocks);
  for (int i = 0; i < kBlockColorSlots; ++i) {
    const block_color_entry& e = g_BlockColors[i];
    // One byte longer than the field, so the name is terminated even when the field is full.
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    if (!name[0]) continue;
    const int list = FindBlockListByName(name);
    // A slot may name a sector that no longer exists.
    if (list < 0 || (list == 0 && listType == 15)) continue;
    const int n = ReadBlockFile(list, members.data());
    for (int k = 0; k < n; ++k)
      if (members[k] == own) return e.color;
  }
  return fallback;
}
