// Bar files: tails of odd-length files, 5-minute grouping, merging by date
// (across the new year too), atomic rewrites and the page cache.
#include "data/history_file.h"

#include <cmath>
#include <cstring>

#include "tests/data/hist_test_util.h"

namespace {

using histtest::Bar;
using histtest::Dates;
using histtest::MinBar;
using histtest::MonthDays;

// Runs the bar file functions on small files in the test's folder and on bar lists in memory. Most
// expectations are lists of dates, so a failure shows which bar was lost, doubled or misplaced,
// and differing close prices tell stored bars from downloaded ones. The tests go from reading
// tails through grouping and merging in memory to rewriting whole files, and end with the page
// cache, whose outcome depends on the order in which pages are written.
class HistoryFileTest : public histtest::TempDirTest {};

TEST_F(HistoryFileTest, TailReadsWholeRecordsOfAnyLength) {
  std::vector<bar_record> bars;
  for (int i = 1; i <= 10; ++i) bars.push_back(Bar(20240100 + i, (float)i));
  std::string whole((const char*)bars.data(), bars.size() * 32);
  // Only whole 32-byte records count: cut_mid_record has 4 * 32 + 17 = 145 bytes and gives four
  // bars, while 31 bytes give none. A limit picks the newest bars but leaves them oldest first.
  struct Case {
    const char* name;
    std::string bytes;
    int max;
    std::vector<int> dates;
  } cases[] = {
      {"all", whole, 20, {20240101, 20240102, 20240103, 20240104, 20240105, 20240106, 20240107, 20240108, 20240109, 20240110}},
      {"newest3", whole, 3, {20240108, 20240109, 20240110}},
      {"odd_tail_ignored", whole + "xyz", 2, {20240109, 20240110}},
      {"cut_mid_record", whole.substr(0, 32 * 4 + 17), 10, {20240101, 20240102, 20240103, 20240104}},
      {"short", whole.substr(0, 31), 10, {}},
      {"empty", "", 10, {}},
      {"max0", whole, 0, {}},
  };
  for (const Case& c : cases) {
    std::string p = Path(std::string(c.name) + ".day");
    WriteBytes(p, c.bytes);
    std::vector<bar_record> out(20);
    int n = ReadBarFileTail(p, out.data(), c.max);
    out.resize((size_t)n);
    EXPECT_EQ(Dates(out), c.dates) << c.name;
    EXPECT_EQ(Dates(ReadBarFileAll(p, c.max)), c.dates) << c.name;
    // The count takes no limit, so newest3 and max0 still count 10 records.
    EXPECT_EQ(BarFileRecordCount(p), (long long)c.bytes.size() / 32) << c.name;
  }
  EXPECT_EQ(ReadBarFileTail(Path("missing.day"), bars.data(), 5), 0);
  // -1 tells a missing file from an empty one, which counts 0; the tail read returns 0 for both.
  EXPECT_EQ(BarFileRecordCount(Path("missing.day")), -1);
  bar_record last{};
  // Uses the files the loop above left in the folder, so it must come after it.
  ASSERT_TRUE(ReadLastBarRecord(Path("odd_tail_ignored.day"), &last));
  EXPECT_EQ(last.date, 20240110);
  EXPECT_FALSE(ReadLastBarRecord(Path("short.day"), &last));
}

TEST_F(HistoryFileTest, GroupingFiveMinuteRecords) {
  // 100 records, 15-minute groups of 3: 33 groups, one left over.
  std::vector<bar_record> v;
  for (int i = 0; i < 100; ++i) v.push_back(Bar(MakeMinuteDate(105, 575 + 5 * i), 10.f + (float)(i % 7), 10 + i));
  // The extremes sit in the second and third records, so the group's high and low cannot be taken
  // from its first bar alone.
  v[1].high = 30.f;
  v[2].low = 1.f;
  // Groups are written over the front of v itself, so the checks below read v[0] as the first
  // group and no longer as the first record.
  int n = GroupMinuteBars(v.data(), (int)v.size(), 3);
  ASSERT_EQ(n, 33);
  EXPECT_EQ(v[0].open, 10.f);
  EXPECT_EQ(v[0].high, 30.f);
  EXPECT_EQ(v[0].low, 1.f);
  EXPECT_EQ(v[0].close, 12.f);
  EXPECT_EQ(v[0].volume, 10 + 11 + 12);
  // A group carries the time of its last record: 575, 580 and 585 give 585.
  EXPECT_EQ(BarMinute(v[0].date), 585);
  EXPECT_EQ(BarMonthDay(v[0].date), 105);
  // Two records do not fill a group of 3 and give nothing, while a group size of 1 keeps all 7.
  EXPECT_EQ(GroupMinuteBars(v.data(), 2, 3), 0);
  EXPECT_EQ(GroupMinuteBars(v.data(), 7, 1), 7);
}

TEST_F(HistoryFileTest, VolumesSaturate) {
  // The two volumes add up to 4000000000, more than a 32-bit int holds, so the sum must stop at
  // the limit and not wrap to a negative number.
  std::vector<bar_record> v = {Bar(1, 1.f, 2000000000), Bar(2, 1.f, 2000000000)};
  ASSERT_EQ(GroupMinuteBars(v.data(), 2, 2), 1);
  EXPECT_EQ(v[0].volume, 2147483647);
  EXPECT_EQ(ClampToInt32(1e20), 2147483647);
  // The literal 2147483648 does not fit an int, hence the smallest value is written as a
  // subtraction.
  EXPECT_EQ(ClampToInt32(-1e20), -2147483647 - 1);
  // NaN has no integer value and a plain cast of it is undefined, so the function has to settle on
  // 0 itself.
  EXPECT_EQ(ClampToInt32(std::nan("")), 0);
}

// Keeps the dates in the order given, so callers list them ascending as a bar file holds them.
std::vector<bar_record> Days(std::initializer_list<int> d, float close = 1.f) {
  std::vector<bar_record> v;
  for (int x : d) v.push_back(Bar(x, close));
  return v;
}

// The new bars replace the whole span from their first to their last date, even days they lack: in
// covers_all the stored 2 and 3 January vanish, because the new bars run from 1 to 4 January.
TEST_F(HistoryFileTest, MergeDayBarsByDate) {
  struct Case {
    const char* name;
    std::vector<bar_record> file, bars;
    std::vector<int> expect;
  } cases[] = {
      {"into_empty", {}, Days({20240103, 20240104}), {20240103, 20240104}},
      {"gap_filled", Days({20240101, 20240102, 20240105}), Days({20240103, 20240104}, 2.f),
       {20240101, 20240102, 20240103, 20240104, 20240105}},
      {"overlap_replaces", Days({20240101, 20240103, 20240105}), Days({20240102, 20240103, 20240104}, 2.f),
       {20240101, 20240102, 20240103, 20240104, 20240105}},
      {"before_file", Days({20240110, 20240111}), Days({20240101, 20240102}), {20240101, 20240102, 20240110, 20240111}},
      {"after_file", Days({20240101, 20240102}), Days({20240110}), {20240101, 20240102, 20240110}},
      {"covers_all", Days({20240102, 20240103}), Days({20240101, 20240104}, 2.f), {20240101, 20240104}},
  };
  for (const Case& c : cases) {
    std::vector<bar_record> out = MergeBarSeries(c.file, c.bars.data(), (int)c.bars.size(), false);
    EXPECT_EQ(Dates(out), c.expect) << c.name;
  }
  // The stored 3 January is replaced by the downloaded one.
  std::vector<bar_record> f = Days({20240101, 20240103, 20240105}), b = Days({20240102, 20240103, 20240104}, 2.f);
  std::vector<bar_record> out = MergeBarSeries(f, b.data(), 3, false);
  // Index 2 is 3 January, held by both sides; index 4 is 5 January, which lies past the new bars
  // and keeps its stored close.
  EXPECT_EQ(out[2].close, 2.f);
  EXPECT_EQ(out[4].close, 1.f);
}

// Makes two bars a day, at minutes 575 and 580, which is why each day stands twice in the expected
// lists.
std::vector<bar_record> MinDays(std::initializer_list<int> monthDays, float close = 1.f) {
  std::vector<bar_record> v;
  for (int md : monthDays)
    for (int m : {575, 580}) v.push_back(MinBar(md, m, close));
  return v;
}

// These dates are built from month and day without a year, so sorting by number would be wrong:
// 102 must follow 1231 in new_year, yet 1130 must go between 1101 and 1215 in older_download.
TEST_F(HistoryFileTest, MergeMinuteBarsReplacesWholeDays) {
  struct Case {
    const char* name;
    std::vector<bar_record> file, bars;
    std::vector<int> expect;
  } cases[] = {
      {"same_year", MinDays({301, 302, 305}), MinDays({302, 303}, 2.f), {301, 301, 302, 302, 303, 303, 305, 305}},
      {"append", MinDays({301, 302}), MinDays({304}), {301, 301, 302, 302, 304, 304}},
      // The new year: the download of 31 December .. 3 January comes after
      // last year's March .. December, never before it.
      {"new_year", MinDays({301, 1230, 1231}), MinDays({1231, 102, 103}, 2.f),
       {301, 301, 1230, 1230, 1231, 1231, 102, 102, 103, 103}},
      {"new_year_gap", MinDays({1229, 1230}), MinDays({102}), {1229, 1229, 1230, 1230, 102, 102}},
      // An older download into a file that already reaches further.
      {"older_download", MinDays({1101, 1215}), MinDays({1130}, 2.f), {1101, 1101, 1130, 1130, 1215, 1215}},
      {"file_spans_years", MinDays({1230, 103, 104}), MinDays({104, 105}, 2.f), {1230, 1230, 103, 103, 104, 104, 105, 105}},
  };
  for (const Case& c : cases) {
    std::vector<bar_record> out = MergeBarSeries(c.file, c.bars.data(), (int)c.bars.size(), true);
    EXPECT_EQ(MonthDays(out), c.expect) << c.name;
  }
}

TEST_F(HistoryFileTest, MergeBarFileRewritesAtomically) {
  std::string p = Path("vipdoc/sh/lday/sh600000.day");
  WriteRecords(p, Days({20240101, 20240102, 20240105}));
  std::vector<bar_record> b = Days({20240103, 20240104}, 2.f);
  ASSERT_EQ(MergeBarFile(p, b.data(), 2, false), MergeResult::Ok);
  EXPECT_EQ(Dates(ReadBarFileAll(p)), (std::vector<int>{20240101, 20240102, 20240103, 20240104, 20240105}));

  // A file with a torn last record: the whole records survive, the tail goes.
  WriteBytes(p, ReadBytes(p) + "torn");
  // The file has 5 * 32 + 4 = 164 bytes here, and the one merged bar is already stored, so 160
  // remain.
  ASSERT_EQ(MergeBarFile(p, b.data(), 1, false), MergeResult::Ok);
  EXPECT_EQ(ReadBytes(p).size(), 5u * 32u);

  // A target that cannot be replaced leaves everything as it was.
  std::string dirTarget = Path("blocked/sh600001.day");
  // A folder with something in it stands under the target's name, so no file can take its place.
  std::filesystem::create_directories(dirTarget + "/inner");
  EXPECT_EQ(MergeBarFile(dirTarget, b.data(), 2, false), MergeResult::WriteFailed);
  EXPECT_TRUE(std::filesystem::is_directory(dirTarget + "/inner"));
  std::string under = Path("plain") + "/sub/x.day";
  WriteBytes(Path("plain"), "file, not a folder");
  // A plain file where a parent folder is needed stops the merge earlier, hence OpenFailed and not
  // WriteFailed.
  EXPECT_EQ(MergeBarFile(under, b.data(), 2, false), MergeResult::OpenFailed);
  // Covers the folder of the successful merges only: no temporary file may stay beside the
  // finished one.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(p).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(HistoryFileTest, PageCacheWritesAndReads) {
  const int bpp = 4;
  std::string p = Path("cache/sh600000.day");
  // Pages count back from the newest bars: page 1 holds the latest four and each further page
  // older ones, while the bars inside a page ascend.
  std::vector<bar_record> page1 = Days({20240105, 20240106, 20240107, 20240108}, 1.f);
  std::vector<bar_record> page2 = Days({20240101, 20240102, 20240103, 20240104}, 2.f);
  std::vector<bar_record> page3 = Days({20231230, 20231231}, 3.f);
  EXPECT_EQ(WritePageCacheFile(p, page2.data(), 4, 2, bpp), 0);   // out of order: nothing stored
  EXPECT_FALSE(std::filesystem::exists(p));
  EXPECT_EQ(WritePageCacheFile(p, page1.data(), 4, 1, bpp), 1);
  EXPECT_EQ(WritePageCacheFile(p, page3.data(), 2, 3, bpp), 0);   // page 3 when 1 is stored: ignored
  EXPECT_EQ(WritePageCacheFile(p, page2.data(), 4, 2, bpp), 1);
  std::vector<bar_record> out(16);
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 1, bpp), 8);      // page 1 and what follows, up to max
  // Page 2 skips one full page, 8 - 4 = 4 bars; in the same way page 3 later gives 10 - 8 = 2.
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 2, bpp), 4);
  EXPECT_EQ(out[0].date, 20240101);
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 3, bpp), 0);      // not stored
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 1000, bpp), 0);   // not complete
  // A short last page marks the history complete.
  EXPECT_EQ(WritePageCacheFile(p, page3.data(), 2, 3, bpp), 1);
  std::int16_t head[2];
  std::memcpy(head, ReadBytes(p).data(), 4);
  // The first header field counts the stored pages until the history is complete, then holds 1000
  // in place of the count.
  EXPECT_EQ(head[0], 1000);
  EXPECT_EQ(head[1], 0);
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 1000, bpp), 10);
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 3, 1000, bpp), 3);    // page 1000 still stops at max
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 3, bpp), 2);
  EXPECT_EQ(WritePageCacheFile(p, page1.data(), 4, 1000, bpp), 0);  // a complete cache is left alone
  EXPECT_EQ(ReadPageCacheFile(p, out.data(), 16, 0, bpp), 0);

  // Page 1000 rewrites a partial cache as complete.
  std::string q = Path("cache/sz000001.day");
  EXPECT_EQ(WritePageCacheFile(q, page1.data(), 4, 1, bpp), 1);
  EXPECT_EQ(WritePageCacheFile(q, page2.data(), 4, 1000, bpp), 1);
  // Four bars and not eight: page 1000 replaces the stored page 1 instead of adding to it.
  EXPECT_EQ(ReadPageCacheFile(q, out.data(), 16, 1000, bpp), 4);
  EXPECT_EQ(out[0].date, 20240101);
}

TEST_F(HistoryFileTest, PageCacheDamagedFiles) {
  std::vector<bar_record> out(8);
  // The header's page count must not be believed over the file's length: pages_beyond_data claims
  // 9 pages but holds 2 records, so page 5 gives nothing. odd_length drops its 5 spare bytes, and
  // huge_pages holds 20 records but stops at the 8 that out has room for.
  struct Case {
    const char* name;
    std::string bytes;
    int page;
    int expect;
  } cases[] = {
      {"empty", "", 1, 0},
      {"header_only", std::string("\x01\x00\x00\x00", 4), 1, 0},
      {"negative_pages", std::string("\xFF\xFF\x00\x00", 4) + std::string(64, 'x'), 1, 0},
      {"pages_beyond_data", std::string("\x09\x00\x00\x00", 4) + std::string(64, 'x'), 5, 0},
      {"odd_length", std::string("\x01\x00\x00\x00", 4) + std::string(32 * 2 + 5, 'x'), 1, 2},
      {"huge_pages", std::string("\xE8\x03\x00\x00", 4) + std::string(32 * 20, 'x'), 1000, 8},
  };
  for (const Case& c : cases) {
    std::string p = Path(std::string("cache/") + c.name);
    WriteBytes(p, c.bytes);
    EXPECT_EQ(ReadPageCacheFile(p, out.data(), 8, c.page, 4), c.expect) << c.name;
  }
}

}  // namespace
