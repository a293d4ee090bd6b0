// Name helpers, the user's library path and the formula-password cipher of
// the engine. Text conversion and file writes are the platform layer's.
#include "libs/zeltar/zeltar_internal.h"

#include <charconv>
#include <cstring>
#include <mutex>

#include "platform/core/path.h"

namespace zeltar {

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return UpperAscii(a) == UpperAscii(b);
}

// A host path may be written with "\" and in another case than on disk.
std::string JoinUserPath(const std::string& dir, const std::string& name) { return ResolvePath(JoinPath(dir, name)); }

bool ParseNumber(const char* first, const char* last, double* out, const char** end) {
  if (first < last && *first == '+') ++first;   // from_chars takes no leading plus
  auto r = std::from_chars(first, last, *out, std::chars_format::general);
  if (end) *end = r.ptr;
  return r.ec == std::errc() && std::isfinite(*out);
}

std::string FormatNumber(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// ---- the formula password: un-keyed Blowfish over the first 16 bytes ----
namespace {

struct BlowfishTables {
  std::uint32_t P[18];
  std::uint32_t S[4][256];
};

// The published initial tables are the hexadecimal digits of pi after the
// point. They are computed once (Machin's formula in fixed point).
void ComputePiWords(std::uint32_t* words, std::size_t count) {
  const std::size_t limbs = count + 4;   // guard limbs
  // Fixed point numbers with one integer limb (index 0) and `limbs` fraction limbs.
  std::vector<std::uint32_t> sum(limbs + 1, 0), term(limbs + 1, 0);
  auto divSmall = [&](std::vector<std::uint32_t>& a, std::uint32_t d) {
    std::uint64_t rem = 0;
    for (std::size_t i = 0; i <= limbs; ++i) {
      std::uint64_t cur = (rem << 32) | a[i];
      a[i] = (std::uint32_t)(cur / d);
      rem = cur % d;
    }
  };
  auto isZero = [&](const std::vector<std::uint32_t>& a) {
    for (std::uint32_t w : a)
      if (w) return false;
    return true;
  };
  // acc += sign * factor * atan(1/x)
  auto addAtan = [&](std::uint32_t x, std::uint32_t factor, bool negative) {
    std::fill(term.begin(), term.end(), 0);
    term[0] = factor;
    divSmall(term, x);   // factor / x
    std::vector<std::uint32_t> part(limbs + 1);
    const std::uint32_t x2 = x * x;
    for (std::uint32_t k = 0; !isZero(term); ++k) {
      // part = term / (2k + 1)
      std::uint64_t rem = 0;
      const std::uint32_t d = 2 * k + 1;
      for (std::size_t i = 0; i <= limbs; ++i) {
        std::uint64_t cur = (rem << 32) | term[i];
        part[i] = (std::uint32_t)(cur / d);
        rem = cur % d;
      }
      bool sub = ((k & 1) != 0) != negative;
      if (sub) {
        std::int64_t borrow = 0;
        for (std::size_t i = limbs + 1; i-- > 0;) {
          std::int64_t v = (std::int64_t)sum[i] - part[i] - borrow;
          borrow = v < 0 ? 1 : 0;
          sum[i] = (std::uint32_t)(v + (borrow << 32));
        }
      } else {
        std::uint64_t carry = 0;
        for (std::size_t i = limbs + 1; i-- > 0;) {
          std::uint64_t v = (std::uint64_t)sum[i] + part[i] + carry;
          sum[i] = (std::uint32_t)v;
          carry = v >> 32;
        }
      }
      divSmall(term, x2);
    }
  };
  addAtan(5, 16, false);
  addAtan(239, 4, true);
  for (std::size_t i = 0; i < count; ++i) words[i] = sum[i + 1];
}

const BlowfishTables& InitialTables() {
  static BlowfishTables t;
  static std::once_flag once;
  std::call_once(once, [] {
    std::vector<std::uint32_t> w(18 + 1024);
    ComputePiWords(w.data(), w.size());
    std::memcpy(t.P, w.data(), sizeof t.P);
    std::memcpy(t.S, w.data() + 18, sizeof t.S);
  });
  return t;
}

inline std::uint32_t Round(const BlowfishTables& t, std::uint32_t x) {
  return ((t.S[0][x >> 24] + t.S[1][(x >> 16) & 255]) ^ t.S[2][(x >> 8) & 255]) + t.S[3][x & 255];
}

// Sixteen rounds over the P words in order, or from the last for decryption.
void CryptBlock(const BlowfishTables& t, std::uint32_t* l, std::uint32_t* r, bool decrypt) {
  auto p = [&](int k) { return t.P[decrypt ? 17 - k : k]; };
  std::uint32_t L = *l, R = *r;
  for (int i = 0; i < 16; ++i) {
    L ^= p(i);
    R ^= Round(t, L);
    std::swap(L, R);
  }
  std::swap(L, R);
  R ^= p(16);
  L ^= p(17);
  *l = L;
  *r = R;
}

void EncryptBlock(const BlowfishTables& t, std::uint32_t* l, std::uint32_t* r) { CryptBlock(t, l, r, false); }

// Each 8-byte block is two little-endian words, left half first.
void Crypt16(char* data, bool encrypt) {
  const BlowfishTables& t = InitialTables();
  for (int b = 0; b < 16; b += 8) {
    std::uint32_t l, r;
    std::memcpy(&l, data + b, 4);
    std::memcpy(&r, data + b + 4, 4);
    CryptBlock(t, &l, &r, !encrypt);
    std::memcpy(data + b, &l, 4);
    std::memcpy(data + b + 4, &r, 4);
  }
}

}  // namespace

// Exposed for the engine's own tests: the initial table words and a keyed
// encryption of one block (published key schedule).
std::uint32_t BlowfishInitialWord(int index) {
  const BlowfishTables& t = InitialTables();
  if (index < 18) return t.P[index];
  index -= 18;
  return t.S[index / 256][index % 256];
}

void BlowfishKeyedEncrypt(const unsigned char* key, int keyLen, std::uint32_t* l, std::uint32_t* r) {
  BlowfishTables t = InitialTables();
  int j = 0;
  for (int i = 0; i < 18; ++i) {
    std::uint32_t d = 0;
    for (int k = 0; k < 4; ++k) {
      d = (d << 8) | key[j];
      j = (j + 1) % keyLen;
    }
    t.P[i] ^= d;
  }
  std::uint32_t L = 0, R = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(t, &L, &R);
    t.P[i] = L;
    t.P[i + 1] = R;
  }
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(t, &L, &R);
      t.S[s][i] = L;
      t.S[s][i + 1] = R;
    }
  }
  EncryptBlock(t, l, r);
}

}  // namespace zeltar

void EncodeFormulaPassword(const std::string& plain, char out[20]) {
  std::memset(out, 0, 20);
  if (plain.empty()) return;
  const std::size_t len = std::min<std::size_t>(plain.size(), 14);
  // Readers take a block whose first byte is 0 as "no password"; the bytes
  // after the text's terminator are free, so vary them until the enciphered
  // block does not start with 0.
  for (int salt = 0; salt < 256; ++salt) {
    char block[20] = {};
    std::memcpy(block, plain.data(), len);
    for (std::size_t i = len + 1; i < 16; ++i) block[i] = (char)(salt + (int)i);
    zeltar::Crypt16(block, true);
    std::memcpy(out, block, 20);
    if (out[0] != 0) break;
  }
}

std::string DecodeFormulaPassword(const char block[20]) {
  if (block[0] == 0) return std::string();
  char copy[20];
  std::memcpy(copy, block, 20);
  zeltar::Crypt16(copy, false);
  copy[19] = 0;
  return std::string(copy, strnlen(copy, 19));
}

bool CheckFormulaPassword(const char block[20], const std::string& typedGbk) {
  if (!block || block[0] == 0) return typedGbk.empty();
  char copy[20];
  std::memcpy(copy, block, 20);
  zeltar::Crypt16(copy, false);
  copy[19] = 0;
  unsigned diff = typedGbk.size() > 19 ? 1u : 0u;
  unsigned ended = 0;   // all ones once the stored text has ended
  for (std::size_t i = 0; i < 20; ++i) {
    const unsigned a = (unsigned char)copy[i];
    const unsigned b = i < typedGbk.size() ? (unsigned char)typedGbk[i] : 0u;
    diff |= (a ^ b) & ~ended;
    ended |= 0u - ((a - 1u) >> 31);
  }
  std::memset(copy, 0, sizeof copy);
  return diff == 0;
}
