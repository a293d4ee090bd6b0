// The chip arithmetic of the cost distribution.
#include "units/panels/cost_distribution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "common/settings_file.h"
#include "platform/core/file_util.h"

// Estimates at which prices the shares still held were bought, by spreading each bar's volume over
// price buckets and shrinking the older amounts by the turnover of every later bar. Settings are
// read and repaired here, then given to SetSettings. SetupScale must run when the bars or the
// chart height change, because it fixes what a bucket means and clears the saved states; Compute
// then builds the distribution up to the cursor bar and calls Windows and Statistics.
// ProfitRatioAt and RowY only read what the last Compute left.
cb_settings ReadCbSettings(const std::string& path) {
  std::string data;
  // One that is there but cannot be read is noted and never written this run.
  if (!ReadSettingsFile(path, &data, 4096) || data.empty()) return cb_settings{};
  // A file that is there fills the block from its start; the rest is zero.
  cb_settings s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.decay = 1.0f;
  std::memcpy(&s, data.data(), std::min(data.size(), sizeof s));
  // Values the dialog could never have written go back to the defaults.
  const cb_settings def;
  // The negated test also catches a NaN, for which both comparisons are false. The small margin
  // admits limits that were rounded when stored.
  if (!(s.decay >= 0.1f - 1e-6f && s.decay <= 10.f + 1e-6f)) s.decay = def.decay;
  if (s.shape != 0 && s.shape != 1) s.shape = def.shape;
  // Bad or repeated periods are set to zero in place, so the others keep their slots: 5, 20, 5,
  // 600, 0, 0 becomes 5, 20, 0, 0, 0, 0. The count is replaced only when it lies outside 0 to 6,
  // here by 2.
  auto periods = [](std::int16_t* p, std::int16_t* count) {
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
      if (p[i] == 0) continue;
      if (p[i] < 5 || p[i] > 500 || std::find(seen.begin(), seen.end(), (int)p[i]) != seen.end()) p[i] = 0;
      else seen.push_back(p[i]);
    }
    if (*count < 0 || *count > 6) *count = (std::int16_t)seen.size();
  };
  periods(s.farPeriods, &s.farCount);
  periods(s.nearPeriods, &s.nearCount);
  return s;
}

// The bytes of the struct are the file format, and reading copies them back from the start. Moving
// or resizing a field changes the meaning of existing files; a field added at the end reads as
// zero from them.
bool WriteCbSettings(const std::string& path, const cb_settings& s) {
  return WriteSettingsFile(path, std::string_view(reinterpret_cast<const char*>(&s), sizeof s));
}

// Returns the message for the first problem found and an empty string when the list is good. An
// empty list passes, but a zero entry does not, although zero marks a free slot in the stored
// block.
std::string CheckCbPeriods(const std::vector<int>& periods) {
  if (periods.size() > 6) return "每种类型最多只能有6个!";
  for (size_t i = 0; i < periods.size(); ++i) {
    if (periods[i] < 5 || periods[i] > 500) return "周期应在5～500之间!";
    for (size_t j = 0; j < i; ++j)
      if (periods[j] == periods[i]) return "不要重复用一个参数!";
  }
  return {};
}

CCostDistribution::CCostDistribution() : capitals(3000, 0.f) { SetSettings(settings); }

// Snapshots saved with the former decay or shape stay as they are, so they have to be cleared
// before the next Compute for the new values to reach all bars.
void CCostDistribution::SetSettings(const cb_settings& s) {
  settings = s;
  for (int i = 0; i < 6; ++i) {
    far[i].period = std::max<int>(0, s.farPeriods[i]);
    near[i].period = std::max<int>(0, s.nearPeriods[i]);
  }
  // Far by ascending period with the empty ones first; near by descending
  // period with the empty ones last.
  std::iota(farOrder, farOrder + 6, 0);
  std::iota(nearOrder, nearOrder + 6, 0);
  // With periods 20, 5, 0, 60, 0, 0 the far order is 2, 4, 5, 1, 0, 3 and the near order 3, 0, 1,
  // 2, 4, 5. The stable sort keeps equal periods in slot order.
  std::stable_sort(farOrder, farOrder + 6, [this](int a, int b) { return far[a].period < far[b].period; });
  std::stable_sort(nearOrder, nearOrder + 6, [this](int a, int b) {
    const int pa = near[a].period, pb = near[b].period;
    if ((pa == 0) != (pb == 0)) return pb == 0;
    return pa > pb;
  });
}

// Gives the part of all chips that changes hands on bar i. Capital is in units of ten thousand
// shares: volume 500,000 with decay 2 and capital 1000 gives 1,000,000 / 10,000,000 = 0.1. The cap
// at 1 keeps the remaining part from going negative, and 0.01 is used where the capital is
// unknown.
double CCostDistribution::Turnover(int i) const {
  // Bars past the capital list (more bars than the last take-bars notice
  // brought) have no capital either.
  if (i < 0 || i >= barCount || i >= (int)capitals.size() || !bars) return 0.01;
  const double cap = capitals[(size_t)i];
  if (cap <= 0.001) return 0.01;
  return std::min(1.0, (double)bars[i].volume * settings.decay / (cap * 10000.0));
}

void CCostDistribution::ClearSnapshots() {
  // A bar number of zero is what marks a slot as unsaved for Compute.
  std::fill(std::begin(snapshotBars), std::end(snapshotBars), (std::int16_t)0);
  std::fill(snapshots.begin(), snapshots.end(), 0.0);
}

void CCostDistribution::ClearWindows() {
  for (cost_window* set : {far, near})
    for (int i = 0; i < 6; ++i) {
      std::fill(set[i].buckets.begin(), set[i].buckets.end(), 0.0);
      std::fill(set[i].rows.begin(), set[i].rows.end(), 0.0);
      set[i].share = 0;
    }
  std::fill(rows.begin(), rows.end(), 0.0);
}

// One bucket is a hundredth of a yuan, or a thousandth when the chart has more pixels than there
// are buckets: a top price of 3.50 on 600 pixels gives 350, then 3505. If that is more than the
// arrays hold, the divisor joins buckets: 3506 of them give divisor 4 and a highest bucket of 876.
void CCostDistribution::SetupScale() {
  const int H = bottomY - topY;
  divisor = 1;
  pixelStep = 1;
  multiplier = 100;
  lowBucket = 0;
  double M = 0;
  for (int i = 0; bars && i < barCount; ++i) M = std::max(M, (double)bars[i].high);
  highBucket = (int)(M * 100 + 0.5);
  if (H > highBucket + 1) {
    multiplier = 1000;
    highBucket = (int)((M * 100 + 0.5) * 10);
  }
  const int n = highBucket + 1;
  if (n > kBuckets) {
    divisor = (n + 999) / 1000;
    highBucket /= divisor;
  }
  highBucket = std::clamp(highBucket, 0, kBuckets - 1);
  // Tall charts use several pixels per row so that at most 1000 rows remain: 2500 pixels give a
  // step of 3 and 833 rows.
  if (H > 1000) {
    pixelStep = 2;
    while (H / pixelStep > 1000) ++pixelStep;
  }
  // Saved states are indexed by bucket, so they mean nothing once the multiplier or divisor has
  // changed.
  ClearSnapshots();
  std::fill(work.begin(), work.end(), 0.0);
  ClearWindows();
}

// With multiplier 1000 and divisor 4 a price of 3.50 falls in bucket 875. The result is not
// limited to the array; callers have to check or clamp it.
int CCostDistribution::Bucket(double price) const {
  return (int)std::trunc(price * multiplier / divisor) - lowBucket;
}

void CCostDistribution::Spread(int i, double v, double* out, int sign, bool floor) const {
  const int a = Bucket(bars[i].low), b = Bucket(bars[i].high);
  // A bar whose low or high lies outside the buckets is left out whole, not cut to the range.
  if (a < 0 || a >= kBuckets || b < 0 || b >= kBuckets) return;
  auto put = [&](int k, double amount) {
    double& x = out[k];
    x += sign * amount;
    if (floor && x < 0) x = 0;
  };
  if (settings.shape == 0) {
    if (a > b) return;
    const double each = v / (b - a + 1);
    for (int k = a; k <= b; ++k) put(k, each);
  } else if (settings.shape == 1) {
    // The triangle peaks at the middle bucket and is zero at both ends: 100 over buckets 10 to 14
    // gives 0, 25, 50, 25, 0.
    const int m = (a + b) / 2;
    // A bar spanning one or two buckets has its middle on the low end; putting everything there
    // avoids dividing by zero below.
    if (m == a || m == b) {
      put(m, v);
      return;
    }
    const double h = v / (m - a);
    for (int k = a; k < m; ++k) put(k, h * (k - a) / (m - a));
    for (int k = m; k <= b; ++k) put(k, h * (k - b) / (m - b));
  }
}

int CCostDistribution::Compute() {
  const int H = bottomY - topY;
  // On unusable input the results of the previous call are left untouched and 0 is returned.
  if (H <= 0 || lowPrice < 0 || highPrice < 0 || !bars || cursorBar < 0 || cursorBar >= barCount) return 0;
  const int R = std::min(kBuckets, H / std::max(1, pixelStep));
  // The loop below writes to the list for bars up to the cursor, so it has to be at least as long
  // as the bars.
  if ((int)capitals.size() < barCount) capitals.resize((size_t)barCount, 0.f);
  // 1. From the latest saved snapshot at or before the cursor bar (a slot
  // not saved yet holds bar 0 and nothing: it is passed over, so a later
  // slot that was saved is found), else from bar 0 with no chips.
  std::fill(work.begin(), work.end(), 0.0);
  int first = 0;
  for (int slot = kSnapshots - 1; slot >= 0; --slot)
    if (snapshotBars[slot] > 0 && snapshotBars[slot] <= cursorBar) {
      std::copy_n(snapshots.begin() + (std::ptrdiff_t)slot * kBuckets, kBuckets, work.begin());
      first = snapshotBars[slot] + 1;
      break;
    }
  // 2. Decay and spread each bar through the cursor bar.
  barsProcessed = 0;
  for (int i = first; i <= cursorBar; ++i) {
    // This is a reference: a missing capital is replaced by the larger of the bar's volume and the
    // previous bar's capital, and the value stays for later calls. Bar 0 has no predecessor and is
    // skipped.
    float& cap = capitals[(size_t)i];
    if (cap < 0.0001f) {
      if (i == 0) continue;
      cap = std::max((float)bars[i].volume, capitals[(size_t)i - 1]);
    }
    // The old chips shrink before the bar's own volume is added, so that volume is not reduced by
    // its own turnover. Windows relies on the same order.
    const double keep = 1 - Turnover(i);
    for (double& x : work) x *= keep;
    Spread(i, (double)bars[i].volume, work.data(), 1, false);
    ++barsProcessed;
    // Every hundredth bar is saved, bar 100 in slot 0 and bar 5000 in slot 49. With the cursor on
    // bar 250 the next call starts from bar 200 and handles just 50 bars.
    if (i % 100 == 0 && i >= 100 && i <= 5000) {
      const int slot = i / 100 - 1;
      std::copy(work.begin(), work.end(), snapshots.begin() + (std::ptrdiff_t)slot * kBuckets);
      snapshotBars[slot] = (std::int16_t)i;
    }
  }
  // 3. The windows.
  Windows();
  // 4. Rows: one bucket at most per row, walking up from the low price.
  std::fill(rows.begin(), rows.end(), 0.0);
  for (cost_window* set : {far, near})
    for (int i = 0; i < 6; ++i) std::fill(set[i].rows.begin(), set[i].rows.end(), 0.0);
  yuanPerRow = R > 0 ? (highPrice - lowPrice) / R : 0;
  double w = lowPrice * multiplier / divisor;
  int last = -1;
  for (int r = 0; r < R; ++r) {
    const double p = (lowPrice + r * yuanPerRow) * multiplier / divisor;
    // When rows are finer than buckets, a bucket must not be drawn twice. With half a bucket per
    // row from bucket 100, row 0 takes 100, rows 1 and 2 find it again and stay empty, and row 3
    // takes 101.
    if (w >= 0 && w < kBuckets && w <= p) {
      const int k = (int)w;
      if (k != last) {
        rows[(size_t)r] += work[(size_t)k];
        for (cost_window* set : {far, near})
          for (int i = 0; i < 6; ++i) set[i].rows[(size_t)r] += set[i].buckets[(size_t)k];
        last = k;
      }
      w = p + 0.001;
    }
  }
  // 5. The vertical scale. A close on the low gives no scale from the close:
  // the chart's whole range is used then.
  const double close = bars[cursorBar].close;
  if (close - lowPrice >= 0.0001) pixelsPerYuan = (bottomY - closeY) / (close - lowPrice);
  else if (highPrice - lowPrice >= 0.0001) pixelsPerYuan = H / (highPrice - lowPrice);
  else pixelsPerYuan = 0;
  // 6. The largest row and the statistics.
  maxRow = 0;
  for (int r = 0; r < R; ++r) maxRow = std::max(maxRow, rows[(size_t)r]);
  hasData = 1;
  // This has to follow Windows, whose buckets it sums into the shares.
  Statistics();
  return 1;
}

// A far window holds the chips older than its period, a near window those of the bars within it.
// Far starts as a copy of the whole distribution and loses what near gains. A period that is zero
// or not shorter than the cursor's bar number leaves its windows empty.
void CCostDistribution::Windows() {
  for (cost_window* set : {far, near})
    for (int i = 0; i < 6; ++i) std::fill(set[i].buckets.begin(), set[i].buckets.end(), 0.0);
  int nMax = 0;
  for (int i = 0; i < 6; ++i) nMax = std::max({nMax, far[i].period, near[i].period});
  for (int i = 0; i < 6; ++i)
    if (cursorBar - far[i].period > 0 && far[i].period > 0) far[i].buckets = work;
  std::vector<double> spread((size_t)kBuckets, 0.0);
  double W = 1;
  for (int j = 0;; ++j) {
    const int i = cursorBar - j;
    if (!(i > cursorBar - nMax && i > 0)) break;
    std::fill(spread.begin(), spread.end(), 0.0);
    Spread(i, (double)bars[i].volume * W, spread.data(), 1, false);
    for (int n = 0; n < 6; ++n) {
      cost_window& nw = near[n];
      if (nw.period > 0 && cursorBar - nw.period > 0 && nw.period > j)
        for (int k = 0; k < kBuckets; ++k) nw.buckets[(size_t)k] += spread[(size_t)k];
      cost_window& fw = far[n];
      if (fw.period > 0 && cursorBar - fw.period > 0 && fw.period > j)
        for (int k = 0; k < kBuckets; ++k) {
          double& x = fw.buckets[(size_t)k];
          x -= spread[(size_t)k];
          if (settings.shape == 1 && x < 0) x = 0;
        }
    }
    // W is the part of a bar's volume that survived all later bars. The turnover of bar i counts
    // only for the bars before it: after turnovers of 0.1 and 0.2 the third bar back is weighted
    // 0.9 * 0.8 = 0.72.
    W *= 1 - Turnover(i);
  }
}

void CCostDistribution::Statistics() {
  const int lo = std::max(0, lowBucket), hi = std::min(kBuckets - 1, highBucket);
  const double close = bars[cursorBar].close;
  const int c = (int)std::clamp(close * multiplier / divisor, (double)lo, (double)hi);
  double below = 0, above = 0;
  // The bucket of the close itself counts as in profit: 300 of 500 chips at or below it give a
  // ratio of 0.6.
  for (int k = lo; k <= hi; ++k) (k <= c ? below : above) += work[(size_t)k];
  const double T = below + above;
  // No chips at all (no volume in any bucket): no ratio, no bounds.
  profitRatio = T > 0 ? below / T : 0;
  low90 = high90 = low70 = high70 = 0;
  span90 = span70 = 0;
  if (T <= 0) {
    for (cost_window* set : {far, near})
      for (int i = 0; i < 6; ++i) set[i].share = 0;
    return;
  }
  int kLow90 = -1, kHigh90 = -1, kLow70 = -1, kHigh70 = -1;
  double S = 0, best = 0.1;
  for (int k = lo; k <= hi; ++k) {
    S += work[(size_t)k];
    const double f = S / T;
    // The 90 percent range leaves 5 percent on either side, the 70 percent range 15. Each bound is
    // the first bucket where the running share reaches its limit, and -1 means not reached yet.
    if (kLow90 < 0 && f >= 0.05) kLow90 = k;
    if (kHigh90 < 0 && f >= 0.95) kHigh90 = k;
    if (kLow70 < 0 && f >= 0.15) kLow70 = k;
    if (kHigh70 < 0 && f >= 0.85) kHigh70 = k;
    // The average cost is the price of the bucket whose running sum comes nearest to half of all
    // chips. Only sums within a tenth of the total from that half count, and on a tie the lower
    // bucket stays.
    const double d = std::fabs(S - T / 2) / T;
    if (d < best) {
      best = d;
      averageCost = (float)BucketPrice(k);
    }
  }
  auto price = [this](int k) { return k < 0 ? 0.f : (float)BucketPrice(k); };
  low90 = price(kLow90);
  high90 = price(kHigh90);
  low70 = price(kLow70);
  high70 = price(kHigh70);
  const int n = hi - lo + 1;
  // Counts the buckets up to and including the lower bound and those above the upper one. With
  // buckets 0 to 99 and bounds 19 and 79 that is 20 + 20, so the span is 60 percent.
  auto outside = [&](int kl, int kh) {
    int out = 0;
    if (kl >= 0) out += kl - lo + 1;
    if (kh >= 0) out += hi - kh;
    return out;
  };
  span90 = 100.0 - outside(kLow90, kHigh90) * 100.0 / n;
  span70 = 100.0 - outside(kLow70, kHigh70) * 100.0 / n;
  for (cost_window* set : {far, near})
    for (int i = 0; i < 6; ++i) {
      double sum = 0;
      for (int k = lo; k <= hi; ++k) sum += set[i].buckets[(size_t)k];
      set[i].share = sum / T;
    }
}

// Needs a finished Compute, as it reads the distribution left for the cursor bar. A price equal to
// the close returns the stored ratio; others are summed anew, with the price's bucket clamped to
// the used range.
double CCostDistribution::ProfitRatioAt(float price) const {
  if (!bars || cursorBar < 0 || cursorBar >= barCount) return 0;
  if (std::fabs(price - bars[cursorBar].close) < 0.0001) return profitRatio;
  const int lo = std::max(0, lowBucket), hi = std::min(kBuckets - 1, highBucket);
  const int c = (int)std::clamp((double)price * multiplier / divisor, (double)lo, (double)hi);
  double below = 0, all = 0;
  for (int k = 0; k < kBuckets; ++k) {
    all += work[(size_t)k];
    if (k <= c) below += work[(size_t)k];
  }
  return all > 0 ? below / all : 0;
}

// Row 0 lies on bottomY and higher rows have smaller y. With 0.02 yuan per row and 100 pixels per
// yuan, row 50 is 100 pixels above the bottom.
int CCostDistribution::RowY(int r) const { return (int)(bottomY - r * yuanPerRow * pixelsPerYuan); }
