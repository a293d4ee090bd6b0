// Vectors of plain records that start as zero bytes, small and large.
#include "common/zeroed_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

#pragma pack(push, 1)
struct row {
  char code[7];
  std::int32_t value;
  float price;
};
#pragma pack(pop)

bool AllZero(const void* p, std::size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(ZeroedVector, NewElementsAreZeroSmallAndLarge) {
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(100), std::size_t(200000)}) {
    zeroed_vector<row> v(n);
    ASSERT_EQ(v.size(), n);
    EXPECT_TRUE(AllZero(v.data(), n * sizeof(row))) << n;
    if (n) {
      std::memcpy(v[n - 1].code, "600000", 7);
      v[n - 1].value = 7;
    }
    AssignZeroed(v, n + 5);   // a fresh block: what was written is gone
    EXPECT_EQ(v.size(), n + 5);
    EXPECT_TRUE(AllZero(v.data(), v.size() * sizeof(row))) << n;
  }
}

TEST(ZeroedVector, GrowsKeepsAndCopiesLikeAVector) {
  zeroed_vector<std::int32_t> v;
  for (int i = 0; i < 100000; ++i) v.push_back(i);
  v.resize(100010);
  EXPECT_EQ(v[99999], 99999);
  EXPECT_EQ(v[100005], 0);
  zeroed_vector<std::int32_t> copy = v;
  EXPECT_EQ(copy, v);
  AssignZeroed(v, 0);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(copy.size(), 100010u);
}

}  // namespace
