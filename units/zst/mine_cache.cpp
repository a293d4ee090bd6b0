// The mine-title cache.
#include "units/zst/mine_cache.h"

// Holds fetched title lists in one shared instance, created on first use, which Put fills, Get
// reads and FreeTickCaches empties.
CMineTitleCache& MineTitleCache() {
  static CMineTitleCache c;
  return c;
}

void FreeTickCaches() { MineTitleCache().Clear(); }

void CMineTitleCache::Put(int stockNo, int kind, int date, int now, const ext_info_title* titles, int count) {
  if (stockNo < 0 || count < 0) return;
  entry& e = m_entries[{stockNo, kind, date}];
  e.time = now;
  // A null pointer stores an empty list, whatever count says.
  e.titles.assign(titles, titles + (titles ? count : 0));
}

bool CMineTitleCache::Get(int stockNo, int kind, int date, int now, std::vector<ext_info_title>* out) const {
  auto it = m_entries.find({stockNo, kind, date});
  if (it == m_entries.end()) return false;
  const int age = now - it->second.time;
  if (age < 0 || age >= kMaxAgeSeconds) return false;   // a clock that went back counts as old
  const auto& t = it->second.titles;
  // Only the first title's kind is compared; an empty list skips the test and is reused.
  if (!t.empty() && t[0].kind != AnswerKind(kind)) return false;
  if (out) *out = t;
  return true;
}
