// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 against the published test
// vectors (FIPS 180-2 examples, RFC 4231, RFC 7914 section 11).
#include "libs/pardew/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pardew;

// High half of each byte first, in lower case, to match the expected strings: 0x0b gives "0b".
std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(d[p[i] >> 4]);
    s.push_back(d[p[i] & 15]);
  }
  return s;
}
std::string Hex(const Digest& d) { return Hex(d.data(), d.size()); }

TEST(Sha256Test, PublishedDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The lengths reach different paths of the padding. The 56-byte message leaves no room for the
  // end mark and the 8-byte length in its 64-byte block, so a second block is needed. The million
  // letters fill exactly 15625 blocks, and the padding gets a block of its own.
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 20));
    EXPECT_EQ(Hex(Sha256(c.message.data(), c.message.size())), c.digest);
    // The same in pieces of uneven sizes.
    CSha256 h;
    // The step is the size of the piece, so the loop advances in its body. For the empty message
    // it does not run, and Final works without any Update.
    for (std::size_t i = 0; i < c.message.size();) {
      // Pieces have 1 to 97 bytes, starting 1, 2, 4, 8, so they end inside blocks, on their edges
      // and beyond them. The min keeps the last one within the message.
      const std::size_t n = std::min<std::size_t>(1 + i % 97, c.message.size() - i);
      h.Update(c.message.data() + i, n);
      i += n;
    }
    EXPECT_EQ(Hex(h.Final()), c.digest);
  }
}

TEST(Sha256Test, HmacOfRfc4231) {
  struct Case {
    std::string key, message;
    const char* mac;
  };
  // The 131-byte key is longer than the 64-byte block, so HMAC hashes it first; the other two are
  // padded with zeros.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(HmacSha256(c.key.data(), c.key.size(), c.message.data(), c.message.size())), c.mac);
    CHmacSha256 h(c.key.data(), c.key.size());
    // Cutting the message after three bytes must give the same code as the single call above.
    h.Update(c.message.substr(0, 3));
    h.Update(c.message.substr(3));
    EXPECT_EQ(Hex(h.Final()), c.mac);
  }
}

TEST(Sha256Test, Pbkdf2Vectors) {
  struct Case {
    std::string password, salt;
    std::uint32_t iterations;
    std::size_t length;
    const char* key;
  };
  // One iteration tests the first step alone, two the chaining. A 64-byte key takes two 32-byte
  // output blocks, so the block counter is tested too.
  const Case cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd5"
       "09112041d3a19783"},
  };
  for (const Case& c : cases) {
    // Must hold the longest key of the cases, 64 bytes.
    std::uint8_t out[64] = {};
    Pbkdf2HmacSha256(c.password.data(), c.password.size(), c.salt.data(), c.salt.size(), c.iterations, out, c.length);
    EXPECT_EQ(Hex(out, c.length), c.key) << c.iterations;
  }
}

TEST(Sha256Test, EqualDigestsAndRandomBytes) {
  // The arrays differ only in the last byte, so the comparison has to reach the end.
  const std::uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
  EXPECT_TRUE(EqualDigests(a, a, 4));
  EXPECT_FALSE(EqualDigests(a, b, 4));
  std::uint8_t r1[32] = {}, r2[32] = {};
  ASSERT_TRUE(RandomBytes(r1, sizeof r1));
  ASSERT_TRUE(RandomBytes(r2, sizeof r2));
  // Fails if a call leaves its buffer at zero or repeats itself; two honest draws of 32 bytes
  // practically never match.
  EXPECT_FALSE(EqualDigests(r1, r2, 32));
}

}  // namespace
