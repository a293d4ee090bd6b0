// A fixture market for the screening tests: 300 A shares (150 Shenzhen
// "000001".., 150 Shanghai "600000"..) and the Shanghai index "999999",
// each with day bars in its .day file (closes following a wave of its own),
// float shares, total shares and profits of its own, and a few securities
// whose newest bars form a known candlestick pattern. The table becomes
// g_StockTable and the formula engine g_CalcInterface for its lifetime.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/records.h"

class CStockTable;
namespace kvtest {
class MarketCacheDir;

class ScreenMarket {
public:
  static constexpr int kSecurities = 300;
  explicit ScreenMarket(int bars = 200);
  ~ScreenMarket();
  ScreenMarket(const ScreenMarket&) = delete;
  ScreenMarket& operator=(const ScreenMarket&) = delete;

  // The stock numbers of the 300 securities, in fixture order.
  const std::vector<std::int16_t>& Scope() const { return m_scope; }
  // The fixture's own bars of security i (prices as the files hold them, in yuan).
  const std::vector<bar_record>& Bars(int i) const { return m_bars[(std::size_t)i]; }
  const std::vector<int>& Dates() const { return m_dates; }
  static float FloatShares(int i) { return 1000.f + 100.f * (float)i; }
  // The securities whose newest three bars are similar rising bars at the
  // bottom of a long fall ("低档多条并列阳线").
  static bool HasLowParallelRise(int i) { return i == 10 || i == 160 || i == 275; }
  std::string Dir() const;

private:
  std::unique_ptr<MarketCacheDir> m_dir;
  std::unique_ptr<CStockTable> m_table;
  std::vector<std::int16_t> m_scope;
  std::vector<std::vector<bar_record>> m_bars;
  std::vector<int> m_dates;
  bool m_ownEngine = false;
};

}  // namespace kvtest
