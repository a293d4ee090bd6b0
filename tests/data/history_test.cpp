// Local history on real files: day and 5-minute files of both exchanges and
// the extended markets, price scaling, today's bar from the quote, period bars
// across a year boundary and a suspension, merged downloads, the page cache,
// adjustment across a split and a dividend, and the last-date helpers.
#include "data/history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/blowfish.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/gbbq_table.h"
#include "data/history_file.h"
#include "data/pkday_store.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "common/state/shell_state.h"
#include "tests/data/hist_test_util.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using histtest::Bar;
using histtest::Dates;
using histtest::MinBar;
using kvtest::MakeSecurity;

// Builds a record in the day file's integer layout and copies its bytes into a bar_record, so the
// same write helper can store it. Prices are raw integers here: 1234 reads back as 12.34 for a
// security with two decimals. The result must not go through MemoryToDayFile, which expects prices
// in memory form.
bar_record FileDay(int date, int open, int high, int low, int close, int volume = 1000, float amount = 1e5f) {
  day_file_record r{date, open, high, low, close, amount, volume, 0, 0};
  bar_record b;
  std::memcpy(&b, &r, sizeof b);
  return b;
}

// Trading days (Monday to Friday, New Year's Day left out) from `from` on, n of them.
std::vector<int> TradeDays(int from, int n) {
  // `from` itself is taken when it is a trading day. The % 10000 strips the year, so 20250101
  // gives 101 and drops out. For example, four days from 20241230 are 30 and 31 December, 2 and 3
  // January.
  std::vector<int> d;
  for (int x = from; (int)d.size() < n; x = NextDate(x))
    if (Weekday(x) != 0 && Weekday(x) != 6 && x % 10000 != 101) d.push_back(x);
  return d;
}

// Gives each test its own folder of market files, a table loaded from it and known values for the
// globals the history code reads. Tests write day, minute or event files through the helpers and
// then read them back through the table. The expected dates, volumes and counts below depend on
// the values set in SetUp.
class HistoryTest : public ::testing::Test {
protected:
  // The order matters: the home path and both security lists have to be in place before Load,
  // which reads them and fails the test if the table can't be loaded.
  void SetUp() override {
    // Stands in for the dialog: it records the text and returns `answer` as it is at that moment,
    // so a test can change the user's choice between two calls. The lambda holds `this`, which is
    // why TearDown must remove it before the fixture goes away.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return answer;
    });
    g_DsEnabled = 0;
    // Today is Monday, 6 January 2025, the same date as in the security lists. Tests about today's
    // bar and about year boundaries count from it.
    g_ServerDate = 20250106;
    g_VolumeInLots = 0;
    g_Online = 0;
    g_DayWriteDisk = 0;
    // The page cache test relies on this size: its five bars are fewer than one page of 140.
    g_BarsPerPage = 140;
    g_HomePath = dir.Dir() + "/";
    StockTableHooksRef() = StockTableHooks{};
    dir.WriteTnf(0, {MakeSecurity(0, "000001", "PAYH", 10.f), MakeSecurity(0, "184688", "JJKY", 1.f),
                     MakeSecurity(0, "399001", "SZCZ", 9000.f), MakeSecurity(0, "031001", "WARR", 1.f)},
                 20250106);
    dir.WriteTnf(1, {MakeSecurity(1, "600000", "PFYH", 8.f), MakeSecurity(1, "510050", "50ETF", 2.5f),
                     MakeSecurity(1, "204001", "GC001", 2.f), MakeSecurity(1, "000001", "SZZS", 3000.f)},
                 20250106);
    Load();
  }
  // The global pointer is cleared before the table is destroyed, so it never points at a dead
  // object. The rules, dates and switches are set back because they are globals that outlive the
  // fixture.
  void TearDown() override {
    g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    CodeRuleData() = CodeRulesData{};
    g_HomePath.clear();
    g_ServerDate = 0;
    g_ListDate = 0;
    g_ListNotCurrent = 0;
    g_VolumeInLots = 1;
    g_Online = 0;
    g_DayWriteDisk = 0;
  }
  // Can be called again within a test to pick up an event file written after SetUp. It destroys
  // the previous table, so a security looked up earlier must be looked up again with Sec
  // afterwards.
  void Load() {
    g_StockTable = nullptr;
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(0), 1);
  }
  security_record* Sec(int market, const char* code) { return table->FindStock(code, market); }
  // Writes the records byte for byte, so they must already be in file form. For bars in memory
  // form use WriteDayBars, which converts first.
  void WriteDay(const security_record* s, const std::vector<bar_record>& v) { histtest::TempDirTest::WriteRecords(Resolve(DayFilePath(s)), v); }
  void WriteMin5(const security_record* s, const std::vector<bar_record>& v) { histtest::TempDirTest::WriteRecords(Resolve(Min5FilePath(s)), v); }
  // The path functions return backslashes, while the test's own file access uses forward slashes,
  // so every path is turned round before a file is written or checked.
  static std::string Resolve(const std::string& win) {
    std::string p = win;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // Day bars in memory form, one per trading day, close rising by 1.
  std::vector<bar_record> DayBars(const std::vector<int>& dates, float base = 10.f) {
    // With the default base the closes are 10, 11, 12 and so on, each with volume 100. A close
    // therefore tells which day it came from, and a period's volume divided by 100 tells how many
    // days went into it.
    std::vector<bar_record> v;
    for (std::size_t i = 0; i < dates.size(); ++i) v.push_back(Bar(dates[i], base + (float)i, 100, 1000.f));
    return v;
  }
  // Writes memory-form bars as a .day file of an exchange's security.
  void WriteDayBars(const security_record* s, std::vector<bar_record> v) {
    // MemoryToDayFile converts in place, so the bars are taken by value and the caller's copy
    // stays in memory form.
    MemoryToDayFile(s, v.data(), (int)v.size());
    WriteDay(s, v);
  }
  void SetQuote(const security_record* s, float open, float high, float low, float last, unsigned volume, float amount) {
    // The previous close comes from the security and not from the arguments, so it stays set even
    // when all the prices are 0. The no-trade case of TodayCompletedFromTheQuote depends on that.
    quote_record q{};
    q.prev_close = s->prev_close;
    q.open = open;
    q.high = high;
    q.low = low;
    q.last = last;
    q.volume = volume;
    q.amount = amount;
    ASSERT_EQ(table->SetQuote(s->market, s->position, &q), 1);
  }

  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::vector<std::string> shown;
  int answer = IDOK;
};

// Checks the folder, prefix and extension of each path. The two exchanges use sh or sz before the
// code, the extended market its number and a #.
TEST_F(HistoryTest, PathsOfBothExchangesAndUnsafeCodes) {
  EXPECT_EQ(DayFilePath(Sec(1, "600000")), g_HomePath + "vipdoc\\sh\\lday\\sh600000.day");
  EXPECT_EQ(Min5FilePath(Sec(0, "000001")), g_HomePath + "vipdoc\\sz\\fzline\\sz000001.lc5");
  EXPECT_EQ(PeriodCachePath(Sec(1, "600000"), 1, 4), g_PrivatePath + "cache\\sh600000.day");
  // The joined string checks three extensions at once: wek for kind 5, mon for 6 and day for 9, so
  // multi-day bars share the extension of the day bars.
  EXPECT_EQ(std::string(PeriodFileExt(5)) + PeriodFileExt(6) + PeriodFileExt(9), "wekmonday");
  security_record ds = MakeSecurity(31, "00700", "TENCENT", 300.f);
  EXPECT_EQ(DayFilePath(&ds), g_HomePath + "vipdoc\\ds\\lday\\31#00700.day");
  EXPECT_EQ(PeriodCachePath(&ds, 31, 4), g_PrivatePath + "cache\\31#00700.day");
  // The path keeps its 31 although `market` is overwritten, so the number in an extended market's
  // path does not come from this field alone.
  ds.market = ' ';
  EXPECT_EQ(DayFilePath(&ds), g_HomePath + "vipdoc\\ds\\lday\\31#00700.day");
  // A code becomes part of a file name, so one with a separator, a colon or a parent step, or an
  // empty one, must give an empty path and not a place outside the folder.
  for (const char* bad : {"..\\x", "../x", "a/b", "", "..", "a:b"}) {
    security_record s = MakeSecurity(31, bad, "X", 1.f);
    EXPECT_EQ(DayFilePath(&s), "") << bad;
    EXPECT_EQ(PeriodCachePath(&s, 31, 4), "") << bad;
  }
  EXPECT_EQ(DayFilePath(nullptr), "");
}

TEST_F(HistoryTest, DayFilePricesAreScaledByDecimals) {
  // The same stored integer 1234 is read for every case, so the differences in `expect` come from
  // the security and the date alone. The last two cases are one day apart and pin both sides of
  // the fund's changeover.
  struct Case {
    int market;
    const char* code;
    int date;
    int stored;
    float expect;
  } cases[] = {
      {1, "600000", 20240102, 1234, 12.34f},  // two decimals
      {1, "510050", 20240102, 1234, 1.234f},  // three decimals
      {1, "204001", 20240102, 1234, 12.34f},  // repurchase: always 0.01
      {0, "184688", 20030302, 1234, 12.34f},  // closed-end fund before 3 March 2003: x 10
      {0, "184688", 20030303, 1234, 1.234f},
  };
  for (const Case& c : cases) {
    security_record* s = Sec(c.market, c.code);
    ASSERT_NE(s, nullptr) << c.code;
    // Each case writes a file of a single record, and the buffer below has room for two, so a
    // second bar read by mistake would show in the count.
    WriteDay(s, {FileDay(c.date, c.stored, c.stored, c.stored, c.stored)});
    bar_record b[2];
    ASSERT_EQ(table->ReadBarFile(s, b, 2, 4, 1), 1) << c.code;
    EXPECT_FLOAT_EQ(b[0].close, c.expect) << c.code << " " << c.date;
    EXPECT_FLOAT_EQ(b[0].open, c.expect) << c.code << " " << c.date;
    // Writing the bar back stores the same integers.
    MemoryToDayFile(s, b, 1);
    // After the conversion the bar's bytes hold the file layout, so they are copied into a
    // day_file_record before use; b[0].close would read the integer as a float. Comparing integers
    // shows a rounding loss of a single unit.
    day_file_record r;
    std::memcpy(&r, &b[0], sizeof r);
    EXPECT_EQ(r.close, c.stored) << c.code << " " << c.date;
  }
  // Index counts survive for indexes only.
  bar_record withCounts = FileDay(20240102, 100, 100, 100, 100);
  // The same bytes go to an index and to a share. The count of 7 must come back for the index and
  // be 0 for the share, so the reader has to look at the security and not just at the record.
  withCounts.up_count = 7;
  WriteDay(Sec(0, "399001"), {withCounts});
  WriteDay(Sec(0, "000001"), {withCounts});
  bar_record b;
  ASSERT_EQ(table->ReadBarFile(Sec(0, "399001"), &b, 1, 4, 1), 1);
  EXPECT_EQ(b.up_count, 7);
  ASSERT_EQ(table->ReadBarFile(Sec(0, "000001"), &b, 1, 4, 1), 1);
  EXPECT_EQ(b.up_count, 0);
}

TEST_F(HistoryTest, ShortOddAndEmptyFiles) {
  security_record* s = Sec(1, "600000");
  std::vector<bar_record> out(10);
  // The sizes are 0, 31 and 103 bytes, which hold 0, 0 and 3 whole records of 32 bytes. A trailing
  // part of a record is ignored and doesn't make the read fail.
  for (const std::string& bytes : {std::string(), std::string(31, 'x'), std::string(32 * 3 + 7, '\x01')}) {
    histtest::TempDirTest::WriteBytes(Resolve(DayFilePath(s)), bytes);
    int n = table->ReadBarFile(s, out.data(), 10, 4, 1);
    EXPECT_EQ(n, (int)bytes.size() / 32);
    // The count is an upper bound for a buffer: the stored records plus one place for today's bar.
    // It is therefore 1 even for an empty or absent file.
    EXPECT_EQ(table->GetHistoryBarCount(s, 4, 1), (int)bytes.size() / 32 + 1);
    // The filler bytes give the records identical dates that are no real day. Grouping them into
    // weeks may yield one bar at most and must not run on.
    EXPECT_LE(table->ReadBarFile(s, out.data(), 10, 5, 1), 1);
  }
  security_record* none = Sec(1, "510050");
  EXPECT_EQ(table->ReadBarFile(none, out.data(), 10, 4, 1), 0);
  EXPECT_EQ(table->GetHistoryBarCount(none, 4, 1), 1);
  // Kind 7 is no bar kind that is read from a file, so it gives 0 without the extra place for
  // today. A buffer size of 0 gives 0 as well.
  EXPECT_EQ(table->GetHistoryBarCount(none, 7, 1), 0);
  EXPECT_EQ(table->ReadBarFile(s, out.data(), 0, 4, 1), 0);
  EXPECT_EQ(table->ReadBarFile(s, out.data(), 10, 7, 1), 0);
}

TEST_F(HistoryTest, MinuteKindsGroupFiveMinuteRecords) {
  security_record* s = Sec(1, "600000");
  std::vector<bar_record> m;
  // The minutes run from 575 (9:35) in steps of 5 and start over after 48 records. The closes rise
  // by 1 through all 100 records, so a bar's open and close tell which records were grouped.
  for (int i = 0; i < 100; ++i) m.push_back(MinBar(103, 575 + 5 * (i % 48), 10.f + (float)i));
  WriteMin5(s, m);
  std::vector<bar_record> out(10);
  ASSERT_EQ(table->ReadBarFile(s, out.data(), 10, 1, 1), 10);   // 15 minutes: 30 records, 10 bars
  // Ten bars of three records take the newest 30, numbers 70 to 99. Record 70 has the price 10 +
  // 70 = 80 and record 99 has 109.
  EXPECT_FLOAT_EQ(out[0].open, 80.f);
  EXPECT_FLOAT_EQ(out[9].close, 109.f);
  EXPECT_EQ(out[9].volume, 30);
  ASSERT_EQ(table->ReadBarFile(s, out.data(), 10, 0, 1), 10);
  EXPECT_FLOAT_EQ(out[9].close, 109.f);
  // Kind 3 groups twelve 5-minute records into an hour: 100 / 12 is 8, plus one gives 9.
  EXPECT_EQ(table->GetHistoryBarCount(s, 3, 1), 100 / 12 + 1);
  // The 5 is a marker: minute kinds must leave the caller's flag untouched, whereas day bars set
  // it to 0 in TodayCompletedFromTheQuote.
  int flag = 5;
  EXPECT_EQ(table->ReadBars(s, out.data(), 10, 2, nullptr, &flag, 1), 10);   // minute bars: no today bar
  EXPECT_EQ(flag, 5);
}

TEST_F(HistoryTest, WeeksAndMonthsAcrossTheNewYearAndASuspension) {
  security_record* s = Sec(1, "600000");
  // 2 to 6 December 2024, suspended until 23 December, then on into January 2025.
  std::vector<int> dates = TradeDays(20241202, 5);
  // This gives 14 days with closes 10 to 23: five in the first week, five from 23 to 27 December,
  // and four from 30 December to 3 January. By month that is 12 days in December and 2 in January,
  // hence the volumes 1200 and 200.
  for (int d : TradeDays(20241223, 9)) dates.push_back(d);   // 23 Dec .. 3 Jan
  WriteDayBars(s, DayBars(dates));
  struct Case {
    int kind;
    std::vector<int> dates;
    std::vector<int> volumes;
  } cases[] = {
      {5, {20241206, 20241227, 20250103}, {500, 500, 400}},   // Mon 30 Dec .. Fri 3 Jan is one week
      {6, {20241231, 20250103}, {1200, 200}},
      {10, {20241231, 20250103}, {1200, 200}},
      {11, {20241231, 20250103}, {1200, 200}},
  };
  // Marks the list as stale so that ReadBars adds no bar for today. The results then come from the
  // file alone.
  g_ListNotCurrent = 1;
  for (const Case& c : cases) {
    std::vector<bar_record> out(20);
    int n = table->ReadBars(s, out.data(), 20, c.kind, nullptr, nullptr, 1);
    out.resize((std::size_t)n);
    EXPECT_EQ(Dates(out), c.dates) << c.kind;
    std::vector<int> vols;
    for (const bar_record& b : out) vols.push_back(b.volume);
    EXPECT_EQ(vols, c.volumes) << c.kind;
  }
  std::vector<bar_record> w(3);
  ASSERT_EQ(table->ReadBarFile(s, w.data(), 3, 5, 1), 3);
  EXPECT_FLOAT_EQ(w[2].open, 15.f + 0.f + 5.f);   // 30 December is the 11th day: close 20
  EXPECT_FLOAT_EQ(w[2].close, 23.f);
  // The week of 23 to 27 December holds the closes 15 to 19, so its high is the Friday's 19.
  EXPECT_FLOAT_EQ(w[1].high, 19.f);
  // Only the newest bars when max is small.
  ASSERT_EQ(table->ReadBarFile(s, w.data(), 1, 5, 1), 1);
  EXPECT_EQ(w[0].date, 20250103);
}

// Weeks and months of an irregular history (holidays, a missing week, month
// and year ends, 29 February, a weekend day, a date out of order) from the
// file's integers are those of grouping the day bars one by one: a day opens
// a period when its key differs from the day before's.
TEST_F(HistoryTest, PeriodBarsOfIrregularDaysAreThoseOfAPlainGrouping) {
  // The expected bars are built here by a simple loop over the day bars and compared with what
  // ReadBarFile makes from the file. A change in how periods are detected has to keep both in
  // step.
  std::vector<int> dates;
  for (int d = 20231220; d <= 20240410; d = NextDate(d)) {
    const int wd = Weekday(d);
    if (wd == 0 || (wd == 6 && d != 20240106)) continue;   // one Saturday is traded
    if (d == 20240101 || (d >= 20240209 && d <= 20240216) || d == 20240329) continue;
    dates.push_back(d);
  }
  // Position 40 lies between 21 and 22 February, and 1 February is already in the list. The stray
  // day therefore splits one week into three bars: 19 to 21 February, 1 February alone, and 22 to
  // 23 February. It does not split the month, whose key stays the same.
  dates.insert(dates.begin() + 40, 20240201);   // out of order
  std::vector<bar_record> file;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    // The closes move up and down instead of rising, and the high's margin varies as well, so a
    // period's high and low can fall on any of its days and not just the first or last.
    const float c = 10.f + (float)((i * 7) % 13) * 0.25f;
    file.push_back(histtest::Bar(dates[i], c - 0.1f, c + 0.3f + (float)(i % 3) * 0.1f, c - 0.4f, c,
                                 1000 + (int)i * 10, 1e5f + (float)i));
  }
  security_record* s = Sec(1, "600000");
  ASSERT_NE(s, nullptr);
  WriteDayBars(s, file);
  g_ListNotCurrent = 1;
  const int nDays = (int)dates.size();
  std::vector<bar_record> days((std::size_t)nDays);
  // The day bars are read back from the file instead of reusing `file`, because the file holds
  // rounded integers. Bars grouped from the original floats could differ in the last bits.
  ASSERT_EQ(table->ReadBarFile(s, days.data(), nDays, 4, 1), nDays);
  for (int kind : {5, 6}) {
    SCOPED_TRACE(kind);
    std::vector<bar_record> want;
    int prevKey = 0;
    for (int i = 0; i < nDays; ++i) {
      const bar_record& d = days[(std::size_t)i];
      const int key = kind == 5 ? WeekKeyOf(d.date) : MonthStartDate(d.date);
      // The key is compared with the previous day's and not with the keys seen so far, so a day
      // out of order opens a new bar, and so does the next day that follows it.
      if (i == 0 || key != prevKey) {
        // The opening day supplies open, high and low. Its volume and amount are cleared because
        // it passes through the sums below like any other day and would otherwise count twice.
        bar_record b = d;
        b.amount = 0;
        b.volume = 0;
        want.push_back(b);
      }
      bar_record& w = want.back();
      // A period bar carries the date of its last day, so the date moves on with each day added.
      w.date = d.date;
      w.high = std::max(w.high, d.high);
      w.low = std::min(w.low, d.low);
      w.close = d.close;
      w.amount += d.amount;
      w.volume += d.volume;
      // The counts must be 0 since the security is a share and not an index.
      w.up_count = w.down_count = 0;
      prevKey = key;
    }
    // The five spare places let surplus bars show up in the count instead of being cut off by the
    // buffer size.
    std::vector<bar_record> got(want.size() + 5);
    const int n = table->ReadBarFile(s, got.data(), (int)got.size(), kind, 1);
    ASSERT_EQ(n, (int)want.size());
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(want[(std::size_t)i].date);
      // The comparison is byte by byte, so the float amounts must match exactly too. They have to
      // be added in the same order, oldest day first, because float sums depend on it.
      EXPECT_EQ(std::memcmp(&got[(std::size_t)i], &want[(std::size_t)i], sizeof(bar_record)), 0);
    }
    // The newest few only.
    std::vector<bar_record> last(3);
    ASSERT_EQ(table->ReadBarFile(s, last.data(), 3, kind, 1), 3);
    EXPECT_EQ(std::memcmp(last.data(), &want[want.size() - 3], 3 * sizeof(bar_record)), 0);
  }
}

TEST_F(HistoryTest, MultiDayGroupsCountFromTheNewest) {
  std::vector<int> dates = TradeDays(20240101, 100);
  std::vector<bar_record> days = DayBars(dates);
  std::vector<bar_record> out(5);
  // Groups of 45 are counted back from the newest day: days 55 to 99, then 10 to 54, and the
  // remaining 0 to 9 form the oldest bar. With 100 shares a day, the volumes are 4500 for a full
  // group and 1000 for the short one.
  ASSERT_EQ(table->MakePeriodBars(days.data(), out.data(), 5, 100, 9, "600000", 1, 45), 3);
  EXPECT_EQ(out[0].date, dates[9]);    // the oldest group holds 10 days
  EXPECT_EQ(out[0].volume, 1000);
  EXPECT_EQ(out[1].date, dates[54]);
  EXPECT_EQ(out[2].date, dates[99]);
  EXPECT_EQ(out[2].volume, 4500);
  EXPECT_EQ(out[3].date, 0);   // zeroed
  // Volumes in lots under the server's switch.
  g_VolumeInLots = 1;
  ASSERT_EQ(table->MakePeriodBars(days.data(), out.data(), 5, 100, 9, "600000", 1, 45), 3);
  // The same 45 days add up to 4500 shares, which is 45 lots of 100.
  EXPECT_EQ(out[2].volume, 45);
  // Index counts are summed for indexes.
  for (bar_record& b : days) b.up_count = 2;
  // Code 000001 in market 1 is an index, so the counts are kept: 45 days of 2 give 90. The same
  // days under 600000 would be those of a share.
  ASSERT_EQ(table->MakePeriodBars(days.data(), out.data(), 5, 100, 9, "000001", 1, 45), 3);
  EXPECT_EQ(out[2].up_count, 90);
  EXPECT_EQ(table->MakePeriodBars(days.data(), out.data(), 5, 100, 4, "600000", 1, 45), 0);
}

TEST_F(HistoryTest, TodayCompletedFromTheQuote) {
  security_record* s = Sec(1, "600000");
  std::vector<int> dates = TradeDays(20241230, 4);   // 30, 31 Dec, 2, 3 Jan; today is Monday 6 Jan
  WriteDayBars(s, DayBars(dates));
  SetQuote(s, 20.f, 22.f, 19.f, 21.f, 50, 5000.f);
  quote_record q{};
  int flag = 9;
  std::vector<bar_record> out(10);
  ASSERT_EQ(table->ReadBars(s, out.data(), 10, 4, &q, &flag, 1), 5);
  // The 9 set above shows that ReadBars really writes the flag.
  EXPECT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(q.last, 21.f);
  EXPECT_EQ(out[4].date, 20250106);
  EXPECT_FLOAT_EQ(out[4].open, 20.f);
  EXPECT_FLOAT_EQ(out[4].close, 21.f);
  EXPECT_EQ(out[4].volume, 5000);   // lots x volume unit
  // A full buffer drops the oldest.
  ASSERT_EQ(table->ReadBars(s, out.data(), 4, 4, nullptr, nullptr, 1), 4);
  // Four stored days and today make five bars for four places, so 30 December goes and the series
  // starts on the 31st.
  EXPECT_EQ(out[0].date, dates[1]);
  EXPECT_EQ(out[3].date, 20250106);
  // The week of today is a new week; the month is merged into January.
  ASSERT_EQ(table->ReadBars(s, out.data(), 10, 5, nullptr, nullptr, 1), 2);
  EXPECT_EQ(out[0].date, 20250103);
  EXPECT_EQ(out[1].date, 20250106);
  EXPECT_EQ(out[1].volume, 5000);
  ASSERT_EQ(table->ReadBars(s, out.data(), 10, 6, nullptr, nullptr, 1), 2);
  EXPECT_EQ(out[1].date, 20250106);
  EXPECT_FLOAT_EQ(out[1].high, 22.f);
  EXPECT_FLOAT_EQ(out[1].close, 21.f);
  // January holds two stored days of 100 each, 2 and 3 January, plus today's 5000.
  EXPECT_EQ(out[1].volume, 200 + 5000);
  // Multi-day: today goes into the last bar.
  ASSERT_EQ(table->ReadBars(s, out.data(), 10, 9, nullptr, nullptr, 45), 1);
  EXPECT_EQ(out[0].date, 20250106);
  // No trade yet: the previous close stands for all four prices.
  SetQuote(s, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(table->ReadBars(s, out.data(), 10, 4, nullptr, nullptr, 1), 5);
  // The quote is all zeros except for the previous close, which SetQuote takes from the list, here
  // 8. Today still gets a bar, so the count remains 5.
  EXPECT_FLOAT_EQ(out[4].open, 8.f);
  // A stale list (the day after a holiday) adds nothing.
  g_ListNotCurrent = 1;
  EXPECT_EQ(table->ReadBars(s, out.data(), 10, 4, nullptr, nullptr, 1), 4);
  g_ListNotCurrent = 0;
  EXPECT_EQ(table->ReadBars(s, out.data(), 10, 7, nullptr, nullptr, 1), 0);
}

TEST_F(HistoryTest, RecentAndBetween) {
  security_record* s = Sec(1, "600000");
  std::vector<int> dates = TradeDays(20241202, 20);
  WriteDayBars(s, DayBars(dates));
  g_ListNotCurrent = 1;
  std::vector<bar_record> out(30);
  // The 2 is the number of newest bars to skip: of days 0 to 19, days 18 and 19 are left out and
  // the five before them are 13 to 17. Skipping all 20 gives 0, and skipping 15 leaves just five
  // although more are asked for.
  ASSERT_EQ(table->ReadRecentBars(s, out.data(), 5, 4, 2, 1), 5);
  EXPECT_EQ(out[4].date, dates[17]);
  EXPECT_EQ(out[0].date, dates[13]);
  EXPECT_EQ(table->ReadRecentBars(s, out.data(), 5, 4, 20, 1), 0);
  ASSERT_EQ(table->ReadRecentBars(s, out.data(), 50, 4, 15, 1), 5);
  EXPECT_EQ(out[0].date, dates[0]);
  // Both ends of the range are included: 4, 5, 6, 9 and 10 December, with the weekend between.
  // When the buffer is too small, the newest bars of the range are kept, here the 9th and 10th.
  ASSERT_EQ(table->ReadBarsBetween(s, out.data(), 30, 20241204, 20241210, 4, 1), 5);
  EXPECT_EQ(out[0].date, 20241204);
  EXPECT_EQ(out[4].date, 20241210);
  ASSERT_EQ(table->ReadBarsBetween(s, out.data(), 2, 20241204, 20241210, 4, 1), 2);
  EXPECT_EQ(out[1].date, 20241210);
  ASSERT_EQ(table->ReadBarsBetween(s, out.data(), 30, 20241207, 20241207, 4, 1), 1);   // a Saturday: the Monday after
  EXPECT_EQ(out[0].date, 20241209);
  EXPECT_EQ(table->ReadBarsBetween(s, out.data(), 30, 20250201, 20250301, 4, 1), 0);
  EXPECT_EQ(table->ReadBarsBetween(s, out.data(), 30, 20241204, 20241210, 0, 1), 0);
}

TEST_F(HistoryTest, MergingAnOverlappingDownload) {
  security_record* s = Sec(1, "600000");
  WriteDayBars(s, DayBars({20240101, 20240103, 20240105}));
  std::vector<bar_record> dl = DayBars({20240102, 20240103, 20240104}, 50.f);
  // MergeDayBars takes records in file form, as they are downloaded, so the bars are converted
  // before the call.
  MemoryToDayFile(s, dl.data(), 3);
  ASSERT_EQ(MergeDayBars(s, dl.data(), 3, 4), 1);
  g_ListNotCurrent = 1;
  std::vector<bar_record> out(10);
  ASSERT_EQ(table->ReadBars(s, out.data(), 10, 4, nullptr, nullptr, 1), 5);
  out.resize(5);
  EXPECT_EQ(Dates(out), (std::vector<int>{20240101, 20240102, 20240103, 20240104, 20240105}));
  // 3 January is in both sets. The stored close was 11 and the downloaded one is 51, so the
  // download wins for a date present on both sides, while dates found on one side alone are kept.
  EXPECT_FLOAT_EQ(out[2].close, 51.f);
  EXPECT_EQ(MergeDayBars(s, dl.data(), 3, 5), 1);   // other kinds: nothing
  EXPECT_TRUE(shown.empty());

  // 5-minute bars: whole days replaced.
  WriteMin5(s, {MinBar(102, 575, 1.f), MinBar(102, 580, 1.f), MinBar(103, 575, 1.f)});
  std::vector<bar_record> m = {MinBar(103, 575, 2.f), MinBar(103, 580, 2.f), MinBar(104, 575, 2.f)};
  ASSERT_EQ(MergeMin5Bars(s, m.data(), 3, 0), 1);
  // The two stored bars of 2 January stay, the single one of 3 January gives way to the two
  // downloaded ones, and one of 4 January is added: 2 + 2 + 1 = 5. Kind 1 then reports success and
  // leaves the file as it is.
  EXPECT_EQ(BarFileRecordCount(Min5FilePath(s)), 5);
  EXPECT_EQ(MergeMin5Bars(s, m.data(), 3, 1), 1);
  EXPECT_EQ(BarFileRecordCount(Min5FilePath(s)), 5);
}

TEST_F(HistoryTest, MergeFailuresAskTheUser) {
  security_record* s = Sec(1, "600000");
  std::vector<bar_record> b = {FileDay(20240102, 1, 1, 1, 1)};
  // The day folder is a file: nothing can be created below it.
  histtest::TempDirTest::WriteBytes(Resolve(g_HomePath + "vipdoc\\sh\\lday"), "x");
  answer = IDOK;
  // The return value tells the caller whether to go on with the next security, not whether the
  // bars were stored: OK gives 1 although nothing could be written, Cancel gives 0.
  EXPECT_EQ(MergeDayBars(s, b.data(), 1, 4), 1);
  answer = IDCANCEL;
  EXPECT_EQ(MergeDayBars(s, b.data(), 1, 4), 0);
  ASSERT_EQ(shown.size(), 2u);
  // The text asks whether to continue. The one checked further down says that writing the file
  // failed.
  EXPECT_NE(shown[0].find("是否继续"), std::string::npos);
  // The target is a folder: the rename fails, the write is reported.
  std::filesystem::create_directories(Resolve(Min5FilePath(s)) + "/x");
  // The subfolder x makes the target a folder that is not empty, so a file can't be renamed over
  // it.
  EXPECT_EQ(MergeMin5Bars(s, b.data(), 1, 0), 0);
  EXPECT_NE(shown.back().find("写文件失败"), std::string::npos);
}

TEST_F(HistoryTest, PageCacheAndWriteThrough) {
  security_record* s = Sec(1, "600000");
  std::vector<bar_record> page = DayBars(TradeDays(20241230, 5), 12.34f);   // ends 6 January (today)
  WritePeriodCache(s, 1, page.data(), 5, 4, 1);
  std::vector<bar_record> out(200);
  EXPECT_EQ(ReadPeriodCache(s, 1, out.data(), 200, 4, 1), 5);
  EXPECT_EQ(ReadPeriodCache(s, 1, out.data(), 200, 4, 1000), 5);   // 5 < 140 bars: complete
  EXPECT_EQ(ReadPeriodCache(s, 1, out.data(), 3, 4, 1000), 3);
  // Each kind has its own cache file, so the stored day bars are not returned for a request for
  // weeks.
  EXPECT_EQ(ReadPeriodCache(s, 1, out.data(), 200, 5, 1), 0);
  // With the write-through switch off, filling the cache must not create a day file.
  EXPECT_FALSE(std::filesystem::exists(Resolve(DayFilePath(s))));
  // With Day_WriteDisk the bars go into the day file too, today's left out.
  g_DayWriteDisk = 1;
  security_record* t = Sec(1, "510050");
  WritePeriodCache(t, 1, page.data(), 5, 4, 1);
  g_ListNotCurrent = 1;
  // The page ends on 6 January, which is the server date. That bar may still change, so four of
  // the five reach the day file and the last is 3 January.
  ASSERT_EQ(table->ReadBarFile(t, out.data(), 10, 4, 1), 4);
  EXPECT_FLOAT_EQ(out[0].close, 12.34f);
  EXPECT_EQ(out[3].date, 20250103);
  // Not for the Shanghai composite.
  WritePeriodCache(Sec(1, "000001"), 1, page.data(), 5, 4, 1);
  EXPECT_FALSE(std::filesystem::exists(Resolve(DayFilePath(Sec(1, "000001")))));
}

// Writes hq_cache\gbbq with the records enciphered as the server sends them.
void WriteGbbq(const kvtest::MarketCacheDir& dir, const std::vector<gbbq_record>& recs) {
  // The events take effect at the next Load, so each caller reloads the table after writing the
  // file.
  dir.Write("hq_cache/gbbq", histtest::GbbqFileBytes(recs));
}
// For kind 1, v1 is the cash dividend per 10 shares and v3 the bonus shares per 10. For kind 5
// they are the share capital before and after the change, as CapitalWrappersAndPkDayCount uses
// them.
gbbq_record Ev(int market, const char* code, int date, int kind, float v1, float v3) {
  return histtest::GbbqEvent(market, code, date, kind, v1, 0, v3, 0);
}

TEST_F(HistoryTest, AdjustingAcrossASplitAndADividend) {
  // A 10-for-10 bonus on 6 December and a dividend of 2 per 10 on 13 December.
  WriteGbbq(dir, {Ev(1, "600000", 20241206, 1, 0, 10), Ev(1, "600000", 20241213, 1, 2.f, 0)});
  Load();
  security_record* s = Sec(1, "600000");
  std::vector<int> dates = TradeDays(20241202, 10);   // 2 .. 13 December
  std::vector<bar_record> days;
  // The raw price drops from 20 to 10 on the day of the bonus. Forward, an early close becomes 20
  // / 2 - 0.2 = 9.8 and the last day stays at 10. Backward, the first days stay at 20 and the last
  // becomes (10 + 0.2) * 2 = 20.4.
  for (int d : dates) days.push_back(Bar(d, d < 20241206 ? 20.f : 10.f));
  struct Case {
    const char* name;
    int mode;
    std::vector<float> closes;   // bars 0, 3 (5 Dec), 4 (6 Dec), 8 (12 Dec), 9 (13 Dec)
  } cases[] = {
      {"forward", 1, {9.8f, 9.8f, 9.8f, 9.8f, 10.f}},
      {"backward", 2, {20.f, 20.f, 20.f, 20.f, 20.4f}},
  };
  for (const Case& c : cases) {
    // AdjustBars changes the bars in place, so each mode starts from a fresh copy.
    std::vector<bar_record> b = days;
    EXPECT_EQ(table->AdjustBars(s, b.data(), 0, 9, 10, c.mode, 4), 10);
    const int idx[5] = {0, 3, 4, 8, 9};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(b[(std::size_t)idx[i]].close, c.closes[(std::size_t)i], 1e-4) << c.name << " " << idx[i];
  }
  // Indexes are never adjusted; an empty series gives 0.
  std::vector<bar_record> b = days;
  EXPECT_EQ(table->AdjustBars(Sec(1, "000001"), b.data(), 0, 9, 10, 1, 4), 10);
  EXPECT_EQ(b[0].close, 20.f);
  EXPECT_EQ(table->AdjustBars(s, b.data(), 0, 9, 0, 1, 4), 0);

  // Weeks offline: rebuilt from the adjusted day bars.
  std::vector<bar_record> file = days;
  WriteDayBars(s, file);
  g_ListNotCurrent = 1;
  std::vector<bar_record> w(2);
  ASSERT_EQ(table->ReadBarFile(s, w.data(), 2, 5, 1), 2);
  EXPECT_EQ(table->AdjustBars(s, w.data(), 0, 1, 2, 1, 5), 2);
  EXPECT_NEAR(w[0].close, 9.8f, 1e-4);   // the week of 6 December, adjusted for the dividend
  EXPECT_NEAR(w[0].open, 9.8f, 1e-4);    // 2 December's 20.00 halved, less the dividend
  EXPECT_NEAR(w[1].close, 10.f, 1e-4);

  // Online the given weeks are adjusted directly; with an incomplete day
  // history the last week keeps that (its event bar treatment) ...
  auto expectLastWeek = [&](const char* step, float open, float high, float low, float close) {
    SCOPED_TRACE(step);
    // The weeks are read again for each step because the adjustment overwrites them; a second pass
    // over the same bars would adjust them twice.
    ASSERT_EQ(table->ReadBarFile(s, w.data(), 2, 5, 1), 2);
    EXPECT_EQ(table->AdjustBars(s, w.data(), 0, 1, 2, 1, 5), 2);
    EXPECT_NEAR(w[1].open, open, 1e-4);
    EXPECT_NEAR(w[1].high, high, 1e-4);
    EXPECT_NEAR(w[1].low, low, 1e-4);
    EXPECT_NEAR(w[1].close, close, 1e-4);
  };
  g_Online = 1;
  g_ListDate = 20241213;
  // Every adjusted day of this week lies between 9.8 and 10, so a high of 10.2 and a low of 9.6
  // show that the week bar itself was adjusted and not rebuilt from days.
  expectLastWeek("incomplete day history", 9.8f, 10.2f, 9.6f, 10.f);
  // ... and with today's bars downloaded it is rebuilt from the adjusted days.
  g_TodayBarsDownloaded = 1;
  // Rebuilt from the days, 9 to 12 December are 9.8 each and the 13th is 10, which gives exactly
  // these four prices.
  expectLastWeek("today's bars downloaded", 9.8f, 10.f, 9.8f, 10.f);
  // TearDown doesn't set this switch back, so it is done here; otherwise it would stay on for
  // later tests.
  g_TodayBarsDownloaded = 0;
  g_Online = 0;

  // Minute bars across the new year: each year's events apply to their bars.
  g_ServerDate = 20250106;
  WriteGbbq(dir, {Ev(1, "600000", 20241231, 1, 0, 10), Ev(1, "600000", 20250103, 1, 0, 10)});
  Load();
  s = Sec(1, "600000");
  // Minute bars carry month and day but no year, so the year has to be worked out from the current
  // date: 1230 is in 2024 and 102 in 2025. The bar of 30 December lies before both bonuses, 40 / 2
  // / 2 = 10; those of 31 December and 2 January lie before the second alone, 20 / 2 = 10.
  std::vector<bar_record> m = {MinBar(1230, 600, 40.f), MinBar(1231, 600, 20.f), MinBar(102, 600, 20.f),
                               MinBar(103, 600, 10.f)};
  EXPECT_EQ(table->AdjustBars(s, m.data(), 0, 3, 4, 1, 0), 4);
  EXPECT_FLOAT_EQ(m[0].close, 10.f);
  EXPECT_FLOAT_EQ(m[1].close, 10.f);
  EXPECT_FLOAT_EQ(m[2].close, 10.f);
  EXPECT_FLOAT_EQ(m[3].close, 10.f);
}

TEST_F(HistoryTest, MergeBarsRebuildsOnlyWholePeriods) {
  // Weeks ending 6, 13 and 20 December; day bars with close = day of month.
  const int class600000 = kClassShAShare;
  struct Case {
    const char* name;
    int firstDay;                 // the day bars begin here
    int useLast;
    int replaced;
    std::vector<int> rebuilt;     // weeks (1, 2) rebuilt from the days
  } cases[] = {
      {"days reach back to the first week", 20241202, 1, 2, {1, 1}},
      {"the last week only with use-last", 20241202, 0, 1, {1, 0}},
      {"days begin inside a week: that week is partial", 20241211, 1, 1, {0, 1}},
      {"days begin on a Monday after the first week", 20241209, 1, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    // Price 1 and volume 1 serve as marks: a period that still has volume 1 afterwards was not
    // rebuilt.
    std::vector<bar_record> periods = {Bar(20241206, 1.f, 1, 1.f), Bar(20241213, 1.f, 1, 1.f),
                                       Bar(20241220, 1.f, 1, 1.f)};
    std::vector<bar_record> days;
    for (int d : TradeDays(20241202, 15))
      if (d >= c.firstDay) days.push_back(Bar(d, (float)(d % 100), 100, 10.f));
    EXPECT_EQ(table->MergeBars(periods.data(), 3, days.data(), (int)days.size(), 5, c.useLast, class600000),
              c.replaced)
        << c.name;
    EXPECT_EQ(periods[0].volume, 1) << c.name;   // never rebuilt: its days are not all there
    // The day of the month on which each week opens, which is also the open expected after a
    // rebuild, since the closes equal the day of the month. Entry 0 is a filler, as the loop
    // starts at week 1.
    const int firstOfWeek[3] = {0, 9, 16};
    for (int w = 1; w < 3; ++w) {
      if (c.rebuilt[(std::size_t)w - 1]) {
        EXPECT_EQ(periods[(std::size_t)w].open, (float)firstOfWeek[w]) << c.name << " week " << w;
        // Five days of 100 make 500, or 5 when this class keeps its weekly volume in lots. The
        // test asks the same rule as the code instead of fixing one unit.
        EXPECT_EQ(periods[(std::size_t)w].volume, VolumeIsInLots(class600000, 5) ? 5 : 500) << c.name << " week " << w;
      } else {
        EXPECT_EQ(periods[(std::size_t)w].volume, 1) << c.name << " week " << w;
      }
    }
  }
}

TEST_F(HistoryTest, CapitalWrappersAndPkDayCount) {
  gbbq_record cap = Ev(1, "600000", 20200101, 5, 100, 200);
  WriteGbbq(dir, {cap});
  Load();
  security_record* s = Sec(1, "600000");
  float a = 0, b = 0;
  table->GetShareCapital(s, 20190101, &a, &b, -1, -1);
  // The date lies before the change of 1 January 2020, so the capital before it applies. In the
  // series below, the bar of 31 December gets 100 and the one of 2 January gets 200.
  EXPECT_EQ(a, 100);
  std::vector<bar_record> items = {Bar(20191231, 1.f), Bar(20200102, 1.f)};
  float f[2];
  table->GetCapitalSeries(s, items.data(), f, 2, -1);
  EXPECT_EQ(f[0], 100);
  EXPECT_EQ(f[1], 200);
  gbbq_record out[2];
  EXPECT_EQ(table->GetCapitalChanges(s, out, 2, 0), 1);
  EXPECT_EQ(table->GetCapitalChanges(s, out, 2, 1), 0);
  EXPECT_EQ(table->GetPkDayCount(s), 0);
  CPkDayStore store;
  ASSERT_EQ(store.Open(g_HomePath), 1);
  pkday_record r{};
  r.date = 20240102;
  std::strcpy(r.code, "600000");
  const void* bufs[1] = {&r};
  int lens[1] = {96};
  ASSERT_EQ(store.MergeRecords(1, bufs, lens, 1), 1);
  g_PkDayStore = &store;
  EXPECT_EQ(table->GetPkDayCount(s), 1);
  // The store is a local object, so the global must be cleared before the test ends and destroys
  // it.
  g_PkDayStore = nullptr;
}

TEST_F(HistoryTest, LastDates) {
  // No day file of the Shanghai composite exists yet, so the fixed default comes back. Once that
  // file is written below, its last bar gives the date.
  EXPECT_EQ(GetLastDayFileDate(), 20060110);
  // Starts at 7 so that the 0 checked below must have been written by the call.
  int incomplete = 7;
  g_ServerDate = 20250106;
  g_ListDate = 20250106;
  EXPECT_EQ(GetLastMin5FileDate(&incomplete), 20241212);   // 25 days before the server date
  EXPECT_EQ(incomplete, 0);
  security_record* sh = Sec(1, "000001");
  WriteDayBars(sh, DayBars({20241231, 20250103}));
  EXPECT_EQ(GetLastDayFileDate(), 20250103);
  struct Case {
    int listDate;
    int monthDay, minute;
    int expect;
    int incomplete;
  } cases[] = {
      {20250106, 1231, 900, 20241231, 0},   // a December bar in early January: last year
      {20250106, 106, 900, 20250106, 0},
      {20250106, 106, 630, 20250106, 1},    // today, the day not full yet
      {20250106, 1305, 900, 20241212, 0},   // no such day: the default
      {20240610, 603, 900, 20240603, 0},
  };
  for (const Case& c : cases) {
    g_ListDate = c.listDate;
    g_ServerDate = c.listDate;
    // The bar holds just month and day, so the function has to find the year: 1231 seen from 6
    // January 2025 would lie in the future as 2025 and must mean 2024.
    WriteMin5(sh, {MinBar(c.monthDay, c.minute, 1.f)});
    int inc = 0;
    // The result is never earlier than 25 days before the server date, which is 20240516 for 10
    // June and 20241212 for 6 January.
    int expect = std::max(c.expect, c.listDate == 20240610 ? 20240516 : 20241212);
    EXPECT_EQ(GetLastMin5FileDate(&inc), expect) << c.monthDay;
    EXPECT_EQ(inc, c.incomplete) << c.monthDay;
  }
}

}  // namespace

namespace {

TEST(HistoryWeekKey, MatchesWeekEndDate) {
  // Compares the two for each calendar day of 51 years, so month ends, year ends and leap days are
  // all covered.
  for (int d = 19800101; d <= 20301231; d = NextDate(d)) ASSERT_EQ(WeekKeyOf(d), WeekEndDate(d)) << d;
  // Dates outside that range and impossible ones such as 30 February or month 13 must give the
  // same key too, since a damaged file can contain them.
  for (int d : {0, 19791231, 20240230, 20241301, 20240100, 40010101}) EXPECT_EQ(WeekKeyOf(d), WeekEndDate(d)) << d;
}

TEST_F(HistoryTest, PeriodsFromTheFileEqualPeriodsFromConvertedDays) {
  // Trading days with holidays, a weekend session and a long suspension.
  std::vector<int> dates;
  // The Saturday 7 October 2023 falls into the October holiday and is let in by the last
  // condition, giving a weekend session right after a gap.
  for (int d = 20221201; d <= 20250301; d = NextDate(d)) {
    int wd = Weekday(d);
    bool holiday = (d % 10000 >= 1001 && d % 10000 <= 1007) || d % 10000 == 101 || (d >= 20230601 && d < 20230715);
    if ((wd != 0 && wd != 6 && !holiday) || d == 20231007) dates.push_back(d);
  }
  // The index keeps its up counts and the share loses them, so both ways of treating the counts
  // are compared.
  for (int market : {0, 1}) {
    security_record* s = market ? Sec(1, "600000") : Sec(0, "399001");
    std::vector<bar_record> days;
    for (std::size_t i = 0; i < dates.size(); ++i) {
      bar_record b = Bar(dates[i], 10.f + (float)(i % 13), 1000 + (int)i, 5000.f + (float)i);
      b.high = b.close + 0.37f;
      b.low = b.close - 0.21f;
      b.up_count = (std::int16_t)(i % 7);
      days.push_back(b);
    }
    WriteDayBars(s, days);
    std::vector<bar_record> converted(days.size());
    ASSERT_EQ(table->ReadBarFile(s, converted.data(), (int)days.size(), 4, 1), (int)days.size());
    for (int kind : {5, 6, 9, 10, 11}) {
      for (int lots : {0, 1}) {
        g_VolumeInLots = lots;
        std::vector<bar_record> fast(200), slow(200);
        int nf = table->ReadBarFile(s, fast.data(), 200, kind, 7);
        // The number of day bars that ReadBarFile goes back for 200 periods has to be matched
        // here, or the oldest bar could differ. The smallest value is 200 * 5 = 1000, more than
        // the days in this history, so `first` is 0 and both ways see all the days.
        long long want = std::min<long long>(200LL * (kind == 5 ? 5 : kind == 6 ? 24 : kind == 9 ? 7 : 300), 30000);
        int first = (int)std::max<long long>(0, (long long)converted.size() - want);
        int ns = table->MakePeriodBars(converted.data() + first, slow.data(), 200, (int)converted.size() - first, kind,
                                       s->code, s->market, 7);
        ASSERT_EQ(nf, ns) << kind;
        for (int i = 0; i < nf; ++i)
          ASSERT_EQ(0, std::memcmp(&fast[(std::size_t)i], &slow[(std::size_t)i], sizeof(bar_record)))
              << "kind " << kind << " bar " << i << " date " << fast[(std::size_t)i].date;
      }
    }
  }
  g_VolumeInLots = 0;
}

}  // namespace
