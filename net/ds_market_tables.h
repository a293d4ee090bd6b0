// The extended-market tables in hq_cache of the per-user folder: the market
// list ds_mrk.dat, the code table ds_code.dat (a 31-byte header, then 64-byte
// code records) and the trading-time table ds_time.dat (26-byte records),
// their writers for the connect dialog, the check of the cached tables
// against the server's header, and the lookups of the units, grids and menus.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "data/records.h"

struct trading_sessions;

// Extended-market options of dsmarket.dat [OEM]: the display name
// (DSOEMName, UTF-8, default "扩展行情") and the switches DSTabFirst,
// HasHKMarket, HasHKYSInfo and MustInGUI (g_DsTabFirst, g_HasHkMarket,
// g_HasHkResearch, g_DsMustInGui). A missing file gives the defaults.
extern std::string g_DsOemName;
extern int g_HasHkResearch;
void ReadDsMarketConfig(const std::string& file);
// connect.cfg [Other] DsLoginKey: the key the extended-market login block is
// enciphered with (the agreed key when the setting is absent or empty).
extern std::string g_DsLoginKey;
void ReadDsLoginKey(const std::string& connectCfg);

// Set by LoadDsCaches when the cached code or time table is not the server's.
extern int g_DsCodesChanged;
extern int g_DsTimesChanged;

// The three table files (Windows form, in g_PrivatePath).
std::string DsCachePath(const char* name);

// Compares the cached code table's header with g_DsTableHeader: the same
// server (case-insensitive) with the same code versions and counts leaves
// the tables; otherwise both flags are set and ds_code.dat, ds_time.dat,
// dshq.dat and dshqex.dat are deleted. Returns 1 when the tables are current.
int LoadDsCaches();
// fresh: creates ds_code.dat with a header that matches no server (empty
// name, versions -1) and empties ds_time.dat; otherwise stamps the header of
// the existing file with g_DsTableHeader. 1/0.
int WriteDsCodes(int fresh);
// Appends count records; 1/0 (0 also for a missing code file).
int AppendDsCodes(int count, const ds_code_record* records);
int AppendDsTimes(int count, const ds_time_record* records);
// Writes ds_mrk.dat anew (atomically) with count records (at most 64); 1/0.
int WriteDsMarkets(const ds_market_record* records, int count);
// Reads the configured groups (the home folder's group file), then fills
// g_DsMarkets and completes the groups from ds_mrk.dat; 0 when it is missing.
int LoadDsMarkets();
// count records of ds_time.dat into the slots (see LoadDsTimesFrom).
int LoadDsTimes(int count, ds_time_record* slots, std::int16_t* slotOfRecord);

// The g_DsMarkets index of the n-th market id listed in the groups (groups
// and slots in order, empty slots skipped); -1 when there are fewer.
int GetDsMarketIndexByOrdinal(int n);
// The slot name (GBK) of the first group slot listing the id, or "".
std::string GetDsCategoryName(int marketId);
// The same for the first slot whose market FindDsMarket maps to index.
std::string GetDsCategoryNameByIndex(int index);
// The security of the Hong Kong market "KH" listed as the code's related
// "H股" security, or null.
security_record* FindLinkedHShare(const security_record* s);
// The trading minute of now in the record's market (mode 1: the day's total).
int GetDsTradeMinuteNow(const ds_time_record* rec, int mode);
// Warrant style and kind names (UTF-8); "" out of range.
const char* GetWarrantStyleName(int index);
const char* GetWarrantKindName(int index);
