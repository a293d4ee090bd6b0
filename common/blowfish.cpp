// Blowfish: the published algorithm, with little-endian block halves.
#include "common/blowfish.h"

#include <cstring>

namespace {
#include "common/blowfish_tables.inc"

// Enciphers and deciphers buffers in place, block by block, with tables that Reset loads and
// SetKey then mixes with the key. EachBlock turns bytes into two words and back around the block
// routine it is given, so both directions share one loop. SetKey itself runs EncryptBlock on the
// tables it is filling, so their order of replacement is part of the result.
inline std::uint32_t LoadLe(const unsigned char* p) {
  return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) | ((std::uint32_t)p[3] << 24);
}
inline void StoreLe(unsigned char* p, std::uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}
}  // namespace

CBlowfish::CBlowfish(const char* key, short keyLength) {
  Reset();
  SetKey(key, keyLength);
}

const CBlowfish& BlowfishForKey(const char* key, short keyLength) {
  thread_local CBlowfish s_cipher;
  thread_local std::string s_key;
  thread_local bool s_keyed = false;
  const std::string k = key && keyLength > 0 ? std::string(key, (std::size_t)keyLength) : std::string();
  if (!s_keyed || k != s_key) {
    // SetKey XORs into the present P-array, so the previous key must be cleared out first.
    s_cipher.Reset();
    if (!k.empty()) s_cipher.SetKey(k.data(), keyLength);
    s_key = k;
    s_keyed = true;
  }
  return s_cipher;
}

void CBlowfish::Reset() {
  std::memcpy(P, kInitP, sizeof(P));
  std::memcpy(S, kInitS, sizeof(S));
}

void CBlowfish::SetKey(const char* key, short keyLength) {
  if (!key || keyLength < 1) return;
  const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
  int j = 0;
  for (int i = 0; i < 18; ++i) {
    std::uint32_t data = 0;
    for (int b = 0; b < 4; ++b) {
      // Key bytes are joined high byte first, unlike the data halves. With a 12-byte key, P[0] and
      // P[3] receive the same word.
      data = (data << 8) | k[j];
      if (++j >= keyLength) j = 0;
    }
    P[i] ^= data;
  }
  // l and r carry on through both loops, and each encryption already uses the entries replaced
  // before it.
  std::uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(&l, &r);
    P[i] = l;
    P[i + 1] = r;
  }
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(&l, &r);
      S[s][i] = l;
      S[s][i + 1] = r;
    }
  }
}

void CBlowfish::EncryptBlock(std::uint32_t* left, std::uint32_t* right) const {
  std::uint32_t l = *left, r = *right;
  // Two rounds per pass let the halves trade roles without a swap; the crossed store at the end
  // completes the exchange.
  for (int i = 0; i < 16; i += 2) {
    l ^= P[i];
    r ^= F(l);
    r ^= P[i + 1];
    l ^= F(r);
  }
  l ^= P[16];
  r ^= P[17];
  *left = r;
  *right = l;
}

void CBlowfish::DecryptBlock(std::uint32_t* left, std::uint32_t* right) const {
  std::uint32_t l = *left, r = *right;
  // The same steps with the subkeys taken from 17 down to 0 undo EncryptBlock.
  for (int i = 17; i > 1; i -= 2) {
    l ^= P[i];
    r ^= F(l);
    r ^= P[i - 1];
    l ^= F(r);
  }
  l ^= P[1];
  r ^= P[0];
  *left = r;
  *right = l;
}

namespace {
// Runs block over every 8-byte block of data (two little-endian words).
template <class Block>
int EachBlock(void* data, unsigned length, Block block) {
  if (length % 8 != 0) return 0;
  unsigned char* p = static_cast<unsigned char*>(data);
  for (unsigned off = 0; off < length; off += 8) {
    std::uint32_t l = LoadLe(p + off), r = LoadLe(p + off + 4);
    block(&l, &r);
    StoreLe(p + off, l);
    StoreLe(p + off + 4, r);
  }
  return 1;
}
}  // namespace

int CBlowfish::Encrypt(void* data, unsigned length) const {
  return EachBlock(data, length, [this](std::uint32_t* l, std::uint32_t* r) { EncryptBlock(l, r); });
}

int CBlowfish::Decrypt(void* data, unsigned length) const {
  return EachBlock(data, length, [this](std::uint32_t* l, std::uint32_t* r) { DecryptBlock(l, r); });
}
