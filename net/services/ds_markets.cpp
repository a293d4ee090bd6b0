// The extended-market list and its lookups.
#include <cstring>
#include "net/services/ds_tables.h"

// Holds the extended-market list and searches it front to back, so the first of two equal entries
// wins; LoadDsMarketsFrom fills it.
ds_market_record g_DsMarkets[kMaxDsMarkets];
int g_DsMarketCount = 0;

int FindDsMarket(int marketId) {
  for (int i = 0; i < g_DsMarketCount; ++i)
    if (g_DsMarkets[i].market_id == marketId) return i;
  return -1;
}

int GetDsMarketIdByName(const char* shortName) {
  if (!shortName) return -1;
  for (int i = 0; i < g_DsMarketCount; ++i) {
    const ds_market_record& m = g_DsMarkets[i];
    // A name that fills or exceeds the field is refused, since strncmp alone would stop before its
    // end.
    if (strncmp(m.short_name, shortName, sizeof m.short_name) == 0 &&
        std::strlen(shortName) < sizeof m.short_name)
      return m.market_id;
  }
  return -1;
}

int IsDsFhMarket(const security_record* s) {
  if (!s || s->market == 0 || s->market == 1) return 0;
  // Takes the market as an unsigned byte, so -56 is looked up as 200.
  int i = FindDsMarket((std::uint8_t)s->market);
  if (i < 0) return 0;
  return strncmp(g_DsMarkets[i].short_name, "FH", sizeof g_DsMarkets[i].short_name) == 0 ? 1 : 0;
}
