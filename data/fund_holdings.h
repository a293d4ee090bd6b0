// The fund holdings files of the cache folder, loaded once into memory:
// hq_cache\jjhold.dat (the holdings, 199-byte records) and hq_cache\jjbase.dat
// (the funds, 138-byte records: +0 the code, +7 the name), enciphered in
// 8-byte blocks under the "FundHoldings" cipher key (common/blowfish.h; the
// built-in one unless the settings name another). UI thread.
#pragma once
#include <cstdint>
#include <vector>

constexpr std::size_t kFundHoldingRecordSize = 199;
constexpr std::size_t kFundRecordSize = 138;

extern std::vector<std::uint8_t> g_FundHoldings;   // g_FundHoldingCount records
extern int g_FundHoldingCount;
extern std::vector<std::uint8_t> g_Funds;          // g_FundCount records
extern int g_FundCount;

// 1 when both tables are in memory (at once when the funds are loaded
// already), else 0: a missing holdings file leaves both empty, a missing
// funds file leaves the holdings loaded. Any file length is read: the whole
// records only, the whole 8-byte blocks deciphered.
int LoadFundHoldings();
// Empties both tables (tests, a new download).
void FreeFundHoldings();
