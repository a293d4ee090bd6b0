// The base table of the simulated securities: share capital and a few
// balance-sheet and income figures per stock, as an installation ships them
// in base.dbf.
#include <cstdio>
#include <random>

#include "libs/garth/garth.h"
#include "tools/quote-sim/sim_market.h"

namespace {

// The financial columns after the share counts, in the table's order.
const char* const kFinanceColumns[] = {"ZGB",  "GJG",  "FQRFRG", "FRG",  "BG",   "HG",    "ZGG",   "ZZC",
                                       "LDZC", "GDZC", "WXZC",   "CQTZ", "LDFZ", "CQFZ",  "ZBGJJ", "JZC",
                                       "ZYSY", "ZYLY", "QTLY",   "YYLY", "TZSY", "BTSY",  "YYWSZ", "SNSYTZ",
                                       "LYZE", "SHLY", "JLY",    "WFPLY", "TZMGJZ"};

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

std::map<std::string, SimFinance> MakeFinanceTable(const SimMarket& market, std::uint32_t seed) {
  // A generator of its own, so the market's random walk is the same with or without the table.
  SimRng rng(seed ^ 0x5A17u);
  std::uniform_real_distribution<double> shares(20000.0, 800000.0), part(0.1, 0.9), perShare(1.0, 8.0),
      margin(-0.05, 0.25);
  std::uniform_int_distribution<int> year(1991, 2020), month(1, 12), day(1, 28), region(1, 31), industry(1, 60);
  std::map<std::string, SimFinance> table;
  for (int m = 0; m < 2; ++m) {
    for (const SimSecurity& s : market.List(m)) {
      if (s.isIndex) continue;
      // Shares in units of 10,000, money in units of 1,000 yuan.
      const double total = shares(rng), tradable = total * part(rng);
      const double netAssets = total * perShare(rng) * 10.0, assets = netAssets * (1.5 + part(rng) * 2.0);
      const double income = assets * part(rng) * 0.6, profit = income * margin(rng), net = profit * 0.75;
      const double state = total * part(rng) * 0.3, legal = total * part(rng) * 0.1;
      const double finance[29] = {total,        state,          legal,          legal * 0.5,     0,
                                  0,            total * 0.001,  assets,         assets * 0.45,   assets * 0.3,
                                  assets * 0.03, assets * 0.05, assets * 0.25,  assets * 0.1,    netAssets * 0.2,
                                  netAssets,    income,         income * 0.3,   income * 0.01,   profit * 1.1,
                                  profit * 0.05, profit * 0.01, -profit * 0.02, 0,               profit,
                                  net,          net,            netAssets * 0.15, netAssets / total / 10.0};
      SimFinance f;
      f.tradable = tradable;
      // One draw at a time: the operands of one sum are drawn in the compiler's order.
      const int listedYear = year(rng);
      const int listedMonth = month(rng);
      f.listingDate = listedYear * 10000 + listedMonth * 100 + day(rng);
      f.region = region(rng);
      // One of the 52 industries of the terminal's industry sectors (the draw
      // of 1..60 stays, so the figures after it are those of the same day).
      f.industry = (industry(rng) - 1) % 52 + 1;
      for (int i = 0; i < 29; ++i) f.figures[i] = finance[i];
      table[std::to_string(s.market) + s.code] = f;
    }
  }
  return table;
}

int WriteBaseTable(const SimMarket& market, std::uint32_t seed, const std::string& path) {
  std::vector<DbfColumn> cols = {{"GPDM", 'C', 6, 0}, {"SC", 'N', 2, 0},     {"LTAG", 'N', 16, 2},
                                 {"GXRQ", 'N', 8, 0}, {"SSDATE", 'N', 8, 0}, {"DY", 'N', 4, 0},
                                 {"HY", 'N', 4, 0},   {"ZBNB", 'N', 4, 0}};
  for (const char* name : kFinanceColumns) cols.push_back({name, 'N', 16, 2});
  const std::map<std::string, SimFinance> table = MakeFinanceTable(market, seed);
  std::vector<std::vector<std::string>> records;
  for (int m = 0; m < 2; ++m) {
    for (const SimSecurity& s : market.List(m)) {
      const auto it = table.find(std::to_string(s.market) + s.code);
      if (it == table.end()) continue;
      const SimFinance& f = it->second;
      std::vector<std::string> rec = {s.code,
                                      std::to_string(s.market),
                                      Fixed(f.tradable, 2),
                                      std::to_string(kSimFinanceDate),
                                      std::to_string(f.listingDate),
                                      std::to_string(f.region),
                                      std::to_string(f.industry),
                                      std::to_string(kSimReportMonths)};
      for (double v : f.figures) rec.push_back(Fixed(v, 2));
      records.push_back(std::move(rec));
    }
  }
  return WriteDbfTable(path.c_str(), cols, records);
}
