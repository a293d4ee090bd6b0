// Shared pieces of the intraday chart tests: a fixture day in the trend cache
// with the security's quote to match.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/series_records.h"

namespace zsttest {

// `minutes` minutes from prevClose up by 0.01 a minute (the average by 0.005),
// volume 100 + i, with bid and ask totals 1000 + i and 2000 + i when
// bookTotals; the quote opens at prevClose, last and high at the last
// minute's price, and has quoteVolume traded.
inline void WriteTrendDay(CStockTable& table, const char* code, int market, int minutes, float prevClose,
                          bool bookTotals, std::uint32_t quoteVolume) {
  security_record* s = table.FindStock(code, market);
  ASSERT_NE(nullptr, s);
  std::vector<minute_record> b(kTrendBlockMinutes);
  for (int i = 0; i < minutes; ++i) {
    b[(size_t)i].minute = (std::int16_t)TrendPointLabel(i);
    b[(size_t)i].price = prevClose + 0.01f * (float)i;
    b[(size_t)i].average = prevClose + 0.005f * (float)i;
    b[(size_t)i].volume = 100 + i;
    if (bookTotals) {
      b[(size_t)i].bid_total = 1000 + i;
      b[(size_t)i].ask_total = 2000 + i;
    }
  }
  ASSERT_EQ(1, WriteTrendCache(s, b.data()));
  quote_record q{};
  q.prev_close = prevClose;
  q.open = prevClose;
  q.last = prevClose + 0.01f * (float)minutes;
  q.high = q.last;
  q.low = prevClose;
  q.volume = quoteVolume;
  table.SetQuote(market, s->position, &q);
}

}  // namespace zsttest
