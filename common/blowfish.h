// The program's block cipher: Blowfish with 16 rounds in electronic-codebook
// mode on 8-byte blocks, in place, and the settings that hold its fixed keys.
#pragma once
#include <cstdint>
#include <string>

// Each 8-byte block is two 32-bit little-endian words, bytes 0-3 the left
// half. No padding, no chaining: callers hand whole multiples of 8 bytes.
// Plain data; not shared between threads (each use builds its own object).
class CBlowfish {
public:
  CBlowfish() { Reset(); }   // the unkeyed state
  // Reset, then SetKey. keyLength counts the key bytes used (a caller that
  // counts a key text's NUL includes it); it must be at least 1.
  CBlowfish(const char* key, short keyLength);

  // Loads the initial P-array and S-boxes (the hexadecimal digits of pi).
  void Reset();
  // The key schedule: the key bytes are cycled into the P-array, then the
  // tables are replaced by chained encryptions of a zero block. A length
  // below 1 (or a null key) leaves the tables as they are.
  void SetKey(const char* key, short keyLength);

  // In place over whole 8-byte blocks. Return 0 and change nothing when length
  // is not a multiple of 8; 1 otherwise (length 0 changes nothing).
  int Encrypt(void* data, unsigned length) const;
  int Decrypt(void* data, unsigned length) const;

  void EncryptBlock(std::uint32_t* left, std::uint32_t* right) const;
  void DecryptBlock(std::uint32_t* left, std::uint32_t* right) const;

  std::uint32_t P[18];
  std::uint32_t S[4][256];

private:
  std::uint32_t F(std::uint32_t x) const {
    return ((S[0][x >> 24] + S[1][(x >> 16) & 255]) ^ S[2][(x >> 8) & 255]) + S[3][x & 255];
  }
};
// The key schedule of a key made once and kept for the calling thread's
// next use of the same key (a schedule costs 521 block encryptions, more
// than most callers' data). The last key of each thread is kept; the
// reference is valid until the same thread asks for another key. A length
// below 1 gives the unkeyed state.
const CBlowfish& BlowfishForKey(const char* key, short keyLength);

static_assert(sizeof(CBlowfish) == 4168, "CBlowfish is 18 subkeys and four 256-word S-boxes");

// The fixed keys of enciphered files and packets, one per role. Each can be
// replaced in the settings file named by SetCipherKeyFile, section
// [CipherKeys], key = role; without a file or an entry the built-in key is
// the answer. Keys are never logged. UI thread (set once at start-up).
void SetCipherKeyFile(const std::string& winPath);
std::string GetCipherKey(const char* role, const char* builtinKey);

// Roles and built-in keys of the uses in the protocol.
inline constexpr const char kGbbqKeyRole[] = "Gbbq";
inline constexpr const char kGbbqBuiltinKey[] = "581946035817";   // hq_cache\gbbq records
