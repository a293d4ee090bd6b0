// Brenlo's MD5 (RFC 1321) over memory buffers, as binary digests and as
// lower-case hexadecimal texts. Pure functions; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The 16-byte digest of len bytes at data into out (null data with len 0 is
// the empty message).
void MD5BIN_Buffer(const void* data, std::size_t len, unsigned char out[16]);
// The digest as 32 lower-case hexadecimal characters.
std::string MD5_Buffer(const void* data, std::size_t len);
std::string MD5_String(const char* text);

// Incremental form for data that arrives in pieces.
class CMd5 {
public:
  CMd5();
  void Update(const void* data, std::size_t len);
  void Final(unsigned char out[16]);   // the object is spent afterwards

private:
  void Block(const unsigned char* p);
  std::uint32_t m_state[4];
  std::uint64_t m_bytes = 0;
  unsigned char m_buf[64];
  std::size_t m_fill = 0;
};
