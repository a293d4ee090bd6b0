// Text conversion, file helpers and the formula-password cipher of the engine.
#include "libs/zeltar/zeltar_internal.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace zeltar {

namespace {

std::string Convert(const std::string& in, const char* to, const char* from) {
  if (in.empty()) return in;
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return in;
  std::string out;
  out.resize(in.size() * 4 + 8);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  while (srcLeft > 0) {
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != (std::size_t)-1) break;
    if (errno == E2BIG) break;   // cannot happen with 4x room; stop safely
    // A byte that does not convert becomes '?'.
    ++src;
    --srcLeft;
    if (dstLeft == 0) break;
    *dst++ = '?';
    --dstLeft;
  }
  out.resize(out.size() - dstLeft);
  iconv_close(cd);
  return out;
}

}  // namespace

std::string ToGbk(const std::string& utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  return ascii ? utf8 : Convert(utf8, "GBK", "UTF-8");
}

std::string FromGbk(const std::string& gbk) {
  bool ascii = true;
  for (unsigned char c : gbk) ascii = ascii && c < 0x80;
  return ascii ? gbk : Convert(gbk, "UTF-8", "GBK");
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return UpperAscii(a) == UpperAscii(b);
}

namespace {
// A host path may be written with "\" and in another case than on disk:
// pick the existing entry of each component that matches without regard to case.
std::string RealPath(const std::string& in) {
  std::string p = in;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::error_code ec;
  if (p.empty() || std::filesystem::exists(p, ec)) return p;
  std::filesystem::path src(p), out;
  for (const auto& part : src) {
    std::filesystem::path next = out / part;
    if (!out.empty() && !std::filesystem::exists(next, ec) && std::filesystem::is_directory(out, ec)) {
      std::string want = UpperAscii(part.string());
      for (const auto& e : std::filesystem::directory_iterator(out, ec)) {
        if (UpperAscii(e.path().filename().string()) == want) {
          next = e.path();
          break;
        }
      }
    }
    out = next.empty() ? part : next;
  }
  return out.string();
}
}  // namespace

std::string JoinUserPath(const std::string& dir, const std::string& name) {
  std::string d = RealPath(dir);
  if (!d.empty() && d.back() != '/') d += '/';
  return d + name;
}

bool ReadFileText(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out->append(buf, n);
    if (out->size() > (64u << 20)) break;   // no formula library is that big
  }
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& data) {
  std::error_code ec;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = data.data();
  std::size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    p += w;
    left -= (std::size_t)w;
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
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

void EncryptBlock(const BlowfishTables& t, std::uint32_t* l, std::uint32_t* r) {
  std::uint32_t L = *l, R = *r;
  for (int i = 0; i < 16; ++i) {
    L ^= t.P[i];
    R ^= Round(t, L);
    std::swap(L, R);
  }
  std::swap(L, R);
  R ^= t.P[16];
  L ^= t.P[17];
  *l = L;
  *r = R;
}

void DecryptBlock(const BlowfishTables& t, std::uint32_t* l, std::uint32_t* r) {
  std::uint32_t L = *l, R = *r;
  for (int i = 17; i > 1; --i) {
    L ^= t.P[i];
    R ^= Round(t, L);
    std::swap(L, R);
  }
  std::swap(L, R);
  R ^= t.P[1];
  L ^= t.P[0];
  *l = L;
  *r = R;
}

// Each 8-byte block is two little-endian words, left half first.
void Crypt16(char* data, bool encrypt) {
  const BlowfishTables& t = InitialTables();
  for (int b = 0; b < 16; b += 8) {
    std::uint32_t l, r;
    std::memcpy(&l, data + b, 4);
    std::memcpy(&r, data + b + 4, 4);
    if (encrypt) EncryptBlock(t, &l, &r); else DecryptBlock(t, &l, &r);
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
