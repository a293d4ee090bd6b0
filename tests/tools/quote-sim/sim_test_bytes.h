// What the tests that ask the simulator's handlers directly share: the
// options of a simulated trading day and the little-endian request fields.
#pragma once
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

}  // namespace simtest
