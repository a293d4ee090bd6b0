// CCostDistribution, the chip arithmetic of the cost distribution panel: how
// the traded shares of a security are spread over price at one bar, from all
// bars up to it. Every bar adds its volume over its price range (uniform or
// triangular) and every later bar takes from all older chips a share equal
// to its turnover rate. Buckets of 0.01 (or 0.001) yuan, at most 1000, with
// a snapshot every 100 bars so a cursor move recomputes from the nearest one.
// Plain C++ with no window: the panel, the tests and the benchmark use it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"

#pragma pack(push, 1)
// The block of cbset.dat (62 bytes, little-endian).
struct cb_settings {
  float decay = 1.0f;            // +0  turnover decay, 0.1..10
  std::int32_t shape = 1;        // +4  0 uniform, 1 triangular
  std::int32_t flag8 = 1;        // +8  written 1 by the dialog
  float f12 = 0;                 // +12 written 0.1 by the dialog
  float f16 = 0;                 // +16 written 0.9 by the dialog
  char reserved20[2] = {};
  std::int16_t farCount = 6;     // +22
  std::int16_t nearCount = 6;    // +24
  std::int16_t farPeriods[6] = {10, 5, 20, 30, 60, 100};    // +26 "%d天前成本"
  std::int16_t nearPeriods[6] = {10, 5, 20, 30, 60, 100};   // +38 "%d天内成本"
  char reserved50[12] = {};
};
#pragma pack(pop)
static_assert(sizeof(cb_settings) == 62);

// Reads cbset.dat: the defaults when it is missing or cannot be read (such a
// file is then never written this run); a shorter file fills the block from
// its start, the rest keeps zero and decay 1.0. A decay outside 0.1..10, a
// shape other than 0 or 1, a period outside 5..500 or repeated, a count
// outside 0..6 are taken as the defaults (periods: as none).
cb_settings ReadCbSettings(const std::string& path);
// Writes the block atomically; false when it could not be written (a file
// that could not be read is left alone).
bool WriteCbSettings(const std::string& path, const cb_settings& s);
// The dialog's checks of a period list (5..500, at most 6, no repeats): the
// message to show, empty when the list is good.
std::string CheckCbPeriods(const std::vector<int>& periods);

// The chips bought within (near) or before (far) the last `period` bars.
struct cost_window {
  int period = 0;
  std::vector<double> buckets = std::vector<double>(1000, 0.0);
  std::vector<double> rows = std::vector<double>(1000, 0.0);
  double share = 0;
};

class CCostDistribution {
public:
  static constexpr int kBuckets = 1000;
  static constexpr int kSnapshots = 50;

  CCostDistribution();
  // Takes the settings, the window periods and both order lists.
  void SetSettings(const cb_settings& s);

  // Inputs, set by the caller before SetupScale / Compute. The bars are borrowed.
  const bar_record* bars = nullptr;
  int barCount = 0;
  std::vector<float> capitals;   // tradable capital per bar, 10,000 shares
  int cursorBar = 0;
  int topY = 0, bottomY = 0, closeY = 0;
  double highPrice = 0, lowPrice = 0;

  // The scale of the take-bars notice: multiplier, divisor, pixel step and
  // high bucket from the highest high; clears the snapshots and windows.
  void SetupScale();
  // The distribution at the cursor bar (rows, windows, statistics); 0 when
  // its preconditions fail (the previous results then stay).
  int Compute();
  // The share of the chips at or below price (the stored ratio for the close).
  double ProfitRatioAt(float price) const;
  // The turnover rate of bar i (0.01 without a capital, at most 1).
  double Turnover(int i) const;
  void ClearSnapshots();
  void ClearWindows();
  int Rows() const { return pixelStep > 0 ? (bottomY - topY) / pixelStep : 0; }
  // The y of row r (the low price at row 0).
  int RowY(int r) const;
  double BucketPrice(int k) const { return (double)k * divisor / multiplier; }

  cb_settings settings;
  int multiplier = 100, divisor = 1, pixelStep = 1;
  int lowBucket = 0, highBucket = 0;
  std::int16_t snapshotBars[kSnapshots] = {};
  std::vector<double> snapshots = std::vector<double>((size_t)kSnapshots * kBuckets, 0.0);
  std::vector<double> work = std::vector<double>(kBuckets, 0.0);
  std::vector<double> rows = std::vector<double>(kBuckets, 0.0);
  cost_window far[6], near[6];
  int farOrder[6] = {}, nearOrder[6] = {};   // indices into far / near
  double maxRow = 0;
  double profitRatio = 0;
  float low90 = 0, high90 = 0, low70 = 0, high70 = 0;
  double span90 = 0, span70 = 0;
  float averageCost = 0;
  double pixelsPerYuan = 0, yuanPerRow = 0;
  int hasData = 0;
  int barsProcessed = 0;   // bars decayed and spread by the last Compute

private:
  int Bucket(double price) const;
  // The volume v of bar i over its buckets into out[a..b] (sign +1 or -1; floor 0 when asked).
  void Spread(int i, double v, double* out, int sign, bool floor) const;
  void Windows();
  void Statistics();
};
