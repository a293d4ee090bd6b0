// The series decoders over answers whose packed values overflow the running
// sums: they decode every whole item without undefined arithmetic and keep
// the ordinary values as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net/series_decoders.h"
#include "net/wire/packed_number.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Values = std::vector<std::int64_t>;
constexpr std::int64_t kMax = INT64_MAX, kMin = INT64_MIN;

// The packed form of v as the wire carries it (zigzag, 7 bits a byte).
void Put(Bytes* b, std::int64_t v) {
  std::uint64_t z = ((std::uint64_t)v << 1) ^ (std::uint64_t)(v >> 63);
  while (z >= 0x80) {
    b->push_back((unsigned char)(z | 0x80));
    z >>= 7;
  }
  b->push_back((unsigned char)z);
}
void Put16(Bytes* b, std::int16_t v) {
  b->push_back((unsigned char)(v & 0xFF));
  b->push_back((unsigned char)((v >> 8) & 0xFF));
}

TEST(SeriesDecoders, PackedValuesRoundTripThroughTheHelper) {
  for (std::int64_t v : Values{0, 1, -1, 1234567, kMax, kMin}) {
    Bytes b;
    Put(&b, v);
    std::int64_t back = 0;
    EXPECT_EQ(BufToInt64(&back, b.data(), (int)b.size()), (int)b.size());
    EXPECT_EQ(back, v);
  }
}

TEST(SeriesDecoders, TrendPointsWithOverflowingSumsDecodeWhole) {
  // Price, average step and volume per point, the fund's second line too.
  Bytes b;
  for (std::int64_t v : Values{kMax, kMin, kMax, kMax}) Put(&b, v);
  for (std::int64_t v : Values{kMax, kMax, 7, kMin}) Put(&b, v);
  for (int secondLine : {0, 1})
    for (int isIndex : {0, 1}) {
      trend_point out[2] = {};
      int pos = 0;
      const int n = DecodeTrendPoints(b.data(), (int)b.size(), out, 2, &pos, 2, isIndex, secondLine);
      EXPECT_EQ(n, 2);   // eight values: two points with the line, two and a cut one without
      EXPECT_GT(pos, 0);
    }
}

TEST(SeriesDecoders, TrendPointsOfOrdinaryValuesKeepTheirSums) {
  Bytes b;
  for (std::int64_t v : Values{950, 5, 100, 2, -3, 40}) Put(&b, v);
  trend_point out[2] = {};
  int pos = 0;
  ASSERT_EQ(DecodeTrendPoints(b.data(), (int)b.size(), out, 2, &pos, 2, 1, 0), 2);
  EXPECT_FLOAT_EQ(+out[0].price, 9.50f);
  EXPECT_FLOAT_EQ(+out[0].average, 9.5005f);
  EXPECT_EQ(+out[0].volume, 10000);   // an index's volume x 100
  EXPECT_FLOAT_EQ(+out[1].price, 9.52f);
  EXPECT_FLOAT_EQ(+out[1].average, 9.5002f);
  EXPECT_EQ(+out[1].volume, 4000);
  EXPECT_EQ(pos, (int)b.size());
}

TEST(SeriesDecoders, TicksWithOverflowingPricesDecodeWhole) {
  Bytes b;
  for (std::int64_t price : Values{kMax, kMax, 1}) {
    Put16(&b, 570);
    Put(&b, price);
    Put(&b, 100);
    Put16(&b, 1);
  }
  tick_record out[3] = {};
  int pos = 0;
  EXPECT_EQ(DecodeTicks(b.data(), (int)b.size(), out, 3, &pos, 2, 0, 0), 3);
  EXPECT_EQ(pos, (int)b.size());
  EXPECT_EQ(+out[2].volume, 100);
  EXPECT_EQ(+out[2].time, 570);
}

}  // namespace
