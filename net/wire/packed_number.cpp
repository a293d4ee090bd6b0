// Zig-zag base-128 packed numbers.
#include "net/wire/packed_number.h"

#include <cmath>
#include <cstdint>

// Converts between doubles and the wire's packed integers; decoding goes through BufToInt64, so a
// value beyond 53 bits may lose its low digits in the double.
int BufToDouble(double* out, const unsigned char* in, int avail) {
  std::int64_t v = 0;
  const int n = BufToInt64(&v, in, avail);
  *out = (double)v;
  return n;
}

int DoubleToBuf(unsigned char* out, double v) {
  constexpr double kLimit = 4.6e18;   // inside 63 bits
  // NaN alone differs from itself; it is packed as 0.
  if (!(v == v)) v = 0;
  if (v > kLimit) v = kLimit;
  if (v < -kLimit) v = -kLimit;
  const std::int64_t i = (std::int64_t)std::llround(v);
  // Zig-zag puts the sign in bit 0, so small negatives stay short: -3 becomes 5, and 300 becomes
  // 600, sent as D8 04.
  std::uint64_t z = ((std::uint64_t)i << 1) ^ (std::uint64_t)(i >> 63);
  int n = 0;
  do {
    unsigned char b = (unsigned char)(z & 0x7F);
    z >>= 7;
    if (z) b |= 0x80;
    out[n++] = b;
  } while (z && n < kMaxPackedNumberBytes);
  return n;
}
