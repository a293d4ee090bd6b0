// Stock lists of list types and sectors: GetStockList and the collectors of
// each sector kind. Every list is an array of 16-bit stock numbers with room
// for 6,000 entries supplied by the caller; collecting stops at 6,000.
//
// Sector ids: -2 favourites, -1 condition stocks, 0-399 user sectors, 400-431
// regions, 500-551 industries, 600-699 system sectors, 700-799 combined
// indexes of the local instruments, 800-999 CSRC industries, 1000 and up
// Hong Kong sectors. List types: 0-14 class-mask lists, 15 favourites, 16
// condition stocks, 17 third board, 18 sector indexes, 19 A+H pairs, 20 local
// instruments, 21 Hong Kong securities linked to the active one, 50-99 an
// extended market, -1 the sector given by the sector id.
#pragma once
#include <cstdint>

int GetStockList(int sectorId, int listType, std::int16_t* out);

// 1 for list types 15 and 16, and for list type -1 with a sector id that is
// not -1 and below 400: the user's editable lists.
int IsBlockListType(int listType, int sectorId);
// 1 for list types 15 to 21 and -1.
int IsSpecialListType(int listType);

int GetRegionIndustryStocks(int isIndustry, int n, std::int16_t* out);
int GetSystemBlockStocks(int n, std::int16_t* out);
// The stored members of the first system sector named name (GBK, without
// regard to case), restricted to the two exchanges.
int GetSystemBlockStocksByName(const char* name, std::int16_t* out);
int IsInSystemBlock(const char* name, int stockNumber);
int GetHkBlockStocks(int n, std::int16_t* out);
int GetLocalIndexStocks(int n, std::int16_t* out);
int GetCsrcIndustryStocks(int n, std::int16_t* out);
// stockNumber -1 means the active security.
int GetLinkedStocks(int stockNumber, std::int16_t* out);
int GetThirdBoardStocks(std::int16_t* out);
int GetSectorIndexStocks(std::int16_t* out);
int GetAhPairStocks(std::int16_t* out);
int GetCustomProductStocks(std::int16_t* out);

// Connects the sectors and the local instruments to the parts that ask for
// them: the securities table (the local instruments it appends; after each
// load the system sectors and the combined-index sectors are rebuilt, after
// any afterLoad work installed before), the code rules (list and sector
// members, the local-instrument count, delisted codes) and the industry
// table's system-sector test. Call once at start-up.
void InstallSectorHooks();
