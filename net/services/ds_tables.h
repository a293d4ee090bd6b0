// The extended-market tables kept beside the quote connection: the market
// list (hq_cache\ds_mrk.dat, g_DsMarkets) and the trading-time table
// (hq_cache\ds_time.dat), with the lookups the code rules and the securities
// table need. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "data/records.h"

constexpr int kMaxDsMarkets = 64;
constexpr int kDsTimeSlots = 200;

extern ds_market_record g_DsMarkets[kMaxDsMarkets];
extern int g_DsMarketCount;

// Fills g_DsMarkets from a market-list file of 64-byte records (at most 64 are
// read; a short tail is ignored). Markets with an id below 12 or an empty long
// name are left out. Returns 0 (and an empty table) when the file is missing.
int LoadDsMarketsFrom(const std::string& file);
// The position in g_DsMarkets of the market with that id, or -1.
int FindDsMarket(int marketId);
// The id of the market whose short name equals shortName exactly, or -1.
int GetDsMarketIdByName(const char* shortName);
// 1 when the security's market is neither 0 nor 1 and its short name is "FH";
// 0 for null, the two exchanges and markets missing from the table.
int IsDsFhMarket(const security_record* s);

// Reads up to `count` 26-byte trading-time records of the file and places each
// in a slot of slots[kDsTimeSlots]: the slot with the same market id and key
// bytes, else the first empty one. slotOfRecord[i] (room for kDsTimeSlots)
// receives the slot of record i, -1 when it found none. A record whose second
// open is 0 gets a zero-length second session at its first close.
// Returns 0 when the file cannot be read.
int LoadDsTimesFrom(const std::string& file, int count, ds_time_record* slots, std::int16_t* slotOfRecord);
