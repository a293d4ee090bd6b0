// Decoding a full-day trend answer (240 points) and a 2,000-tick answer with
// the series decoders, each against a plain loop that unpacks the same bytes
// into the same records without the decoders' bounds and scaling rules.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "net/series_decoders.h"
#include "net/wire/packed_number.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends v in packed form. The return value of DoubleToBuf is taken as the number of bytes
// written to t, so the numbers lie back to back without padding.
void Packed(Bytes& b, double v) {
  unsigned char t[kMaxPackedNumberBytes];
  b.insert(b.end(), t, t + DoubleToBuf(t, v));
}

// Holds 240 triples of packed numbers: the first starts from 1234 and 0, and the other 239 carry
// moves against the point before. It is built once from a fixed seed, so both trend benchmarks
// read the same bytes.
const Bytes& TrendBody() {
  static const Bytes body = [] {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> move(-8, 8), vol(100, 90000);
    Bytes b;
    Packed(b, 1234);
    Packed(b, 0);
    Packed(b, vol(rng));
    for (int k = 1; k < 240; ++k) {
      Packed(b, move(rng));
      Packed(b, move(rng) * 3);
      Packed(b, vol(rng));
    }
    return b;
  }();
  return body;
}

// Each of the 2,000 records is a 16-bit time, three packed numbers and a 16-bit zero. Only the
// first price is absolute, so the records must be read in order from the start.
const Bytes& TickBody() {
  static const Bytes body = [] {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> move(-3, 3), vol(1, 3000), third(1, 9);
    Bytes b;
    for (int i = 0; i < 2000; ++i) {
      // Nine ticks in a row share a time: i = 8 still gives 570, i = 9 gives 571, and the last
      // tick gets 792.
      const short t = (short)(570 + i / 9);
      b.push_back((unsigned char)t);
      b.push_back((unsigned char)(t >> 8));
      Packed(b, i == 0 ? 1234 : move(rng));
      Packed(b, vol(rng));
      Packed(b, third(rng));
      b.push_back(0);
      b.push_back(0);
    }
    return b;
  }();
  return body;
}

void BM_TrendDecode(benchmark::State& st) {
  const Bytes& b = TrendBody();
  std::vector<trend_point> out(240);
  for (auto _ : st) {
    int pos = 0;
    benchmark::DoNotOptimize(DecodeTrendPoints(b.data(), (int)b.size(), out.data(), 240, &pos, 2, 0, 0));
    // Makes the compiler treat the records as read, so the stores into out cannot be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrendDecode);

void BM_TrendPlainLoop(benchmark::State& st) {
  const Bytes& b = TrendBody();
  std::vector<trend_point> out(240);
  for (auto _ : st) {
    const unsigned char* p = b.data();
    const int len = (int)b.size();
    int at = 0;
    double price = 0, average = 0;
    for (int i = 0; i < 240; ++i) {
      double v[3];
      // The return value moves at on to the next number, so the three have to be read in their
      // stored order.
      for (double& x : v) at += BufToDouble(&x, p + at, len - at);
      price += v[0] / 100;
      // The first average is relative to the first price, later ones to the average before: 12.34
      // + 0 at first, then a second number of 6 adds 0.0006.
      average = (i ? average : price) + v[1] / 10000;
      out[(size_t)i].price = (float)price;
      out[(size_t)i].average = (float)average;
      out[(size_t)i].volume = (std::int32_t)v[2];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrendPlainLoop);

void BM_TicksDecode(benchmark::State& st) {
  const Bytes& b = TickBody();
  std::vector<tick_record> out(2000);
  for (auto _ : st) {
    int pos = 0;
    benchmark::DoNotOptimize(DecodeTicks(b.data(), (int)b.size(), out.data(), 2000, &pos, 2, 1, 0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TicksDecode);

void BM_TicksPlainLoop(benchmark::State& st) {
  const Bytes& b = TickBody();
  std::vector<tick_record> out(2000);
  for (auto _ : st) {
    const unsigned char* p = b.data();
    const int len = (int)b.size();
    int at = 0;
    long long price = 0;
    for (int i = 0; i < 2000; ++i) {
      tick_record& t = out[(size_t)i];
      // The packed numbers can leave at on an odd offset, so the two bytes are copied rather than
      // read through a short pointer.
      std::memcpy(&t.time, p + at, 2);
      at += 2;
      double v[3];
      for (double& x : v) at += BufToDouble(&x, p + at, len - at);
      price += (long long)v[0];
      // The running sum stays an integer and is scaled only when stored: 1234 followed by a move
      // of -2 gives 12340, then 12320.
      t.price = (std::int32_t)(price * 10);
      t.volume = (std::int32_t)v[1];
      t.third = (std::int32_t)v[2];
      std::memcpy(&t.value, p + at, 2);
      at += 2;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TicksPlainLoop);

}  // namespace
