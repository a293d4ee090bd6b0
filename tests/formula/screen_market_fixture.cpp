// The screening tests' fixture market.
#include "tests/formula/screen_market_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/units/fxt/chart_market.h"

namespace kvtest {

namespace {

// Bar k of security i in cents: open, high, low, close.
day_file_record WaveBar(int i, int k, int date, int prevClose) {
  day_file_record r{};
  r.date = date;
  // The sine's step depends on i % 9 and its phase on i, so the securities turn on different bars
  // and a moving-average cross picks out some of them. The close stays between 700 and 1544 cents:
  // 1000 plus or minus 300, plus up to 240 and up to 4. For i = 0, k = 0 it is exactly 1000.
  const int close = 1000 + (int)std::lround(300 * std::sin(k * (0.13 + 0.011 * (i % 9)) + i * 0.37)) + (i % 13) * 20 +
                    (k * 7 + i) % 5;
  // A prevClose of 0 means there is no earlier bar, and the bar then opens at its own close.
  r.open = prevClose > 0 ? prevClose : close;
  r.close = close;
  r.high = std::max(r.open, r.close) + 5 + (k + i) % 4;
  r.low = std::min(r.open, r.close) - 5 - (k + 2 * i) % 3;
  r.volume = 100000 + ((k * 31 + i * 17) % 500) * 100;
  r.amount = (float)r.volume * (float)r.close / 100.f;
  return r;
}

// A long fall from 20.00 with small rebounds, ending in three similar rising bars.
day_file_record FallBar(int k, int n, int date) {
  day_file_record r{};
  r.date = date;
  // The pattern takes the last three bars. With n = 200, k = 197, 198 and 199 give j = 0, 1, 2:
  // opens 980, 982, 984 and closes 1000, 1002, 1004.
  if (k >= n - 3) {
    const int j = k - (n - 3);
    r.open = 980 + j * 2;
    r.close = 1000 + j * 2;
  } else {
    // This branch needs 0 <= k < n - 3, so the divisor is positive. With n = 200 the base falls
    // from 2000 at k = 0 to 1006 at k = 196, just above the pattern's closes.
    const int base = 2000 - (k * 1000) / (n - 3);
    // Three falling bars, opening 30 cents above their close, alternate with three rising ones.
    const int wiggle = (k % 6 < 3) ? 15 : -15;
    r.open = base + wiggle;
    r.close = base - wiggle;
  }
  r.high = std::max(r.open, r.close) + 4;
  r.low = std::min(r.open, r.close) - 4;
  r.volume = 200000;
  r.amount = (float)r.volume * (float)r.close / 100.f;
  return r;
}

// The directories come first because an ofstream does not create them. The stream is a temporary,
// so the file is closed when the statement ends and can be read on return.
void WriteDayFile(const std::string& rel, const std::vector<day_file_record>& recs) {
  const std::string path = ResolvePath(g_HomePath + rel);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(recs.data()), (std::streamsize)(recs.size() * sizeof(day_file_record)));
}

}  // namespace

// The order matters: g_HomePath is set before WriteDayFile, which prefixes it to each path, and
// all files are written before the stock table loads and FindIndex looks up the codes.
ScreenMarket::ScreenMarket(int nBars) {
  m_dir = std::make_unique<MarketCacheDir>();
  g_HomePath = m_dir->Dir() + "/";
  m_dates = Weekdays(nBars);
  std::vector<security_record> sz, sh;
  sh.push_back(MakeSecurity(1, "999999", "INDEX", 3000.f));
  m_bars.resize(kSecurities);
  for (int i = 0; i < kSecurities; ++i) {
    char code[8];
    // i = 0 to 149 become 000001 to 000150, and i = 150 to 299 become 600000 to 600149. The lookup
    // loop below repeats this mapping and must stay in step with it.
    if (i < 150) std::snprintf(code, sizeof code, "%06d", i + 1);
    else std::snprintf(code, sizeof code, "600%03d", i - 150);
    std::vector<day_file_record> recs;
    int prev = 0;
    for (int k = 0; k < nBars; ++k) {
      day_file_record r = HasLowParallelRise(i) ? FallBar(k, nBars, m_dates[(std::size_t)k])
                                                : WaveBar(i, k, m_dates[(std::size_t)k], prev);
      prev = r.close;
      recs.push_back(r);
      // The same record is kept in yuan, so that tests can work out their expected answers from
      // the prices written to the file.
      bar_record b{};
      b.date = r.date;
      b.open = (float)(r.open / 100.0);
      b.high = (float)(r.high / 100.0);
      b.low = (float)(r.low / 100.0);
      b.close = (float)(r.close / 100.0);
      b.volume = r.volume;
      b.amount = r.amount;
      m_bars[(std::size_t)i].push_back(b);
    }
    const std::string p = i < 150 ? "sz" : "sh";
    WriteDayFile("vipdoc\\" + p + "\\lday\\" + p + code + ".day", recs);
    security_record s = MakeSecurity(i < 150 ? 0 : 1, code, "STOCK", (float)(recs.back().close / 100.0));
    s.float_shares = FloatShares(i);
    s.finance[0] = FloatShares(i) * 2;                      // total shares
    // The profit runs from -3000 to 6000 and is positive just where i % 10 is above 3.
    s.finance[26] = (float)((i % 10) - 3) * 1000.f;         // net profit
    s.finance[15] = 5000.f + 100.f * (float)i;              // net assets
    s.report_months = (i % 50 == 7) ? 0.f : 12.f;
    s.listing_date = 19990101;
    (i < 150 ? sz : sh).push_back(s);
  }
  std::vector<day_file_record> index;
  for (int k = 0; k < nBars; ++k) {
    day_file_record r = WaveBar(1, k, m_dates[(std::size_t)k], 0);
    r.open *= 3;
    r.close *= 3;
    r.high *= 3;
    r.low *= 3;
    index.push_back(r);
  }
  WriteDayFile("vipdoc\\sh\\lday\\sh999999.day", index);
  m_dir->WriteTnf(0, sz);
  m_dir->WriteTnf(1, sh);
  for (int m = 0; m < 2; ++m) {
    const auto& recs = m == 0 ? sz : sh;
    std::vector<quote_record> q(recs.size());
    // The quotes follow the order of the security list, one for each entry.
    for (std::size_t i = 0; i < recs.size(); ++i) {
      q[i].prev_close = recs[i].prev_close;
      q[i].last = recs[i].prev_close;
      q[i].volume = 1000;
    }
    m_dir->WriteQuotes(m, q);
  }
  g_ListDate = 20240105;
  g_ServerDate = 0;   // no bar of today from the quotes
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  m_table->Load(1);
  for (int i = 0; i < kSecurities; ++i) {
    char code[8];
    if (i < 150) std::snprintf(code, sizeof code, "%06d", i + 1);
    else std::snprintf(code, sizeof code, "600%03d", i - 150);
    // Scope entry i and m_bars[i] must mean the same security, since the tests pair them by i.
    m_scope.push_back((std::int16_t)m_table->FindIndex(code, i < 150 ? 0 : 1));
  }
  // An engine that already exists is used as it is; m_ownEngine makes the destructor delete only
  // one created here.
  if (!g_CalcInterface) {
    CreateCalcEngine();
    m_ownEngine = true;
  }
}

ScreenMarket::~ScreenMarket() {
  if (m_ownEngine) DeleteCalcEngine();
  // The global is cleared before the table is freed, so it is not left pointing at a destroyed
  // object.
  g_StockTable = nullptr;
  m_table.reset();
  g_HomePath.clear();
  m_dir.reset();
}

std::string ScreenMarket::Dir() const { return m_dir->Dir(); }

}  // namespace kvtest
