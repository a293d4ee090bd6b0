// In-memory INI reader.
#include "common/ini_cache.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/file_util.h"
#include "platform/core/profile.h"

namespace {

// Changes ASCII letters only and ignores the locale. Load and GetInt both pass names through it,
// which is what makes lookups blind to case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

CIniCache::CIniCache(int cachedMode) : cached(cachedMode) {}

CIniCache::~CIniCache() { Clear(); }

void CIniCache::Clear() { sections.reset(); }

int CIniCache::Load(const char* file) {
  if (!cached) return 0;
  path = file ? file : "";
  Clear();
  sections = std::make_unique<std::unordered_map<std::string, std::unique_ptr<KeyMap>>>();
  sections->reserve(100);
  std::string text;
  if (!file || !ReadWholeFile(path, &text)) return 0;
  // Ends a last line that has no line break of its own.
  text += "\r\n";

  KeyMap* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    std::size_t end = lf;
    if (end > pos && text[end - 1] == '\r') --end;   // CR LF ends a line; a lone CR stays in it
    std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = lf + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      // Only a line whose first "]" is also its last character opens a section; "[A]x=1" falls
      // through and is read as a key.
      if (close != std::string_view::npos && close == line.size() - 1) {
        std::string name = Upper(std::string(line.substr(1, close - 1)));
        // "[]" opens nothing, so the keys after it still go to the section before.
        if (name.empty()) continue;
        auto keys = std::make_unique<KeyMap>();
        keys->reserve(1000);
        // Taken before the move empties keys. The map owns the KeyMap through a pointer, so this
        // address survives later growth. A repeated section replaces the earlier one along with
        // its keys.
        current = keys.get();
        (*sections)[name] = std::move(keys);
        continue;
      }
    }
    // Searching from the second character demands a key of at least one character. Keys ahead of
    // the first section are dropped.
    std::size_t eq = line.find('=', 1);
    if (eq == std::string_view::npos || !current) continue;
    std::string key = Upper(std::string(Trim(line.substr(0, eq))));
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    (*current)[key] = std::string(value);
  }
  return 1;
}

int CIniCache::ParseInt(const char* text) {
  if (!text) return 0;
  std::string s(text);
  if (s.size() > 1) {
    // "12 // note" is cut to "12", while a text starting with "//" is left whole and reads as 0.
    std::size_t c = s.find("//", 1);
    if (c != std::string::npos) s.resize(c);
  }
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  errno = 0;
  long v = std::strtol(s.c_str(), nullptr, 10);
  // On overflow strtol gives the limit of long, so huge numbers end up clamped here too.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

int CIniCache::GetInt(const char* section, const char* key, int defaultValue, const char* file) {
  if (!cached) return (int)GetPrivateProfileInt(section, key, defaultValue, file);
  // Before a first Load, or after Clear, there is no map and the default is returned.
  if (!sections || !section || !key) return defaultValue;
  auto s = sections->find(Upper(section));
  if (s == sections->end() || !s->second) return defaultValue;
  auto k = s->second->find(Upper(key));
  // Only an empty value gives the default; a text without digits goes to ParseInt and gives 0.
  if (k == s->second->end() || k->second.empty()) return defaultValue;
  return ParseInt(k->second.c_str());
}
