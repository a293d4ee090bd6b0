// Enciphered INI files: deciphering, parsing and lookups.
#include "libs/brenlo/kiv_ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "libs/brenlo/md5.h"

namespace {

constexpr char kMagic[4] = {'B', 'R', 'K', 'I'};
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kMaxText = 16u << 20;   // protected host files are small

std::uint32_t Le32(const unsigned char* p) {
  return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) | ((std::uint32_t)p[3] << 24);
}
void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

// Enciphers one 8-byte block in place. No inverse is needed, since counter mode only XORs the
// result into the data. The order of the two half rounds and the sum between them is part of the
// cipher.
void XteaEncipher(std::uint32_t v[2], const std::uint32_t k[4]) {
  std::uint32_t v0 = v[0], v1 = v[1], sum = 0;
  const std::uint32_t delta = 0x9E3779B9;
  for (int i = 0; i < 32; ++i) {
    v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
    sum += delta;
    v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
  }
  v[0] = v0;
  v[1] = v1;
}

// XORs the counter-mode key stream into data (the same call enciphers and deciphers).
void CounterCrypt(const char* password, const unsigned char nonce[8], unsigned char* data, std::size_t len) {
  unsigned char key16[16];
  // A null password gives the same key as an empty one.
  MD5BIN_Buffer(password, password ? std::strlen(password) : 0, key16);
  std::uint32_t k[4];
  for (int i = 0; i < 4; ++i) k[i] = Le32(key16 + 4 * i);
  const std::uint32_t n0 = Le32(nonce), n1 = Le32(nonce + 4);
  for (std::size_t block = 0; block * 8 < len; ++block) {
    // The block number is XORed into the nonce, low word into the first half and high word into
    // the second, so each block of one file gets a different cipher input.
    std::uint32_t v[2] = {n0 ^ (std::uint32_t)block, n1 ^ (std::uint32_t)((std::uint64_t)block >> 32)};
    XteaEncipher(v, k);
    unsigned char ks[8];
    PutLe32(ks, v[0]);
    PutLe32(ks + 4, v[1]);
    // The last block may be partial: with len 13, block 0 covers 8 bytes and block 1 the remaining
    // 5.
    for (std::size_t i = 0; i < 8 && block * 8 + i < len; ++i) data[block * 8 + i] ^= ks[i];
  }
  std::memset(key16, 0, sizeof key16);
  std::memset(k, 0, sizeof k);
}

// Digests the plain text, so the writer calls it before enciphering and the reader after
// deciphering. Both depend on the same order of password, nonce and text.
void CheckValue(const char* password, const unsigned char nonce[8], const std::string& text, unsigned char out[16]) {
  CMd5 md5;
  if (password) md5.Update(password, std::strlen(password));
  md5.Update(nonce, 8);
  md5.Update(text.data(), text.size());
  md5.Final(out);
}

// Changes only the bytes A to Z, whatever the locale. Parse and Find both use it, so stored and
// requested names are folded alike.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

struct KivIni {
  std::map<std::string, std::map<std::string, std::string>> sections;   // lower-case names
};

// Guards g_open and keeps CloseKivIni from deleting a table while a lookup reads it. The tables
// themselves do not change after Parse.
std::mutex g_lock;
// The open handles. A handle is the address of its KivIni and is looked up here before it is
// followed, so an unknown value is not dereferenced.
std::set<KivIni*> g_open;

void Parse(const std::string& text, KivIni* ini) {
  std::map<std::string, std::string>* cur = nullptr;
  std::size_t pos = 0;
  // With <= a last line without a newline is still taken; pos then becomes size + 1 and ends the
  // loop.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = Trim(text.substr(pos, nl - pos));
    pos = nl + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      if (close == std::string::npos) continue;
      // A section met again goes on filling the same map. The pointer stays good because std::map
      // does not move its elements on insertion.
      cur = &ini->sections[Lower(Trim(line.substr(1, close - 1)))];
      continue;
    }
    // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    std::size_t eq = line.find('=');
    // Lines before the first section header have nowhere to go and are dropped.
    if (!cur || eq == std::string::npos) continue;
    std::string key = Lower(Trim(line.substr(0, eq)));
    if (key.empty()) continue;
    // The first line of a key wins, as with the profile functions.
    cur->emplace(key, Trim(line.substr(eq + 1)));
  }
}

// The caller must hold g_lock, and may use the returned pointer only while holding it, since it
// points into the table.
const std::string* Find(KIVINI_HANDLE h, const char* section, const char* key) {
  auto* ini = reinterpret_cast<KivIni*>(h);
  if (!g_open.count(ini) || !section || !key) return nullptr;
  auto s = ini->sections.find(Lower(section));
  if (s == ini->sections.end()) return nullptr;
  auto k = s->second.find(Lower(key));
  return k == s->second.end() ? nullptr : &k->second;
}

// A write may take fewer bytes than asked, so the rest is sent again from where it stopped.
bool WriteAll(int fd, const void* data, std::size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = ::write(fd, p, len);
    if (n <= 0) return false;
    p += n;
    len -= (std::size_t)n;
  }
  return true;
}

}  // namespace

KIVINI_HANDLE OpenKivIni(const char* path, const char* password) {
  if (!path || !*path) return 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  unsigned char head[kHeaderSize];
  if (!in.read(reinterpret_cast<char*>(head), kHeaderSize)) return 0;
  if (std::memcmp(head, kMagic, 4) != 0 || head[4] != 1) return 0;
  const std::uint32_t len = Le32(head + 16);
  // The length comes from the file and is not yet checked, so it is bounded before memory is taken
  // for it.
  if (len > kMaxText) return 0;
  std::string text(len, '\0');
  if (len && !in.read(&text[0], len)) return 0;
  CounterCrypt(password, head + 8, reinterpret_cast<unsigned char*>(text.data()), len);
  unsigned char check[16];
  CheckValue(password, head + 8, text, check);
  // A wrong password still deciphers to some bytes; only this comparison detects it. The header
  // has room for 12 of the digest's 16 bytes.
  if (std::memcmp(check, head + 20, 12) != 0) return 0;
  auto ini = std::make_unique<KivIni>();
  Parse(text, ini.get());
  std::fill(text.begin(), text.end(), '\0');
  // Reading and parsing need no lock, as no other thread knows the table until it is in g_open.
  std::lock_guard<std::mutex> lock(g_lock);
  KivIni* raw = ini.release();
  g_open.insert(raw);
  return reinterpret_cast<KIVINI_HANDLE>(raw);
}

std::uint32_t GetKIVProfileString(const char* section, const char* key, const char* lpDefault, char* out,
                                  std::uint32_t size, KIVINI_HANDLE h) {
  if (!out || size < 1) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_open.count(reinterpret_cast<KivIni*>(h))) {
    out[0] = 0;
    return 0;
  }
  const std::string* v = Find(h, section, key);
  // A key present with an empty value gives "", not the default, unlike GetKIVProfileInt. The
  // default is trimmed like a stored value.
  std::string value = v ? *v : Trim(lpDefault ? lpDefault : "");
  // Leaves room for the terminator: "hello" with size 4 gives "hel" and returns 3.
  std::size_t n = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  return (std::uint32_t)n;
}

int GetKIVProfileInt(const char* section, const char* key, int nDefault, KIVINI_HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  const std::string* v = Find(h, section, key);
  if (!v || v->empty()) return nDefault;
  const char* p = v->c_str();
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  long long n = 0;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p++ - '0');
    // Clamping at every digit keeps n * 10 from overflowing: "9999999999" ends as 2147483647 and
    // "-9999999999" as -2147483648.
    if (n > 0x7FFFFFFFLL) n = 0x80000000LL;   // clamp; the sign decides below
  }
  if (neg) n = -n;
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  if (n < -0x7FFFFFFFLL - 1) n = -0x7FFFFFFFLL - 1;
  return (int)n;
}

void CloseKivIni(KIVINI_HANDLE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto* ini = reinterpret_cast<KivIni*>(h);
  // erase finds nothing for a handle already closed, so a table is not deleted twice.
  if (g_open.erase(ini)) delete ini;
}

int WriteKivIni(const char* path, const char* password, const std::string& iniText) {
  // The same limit as in OpenKivIni, so that no file is written that the reader would refuse for
  // its length.
  if (!path || !*path || iniText.size() > kMaxText) return 0;
  unsigned char head[kHeaderSize] = {};
  std::memcpy(head, kMagic, 4);
  head[4] = 1;
  std::random_device rd;
  // The key stream depends only on password and nonce; a repeated nonce would encipher two texts
  // with the same stream.
  for (int i = 0; i < 8; i += 4) PutLe32(head + 8 + i, rd());
  PutLe32(head + 16, (std::uint32_t)iniText.size());
  unsigned char check[16];
  CheckValue(password, head + 8, iniText, check);
  std::memcpy(head + 20, check, 12);
  std::string body = iniText;
  CounterCrypt(password, head + 8, reinterpret_cast<unsigned char*>(body.data()), body.size());

  // A temporary in the same directory lets rename replace the old file in one step, after fsync
  // has written the new content out.
  std::string temp = std::string(path) + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  bool ok = WriteAll(fd, head, kHeaderSize) && WriteAll(fd, body.data(), body.size());
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even when a write has failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), path) != 0) {
    std::remove(temp.c_str());
    return 0;
  }
  return 1;
}
