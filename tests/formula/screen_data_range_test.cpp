// Day bars of a time range and adjusted for capital changes, as the
// trading-system and indicator tests ask for them: the day file opened under
// its plain name and read in one go gives, to the byte, what the table's
// reader gives for a file it has to look up by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "formula/screen_data.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "tests/data/hist_test_util.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

tag_NTime Day(int yyyymmdd) {
  tag_NTime t{};
  t.year = (std::int16_t)(yyyymmdd / 10000);
  t.month = (std::uint8_t)(yyyymmdd / 100 % 100);
  t.day = (std::uint8_t)(yyyymmdd % 100);
  return t;
}

// The size query, then a read of `count` bars (0: as many as the query said).
std::vector<calc_bar_record> Read(const CScreenSnapshot& snap, const security_record& s, int count, tag_NTime from,
                                  tag_NTime to, int adjust, std::uintptr_t extra, int* sized) {
  SetThreadScreenSnapshot(&snap);
  char code[8] = {};
  std::memcpy(code, s.code, 6);
  *sized = ScreenDataIO(code, s.market, 4, nullptr, -1, from, to, (std::uint8_t)adjust, extra);
  const int want = count > 0 ? count : std::max(*sized, 1);
  std::vector<calc_bar_record> v((std::size_t)want);
  const int got = ScreenDataIO(code, s.market, 4, v.data(), (std::int16_t)want, from, to, (std::uint8_t)adjust, extra);
  v.resize((std::size_t)std::max(got, 0));
  SetThreadScreenSnapshot(nullptr);
  return v;
}

gbbq_record Change(int market, const char* code, int date, int kind, float v1, float v3) {
  return histtest::GbbqEvent(market, code, date, kind, v1, 0.f, v3, 0.f);
}

TEST(ScreenSnapshotRange, RangesAndAdjustmentReadInOneGoAsTheTableReadsThem) {
  ScreenMarket market(120);
  const std::vector<int>& dates = market.Dates();
  // Capital changes of two Shenzhen and one Shanghai security: a dividend with
  // bonus shares, a split, two on one security.
  const std::vector<gbbq_record> changes = {Change(0, "000002", dates[40], 1, 2.f, 5.f),
                                            Change(0, "000002", dates[90], 1, 1.f, 0.f),
                                            Change(0, "000005", dates[70], 11, 0.f, 2.f),
                                            Change(1, "600003", dates[100], 1, 3.f, 10.f)};
  ASSERT_TRUE(WriteFileAtomic(g_PrivatePath + "hq_cache\\gbbq", histtest::GbbqFileBytes(changes)));
  const int oldDate = g_ServerDate, oldNotCurrent = g_ListNotCurrent;
  g_ServerDate = 20240105;   // today's bar from the quote
  g_ListNotCurrent = 0;
  // 000001 .. 000006 and 600000 .. 600004, and the main index.
  std::vector<std::int16_t> scope(market.Scope().begin(), market.Scope().begin() + 6);
  scope.insert(scope.end(), market.Scope().begin() + 150, market.Scope().begin() + 155);
  scope.push_back((std::int16_t)g_StockTable->FindIndex("999999", 1));
  const tag_NTime none{};
  struct Range {
    tag_NTime from, to;
  };
  const Range ranges[] = {{none, none},
                          {Day(dates[30]), none},
                          {none, Day(dates[60])},
                          {Day(dates[10]), Day(dates[80])},
                          {Day(dates[55]), Day(dates[55])},
                          {Day(dates[80]), Day(dates[10])},   // the wrong way round
                          {Day(20300101), none},              // after the last bar
                          {Day(19950101), Day(19960101)},     // before the first
                          {Day(19950101), Day(20300101)}};
  struct Answer {
    int sized;
    std::vector<calc_bar_record> bars;
  };
  auto readAll = [&](const CScreenSnapshot& snap) {
    std::vector<Answer> all;
    for (std::int16_t number : scope) {
      const security_record& s = *g_StockTable->GetStockByIndex(number);
      for (const Range& r : ranges)
        for (int adjust : {0, 1})
          for (std::uintptr_t extra : {std::uintptr_t{0}, std::uintptr_t{100}})
            // The newest 20, 21 and 22 bars start after, on and before
            // 600003's capital change; 31 on 000002's second.
            for (int count : {0, 1, 7, 20, 21, 22, 31, 500}) {
              Answer a;
              a.bars = Read(snap, s, count, r.from, r.to, adjust, extra, &a.sized);
              all.push_back(std::move(a));
            }
    }
    return all;
  };
  CScreenSnapshot direct;
  ASSERT_EQ(direct.Take(scope.data(), (int)scope.size()), (int)scope.size());
  const std::vector<Answer> fast = readAll(direct);
  // The adjustment is there to see: 000002's first bar is lowered.
  {
    int sized = 0;
    const security_record& s = *g_StockTable->GetStockByIndex(scope[1]);
    const auto plain = Read(direct, s, 0, none, none, 0, 0, &sized);
    const auto adjusted = Read(direct, s, 0, none, none, 1, 0, &sized);
    ASSERT_EQ(plain.size(), adjusted.size());
    ASSERT_FALSE(plain.empty());
    const float before = plain[0].close, after = adjusted[0].close;   // packed records: read by value
    EXPECT_LT(after, before - 0.01f);
  }
  // The same files under names in capitals: no longer opened under their
  // plain names, they are looked up and read by the table's reader.
  for (std::int16_t number : scope) {
    const security_record& s = *g_StockTable->GetStockByIndex(number);
    const std::string p = s.market == 0 ? "sz" : "sh";
    const std::string code(s.code, 6);
    const std::string from = ResolvePath(g_HomePath + "vipdoc\\" + p + "\\lday\\" + p + code + ".day");
    std::filesystem::path to = std::filesystem::path(from).parent_path() / (p == "sz" ? "SZ" : "SH");
    to += code + ".DAY";
    std::filesystem::rename(from, to);
  }
  CScreenSnapshot looked;
  ASSERT_EQ(looked.Take(scope.data(), (int)scope.size()), (int)scope.size());
  const std::vector<Answer> slow = readAll(looked);
  ASSERT_EQ(fast.size(), slow.size());
  int withBars = 0;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(fast[i].sized, slow[i].sized) << i;
    ASSERT_EQ(fast[i].bars.size(), slow[i].bars.size()) << i;
    EXPECT_EQ(std::memcmp(fast[i].bars.data(), slow[i].bars.data(), fast[i].bars.size() * sizeof(calc_bar_record)), 0)
        << i;
    withBars += fast[i].bars.empty() ? 0 : 1;
  }
  EXPECT_GT(withBars, (int)fast.size() / 2);
  g_ServerDate = oldDate;
  g_ListNotCurrent = oldNotCurrent;
}

// A range whose last day is no trading day ends with the trading day before
// it; a range without a trading day holds no bar.
TEST(ScreenSnapshotRange, ARangeEndingOnANonTradingDayEndsWithTheDayBefore) {
  ScreenMarket market(120);
  const std::vector<int>& dates = market.Dates();
  // A gap of calendar days between two trading days within one month.
  std::size_t k = 10;
  while (k + 1 < dates.size() && !(dates[k + 1] - dates[k] > 1 && dates[k + 1] / 100 == dates[k] / 100)) ++k;
  ASSERT_LT(k + 1, dates.size()) << "the fixture's days have no gap";
  const int gap = dates[k] + 1;   // no trading day
  std::vector<std::int16_t> scope(market.Scope().begin(), market.Scope().begin() + 2);
  CScreenSnapshot snap;
  ASSERT_GE(snap.Take(scope.data(), (int)scope.size()), (int)scope.size());   // the main index comes along
  const security_record& s = *g_StockTable->GetStockByIndex(scope[0]);
  const struct {
    int from, to, count, bars;
    int last;   // date of the last bar
  } cases[] = {
      {dates[k - 4], gap, 0, 5, dates[k]},
      {dates[k - 4], gap, 5, 5, dates[k]},
      {dates[k - 4], gap, 2, 2, dates[k]},
      {gap, gap, 0, 0, 0},
      {gap, dates[k + 1], 0, 1, dates[k + 1]},
  };
  for (const auto& c : cases) {
    int sized = 0;
    const std::vector<calc_bar_record> bars = Read(snap, s, c.count, Day(c.from), Day(c.to), 0, 0, &sized);
    ASSERT_EQ((int)bars.size(), c.bars) << c.from << " .. " << c.to << " count " << c.count;
    if (bars.empty()) continue;
    const calc_bar_record last = bars.back();
    EXPECT_EQ(last.year * 10000 + last.month * 100 + last.day, c.last) << c.from << " .. " << c.to;
  }
}

}  // namespace
