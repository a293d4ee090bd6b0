#include "data/block_list.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/history_stats.h"
#include "data/records.h"
#include "data/industry_table.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"

namespace {

struct ClassList {
  int scope;   // 0 Shenzhen, 1 Shanghai, 3 both
  int mask;
};
// List types 0 .. 14.
constexpr ClassList kClassLists[15] = {
    {1, 0x1},  {1, 0x2},  {0, 0x481}, {0, 0x2}, {1, 0x58}, {0, 0x58},  {3, 0x481}, {3, 0x2},
    {3, 0x58}, {3, 0x4},  {3, 0},     {3, 153}, {0, 0x80}, {3, 0x20},  {0, 0x400},
};

std::string Code(const security_record* s) {
  std::size_t n = 0;
  while (n < sizeof s->code && s->code[n]) ++n;
  return std::string(s->code, n);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int HomeCount() { return g_StockTable ? g_StockTable->GetCount(10) : 0; }

bool IsHomeStock(int n) { return n >= 0 && n < HomeCount(); }

// Shenzhen securities are stock numbers 0 .. sz_count - 1, Shanghai the rest
// of the home range.
bool IsShenzhen(int n) { return n >= 0 && n < g_StockTable->GetCount(0); }
bool IsMarket(int market, int n) { return market == 0 ? IsShenzhen(n) : !IsShenzhen(n); }

// Walks the securities of the two exchanges in stock-number order and keeps
// those the predicate accepts, at most 6,000.
template <class Pred>
int CollectHome(std::int16_t* out, Pred keep) {
  int count = 0;
  const int n = HomeCount();
  for (int i = 0; i < n && count < kMaxListStocks; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(i);
    if (s && keep(*s, i)) out[count++] = (std::int16_t)i;
  }
  return count;
}

// Case-insensitive comparison of GBK texts: only single-byte ASCII letters
// fold; the bytes of a two-byte character compare exactly.
bool GbkEqualsNoCase(const char* a, const char* b) {
  const unsigned char* p = (const unsigned char*)a;
  const unsigned char* q = (const unsigned char*)b;
  while (*p && *q) {
    if (*p >= 0x81 && *p <= 0xFE && p[1]) {
      if (p[0] != q[0] || p[1] != q[1]) return false;
      p += 2;
      q += 2;
      continue;
    }
    unsigned char x = *p, y = *q;
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    if (x != y) return false;
    ++p;
    ++q;
  }
  return *p == *q;
}

const system_block_entry* FindSystemBlock(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_SystemBlockCount; ++i)
    if (GbkEqualsNoCase(g_SystemBlocks[i].name, name)) return &g_SystemBlocks[i];
  return nullptr;
}

int StoredHomeMembers(const system_block_entry& b, std::int16_t* out) {
  int count = 0;
  for (int i = 0; i < b.count && i < kSystemBlockMembers; ++i)
    if (IsHomeStock(b.stocks[i])) out[count++] = b.stocks[i];
  return count;
}

// Splits a line at any of the separators (and line ends) like strtok: empty
// fields are skipped; at most maxFields are returned.
std::vector<std::string> Tokens(const std::string& line, const char* seps, std::size_t maxFields) {
  std::vector<std::string> out;
  std::string cur;
  auto isSep = [&](char c) { return c == '\r' || c == '\n' || std::strchr(seps, c) != nullptr; };
  for (char c : line) {
    if (isSep(c)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (out.size() >= maxFields) return out;
    } else {
      cur += c;
    }
  }
  if (!cur.empty() && out.size() < maxFields) out.push_back(cur);
  return out;
}

std::string Pad5(const std::string& field) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%05d", std::atoi(field.c_str()));
  return buf;
}

std::vector<std::vector<std::string>> ReadLinkTable() {
  std::vector<std::vector<std::string>> lines;
  std::string text;
  if (!ReadWholeFile(g_PrivatePath + "hq_cache\\linktable.txt", &text)) return lines;
  for (const std::string& line : SplitTextLines(text, 4095)) lines.push_back(Tokens(line, ":,|", 500));
  return lines;
}

}  // namespace

int IsBlockListType(int listType, int sectorId) {
  if (listType == 15 || listType == 16) return 1;
  return (listType == -1 && sectorId != -1 && sectorId < 400) ? 1 : 0;
}

int IsSpecialListType(int listType) { return ((listType >= 15 && listType <= 21) || listType == -1) ? 1 : 0; }

int GetStockList(int sectorId, int listType, std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  if (listType >= 50 && listType <= 99) return g_StockTable->GetDsMarketStocks(listType - 50, out, kMaxListStocks);
  if (listType >= 0 && listType <= 14) {
    // Both exchanges together can hold more than a list has room for.
    std::vector<std::int16_t> all(2 * kMaxListStocks + 64);
    const ClassList& c = kClassLists[listType];
    int n = g_StockTable->CollectByClassMask(c.scope, c.mask, all.data());
    if (n > kMaxListStocks) n = kMaxListStocks;
    if (n > 0) std::memcpy(out, all.data(), (std::size_t)n * sizeof(std::int16_t));
    return n < 0 ? 0 : n;
  }
  switch (listType) {
    case 15: return ReadBlockFile(0, out);
    case 16: return ReadBlockFile(1, out);
    case 17: return GetThirdBoardStocks(out);
    case 18: return GetSectorIndexStocks(out);
    case 19: return GetAhPairStocks(out);
    case 20: return GetCustomProductStocks(out);
    case 21: return GetLinkedStocks(-1, out);
    case -1: break;
    default: return 0;
  }
  if (sectorId < -2) return 0;
  if (sectorId < 400) return ReadBlockFile(sectorId + 2, out);
  if (sectorId >= 1000) return GetHkBlockStocks(sectorId - 1000, out);
  if (sectorId >= 800) return GetCsrcIndustryStocks(sectorId - 800, out);
  if (sectorId >= 700) return GetLocalIndexStocks(sectorId - 700, out);
  if (sectorId >= 600) return GetSystemBlockStocks(sectorId - 600, out);
  if (sectorId >= 500) return GetRegionIndustryStocks(1, sectorId - 500, out);
  return GetRegionIndustryStocks(0, sectorId - 400, out);
}

int GetRegionIndustryStocks(int isIndustry, int n, std::int16_t* out) {
  if (!out || !g_StockTable || n < 0 || n > (isIndustry ? 51 : 31)) return 0;
  return CollectHome(out, [&](const security_record& s, int) {
    return (isIndustry ? s.industry : s.region) == n + 1;
  });
}

int GetSystemBlockStocks(int n, std::int16_t* out) {
  if (!out || !g_StockTable || n < 0 || n >= g_SystemBlockCount) return 0;
  const system_block_entry& b = g_SystemBlocks[n];
  const std::string name = GbkToUtf8(std::string_view(b.name, strnlen(b.name, sizeof b.name)));
  auto byPrefix = [&](int market, const char* prefix) {
    return CollectHome(out, [&](const security_record& s, int i) { return IsMarket(market, i) && StartsWith(Code(&s), prefix); });
  };
  if (name == "中小企业") return byPrefix(0, "002");
  if (name == "创业板") return byPrefix(0, "30");
  if (name == "三板证券") return byPrefix(0, "4");
  if (name == "基金通") return byPrefix(1, "519");
  if (name == "次新股") {
    const int listDate = g_ListDate;
    return CollectHome(out, [&](const security_record& s, int) {
      if (!(s.listing_date > listDate - 10000 && s.listing_date != listDate)) return false;
      const int cls = GetSecurityClass(s.market, Code(&s).c_str());
      return cls == 0 || cls == 8 || cls == 9 || cls == 11;
    });
  }
  return StoredHomeMembers(b, out);
}

int GetSystemBlockStocksByName(const char* name, std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  const system_block_entry* b = FindSystemBlock(name);
  return b ? StoredHomeMembers(*b, out) : 0;
}

int IsInSystemBlock(const char* name, int stockNumber) {
  const system_block_entry* b = FindSystemBlock(name);
  if (!b) return 0;
  for (int i = 0; i < b->count && i < kSystemBlockMembers; ++i)
    if (b->stocks[i] == stockNumber) return 1;
  return 0;
}

int GetHkBlockStocks(int n, std::int16_t* out) {
  if (!out || !g_StockTable || n < 0 || n >= (int)g_HkBlocks.size()) return 0;
  std::string text;
  if (!ReadWholeFile(g_PrivatePath + "hq_cache\\hkblock.dat", &text)) return 0;
  const std::string header(g_HkBlocks[n].header, strnlen(g_HkBlocks[n].header, sizeof g_HkBlocks[n].header));
  const int markets[3] = {GetDsMarketIdByName("KH"), GetDsMarketIdByName("KG"), GetDsMarketIdByName("KR")};
  const int dsCount = g_StockTable->GetCount(11);
  int count = 0;
  bool collecting = false;
  for (const std::string& line : SplitTextLines(text, 255)) {
    if (count >= kMaxListStocks) break;
    if (!line.empty() && line[0] == '#') {
      collecting = line.substr(1, 20) == header;
      continue;
    }
    if (!collecting) continue;
    const std::vector<std::string> fields = Tokens(line, ",", 3);
    if (fields.empty()) continue;
    const std::string& code = fields[0];
    int found = -1;
    for (int m : markets) {
      if (m < 0) continue;
      found = g_StockTable->FindIndex(code.c_str(), m);
      if (found != -1) break;
    }
    if (found != -1) {
      out[count++] = (std::int16_t)found;
      continue;
    }
    const std::size_t q = code.find('?');
    if (q == std::string::npos) continue;
    const std::string prefix = code.substr(0, q < 99 ? q : 99);
    for (int i = 0; i < dsCount && count < kMaxListStocks; ++i) {
      const security_record* s = g_StockTable->GetStockByIndex(10000 + i);
      if (s && StartsWith(Code(s), prefix.c_str())) out[count++] = (std::int16_t)(10000 + i);
    }
  }
  return count;
}

int GetLocalIndexStocks(int n, std::int16_t* out) {
  if (!out || n < 0 || n >= (int)g_LocalIndexBlocks.size()) return 0;
  int count = 0;
  for (std::int16_t s : g_LocalIndexBlocks[n].stocks)
    if (IsHomeStock(s) && count < kMaxListStocks) out[count++] = s;
  return count;
}

int GetCsrcIndustryStocks(int n, std::int16_t* out) {
  if (!out || !g_StockTable || !g_IndustryTable || n < 0 || n >= (int)g_IndustryTable->industries.size()) return 0;
  return CollectHome(out, [&](const security_record& s, int) {
    const float value = s.finance[1];   // the industry value (base data column GJG)
    return value >= 0.0001f && g_IndustryTable->FindIndustryIndex(value) == n;
  });
}

int GetLinkedStocks(int stockNumber, std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  if (stockNumber == -1) stockNumber = GetActiveSecurityNo();
  security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  if (!s) return 0;
  const int kh = GetDsMarketIdByName("KH");
  const int kr = GetDsMarketIdByName("KR");
  const int codeValue = std::atoi(Code(s).c_str());
  if (kh >= 0 && s->market == kh) {
    int count = 0;
    for (const auto& fields : ReadLinkTable()) {
      if (fields.empty() || std::atoi(fields[0].c_str()) != codeValue) continue;
      for (std::size_t i = 1; i < fields.size() && count < kMaxListStocks; ++i) {
        const security_record* r = g_StockTable->FindStock(Pad5(fields[i]).c_str(), kr);
        if (r) out[count++] = r->position;
      }
      break;
    }
    return count;
  }
  if (kr >= 0 && s->market == kr) {
    // The first linked security is cached in the record's net-profit field,
    // which extended-market securities do not use.
    if (s->finance[26] > 0) {
      out[0] = (std::int16_t)(int)(s->finance[26] + 0.5f);
      return 1;
    }
    for (const auto& fields : ReadLinkTable()) {
      bool match = false;
      for (std::size_t i = 1; i < fields.size() && !match; ++i) match = std::atoi(fields[i].c_str()) == codeValue;
      if (!match) continue;
      const security_record* r = g_StockTable->FindStock(Pad5(fields[0]).c_str(), kh);
      if (!r) return 0;
      out[0] = r->position;
      s->finance[26] = (float)r->position;
      return 1;
    }
  }
  return 0;
}

int GetThirdBoardStocks(std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  return CollectHome(out, [](const security_record& s, int i) { return IsShenzhen(i) && StartsWith(Code(&s), "4"); });
}

int GetSectorIndexStocks(std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  return CollectHome(out, [](const security_record& s, int) {
    const std::string c = Code(&s);
    return StartsWith(c, "8") && !StartsWith(c, "88888");
  });
}

int GetAhPairStocks(std::int16_t* out) {
  static const std::string name = Utf8ToGbk("含H股");
  return GetSystemBlockStocksByName(name.c_str(), out);
}

int GetCustomProductStocks(std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  return CollectHome(out, [](const security_record& s, int) {
    const std::string c = Code(&s);
    return StartsWith(c, "393") || StartsWith(c, "397") || StartsWith(c, "394");
  });
}

namespace {

// A list of the code rules' size through a full-size buffer.
int CopyList(int n, const std::int16_t* from, std::int16_t* out, int max) {
  if (n > max) n = max;
  if (n > 0 && out) std::memcpy(out, from, (std::size_t)n * sizeof(std::int16_t));
  return n < 0 ? 0 : n;
}

}  // namespace

void InstallSectorHooks() {
  SetSystemBlockTest(&IsInSystemBlock);

  CodeRulesData& d = CodeRuleData();
  d.stockListOfType = [](int listType, std::int16_t* out, int max) {
    std::vector<std::int16_t> all(kMaxListStocks);
    return CopyList(GetStockList(-1, listType, all.data()), all.data(), out, max);
  };
  d.stockListOfSector = [](int sectorId, std::int16_t* out, int max) {
    std::vector<std::int16_t> all(kMaxListStocks);
    return CopyList(GetStockList(sectorId, -1, all.data()), all.data(), out, max);
  };
  d.localInstrumentCount = []() { return g_LocalStockStore ? g_LocalStockStore->GetTotalCount() : -1; };
  d.delistedBoundCode = [](const char* code) -> const char* {
    const local_delisted_record* r = g_LocalStockStore ? g_LocalStockStore->FindDelisted(code) : nullptr;
    return r ? r->former_code : nullptr;
  };

  StockTableHooks& h = StockTableHooksRef();
  h.localInstruments = [](std::vector<local_instrument_ref>* out) {
    if (!g_LocalStockStore) return false;
    const local_stock_entry* t = nullptr;
    const int n = g_LocalStockStore->GetTable(&t);
    for (int i = 0; i < n; ++i) {
      local_instrument_ref r;
      std::memcpy(r.code, t[i].code, 6);
      std::memcpy(r.name, t[i].name, 8);
      out->push_back(r);
    }
    return true;
  };
  auto before = h.afterLoad;
  h.afterLoad = [before](CStockTable& table) {
    if (before) before(table);
    LoadSystemBlocks();
    BuildLocalBlocks();
    g_StatsDirty = 1;   // new rows: the large-order history sums are made again
  };
}
