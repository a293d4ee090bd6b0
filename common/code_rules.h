// Security code rules of the two exchanges: the class of a code, the index
// tests, price decimals, price limits, volume units, warrant values and the
// premium and feature tests. Plain functions, UI thread only.
//
// The rules read the securities table and its side data (related securities,
// market rules, local instruments, sector lists) through CodeRulesData, which
// the data layer fills in; a missing entry reads as "nothing there".
#pragma once
#include <cstdint>
#include "data/records.h"

// Security classes returned by GetSecurityClass.
enum SecurityClass : int {
  kClassSzAShare = 0, kClassSzWarrant = 1, kClassSzGovBond = 2, kClassSzCorpBond = 3,
  kClassSzConvBond = 4, kClassSzRepo = 5, kClassSzClosedFund = 6, kClassSzBShare = 7,
  kClassSzSme = 8, kClassSzChiNext = 9, kClassOther = 10, kClassShAShare = 11,
  kClassShWarrant = 12, kClassShGovBond = 13, kClassShCorpBond = 14, kClassShOtherBond = 15,
  kClassShRepo = 16, kClassShFund = 17, kClassShBShare = 18, kClassShOther = 19,
  kClassSzListedFund = 20, kClassThirdBoard = 21
};

// What the rules read of the data layer. Every member may be null.
struct CodeRulesData {
  // The securities table.
  security_record* (*findStock)(const char* code, int market) = nullptr;
  security_record* (*findDsStock)(int market, const char* code) = nullptr;
  security_record* (*getStockByIndex)(int stockNumber) = nullptr;
  int (*findIndex)(const char* code, int market) = nullptr;   // stock number or -1
  int (*getQuote)(const security_record* s, quote_record* out) = nullptr;   // 1/0
  // Related securities of a security that exist in the table, in file order;
  // returns how many were written (at most max).
  int (*relatedSecurities)(const security_record* s, security_record** out, int max) = nullptr;
  // The ChiNext price-limit ratio of the market rules: 1 and *ratio when the
  // rules are loaded, 0 when not.
  int (*chiNextRatio)(float* ratio) = nullptr;
  // The local-instrument store: -1 when there is none, else its instrument count.
  int (*localInstrumentCount)() = nullptr;
  // The code a delisted local instrument ("394...") is bound to, or null.
  const char* (*delistedBoundCode)(const char* code) = nullptr;
  // Stock numbers of a list type / of a sector (at most max); the count.
  int (*stockListOfType)(int listType, std::int16_t* out, int max) = nullptr;
  int (*stockListOfSector)(int sectorId, std::int16_t* out, int max) = nullptr;
};
// The one instance; the data layer sets its members at start-up.
CodeRulesData& CodeRuleData();

// Classification.
int GetSecurityClass(int market, const char* code);
int IsIndexCode(const char* code, int market);
int IsIndexSecurity(const security_record* s);
int IsIndexOrStockType(int market, const char* code);
int HasCodePrefix887(const char* code);
int IsSzPrefix393(const security_record* s);   // local combined index
int IsSzPrefix397(const security_record* s);   // local external instrument
int IsSzPrefix394(const security_record* s);   // delisted instrument
int IsSzSpecialIndex(const security_record* s);
int AllowsVolumeDisplay(const security_record* s);
// key: a market byte followed by the code text.
int IsSameStockKey(const char* key, const char* code, int market);
int IsSameStock(std::uint32_t key1, int market1, std::uint32_t key2, int market2);

// Prices and volumes.
// 0..3 for the exchanges; for extended records the market's stored decimals,
// which it may lower in the table's record (large prices show fewer decimals).
int GetPriceDecimals(security_record* s);
int VolumeIsInLots(int securityClass, int periodCode);
// Percent; 0 for null or float shares not above 0.
float CalcTurnoverRate(const security_record* s, double volume, float floatShares, int periodCode);
float GetAveragePrice(const security_record* s, const quote_record* q);
double ScaleToPrice(const security_record* s, std::int32_t scaled, int kind);
std::int32_t PriceToScaled(const security_record* s, double price, int kind);
int IsHighlightVolume(std::int64_t volume, const security_record* s);

// Limits and related securities.
// The day's limit price (up != 0: upper limit); 0 means no limit.
float CalcLimitPrice(security_record* s, float prevClose, int up);
int WarrantKind(const security_record* s);   // 1 call, -1 put, 0 unknown
security_record* GetWarrantUnderlying(const security_record* s);
// Outputs start at 0 and stay 0 when the values cannot be computed.
void CalcWarrantValues(const security_record* warrant, const quote_record* q, float* leverage,
                       float* intrinsic, float* premiumPercent);
// For a B share: the A share of the same issuer (code out: room for 9 bytes). 1/0.
int FindSameIssueSecurity(char* codeOut, int* marketOut, const security_record* s, int market);
int GetMainIndexNo(int stockNumber);
const char* MarketPrefix(int market);   // "sz", "sh" or "ds"
int DaysSinceListing(int stockNumber);

// Premium and feature tests.
int IsLevel2Enabled();
int IsLevel2WithExtras();
int HasLevel2Data(const security_record* s);
int HasHkLevel2Data(const security_record* s);
int HasTopInfoItems();
int HasInfoMineItems();
int IsEtfCode(const security_record* s);
int IsEtfOrLofCode(const security_record* s);
int IsFundCodeForEtf(const security_record* s);

// Lists of securities. out has room for maxOut stock numbers.
int ListSecuritiesByClass(std::uint32_t selector, std::int16_t* out, int maxOut = 6000);
// The union over n 14-byte selectors (each starting with a 32-bit selector),
// in order of first appearance, without duplicates.
int CollectSecurities(const void* selectors, int n, std::int16_t* out, int maxOut = 6000);
