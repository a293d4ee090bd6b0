// Code and name keys of the securities, looked up at each position of a text.
#include "data/stock_text_parser.h"

#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "data/stock_table.h"

namespace {

// Longer codes and names get no key, so Parse can't find them.
constexpr std::size_t kMaxKey = 20;     // bytes of a code or name key
// One more than kMaxKey: a run cut off here is longer than every stored key and finds nothing,
// instead of matching by its first 20 digits.
constexpr std::size_t kMaxDigits = 21;  // digits collected at one position

std::unique_ptr<CStockTextParser> g_StockTextParser;

// Stops at n bytes or at a NUL, so a name field that fills its whole width needs no terminator.
std::string WithoutBlanks(const char* p, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n && p[i]; ++i)
    if (p[i] != ' ') s.push_back(p[i]);
  return s;
}

}  // namespace

void RemoveBlanks(char* text) {
  if (!text) return;
  char* w = text;
  for (const char* r = text; *r; ++r)
    if (*r != ' ') *w++ = *r;
  *w = 0;
}

void CStockTextParser::AddStock(int stockNumber, int withName) {
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNumber) : nullptr;
  if (!s || IsIndexSecurity(s)) return;
  const std::size_t codeLength = strnlen(s->code, sizeof s->code);
  if (codeLength > 0 && codeLength <= kMaxKey) m_index.emplace(std::make_pair(kCodeKey, std::string(s->code, codeLength)), stockNumber);
  if (!withName) return;
  const std::string name = WithoutBlanks(s->name, sizeof s->name);
  if (name.empty() || name.size() > kMaxKey) return;
  // Parse tries each length once per position, so a length must not be listed twice.
  if (std::find(m_nameLengths.begin(), m_nameLengths.end(), name.size()) == m_nameLengths.end())
    m_nameLengths.push_back(name.size());
  m_index.emplace(std::make_pair(kNameKey, name), stockNumber);
}

// An exact match on kind and text. The scan of found keeps a security single when the text holds
// both its code and its name.
void CStockTextParser::Lookup(std::uint8_t kind, const std::string& text) {
  const auto it = m_index.find(std::make_pair(kind, text));
  if (it == m_index.end()) return;
  for (const found_entry& f : found)
    if (f.stockNumber == it->second) return;
  found.push_back({it->second, 0});
}

// A digit run is looked up whole, so 6000001 does not find 600000. With both flags set, names are
// tried right after the run: in "600000ABC" the name lookup starts at A.
const char* CStockTextParser::Parse(int flags, const char* pos, const char* last) {
  if (!pos || !last || pos > last) return pos ? pos + 1 : pos;
  const char* scan = pos;
  if (flags & 1) {
    std::string digits;
    while (scan <= last && digits.size() < kMaxDigits && *scan >= '0' && *scan <= '9') digits.push_back(*scan++);
    if (!digits.empty()) Lookup(kCodeKey, digits);
  }
  // Without a digit run the step is one byte, so a caller's loop moves on.
  if (!(flags & 2) || scan > last) return scan != pos ? scan : pos + 1;
  const std::size_t remain = (std::size_t)(last - scan) + 1;
  for (std::size_t n : m_nameLengths) {
    if (remain < n) continue;
    // Twice the name's length leaves room for blanks between its characters,
    // but never more than the text holds.
    std::string name = WithoutBlanks(scan, std::min(2 * n, remain));
    if (name.size() < n) continue;
    // Bytes beyond the name's length belong to the text after it.
    name.resize(n);
    Lookup(kNameKey, name);
  }
  return scan + 1;
}

// The keys come from the table as it stands at the first call and stay until ResetStockTextParser.
CStockTextParser* GetStockTextParser() {
  if (!g_StockTable) return nullptr;
  if (!g_StockTextParser) {
    g_StockTextParser = std::make_unique<CStockTextParser>();
    const int n = g_StockTable->GetCount(10);
    for (int i = 0; i < n; ++i) g_StockTextParser->AddStock(i, 1);
  }
  return g_StockTextParser.get();
}

void ResetStockTextParser() { g_StockTextParser.reset(); }
