// The page tests' market.
#include "tests/pages/page_fixture.h"

#include <cstdio>

#include "net/services/server_state.h"

namespace kvtest {

// Writes the securities of markets 0 and 1 as cache files, then loads them into a CStockTable that
// stays published in g_StockTable while the object lives. The files and g_DsEnabled are set before
// Load runs. Both globals are reset at the end, so two of these must not overlap.
PageMarket::PageMarket(int extraShares, bool ds, bool emptyDs) {
  m_dir = std::make_unique<MarketCacheDir>();
  std::vector<security_record> sz = {MakeSecurity(0, "000001", "PAYH", 10.5f), MakeSecurity(0, "399001", "SZCZ", 9000.f),
                                     MakeSecurity(0, "399300", "HS300", 3500.f), MakeSecurity(0, "000002", "NWK", 8.f)};
  for (int i = 0; i < extraShares; ++i) {
    char code[16];
    // i = 0 gives "000100", which keeps the generated codes clear of 000001 and 000002.
    std::snprintf(code, sizeof code, "%06d", 100 + i);
    sz.push_back(MakeSecurity(0, code, "GEN", 5.f));
  }
  std::vector<security_record> sh = {MakeSecurity(1, "999999", "SZZS", 3000.f), MakeSecurity(1, "600000", "PFYH", 8.f),
                                     MakeSecurity(1, "510050", "50ETF", 2.5f), MakeSecurity(1, "600001", "HDGF", 4.f)};
  m_dir->WriteTnf(0, sz);
  m_dir->WriteTnf(1, sh);
  g_DsEnabled = ds ? 1 : 0;
  if (ds && !emptyDs) {
    m_dir->WriteDsTables({MakeDsMarket(31, "HK", "KH", 0)}, {MakeDsTime(31, 570, 720, 780, 960, 960)},
                         {MakeDsCode(31, "HSI", "HSI", 5, 2, 0), MakeDsCode(31, "00700", "TENCENT", 2, 3, 0)});
  } else if (ds) {
    m_dir->WriteDsTables({MakeDsMarket(31, "HK", "KH", 0)}, {MakeDsTime(31, 570, 720, 780, 960, 960)}, {});
  }
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  m_table->Load(1);
}

PageMarket::~PageMarket() {
  // Cleared before the table is freed, so the global never dangles.
  g_StockTable = nullptr;
  m_table.reset();
  g_DsEnabled = 0;
}

}  // namespace kvtest
