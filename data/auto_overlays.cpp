// The automatic overlays of the charts.
#include "data/auto_overlays.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/code_rules.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"

// Collects the records to overlay on a security's chart: first its market index, then the A shares
// related to a warrant, in the order of the relation list. Both steps share the counter n, so the
// index has first claim on the slots: with bits 3 and max 1, a found index leaves no room for
// shares. Entries of out beyond the returned count are not written.
int FindAutoOverlays(const security_record* security, int bits, security_record** out, int max, bool skipSelf) {
  max = std::clamp(max, 0, 5);
  if (!security || !out || !g_StockTable) return 0;
  int n = 0;
  if ((bits & 1) && n < max) {
    security_record* idx = nullptr;
    if (security->market == 0) idx = g_StockTable->FindStock("399001", 0);
    else if (security->market == 1) idx = g_StockTable->FindStock("999999", 1);
    if (idx && !(skipSelf && idx == security)) out[n++] = idx;
  }
  if ((bits & 2) && n < max) {
    const int cls = GetSecurityClass(security->market, security->code);
    if (cls == kClassSzWarrant || cls == kClassShWarrant) {
      std::vector<relation_record> rel(100);
      // The count is held to the size of the buffer, so the loop cannot read past it.
      const int nr = std::clamp(g_StockTable->GetRelatedStocks(security, rel.data(), 100), 0, 100);
      for (int i = 0; i < nr && n < max; ++i) {
        char code[12] = {};
        // The copy stops one byte short of the zero-filled buffer, which keeps the code terminated
        // even when the source field is full.
        std::memcpy(code, rel[(std::size_t)i].code, std::min(sizeof code - 1, sizeof rel[(std::size_t)i].code));
        const int m = rel[(std::size_t)i].market;
        // A relation with a market other than 0 or 1 is looked up by its code alone.
        security_record* s = (m == 0 || m == 1) ? g_StockTable->FindStock(code, m) : g_StockTable->FindStockAnyMarket(code);
        if (!s || (skipSelf && s == security)) continue;
        const int c = GetSecurityClass(s->market, s->code);
        if (c == kClassSzAShare || c == kClassSzSme || c == kClassSzChiNext || c == kClassShAShare) out[n++] = s;
      }
    }
  }
  return n;
}
