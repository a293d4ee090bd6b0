// The sectors of a security and the securities related to it.
#include "data/stock_sectors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/gbbq_table.h"
#include "data/industry_table.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "platform/core/gbk.h"

namespace {

// The cast narrows the stock number to the 16-bit form the lists store, so both sides compare
// alike. With n of 0 the range is empty and the answer is false.
bool Holds(const std::int16_t* list, int n, int stock) {
  return std::find(list, list + n, (std::int16_t)stock) != list + n;
}

void SetName(stock_block_item& it, const char* gbk) {
  // Clearing all 50 bytes and copying at most 49 leaves a NUL at the end however long the source
  // is; a null source leaves an empty name.
  std::memset(it.name, 0, sizeof it.name);
  if (gbk) std::strncpy(it.name, gbk, sizeof it.name - 1);
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
  // The loop ends at the first NUL of either text, so this holds only when both end together: "88"
  // against "880" fails here.
  return *a == *b;
}

void Add(std::int16_t* out, int& n, int stock) {
  // Drops the -1 of a failed lookup, so callers can pass lookup results on unchecked, and stops at
  // the room of a caller's list.
  if (stock >= 0 && n < kMaxListStocks) out[n++] = (std::int16_t)stock;
}

}  // namespace

int GetBlocksOfStock(int stock, stock_block_item* out, int withHeader, int max) {
  security_record* s = g_StockTable && out ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s || max <= 0) return 0;
  int count = 0;
  std::vector<std::int16_t> list(kMaxListStocks);
  // Tests the room itself, so the loops below may run on when out is full. The member count is
  // capped at 32767 because the item keeps it in 16 bits.
  auto push = [&](const char* gbkName, int members, int id) {
    if (count >= max) return;
    stock_block_item& it = out[count++];
    SetName(it, gbkName);
    it.count = (std::int16_t)std::min(members, 32767);
    it.blockId = (std::int16_t)id;
  };
  if (withHeader) {
    const bool constituents = HasCodePrefix887(s->code) || IsSzPrefix393(s);
    push(Utf8ToGbk(constituents ? "成份股" : "关联品种").c_str(), 0, constituents ? -11 : -10);
  }
  // Regions take ids from 400 and industries from 500, so region 3 is 403 and industry 3 is 503.
  // The one scratch list is overwritten by each call, so its members must be tested before the
  // next.
  for (int isIndustry = 0; isIndustry < 2; ++isIndustry) {
    const int kinds = isIndustry ? 52 : 32;
    for (int k = 0; k < kinds; ++k) {
      const int n = GetRegionIndustryStocks(isIndustry, k, list.data());
      if (Holds(list.data(), n, stock))
        push(Utf8ToGbk((isIndustry ? g_IndustryNames : g_RegionNames)[k].name).c_str(), n, (isIndustry ? 500 : 400) + k);
    }
  }
  // The security carries its own class number here, so the class is looked up and not searched
  // for; its list is read just for the member count. A value below 0.0001 means no class.
  if (g_IndustryTable && s->finance[1] >= 0.0001f) {
    const int k = g_IndustryTable->FindIndustryIndex(s->finance[1]);
    if (k >= 0 && k < 200) push(g_IndustryTable->GetIndustryName(k), GetCsrcIndustryStocks(k, list.data()), 800 + k);
  }
  for (int k = 0; k < g_SystemBlockCount && k < kMaxSystemBlocks; ++k) {
    const int n = GetSystemBlockStocks(k, list.data());
    if (Holds(list.data(), n, stock)) push(g_SystemBlocks[k].name, n, 600 + k);
  }
  for (int k = 0; k < (int)g_LocalIndexBlocks.size() && k < 100; ++k) {
    const int n = GetLocalIndexStocks(k, list.data());
    if (Holds(list.data(), n, stock)) push(g_LocalIndexBlocks[(std::size_t)k].name, n, 700 + k);
  }
  // Block files and names are addressed from 2 on, while the item keeps the plain index: user
  // sector 0 reads block 2 and gets id 0.
  for (int k = 0; k < g_UserBlockCount && k < kMaxUserBlocks; ++k) {
    const int n = ReadBlockFile(k + 2, list.data());
    if (Holds(list.data(), n, stock)) push(GetBlockName(k + 2).c_str(), n, k);
  }
  return count;
}

int GetRelatedSecurities(int stock, std::int16_t* out) {
  security_record* s = g_StockTable && out ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s || IsSzPrefix397(s) || IsSzPrefix394(s)) return 0;
  int n = 0;
  const bool home = s->market == 0 || s->market == 1;
  if (IsIndexSecurity(s) || IsDsFhMarket(s)) {
    Add(out, n, g_StockTable->FindIndex("999999", 1));
    for (const char* code : {"399001", "399005", "399006", "399300"}) Add(out, n, g_StockTable->FindIndex(code, 0));
    if (security_record* hsi = g_StockTable->FindDsStock(27, "HSI")) Add(out, n, g_StockTable->StockNumberOf(hsi));
    if (IsIndexSecurity(s) && g_IndustryTable)
      for (int i = 0; i < g_IndustryTable->GetIndexCfgCount(); ++i)
        Add(out, n, g_StockTable->FindIndex(g_IndustryTable->GetIndexCfg(i)->code, 1));
    return n;
  }
  std::vector<relation_record> rel(100);
  const int r = g_StockTable->GetRelatedStocks(s, rel.data(), (int)rel.size());
  // Bounded by the vector as well as by the returned count, so a count above 100 cannot read past
  // it.
  for (int i = 0; i < r && i < (int)rel.size(); ++i) {
    char code[12] = {};
    std::memcpy(code, rel[(std::size_t)i].code, sizeof rel[(std::size_t)i].code);
    if (std::strlen(code) == 5) {   // a Hong Kong code
      // The first hit wins: "00700" is tried in market 31, then 32, then as "HK00700" in 31.
      security_record* d = g_StockTable->FindDsStock(31, code);
      if (!d) d = g_StockTable->FindDsStock(32, code);
      if (!d) d = g_StockTable->FindDsStock(31, ("HK" + std::string(code)).c_str());
      if (d) Add(out, n, g_StockTable->StockNumberOf(d));
    } else {
      Add(out, n, g_StockTable->FindIndex(code, rel[(std::size_t)i].market));
    }
  }
  if (s->category == 2) {
    std::vector<std::int16_t> linked(kMaxListStocks);
    const int k = GetLinkedStocks(stock, linked.data());
    for (int i = 0; i < k; ++i) Add(out, n, linked[(std::size_t)i]);
  }
  if (home && g_IndustryTable)
    for (int i = 0; i < g_IndustryTable->GetIndexCfgCount(); ++i) {
      const index_cfg_entry* e = g_IndustryTable->GetIndexCfg(i);
      if (g_IndustryTable->MatchIndexCfg(s, e)) Add(out, n, g_StockTable->FindIndex(e->code, 1));
    }
  return n;
}

// The first entry whose code matches decides, even when its list is empty or its number is out of
// range; later entries are not tried.
int GetIndustryConfigStocks(const char* code, std::int16_t* out) {
  if (!code || !out || !g_IndustryTable) return 0;
  for (int i = 0; i < g_IndustryTable->GetIndexCfgCount(); ++i) {
    const index_cfg_entry* e = g_IndustryTable->GetIndexCfg(i);
    // One byte longer than the field, so a code that fills it still ends in a NUL.
    char c[sizeof e->code + 1] = {};
    std::memcpy(c, e->code, sizeof e->code);
    if (!EqualNoCase(c, code)) continue;
    switch (e->kind) {
      // Configured numbers start at 1 and the lists at 0: 1 reads industry 0, 52 reads industry
      // 51, and 53 gives 0.
      case 1: return e->number >= 1 && e->number <= 52 ? GetRegionIndustryStocks(1, e->number - 1, out) : 0;
      case 3: return e->number >= 1 && e->number <= 32 ? GetRegionIndustryStocks(0, e->number - 1, out) : 0;
      case 2: {
        // The search does not stop at a hit, so the last entry with the number is the one used.
        const industry_entry* ind = nullptr;
        for (const industry_entry& x : g_IndustryTable->industries)
          if (x.number == e->number) ind = &x;
        return ind ? GetCsrcIndustryStocks(ind->position, out) : 0;
      }
      case 4: {
        char t[sizeof e->text + 1] = {};
        std::memcpy(t, e->text, sizeof e->text);
        return GetSystemBlockStocksByName(t, out);
      }
      default: return 0;
    }
  }
  return 0;
}

int GetLocalStockMembers(const char* code, std::int16_t* out) {
  if (!code || !out || !g_LocalStockStore) return 0;
  const local_index_record* recs = nullptr;
  const int k = g_LocalStockStore->GetIndexes(&recs);
  int n = 0;
  std::vector<std::int16_t> list(kMaxListStocks);
  // The store's records and the index blocks are matched by position, so the loop stops at the
  // shorter of the two.
  for (int i = 0; i < k && i < (int)g_LocalIndexBlocks.size(); ++i) {
    char c[sizeof recs[i].code + 1] = {};
    std::memcpy(c, recs[i].code, sizeof recs[i].code);
    if (std::strcmp(c, code) != 0) continue;
    const int m = GetLocalIndexStocks(i, list.data());
    for (int j = 0; j < m; ++j) Add(out, n, list[(std::size_t)j]);
  }
  return n;
}
