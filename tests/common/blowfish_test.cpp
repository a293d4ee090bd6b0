// Blowfish against the published known-answer vectors, and the ECB rules.
#include "common/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks CBlowfish against known vectors in both directions, the constants of its starting tables,
// its rules for block lengths, and the schedule kept by BlowfishForKey against a newly built one.
// Vector text passes through Hex, which reads digit pairs and drops an odd last digit, and data
// then through SwapHalves before it meets the cipher. Encrypt and Decrypt work in place, so the
// tests keep copies of what they need to compare.
std::vector<unsigned char> Hex(const char* s) {
  std::vector<unsigned char> out;
  for (; s[0] && s[1]; s += 2) out.push_back((unsigned char)std::stoi(std::string(s, 2), nullptr, 16));
  return out;
}

// The vectors are written big-endian; the cipher reads its halves little-endian.
void SwapHalves(std::vector<unsigned char>& b) {
  // Reverses each group of four bytes: 01 23 45 67 becomes 67 45 23 01. A second call restores the
  // order, and a rest shorter than four bytes is left alone.
  for (size_t i = 0; i + 4 <= b.size(); i += 4) {
    std::swap(b[i], b[i + 3]);
    std::swap(b[i + 1], b[i + 2]);
  }
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

TEST(Blowfish, PublishedVectors) {
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.key);
    std::vector<unsigned char> key = Hex(v.key), data = Hex(v.plain), want = Hex(v.cipher);
    // Only the data blocks are swapped; the key goes in with its bytes in written order.
    SwapHalves(data);
    SwapHalves(want);
    CBlowfish bf(reinterpret_cast<const char*>(key.data()), (short)key.size());
    std::vector<unsigned char> plain = data;
    // ASSERT rather than EXPECT: after a refused call the comparisons that follow would say
    // nothing about the cipher.
    ASSERT_EQ(1, bf.Encrypt(data.data(), (unsigned)data.size()));
    EXPECT_EQ(want, data);
    ASSERT_EQ(1, bf.Decrypt(data.data(), (unsigned)data.size()));
    EXPECT_EQ(plain, data);
  }
}

TEST(Blowfish, InitialTablesAreThePiDigits) {
  CBlowfish bf;
  // The first and last entries of both tables (18 words in P, four boxes of 256 in S) are enough
  // to show a missing or shifted word between them.
  EXPECT_EQ(0x243F6A88u, bf.P[0]);
  EXPECT_EQ(0x8979FB1Bu, bf.P[17]);
  EXPECT_EQ(0xD1310BA6u, bf.S[0][0]);
  EXPECT_EQ(0x3AC372E6u, bf.S[3][255]);
}

TEST(Blowfish, EcbRules) {
  CBlowfish bf(kGbbqBuiltinKey, 12);
  unsigned char buf[24];
  for (int i = 0; i < 24; ++i) buf[i] = (unsigned char)(i % 8 + 1);   // three equal blocks
  unsigned char orig[24];
  std::memcpy(orig, buf, sizeof buf);

  EXPECT_EQ(0, bf.Encrypt(buf, 12));   // not a multiple of 8: refused, untouched
  EXPECT_EQ(0, std::memcmp(buf, orig, sizeof buf));
  // Length 0 is a multiple of 8: it reports success and changes nothing, unlike the 12 above.
  EXPECT_EQ(1, bf.Encrypt(buf, 0));
  EXPECT_EQ(0, std::memcmp(buf, orig, sizeof buf));

  ASSERT_EQ(1, bf.Encrypt(buf, 24));
  EXPECT_NE(0, std::memcmp(buf, orig, 8));
  EXPECT_EQ(0, std::memcmp(buf, buf + 8, 8));   // no chaining
  EXPECT_EQ(0, std::memcmp(buf, buf + 16, 8));
  ASSERT_EQ(1, bf.Decrypt(buf, 24));
  EXPECT_EQ(0, std::memcmp(buf, orig, sizeof buf));

  CBlowfish other("581946035818", 12);   // another key gives another cipher text
  unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  bf.Encrypt(a, 8);
  other.Encrypt(b, 8);
  EXPECT_NE(0, std::memcmp(a, b, 8));
}

// The kept key schedule equals a fresh one, for each key in turn, and is
// made again only when the key changes.
TEST(Blowfish, TheKeptScheduleOfAKeyEqualsAFreshOne) {
  // The first key comes back after another one, so a schedule left over from the key in between
  // would show.
  const char* keys[] = {kGbbqBuiltinKey, "581946035818", kGbbqBuiltinKey, ""};
  for (const char* key : keys) {
    const short len = (short)std::strlen(key);
    // A length of 0 is compared with the default-constructed cipher.
    const CBlowfish fresh = len ? CBlowfish(key, len) : CBlowfish();
    const CBlowfish& kept = BlowfishForKey(key, len);
    EXPECT_EQ(0, std::memcmp(fresh.P, kept.P, sizeof fresh.P)) << key;
    EXPECT_EQ(0, std::memcmp(fresh.S, kept.S, sizeof fresh.S)) << key;
    // The same address for a repeated key shows that the caller gets a reference to one kept
    // object, not a new one.
    EXPECT_EQ(&kept, &BlowfishForKey(key, len));
  }
  const CBlowfish& a = BlowfishForKey("1234", 4);
  // Copied by value because a refers to the kept object, whose tables may change once another key
  // is asked for.
  const std::uint32_t p0 = a.P[0];
  BlowfishForKey("1234", 4);
  EXPECT_EQ(p0, a.P[0]);
  EXPECT_NE(p0, BlowfishForKey("1235", 4).P[0]);
}

}  // namespace
