// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 (FIPS 180-4, RFC 2104,
// RFC 8018), for the user server's challenge and answer. Plain functions,
// any thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pardew {

using Digest = std::array<std::uint8_t, 32>;

class CSha256 {
public:
  CSha256();
  ~CSha256();   // wipes the state: it may have seen a key
  void Update(const void* data, std::size_t len);
  void Update(std::string_view s) { Update(s.data(), s.size()); }
  // The digest of everything updated so far; the object is spent afterwards.
  Digest Final();

private:
  void Block(const std::uint8_t* p);
  std::uint32_t m_h[8];
  std::uint8_t m_buf[64];
  std::size_t m_used = 0;
  std::uint64_t m_bits = 0;
};

Digest Sha256(const void* data, std::size_t len);
Digest HmacSha256(const void* key, std::size_t keyLen, const void* msg, std::size_t msgLen);

// An HMAC over several parts, as if they were one message.
class CHmacSha256 {
public:
  CHmacSha256(const void* key, std::size_t keyLen);
  ~CHmacSha256();
  void Update(const void* data, std::size_t len) { m_inner.Update(data, len); }
  void Update(std::string_view s) { m_inner.Update(s); }
  Digest Final();

private:
  CSha256 m_inner;
  std::uint8_t m_outerKey[64];
};

// Derives outLen bytes from the password and salt; iterations below 1 count as 1.
void Pbkdf2HmacSha256(const void* password, std::size_t passwordLen, const void* salt, std::size_t saltLen,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t outLen);

// Compares in a time that does not depend on where the bytes differ.
bool EqualDigests(const std::uint8_t* a, const std::uint8_t* b, std::size_t len);

// Fills buf with bytes of the system's random source; false when it fails.
bool RandomBytes(void* buf, std::size_t len);

}  // namespace pardew
