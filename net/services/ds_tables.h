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
// name are left out, and with g_DsMustInGui and groups read, markets no group
// lists. Then the groups (g_GuiMarkets) are completed: with groups, the first
// 16 kept markets no group lists go into an extra group "其它品种"; without
// groups, one group per kept market (at most 16) named after it. Returns 0
// (and an empty table) when the file is missing.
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

// The extended-market groups shown in the user interface (the grids' market
// tabs and menus): at most 16 groups, each a name and 64 market ids (0 an
// empty slot) with their slot names. Texts are GBK bytes.
#pragma pack(push, 1)
struct gui_market_group {
  char name[32];
  std::int32_t marketId[64];
  char marketName[64][24];   // cut at 23 characters
};
#pragma pack(pop)
static_assert(sizeof(gui_market_group) == 1824);
constexpr int kMaxGuiMarketGroups = 16;
extern gui_market_group g_GuiMarkets[kMaxGuiMarketGroups];
extern int g_GuiMarketCount;
// dsmarket.dat [OEM] MustInGUI: only markets listed in a group are kept.
extern int g_DsMustInGui;

// Reads section [GUISet] of the file (GUIMarket%02d names, GUIMarketSet%02d
// ids and GUIMarketName%02d slot names, comma separated) into g_GuiMarkets.
// A file without GUIMarket01 gives 0 groups. Returns the group count.
int ReadGuiMarkets(const std::string& file);
// True when a slot of one of the groups lists the market id (never for 0).
bool IsMarketInGuiGroups(int marketId);

// The Hong Kong broker seats (hq_cache\brkseat.dat: company id, value, seat)
// and broker companies (hq_cache\brkcomp.dat: id, short name, full name),
// text lines split at ',' or '|'. hqCacheDir ends in a backslash. A missing
// seat file changes nothing; a missing company file leaves the companies as
// they were. Sets g_BrokerSeatsLoaded.
void LoadBrokerSeatsFrom(const std::string& hqCacheDir);
extern int g_BrokerSeatsLoaded;
// 1 and the company's names (GBK; shortName room for 21 bytes, fullName for
// 61, either may be null) when the seat and its company are known; else 0.
int FindBrokerSeat(int seat, char* shortName, char* fullName);
