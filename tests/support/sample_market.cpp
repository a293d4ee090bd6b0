// The fixture market's files and its loaded table.
#include "tests/support/sample_market.h"

#include <cstdio>
#include <cstring>

#include "data/stock_table.h"
#include "libs/brenlo/pinyin.h"
#include "net/services/server_state.h"

namespace kvtest {

// Sets up a small securities market as files and makes the table loaded from it the global one for
// the object's lifetime. The constructor joins the two named lists with numbered fillers, gives
// each record its pinyin initials, writes the files through m_dir, and then creates, publishes and
// loads the table. The extended market's files and flag have to be in place before that load. The
// destructor takes the global pointer, the table and the flag down again. The named lists are
// built anew on each call, so a caller may change its copy.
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

SampleMarket::SampleMarket(int fillers, bool withDs) : m_ds(withDs) {
  std::vector<security_record> sz = NamedSz(), sh = NamedSh();
  for (int i = 0; i < fillers; ++i) {
    // n restarts at 0 for Shanghai: i = 4005 gives n = 5, code "603005" and price 15. The name
    // then equals that of "300005", so a filler's name alone does not identify it. Codes keep six
    // digits up to 11000 fillers.
    const bool shanghai = i >= 4000;
    const int n = shanghai ? i - 4000 : i;
    char code[8], name[17];
    std::snprintf(code, sizeof code, shanghai ? "60%04d" : "30%04d", shanghai ? 3000 + n : n);
    std::snprintf(name, sizeof name, "\xB9\xC9%d", n);   // 股n
    (shanghai ? sh : sz).push_back(MakeSecurity(shanghai ? 1 : 0, code, name, 10.f + (float)(n % 50)));
  }
  // The login stores the initials of each name in the list it writes.
  for (auto* list : {&sz, &sh})
    for (security_record& r : *list) std::strncpy(r.pinyin, GetPYStr(r.name, 8).c_str(), 8);
  // The initials must be in the records by now, as the files are written from these vectors.
  m_dir.WriteTnf(0, sz);
  m_dir.WriteTnf(1, sh);
  if (withDs) {
    m_dir.WriteDsTables({MakeDsMarket(31, "\xB8\xDB\xB9\xC9", "KH", 0)}, {MakeDsTime(31, 570, 720, 780, 960, 960)},
                        {MakeDsCode(31, "HSI", "\xBA\xE3\xC9\xFA\xD6\xB8\xCA\xFD", 5, 2, 0),    // 恒生指数
                         MakeDsCode(31, "00700", "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", 2, 3, 0)});  // 腾讯控股
    g_DsEnabled = 1;
  }
  m_table = std::make_unique<CStockTable>();
  // Set before Load, so that code which Load runs finds this table behind the global. The earlier
  // pointer is not kept.
  g_StockTable = m_table.get();
  m_table->Load(1);
}

SampleMarket::~SampleMarket() {
  // Compared first because a later table may have taken the global over. This has to precede the
  // reset, after which get() returns null.
  if (g_StockTable == m_table.get()) g_StockTable = nullptr;
  m_table.reset();
  if (m_ds) g_DsEnabled = 0;
}

int SampleMarket::Number(const char* code, int market) const { return m_table->FindIndex(code, market); }

}  // namespace kvtest
