// bar_record: one bar of any period, 32 bytes, the same in memory and in the
// bar files; day_file_record is the exchanges' .day layout with int32 prices.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct bar_record {
  // Day periods: YYYYMMDD. Minute periods: the low int16 (at +0) is
  // month * 100 + day and the high int16 (at +2) the minutes after midnight;
  // minute bars carry no year.
  std::int32_t date;
  float open;
  float high;
  float low;
  float close;
  float amount;
  std::int32_t volume;
  std::int16_t up_count;     // indexes: advancing securities; 0 for others
  std::int16_t down_count;   // indexes: declining securities
};

// A record of an exchange's .day file: the four prices in units of 0.01
// (0.001 for three-decimal securities); the rest as in bar_record.
struct day_file_record {
  std::int32_t date;
  std::int32_t open;
  std::int32_t high;
  std::int32_t low;
  std::int32_t close;
  float amount;
  std::int32_t volume;
  std::int16_t up_count;
  std::int16_t down_count;
};
#pragma pack(pop)
static_assert(sizeof(bar_record) == 32);
static_assert(sizeof(day_file_record) == 32);
static_assert(offsetof(bar_record, amount) == 20 && offsetof(bar_record, volume) == 24 &&
              offsetof(bar_record, up_count) == 28);

// Month * 100 + day of a minute bar's date field.
inline int BarMonthDay(std::int32_t date) { return (std::int16_t)(date & 0xFFFF); }
// Minutes after midnight of a minute bar's date field.
inline int BarMinute(std::int32_t date) { return (std::int16_t)(((std::uint32_t)date >> 16) & 0xFFFF); }
inline std::int32_t MakeMinuteDate(int monthDay, int minute) {
  return (std::int32_t)(((std::uint32_t)(std::uint16_t)minute << 16) | (std::uint16_t)monthDay);
}
