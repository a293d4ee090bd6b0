// Base64 encoding and decoding.
#include "libs/brenlo/base64.h"

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(const void* data, std::size_t len) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  std::string out;
  // Each started group of three bytes gives four characters: len 4 gives (4 + 2) / 3 * 4 = 8.
  out.reserve((len + 2) / 3 * 4);
  for (std::size_t i = 0; i < len; i += 3) {
    unsigned v = (unsigned)p[i] << 16;
    if (i + 1 < len) v |= (unsigned)p[i + 1] << 8;
    if (i + 2 < len) v |= p[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    // Bytes past the end stay zero in v and their places become '=': the single byte 0x4D gives
    // "TQ==".
    out += i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < len ? kAlphabet[v & 63] : '=';
  }
  return out;
}

bool Base64Decode(const std::string& text, std::string* out) {
  out->clear();
  unsigned acc = 0;
  int bits = 0, pads = 0, digits = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++pads;
      ++digits;
      continue;
    }
    int v = Value(c);
    // After the first '=' only more '=' or white space may follow.
    if (v < 0 || pads) {
      out->clear();
      return false;
    }
    ++digits;
    // Old bits may run off the top of acc: fewer than 8 are pending here, and only the lowest bits
    // are read.
    acc = (acc << 6) | (unsigned)v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back((char)((acc >> bits) & 0xFF));
    }
  }
  // Padding counts as digits, so "TQ=" is refused.
  if (digits % 4 != 0 || pads > 2) {
    out->clear();
    return false;
  }
  return true;
}
