// The fixture market's files and its loaded table.
#include "tests/support/sample_market.h"

#include <cstdio>
#include <cstring>

#include "data/stock_table.h"

namespace kvtest {

std::vector<security_record> SampleMarket::NamedSz() {
  return {MakeSecurity(0, "000001", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", 10.5f),   // 平安银行
          MakeSecurity(0, "000568", "\xE3\xF2\xD6\xDD\xC0\xCF\xBD\xD1", 120.f),   // 泸州老窖
          MakeSecurity(0, "000839", "\xD6\xD0\xD0\xC5\xB9\xFA\xB0\xB2", 5.f),     // 中信国安
          MakeSecurity(0, "002839", "\xD5\xC5\xBC\xD2\xB8\xDB\xD0\xD0", 6.f),     // 张家港行
          MakeSecurity(0, "000917", "*ST\xB5\xE7\xB9\xE3", 3.f),                 // *ST电广
          MakeSecurity(0, "399001", "\xC9\xEE\xD6\xA4\xB3\xC9\xD6\xB8", 9000.f)}; // 深证成指
}

std::vector<security_record> SampleMarket::NamedSh() {
  return {MakeSecurity(1, "999999", "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", 3000.f),  // 上证指数
          MakeSecurity(1, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8.f),     // 浦发银行
          MakeSecurity(1, "600839", "\xCB\xC4\xB4\xA8\xB3\xA4\xBA\xE7", 4.f),     // 四川长虹
          MakeSecurity(1, "600255", "\xF6\xCE\xBF\xC6\xB2\xC4\xC1\xCF", 3.f),     // 鑫科材料
          MakeSecurity(1, "601398", "\xB9\xA4\xC9\xCC\xD2\xF8\xD0\xD0", 5.f)};    // 工商银行
}

SampleMarket::SampleMarket(int fillers) {
  std::vector<security_record> sz = NamedSz(), sh = NamedSh();
  for (int i = 0; i < fillers; ++i) {
    const bool shanghai = i >= 4000;
    const int n = shanghai ? i - 4000 : i;
    char code[8], name[17];
    std::snprintf(code, sizeof code, shanghai ? "60%04d" : "30%04d", shanghai ? 3000 + n : n);
    std::snprintf(name, sizeof name, "\xB9\xC9%d", n);   // 股n
    (shanghai ? sh : sz).push_back(MakeSecurity(shanghai ? 1 : 0, code, name, 10.f + (float)(n % 50)));
  }
  m_dir.WriteTnf(0, sz);
  m_dir.WriteTnf(1, sh);
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  m_table->Load(1);
}

SampleMarket::~SampleMarket() {
  if (g_StockTable == m_table.get()) g_StockTable = nullptr;
  m_table.reset();
}

int SampleMarket::Number(const char* code, int market) const { return m_table->FindIndex(code, market); }

}  // namespace kvtest
