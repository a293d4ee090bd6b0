// String, path and file helpers (see text_util.h).
#include "common/text_util.h"

#include <cctype>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <ctime>
#include <string>
#include "platform/core/path.h"

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// Cuts the end first by writing terminators, then moves the rest, terminator included, to the
// front. Only the front pass skips a one-character text, so a lone blank still becomes empty with
// length 0.
int TrimWhitespace(char* s) {
  if (!s) return 0;
  std::size_t len = std::strlen(s);
  const bool single = len == 1;
  while (len > 0 && IsSpace(s[len - 1])) s[--len] = 0;
  if (!single) {
    std::size_t lead = 0;
    while (lead < len && IsSpace(s[lead])) ++lead;
    if (lead) {
      std::memmove(s, s + lead, len - lead + 1);
      len -= lead;
    }
  }
  return (int)len;
}

// The 0 it returns is no length; callers that need one must measure again.
int TrimBlanks(char* s) {
  if (!s || !*s) return 0;
  std::size_t len = std::strlen(s);
  while (len > 0 && s[len - 1] == ' ') s[--len] = 0;
  std::size_t lead = 0;
  while (lead < len && s[lead] == ' ') ++lead;
  if (lead) std::memmove(s, s + lead, len - lead + 1);
  return 0;
}

// The kept text is moved to the front, so a non-null result is the caller's own pointer.
char* StripWhitespace(char* s) {
  if (!s) return nullptr;
  std::size_t len = std::strlen(s);
  std::size_t b = 0;
  while (b < len && IsSpace(s[b])) ++b;
  while (len > b && IsSpace(s[len - 1])) --len;
  // len is already cut at the end, so the old terminator is not moved and a new one must follow.
  std::memmove(s, s + b, len - b);
  s[len - b] = 0;
  return s[0] ? s : nullptr;
}

void TrimCString(std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

// Writes terminators over the delimiters and returns pointers into line, so the fields live only
// as long as that buffer. With max 2, the text a,b,c gives a and b; the rest is dropped.
int SplitFields(char* line, char** fields, std::int16_t max, const char* delimiters) {
  if (!line || !fields || max <= 0 || !delimiters) return 0;
  const std::size_t len = std::strlen(line);
  if (len >= 32768) return 0;
  int count = 0;
  char* start = line;
  // Running on to i equal to len lets the terminator close the last field like a delimiter.
  for (std::size_t i = 0; i <= len && count < max; ++i) {
    const char c = line[i];
    if (c != 0 && !std::strchr(delimiters, c)) continue;
    line[i] = 0;
    TrimWhitespace(start);
    fields[count++] = start;
    start = line + i + 1;
    if (c == 0) break;
  }
  return count & 0xFFFF;
}

void GetDelimitedField(const char* s, char* out, std::uint16_t size, std::int16_t n, char sep) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!s || n < 1) return;
  const char* p = s;
  // Steps over n - 1 separators: for field 2 of a|b|c, p ends on the b.
  for (int k = 1; k < n; ++k) {
    p = std::strchr(p, sep);
    if (!p) return;
    ++p;
  }
  std::size_t len = 0;
  while (p[len] && p[len] != sep) ++len;
  if (len > (std::size_t)size - 1) len = (std::size_t)size - 1;
  std::memcpy(out, p, len);
  out[len] = 0;
}

// For a||b||c, separator || and n 2, the field starts at 3 and the next separator is at 4, which
// leaves b.
std::string GetDelimitedField2(const char* s, const char* sep, int n) {
  // An empty separator would match at every position, so it finds no field.
  if (!s || !sep || !*sep || n < 1) return std::string();
  const std::string text(s);
  const std::size_t sl = std::strlen(sep);
  std::size_t pos = 0;
  for (int k = 1; k < n; ++k) {
    std::size_t f = text.find(sep, pos);
    if (f == std::string::npos) return std::string();
    pos = f + sl;
  }
  std::size_t end = text.find(sep, pos);
  return text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

void GetDelimitedField2(const char* s, char* out, const char* sep, int n, std::size_t outSize) {
  if (!out || outSize == 0) return;
  std::string f = GetDelimitedField2(s, sep, n);
  // Counts bytes, not characters, and leaves room for the terminator that the copy below includes.
  if (f.size() > outSize - 1) f.resize(outSize - 1);
  std::memcpy(out, f.c_str(), f.size() + 1);
}

// The first match of the tag counts, wherever it stands. In name=Tom;x, tag name and end tag ;
// give Tom.
char* GetTaggedText(const char* s, const char* tag, char* out, int maxLen, const char* endTag) {
  if (!out || maxLen <= 0) return nullptr;
  out[0] = 0;
  if (!s || !tag || !*tag) return nullptr;
  const char* p = std::strstr(s, tag);
  if (!p) return nullptr;
  p += std::strlen(tag);
  if (*p) ++p;   // the '=' or ':' behind the tag
  const char* e = (endTag && *endTag) ? std::strstr(p, endTag) : nullptr;
  std::size_t len = e ? (std::size_t)(e - p) : std::strlen(p);
  if (len > (std::size_t)maxLen - 1) len = (std::size_t)maxLen - 1;
  std::memcpy(out, p, len);
  out[len] = 0;
  return out;
}

char* GetProgramDir(char* buf, int size) {
  if (!buf || size <= 0) return buf;
  std::string dir = ProgramDir();
  std::size_t n = dir.size() < (std::size_t)size - 1 ? dir.size() : (std::size_t)size - 1;
  std::memcpy(buf, dir.data(), n);
  buf[n] = 0;
  return buf;
}

void AppendBackslash(char* path, std::size_t size) {
  if (!path) return;
  const std::size_t len = strnlen(path, size);
  // Needs room for the backslash and a new terminator: at size 257, 255 characters just fit. An
  // unterminated buffer gives len equal to size and stays unchanged.
  if (len < 1 || len > 255 || len + 1 >= size) return;
  if (path[len - 1] == '\\') return;
  path[len] = '\\';
  path[len + 1] = 0;
}

int PathExists(const char* path) {
  if (!path || !*path) return 0;
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 ? 1 : 0;
}

int CanOpenFile(const std::string& path) {
  std::FILE* f = std::fopen(ResolvePath(path).c_str(), "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

long long GetFileSize(const char* path) {
  if (!path) return 0;
  long long n = FileSize(path);
  return n < 0 ? 0 : n;
}

long long FileLength(std::FILE* f) {
  if (!f) return 0;
  long pos = std::ftell(f);
  if (std::fseek(f, 0, SEEK_END) != 0) return 0;
  long len = std::ftell(f);
  std::fseek(f, pos, SEEK_SET);
  return len < 0 ? 0 : len;
}

int IsFileRecent(const char* path, int hours) {
  if (!path) return 0;
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0) return 0;
  long long age = (long long)std::time(nullptr) - (long long)st.st_mtime;
  // A file stamped in the future counts as brand new.
  if (age < 0) age = 0;
  // Whole days drop out: 90,000 seconds leave 3,600, hour part 1.
  const long long hourPart = (age % 86400) / 3600;
  return hourPart < hours ? 1 : 0;
}

void DeleteFiles(const std::string& dir, const std::string& pattern) {
  const std::string real = ResolvePath(dir);
  DIR* d = opendir(real.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    const std::string full = real + "/" + e->d_name;
    struct stat st;
    // Looks at the entry itself, so a link to a folder is removed and its target stays.
    if (lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(full.c_str());
  }
  closedir(d);
}

namespace {
void DeleteBelow(const std::string& real) {
  DIR* d = opendir(real.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    // Also skips the folder's own entry and its parent, without which the recursion would never
    // end or climb out of the tree.
    if (e->d_name[0] == '.') continue;
    const std::string full = real + "/" + e->d_name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // rmdir takes only empty folders, so the contents go first; a folder that still holds a dot
      // name stays.
      DeleteBelow(full);
      rmdir(full.c_str());
    } else {
      unlink(full.c_str());
    }
  }
  closedir(d);
}
}  // namespace

void DeleteDirectoryTree(const char* dir) {
  if (!dir || !*dir) return;
  DeleteBelow(ResolvePath(dir));
}

// Compares instead of subtracting, since a difference of two int32 values can overflow.
int CompareIntsDescending(const void* a, const void* b) {
  std::int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x > y ? -1 : (x < y ? 1 : 0);
}

// Packed 6-byte records may lie unaligned, hence the memcpy. The index settles equal values, as
// qsort itself promises no order for them.
int CompareFloatKey(const void* a, const void* b) {
  float x, y;
  std::int16_t i, j;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  std::memcpy(&i, (const char*)a + 4, 2);
  std::memcpy(&j, (const char*)b + 4, 2);
  if (x < y) return -1;
  if (x > y) return 1;
  return i < j ? -1 : (i > j ? 1 : 0);
}

int CompareTextKey(const void* a, const void* b) {
  const char* ta = (const char*)a;
  const char* tb = (const char*)b;
  // Byte order up to the terminator, as strcmp on unsigned characters.
  int c = 0;
  // Stops after 21 bytes, so a text that fills its field needs no terminator.
  for (int k = 0; k < 21; ++k) {
    unsigned char x = (unsigned char)ta[k], y = (unsigned char)tb[k];
    if (x != y) {
      c = x < y ? -1 : 1;
      break;
    }
    if (!x) break;
  }
  if (c) return c;
  std::int16_t i, j;
  std::memcpy(&i, ta + 21, 2);
  std::memcpy(&j, tb + 21, 2);
  return i < j ? -1 : (i > j ? 1 : 0);
}

std::string TrimmedCopy(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace((unsigned char)s[a])) ++a;
  while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string AsciiLowerCopy(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// A single pass over the source, so added ampersands are not escaped again.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}
