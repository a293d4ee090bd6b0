// Decoders of the series answers: minute points, trades, price levels, book
// snapshots, bars, tick-by-tick trades, the minute series of the sub-panes
// and the market statistics of one security. Each reads n items from
// body[*pos] and never past len: it returns the number of whole items
// decoded (an item cut by the end of the body is not counted, the cursor
// stops there) and moves *pos past what it read. Callers cap n by their
// arrays first. Any thread (they read no shared state).
#pragma once
#include <cstdint>

#include "data/bar_record.h"
#include "net/series_records.h"

// Trend points: price and average as running sums (the average starting at
// the first price), volume x 100 for an index, and the fund's second line
// when secondLine. Labels are left to the caller.
int DecodeTrendPoints(const unsigned char* body, int len, trend_point* out, int n, int* pos, int decimals,
                      int isIndex, int secondLine);
// Trades: price as a running sum in thousandths, index volumes in lots of
// 100 (0 below one lot), the third value only when thirdValue.
int DecodeTicks(const unsigned char* body, int len, tick_record* out, int n, int* pos, int decimals, int thirdValue,
                int isIndex);
int DecodePriceLevels(const unsigned char* body, int len, price_level* out, int n, int* pos, int decimals);
int DecodeBidAskDetail(const unsigned char* body, int len, book_snapshot* out, int n, int* pos, int decimals);
// Bars: prices in thousandths relative to the previous close; etf reads a
// 32-bit value into byte 28 of other securities' bars.
int DecodeBars(const unsigned char* body, int len, bar_record* out, int n, int* pos, int isIndex, int etf);
int DecodeTickByTick(const unsigned char* body, int len, tick_by_tick_record* out, int n, int* pos);
// The sub-pane series, one item per minute.
int DecodeForceSeries(const unsigned char* body, int len, trend_point* out, int n, int* pos);
int DecodeRatioSeries(const unsigned char* body, int len, float* out, int n, int* pos, int isIndex);
int DecodeTotalBidAsk(const unsigned char* body, int len, minute_flow_record* out, int n, int* pos);
int DecodeOrderFlow(const unsigned char* body, int len, minute_flow_record* out, int n, int* pos);
int DecodeBigOrderCause(const unsigned char* body, int len, minute_order_record* out, int n, int* pos);
int DecodeActiveTrades(const unsigned char* body, int len, minute_order_record* out, int n, int* pos);
// The one record of the dragon-tiger watch answer; 1 when whole.
int DecodeLhkp(const unsigned char* body, int len, minute_order_record* out, int* pos);

// The market statistics of one security: five prices, a flag, three prices.
struct market_stats {
  float cdp[5];
  std::int16_t flag;
  float prices[3];
};
// 1 when whole.
int DecodeMarketStats(const unsigned char* body, int len, market_stats* out, int* pos, int decimals);
