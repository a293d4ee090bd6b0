// The fund base package of the simulated market.
#include "tools/quote-sim/sim_fund.h"

#include <cstring>
#include <vector>

#include "common/blowfish.h"
#include "common/fund_records.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_pages.h"

namespace {

const char kKey[] = "HALCYN39582640_PRVWJ";

// Works in place on whole 8-byte blocks, so the length stays the same: of 20 bytes the first 16
// are enciphered and the last 4 stay as they are.
void Encipher(std::string* bytes) {
  CBlowfish fish(kKey, (short)std::strlen(kKey));
  fish.Encrypt(bytes->data(), (unsigned)(bytes->size() / 8 * 8));
}

// One row of the fund table. The texts are UTF-8 here and become GBK in the record; type is '0'
// open-end, '1' closed-end, '2' money-market.
struct sim_fund {
  const char* code;
  const char* name;
  char type;
  const char* company;
  const char* typeText;
  const char* styleText;
};

// Row order matters: the row number n drives every figure below, and n == 4 must stay the first
// closed-end fund.
const sim_fund kFunds[] = {
    {"160105", "南方积配", '0', "南方基金管理有限公司", "股票型", "积极配置"},
    {"161005", "富国天惠", '0', "富国基金管理有限公司", "混合型", "成长型"},
    {"163402", "兴全趋势", '0', "兴业全球基金管理公司", "混合型", "趋势投资"},
    {"519688", "交银精选", '0', "交银施罗德基金公司", "股票型", "价值型"},
    {"510050", "基金兴华", '1', "华夏基金管理有限公司", "封闭式", "稳健型"},
    {"184691", "基金景宏", '1', "大成基金管理有限公司", "封闭式", "平衡型"},
    {"500018", "基金兴和", '1', "宏源基金管理有限公司", "封闭式", "成长型"},
    {"482002", "工银货币", '2', "工银瑞信基金公司", "货币型", "低风险"},
    {"050003", "博时现金", '2', "博时基金管理有限公司", "货币型", "低风险"},
    {"003003", "华夏现金", '2', "华夏基金管理有限公司", "货币型", "低风险"},
};

}  // namespace

void SimFundRecords(const SimMarket& market, int tradingDate, std::string* baseOut, std::string* holdOut) {
  std::vector<const SimSecurity*> stocks;
  const SimSecurity* listedFund = nullptr;
  for (int mk = 0; mk < 2; ++mk)
    for (const SimSecurity& s : market.List(mk)) {
      if (s.isIndex || s.prevClose <= 0) continue;
      // Anything else that is no index counts as a stock, B shares included.
      const bool fund = s.code.rfind("5", 0) == 0 || s.code.rfind("15", 0) == 0 || s.code.rfind("16", 0) == 0;
      if (fund) {
        // Shenzhen is walked first, so its funds win over Shanghai's.
        if (!listedFund) listedFund = &s;
      } else {
        stocks.push_back(&s);
      }
    }
  std::string base, hold;
  int n = 0;
  for (const sim_fund& f : kFunds) {
    fund_base b;
    b.code = f.code;
    if (f.type == '1' && n == 4 && listedFund) b.code = listedFund->code;
    b.name = Utf8ToGbk(f.name);
    b.type = f.type;
    b.company = Utf8ToGbk(f.company);
    b.typeText = Utf8ToGbk(f.typeText);
    b.styleText = Utf8ToGbk(f.styleText);
    b.date = tradingDate;
    // For a money-market fund the same fields carry income and yield: row 7 gets 0.95, 0.93 the
    // day before, and 1.9.
    if (f.type == '2') {
      b.net = 0.6f + 0.05f * (float)n;        // income per 10,000 units
      b.prevNet = b.net - 0.02f;
      b.accNet = 1.8f + 0.1f * (float)(n % 3);   // 7-day annual yield
    } else {
      b.net = 1.0f + 0.137f * (float)n;
      // The factor runs -1, 0, 1, so funds fall, stand still and rise in turn: row 0 goes from
      // 1.011 to 1.0, row 2 from 1.263 to 1.274.
      b.prevNet = b.net - 0.011f * (float)(n % 3 - 1);
      b.accNet = b.net + 0.5f;
    }
    b.units = 1.0e9f * (float)(1 + n % 4);
    // A money-market unit counts as 1, as net holds its income instead.
    b.totalNet = b.units * (f.type == '2' ? 1.0f : b.net);
    b.prevTotalNet = b.totalNet * (n % 2 ? 0.97f : 1.02f);
    b.stockRatio = f.type == '2' ? 0.f : 60.f + 3.f * (float)n;
    base += PackFundBase(b);
    if (f.type != '2' && !stocks.empty()) {
      fund_hold h;
      h.code = b.code.substr(0, 6);
      h.count = 0;
      for (int k = 0; k < kFundHoldMost && k < (int)stocks.size(); ++k) {
        // Each fund starts three stocks further on and wraps: with 4 stocks row 2 starts at 6 % 4
        // = 2. A list shorter than the holdings repeats stocks.
        const SimSecurity& s = *stocks[(std::size_t)(n * 3 + k) % stocks.size()];
        fund_holding& x = h.items[h.count++];
        x.code = s.code;
        x.shares = 3.0e5f * (float)(kFundHoldMost - k) + 1.0e4f * (float)n;
        // Holdings 0, 3, 6 and so on have grown since the last report, the others shrunk.
        x.prevShares = x.shares * (k % 3 == 0 ? 0.9f : 1.05f);
        x.other = 0.f;
      }
      // One holding no market knows: left out of the totals.
      if (n == 1 && h.count > 0) h.items[h.count - 1].code = "999990";
      hold += PackFundHold(h);
    }
    ++n;
  }
  *baseOut = base;
  *holdOut = hold;
}

std::string SimFundArchive(const SimMarket& market, int tradingDate) {
  std::string base, hold;
  SimFundRecords(market, tradingDate, &base, &hold);
  // Enciphered before zipping, each on its own, so the archive's entries hold enciphered bytes.
  Encipher(&base);
  Encipher(&hold);
  return SimZipArchive({{"jjbase.dat", base}, {"jjhold.dat", hold}});
}
