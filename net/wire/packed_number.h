// Packed numbers of the quote answers: a self-delimiting encoding of a signed
// integer (zig-zag, then 7 bits per byte, low group first, the top bit of a
// byte set when another byte follows), at most 10 bytes. The server scales
// prices and volumes to integers before packing; the readers scale back.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int kMaxPackedNumberBytes = 10;

// Decodes one number from at most avail bytes at in into *out. Returns the
// bytes consumed (1-10), or 0 with *out = 0 when the input ends first.
int BufToDouble(double* out, const unsigned char* in, int avail);
// The same number as the integer it is on the wire.
inline int BufToInt64(std::int64_t* out, const unsigned char* in, int avail) {
  std::uint64_t z = 0;
  int n = 0;
  for (;;) {
    if (n >= avail) {
      *out = 0;
      return 0;
    }
    const unsigned char b = in[n];
    z |= (std::uint64_t)(b & 0x7F) << (7 * n);
    ++n;
    if (!(b & 0x80) || n == kMaxPackedNumberBytes) break;
  }
  *out = (std::int64_t)(z >> 1) ^ -(std::int64_t)(z & 1);
  return n;
}
// Encodes v (rounded to the nearest integer, clamped to 63 bits) into out,
// which holds kMaxPackedNumberBytes. Returns the bytes written.
int DoubleToBuf(unsigned char* out, double v);
