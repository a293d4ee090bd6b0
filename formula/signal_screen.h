// CCleverXgEngine: the built-in signal screening of all A and B shares of
// both exchanges: one candlestick pattern of the newest day bar per
// security, a word of size, earnings and technical flags, and from these
// the answers to the fixed screening questions (pattern types 4 to 135,
// classes 201 to 216, technical buy signals 301 to 306). The results of a
// trading day are kept in the cache tmp\clecache.tmp of the per-user folder,
// one record per security keyed by its code, so a second run the same hour
// computes only what is missing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/records.h"

class CalcInterface;
struct screen_run_options;

// Set by the after-hours data download: the next signal run ignores its cache.
extern int g_SignalCacheStale;

#pragma pack(push, 1)
// One cache record (12 bytes).
struct signal_cache_record {
  char code[6];
  std::uint32_t flags;
  std::int16_t pattern;
};
#pragma pack(pop)
static_assert(sizeof(signal_cache_record) == 12);

// Flag bits.
constexpr std::uint32_t SIGNAL_NEW = 0x01, SIGNAL_MID = 0x02, SIGNAL_SMALL = 0x04, SIGNAL_SIZE = 0x06;
constexpr std::uint32_t SIGNAL_EARN_FAIR = 0x08, SIGNAL_EARN_WEAK = 0x10, SIGNAL_EARN_LOSS = 0x18, SIGNAL_EARNINGS = 0x18;
constexpr std::uint32_t SIGNAL_NET_ASSETS = 0x20, SIGNAL_RESERVE = 0x40, SIGNAL_UNDISTRIBUTED = 0x80;
constexpr std::uint32_t SIGNAL_BIAS = 0x100;   // then SAR, KDJ, RSI, MACD, MTM

class CScreenSnapshot;
struct screen_security;

class CCleverXgEngine {
public:
  CCleverXgEngine();
  virtual ~CCleverXgEngine() = default;

  // Thresholds (program-wide values of the engine).
  static constexpr std::int32_t kSmallCap = 4500, kMidCap = 15000;   // 万股 of float shares
  static constexpr float kGoodEarnings = 0.6f, kWeakEarnings = 0.1f, kZeroEarnings = 0.0f;
  static constexpr std::int16_t kNewListingDays = 120;
  static constexpr float kNetAssets = 2.5f, kReserve = 1.5f, kUndistributed = 0.5f;

  // Computes every security (or takes it from the cache). confirmLocalData
  // is asked before computing (0: stop, Run returns 0; empty: go on). 1 when
  // the results are complete; after a stop 1 when at least one security was
  // done (the list ends there), else 0.
  int Run(const CalcInterface& library, const screen_run_options& options,
          const std::function<int()>& confirmLocalData = {});

  int FindByPattern(int patternType, std::vector<std::int16_t>* out) const;
  int FindByFlags(int questionId, std::vector<std::int16_t>* out) const;
  static int TestFlags(int questionId, std::uint32_t flags);

  // The flags of one security: the record's bits and, with more than 3 bars,
  // the technical signals computed with engine on the bars. daysListed from
  // DaysSinceListing.
  static std::uint32_t ComputeFlags(CalcInterface* engine, const security_record& s, int daysListed,
                                    const bar_record* bars, int n);
  // The candlestick pattern that completes on bars[e] (the newest bar, e =
  // n - 1): the first entry of families 0 to 3 whose context (the signal
  // engine's levels) holds and whose test holds on bars[e]. Non-zero with its
  // type in *type; 0 (and *type 0) with fewer than 15 bars, e below 14 or
  // none holding.
  static int RecognizePattern(CalcInterface* engine, const security_record& s, const bar_record* bars, int n, int e,
                              std::int16_t* type);
  // The day bars the engine works on: at most max of the newest, adjusted
  // backward for capital changes (后复权, kAdjustMode), so the bars after an
  // event are brought to the level of the earlier ones. The count.
  static constexpr int kAdjustMode = 2;
  static int ReadSignalBars(const CScreenSnapshot& snap, const screen_security& s, bar_record* out, int max);
  // The earnings class bits of a security (0, 0x08, 0x10 or 0x18).
  static std::uint32_t EarningsClass(const security_record& s);

  struct item {
    std::int16_t stockNumber = -1;
    char code[7] = {};
    std::int16_t pattern = 0;
    std::uint32_t flags = 0;
  };
  int Count() const { return (int)m_items.size(); }
  const item& Item(int i) const { return m_items[(std::size_t)i]; }

  static std::string CachePath();   // g_PrivatePath + "tmp\clecache.tmp"

private:
  std::vector<item> m_items;
};
