// A loaded securities table of a fixture market for the tests of the lists,
// the keyboard spirit and the text recogniser: named securities of both
// exchanges (banks, 泸州老窖, 鑫科材料, an *ST name, indexes) and as many
// numbered fillers as asked. Becomes g_StockTable for its lifetime.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "data/records.h"
#include "tests/data/stock_table_fixture.h"

class CStockTable;

namespace kvtest {

class SampleMarket {
public:
  // fillers: further Shenzhen securities "300000".. named "\xB9\xC9" + number
  // (股n), from the 4,001st on Shanghai ones "603000"...
  // withDs: the extended market 31 ("KH") with HSI and 00700 (腾讯控股), read
  // while g_DsEnabled is set (the market turns it on and back off).
  explicit SampleMarket(int fillers = 0, bool withDs = false);
  ~SampleMarket();
  SampleMarket(const SampleMarket&) = delete;
  SampleMarket& operator=(const SampleMarket&) = delete;

  CStockTable* Table() const { return m_table.get(); }
  int Number(const char* code, int market) const;   // stock number, -1 none
  const MarketCacheDir& Dir() const { return m_dir; }

  static std::vector<security_record> NamedSz();
  static std::vector<security_record> NamedSh();

private:
  MarketCacheDir m_dir;
  std::unique_ptr<CStockTable> m_table;
  bool m_ds = false;
};

}  // namespace kvtest
