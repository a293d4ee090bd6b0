// A small market with local day history for the chart and data-provider
// tests: the sample securities of both exchanges, N day bars of 600000 in its
// .day file (prices rising and falling in a fixed pattern), and the formula
// engine with its built-in library.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "platform/core/path.h"
#include "tests/data/stock_table_fixture.h"

namespace kvtest {

// Weekdays from 2001-01-01 on (the calendar of the fixture).
inline std::vector<int> Weekdays(int n) {
  std::vector<int> v;
  int y = 2001, m = 1, d = 1, wd = 1;   // 2001-01-01 was a Monday
  static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  while ((int)v.size() < n) {
    if (wd >= 1 && wd <= 5) v.push_back(y * 10000 + m * 100 + d);
    wd = (wd + 1) % 7;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (++d > kLen[m - 1] + (m == 2 && leap ? 1 : 0)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return v;
}

// Bar i of the fixture: open, high, low, close in cents and the volume.
inline day_file_record FixtureDayBar(int date, int i) {
  day_file_record r{};
  r.date = date;
  const int base = 1000 + (i % 40) * 5 - ((i / 40) % 2) * (i % 40) * 8 + (i % 7) * 3;
  r.open = base;
  r.close = base + ((i % 3) - 1) * 12;
  r.high = std::max(r.open, r.close) + 7 + i % 5;
  r.low = std::min(r.open, r.close) - 6 - i % 4;
  r.volume = 10000 + (i % 11) * 1300;
  r.amount = (float)r.volume * (float)r.close;
  return r;
}

class ChartMarket {
public:
  explicit ChartMarket(int dayBars = 300) {
    m_dir = std::make_unique<MarketCacheDir>();
    m_dir->WriteSampleMarket(false);
    g_HomePath = m_dir->Dir() + "/";
    m_dates = Weekdays(dayBars);
    std::vector<day_file_record> days;
    for (int i = 0; i < dayBars; ++i) days.push_back(FixtureDayBar(m_dates[i], i));
    const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh600000.day");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
    g_ListDate = 20240105;
    m_table = std::make_unique<CStockTable>();
    g_StockTable = m_table.get();
    m_table->Load(1);
    if (!g_CalcInterface) {
      CreateCalcEngine();
      m_ownEngine = true;
    }
  }
  ~ChartMarket() {
    if (m_ownEngine) DeleteCalcEngine();
    g_StockTable = nullptr;
    m_table.reset();
    g_HomePath.clear();
  }
  int Stock(const char* code, int market) const { return g_StockTable->FindIndex(code, market); }
  const std::vector<int>& Dates() const { return m_dates; }

private:
  std::unique_ptr<MarketCacheDir> m_dir;
  std::unique_ptr<CStockTable> m_table;
  std::vector<int> m_dates;
  bool m_ownEngine = false;
};

}  // namespace kvtest
