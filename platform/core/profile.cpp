// Private-profile (INI) files, read and written with Win32 semantics.
//
// The file is kept as its lines; only the lines a write touches change, so
// comments, blank lines and lines we do not understand survive every write.
// Names are GBK: ASCII letters compare without case, and the second byte of a
// two-byte character is never folded.
#include "platform/core/profile.h"

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/file_util.h"
#include "platform/core/path.h"

namespace {

constexpr std::size_t kMaxProfileBytes = (std::size_t)64 << 20;

std::atomic<unsigned> g_fileReads{0};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (IsGbkLead(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Position of the last ']' of a header line that is not the second byte of a
// two-byte character, or npos.
std::size_t FindHeaderEnd(std::string_view s) {
  std::size_t end = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsGbkLead((unsigned char)s[i]) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == ']') end = i;
  }
  return end;
}

enum class LineKind { Other, Section, Key };

struct Line {
  std::string raw;       // the bytes of the line, without its line end
  std::string eol;       // "\r\n", "\n" or "" (last line without one)
  LineKind kind = LineKind::Other;
  std::string name;      // section or key name
  std::string value;     // trimmed value of a key line, quotes kept
};

void Classify(Line* l) {
  std::string_view t = Trim(l->raw);
  l->kind = LineKind::Other;
  l->name.clear();
  l->value.clear();
  if (t.empty() || t[0] == ';' || t[0] == '#') return;
  if (t[0] == '[') {
    std::size_t end = FindHeaderEnd(t);
    if (end != std::string_view::npos) {
      l->kind = LineKind::Section;
      l->name = std::string(Trim(t.substr(1, end - 1)));
      return;
    }
  }
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view key = Trim(t.substr(0, eq));
  if (key.empty()) return;
  l->kind = LineKind::Key;
  l->name = std::string(key);
  l->value = std::string(Trim(t.substr(eq + 1)));
}

// What callers see of a value: one pair of enclosing double quotes removed.
std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

struct IniFile {
  std::string bom;
  std::vector<Line> lines;
  std::string eol = "\r\n";   // for lines we add
  bool whole = true;   // false when the file could not be read in full

  // False when the file is missing, unreadable or too big to rewrite safely.
  bool Load(const std::string& path) {
    ++g_fileReads;
    std::string data;
    if (!ReadWholeFile(path, &data, kMaxProfileBytes + 1)) {
      whole = !FileExists(path) && !DirExists(path);
      return false;
    }
    if (data.size() > kMaxProfileBytes) {
      data.resize(kMaxProfileBytes);
      whole = false;
    }
    std::string_view s(data);
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") {
      bom = "\xEF\xBB\xBF";
      s.remove_prefix(3);
    }
    bool eolSeen = false;
    while (!s.empty()) {
      Line l;
      std::size_t nl = s.find('\n');
      std::string_view body = nl == std::string_view::npos ? s : s.substr(0, nl);
      if (nl != std::string_view::npos) {
        if (!body.empty() && body.back() == '\r') {
          body.remove_suffix(1);
          l.eol = "\r\n";
        } else {
          l.eol = "\n";
        }
        if (!eolSeen) eol = l.eol;
        eolSeen = true;
        s.remove_prefix(nl + 1);
      } else {
        s = {};
      }
      l.raw = std::string(body);
      Classify(&l);
      lines.push_back(std::move(l));
    }
    return true;
  }

  std::string Text() const {
    std::string out = bom;
    for (const Line& l : lines) {
      out += l.raw;
      out += l.eol;
    }
    return out;
  }

  // [begin, end) of the lines of each section with that name (header included).
  std::vector<std::pair<std::size_t, std::size_t>> Sections(std::string_view section) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind != LineKind::Section || !SameName(lines[i].name, section)) continue;
      std::size_t j = i + 1;
      while (j < lines.size() && lines[j].kind != LineKind::Section) ++j;
      out.emplace_back(i, j);
      i = j - 1;
    }
    return out;
  }

  const Line* FindKey(std::string_view section, std::string_view key) const {
    for (auto [b, e] : Sections(section))
      for (std::size_t i = b + 1; i < e; ++i)
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key)) return &lines[i];
    return nullptr;
  }

  bool HasSection(std::string_view section) const { return !Sections(section).empty(); }

  Line MakeLine(std::string raw) const {
    Line l;
    l.raw = std::move(raw);
    l.eol = eol;
    Classify(&l);
    return l;
  }

  void Insert(std::size_t at, Line l) {
    // The line before the new one needs an end of its own.
    if (at > 0 && at == lines.size() && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
    lines.insert(lines.begin() + (std::ptrdiff_t)at, std::move(l));
  }
};

// A settings file is read once and kept as its lines while it stays as it
// was (same file, size and modification time): a start that looks up
// hundreds of keys reads each file once, even a huge one.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
  }
};

bool StampOf(const std::string& real, FileStamp* out) {
  struct stat st;
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->dev = st.st_dev;
  out->ino = st.st_ino;
  out->size = st.st_size;
  out->mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

struct CachedIni {
  FileStamp stamp;
  std::shared_ptr<const IniFile> ini;
  bool loaded = false;
};

constexpr std::size_t kMaxCachedFiles = 64;
std::mutex g_cacheLock;
std::map<std::string, CachedIni> g_cache;   // by resolved path

// The file's lines (empty for a missing file); *loaded as IniFile::Load.
std::shared_ptr<const IniFile> ReadIni(const std::string& file, bool* loaded = nullptr) {
  const std::string real = ResolvePath(file);
  FileStamp before;
  const bool exists = !real.empty() && StampOf(real, &before);
  if (exists) {
    std::lock_guard<std::mutex> lk(g_cacheLock);
    auto it = g_cache.find(real);
    if (it != g_cache.end() && it->second.stamp == before) {
      if (loaded) *loaded = it->second.loaded;
      return it->second.ini;
    }
  }
  auto ini = std::make_shared<IniFile>();
  const bool ok = ini->Load(file);
  if (loaded) *loaded = ok;
  FileStamp after;
  // Kept only when nothing changed the file while it was read, and when its
  // time is older than a second: file times are coarse, so a file changed
  // again within the same tick could keep its size and time; a file that
  // old gets a later time from any change after this read.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nowNs = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
  if (exists && StampOf(real, &after) && after == before && before.mtimeNs + 1000000000LL < nowNs) {
    std::lock_guard<std::mutex> lk(g_cacheLock);
    if (g_cache.size() >= kMaxCachedFiles && !g_cache.count(real)) g_cache.clear();
    g_cache[real] = CachedIni{before, ini, ok};
  }
  return ini;
}

void Forget(const std::string& file) {
  const std::string real = ResolvePath(file);
  std::lock_guard<std::mutex> lk(g_cacheLock);
  g_cache.erase(real);
}

void AddUnique(std::vector<std::string>* names, const std::string& n) {
  for (const std::string& x : *names)
    if (SameName(x, n)) return;
  names->push_back(n);
}

std::vector<std::string> SectionNames(const IniFile& ini) {
  std::vector<std::string> out;
  for (const Line& l : ini.lines)
    if (l.kind == LineKind::Section) AddUnique(&out, l.name);
  return out;
}

std::vector<std::string> KeyNames(const IniFile& ini, std::string_view section) {
  std::vector<std::string> out;
  for (auto [b, e] : ini.Sections(section))
    for (std::size_t i = b + 1; i < e; ++i)
      if (ini.lines[i].kind == LineKind::Key) AddUnique(&out, ini.lines[i].name);
  return out;
}

// Copies a double-NUL list into buf with the Win32 rules for a short buffer.
DWORD CopyList(const std::vector<std::string>& items, char* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  if (size == 1) {
    buf[0] = 0;
    return 0;
  }
  std::string all;
  for (const std::string& s : items) {
    all += s;
    all += '\0';
  }
  if (all.empty()) {
    buf[0] = 0;
    buf[1] = 0;
    return 0;
  }
  // all holds the names each with its NUL; the list needs one more NUL.
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = 0;
    return (DWORD)all.size();
  }
  std::memcpy(buf, all.data(), size - 2);
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

DWORD CopyString(std::string_view s, char* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
  if (n) std::memcpy(buf, s.data(), n);
  buf[n] = 0;
  return (DWORD)n;
}

// A name we can write without breaking the line structure of the file.
bool WritableText(const char* s) { return std::strpbrk(s, "\r\n") == nullptr; }

bool ValidSectionName(const char* s) {
  return WritableText(s) && FindHeaderEnd(s) == std::string_view::npos && !Trim(s).empty();
}

bool ValidKeyName(const char* s) {
  std::string_view k = Trim(s);
  return WritableText(s) && !k.empty() && k.find('=') == std::string_view::npos && k[0] != '[' && k[0] != ';' &&
         k[0] != '#';
}

std::uint32_t ParseProfileInt(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size() && IsBlank(v[i])) ++i;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  std::uint32_t r = 0;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    for (i += 2; i < v.size(); ++i) {
      char c = v[i];
      unsigned d;
      if (c >= '0' && c <= '9') d = (unsigned)(c - '0');
      else if (c >= 'a' && c <= 'f') d = (unsigned)(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = (unsigned)(c - 'A' + 10);
      else break;
      r = r * 16u + d;
    }
  } else {
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) r = r * 10u + (unsigned)(v[i] - '0');
  }
  return neg ? 0u - r : r;
}

// The value as callers see it, or nothing when the key or section is missing.
std::optional<std::string> LookUp(const char* section, const char* key, const std::string& file) {
  if (!section || !key) return std::nullopt;
  bool loaded = false;
  const std::shared_ptr<const IniFile> ini = ReadIni(file, &loaded);
  if (!loaded) return std::nullopt;
  const Line* l = ini->FindKey(Trim(section), Trim(key));
  if (!l) return std::nullopt;
  return Unquote(l->value);
}

std::string DefaultText(const char* def) {
  if (!def) return {};
  std::string_view d(def);
  while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
  return std::string(d);
}

std::atomic<unsigned> g_writeFailures{0};

// One key of a write checked: text that would break the file's lines is refused.
bool ValidEdit(const char* section, const char* key, const char* value) {
  if (!section || !ValidSectionName(section)) return false;
  if (key && !ValidKeyName(key)) return false;
  return !value || WritableText(value);
}

// Applies one write (key=value; a null value deletes the key, a null key the
// section) to the lines of the file.
void Apply(IniFile* ini, const char* section, const char* key, const char* value) {
  const std::string_view sec = Trim(section);
  auto sections = ini->Sections(sec);
  if (!key) {
    // Remove every section of that name, from its header to the next one.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
      ini->lines.erase(ini->lines.begin() + (std::ptrdiff_t)it->first, ini->lines.begin() + (std::ptrdiff_t)it->second);
    return;
  }
  const std::string_view k = Trim(key);
  if (!value) {
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
      for (std::size_t i = it->second; i-- > it->first + 1;)
        if (ini->lines[i].kind == LineKind::Key && SameName(ini->lines[i].name, k))
          ini->lines.erase(ini->lines.begin() + (std::ptrdiff_t)i);
    return;
  }
  Line* found = nullptr;
  for (auto [b, e] : sections) {
    for (std::size_t i = b + 1; i < e && !found; ++i)
      if (ini->lines[i].kind == LineKind::Key && SameName(ini->lines[i].name, k)) found = &ini->lines[i];
    if (found) break;
  }
  if (found) {
    // Keep the key as the file spells it.
    std::string raw = found->name + "=" + value;
    if (found->raw != raw) {
      found->raw = raw;
      Classify(found);
    }
  } else if (!sections.empty()) {
    auto [b, e] = sections.front();
    std::size_t at = b + 1;
    for (std::size_t i = b + 1; i < e; ++i)
      if (ini->lines[i].kind == LineKind::Key) at = i + 1;
    ini->Insert(at, ini->MakeLine(std::string(k) + "=" + value));
  } else {
    if (!ini->lines.empty() && !Trim(ini->lines.back().raw).empty()) ini->Insert(ini->lines.size(), ini->MakeLine(""));
    ini->Insert(ini->lines.size(), ini->MakeLine("[" + std::string(sec) + "]"));
    ini->Insert(ini->lines.size(), ini->MakeLine(std::string(k) + "=" + value));
  }
}

// Applies the writes in order and stores the file once (nothing when no line
// changed). A refused key refuses the whole set.
bool WriteEntries(const profile_entry* entries, std::size_t count, const std::string& file, bool later) {
  if (file.empty()) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!ValidEdit(entries[i].section, entries[i].key, entries[i].value)) return false;

  IniFile ini = *ReadIni(file);
  // Never replace a file we could not read in full: its lines would be lost;
  // nor one the user made read-only (a write to it fails, as Win32's does).
  if (!ini.whole || IsReadOnlyFile(file)) {
    ++g_writeFailures;
    return false;
  }
  const std::string before = ini.Text();
  for (std::size_t i = 0; i < count; ++i) Apply(&ini, entries[i].section, entries[i].key, entries[i].value);

  const std::string after = ini.Text();
  if (after == before) return true;   // nothing to change (also: nothing to delete)
  Forget(file);   // read again at the next look-up
  if (later) {
    // Until the writer thread renames it in place, the file keeps its old
    // stamp: the new lines are read from the temporary, never kept as the old.
    const bool ok = WriteFileAtomicLater(file, after);
    Forget(file);
    if (ok) return true;
  } else if (WriteFileAtomic(file, after)) {
    return true;
  }
  ++g_writeFailures;
  return false;
}

bool Write(const char* section, const char* key, const char* value, const std::string& file, bool later = false) {
  const profile_entry e{section, key, value};
  return WriteEntries(&e, 1, file, later);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* lpDefault, char* buf, DWORD size,
                              const char* file) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  if (!file) return CopyString(DefaultText(lpDefault), buf, size);
  if (!section) return CopyList(SectionNames(*ReadIni(file)), buf, size);
  if (!key) return CopyList(KeyNames(*ReadIni(file), Trim(section)), buf, size);
  std::optional<std::string> v = LookUp(section, key, file);
  return CopyString(v ? *v : DefaultText(lpDefault), buf, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int nDefault, const char* file) {
  if (!file) return (UINT)nDefault;
  std::optional<std::string> v = LookUp(section, key, file);
  // A missing key, and (as Win32) an empty value, give the default.
  if (!v || v->empty()) return (UINT)nDefault;
  return ParseProfileInt(*v);
}

unsigned ProfileWriteFailures() { return g_writeFailures.load(); }

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!file) return FALSE;
  return Write(section, key, value, file) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  if (!section || !file) return CopyList({}, buf, size);
  const std::shared_ptr<const IniFile> cached = ReadIni(file);
  const IniFile& ini = *cached;
  std::vector<std::string> items;
  for (auto [b, e] : ini.Sections(Trim(section)))
    for (std::size_t i = b + 1; i < e; ++i)
      if (ini.lines[i].kind == LineKind::Key) items.push_back(ini.lines[i].name + "=" + ini.lines[i].value);
  return CopyList(items, buf, size);
}

std::string ProfileGetString(const char* section, const char* key, const char* def, const std::string& file) {
  std::optional<std::string> v = LookUp(section, key, file);
  return v ? *v : DefaultText(def);
}

int ProfileGetInt(const char* section, const char* key, int def, const std::string& file) {
  return (int)GetPrivateProfileInt(section, key, def, file.c_str());
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const std::string& file) {
  return Write(section, key, value, file);
}

bool ProfileWriteInt(const char* section, const char* key, int value, const std::string& file) {
  return Write(section, key, std::to_string(value).c_str(), file);
}

bool ProfileWriteStringLater(const char* section, const char* key, const char* value, const std::string& file) {
  return Write(section, key, value, file, true);
}

bool ProfileWriteEntriesLater(const std::vector<profile_entry>& entries, const std::string& file) {
  return WriteEntries(entries.data(), entries.size(), file, true);
}

void ProfileForget(const std::string& file) {
  if (!file.empty()) Forget(file);
}

std::vector<std::string> ProfileSectionNames(const std::string& file) { return SectionNames(*ReadIni(file)); }

std::vector<std::string> ProfileKeyNames(const char* section, const std::string& file) {
  if (!section) return {};
  return KeyNames(*ReadIni(file), Trim(section));
}

unsigned ProfileFileReads() { return g_fileReads.load(); }
