// SHA-256 and the constructions on it.
#include "libs/pardew/sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "platform/core/secret_store.h"

namespace pardew {

namespace {

// Turns input into a 32-byte SHA-256 digest and builds keyed hashes, password-derived keys, digest
// comparison and random bytes around it. Input gathers in a 64-byte buffer, and each full buffer
// is folded into eight state words; Final sends its padding through the same path and writes the
// words out big-endian. The keyed hash passes its inner digest through a second hash, and key
// derivation repeats the keyed hash for each 32-byte output block. A hash object carries running
// state, so it serves one message and needs a lock if threads share it.
constexpr std::uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31, since shifting a 32-bit value by 32 is undefined. Rotr(1, 7) gives
// 0x02000000.
inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

CSha256::CSha256() {
  static constexpr std::uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(m_h, init, sizeof m_h);
}

CSha256::~CSha256() {
  SecureWipe(m_h, sizeof m_h);
  SecureWipe(m_buf, sizeof m_buf);
}

void CSha256::Block(const std::uint8_t* p) {
  std::uint32_t w[64];
  // Words are read big-endian whatever the host order: bytes 61 62 63 80 become 0x61626380.
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t)p[4 * i] << 24 | (std::uint32_t)p[4 * i + 1] << 16 | (std::uint32_t)p[4 * i + 2] << 8 |
           p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6], h = m_h[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
    const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The shift runs from h down so that each variable takes its neighbour's old value; e must
    // read d before d is overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  m_h[0] += a;
  m_h[1] += b;
  m_h[2] += c;
  m_h[3] += d;
  m_h[4] += e;
  m_h[5] += f;
  m_h[6] += g;
  m_h[7] += h;
  // The schedule repeats the input block, which can be key material when an HMAC is computed.
  SecureWipe(w, sizeof w);
}

void CSha256::Update(const void* data, std::size_t len) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  m_bits += (std::uint64_t)len * 8;
  while (len > 0) {
    // With 60 bytes buffered and 10 arriving, 4 complete the block and the other 6 start the next
    // one.
    const std::size_t take = std::min(len, sizeof m_buf - m_used);
    std::memcpy(m_buf + m_used, p, take);
    m_used += take;
    p += take;
    len -= take;
    // Flushing at once keeps m_used below 64 between calls, so Final has room for its marker byte.
    if (m_used == sizeof m_buf) {
      Block(m_buf);
      m_used = 0;
    }
  }
}

Digest CSha256::Final() {
  // The length is saved first because the padding below also goes through Update and raises
  // m_bits.
  const std::uint64_t bits = m_bits;
  const std::uint8_t one = 0x80, zero = 0;
  // A 3-byte message gets the marker and 52 zeros to reach 56. A 60-byte one fills its block with
  // 3 zeros and then needs 56 more in a second block.
  Update(&one, 1);
  while (m_used != 56) Update(&zero, 1);
  std::uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = (std::uint8_t)(bits >> (56 - 8 * i));
  Update(len, 8);
  Digest out;
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = (std::uint8_t)(m_h[i] >> 24);
    out[4 * i + 1] = (std::uint8_t)(m_h[i] >> 16);
    out[4 * i + 2] = (std::uint8_t)(m_h[i] >> 8);
    out[4 * i + 3] = (std::uint8_t)m_h[i];
  }
  return out;
}

Digest Sha256(const void* data, std::size_t len) {
  CSha256 h;
  h.Update(data, len);
  return h.Final();
}

CHmacSha256::CHmacSha256(const void* key, std::size_t keyLen) {
  std::uint8_t k[64] = {};
  // A key of exactly 64 bytes is used as it is; a shorter one keeps the zero padding.
  if (keyLen > sizeof k) {
    const Digest d = Sha256(key, keyLen);
    std::memcpy(k, d.data(), d.size());
  } else if (keyLen > 0) {
    std::memcpy(k, key, keyLen);
  }
  std::uint8_t inner[64];
  for (int i = 0; i < 64; ++i) {
    inner[i] = k[i] ^ 0x36;
    m_outerKey[i] = k[i] ^ 0x5c;
  }
  m_inner.Update(inner, sizeof inner);
  SecureWipe(k, sizeof k);
  SecureWipe(inner, sizeof inner);
}

CHmacSha256::~CHmacSha256() { SecureWipe(m_outerKey, sizeof m_outerKey); }

Digest CHmacSha256::Final() {
  Digest in = m_inner.Final();
  CSha256 outer;
  outer.Update(m_outerKey, sizeof m_outerKey);
  outer.Update(in.data(), in.size());
  SecureWipe(in.data(), in.size());
  return outer.Final();
}

Digest HmacSha256(const void* key, std::size_t keyLen, const void* msg, std::size_t msgLen) {
  CHmacSha256 h(key, keyLen);
  h.Update(msg, msgLen);
  return h.Final();
}

void Pbkdf2HmacSha256(const void* password, std::size_t passwordLen, const void* salt, std::size_t saltLen,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t outLen) {
  if (iterations < 1) iterations = 1;
  // Block numbers start at 1. For outLen 40 the first block gives 32 bytes and the second its
  // first 8.
  for (std::uint32_t block = 1; outLen > 0; ++block) {
    const std::uint8_t index[4] = {(std::uint8_t)(block >> 24), (std::uint8_t)(block >> 16),
                                   (std::uint8_t)(block >> 8), (std::uint8_t)block};
    CHmacSha256 first(password, passwordLen);
    first.Update(salt, saltLen);
    first.Update(index, sizeof index);
    Digest u = first.Final();
    Digest t = u;
    // The first round is already in t, so one iteration skips this loop.
    for (std::uint32_t i = 1; i < iterations; ++i) {
      u = HmacSha256(password, passwordLen, u.data(), u.size());
      for (std::size_t k = 0; k < t.size(); ++k) t[k] ^= u[k];
    }
    const std::size_t take = std::min(outLen, t.size());
    std::memcpy(out, t.data(), take);
    out += take;
    outLen -= take;
    SecureWipe(u.data(), u.size());
    SecureWipe(t.data(), t.size());
  }
}

bool EqualDigests(const std::uint8_t* a, const std::uint8_t* b, std::size_t len) {
  std::uint8_t diff = 0;
  // Differences are gathered without an early exit; a zero len compares equal.
  for (std::size_t i = 0; i < len; ++i) diff |= (std::uint8_t)(a[i] ^ b[i]);
  return diff == 0;
}

bool RandomBytes(void* buf, std::size_t len) {
  std::uint8_t* p = static_cast<std::uint8_t*>(buf);
  while (len > 0) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until len is used up.
    const ssize_t n = getrandom(p, len, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    len -= (std::size_t)n;
  }
  return true;
}

}  // namespace pardew
