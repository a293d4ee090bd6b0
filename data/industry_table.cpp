// Industry table, sector-index configuration and market rules.
#include "data/industry_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/code_rules.h"
#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/profile.h"

// Loads the industry list and the sector-index configuration, then answers which industry a value
// belongs to and whether a security matches a configured index. Load fills industries in file
// order and industry_map by number, with position linking a map entry back to the list. The
// lookups work on these containers, so Load has to come first. LoadRules reads one ratio
// separately and publishes it to the code rules through a callback, which reads it from
// g_IndustryTable.
CIndustryTable* g_IndustryTable = nullptr;

namespace {

// Stays null until SetSystemBlockTest is called; until then entries of kind 4 match no security.
SystemBlockTest g_systemBlockTest = nullptr;

// A field that is not there is an empty view without storage: nothing to copy.
void CopyField(char* dst, std::size_t size, std::string_view src) {
  // Cuts the text to size - 1 bytes to leave room for the terminator, so size must be at least 1.
  std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
  if (n > 0) std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// strchr also finds the terminator of blanks, so zero bytes at either end are removed too.
std::string_view Trim(std::string_view s, const char* blanks) {
  while (!s.empty() && std::strchr(blanks, s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(blanks, s.back())) s.remove_suffix(1);
  return s;
}

// Lines as a reader with a buffer of max characters sees them: a longer line
// goes on in the next piece; the line feed stays with its line. Each piece
// looks for its line feed within its own max characters only, so any text is
// walked once.
class CLineWalker {
public:
  // A max of 0 becomes 1, because Next would otherwise return empty pieces without moving on.
  CLineWalker(std::string_view text, std::size_t max) : m_text(text), m_max(max ? max : 1) {}
  bool Next(std::string_view* line) {
    if (m_pos >= m_text.size()) return false;
    const std::size_t room = std::min(m_max, m_text.size() - m_pos);
    const void* lf = std::memchr(m_text.data() + m_pos, '\n', room);
    // With max 254, a line of 300 characters including its line feed comes out as pieces of 254
    // and 46.
    const std::size_t len = lf ? (std::size_t)(static_cast<const char*>(lf) - (m_text.data() + m_pos)) + 1 : room;
    *line = m_text.substr(m_pos, len);
    m_pos += len;
    return true;
  }

private:
  std::string_view m_text;
  std::size_t m_max;
  std::size_t m_pos = 0;
};

// The n-th field (from 1) between separators; empty when there are fewer.
std::string_view Field(std::string_view s, int n) {
  for (int i = 1; i < n; ++i) {
    std::size_t bar = s.find('|');
    if (bar == std::string_view::npos) return {};
    s.remove_prefix(bar + 1);
  }
  // For "a|b|c" and n = 2 the loop removes "a|" and this returns "b". For the last field find
  // gives npos, and substr then takes the rest.
  return s.substr(0, s.find('|'));
}

long ToLong(std::string_view s) {
  // strtol needs a terminated string, which a view doesn't promise, hence the copy. Text without
  // leading digits gives 0.
  std::string t(s);
  errno = 0;
  long v = std::strtol(t.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return v;
}

// Returns 0 and leaves *ratio untouched until the global table has loaded its rules.
int ChiNextRatio(float* ratio) {
  if (!g_IndustryTable || !g_IndustryTable->RulesLoaded()) return 0;
  if (ratio) *ratio = g_IndustryTable->limit_ratio;
  return 1;
}

}  // namespace

void SetSystemBlockTest(SystemBlockTest test) { g_systemBlockTest = test; }

int IndustryNumberOfCode(const char* code) {
  if (!code || !*code) return 0;
  std::string text;
  if (code[0] >= 'A' && code[0] <= 'Z') {
    // The letter becomes a number from 10 up: 'C' is 67 - 55 = 12, so "C39" turns into "1239" and
    // then 1239.
    text = std::to_string(code[0] - 55) + (code + 1);
  } else {
    text = code;
  }
  return (int)ToLong(text);
}

CIndustryTable::CIndustryTable() : m_useGlobalPaths(true) {}
CIndustryTable::CIndustryTable(const std::string& homePath, const std::string& dataPath)
    : m_useGlobalPaths(false), m_home(homePath), m_data(dataPath) {}
CIndustryTable::~CIndustryTable() = default;

// The global paths are read on each call, so a change to them takes effect at the next load.
std::string CIndustryTable::HomePath() const { return m_useGlobalPaths ? g_HomePath : m_home; }
std::string CIndustryTable::DataPath() const { return m_useGlobalPaths ? g_PrivatePath : m_data; }

void CIndustryTable::Load() {
  industry_map.clear();
  industries.clear();
  std::string text;
  if (ReadWholeFile(HomePath() + "incon.dat", &text)) {
    bool inTable = false;
    CLineWalker lines(text, 254);
    for (std::string_view line; lines.Next(&line);) {
      if (line.size() >= 2 && line[0] == '#' && line[1] == '#') break;
      if (!inTable) {
        if (line.size() >= 6 && line[0] == '#' && strncasecmp(line.data() + 1, "ZJHHY", 5) == 0) inTable = true;
        continue;
      }
      std::string_view body = Trim(line, "\r\n");
      std::size_t bar = body.find('|');
      if (bar == std::string_view::npos) continue;
      std::string_view code = Trim(body.substr(0, bar), " \t");
      industry_entry e;
      CopyField(e.code, sizeof e.code, code);
      CopyField(e.name, sizeof e.name, Trim(body.substr(bar + 1), " \t"));
      e.number = IndustryNumberOfCode(e.code);
      // Keeps three-character codes and codes starting with M; other levels of the list are
      // skipped.
      if (e.number <= 0 || !(std::strlen(e.code) == 3 || e.code[0] == 'M')) continue;
      e.position = (int)industries.size();
      industries.push_back(e);
      // If a number occurs twice, the list keeps both entries but the map holds the later one,
      // with its position.
      industry_map[e.number] = e;
    }
  }
  index_cfg.clear();
  if (ReadWholeFile(DataPath() + "hq_cache\\kivindex.cfg", &text)) {
    CLineWalker lines(text, 254);
    for (std::string_view line; lines.Next(&line);) {
      std::string_view l = Trim(line, " \t\r\n");
      if (l.empty()) continue;
      index_cfg_entry e;
      CopyField(e.name, sizeof e.name, Field(l, 1));
      CopyField(e.code, sizeof e.code, Field(l, 2));
      e.kind = (std::int16_t)ToLong(Field(l, 3));
      // The kind decides where the value comes from: field 5 as text for kind 4, field 4 as a
      // number otherwise.
      if (e.kind == 4)
        CopyField(e.text, sizeof e.text, Field(l, 5));
      else
        e.number = (std::int32_t)ToLong(Field(l, 4));
      e.flags = (std::int16_t)ToLong(Field(l, 6));
      index_cfg.push_back(e);
    }
  }
}

void CIndustryTable::LoadRules() {
  char buf[100] = {};
  std::string file = DataPath() + "hq_cache\\hqrule.dat";
  GetPrivateProfileString("RULE", "CYBZDRatio", "0.10", buf, 99, file.c_str());
  limit_ratio = (float)std::atof(buf);
  // atof accepts words such as "inf" and "nan"; these become 0.
  if (!std::isfinite(limit_ratio)) limit_ratio = 0.f;
  m_rulesLoaded = true;
  // The callback is installed only if g_IndustryTable already points to this object, so assign it
  // before calling LoadRules.
  if (this == g_IndustryTable) CodeRuleData().chiNextRatio = &ChiNextRatio;
}

// The returned pointer refers to an entry in the map and becomes invalid when Load clears it.
const industry_entry* CIndustryTable::FindIndustry(float value) const {
  double v = (double)value + 0.5;
  // The negated test also rejects NaN, and the upper limit is checked before the cast.
  if (!(v >= 0) || v >= 2147483647.0) return nullptr;
  // Only the first four digits select the industry: 123901 is looked up as 1239, the number of
  // code C39.
  std::string digits = std::to_string((long long)v).substr(0, 4);
  auto it = industry_map.find((int)ToLong(digits));
  if (it == industry_map.end()) return nullptr;
  const industry_entry& e = it->second;
  if (e.position < 0 || e.position >= (int)industries.size() || e.number <= 0) return nullptr;
  return &e;
}

int CIndustryTable::FindIndustryIndex(float value) const {
  const industry_entry* e = FindIndustry(value);
  return e ? e->position : -1;
}

const char* CIndustryTable::GetIndustryName(int position) const {
  if (position < 0 || position >= (int)industries.size()) return "\xBF\xD5";   // 空
  return industries[(std::size_t)position].name;
}

int CIndustryTable::MatchIndexCfg(const security_record* s, const index_cfg_entry* e) const {
  if (!s || !e) return 0;
  switch (e->kind) {
    case 1:
      return s->industry == e->number ? 1 : 0;
    case 2: {
      // The CSRC industry value rides in the base data's GJG column.
      const industry_entry* ind = FindIndustry(s->finance[1]);
      return ind && ind->number == e->number ? 1 : 0;
    }
    case 3:
      return s->region == e->number ? 1 : 0;
    case 4: {
      // Both callbacks are needed: one turns the code into a table index, the other tests that
      // index against the block text. A negative index means no match.
      if (!CodeRuleData().findIndex || !g_systemBlockTest) return 0;
      int no = CodeRuleData().findIndex(s->code, s->market);
      return no >= 0 && g_systemBlockTest(e->text, no) ? 1 : 0;
    }
    default:
      return 0;
  }
}
