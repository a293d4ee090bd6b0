// Vectors of plain records that start as zero bytes, small and large.
#include "common/zeroed_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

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

// Blocks from half a megabyte on are mapped in 2 MB stretches: every size
// around the edges starts zero and is writable to its last byte.
TEST(ZeroedVector, LargeBlocksAreZeroAndWritableToTheEnd) {
  const std::size_t mb = (std::size_t)1 << 20;
  for (std::size_t bytes : {mb / 2 - 1, mb / 2, mb / 2 + 1, 2 * mb - 1, 2 * mb, 2 * mb + 1, 3 * mb + 17}) {
    SCOPED_TRACE(bytes);
    zeroed_vector<unsigned char> v(bytes);
    ASSERT_EQ(v.size(), bytes);
    EXPECT_TRUE(AllZero(v.data(), bytes));
    v.front() = 1;
    v.back() = 2;
    EXPECT_EQ(v.front() + v.back(), 3);
    AssignZeroed(v, bytes);
    EXPECT_TRUE(AllZero(v.data(), bytes));
  }
}

// Making pages resident changes no byte, for mapped blocks, a std::vector's
// and stretches that begin and end inside a page.
TEST(ZeroedVector, PrefaultKeepsTheContents) {
  zeroed_vector<std::uint32_t> big(3 << 18);   // 3 MB
  std::vector<std::uint32_t> small(70000);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = (std::uint32_t)(i * 2654435761u);
  big[12345] = 77;
  PrefaultBlock(big.data(), big.size() * sizeof big[0]);
  PrefaultBlock(small.data() + 3, 10001 * sizeof small[0] + 1);
  PrefaultBlock(nullptr, 4096);
  PrefaultBlock(small.data(), 0);
  EXPECT_EQ(big[12345], 77u);
  big[12345] = 0;
  EXPECT_TRUE(AllZero(big.data(), big.size() * sizeof big[0]));
  for (std::size_t i = 0; i < small.size(); ++i) ASSERT_EQ(small[i], (std::uint32_t)(i * 2654435761u)) << i;
}

}  // namespace
