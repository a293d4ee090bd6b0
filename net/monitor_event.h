// One main-force monitor event (32 bytes, packed) as the incremental monitor
// answers (code 1379) carry it, and the readers of its value fields. The main
// frame keeps the day's events in this layout; the big-order list and the
// main-force monitor window read them. No threads of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct monitor_event {
  std::int16_t market;         // 0 Shenzhen, 1 Shanghai
  char code[7];                // +2, 6 characters and 0
  std::int16_t kind;           // +9: 1..11; 3 for events of the basic form
  std::int32_t position;       // +11: event position on the server
  std::uint8_t type;           // +15: side or sub-kind
  std::int32_t value;          // +16: the first value (float32 bits), copied unchanged
  float volume;                // +20: the second value; kind 1: orders (u8), first volume, step
  std::uint8_t reserved[5];    // +24
  std::uint8_t hour;           // +29
  std::int16_t minute;         // +30: minute times 100 plus the second
};
#pragma pack(pop)
static_assert(sizeof(monitor_event) == 32);
static_assert(offsetof(monitor_event, kind) == 9 && offsetof(monitor_event, position) == 11);
static_assert(offsetof(monitor_event, volume) == 20 && offsetof(monitor_event, hour) == 29);
static_assert(offsetof(monitor_event, minute) == 30);

// The first value (a float32 at +16).
inline float MonitorFirstValue(const monitor_event& e) {
  float f;
  std::memcpy(&f, &e.value, 4);
  return f;
}
// The series of equal-step orders of kind 1: the number of orders (+20), the
// first order's volume (+21) and the step between orders (+25).
struct monitor_order_series {
  int orders = 0;
  std::int32_t firstVolume = 0;
  std::int32_t step = 0;
};
inline monitor_order_series MonitorOrderSeries(const monitor_event& e) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&e);
  monitor_order_series s;
  s.orders = p[20];
  std::memcpy(&s.firstVolume, p + 21, 4);
  std::memcpy(&s.step, p + 25, 4);
  return s;
}
