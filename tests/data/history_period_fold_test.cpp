// Weekly, monthly, quarterly, yearly and n-day bars of the reader against a
// plain day-by-day grouping, over many drawn calendars: holidays, suspended
// weeks, weekend sessions, weeks across a month or a year end, leap years,
// dates out of order, repeated and impossible dates, volumes and counts past
// their fields' range; from the day file's integers (stocks, indexes, a
// warrant, three-decimal funds) and from converted day bars (closed funds).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "tests/data/hist_test_util.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MakeSecurity;

int MonthLen(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 1 : 0);
}

// The grouping written the long way: a day's key worked out once per period
// (at a day that does not rise or lies past the period's last date), a day
// of the week after a Friday key taking that week's Friday, each day folded
// into locals and each period converted when the next one opens.
namespace plain {

void NextWeek(int friday, int* monday, int* nextFriday) {
  const int d = friday % 100, m = friday / 100 % 100;
  *monday = *nextFriday = 0;
  if (friday < 19800000 || m < 1 || m > 12 || d < 1) return;
  if (d <= 21) {
    *monday = friday + 3;
    *nextFriday = friday + 7;
    return;
  }
  const int len = MonthLen(friday / 10000, m);
  const int wrap = (m == 12 ? 8900 : 100) - len;
  *monday = d + 3 > len ? friday + wrap + 3 : friday + 3;
  *nextFriday = d + 7 > len ? friday + wrap + 7 : friday + 7;
}

int PeriodKey(int kind, int date) {
  switch (kind) {
    case 5: return WeekKeyOf(date);
    case 6: return MonthStartDate(date);
    case 10: return QuarterStartDate(date);
    case 11: return YearStartDate(date);
    default: return date;
  }
}

int PeriodEnd(int kind, int key) {
  if (key == 0) return 0;
  switch (kind) {
    case 5: return key;
    case 6: return key + 30;
    case 10: return key + 230;
    case 11: return key + 1130;
    default: return 0;
  }
}

template <class Rec>
std::vector<bar_record> Group(const Rec* days, int nDays, int kind, int n, bool lots, bool index, double scale) {
  using Price = decltype(days[0].open);
  std::vector<bar_record> bars;
  const int firstLen = kind == 9 ? (nDays % n == 0 ? n : nDays % n) : 0;
  int key = 0, prevDate = 0, periodEnd = 0, nextWeekFrom = 0, nextWeekKey = 0;
  int date = 0, up = 0, down = 0;
  Price open = 0, high = 0, low = 0, close = 0;
  float amount = 0;
  long long volume = 0;
  auto emitBar = [&]() {
    bar_record b{};
    b.date = date;
    b.open = (float)(open * scale);
    b.high = (float)(high * scale);
    b.low = (float)(low * scale);
    b.close = (float)(close * scale);
    b.amount = amount;
    b.volume = (std::int32_t)std::clamp<long long>(volume, INT32_MIN, INT32_MAX);
    b.up_count = (std::int16_t)std::clamp(up, -32768, 32767);
    b.down_count = (std::int16_t)std::clamp(down, -32768, 32767);
    bars.push_back(b);
  };
  for (int i = 0; i < nDays; ++i) {
    const Rec& d = days[i];
    bool start;
    if (kind == 9) {
      start = i == 0 || (i >= firstLen && (i - firstLen) % n == 0);
    } else if (i > 0 && d.date > prevDate && d.date <= periodEnd) {
      start = false;
    } else {
      int k;
      bool friday;
      if (kind == 5 && i > 0 && d.date > prevDate && d.date >= nextWeekFrom && d.date <= nextWeekKey) {
        k = nextWeekKey;
        friday = true;
      } else {
        k = PeriodKey(kind, d.date);
        friday = k != d.date;
      }
      start = i == 0 || k != key;
      key = k;
      periodEnd = PeriodEnd(kind, k);
      if (kind == 5 && friday) NextWeek(k, &nextWeekFrom, &nextWeekKey);
    }
    if (start) {
      if (i > 0) emitBar();
      open = d.open;
      high = d.high;
      low = d.low;
      amount = 0;
      volume = 0;
      up = down = 0;
    }
    prevDate = d.date;
    date = d.date;
    high = d.high > high ? d.high : high;
    low = d.low < low ? d.low : low;
    close = d.close;
    amount += d.amount;
    volume += lots ? (long long)(d.volume / 100) : (long long)d.volume;
    if (index) {
      up += d.up_count;
      down += d.down_count;
    } else {
      up = d.up_count;
      down = d.down_count;
    }
  }
  if (nDays > 0) emitBar();
  return bars;
}

long long DaysPerPeriod(int kind, int n) {
  switch (kind) {
    case 5: return 5;
    case 6: return 24;
    case 9: return n < 1 ? 1 : n;
    default: return 300;
  }
}

// The newest max bars of grouping the newest days the reader reads, the rest
// of out zero.
template <class Rec>
std::vector<bar_record> Newest(const std::vector<Rec>& all, int max, int kind, int mult, bool lots, bool index,
                               double scale, int* made) {
  const long long want = std::min<long long>((long long)max * DaysPerPeriod(kind, mult), 30000);
  const std::size_t first = all.size() > (std::size_t)want ? all.size() - (std::size_t)want : 0;
  std::vector<bar_record> bars =
      Group(all.data() + first, (int)(all.size() - first), kind, mult < 1 ? 1 : mult, lots, index, scale);
  if (bars.size() > (std::size_t)max) bars.erase(bars.begin(), bars.end() - max);
  *made = (int)bars.size();
  bars.resize((std::size_t)max, bar_record{});
  return bars;
}

}  // namespace plain

// A drawn history of day records (the .day file's integers); plain: every
// Monday to Friday, nothing odd.
std::vector<day_file_record> DrawDays(std::mt19937& rng, int count, bool plain = false) {
  auto chance = [&](int percent) { return (int)(rng() % 100) < percent; };
  auto range = [&](int lo, int hi) { return lo + (int)(rng() % (unsigned)(hi - lo + 1)); };
  // The calendar's habits for this history.
  int holidays = range(0, 12), suspensions = range(0, 3), weekends = range(0, 4), oddDates = range(0, 2);
  if (plain) holidays = suspensions = weekends = oddDates = 0;
  int y = range(1978, 2098), m = range(1, 12), d = range(1, MonthLen(y, m));
  std::vector<int> dates;
  int skipDays = 0;
  while ((int)dates.size() < count) {
    const int date = y * 10000 + m * 100 + d;
    const int wd = Weekday(date);
    if (skipDays > 0) {
      --skipDays;
    } else if (wd == 1 && chance(suspensions)) {
      skipDays = 7 * range(1, 6) - 1;   // whole weeks without trading
    } else if (wd == 0 || wd == 6) {
      if (chance(weekends)) dates.push_back(date);
    } else if (!chance(holidays)) {
      dates.push_back(date);
    }
    if (chance(oddDates)) {
      switch (range(0, 5)) {
        case 0: dates.push_back(date); break;                           // the same day twice
        case 1: dates.push_back(date - range(1, 40)); break;             // out of order
        case 2: dates.push_back(y * 10000 + m * 100 + range(32, 99)); break;   // no such day
        case 3: dates.push_back(range(-3, 0)); break;
        case 4: dates.push_back(y * 10000 + 1300 + range(1, 28)); break;       // no such month
        default: dates.push_back(19791228 + range(0, 6)); break;              // before 1980
      }
    }
    if (++d > MonthLen(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  dates.resize((std::size_t)count);
  const bool hugeVolumes = chance(20);
  std::vector<day_file_record> recs;
  int price = range(100, 200000);
  for (int date : dates) {
    day_file_record r{};
    r.date = date;
    price = std::max(1, price + range(-price / 20 - 1, price / 20 + 1));
    r.open = price + range(-50, 50);
    r.close = price + range(-50, 50);
    r.high = std::max(r.open, r.close) + range(0, 80);
    r.low = std::min(r.open, r.close) - range(0, 80);
    r.amount = chance(3) ? -0.0f : (float)range(0, 1 << 30) * (chance(50) ? 1.37f : 0.01f);
    r.volume = hugeVolumes ? range(INT32_MAX / 4, INT32_MAX) : range(0, 5000000);
    if (chance(2)) r.volume = -range(1, 1000);
    r.up_count = (std::int16_t)range(0, chance(10) ? 32767 : 900);
    r.down_count = (std::int16_t)range(0, chance(10) ? 32767 : 900);
    recs.push_back(r);
  }
  return recs;
}

class PeriodFoldTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_DsEnabled = 0;
    g_ServerDate = 20250106;
    g_VolumeInLots = 0;
    g_ListNotCurrent = 1;
    g_HomePath = dir.Dir() + "/";
    StockTableHooksRef() = StockTableHooks{};
    dir.WriteTnf(0, {MakeSecurity(0, "399001", "SZCZ", 9000.f), MakeSecurity(0, "031001", "WARR", 1.f),
                     MakeSecurity(0, "159915", "CYBETF", 2.f), MakeSecurity(0, "184688", "JJKY", 1.f)},
                 20250106);
    dir.WriteTnf(1, {MakeSecurity(1, "600000", "PFYH", 8.f), MakeSecurity(1, "000001", "SZZS", 3000.f),
                     MakeSecurity(1, "510050", "50ETF", 2.5f)},
                 20250106);
    g_StockTable = nullptr;
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(0), 1);
  }
  void TearDown() override {
    g_StockTable = nullptr;
    table.reset();
    CodeRuleData() = CodeRulesData{};
    g_HomePath.clear();
    g_ServerDate = 0;
    g_ListNotCurrent = 0;
    g_VolumeInLots = 1;
  }
  void WriteDayFile(const security_record* s, const std::vector<day_file_record>& recs) {
    std::string p = DayFilePath(s);
    std::replace(p.begin(), p.end(), '\\', '/');
    histtest::TempDirTest::WriteRecords(p, recs);
  }

  // The reader's bars over the drawn calendars against the plain grouping.
  void CompareReadBarsWithPlainGrouping();

  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
};

struct Security {
  int market;
  const char* code;
  double factor;    // the day file's integers per price unit; 0: read as converted day bars
};

void PeriodFoldTest::CompareReadBarsWithPlainGrouping() {
  const Security secs[] = {
      {1, "600000", 100}, {1, "000001", 100}, {0, "399001", 100}, {0, "031001", 1000},
      {0, "159915", 1000}, {1, "510050", 0},  {0, "184688", 0},
  };
  const int kinds[] = {5, 6, 9, 10, 11};
  std::mt19937 rng(20240617);
  int compared = 0;
  for (int round = 0; round < 14; ++round) {
    const int count = round == 0 ? 1 : round == 1 ? 2 : round == 2 ? 2000 : 3 + (int)(rng() % 2600);
    const std::vector<day_file_record> file = DrawDays(rng, count, round == 2);
    for (const Security& sec : secs) {
      security_record* s = table->FindStock(sec.code, sec.market);
      ASSERT_NE(s, nullptr) << sec.code;
      WriteDayFile(s, file);
      const bool index = IsIndexSecurity(s) != 0;
      for (int kind : kinds) {
        for (int lotsSetting : {0, 1}) {
          g_VolumeInLots = lotsSetting;
          const bool lots = VolumeIsInLots(GetSecurityClass(s->market, s->code), kind) != 0;
          const int mult = kind == 9 ? 1 + (int)(rng() % 9) : 1;
          for (int max : {1, 7, 400, 3000}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " " << sec.code << " kind " << kind
                                              << " lots " << lots << " n " << mult << " max " << max);
            // Converted day bars as the reader reads them: the newest it needs
            // (a closed fund's early prices are scaled up to its first later day).
            std::vector<bar_record> converted;
            if (sec.factor == 0) {
              const int wantDays = (int)std::min<long long>((long long)max * plain::DaysPerPeriod(kind, mult), 30000);
              converted.resize((std::size_t)wantDays);
              converted.resize((std::size_t)table->ReadBarFile(s, converted.data(), wantDays, 4, 1));
            }
            int made = 0;
            std::vector<bar_record> want =
                sec.factor == 0
                    ? plain::Newest(converted, max, kind, mult, lots, IsIndexCode(s->code, s->market) != 0, 1.0, &made)
                    : plain::Newest(file, max, kind, mult, lots, index, 1.0 / sec.factor, &made);
            if (sec.factor != 0 && !index)
              for (bar_record& b : want) b.up_count = b.down_count = 0;
            std::vector<bar_record> got((std::size_t)max, histtest::Bar(1, 1.f));
            const int n = table->ReadBarFile(s, got.data(), max, kind, mult);
            ASSERT_EQ(n, made);
            for (int i = 0; i < max; ++i)
              ASSERT_EQ(std::memcmp(&got[(std::size_t)i], &want[(std::size_t)i], sizeof(bar_record)), 0)
                  << "bar " << i << " of " << n << ", date " << want[(std::size_t)i].date << " read "
                  << got[(std::size_t)i].date;
            ++compared;
          }
        }
      }
    }
  }
  g_VolumeInLots = 0;
  EXPECT_EQ(compared, 14 * 7 * 5 * 2 * 4);
}

TEST_F(PeriodFoldTest, BarsEqualThoseOfAPlainGrouping) { CompareReadBarsWithPlainGrouping(); }

// The same with runs of whole weeks folded day by day too (where the
// processor lets them be folded several days at a time, the test above
// compares that fold).
TEST_F(PeriodFoldTest, BarsOfTheDayByDayFoldEqualThoseOfAPlainGrouping) {
  const bool was = SetWideWeekFolds(false);
  CompareReadBarsWithPlainGrouping();
  SetWideWeekFolds(was);
}

// Day bars in memory (as a chart hands them over) grouped the same way.
TEST_F(PeriodFoldTest, BarsOfDaysInMemoryEqualThoseOfAPlainGrouping) {
  std::mt19937 rng(77);
  for (int round = 0; round < 12; ++round) {
    const std::vector<day_file_record> file = DrawDays(rng, 1 + (int)(rng() % 3000));
    std::vector<bar_record> days;
    for (const day_file_record& r : file) {
      bar_record b{};
      b.date = r.date;
      b.open = (float)r.open * 0.01f;
      b.high = (float)r.high * 0.01f;
      b.low = (float)r.low * 0.01f;
      b.close = (float)r.close * 0.01f;
      b.amount = r.amount;
      b.volume = r.volume;
      b.up_count = r.up_count;
      b.down_count = r.down_count;
      days.push_back(b);
    }
    for (const char* code : {"600000", "000001"}) {
      for (int kind : {5, 6, 9, 10, 11}) {
        for (int lotsSetting : {0, 1}) {
          g_VolumeInLots = lotsSetting;
          const bool lots = VolumeIsInLots(GetSecurityClass(1, code), kind) != 0;
          const bool index = IsIndexCode(code, 1) != 0;
          const int mult = kind == 9 ? 1 + (int)(rng() % 9) : 1;
          SCOPED_TRACE(::testing::Message() << "round " << round << " " << code << " kind " << kind << " n " << mult);
          std::vector<bar_record> want = plain::Group(days.data(), (int)days.size(), kind, mult, lots, index, 1.0);
          const int max = (int)want.size() + 3;
          want.resize((std::size_t)max, bar_record{});
          std::vector<bar_record> got((std::size_t)max, histtest::Bar(1, 1.f));
          ASSERT_EQ(table->MakePeriodBars(days.data(), got.data(), max, (int)days.size(), kind, code, 1, mult),
                    max - 3);
          for (int i = 0; i < max; ++i)
            ASSERT_EQ(std::memcmp(&got[(std::size_t)i], &want[(std::size_t)i], sizeof(bar_record)), 0)
                << "bar " << i << ", date " << want[(std::size_t)i].date;
        }
      }
    }
  }
  g_VolumeInLots = 0;
}

}  // namespace
