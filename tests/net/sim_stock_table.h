// The securities of the quote simulator's market as list entries, for tests
// that load g_StockTable with what the simulator serves.
#pragma once
#include <vector>

#include "tests/net/net_fixture.h"
#include "tools/quote-sim/sim_market.h"

// Loads the table with every security of both exchanges of the market: code,
// decimals, previous close and volume unit as the simulator has them.
inline bool LoadSimMarket(CTestStockTable& table, const SimMarket& market) {
  std::vector<security_record> lists[2];
  for (int m = 0; m < 2; ++m)
    for (const SimSecurity& s : market.List(m)) {
      security_record r = CTestStockTable::Stock(s.code.c_str(), s.decimals, (float)s.prevClose);
      r.volume_unit = (float)s.volumeUnit;
      lists[m].push_back(r);
    }
  return table.Load(lists[0], lists[1]);
}
