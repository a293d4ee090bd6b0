// The labels of the analysis chart's time axis: on minute bars each label
// is its own bar's time (they all read the first time of a day before), at
// least 40 pixels apart and clear of the date; on day bars the months.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "units/fxt/fxt_unit.h"

namespace {

int EightPixelsAChar(const std::string& t, void*) { return 8 * (int)t.size(); }

TEST(FxtTimeAxis, MinuteBarsAreLabelledWithTheirOwnTimes) {
  // Two days of 5-minute bars, 48 a day, 7 pixels apart.
  std::vector<bar_record> bars;
  std::vector<int> x;
  for (int day : {1223, 1224})
    for (int k = 0; k < 48; ++k) {
      const int minute = k < 24 ? 9 * 60 + 35 + 5 * k : 13 * 60 + 5 + 5 * (k - 24);
      bar_record b{};
      b.date = MakeMinuteDate(day, minute);
      bars.push_back(b);
      x.push_back(7 * (int)x.size());
    }
  const int last = (int)bars.size() - 1;
  const std::vector<fxt_time_label> labels = FxtTimeLabels(bars.data(), 0, last, x.data(), true, 10000, EightPixelsAChar, nullptr);
  ASSERT_GE(labels.size(), 6u);
  EXPECT_EQ(labels[0].text, "12月23日");
  EXPECT_FALSE(labels[0].tick);
  std::vector<std::string> times;
  for (std::size_t k = 1; k < labels.size(); ++k) {
    const fxt_time_label& l = labels[k];
    EXPECT_TRUE(l.tick);
    EXPECT_GT(l.x, 60);
    EXPECT_GT(l.x, labels[k - 1].x + 40) << l.text;
    // The label is the time of the bar at its x.
    const int bar = l.x / 7;
    const int mi = BarMinute(bars[(std::size_t)bar].date);
    char want[8];
    std::snprintf(want, sizeof want, "%02d:%02d", mi / 60, mi % 60);
    EXPECT_EQ(l.text, want);
    // Quarter ticks between the label before and this one.
    EXPECT_GT(l.quarters[0], labels[k - 1].x);
    EXPECT_LT(l.quarters[0], l.quarters[1]);
    EXPECT_LT(l.quarters[1], l.quarters[2]);
    EXPECT_LT(l.quarters[2], l.x);
    times.push_back(l.text);
  }
  // Not one time over and over.
  std::sort(times.begin(), times.end());
  EXPECT_GE(std::unique(times.begin(), times.end()) - times.begin(), 5);
}

TEST(FxtTimeAxis, DayBarsAreLabelledWithTheYearThenTheMonths) {
  std::vector<bar_record> bars;
  std::vector<int> x;
  for (int m = 1; m <= 6; ++m)
    for (int d = 1; d <= 20; ++d) {
      bar_record b{};
      b.date = 20260000 + m * 100 + d;
      bars.push_back(b);
      x.push_back(3 * (int)x.size());
    }
  const std::vector<fxt_time_label> labels =
      FxtTimeLabels(bars.data(), 0, (int)bars.size() - 1, x.data(), false, 10000, EightPixelsAChar, nullptr);
  std::vector<std::string> texts;
  for (const fxt_time_label& l : labels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"2026年", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(labels[1].x, 60);
  EXPECT_TRUE(labels[1].tick);
  EXPECT_EQ(labels[2].quarters[1], 90);   // halfway between the ticks at 60 and 120
  // A label that would pass the strip's end is left out.
  const std::vector<fxt_time_label> narrow =
      FxtTimeLabels(bars.data(), 0, (int)bars.size() - 1, x.data(), false, 250, EightPixelsAChar, nullptr);
  ASSERT_EQ(narrow.size(), 5u);
  EXPECT_EQ(narrow.back().text, "5");
}

}  // namespace
