// The figures of the quote panel: what the panel turns a stored quote and a
// security record into before it draws (order ratio, change, amplitude,
// averages, turnover, P/E, share capital, fund, bond and warrant figures, the
// price limits), the market-wide figures of an index, and the table of the
// Shanghai ETFs with the codes of their IOPV. Pure computations on copies:
// nothing here keeps a record pointer. UI thread only.
#pragma once
#include <cstdint>

#include "data/records.h"

#pragma pack(push, 1)
// A home-market security that is not an index (4-byte fields).
struct hq_panel_values {
  float prevClose;
  float orderRatio;
  std::uint32_t bidVolumeSum;
  std::uint32_t askVolumeSum;
  std::int32_t orderDifference;
  float bidPrice[5];
  std::uint32_t bidVolume[5];
  float askPrice[5];
  std::uint32_t askVolume[5];
  float lastPrice;
  float averagePrice;
  float change;
  float open;
  float changePercent;
  float amplitude;
  float high;
  std::uint32_t volume;
  float amount;
  float low;
  std::uint32_t currentVolume;
  float volumeRatio;
  std::uint32_t outerVolume;
  std::uint32_t innerVolume;
  std::uint32_t tradeCount;
  float peRatio;
  float turnoverRate;
  float totalShares;
  float floatShares;
  float quoteExtra;
  float yieldToMaturity;
  float realtimeValue;
  float prevIopv;
  float netAssetsPerShare;
  float earningsPerShare;
  float upperLimit;
  float lowerLimit;
  float warrantLeverage;
  float warrantValue;
  float warrantPremium;
};

// An index of the two home exchanges.
struct hq_index_values {
  float prevClose;
  float categoryAmount[7];   // Ａ股, Ｂ股, 国债, 基金, 权证, 债券, 其它
  float last;
  float open;
  float change;
  float changePercent;
  float amplitude;
  float high;
  float low;
  std::uint32_t volume;
  float amount;
  std::uint32_t upCount;
  std::uint32_t downCount;
  float turnoverRate;
  float tickChange;
  float buyAmount1;
  float sellAmount1;
  float buyAmount5;
  float sellAmount5;
};

// One row of the ETF table (43 bytes).
struct hq_etf_entry {
  std::int16_t market;   // 0 Shenzhen, 1 Shanghai
  char code[7];
  char name[20];         // GBK
  char iopvCode[7];
  char indexCode[7];
};
#pragma pack(pop)
static_assert(sizeof(hq_panel_values) == 55 * 4);
static_assert(sizeof(hq_etf_entry) == 43);

constexpr int kHqEtfCount = 7;
extern const hq_etf_entry kHqEtfTable[kHqEtfCount];

// Record fields the panels read by their base-data meaning.
inline float TotalCapital(const security_record& s) { return s.finance[0]; }     // +92
inline float BShareCapital(const security_record& s) { return s.finance[4]; }    // +108
inline float HShareCapital(const security_record& s) { return s.finance[5]; }    // +112
// +116: earnings per share of an extended-market security; for a home
// security the base table's employee shares (ZGG) are kept there.
inline float RecordEps(const security_record& s) { return s.finance[6]; }        // +116
inline float TotalAssets(const security_record& s) { return s.finance[7]; }      // +120
inline float NetAssets(const security_record& s) { return s.finance[15]; }       // +152
inline float MainIncome(const security_record& s) { return s.finance[16]; }      // +156
inline float NetProfit(const security_record& s) { return s.finance[26]; }       // +196
inline float Gearing(const security_record& s) { return s.finance[27]; }         // +200
inline float RecordNavPerShare(const security_record& s) { return s.finance[28]; }   // +204
inline float FloatCapital(const security_record& s) { return s.float_shares; }   // +20

// What the computation needs besides the quote: the security as it is now
// (a copy), its kind and the clock.
struct hq_value_inputs {
  security_record security{};
  quote_record quote{};
  quote_aux_record aux{};
  int isIndex = 0;
  int hasLevel2 = 0;       // premium data: ten levels a side count
  int inReplay = 0;
  int minutes = 0;         // trading minutes elapsed (CurrentTradeMinute)
  int isHs300 = 0;         // 399300 / 000300
  float tradableCapital = 0;   // of MarketTotals, for an index's turnover
  // Quotes of 999999, 999998, 999997 and of 399001, 399002, 399003 (indexes only).
  quote_record sh[3]{};
  quote_record sz[3]{};
  // Previous close of the IOPV code of a Shanghai ETF (0 when unknown).
  float iopvPrevClose = 0;
};

// The long/short trend pairs of one computation: last amounts and directions
// per market choice (0 Shenzhen, 1 Shanghai, 2 both), buy then sell.
struct hq_trend_state {
  float last[6] = {};
  std::int16_t dir[6] = {};
};
// Market choice of an index: 2 for 399300/000300, else its market (0/1).
int IndexMarketChoice(const security_record& s);

// Fills values for a security that is not an index.
void ComputePanelValues(const hq_value_inputs& in, hq_panel_values* out);
// Fills values of an index, stepping the trend of its market choice.
void ComputeIndexValues(const hq_value_inputs& in, hq_trend_state* trend, hq_index_values* out);
// The IOPV code of a Shanghai ETF (first row of market 1 with the code), or null.
const char* FindEtfIopvCode(const char* code);
// The label of the earnings row by the months of the last report.
const char* EarningsLabel(float reportMonths);
