// The analysis chart's interval statistics: the figures of a bar range and
// the range the date pickers choose.
#include "units/fxt/interval_stat_dlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "data/records.h"

namespace {

// Checks the interval statistics against figures worked out independently from synthetic bars.
// Stock and Days supply the security and a rising bar series; the first two tests pass both to
// ComputeIntervalStat and compare its texts, while the last needs only bars and checks which
// indices and shown dates IntervalStatRangeForDates picks. The tests share no state, since each
// builds its own data.
security_record Stock() {
  security_record s{};
  std::snprintf(s.code, sizeof s.code, "600001");
  std::snprintf(s.name, sizeof s.name, "TEST");
  s.market = 1;
  s.float_shares = 1000;
  s.volume_unit = 100;
  return s;
}

std::vector<bar_record> Days(int n) {
  std::vector<bar_record> b((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    bar_record& r = b[(std::size_t)i];
    // Each month gets 28 days, so every date is valid and ascending: i = 30 gives 20240101 + 100 +
    // 2 = 20240203.
    r.date = 20240101 + (i / 28) * 100 + i % 28;
    r.open = 10.f + (float)i * 0.1f;
    r.close = r.open + 0.05f;
    r.high = r.close + 0.2f;
    r.low = r.open - 0.2f;
    r.volume = 123457 + i;
    r.amount = (float)r.volume * r.close;   // day volumes are in shares
  }
  return b;
}

TEST(IntervalStat, LongRangesGiveTheExactVolumeAndAverage) {
  const security_record s = Stock();
  for (int n : {10, 41, 60}) {
    const std::vector<bar_record> b = Days(n);
    const interval_stat_texts t = ComputeIntervalStat(&s, b.data(), n, 0, n - 1, 4);
    long long volume = 0;
    // Summed in double because 60 bars reach about 96 million, past the 2^24 up to which a float
    // holds every integer.
    double amount = 0;
    for (const bar_record& r : b) {
      volume += r.volume;
      amount += r.amount;
    }
    char units[32];
    std::snprintf(units, sizeof units, "%.f", (double)volume / 100.0);   // shares in lots of 100
    EXPECT_EQ(units, t.volume) << n;
    char avg[32];
    std::snprintf(avg, sizeof avg, "%.2f", amount / (double)volume);
    EXPECT_EQ(avg, t.average) << n << ": the weighted average of the whole range";
    EXPECT_EQ(std::to_string(n) + "个", t.count);
  }
}

TEST(IntervalStat, ChangeAgainstTheCloseBeforeAndEmptyWithOneBar) {
  const security_record s = Stock();
  const std::vector<bar_record> b = Days(10);
  const interval_stat_texts t = ComputeIntervalStat(&s, b.data(), 10, 3, 6, 4);
  char change[32];
  // The range starts at bar 3, so the base is bar 2's close: 10.65 - 10.25 gives "0.40".
  std::snprintf(change, sizeof change, "%.2f", (double)b[6].close - b[2].close);
  EXPECT_EQ(change, t.change);
  EXPECT_EQ("2024/01/04", t.start);
  EXPECT_EQ("2024/01/07", t.end);
  const interval_stat_texts none = ComputeIntervalStat(&s, b.data(), 1, 0, 0, 4);
  EXPECT_TRUE(none.volume.empty());
  EXPECT_TRUE(none.count.empty());
}

TEST(IntervalStat, PickerDatesChooseTheBarsBetweenThem) {
  const std::vector<bar_record> b = Days(10);   // 20240101 .. 20240110
  // In order: both dates inside; a start before the data, still shown as picked; an end past the
  // data, shown as the last bar; both past it, giving the whole series; start after end,
  // collapsing to the start's bar.
  struct {
    int s, e, first, last, shownS, shownE;
  } cases[] = {{20240103, 20240106, 2, 5, 20240103, 20240106},
               {20231201, 20240104, 0, 3, 20231201, 20240104},
               {20240105, 20250101, 4, 9, 20240105, 20240110},
               {20240301, 20240302, 0, 9, 20240101, 20240110},
               {20240106, 20240103, 5, 5, 20240106, 20240106}};
  for (const auto& c : cases) {
    // No case expects these starting values, so an output left unwritten fails.
    int g = -1, f = -1, ss = 0, ee = 0;
    IntervalStatRangeForDates(b.data(), 10, c.s, c.e, &g, &f, &ss, &ee);
    EXPECT_EQ(c.first, g) << c.s << "-" << c.e;
    EXPECT_EQ(c.last, f) << c.s << "-" << c.e;
    EXPECT_EQ(c.shownS, ss) << c.s << "-" << c.e;
    EXPECT_EQ(c.shownE, ee) << c.s << "-" << c.e;
  }
}

}  // namespace
