// The intraday chart's minute record and the tick units' trade record, as the
// trend and tick caches store them (blocks of 240 minutes and 180 ticks).
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One minute of a trend (26 bytes, little-endian).
struct minute_record {
  std::int16_t minute;        // +0  clock minute (minutes after midnight)
  float price;                // +2  price at the end of the minute
  float average;              // +6  average price
  std::int32_t volume;        // +10 volume of the minute
  std::int32_t bid_total;     // +14 bid total (indexes: advancing count)
  std::int32_t ask_total;     // +18 ask total (indexes: declining count)
  float fund_value;           // +22 ETF and LOF funds: reference value at the end of the minute ("IOPV", "时净值")
};
// One trade (16 bytes); the time is never 0 in a real tick.
struct tick_record {
  std::int16_t time;          // +0  trade time as the server sends it (minutes after midnight)
  std::int32_t price;         // +2  price in thousandths
  std::int32_t volume;        // +6
  std::int32_t third;         // +10 trade count or direction of today's ticks; 0 when the answer has none
  std::int16_t value;         // +14 as sent
};
#pragma pack(pop)
static_assert(sizeof(minute_record) == 26);
static_assert(offsetof(minute_record, volume) == 10 && offsetof(minute_record, fund_value) == 22);
static_assert(sizeof(tick_record) == 16);

constexpr int kTrendBlockMinutes = 240;   // 09:30-11:29 and 13:00-14:59
constexpr int kTrendBlockSize = kTrendBlockMinutes * (int)sizeof(minute_record);   // 6,240 bytes
constexpr int kTickBlockTicks = 180;
constexpr int kTickBlockSize = kTickBlockTicks * (int)sizeof(tick_record);         // 2,880 bytes
