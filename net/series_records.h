// The records of the series answers as the callers' arrays hold them: minute
// points of trends, trades, price levels, book snapshots, the minute series of
// the intraday sub-panes, rankings and tick-by-tick trades. Little-endian,
// byte-packed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/zst_records.h"

// One minute of a trend (26 bytes): the trend caches store these blocks.
using trend_point = minute_record;

#pragma pack(push, 1)
// One price of the price-volume table (16 bytes).
struct price_level {
  std::int32_t price;          // +0 thousandths
  std::int32_t volume;         // +4 traded at that price
  std::int32_t values[2];      // +8 the server's two further values (outer, inner volume)
};
// One snapshot of the book (100 bytes).
struct book_snapshot {
  std::int16_t time;           // +0 as sent
  float price;                 // +2
  std::int32_t volume;         // +6
  float bid_price[5];          // +10
  std::int32_t bid_volume[5];  // +30
  float ask_price[5];          // +50
  std::int32_t ask_volume[5];  // +70
  std::uint8_t zero[8];        // +90
  std::int16_t value;          // +98 as sent
};
// One minute of the book totals (1380) and order flows (1381), 38 bytes.
struct minute_flow_record {
  std::uint8_t head[6];        // +0 the caller's
  std::int32_t totals[4];      // +6  raw, packed, raw, packed of 1380
  std::int32_t flows[4];       // +22 the four raw values of 1381
};
// One minute of the active trades (1393) and big-order causes (1392), 122 bytes.
struct minute_order_record {
  std::uint8_t head[2];        // +0 the caller's
  std::int32_t active[15];     // +2  1393 (and the raw values of 1394)
  std::int32_t cause[15];      // +62 1392 (and the packed values of 1394)
};
// One of the nine lists of a ranking answer (324 bytes).
struct ranking_block {
  std::int32_t count;          // +0 entries kept, at most 20
  std::uint8_t market[20];     // +4
  char code[20][7];            // +24 6 characters and terminator
  std::int32_t first[20];      // +164
  std::int32_t second[20];     // +244
};
// One trade of the tick-by-tick answers (12 bytes).
struct tick_by_tick_record {
  std::int16_t time;           // +0 as sent
  std::int32_t price;          // +2 running sum, in the server's unit
  std::int32_t volume;         // +6
  std::int16_t value;          // +10
};
// One minute of the call-auction series, copied as sent (16 bytes).
struct auction_record {
  std::uint8_t bytes[16];
};
#pragma pack(pop)
static_assert(sizeof(tick_record) == 16 && offsetof(tick_record, volume) == 6 && offsetof(tick_record, value) == 14);
static_assert(sizeof(price_level) == 16);
static_assert(sizeof(book_snapshot) == 100 && offsetof(book_snapshot, bid_volume) == 30 &&
              offsetof(book_snapshot, ask_price) == 50 && offsetof(book_snapshot, value) == 98);
static_assert(sizeof(minute_flow_record) == 38 && offsetof(minute_flow_record, flows) == 22);
static_assert(sizeof(minute_order_record) == 122 && offsetof(minute_order_record, cause) == 62);
static_assert(sizeof(ranking_block) == 324 && offsetof(ranking_block, code) == 24 &&
              offsetof(ranking_block, first) == 164 && offsetof(ranking_block, second) == 244);
static_assert(sizeof(tick_by_tick_record) == 12 && offsetof(tick_by_tick_record, value) == 10);
static_assert(sizeof(auction_record) == 16);

// Minute labels of a trend block: point k < 120 is 570 + k (09:30-11:29),
// point 120 + k is 780 + k (13:00-14:59), whatever the session table.
inline int TrendPointLabel(int k) { return k < 120 ? 570 + k : 660 + k; }
