// The combo box history list and the date picker range.
#include "common/control_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/gbk.h"

namespace {
// Copies the first n entries into strings, so n must not exceed what the builder reported as
// filled. Each entry is read as a zero-terminated text.
std::vector<std::string> Texts(const recent_entry* e, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.emplace_back(e[i]);
  return v;
}
std::vector<std::string> Ten() {
  std::vector<std::string> v;
  for (int i = 0; i < 10; ++i) v.push_back("item" + std::to_string(i));
  return v;
}
}  // namespace

TEST(RecentList, NewTextComesFirstAndTheLastItemDrops) {
  recent_entry out[10];
  // Ten old items and the new text make eleven for ten places: the old ones move down by one and
  // item9 falls off.
  const int n = BuildRecentList(out, "fresh", Ten(), 10);
  ASSERT_EQ(n, 10);
  const auto t = Texts(out, n);
  EXPECT_EQ(t[0], "fresh");
  EXPECT_EQ(t[1], "item0");
  EXPECT_EQ(t[9], "item8");
}

TEST(RecentList, ChosenItemSwapsWithTheFirst) {
  recent_entry out[10];
  // The text is already at index 2, so it trades places with index 0. Nothing is inserted, and
  // item9 keeps its place.
  const int n = BuildRecentList(out, "item2", Ten(), 10);
  ASSERT_EQ(n, 10);
  const auto t = Texts(out, n);
  EXPECT_EQ(t[0], "item2");
  EXPECT_EQ(t[2], "item0");
  EXPECT_EQ(t[1], "item1");
  EXPECT_EQ(t[9], "item9");
}

TEST(RecentList, TextIsTrimmedAndSmallListsGrow) {
  recent_entry out[5];
  // The list grows from two items to three, below the limit of five.
  const int n = BuildRecentList(out, "  600000  ", {"a", "b"}, 5);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(out[0], "600000");
  EXPECT_STREQ(out[2], "b");
  // No room or no output array gives a count of 0.
  EXPECT_EQ(BuildRecentList(out, "x", {}, 0), 0);
  EXPECT_EQ(BuildRecentList(nullptr, "x", {}, 3), 0);
}

TEST(RecentList, CutAt29BytesNeverSplitsAChineseCharacter) {
  // 1 + 14 two-byte characters = 29 bytes fits whole; with 2 leading bytes
  // the 29th byte would be half a character and is left out.
  const std::string han = Utf8ToGbk("浦发银行浦发银行浦发银行浦发");   // 28 bytes
  struct Case {
    std::string text;
    size_t kept;
  } cases[] = {{"a" + han, 29}, {"ab" + han, 28}, {han + "xyz", 29}, {"abc" + han, 29}};
  // "ab" plus 13 characters is 28 bytes, and the next character would need bytes 29 and 30. "abc"
  // plus 13 characters is exactly 29.
  for (const Case& c : cases) {
    recent_entry out[2];
    ASSERT_EQ(BuildRecentList(out, c.text, {}, 2), 1);
    EXPECT_EQ(std::string(out[0]).size(), c.kept) << c.text.size();
    // Measuring the stored text again must not shorten it, which shows that it ends on a whole
    // character.
    EXPECT_EQ(GbkSafeLength(out[0], 29), c.kept);
  }
  // Items longer than an entry are cut the same way.
  recent_entry out[2];
  // The stored item has 1 + 28 + 2 = 31 bytes and loses its last two.
  ASSERT_EQ(BuildRecentList(out, "n", {"a" + han + "ab"}, 2), 2);
  EXPECT_EQ(std::string(out[1]).size(), 29u);
}

TEST(DateRange, TenThousandDaysEachWay) {
  std::time_t lo = 0, hi = 0;
  // 10000 days of 86400 seconds are 864000000 seconds, counted from the given moment and not from
  // midnight.
  GetDateRangeToday(1700000000, &lo, &hi);
  EXPECT_EQ(hi - 1700000000, 864000000);
  EXPECT_EQ(1700000000 - lo, 864000000);
  EXPECT_EQ((hi - lo) / 86400, 20000);
}
