// In-memory INI file: parse, look up, change, write back atomically.
#include "shell/ini_document.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/settings_file.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"

namespace {

// Keeps an INI file as one flat vector of typed lines, answers lookups by scanning it and turns it
// back into text. Load and LoadUserFile empty the document, read the bytes and pass them to Parse;
// LoadUserFile first rejects bytes that look damaged. Lookups and changes go through FindSection
// and then FindKey, which give indexes into m_lines, so an index is good only until the next
// insert or erase. A section is no object of its own: it is the run of lines from its header to
// the next header, and the vector order is the file order.
constexpr std::size_t kMaxIniBytes = kMaxSettingsIniBytes;   // a settings file larger than this is not ours

// Folds only ASCII A..Z, whatever the locale; bytes from 0x80 up must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool HasControlBytes(std::string_view s) {
  for (char c : s) {
    // Without the unsigned cast, GBK and UTF-8 bytes would be negative where char is signed and
    // would count as control bytes.
    unsigned char u = (unsigned char)c;
    if (u < 0x20 && u != '\t') return true;
    if (u == 0x7F) return true;
  }
  return false;
}

std::string CleanValue(std::string_view raw) {
  std::string_view v = Trim(raw);
  // Quotes go after the trim, so blanks inside them survive: " a " in quotes keeps both blanks.
  // The size test leaves a lone quote as it is.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

// Reads up to the first character that is no digit of the base: "12abc" gives 12, "-0x10" gives
// -16, "abc" gives 0.
int ParseProfileInt(std::string_view value) {
  std::string_view v = Trim(value);
  bool neg = false;
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    neg = v.front() == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  // Needs something after the prefix; a bare "0x" is read as decimal and stops at the x with 0.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  long long n = 0;
  for (char c : v) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    n = n * base + d;
    // Stopping at 2147483648 keeps a long run of digits from overflowing n. The value is one above
    // INT_MAX so that -2147483648 can still be reached; the clamp below brings the positive case
    // down to 2147483647.
    if (n > (long long)INT_MAX + 1) { n = (long long)INT_MAX + 1; break; }
  }
  if (neg) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  return (int)n;
}

bool CIniDocument::Load(const std::string& winPath) {
  // Emptied before the read, so a failed load leaves nothing of an earlier file behind.
  m_lines.clear();
  std::string bytes;
  if (!ReadSettingsFile(winPath, &bytes, kMaxIniBytes)) return false;
  Parse(bytes);
  return true;
}

namespace {

// Invalid sequences of the text read as GBK (a lead byte 0x81..0xFE and a
// trail 0x40..0xFE other than 0x7F; 0x80 and 0xFF stand for nothing).
std::size_t BadGbkSequences(std::string_view s) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char u = (unsigned char)s[i];
    if (u < 0x80) continue;
    if (u == 0x80 || u == 0xFF || i + 1 == s.size()) {
      ++bad;
      continue;
    }
    const unsigned char t = (unsigned char)s[i + 1];
    // A bad trail byte is not skipped but judged again on its own: 0x81 0x20 counts once, and the
    // scan goes on at the blank.
    if (t < 0x40 || t == 0x7F || t == 0xFF) ++bad;
    else ++i;
  }
  return bad;
}

// Invalid sequences of the text read as UTF-8.
std::size_t BadUtf8Sequences(std::string_view s) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char u = (unsigned char)s[i];
    if (u < 0x80) {
      ++i;
      continue;
    }
    // The number of continuation bytes comes from the top bits of the lead: 0xE4 >> 4 is 14, so
    // two must follow. A stray continuation byte gives -1.
    const int n = (u >> 5) == 6 ? 1 : (u >> 4) == 14 ? 2 : (u >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + (std::size_t)n >= s.size()) {   // no lead byte, or cut short
      ++bad;
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= n && ok; ++k) ok = ((unsigned char)s[i + (std::size_t)k] >> 6) == 2;
    if (!ok) ++bad;
    // After a broken sequence only the lead is passed over, so a valid character right behind it
    // is still recognised.
    i += ok ? (std::size_t)n + 1 : 1;
  }
  return bad;
}

}  // namespace

bool IniBytesLookDamaged(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return true;
  if (!bytes.empty() && bytes.back() == 0x1A) bytes.remove_suffix(1);   // an old editor's end-of-file mark
  std::size_t suspect = 0;
  for (char c : bytes) {
    const unsigned char u = (unsigned char)c;
    if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F) ++suspect;
  }
  // The encoding is not known here. Good UTF-8 text can be full of errors when read as GBK and the
  // other way round, so only the better reading counts.
  suspect += std::min(BadGbkSequences(bytes), BadUtf8Sequences(bytes));
  // Integer division: 250 bytes allow 2 + 2 = 4 suspects, and the fifth makes the file damaged.
  return suspect > 2 + bytes.size() / 100;
}

bool CIniDocument::LoadUserFile(const std::string& winPath) {
  m_lines.clear();
  std::string bytes;
  // The bound is one above kMaxIniBytes, because a read capped at the limit itself could never
  // make the size test below true.
  if (!ReadSettingsFile(winPath, &bytes, kMaxIniBytes + 1)) return false;
  if (bytes.size() > kMaxIniBytes || IniBytesLookDamaged(bytes)) {
    SetDamagedSettingsFileAside(winPath);
    return false;
  }
  Parse(bytes);
  return true;
}

void CIniDocument::Parse(std::string_view bytes) {
  m_lines.clear();
  std::size_t pos = 0;
  // The test is <= so that the end position is still visited: text ending in a line feed gives one
  // last empty line, which the trailing loop removes again. A last line without a line feed moves
  // pos to size + 1 and ends the loop.
  while (pos <= bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view raw = bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? bytes.size() + 1 : nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (HasControlBytes(raw)) continue;   // binary garbage: no reader would take it
    std::string_view t = Trim(raw);
    Line line;
    if (t.empty()) {
      line.kind = Line::kBlank;
    } else if (t.front() == ';' || t.front() == '#') {
      line.kind = Line::kComment;
      line.text = std::string(raw);
    } else if (t.front() == '[') {
      std::size_t close = t.find(']');
      if (close == std::string_view::npos) continue;
      line.kind = Line::kSection;
      // Text behind the bracket is not kept: "[ L2 ] x" is stored as L2 and saved as "[L2]".
      line.name = std::string(Trim(t.substr(1, close - 1)));
    } else {
      std::size_t eq = t.find('=');
      if (eq == std::string_view::npos || eq == 0) continue;
      line.kind = Line::kKey;
      line.name = std::string(Trim(t.substr(0, eq)));
      if (line.name.empty()) continue;
      // Kept raw, quotes included, since CleanValue runs only on reading; a value nobody changes
      // keeps its quotes when saved.
      line.value = std::string(t.substr(eq + 1));
    }
    m_lines.push_back(std::move(line));
  }
  while (!m_lines.empty() && m_lines.back().kind == Line::kBlank) m_lines.pop_back();
}

int CIniDocument::FindSection(const char* section) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].kind == Line::kSection && EqualNoCase(m_lines[i].name, section)) return (int)i;
  return -1;
}

// sectionLine must be a valid index from FindSection. The scan ends at the next header, so keys
// under a later header of the same name are not found.
int CIniDocument::FindKey(int sectionLine, const char* key) const {
  for (std::size_t i = (std::size_t)sectionLine + 1; i < m_lines.size(); ++i) {
    if (m_lines[i].kind == Line::kSection) break;
    if (m_lines[i].kind == Line::kKey && EqualNoCase(m_lines[i].name, key)) return (int)i;
  }
  return -1;
}

bool CIniDocument::HasKey(const char* section, const char* key) const {
  int s = FindSection(section);
  return s >= 0 && FindKey(s, key) >= 0;
}

std::string CIniDocument::GetString(const char* section, const char* key, const char* def) const {
  int s = FindSection(section);
  int k = s >= 0 ? FindKey(s, key) : -1;
  if (k < 0) return def ? std::string(def) : std::string();
  return CleanValue(m_lines[(std::size_t)k].value);
}

std::string CIniDocument::GetText(const char* section, const char* key, const char* def, std::size_t maxBytes) const {
  std::string v = GetString(section, key, def);
  // A default longer than maxBytes is cut too, as GetString has already put it in v.
  if (v.size() > maxBytes) v.resize(GbkSafeLength(v, maxBytes));
  return v;
}

int CIniDocument::GetInt(const char* section, const char* key, int def) const {
  int s = FindSection(section);
  int k = s >= 0 ? FindKey(s, key) : -1;
  if (k < 0) return def;
  return ParseProfileInt(m_lines[(std::size_t)k].value);
}

void CIniDocument::SetString(const char* section, const char* key, std::string_view value) {
  // A value never carries a line break into the file.
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  int s = FindSection(section);
  if (s < 0) {
    // A blank line sets the new section off from the text before it; an empty document starts
    // directly with the header.
    if (!m_lines.empty()) m_lines.push_back(Line{});
    Line sec;
    sec.kind = Line::kSection;
    sec.name = section;
    m_lines.push_back(sec);
    s = (int)m_lines.size() - 1;
  }
  int k = FindKey(s, key);
  // An existing key is changed in place, so its position and the spelling of its name stay as in
  // the file.
  if (k >= 0) {
    m_lines[(std::size_t)k].value = v;
    return;
  }
  // Insert after the last key line of the section.
  std::size_t at = (std::size_t)s + 1;
  // Comments move the insert point as well, only blanks do not. With the header at 3, keys at 4
  // and 5, a blank at 6 and the next header at 7, at becomes 6 and the blank still separates the
  // sections.
  for (std::size_t i = (std::size_t)s + 1; i < m_lines.size() && m_lines[i].kind != Line::kSection; ++i)
    if (m_lines[i].kind != Line::kBlank) at = i + 1;
  Line kl;
  kl.kind = Line::kKey;
  kl.name = key;
  kl.value = v;
  m_lines.insert(m_lines.begin() + (std::ptrdiff_t)at, kl);
}

void CIniDocument::SetInt(const char* section, const char* key, int value) {
  SetString(section, key, std::to_string(value));
}

// The section header stays even when its last key is gone.
void CIniDocument::RemoveKey(const char* section, const char* key) {
  int s = FindSection(section);
  int k = s >= 0 ? FindKey(s, key) : -1;
  if (k >= 0) m_lines.erase(m_lines.begin() + k);
}

// Lines are rebuilt from their parts, so blanks before the equals sign are lost: "Key = 1" comes
// back as "Key= 1". Comments are written as they were read.
std::string CIniDocument::Serialize() const {
  std::string out;
  for (const Line& l : m_lines) {
    switch (l.kind) {
      case Line::kBlank: break;
      case Line::kComment: out += l.text; break;
      case Line::kSection: out += "[" + l.name + "]"; break;
      case Line::kKey: out += l.name + "=" + l.value; break;
    }
    out += "\r\n";
  }
  return out;
}

bool CIniDocument::Save(const std::string& winPath) const { return WriteSettingsFile(winPath, Serialize()); }
