// Fixed-layout records of the securities table and of the cached market files
// (hq_cache\%sex.tnf, %s.tcu, %s.th2, dshq.dat, dshqex.dat, ds_code.dat ...).
// Little-endian, byte-packed, exchanged byte for byte with files and the wire.
//
// This header depends on nothing but <cstdint>; any layer may include it.
// Never dereference a field of a record that sits at an arbitrary offset of a
// wire or file buffer: memcpy the bytes into a record first.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One security of the two exchanges or of an extended market (250 bytes).
struct security_record {
  char code[9];                 // +0   6 characters (exchanges) or up to 8 (extended), NUL-terminated
  std::uint8_t price_decimals;  // +9   decimals of the server's packed prices
  std::int16_t position;        // +10  own index in its array; 10000 + index for extended records
  float volume_unit;            // +12  shares per volume unit (100 for lots)
  float amount_factor;          // +16  amount multiplier when bars are built from the quote
  float float_shares;           // +20  tradable shares, 10,000 shares
  char name[17];                // +24  short name: 8 characters (exchanges), up to 16 (extended), GBK
  std::uint8_t mark;            // +41  user's mark number (mark.dat), 0 none
  std::int32_t avg_minute_volume;  // +42  server's average volume per trading minute
  float cdp_prices[5];          // +46  reserved, zero (some grid answers carry five CDP prices here)
  std::int16_t long_short_state;   // +66  1 long, 0 short
  float balance_price;          // +68
  float stop_price;             // +72
  float target_price;           // +76
  std::int16_t region;          // +80  base data DY
  std::int16_t industry;        // +82  base data HY
  std::int32_t base_update_date;   // +84  YYYYMMDD (GXRQ)
  std::int32_t listing_date;    // +88  YYYYMMDD (SSDATE)
  float finance[29];            // +92  financial columns of the base data
  float report_months;          // +208 months of the report (ZBNB)
  std::uint16_t brief_arrival;  // +212 seconds since 06:00 at arrival of the brief record
  std::uint16_t stat_arrival;   // +214 the same for the stat record
  std::int16_t reserved216;     // +216 cleared by the base-data reset
  std::int16_t reserved218;     // +218 cleared by the base-data reset
  std::int32_t activity;        // +220 grid column 活跃度
  float rise_speed;             // +224 grid column 涨速%
  std::int16_t base_version;    // +228 server's base-data version (negative: local copy current)
  std::int16_t gbbq_version;    // +230 the same for the capital changes
  float prev_close;             // +232
  std::int8_t market;           // +236 0 Shenzhen, 1 Shanghai, 2..63 extended
  std::uint8_t category;        // +237 1 for the exchanges; extended-market category 0..15
  std::uint8_t ds_decimals;     // +238 extended markets: price decimals
  std::int16_t ds_time_slot;    // +239 extended markets: trading-time slot
  char pinyin[9];               // +241 pinyin initials of the name, up to 8
};

// The current quote of one security (150 bytes).
struct quote_record {
  std::uint32_t trade_count;    // +0   trades of the day (answers fill the low 16 bits)
  float prev_close;             // +4
  float open;                   // +8
  float high;                   // +12
  float low;                    // +16
  float last;                   // +20
  std::uint32_t stamp_raw;      // +24  incremental answer's stamp; 0 after a full answer
  float stamp;                  // +28
  std::uint32_t volume;         // +32
  std::uint32_t last_volume;    // +36
  float amount;                 // +40
  std::uint32_t inner_volume;   // +44  traded at the bid
  std::uint32_t outer_volume;   // +48  traded at the ask
  float tick_change;            // +52
  float index_average;          // +56
  float bid_price[5];           // +60
  std::uint32_t bid_volume[5];  // +80  index: low 16 bits of [0] = advancing count
  float ask_price[5];           // +100 index: [2] = secondary price value
  std::uint32_t ask_volume[5];  // +120 index: low 16 bits of [0] = declining count
  std::uint16_t flags;          // +140 bits 0..1 side of last trade, 6..12 odd shares
  std::uint32_t ext1;           // +142 total trades (extended-field answers) / futures settlement (float)
  std::uint32_t ext2;           // +146 fund reference value (float bits); extended: link to ds_quote_record
};

// Levels 6..10 of the order book with the book totals (96 bytes).
struct quote_aux_record {
  float bid_price[5];           // +0
  std::uint32_t bid_volume[5];  // +20
  float ask_price[5];           // +40
  std::uint32_t ask_volume[5];  // +60
  float bid_average;            // +80  买均
  float ask_average;            // +84  卖均
  std::uint32_t bid_total;      // +88  总买
  std::uint32_t ask_total;      // +92  总卖
};

// Order queue at the best bid and ask (216 bytes).
struct order_queue_record {
  std::uint32_t stamp;          // +0
  float bid_price;              // +4
  float ask_price;              // +8
  std::uint16_t bid_count;      // +12 orders in the bid queue
  std::uint16_t ask_count;      // +14 orders in the ask queue
  std::uint16_t bid_volumes[50];   // +16
  std::uint16_t ask_volumes[50];   // +116
};

// Premium statistics records, stored as received (52 and 126 bytes).
struct extra_brief_record {
  std::uint32_t stamp;          // +0 sent back with the next request
  std::uint8_t data[48];        // +4
};
struct extra_stat_record {
  std::uint8_t data[122];       // +0
  std::uint32_t trade_count;    // +122 trades counted, sent back with the next request
};

// Locally computed statistics of a security (32 values, not persisted).
struct stock_stat_record {
  float values[32];
};

// The extended part of an extended-market quote (140 bytes), kept in dshqex.dat.
struct ds_quote_record {
  std::uint8_t head[4];         // +0
  float prev_settlement;        // +4   昨结 (others: price-earnings ratio)
  std::uint8_t bytes8[4];       // +8
  std::int32_t prev_open_interest;  // +12
  float year_high;              // +16  年高
  float year_low;               // +20  年低
  float ref_price;              // +24  参考价
  float ref_volume;             // +28  参考量
  std::uint8_t bytes32[61];     // +32
  std::int32_t trade_unit;      // +93  单位 (unaligned)
  std::uint8_t bytes97[8];      // +97
  std::uint32_t value105;       // +105
  std::uint32_t value109;       // +109
  std::uint8_t bytes113[27];    // +113
};

// Head of hq_cache\%sex.tnf (50 bytes); N security_records follow.
struct tnf_header {
  char server[40];              // +0  name or address of the quote server
  std::uint16_t port;           // +40
  std::int32_t list_date;       // +42 YYYYMMDD
  std::int32_t list_stamp;      // +46 version stamp, compared after dividing by 100
};

// One entry of the security-list answer (request code 1104), 29 bytes.
struct security_list_entry {
  char code[6];                 // +0
  std::int16_t volume_unit;     // +6
  char name[8];                 // +8
  std::int32_t avg_minute_volume;  // +16
  std::uint8_t price_decimals;  // +20
  float prev_close;             // +21
  std::int16_t base_version;    // +25
  std::int16_t gbbq_version;    // +27
};

// Head of hq_cache\ds_code.dat (31 bytes); 64-byte ds_code_records follow.
struct ds_code_header {
  char server_name[11];         // +0  NUL-terminated within the field
  std::int32_t code_version;    // +11
  std::int32_t time_version;    // +15
  std::int32_t code_count;      // +19 number of code records
  std::int32_t time_count;      // +23 number of trading-time records
  std::int32_t value27;         // +27
};

// One extended-market security of hq_cache\ds_code.dat (64 bytes).
struct ds_code_record {
  std::uint8_t category;        // +0
  std::uint8_t market_id;       // +1
  std::uint8_t decimals;        // +2
  std::uint8_t bytes3[2];       // +3
  char code[9];                 // +5  up to 8 characters, NUL at +13
  char name[17];                // +14 up to 16 characters, NUL at +30
  std::uint8_t bytes31[9];      // +31
  float volume_unit;            // +40
  float amount_factor;          // +44
  std::uint8_t bytes48[6];      // +48
  std::int16_t time_id;         // +54 trading-time identifier
  std::uint8_t bytes56[8];      // +56
};

// One extended market of hq_cache\ds_mrk.dat and g_DsMarkets (64 bytes).
struct ds_market_record {
  std::uint8_t byte0;           // +0
  char long_name[32];           // +1  terminated text
  std::uint8_t market_id;       // +33
  char short_name[20];          // +34 terminated text ("FH", "KH" ...)
  std::uint8_t decimals;        // +54 price decimals of the market's instruments (0: per code)
  std::int16_t time_offset;     // +55 minutes
  std::uint8_t bytes57[7];      // +57
};

// One trading-time record of hq_cache\ds_time.dat and of the table's slots (26 bytes).
struct ds_time_record {
  std::uint8_t market_id;       // +0
  std::uint8_t key[4];          // +1
  std::int8_t hour_offset;      // +5
  std::int16_t open[4];         // +6  minutes
  std::int16_t close[4];        // +14 minutes
  std::uint8_t bytes22[2];      // +22
  std::int16_t day_boundary;    // +24 latest closing minute (above 1440 past midnight)
};

#pragma pack(pop)

static_assert(sizeof(security_record) == 250);
static_assert(offsetof(security_record, price_decimals) == 9);
static_assert(offsetof(security_record, position) == 10);
static_assert(offsetof(security_record, volume_unit) == 12);
static_assert(offsetof(security_record, float_shares) == 20);
static_assert(offsetof(security_record, name) == 24);
static_assert(offsetof(security_record, mark) == 41);
static_assert(offsetof(security_record, avg_minute_volume) == 42);
static_assert(offsetof(security_record, long_short_state) == 66);
static_assert(offsetof(security_record, region) == 80);
static_assert(offsetof(security_record, listing_date) == 88);
static_assert(offsetof(security_record, finance) == 92);
static_assert(offsetof(security_record, report_months) == 208);
static_assert(offsetof(security_record, brief_arrival) == 212);
static_assert(offsetof(security_record, activity) == 220);
static_assert(offsetof(security_record, rise_speed) == 224);
static_assert(offsetof(security_record, base_version) == 228);
static_assert(offsetof(security_record, gbbq_version) == 230);
static_assert(offsetof(security_record, prev_close) == 232);
static_assert(offsetof(security_record, market) == 236);
static_assert(offsetof(security_record, category) == 237);
static_assert(offsetof(security_record, ds_decimals) == 238);
static_assert(offsetof(security_record, ds_time_slot) == 239);
static_assert(offsetof(security_record, pinyin) == 241);

static_assert(sizeof(quote_record) == 150);
static_assert(offsetof(quote_record, prev_close) == 4);
static_assert(offsetof(quote_record, last) == 20);
static_assert(offsetof(quote_record, stamp_raw) == 24);
static_assert(offsetof(quote_record, volume) == 32);
static_assert(offsetof(quote_record, amount) == 40);
static_assert(offsetof(quote_record, index_average) == 56);
static_assert(offsetof(quote_record, bid_price) == 60);
static_assert(offsetof(quote_record, bid_volume) == 80);
static_assert(offsetof(quote_record, ask_price) == 100);
static_assert(offsetof(quote_record, ask_volume) == 120);
static_assert(offsetof(quote_record, flags) == 140);
static_assert(offsetof(quote_record, ext1) == 142);
static_assert(offsetof(quote_record, ext2) == 146);

static_assert(sizeof(quote_aux_record) == 96);
static_assert(offsetof(quote_aux_record, bid_average) == 80);
static_assert(offsetof(quote_aux_record, ask_total) == 92);
static_assert(sizeof(order_queue_record) == 216);
static_assert(offsetof(order_queue_record, bid_volumes) == 16);
static_assert(offsetof(order_queue_record, ask_volumes) == 116);
static_assert(sizeof(extra_brief_record) == 52);
static_assert(sizeof(extra_stat_record) == 126);
static_assert(offsetof(extra_stat_record, trade_count) == 122);
static_assert(sizeof(stock_stat_record) == 128);
static_assert(sizeof(ds_quote_record) == 140);
static_assert(offsetof(ds_quote_record, prev_open_interest) == 12);
static_assert(offsetof(ds_quote_record, trade_unit) == 93);
static_assert(offsetof(ds_quote_record, value105) == 105);
static_assert(sizeof(tnf_header) == 50);
static_assert(offsetof(tnf_header, list_date) == 42);
static_assert(offsetof(tnf_header, list_stamp) == 46);
static_assert(sizeof(security_list_entry) == 29);
static_assert(offsetof(security_list_entry, prev_close) == 21);
static_assert(offsetof(security_list_entry, gbbq_version) == 27);
static_assert(sizeof(ds_code_header) == 31);
static_assert(offsetof(ds_code_header, code_count) == 19);
static_assert(offsetof(ds_code_header, time_count) == 23);
static_assert(sizeof(ds_code_record) == 64);
static_assert(offsetof(ds_code_record, code) == 5);
static_assert(offsetof(ds_code_record, name) == 14);
static_assert(offsetof(ds_code_record, volume_unit) == 40);
static_assert(offsetof(ds_code_record, time_id) == 54);
static_assert(sizeof(ds_market_record) == 64);
static_assert(offsetof(ds_market_record, market_id) == 33);
static_assert(offsetof(ds_market_record, short_name) == 34);
static_assert(offsetof(ds_market_record, time_offset) == 55);
static_assert(sizeof(ds_time_record) == 26);
static_assert(offsetof(ds_time_record, open) == 6);
static_assert(offsetof(ds_time_record, close) == 14);
static_assert(offsetof(ds_time_record, day_boundary) == 24);

// Builds a record from one entry of the security-list answer: all 250 bytes
// zeroed, code (NUL at +6), name (NUL at +32), volume unit, decimals, average
// minute volume, previous close and the two versions copied, market and
// category 1 set. The pinyin initials are left to the caller (they need the
// pinyin table). Safe on any entry bytes.
inline void FillRecordFromListEntry(const security_list_entry& e, int market, security_record* out) {
  *out = security_record{};
  for (int i = 0; i < 6; ++i) out->code[i] = e.code[i];
  for (int i = 0; i < 8; ++i) out->name[i] = e.name[i];
  out->volume_unit = (float)e.volume_unit;
  out->price_decimals = e.price_decimals;
  out->avg_minute_volume = e.avg_minute_volume;
  out->prev_close = e.prev_close;
  out->base_version = e.base_version;
  out->gbbq_version = e.gbbq_version;
  out->market = (std::int8_t)market;
  out->category = 1;
}
