// The F10 text of a simulated security (GBK): its profile, share capital and
// main figures, from the same table the base data and the financial answers
// carry, so the text agrees with every other figure of the security. Only
// what stays the same all day is in it: a text is read in parts.
#include "tools/quote-sim/sim_f10.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_market.h"

namespace {

// "  label    value": the values in one column of a fixed-pitch font, where a
// Han character is two columns wide.
std::string Line(const std::string& label, const std::string& value) {
  int columns = 0;
  for (unsigned char c : label)
    if (c < 0x80) ++columns;
    else if (c >= 0xC0) columns += 2;   // the lead byte of a character
  return "  " + label + std::string((std::size_t)std::max(1, 14 - columns), ' ') + value + "\r\n";
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string DateText(int yyyymmdd) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
  return buf;
}

// The text at its full length: the security's part, then its announcements
// back from the figures' date, a week apart, as many as fit; the last bytes
// spaces. Every text is kSimF10Length bytes long (GBK), a few parts of a read.
std::string Complete(std::string gbk, const std::string& nameUtf8) {
  static const char* const kKinds[] = {"年度报告",     "第一季度报告",     "股东大会决议公告", "董事会决议公告",
                                       "分红派息实施公告", "股票交易异常波动公告", "关联交易公告",     "澄清公告"};
  gbk += Utf8ToGbk("\r\n【公告摘要】\r\n");
  int y = kSimFinanceDate / 10000, m = kSimFinanceDate / 100 % 100, d = kSimFinanceDate % 100;
  for (int i = 0;; ++i) {
    const std::string line =
        Utf8ToGbk("  " + DateText(y * 10000 + m * 100 + d) + "  " + nameUtf8 + kKinds[i % 8] + "\r\n");
    if (gbk.size() + line.size() > kSimF10Length) break;
    gbk += line;
    if ((d -= 7) < 1) {
      d += 28;
      if (--m < 1) {
        m = 12;
        --y;
      }
    }
  }
  gbk.resize(kSimF10Length, ' ');
  return gbk;
}

// The security's own part (UTF-8): its profile, share capital and figures.
std::string Head(CQuoteSim& sim, const SimSecurity& s) {
  const std::string& code = s.code;
  const std::string name = GbkToUtf8(s.nameGbk);
  std::string t = name + " (" + code + ")  基本资料\r\n";
  t += "==================================================\r\n\r\n";
  t += "【概况】\r\n";
  t += Line("证券代码", code);
  t += Line("证券简称", name);
  t += Line("上市地点", s.market == 1 ? "上海证券交易所" : "深圳证券交易所");
  t += Line("昨日收盘", Fixed(s.prevClose, s.decimals) + (s.isIndex ? " 点" : " 元"));
  if (s.isIndex) return t + "\r\n  指数没有股本和财务资料.\r\n";
  const std::map<std::string, SimFinance> table = MakeFinanceTable(sim.Market(), sim.Options().seed);
  const auto it = table.find(std::to_string(s.market) + code);
  if (it == table.end()) return t;
  const SimFinance& f = it->second;
  const double* v = f.figures;
  t += Line("上市日期", DateText(f.listingDate));
  t += "\r\n【股本结构】(" + DateText(kSimFinanceDate) + ", 万股)\r\n";
  t += Line("总股本", Fixed(v[0], 2));
  t += Line("流通股本", Fixed(f.tradable, 2));
  t += Line("国家股", Fixed(v[1], 2));
  t += Line("法人股", Fixed(v[2], 2));
  t += "\r\n【主要财务指标】(" + DateText(kSimFinanceDate) + ", 千元)\r\n";
  t += Line("总资产", Fixed(v[7], 2));
  t += Line("流动资产", Fixed(v[8], 2));
  t += Line("净资产", Fixed(v[15], 2));
  t += Line("主营收入", Fixed(v[16], 2));
  t += Line("利润总额", Fixed(v[24], 2));
  t += Line("净利润", Fixed(v[25], 2));
  // Shares in 10,000 and money in 1,000 yuan: per share the money over ten times the shares.
  t += Line("每股收益", v[0] > 0 ? Fixed(v[25] / (v[0] * 10.0), 3) + " 元" : "---");
  t += Line("每股净资产", v[0] > 0 ? Fixed(v[15] / (v[0] * 10.0), 3) + " 元" : "---");
  return t;
}

}  // namespace

std::string SimF10Text(CQuoteSim& sim, const std::string& requestCode) {
  const std::string code = requestCode.substr(0, requestCode.find('\0'));
  const SimSecurity* s = nullptr;
  for (int m = 0; m < 2 && !s; ++m) s = sim.Market().Find(m, code);
  if (s) return Complete(Utf8ToGbk(Head(sim, *s)), GbkToUtf8(s->nameGbk));
  std::string none = Utf8ToGbk(code + " 基本资料\r\n\r\n  本主站没有这个证券的基本资料.\r\n");
  none.resize(kSimF10Length, ' ');   // no such security: no announcements either
  return none;
}
