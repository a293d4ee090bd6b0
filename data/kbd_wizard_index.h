// The keyboard spirit's index of the securities table: sorted keys of the
// codes (from the start and from every character on), the pinyin initials
// (also after a leading N) and the names of the home rows, and the codes and
// initials of the extended rows. A query gives the rows that may match a
// typed text; the spirit then tests only those, in row order, exactly as it
// tests every row without the index.
//
// Keys are the first 8 bytes of a text with the sound pairs folded together
// (C and Z, N and L, H, Q and X): a text matching the typed one under
// MatchCodePattern has the same folded bytes, so nothing that matches is left
// out. Rows whose text holds a '?' (which matches anything) are given to
// every query, and a typed '?' ends the part the index can use.
//
// Built from a table on first use and again whenever the table's ChangeStamp
// moves. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

class CStockTable;

class CKbdWizardIndex {
public:
  enum Field {
    kHomeCode,         // codes of the home rows from their first character (8 bytes)
    kHomeCodeWindow,   // the same from every character on, within the first six
    kHomePinyin,       // the 8 bytes of the initials
    kHomePinyinAfterN, // the initials after a leading N (rows whose initials begin with N)
    kHomeName,         // the first 8 bytes of the name
    kDsCode,           // extended codes from every character on
    kDsPinyin,         // the initials of the extended rows
    kFieldCount
  };

  // The index of the table, rebuilt first when the table changed (or is
  // another table). Null for a null table.
  static CKbdWizardIndex* For(CStockTable* table);
  // Forgets the index built (tests; a table about to go).
  static void Forget();

  // Sets in bits (one per row: home stock numbers, or extended positions)
  // every row whose field may begin with the first `length` bytes of the
  // typed text; bits must have room for Rows(field).
  void Mark(Field field, const char* typed, unsigned length, std::vector<std::uint64_t>* bits) const;
  int Rows(Field field) const { return IsDs(field) ? m_dsRows : m_homeRows; }

private:
  struct Entry {
    std::uint64_t key;
    std::int32_t row;
  };
  static bool IsDs(Field f) { return f == kDsCode || f == kDsPinyin; }
  void Build(CStockTable& table);

  CStockTable* m_table = nullptr;
  std::uint64_t m_stamp = 0;
  int m_homeRows = 0, m_dsRows = 0;
  std::vector<Entry> m_keys[kFieldCount];
  std::vector<std::int32_t> m_wild[kFieldCount];   // rows whose text holds a '?'
};
