// Candlestick patterns of day bars: the classes of one bar (colour, body,
// shadows), the two-bar formations, the runs of classes and formations, the
// price context of the recent bars (level in the range, trend of the newest
// segment between turning points of the "ZXNH" line), the catalogue of named
// patterns with their tests, and the decision of a pattern on one bar.
// Bars are day bar_records, oldest first. Pure functions of their inputs
// except the context, which computes "ZXNH" with the engine it is given.
#pragma once
#include <cstdint>

#include "data/bar_record.h"
#include "data/records.h"

class CalcInterface;

// Colour codes.
constexpr int KLINE_RISING = 9, KLINE_FALLING = 10, KLINE_LEVEL = 11;
// Body codes.
constexpr int KLINE_SMALL = 3, KLINE_LARGE = 12, KLINE_MEDIUM = 16;

// One entry of the pattern catalogue. A pattern's code is family x 100 +
// position in its family.
struct kline_pattern_entry {
  const char* name;        // UTF-8
  std::int16_t type;       // the recogniser's number
  std::int16_t context;    // price-context code
  std::int16_t subgroup;   // display grouping
};

constexpr int kKlineFamilies = 5;
// Family names ("低进定式", ...); "" for the fifth family and out of range.
const char* KlinePatternFamilyName(int family);
// Entries in a family (the family's terminating empty entry not counted).
int KlinePatternFamilySize(int family);
// The entry of a code; null when there is none.
const kline_pattern_entry* KlinePatternEntry(int code);
// The entry of families 0 to 3 with this type; null when none.
const kline_pattern_entry* KlinePatternByType(int type);

// Bar classes of bars[i].
int KlineBarColour(const bar_record* bars, int i);
int KlineBarBody(const bar_record* bars, int i);
int KlineBarShadow(const bar_record* bars, int i);

// The two-bar formation of the given kind ending at bars[index] (index >= 1):
// kind, or 0.
int KlineIsFormation(const bar_record* bars, int index, int kind);
// Scans from bars[last] back over window bars (index max(last - window, 0)
// not included) for count matching bars (consecutive: a non-matching bar
// resets the count); the newest bar of the run that reached count, or -1.
// Colour, body and shadow 0 match any class.
int KlineFindClassRun(const bar_record* bars, int window, int last, int colour, int body, int shadow, int count,
                      int consecutive);
int KlineFindFormationRun(const bar_record* bars, int window, int last, int kind, int count, int consecutive);

// The test of a pattern type with bars[w] as its completing bar (w >= 14 and
// bars before it; types without a recogniser are false).
bool KlinePatternTest(const bar_record* bars, int w, int type);

// The price context of a bars (the newest last).
struct kline_context {
  bool valid = false;     // 30 bars or more and "ZXNH" computed
  bool flat = false;      // highest and lowest close within 0.0001
  float level = 0;        // R: mean of the last 5 closes within the range of all closes
  float slope = 0;        // of the newest segment
  float drift = 0;
  int length = 0;         // bars of the newest segment
  int segments = 0;
  int bars = 0;
};
// Level thresholds: comprehensive screening 0.75 and 0.25; the signal engine
// 0.8 and 0.3 (its flat range takes the mean close itself as the level).
struct kline_levels {
  float high, low;
  bool flatTakesMean;
};
constexpr kline_levels kScreenLevels{0.75f, 0.25f, false};
constexpr kline_levels kSignalLevels{0.8f, 0.3f, true};

// Computes the context over bars[0 .. a-1] with the engine (its input is
// replaced: pass an engine that nothing else is computing on). False and
// !valid when there are fewer than 30 bars or no "ZXNH".
bool KlineComputeContext(CalcInterface* engine, const security_record& s, const bar_record* bars, int a,
                         const kline_levels& levels, kline_context* out);
bool KlineContextHolds(const kline_context& c, int context, const kline_levels& levels);

// A pattern condition of comprehensive screening: the pattern of code holds
// with bars[w] as its completing bar, in its context over bars[0 .. w].
bool KlineDecidePattern(CalcInterface* engine, const security_record& s, const bar_record* bars, int n, int w,
                        int code);
// The signal engine's pattern of the newest bar is CCleverXgEngine::RecognizePattern.
