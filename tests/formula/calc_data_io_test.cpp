// The engine's data provider on a fixture market: every data type for one
// security, the record layouts, the size query and the bar merge.
#include "formula/calc_data_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "net/hq_protocol.h"
#include "tests/units/fxt/chart_market.h"

namespace {

tag_NTime T(int y, int m, int d) {
  tag_NTime t{};
  t.year = (std::int16_t)y;
  t.month = (std::uint8_t)m;
  t.day = (std::uint8_t)d;
  return t;
}

std::int64_t Epoch(int y, int m, int d) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_isdst = -1;
  return (std::int64_t)std::mktime(&tm);
}

char* Code(const char* c) { return const_cast<char*>(c); }

TEST(CalcDataIO, MinuteBarTimeAndDayBarCounts) {
  bar_record b{};
  b.date = MakeMinuteDate(303, 10 * 60 + 35);
  b.up_count = 5;
  calc_bar_record o{};
  ConvertBar(b, 0, 0, 0, 1, &o);
  EXPECT_EQ(+o.year, 0);
  EXPECT_EQ(+o.month, 3);
  EXPECT_EQ(+o.day, 3);
  EXPECT_EQ(+o.hour, 10);
  EXPECT_EQ(+o.minute, 35);
  EXPECT_EQ(+o.second, 0);
  // An A share before 1997 and an index from 1997 on; an extended market keeps its counts.
  struct Case { int date, isIndex, market, kept; } cases[] = {
      {19961231, 0, 1, 0}, {19961231, 1, 1, 0}, {19970102, 1, 1, 1}, {19970102, 0, 0, 0}, {19900101, 0, 31, 1}};
  for (const Case& c : cases) {
    b.date = c.date;
    b.up_count = 7;
    b.down_count = 9;
    ConvertBar(b, 4, 0, c.isIndex, c.market, &o);
    EXPECT_EQ(+o.advance, c.kept ? 7 : 0) << c.date << " " << c.market;
    EXPECT_EQ(+o.decline, c.kept ? 9 : 0);
  }
}

TEST(CalcDataIO, SizeQueryLimitsByRangeAndRoundsUp) {
  const std::int64_t now = Epoch(2009, 1, 31);
  const tag_NTime none{};
  // January 1 to 31, both days counted.
  EXPECT_EQ(CalcBarSizeQuery(1000, 4, T(2009, 1, 1), none, now), 31);
  EXPECT_EQ(CalcBarSizeQuery(1000, 5, T(2009, 1, 1), none, now), 7);
  // 31 days / 24 per month: rounded up to 2 months, never too few.
  EXPECT_EQ(CalcBarSizeQuery(1000, 6, T(2009, 1, 1), none, now), 2);
  EXPECT_EQ(CalcBarSizeQuery(20, 4, T(2009, 1, 1), none, now), 20);
  EXPECT_EQ(CalcBarSizeQuery(100, 4, none, none, now), 100);
  EXPECT_EQ(CalcBarSizeQuery(100, 4, T(2009, 1, 1), T(2009, 1, 11), now), 11);
  EXPECT_EQ(CalcBarSizeQuery(100, 4, T(2009, 1, 5), T(2009, 1, 5), now), 1);   // one day
  EXPECT_EQ(CalcBarSizeQuery(100, 4, T(2009, 1, 11), T(2009, 1, 1), now), 0);  // the wrong way round
  EXPECT_EQ(CalcBarSizeQuery(100, 0, T(2009, 1, 1), none, now), 100);   // minute periods: the estimate
}

TEST(CalcDataIO, MergeSameDirection) {
  const float closes[] = {10, 11, 12, 11, 11, 10, 12};
  std::vector<bar_record> bars;
  for (int i = 0; i < 7; ++i) {
    bar_record b{};
    b.date = 20240101 + i;
    b.open = b.high = b.low = b.close = closes[i];
    b.volume = 1;
    bars.push_back(b);
  }
  ASSERT_EQ(MergeSameDirectionBars(7, bars.data()), 3);
  EXPECT_FLOAT_EQ(+bars[0].close, 12);
  EXPECT_EQ(+bars[0].volume, 3);
  EXPECT_EQ(+bars[0].date, 20240103);
  EXPECT_FLOAT_EQ(+bars[1].open, 11);
  EXPECT_FLOAT_EQ(+bars[1].close, 10);
  EXPECT_FLOAT_EQ(+bars[1].low, 10);
  EXPECT_FLOAT_EQ(+bars[2].close, 12);
  // Volumes of a run that pass the bounds of the field stay at them.
  for (const std::int32_t v : {std::int32_t{0x7FFFFFF0}, std::int32_t{-0x7FFFFFF0}}) {
    std::vector<bar_record> run(3);
    for (int i = 0; i < 3; ++i) {
      run[(std::size_t)i].date = 20240101 + i;
      run[(std::size_t)i].close = 10.f + (float)i;
      run[(std::size_t)i].volume = v;
    }
    ASSERT_EQ(MergeSameDirectionBars(3, run.data()), 1);
    EXPECT_EQ(+run[0].volume, v > 0 ? 2147483647 : -2147483647 - 1);
  }
}

class CalcDataIOMarket : public ::testing::Test {
protected:
  kvtest::ChartMarket market{120};
};

TEST_F(CalcDataIOMarket, UnknownSecurityAndMissingBuffers) {
  calc_bar_record out[4];
  EXPECT_EQ(CalcDataIO(Code("699999"), 1, 4, out, 4, {}, {}, 0, 0), -1);
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, 4, nullptr, 4, {}, {}, 0, 0), 0);
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_QUOTE, nullptr, 0, {}, {}, 0, 0), 0);
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, 99, out, 0, {}, {}, 0, 0), 0);
}

TEST_F(CalcDataIOMarket, DayBarsOfTheFixture) {
  const int n = CalcDataIO(Code("600000"), 1, 4, nullptr, -1, {}, {}, 0, 0);
  EXPECT_GE(n, 120);
  std::vector<calc_bar_record> out(200);
  const int got = CalcDataIO(Code("600000"), 1, 4, out.data(), 200, {}, {}, 0, 0);
  ASSERT_EQ(got, 120);
  const day_file_record first = kvtest::FixtureDayBar(market.Dates()[0], 0);
  EXPECT_EQ(+out[0].year, 2001);
  EXPECT_EQ(+out[0].month, 1);
  EXPECT_EQ(+out[0].day, 1);
  EXPECT_NEAR(+out[0].close, first.close * 0.01f, 1e-4);
  EXPECT_NEAR(+out[0].volume, (float)first.volume, 1e-2);
  // A date range: the bars dated in it.
  const int part = CalcDataIO(Code("600000"), 1, 4, out.data(), 200, T(2001, 1, 8), T(2001, 1, 12), 0, 0);
  EXPECT_EQ(part, 5);
  EXPECT_EQ(+out[0].day, 8);
  // A range whose last day is no trading day ends with the trading day
  // before it, never with the Monday after (2001-01-13 is a Saturday).
  const struct {
    tag_NTime from, to;
    int room, bars, firstDay, lastDay;
  } ranges[] = {
      {T(2001, 1, 8), T(2001, 1, 13), 200, 5, 8, 12},
      {T(2001, 1, 8), T(2001, 1, 14), 5, 5, 8, 12},   // just room for the range's bars
      {T(2001, 1, 8), T(2001, 1, 14), 3, 3, 10, 12},   // the newest kept
      {T(2001, 1, 13), T(2001, 1, 14), 200, 0, 0, 0},  // a weekend holds no bar
      {T(2001, 1, 13), T(2001, 1, 15), 200, 1, 15, 15},
  };
  for (const auto& r : ranges) {
    const int got = CalcDataIO(Code("600000"), 1, 4, out.data(), (std::int16_t)r.room, r.from, r.to, 0, 0);
    ASSERT_EQ(got, r.bars) << "from " << +r.from.day << " to " << +r.to.day << " room " << r.room;
    if (got <= 0) continue;
    EXPECT_EQ(+out[0].day, r.firstDay);
    EXPECT_EQ(+out[(std::size_t)got - 1].day, r.lastDay);
  }
  // Week bars of the same days.
  const int weeks = CalcDataIO(Code("600000"), 1, 5, out.data(), 200, {}, {}, 0, 0);
  EXPECT_EQ(weeks, 24);
  // Merged by direction.
  const int merged = CalcDataIO(Code("600000"), 1, 4, out.data(), 200, {}, {}, 0, 100);
  EXPECT_GT(merged, 0);
  EXPECT_LT(merged, 120);
}

TEST_F(CalcDataIOMarket, QuotesFinanceAndSecurities) {
  calc_quote_record q{};
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_QUOTE, &q, 0, {}, {}, 0, 0), 1);
  calc_brief_quote_record bq{};
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_BRIEF_QUOTE, &bq, 0, {}, {}, 0, 0), 1);
  EXPECT_FLOAT_EQ(+q.prev_close, +bq.prev_close);

  security_record* s = g_StockTable->FindStock("600000", 1);
  ASSERT_TRUE(s);
  s->finance[0] = 1000.f;     // ZGB, 10,000 shares
  s->finance[15] = 5000.f;    // JZC
  s->finance[26] = 300.f;     // JLY
  s->finance[7] = 20000.f;    // ZZC
  s->report_months = 0;
  calc_finance_record f{};
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_FINANCE, &f, 0, {}, {}, 0, 0), 1);
  EXPECT_FLOAT_EQ(+f.total_shares, 1000.f * 10000.f);
  EXPECT_NEAR(+f.return_on_equity, 6.f, 1e-4);
  EXPECT_NEAR(+f.net_assets_per_share, 5.f, 1e-4);
  EXPECT_NEAR(+f.equity_ratio, 0.25f, 1e-6);
  // No report months: no annualised earnings (a missing value, not a division by zero).
  EXPECT_TRUE(IsZeltarMissing(f.annual_eps));
  s->report_months = 6;
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_FINANCE, &f, 0, {}, {}, 0, 0), 1);
  EXPECT_NEAR(+f.annual_eps, 300.f * 12 / 6 / 1000.f, 1e-5);

  calc_capital_item cap[1]{};
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_CAPITAL, cap, 1, {}, {}, 0, 0), 1);
  EXPECT_FLOAT_EQ(+cap[0].total_shares, 1000.f * 10000.f);

  const int size = CalcDataIO(nullptr, 0, CALC_ALL_STOCKS, nullptr, -1, {}, {}, 0, 0);
  const int count = g_StockTable->GetCount(10);
  EXPECT_EQ(size, 15 * count + 2);
  std::vector<unsigned char> all((std::size_t)size);
  EXPECT_EQ(CalcDataIO(nullptr, 0, CALC_ALL_STOCKS, all.data(), 0, {}, {}, 0, 0), 1);
  std::int16_t n = 0;
  std::memcpy(&n, all.data(), 2);
  EXPECT_EQ(n, count);

  calc_security_info info{};
  const int no = market.Stock("600000", 1);
  EXPECT_EQ(CalcDataIO(nullptr, 0, CALC_STOCK_INFO, &info, 0, {}, {}, 0, (std::uintptr_t)no), 1);
  EXPECT_STREQ(info.code, "600000");
  EXPECT_EQ(+info.market, 1);
  EXPECT_EQ(CalcDataIO(Code("600000"), 0, CALC_STOCK_NUMBER, nullptr, 0, {}, {}, 0, 0), no);
}

TEST_F(CalcDataIOMarket, SectorsEnvironmentAndTradingAccount) {
  const int size = CalcDataIO(nullptr, 0, 107, nullptr, -1, {}, {}, 0, 0);
  ASSERT_GE(size, kCalcSectorHeader);
  EXPECT_EQ((size - kCalcSectorHeader) % 15, 0);
  std::vector<unsigned char> list((std::size_t)size);
  EXPECT_EQ(CalcDataIO(nullptr, 0, 107, list.data(), 0, {}, {}, 0, 0), 1);
  EXPECT_EQ(list[0], 19);

  calc_env_record env{};
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_ENVIRONMENT, &env, 0, {}, {}, 0, 0), 1);
  EXPECT_EQ(+env.list_date, g_ListDate);

  // The trading account goes to the trading module's callback only.
  calc_trade_account_record acc;
  std::memset(&acc, 0x55, sizeof acc);
  EXPECT_EQ(CalcDataIO(nullptr, 0, CALC_TRADE_ACCOUNT, &acc, 0, {}, {}, 0, 0), 0);
  EXPECT_EQ(+acc.logged_in, 0x55);
  EXPECT_EQ(CalcDataIOForTrading(nullptr, 0, CALC_TRADE_ACCOUNT, &acc, 0, {}, {}, 0, 0), 1);
  EXPECT_EQ(+acc.logged_in, 0);
}

TEST_F(CalcDataIOMarket, EnginePullsBarsThroughTheCallback) {
  InstallCalcDataIO();
  ASSERT_TRUE(g_CalcInterface);
  const long n = g_CalcInterface->InputDataInfo("600000", 1, 4, (short)-1, 0, 0);
  EXPECT_EQ(n, 120);
  ASSERT_TRUE(g_CalcInterface->GetData());
  EXPECT_EQ(g_CalcInterface->GetDataCount(), 120);
  // A range of days, both ends included: a week of five trading days, a
  // single day, a week and its weekend (the engine asks for the size first).
  const struct {
    tag_NTime from, to;
    int bars, firstDay;
  } ranges[] = {{T(2001, 1, 8), T(2001, 1, 12), 5, 8},
                {T(2001, 1, 10), T(2001, 1, 10), 1, 10},
                {T(2001, 1, 6), T(2001, 1, 14), 5, 8}};
  for (const auto& r : ranges) {
    ASSERT_EQ(g_CalcInterface->InputDataInfo("600000", 1, 4, r.from, r.to, 0, 0), r.bars) << +r.from.day << " .. " << +r.to.day;
    EXPECT_EQ(+g_CalcInterface->GetData()[0].day, r.firstDay);
  }
  SetCalcDataIO(nullptr);
}

}  // namespace

TEST(CalcDataIO, DayBarsConvertAsOneBarAtATime) {
  // The conversion of a whole series gives what ConvertBar gives for each bar.
  struct Case { const char* code; int market; int period; } cases[] = {
      {"600000", 1, 4}, {"999999", 1, 4}, {"000001", 0, 5}, {"00700", 31, 4}, {"600000", 1, 0}};
  // Months running on, back and across the years of the counts rule; days
  // outside 1..31, a date of 0 and dates below 0 (a damaged file).
  const int dates[] = {19961230, 19961231, 19961232, 19970102, 19970103, 19970104, 19970199, 19970200,
                       19970131, 19970201, 19961115, 20240131, 20240201, 20240229, 20240245, 0,
                       5,        -5,       -250,     -19970101, -19970102, 21001231, 99991231, 20240301};
  std::vector<bar_record> bars;
  for (int i = 0; i < (int)(sizeof dates / sizeof dates[0]); ++i) {
    bar_record b{};
    b.date = dates[i];
    b.open = 10.f + i;
    b.high = 11.f + i;
    b.low = 9.f + i;
    b.close = 10.5f + i;
    b.amount = 1000.f * (float)(i + 1);
    b.volume = (std::int32_t)(0x90000000u + (unsigned)i);   // above the largest int32
    b.up_count = (std::int16_t)(3 + i);
    b.down_count = (std::int16_t)(7 + i);
    bars.push_back(b);
  }
  for (const Case& c : cases) {
    std::vector<calc_bar_record> all(bars.size());
    ASSERT_EQ(ConvertToCalcRecords(c.code, (std::int16_t)c.market, (std::int16_t)c.period, bars.data(), all.data(),
                                   (std::int16_t)bars.size()),
              1);
    char code[8] = {};
    std::strncpy(code, c.code, 7);
    const int cls = GetSecurityClass(c.market, code), idx = IsIndexCode(code, c.market) ? 1 : 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      calc_bar_record one{};
      ConvertBar(bars[i], c.period, cls, idx, c.market, &one);
      EXPECT_EQ(std::memcmp(&one, &all[i], sizeof one), 0) << c.code << " " << c.period << " bar " << i;
    }
  }
}

namespace {

// A day file's records converted in place for the closes alone (four at a
// time where the processor allows it) hold the closes the whole conversion
// gives, or hand them out instead when asked to; for every count, both price
// scales and closes whose product rounds either way to a float.
TEST(CalcDataIO, DayFileClosesAloneAsTheWholeConversionGivesThem) {
  const std::int32_t odd[] = {0, 1, -1, 12345, 16777217, 16777219, 2147483647, -2147483647 - 1, 99999999, 33554433};
  for (double scale : {0.01, 0.001}) {
    for (int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 1000}) {
      std::vector<day_file_record> recs((std::size_t)count);
      unsigned s = 17u + (unsigned)count;
      for (int i = 0; i < count; ++i) {
        s = s * 1103515245u + 12345u;
        day_file_record& r = recs[(std::size_t)i];
        std::memset(&r, 0, sizeof r);
        r.date = 20240101 + i;
        r.open = r.high = r.low = 1000 + i;
        r.close = i % 3 == 0 ? odd[(std::size_t)i / 3 % (sizeof odd / sizeof odd[0])] : (std::int32_t)(s >> 1) - (1 << 30);
        r.volume = 100 + i;
      }
      auto convert = [&](std::uint32_t fields, float* closes) {
        std::vector<calc_bar_record> room((std::size_t)count);
        std::memcpy(room.data(), recs.data(), recs.size() * sizeof(day_file_record));
        EXPECT_EQ(ConvertDayFileInPlace("600000", 1, room.data(), count, scale, 0, fields, closes), 1);
        return room;
      };
      auto closeOf = [](const calc_bar_record& r) {
        return reinterpret_cast<const char*>(&r) + offsetof(calc_bar_record, close);
      };
      const auto whole = convert(ZELTAR_FIELD_ALL, nullptr);
      std::vector<float> handed((std::size_t)count, -7.f);
      convert(ZELTAR_FIELD_ALL, handed.data());
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(std::memcmp(&handed[(std::size_t)i], closeOf(whole[(std::size_t)i]), 4), 0) << count << " bar " << i;
      for (std::uint32_t fields : {ZELTAR_FIELD_CLOSE, ZELTAR_FIELD_CLOSE | ZELTAR_FIELD_TIME}) {
        const auto part = convert(fields, nullptr);
        std::vector<float> closes((std::size_t)count, -7.f);
        const auto other = convert(fields, closes.data());
        for (int i = 0; i < count; ++i) {
          const calc_bar_record& w = whole[(std::size_t)i];
          ASSERT_EQ(std::memcmp(closeOf(part[(std::size_t)i]), closeOf(w), 4), 0)
              << scale << " " << count << " bar " << i << " fields " << fields;
          ASSERT_EQ(std::memcmp(&closes[(std::size_t)i], closeOf(w), 4), 0) << scale << " " << count << " bar " << i;
          if (fields & ZELTAR_FIELD_TIME) {
            ASSERT_EQ(std::memcmp(&part[(std::size_t)i], &w, 7), 0) << count << " bar " << i;
            ASSERT_EQ(std::memcmp(&other[(std::size_t)i], &w, 7), 0) << count << " bar " << i;
          }
        }
      }
    }
  }
}

}  // namespace
