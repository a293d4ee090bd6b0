// The information-mine titles fetched for a security, kept for 45 seconds so
// that charts opened soon after reuse them instead of asking again. Entries
// are keyed by the stock number, the request kind and the date asked for;
// an entry is reused only while it is young enough and its titles answer a
// request of that kind. UI thread only.
#pragma once
#include <map>
#include <tuple>
#include <vector>

#include "libs/pomrane/pomrane.h"

class CMineTitleCache {
public:
  static constexpr int kMaxAgeSeconds = 45;
  // The title kind that answers a request of kind (0 -> 1, 1 -> 2).
  static int AnswerKind(int requestKind) { return requestKind == 0 ? 1 : 2; }

  // Stores a copy (an empty list is kept too: the security has no titles).
  void Put(int stockNo, int kind, int date, int nowSeconds, const ext_info_title* titles, int count);
  // Copies the titles into out when a valid entry exists; false otherwise.
  bool Get(int stockNo, int kind, int date, int nowSeconds, std::vector<ext_info_title>* out) const;
  void Clear() { m_entries.clear(); }

private:
  struct entry {
    int time = 0;
    std::vector<ext_info_title> titles;
  };
  std::map<std::tuple<int, int, int>, entry> m_entries;
};
CMineTitleCache& MineTitleCache();

// Frees the per-security caches of the run (the information-mine titles):
// at a new session, when the information module asks (the registered
// message "CleanCacheMineTitle") and at exit.
void FreeTickCaches();
