// What the tests that ask the simulator's handlers directly share: the
// options of a simulated trading day and the little-endian request fields.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/quote-sim/quote_sim.h"

namespace simtest {

// A trading day of count securities in each market, its quotes following the
// day, the clock standing at clockMinute (minutes after midnight).
inline SimOptions DayOptions(unsigned seed, int date, int clockMinute, int count) {
  SimOptions o;
  o.seed = seed;
  o.date = date;
  o.clockMinute = clockMinute;
  o.dayQuotes = true;
  o.szCount = o.shCount = count;
  return o;
}

inline void Put16(std::vector<unsigned char>& b, int v) {
  b.push_back((unsigned char)v);
  b.push_back((unsigned char)(v >> 8));
}
inline void Put32(std::vector<unsigned char>& b, int v) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

// A served-file request: 709 (size and digest of the name) or 1721 (the
// chunk of want bytes from at).
inline SimRequest FileRequest(unsigned short code, const std::string& name, std::int32_t at = 0,
                              std::int32_t want = 30000) {
  SimRequest r;
  r.code = code;
  Put16(r.body, code);
  if (code == 1721) {
    Put32(r.body, at);
    Put32(r.body, want);
  }
  const std::size_t field = code == 709 ? 40 : 100;
  for (std::size_t i = 0; i < field; ++i) r.body.push_back(i < name.size() ? (unsigned char)name[i] : 0);
  return r;
}

}  // namespace simtest
