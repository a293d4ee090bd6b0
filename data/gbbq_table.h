// CGbbqTable: the capital changes of hq_cache\gbbq (dividends, bonus and
// rights shares, splits, share-capital changes) with the price adjustment of
// day, multi-day and minute bars and the share capital valid on a date; the
// related securities of hq_cache\relation.dat, the profiles of
// hq_cache\profile.dat, and the Hong Kong financial and warrant texts loaded
// into the extended-market records. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/records.h"

#pragma pack(push, 1)
// One capital change (29 bytes, after deciphering).
struct gbbq_record {
  std::uint8_t market;     // 0 Shenzhen, 1 Shanghai
  char code[6];
  std::uint8_t term;       // set to 0 when loaded (ends the code)
  std::int32_t date;       // YYYYMMDD; 9 or less: ignored
  std::uint8_t kind;       // 1 ex-rights/dividend, 11 split, 2,3,5,7..10 share capital, 4,6 other
  float v1;                // kind 1: cash per 10 shares; capital kinds: first figure before
  float v2;                // kind 1: rights-issue price; capital kinds: second figure before
  float v3;                // kind 1: bonus shares per 10; kind 11: factor; capital: first figure after
  float v4;                // kind 1: rights shares per 10; capital: second figure after
};
// One related-security record of hq_cache\relation.dat (47 bytes).
struct relation_record {
  std::int16_t market;     // 0, 1, or another value that matches any market
  char code[11];           // cleaned, NUL-terminated, trimmed when loaded
  std::uint8_t data[34];   // read by the callers
};
#pragma pack(pop)
static_assert(sizeof(gbbq_record) == 29);
static_assert(offsetof(gbbq_record, date) == 8 && offsetof(gbbq_record, kind) == 12 && offsetof(gbbq_record, v1) == 13);
static_assert(sizeof(relation_record) == 47);
constexpr int kProfileRecordSize = 64;

// 1 for the kinds that change prices (1 and every kind above 10).
inline bool IsPriceKind(int kind) { return kind == 1 || kind > 10; }
// 1 for the share-capital kinds (2, 3, 5, 7 to 10).
inline bool IsCapitalKind(int kind) { return kind == 2 || kind == 3 || kind == 5 || (kind >= 7 && kind <= 10); }

class CGbbqTable {
public:
  // dataPath: the folder holding hq_cache\ (default g_PrivatePath).
  CGbbqTable();
  explicit CGbbqTable(const std::string& dataPath);
  ~CGbbqTable();
  CGbbqTable(const CGbbqTable&) = delete;
  CGbbqTable& operator=(const CGbbqTable&) = delete;

  // Loads hq_cache\gbbq once. The record count, or -1 when the file is
  // missing or its length is not exactly 4 + 29 * n; a loaded table (or one
  // that failed) answers at once.
  int Load();
  int Count() const { return (int)m_records.size(); }
  const gbbq_record* Records() const { return m_records.data(); }

  // The security's records (date above 9; pricesOnly: price kinds only) in
  // file order; copies at most max and returns the number copied.
  int GetCapitalChanges(const security_record* s, gbbq_record* out, int max, int pricesOnly);
  // All records dated on or after g_ListDate; at most max.
  int GetRecentCapitalChanges(gbbq_record* out, int max);
  // The two capital figures valid on the date; the defaults when the security
  // has no capital-kind record.
  void GetShareCapital(const security_record* s, int date, float* first, float* second, float defaultFirst,
                       float defaultSecond);
  // The two figures valid on each of count ascending dates.
  void GetCapitalSeries(const security_record* s, const int* dates, float* first, float* second, int count,
                        float defaultFirst, float defaultSecond);
  // Adjusts open/high/low/close (and, with VOLZu, volumes and amounts) of
  // day-based bars in place: modes 1 and 3 forward, 2 and 4 backward.
  void AdjustBars(const security_record* s, bar_record* bars, int first, int last, int count, int mode, int periodKind);
  // The same for minute bars of the calendar year (this year - yearsBack).
  void AdjustMinuteBars(const security_record* s, bar_record* bars, int first, int last, int count, int mode,
                        int yearsBack);
  // Whole groups of related securities that hold the security; the number of
  // records copied (a group that would reach max ends the walk).
  int GetRelatedStocks(const security_record* s, relation_record* out, int max);
  // The profile records (64 bytes each, owned by the table); their count, or
  // -1 when the file is missing or its length is not a multiple of 64.
  int GetProfiles(char** out);
  // Copies the profiles of the security (market byte and code equal), at most max.
  int FindProfile(const security_record* s, char* out, int max);
  // Reads hq_cache\hkcwdata.dat and hq_cache\hkwarrant.dat into the
  // extended-market records they name.
  void LoadHkReferenceData();
  // The extended-market list changed; nothing of the table depends on it.
  void RebuildDsIndex() {}

private:
  bool Belongs(std::size_t i, const security_record* s) const;
  void LoadRelations();
  void LoadProfiles();
  std::string CachePath(const char* name) const;

  std::string m_dataPath;
  bool m_useGlobalPath;
  int m_state = 0;                        // 0 not read, 1 loaded, -1 missing or damaged
  std::vector<gbbq_record> m_records;
  std::vector<std::int32_t> m_codes;      // numeric value of each record's code
  int m_relationState = 0;
  std::vector<std::int16_t> m_groupSizes;
  std::vector<relation_record> m_relations;
  int m_profileState = 0;
  std::vector<char> m_profiles;
};

// The adjustment of one price by one event, forward (a price before the
// event brought to today's level) or backward. Exposed for the tests.
float AdjustPriceForward(float p, const gbbq_record& e);
float AdjustPriceBackward(float p, const gbbq_record& e);
