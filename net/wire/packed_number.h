// Packed numbers of the quote answers: a self-delimiting encoding of a signed
// integer (zig-zag, then 7 bits per byte, low group first, the top bit of a
// byte set when another byte follows), at most 10 bytes. The server scales
// prices and volumes to integers before packing; the readers scale back.
#pragma once
#include <cstddef>

inline constexpr int kMaxPackedNumberBytes = 10;

// Decodes one number from at most avail bytes at in into *out. Returns the
// bytes consumed (1-10), or 0 with *out = 0 when the input ends first.
int BufToDouble(double* out, const unsigned char* in, int avail);
// Encodes v (rounded to the nearest integer, clamped to 63 bits) into out,
// which holds kMaxPackedNumberBytes. Returns the bytes written.
int DoubleToBuf(unsigned char* out, double v);
