// GBK <-> UTF-8 through glibc iconv, and the fixed-size GBK name fields.
#include "platform/core/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// The code page the terminal's files and the wire use (Windows code page 936).
constexpr const char* kGbkCharset = "CP936";

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Length of the UTF-8 sequence starting with c (1 for a stray byte).
std::size_t Utf8SeqLen(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

// One converter per thread and direction: an iconv_t must not be shared.
class Converter {
public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (m_cd != (iconv_t)-1) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; a sequence that does not convert becomes one '?' and the
  // input moves on by skip(byte) bytes.
  template <class Skip>
  std::string Run(std::string_view in, Skip skip) {
    std::string out;
    if (m_cd == (iconv_t)-1) {
      out.assign(in.size(), '?');
      for (std::size_t i = 0; i < in.size(); ++i)
        if ((unsigned char)in[i] < 0x80) out[i] = in[i];
      return out;
    }
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      std::size_t dstLeft = out.size() - used;
      std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      used = out.size() - dstLeft;
      if (r != (std::size_t)-1) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2 + 16);
        continue;
      }
      // EILSEQ or EINVAL (a sequence cut at the end): mark it and move on.
      if (out.size() - used < 1) out.resize(out.size() * 2 + 16);
      out[used++] = '?';
      std::size_t n = skip((unsigned char)*src, std::string_view(src, srcLeft));
      if (n == 0 || n > srcLeft) n = srcLeft < 1 ? srcLeft : 1;
      src += n;
      srcLeft -= n;
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

private:
  iconv_t m_cd;
};

// The thread's converter of one direction. Conversions keep working to the
// very end of the program: a file saved from a destructor that runs after
// the thread's own objects were destroyed (static objects at exit) gets a
// converter of its own for that call instead of the one already closed.
template <int Direction>
class ThreadConverter {
public:
  template <class Skip>
  static std::string Run(const char* to, const char* from, std::string_view in, Skip skip) {
    if (Gone()) {
      Converter once(to, from);
      return once.Run(in, skip);
    }
    thread_local Slot slot(to, from);
    return slot.conv.Run(in, skip);
  }

private:
  // Trivially destructible, so it can still be read after the slot went.
  static bool& Gone() {
    thread_local bool gone = false;
    return gone;
  }
  struct Slot {
    Slot(const char* to, const char* from) : conv(to, from) {}
    ~Slot() { Gone() = true; }
    Converter conv;
  };
};

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return ThreadConverter<0>::Run("UTF-8", kGbkCharset, gbk, [](unsigned char c, std::string_view rest) -> std::size_t {
    // A lead byte with a proper trail byte is one (unmapped) character.
    if (IsGbkLead(c) && rest.size() >= 2 && IsGbkTrail((unsigned char)rest[1])) return 2;
    return 1;
  });
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return ThreadConverter<1>::Run(kGbkCharset, "UTF-8", utf8, [](unsigned char c, std::string_view rest) -> std::size_t {
    std::size_t n = Utf8SeqLen(c);
    if (n > rest.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
      if (((unsigned char)rest[i] & 0xC0) != 0x80) return 1;
    return n;
  });
}


std::string_view FieldText(const char* field, std::size_t fieldSize) {
  if (!field) return {};
  return std::string_view(field, strnlen(field, fieldSize));
}

std::size_t GbkSafeLength(std::string_view gbk, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < gbk.size()) {
    std::size_t len = 1;
    if (IsGbkLead((unsigned char)gbk[i]) && i + 1 < gbk.size() && IsGbkTrail((unsigned char)gbk[i + 1])) len = 2;
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

std::size_t CopyGbkField(char* field, std::size_t fieldSize, std::string_view gbk) {
  if (!field || fieldSize == 0) return 0;
  std::size_t nul = gbk.find('\0');
  if (nul != std::string_view::npos) gbk = gbk.substr(0, nul);
  std::size_t n = GbkSafeLength(gbk, fieldSize - 1);
  if (n) std::memcpy(field, gbk.data(), n);
  std::memset(field + n, 0, fieldSize - n);
  return n;
}
