// The keyboard spirit's index: sorted folded keys of the securities' texts.
#include "data/kbd_wizard_index.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "data/stock_table.h"

namespace {

// The sound pairs of MatchCodePattern folded into one byte each.
unsigned char Fold(unsigned char c) {
  switch (c) {
    case 'C': return 'Z';
    case 'N': return 'L';
    case 'H': case 'Q': return 'X';
    default: return c;
  }
}

// Up to 8 bytes of text (ending at its first NUL or after max bytes), folded,
// big-endian so that the order of keys is the order of the texts; wild when
// a '?' is among them.
std::uint64_t Key(const char* text, std::size_t max, bool* wild) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < 8 && i < max && text[i]; ++i) {
    if (text[i] == '?') *wild = true;
    v = v << 8 | Fold((unsigned char)text[i]);
  }
  return i ? v << (8 * (8 - i)) : 0;
}

// Sorts by key a byte at a time from the lowest (a pass whose byte is the
// same in every key is skipped): the texts share most of their bytes.
template <class E>
void SortByKey(std::vector<E>& v) {
  std::vector<E> tmp(v.size());
  for (int shift = 0; shift < 64; shift += 8) {
    std::size_t count[257] = {};
    for (const E& e : v) ++count[((e.key >> shift) & 0xFF) + 1];
    bool one = false;
    for (int b = 1; b <= 256 && !one; ++b) one = count[b] == v.size();
    if (one) continue;
    for (int b = 1; b <= 256; ++b) count[b] += count[b - 1];
    for (const E& e : v) tmp[count[(e.key >> shift) & 0xFF]++] = e;
    v.swap(tmp);
  }
}

std::unique_ptr<CKbdWizardIndex>& Current() {
  static std::unique_ptr<CKbdWizardIndex> index;
  return index;
}

}  // namespace

CKbdWizardIndex* CKbdWizardIndex::For(CStockTable* table) {
  if (!table) return nullptr;
  std::unique_ptr<CKbdWizardIndex>& index = Current();
  if (!index) index = std::make_unique<CKbdWizardIndex>();
  if (index->m_table != table || index->m_stamp != table->ChangeStamp()) index->Build(*table);
  return index.get();
}

void CKbdWizardIndex::Forget() { Current().reset(); }

void CKbdWizardIndex::Build(CStockTable& table) {
  m_table = &table;
  m_stamp = table.ChangeStamp();
  m_homeRows = std::max(0, (int)table.GetCount(10));
  m_dsRows = table.DsCount();
  for (auto& k : m_keys) k.clear();
  for (auto& w : m_wild) w.clear();
  m_keys[kHomeCode].reserve((std::size_t)m_homeRows);
  m_keys[kHomeCodeWindow].reserve((std::size_t)m_homeRows * 6);
  m_keys[kHomePinyin].reserve((std::size_t)m_homeRows);
  m_keys[kHomeName].reserve((std::size_t)m_homeRows);
  m_keys[kDsCode].reserve((std::size_t)m_dsRows * 8);
  m_keys[kDsPinyin].reserve((std::size_t)m_dsRows);
  auto add = [&](Field f, int row, const char* text, std::size_t max) {
    bool wild = false;
    const std::uint64_t key = Key(text, max, &wild);
    if (wild) {
      if (m_wild[f].empty() || m_wild[f].back() != row) m_wild[f].push_back(row);
    } else {
      m_keys[f].push_back({key, row});
    }
  };
  for (int n = 0; n < m_homeRows; ++n) {
    const security_record* s = table.GetStockByIndex(n);
    if (!s) continue;
    add(kHomeCode, n, s->code, sizeof s->code);
    // A code's windows: the characters from each one on, within the first six.
    const std::size_t len = strnlen(s->code, 6);
    for (std::size_t at = 0; at < len; ++at) add(kHomeCodeWindow, n, s->code + at, len - at);
    add(kHomePinyin, n, s->pinyin, 8);
    if (s->pinyin[0] == 'N') add(kHomePinyinAfterN, n, s->pinyin + 1, 7);
    add(kHomeName, n, s->name, sizeof s->name);
  }
  for (int p = 0; p < m_dsRows; ++p) {
    const security_record* s = table.GetDsStock(p);
    if (!s) continue;
    const std::size_t len = strnlen(s->code, sizeof s->code);
    for (std::size_t at = 0; at < len; ++at) add(kDsCode, p, s->code + at, len - at);
    add(kDsPinyin, p, s->pinyin, 8);
  }
  for (auto& k : m_keys) SortByKey(k);
}

void CKbdWizardIndex::Mark(Field field, const char* typed, unsigned length, std::vector<std::uint64_t>* bits) const {
  const int rows = Rows(field);
  auto set = [&](int row) {
    if (row >= 0 && row < rows) (*bits)[(std::size_t)row >> 6] |= std::uint64_t{1} << (row & 63);
  };
  // The part of the typed text the keys can hold: up to 8 bytes, before a '?'.
  unsigned k = 0;
  while (k < length && k < 8 && typed[k] && typed[k] != '?') ++k;
  if (k == 0) {   // nothing to narrow by: every row
    for (int r = 0; r < rows; ++r) set(r);
    return;
  }
  for (std::int32_t r : m_wild[field]) set(r);
  bool unused = false;
  const std::uint64_t lo = Key(typed, k, &unused);
  const std::uint64_t hi = k == 8 ? lo : lo | ((std::uint64_t{1} << (8 * (8 - k))) - 1);
  // The typed bytes after a '?' within the key narrow further: a '?' wants a
  // byte there (the text goes on), another byte its folded self.
  std::uint64_t mask = 0, want = 0, more = 0;
  for (unsigned i = k; i < length && i < 8 && typed[i]; ++i) {
    const int shift = 8 * (7 - (int)i);
    if (typed[i] == '?') {
      more |= std::uint64_t{0xFF} << shift;
    } else {
      mask |= std::uint64_t{0xFF} << shift;
      want |= std::uint64_t{Fold((unsigned char)typed[i])} << shift;
    }
  }
  auto fits = [&](std::uint64_t key) {
    if ((key & mask) != want) return false;
    for (unsigned i = k; i < 8; ++i) {
      const std::uint64_t byte = std::uint64_t{0xFF} << (8 * (7 - i));
      if ((more & byte) && !(key & byte)) return false;
    }
    return true;
  };
  const std::vector<Entry>& keys = m_keys[field];
  auto it = std::lower_bound(keys.begin(), keys.end(), lo, [](const Entry& e, std::uint64_t v) { return e.key < v; });
  if (mask | more) {
    for (; it != keys.end() && it->key <= hi; ++it)
      if (fits(it->key)) set(it->row);
    return;
  }
  for (; it != keys.end() && it->key <= hi; ++it) set(it->row);
}
