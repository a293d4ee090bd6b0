// CStockTextParser: finds the securities of the two exchanges named in free
// text (the clipboard, imported lists): runs of digits that are codes, and
// names, also with blanks between their characters. UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CStockTextParser {
public:
  // One security found; listed at most once per text.
  struct found_entry {
    std::int32_t stockNumber;
    std::uint8_t flag;   // always 0
  };

  CStockTextParser() = default;
  virtual ~CStockTextParser() = default;

  // Adds the code key (and with withName the name key, its blanks removed)
  // of a security of g_StockTable. Indexes and unknown numbers are skipped;
  // a later security with an equal key leaves the first in place.
  void AddStock(int stockNumber, int withName);
  // Starts a new text: empties the found list (the keys stay).
  void Clear() { found.clear(); }
  // Examines the text at pos, where last is the last byte that may be read;
  // appends what it recognises and returns the position to examine next
  // (always past pos). Flag bit 0 looks for codes, bit 1 for names. Never
  // reads past last; null pointers or pos beyond last give pos + 1.
  const char* Parse(int flags, const char* pos, const char* last);

  std::vector<found_entry> found;

private:
  enum : std::uint8_t { kCodeKey = 1, kNameKey = 2 };
  void Lookup(std::uint8_t kind, const std::string& text);
  // Keys ordered by kind, then by the text's bytes.
  std::map<std::pair<std::uint8_t, std::string>, int> m_index;
  std::vector<std::size_t> m_nameLengths;   // distinct name lengths, first seen first
};

// The one parser, made on first use and filled with every security of the
// two exchanges (codes and names); null without a securities table.
CStockTextParser* GetStockTextParser();
// Drops the parser (a new securities list needs new keys).
void ResetStockTextParser();

// Removes every blank (' ') of a NUL-terminated text in place.
void RemoveBlanks(char* text);
