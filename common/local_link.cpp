// The local channel's paths, frames and records.
#include "common/local_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "data/records.h"

namespace {

// Accepts only a real folder owned by the effective user and closed to group and others. lstat
// does not follow a symbolic link, so a link to a folder is refused as well.
bool SafeDir(const std::string& dir) {
  struct stat st {};
  if (dir.empty() || ::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

void PutI32(std::string* out, std::size_t at, std::int32_t v) { std::memcpy(&(*out)[at], &v, 4); }

// Converting a double outside the int32 range is undefined in C++, so both ends are clamped and
// NaN becomes 0 before the cast.
std::int32_t Saturate(double v) {
  if (!(v == v)) return 0;   // NaN
  if (v >= (double)std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v <= (double)std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return (std::int32_t)v;
}
// Thousandths, rounded half up: 12.345 becomes 12345.
std::int32_t Price(float p) { return Saturate(std::floor((double)p * 1000.0 + 0.5)); }
// Scaled in double so that the product cannot wrap; from 21474837 upward the result stays at the
// int32 maximum.
std::int32_t Volume(std::uint32_t v) { return Saturate((double)v * 100.0); }

}  // namespace

std::string LocalLinkRuntimeDir() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/' && SafeDir(x)) return x;
  const std::string dir = "/tmp/kivw-" + std::to_string(::geteuid());
  ::mkdir(dir.c_str(), 0700);
  // The result of mkdir is not needed: the folder may exist from an earlier run, and this check
  // decides in either case. An empty string means no usable folder.
  return SafeDir(dir) ? dir : std::string();
}

// Compares the user id the kernel recorded for the other end of the socket, not anything the peer
// sends. A failed query counts as another user.
bool LocalPeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::geteuid();
}

std::string LocalLinkSocketPath(const std::string& homePath) {
  const std::string dir = LocalLinkRuntimeDir();
  if (dir.empty()) return "";
  // One name however the folder is written: the program keeps its home
  // folder with a "\\" at the end, a caller may give it with "/" or none.
  std::string home = homePath;
  for (char& c : home)
    if (c == '\\') c = '/';
  // With this, "C:\kiv", "C:\kiv\" and "C:/kiv/" hash alike. Letter case is left alone and still
  // makes a different name.
  if (!home.empty() && home.back() != '/') home += '/';
  std::uint64_t h = 1469598103934665603ull;   // FNV-1a of the home folder
  for (unsigned char c : home) h = (h ^ c) * 1099511628211ull;
  char name[40];
  // Zero-padded to 16 digits, so the name has the same length for every home folder.
  std::snprintf(name, sizeof name, "/kivw-%016llx.sock", (unsigned long long)h);
  return dir + name;
}

// A frame is a 4-byte body length, the name, a zero, the value in 8 bytes with the lowest first,
// then the data. Name "ab" with data "xyz" makes a body of 2 + 1 + 8 + 3 = 14 and 18 bytes in all.
// Overlong names and data are cut silently, and an empty name would be rejected by
// DecodeLinkMessages.
std::string EncodeLinkMessage(const link_message& m) {
  const std::string name = m.name.substr(0, kLinkMaxName);
  std::string body = name;
  body.push_back('\0');
  for (int i = 0; i < 8; ++i) body.push_back((char)(((std::uint64_t)m.value >> (8 * i)) & 0xFF));
  body += m.data.substr(0, kLinkMaxFrame - body.size());
  std::string out(4, '\0');
  const std::uint32_t n = (std::uint32_t)body.size();
  std::memcpy(&out[0], &n, 4);
  return out + body;
}

// Takes whole frames off the front of buf and leaves a partial one for the next call. On false,
// messages decoded earlier in the call are already in out.
bool DecodeLinkMessages(std::string* buf, std::vector<link_message>* out) {
  while (buf->size() >= 4) {
    std::uint32_t n = 0;
    std::memcpy(&n, buf->data(), 4);
    // Checked before waiting for the rest, so an impossible length fails at once. The least body
    // is 10 bytes: a one-character name, the zero and the value.
    if (n > kLinkMaxFrame || n < 10) return false;
    if (buf->size() < 4 + (std::size_t)n) return true;   // the rest comes later
    const std::string body = buf->substr(4, n);
    buf->erase(0, 4 + (std::size_t)n);
    const std::size_t nul = body.find('\0');
    if (nul == 0 || nul == std::string::npos || nul > kLinkMaxName || nul + 9 > body.size()) return false;
    link_message m;
    m.name = body.substr(0, nul);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= (std::uint64_t)(unsigned char)body[nul + 1 + (std::size_t)i] << (8 * i);
    m.value = (std::int64_t)v;
    m.data = body.substr(nul + 9);
    out->push_back(std::move(m));
  }
  return true;
}

// The leading digit keeps the code's own zeros from being lost in a number: 7000001 gives market 1
// and "000001". A leading 1 or 2 counts letters, each stored as two digits from 00 for A:
// 200190012 gives "AT0012" with market -1. On false, *market may already be set.
bool ParseLinkSecurityNumber(long long number, int* market, std::string* code) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", number);
  const std::string text = buf;
  if (text.size() < 2) return false;
  const char c = text[0];
  *market = c == '6' ? 0 : c == '7' ? 1 : -1;
  std::string rest = text.substr(1);
  if (c >= '3') {
    *code = rest;
  } else {
    int n = c - '0';
    // A minus sign, or too few digits for the letters announced, falls back to reading the rest as
    // plain digits.
    if (n < 0 || 2 * (std::size_t)n > rest.size()) n = 0;
    std::string letters;
    for (int i = 0; i < n; ++i) {
      const int k = (rest[2 * (std::size_t)i] - '0') * 10 + (rest[2 * (std::size_t)i + 1] - '0');
      if (k < 0 || k >= 26) return false;
      letters.push_back((char)('A' + k));
    }
    *code = letters + rest.substr(2 * (std::size_t)n);
  }
  if (code->size() > 6) code->resize(6);
  return !code->empty();
}

std::string ParseChangeCodeText(const void* data, std::size_t length) {
  // More than 40 bytes also guarantees that the 18 compared from offset 7 lie inside the data.
  if (!data || length <= 40) return "";
  const char* p = static_cast<const char*>(data);
  if (std::memcmp(p + 7, "Command=ChangeCode", 18) != 0) return "";
  // Only the first 98 bytes are read, and the copy is ended there.
  char buf[200] = {};
  std::memcpy(buf, p, std::min<std::size_t>(length, 98));
  const char* at = std::strstr(buf, "CodeList=");
  if (!at) return "";
  at += 9;
  // Skips a single leading character that is not a digit: "#600839" gives "600839".
  if (*at && !(*at >= '0' && *at <= '9')) ++at;
  std::string code(at, strnlen(at, 6));
  const std::size_t end = code.find_first_of("\r\n;,& ");
  if (end != std::string::npos) code.resize(end);
  return code;
}

// Prices are stored in thousandths and volumes times 100, each as an int32. The five levels fill
// four blocks of 20 bytes from 28: bid prices, ask prices, bid volumes, ask volumes, ending at 108
// where the text begins. A code shorter than six leaves zeros behind it.
std::string BuildTradeQuoteRecord(const quote_record& q, const std::string& code) {
  std::string r(kTradeQuoteRecordSize, '\0');
  PutI32(&r, 0, Price(q.last));
  PutI32(&r, 4, Price(q.open));
  PutI32(&r, 8, Price(q.prev_close));
  PutI32(&r, 12, Price(q.high));
  PutI32(&r, 16, Price(q.low));
  PutI32(&r, 20, Saturate(std::trunc((double)q.amount)));
  PutI32(&r, 24, Volume(q.volume));
  for (int i = 0; i < 5; ++i) {
    PutI32(&r, 28 + 4 * (std::size_t)i, Price(q.bid_price[i]));
    PutI32(&r, 48 + 4 * (std::size_t)i, Price(q.ask_price[i]));
    PutI32(&r, 68 + 4 * (std::size_t)i, Volume(q.bid_volume[i]));
    PutI32(&r, 88 + 4 * (std::size_t)i, Volume(q.ask_volume[i]));
  }
  const std::string text = "BRAV" + code.substr(0, 6);
  std::memcpy(&r[108], text.data(), text.size());
  return r;
}
