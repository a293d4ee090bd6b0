// The sectors a security is in and the securities related to it: the tabs
// of the related-securities panel and the lists behind them. Built afresh on
// every call from the sector lists (block_list.h), the user sector files, the
// sector-index configuration of the industry table and the local instruments.
// Lists are 16-bit stock numbers with room for 6,000 supplied by the caller.
// UI thread only.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// One sector that holds a security (54 bytes).
struct stock_block_item {
  char name[50];          // GBK, NUL-terminated
  std::int16_t count;     // members of the sector (0 for the two leading pseudo-sectors)
  std::int16_t blockId;   // the sector id of block_list.h; -10 related securities, -11 constituents
};
#pragma pack(pop)
static_assert(sizeof(stock_block_item) == 54);

// The most items GetBlocksOfStock can give: the leading item, 32 regions, 52
// industries, the industry class, 100 system sectors, 300 combined indexes
// and 400 user sectors, rounded up.
constexpr int kMaxStockBlockItems = 884;

// With withHeader a leading "成份股" (-11) for a sector index ("887") or a
// local combined index ("393"), else "关联品种" (-10); then every region,
// industry, the security's CSRC industry class (800 + class), system sector,
// combined index of the local instruments and user sector that holds the
// security, in that order. Stops at max items. 0 for a stock number the
// table does not hold (not even the leading item).
int GetBlocksOfStock(int stockNumber, stock_block_item* out, int withHeader, int max = kMaxStockBlockItems);
// The securities related to one: for an index (or a security of the
// extended market "FH") the main indexes that exist and, for an index, the
// configured sector indexes; otherwise its related-security records
// (five-character codes as Hong Kong codes of markets 31, 32 or "HK" + code),
// the linked securities of a Hong Kong security and the configured sector
// indexes whose rule the security meets. Duplicates stay. 0 for no record
// or a local external or delisted instrument.
int GetRelatedSecurities(int stockNumber, std::int16_t* out);
// The constituents of the configured sector index of that code (compared
// without regard to case); 0 when none is configured.
int GetIndustryConfigStocks(const char* code, std::int16_t* out);
// The sample stocks (that exist) of every local combined index of that code.
int GetLocalStockMembers(const char* code, std::int16_t* out);
