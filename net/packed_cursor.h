// A bounded cursor over one answer body for the decoders of packed answers:
// every read that would pass the end stops the cursor (cut) and yields 0, so
// a decoder never reads past the body whatever the bytes say.
#pragma once
#include <cstdint>
#include <cstring>

#include "net/wire/packed_number.h"

struct PackedCursor {
  const unsigned char* p;
  int len;
  int at;
  bool cut = false;

  // A position outside the body starts at its end, already cut.
  PackedCursor(const unsigned char* body, int length, int pos) : p(body), len(length < 0 ? 0 : length), at(pos) {
    if (at < 0 || at > len) Stop();
  }

  void Stop() {
    cut = true;
    at = len;
  }
  int Left() const { return len - at; }
  double P() {
    double v = 0;
    const int n = at < len ? BufToDouble(&v, p + at, len - at) : 0;
    if (n == 0) {
      Stop();
      return 0;
    }
    at += n;
    return v;
  }
  // The packed number as the integer it is on the wire.
  std::int64_t I() {
    std::int64_t v = 0;
    const int n = at < len ? BufToInt64(&v, p + at, len - at) : 0;
    if (n == 0) {
      Stop();
      return 0;
    }
    at += n;
    return v;
  }
  void Raw(void* out, int n) {
    if (n > len - at) return Stop();
    std::memcpy(out, p + at, (size_t)n);
    at += n;
  }
  std::int16_t I16() {
    std::int16_t v = 0;
    Raw(&v, 2);
    return v;
  }
  std::int32_t I32() {
    std::int32_t v = 0;
    Raw(&v, 4);
    return v;
  }
  void Skip(int n) {
    if (n > len - at) return Stop();
    at += n;
  }
  // The market byte and the 6-character code at the cursor (not consumed);
  // code receives 7 bytes, the last one the terminator.
  void Key(std::uint8_t* market, char* code) const {
    std::memset(code, 0, 7);
    *market = at < len ? p[at] : 0;
    for (int i = 0; i < 6 && at + 1 + i < len; ++i) code[i] = (char)p[at + 1 + i];
  }
};

// The divisor of a security's packed prices: 100 up to 2 decimals, else
// 10 to the power of the decimals (at most 6).
inline double PriceDivisorOf(int decimals) {
  if (decimals <= 2) return 100.0;
  if (decimals > 6) decimals = 6;
  double d = 1;
  while (decimals-- > 0) d *= 10;
  return d;
}

// A packed value as a 32-bit integer, truncated toward zero; values no
// 64-bit integer holds give 0.
inline std::uint32_t PackedInt(double v) {
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return (std::uint32_t)(std::int64_t)v;
}
