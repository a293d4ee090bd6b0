// A small market for the page tests: securities of both exchanges written as
// cache files and loaded into g_StockTable, with helpers to find them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "tests/data/stock_table_fixture.h"

namespace kvtest {

class PageMarket {
public:
  // Shenzhen: 000001, 399001, 399300, 000002 "N..." and the extra count of
  // generated shares; Shanghai: 999999, 600000, 510050, 600001. With ds the
  // extended market of the data fixture (HSI, 00700).
  explicit PageMarket(int extraShares = 0, bool ds = false, bool emptyDs = false);
  ~PageMarket();
  int Stock(const char* code, int market) const { return g_StockTable->FindIndex(code, market); }

private:
  std::unique_ptr<MarketCacheDir> m_dir;
  std::unique_ptr<CStockTable> m_table;
};

}  // namespace kvtest
