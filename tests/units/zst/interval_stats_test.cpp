// Interval statistics of a fixture day: the tick rule, the 18 value boxes
// against sums taken here from the same ticks, the large trades with their
// order and sorting, the threshold, the pie, the export text, and the dialog
// reading a past day from the tick cache.
#include "units/zst/interval_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/format.h"
#include "controls/owner_lists.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/file_util.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "units/zst/zst_interval_stat_dlg.h"
#include "units/zst/zst_unit.h"

namespace {

// 300 ticks from 09:30 to 15:00 (none in the midday break), prices in
// thousandths on whole cents, volumes 50..949, directions 0, 1, 2 in turn.
std::vector<tick_record> FixtureDay() {
  // Sized up front, so the loop fills records in place and the index i alone decides each tick.
  // The whole day is the same on each call, which lets the tests take their expected sums from it
  // again.
  std::vector<tick_record> v(300);
  for (int i = 0; i < 300; ++i) {
    tick_record& t = v[(size_t)i];
    // Integer division spreads 300 ticks over 240 trade minutes, five ticks to four minutes: i =
    // 100 and i = 101 both give k = 80, minute 650. Ticks sharing a minute are thus part of the
    // fixture.
    const int k = i * 240 / 300;   // trade minute 0..239
    // The jump at k = 120 leaves out the midday break: k = 119 is 689 (11:29) and k = 120 is 780
    // (13:00). The last tick, i = 299, has k = 239 and lands on 899 (14:59).
    t.time = (std::int16_t)(k < 120 ? 570 + k : 780 + (k - 120));
    // 37 has no factor in common with 50, so the price steps through 50 different levels, 10000 to
    // 10490, before it repeats. High and low therefore lie inside the day and not at its ends.
    t.price = 10000 + ((i * 37) % 50) * 10;
    t.volume = 50 + (i * 131) % 900;
    t.third = 1;
    t.value = (std::int16_t)(i % 3);
  }
  return v;
}

// Plain reference sums to hold against the class under test. The volumes and the amount are
// doubles because price times volume over a day passes the range of an int, while whole numbers of
// this size stay exact in a double.
struct sums {
  int count = 0, high = 0, low = 0, open = 0, close = 0, big = 0, bigBuy = 0, bigSell = 0;
  double volume = 0, amount = 0, buy = 0, sell = 0, bigVol = 0, bigBuyVol = 0, bigSellVol = 0;
};
// Walks the day once from front to back, so the ticks must be in time order for open and close to
// be right. Both ends S and E count. With no tick in the range the result stays zero, which is why
// callers check the count first.
sums Sum(const std::vector<tick_record>& ticks, int S, int E, int bigVol) {
  sums s;
  bool first = true;
  for (const tick_record& t : ticks) {
    if (t.time < S || t.time > E) continue;
    // Open and low take the first counted tick. A low left at its initial 0 would win against any
    // real price; high needs no such start, since prices are above 0.
    if (first) {
      s.open = t.price;
      s.low = t.price;
      first = false;
    }
    s.close = t.price;
    ++s.count;
    s.high = std::max(s.high, (int)t.price);
    s.low = std::min(s.low, (int)t.price);
    s.amount += (double)t.price * t.volume;
    s.volume += t.volume;
    // A tick of direction 2 goes to neither side but is still in the volume, so buy plus sell may
    // be less than the total. The large trades below follow the same rule.
    if (t.value == 0) s.buy += t.volume;
    if (t.value == 1) s.sell += t.volume;
    // A volume equal to the threshold is already large.
    if (t.volume >= bigVol) {
      ++s.big;
      s.bigVol += t.volume;
      if (t.value == 0) ++s.bigBuy, s.bigBuyVol += t.volume;
      if (t.value == 1) ++s.bigSell, s.bigSellVol += t.volume;
    }
  }
  return s;
}

// Formats thousandths as yuan, right-aligned in nine characters: 10370 becomes "10.37" behind four
// spaces. The padding is part of what the boxes are compared with.
std::string P2(int p) {
  char b[32];
  std::snprintf(b, sizeof b, "%9.2f", p * 0.001);
  return b;
}

// Feeds a day newest page first, as the server's pages arrive.
void FeedInPages(CIntervalStats& st, int day, int date, const std::vector<tick_record>& ticks, int page) {
  // With 300 ticks and pages of 70, the pages start at 230, 160, 90, 20 and 0, the last holding
  // just 20 ticks. Each page is in time order inside, but the open of the day arrives last and its
  // close first, so the totals can't rely on the order of arrival.
  for (int end = (int)ticks.size(); end > 0; end -= page) {
    const int begin = std::max(0, end - page);
    st.AddRange(day, date, ticks.data() + begin, end - begin);
  }
}

// Days are numbered backwards from the newest, 0, so the start of a range has the higher or equal
// day number. The start minute binds on the start day and the end minute on the end day; days
// between count in full.
TEST(IntervalStats, TheTickRuleOfOneAndOfSeveralDays) {
  CIntervalStats st;
  st.SetRange(0, 600, 0, 610);
  // Both limits are inclusive, 600 and 610, with their neighbours outside. The last entry has a
  // fitting time but the wrong day.
  struct c { int day, time, counts; } one[] = {{0, 599, 0}, {0, 600, 1}, {0, 610, 1}, {0, 611, 0}, {1, 605, 0}};
  for (const c& k : one) EXPECT_EQ(k.counts, st.Counts(k.day, k.time)) << k.day << " " << k.time;
  st.SetRange(3, 840, 1, 620);   // from day 3 at 14:00 to day 1 at 10:20
  c many[] = {{0, 600, 0}, {1, 620, 1}, {1, 621, 0}, {1, 571, 1}, {2, 571, 1}, {2, 900, 1},
              {3, 839, 0}, {3, 840, 1}, {3, 900, 1}, {4, 900, 0}};
  for (const c& k : many) EXPECT_EQ(k.counts, st.Counts(k.day, k.time)) << k.day << " " << k.time;
}

// Compares the totals, the formatted boxes and the price levels with the reference sums over four
// ranges, with the ticks fed in pages as they would arrive from the server.
TEST(IntervalStats, TheEighteenValuesOfAFixtureDay) {
  const std::vector<tick_record> day = FixtureDay();
  // The whole day (2000 is past any minute of a day), a range across the midday break, a single
  // minute, and an afternoon that starts after its first minute. Minute 650 holds two ticks: 10000
  // with volume 550 and 10370 with volume 681.
  struct range { int S, E; } ranges[] = {{0, 2000}, {600, 840}, {650, 650}, {781, 900}};
  for (const range& r : ranges) {
    CIntervalStats st;
    st.SetRange(0, r.S, 0, r.E);
    // Set before the pages are fed; changing it once ticks are in also takes a call of
    // RetakeLarge.
    st.SetThreshold(500);
    FeedInPages(st, 0, 20240104, day, 70);
    const sums want = Sum(day, r.S, r.E, 500);
    const interval_totals& t = st.Totals();
    // An empty range would make the divisions by count, volume, open and low below meaningless, so
    // the test stops here.
    ASSERT_GT(want.count, 0) << r.S;
    EXPECT_EQ(want.count, t.tickCount);
    EXPECT_EQ(want.high, t.high);
    EXPECT_EQ(want.low, t.low);
    EXPECT_EQ(want.open, t.open) << "the earliest counted tick";
    EXPECT_EQ(want.close, t.close) << "the latest counted tick";
    EXPECT_FLOAT_EQ((float)want.volume, t.volume);
    // The tolerance grows with the amount, one part in a million, because a sum this large need
    // not fit a float exactly.
    EXPECT_NEAR(want.amount, t.amount, want.amount * 1e-6);
    EXPECT_FLOAT_EQ((float)want.buy, t.buyVolume);
    EXPECT_FLOAT_EQ((float)want.sell, t.sellVolume);
    EXPECT_EQ(want.big, t.bigCount);
    EXPECT_EQ((int)want.bigVol, t.bigVolume);
    EXPECT_EQ(want.bigBuy, t.bigBuyCount);
    EXPECT_FLOAT_EQ((float)want.bigBuyVol, t.bigBuyVolume);
    EXPECT_EQ(want.bigSell, t.bigSellCount);
    EXPECT_FLOAT_EQ((float)want.bigSellVol, t.bigSellVolume);

    interval_display_input in;
    in.totals = &t;
    // Dates, times and minutes are fixed here and don't follow the range r. The formatter shows
    // what it is given and takes only the figures from the totals, so these three boxes read the
    // same in each round.
    in.startDate = in.endDate = 20240104;
    in.startMinute = 600;
    in.endMinute = 840;
    in.minutes = 150;
    std::string box[IS_BOX_COUNT];
    FormatIntervalBoxes(in, box);
    EXPECT_EQ("01/04/10:00", box[IS_START_TIME]);
    EXPECT_EQ("01/04/14:00", box[IS_END_TIME]);
    EXPECT_EQ("150个", box[IS_MINUTES]);
    EXPECT_EQ(P2(want.open), box[IS_OPEN]);
    EXPECT_EQ(P2(want.high), box[IS_HIGH]);
    EXPECT_EQ(P2(want.low), box[IS_LOW]);
    EXPECT_EQ(P2(want.close), box[IS_CLOSE]);
    char avg[32];
    // The amount is thousandths times volume, so 0.001 turns it into yuan before the division. For
    // minute 650 this is 12,561,970 * 0.001 / 1231, shown as 10.20. The casts to float repeat the
    // precision of the totals, so that the last digit agrees.
    std::snprintf(avg, sizeof avg, "%9.2f", (float)want.amount * 0.001 / (float)want.volume);
    EXPECT_EQ(avg, box[IS_AVERAGE]);
    EXPECT_EQ(FormatVolumeText((int)want.volume), box[IS_VOLUME]);
    // The average size per tick is cut, not rounded: 1231 over two ticks shows 615.
    EXPECT_EQ(std::to_string((long long)(want.volume / want.count)), box[IS_PER_TICK]);
    char rise[64];
    // The rise is measured against the open: from 10000 to 10370 it reads "0.37(3.70%)".
    std::snprintf(rise, sizeof rise, "%.2f(%.2f%%)", (want.close - want.open) * 0.001,
                  (want.close - want.open) * 100.0 / want.open);
    EXPECT_EQ(rise, box[IS_RISE]);
    char swing[32];
    // The swing is the distance from low to high as a percentage of the low, not of the open.
    std::snprintf(swing, sizeof swing, "%.2f", (want.high - want.low) * 100.0 / want.low);
    EXPECT_EQ(swing, box[IS_SWING]);
    // The inner volume is the selling side and the outer volume the buying side; swapping them
    // would still give plausible figures.
    EXPECT_EQ(FormatVolumeText((int)want.sell), box[IS_INNER]);
    EXPECT_EQ(FormatVolumeText((int)want.buy), box[IS_OUTER]);
    EXPECT_EQ(std::to_string(want.count) + "个", box[IS_TICKS]);
    EXPECT_EQ(FormatVolumeText((int)want.bigVol) + "[" + std::to_string(want.big) + "个]", box[IS_BIG]);
    EXPECT_EQ(FormatVolumeText((int)want.bigBuyVol) + "[" + std::to_string(want.bigBuy) + "个]", box[IS_BIG_BUY]);
    EXPECT_EQ(FormatVolumeText((int)want.bigSellVol) + "[" + std::to_string(want.bigSell) + "个]", box[IS_BIG_SELL]);

    // The price levels hold the volume by price.
    double levelVolume = 0;
    // Each level is keyed by its own price. Its volume may exceed buy plus sell, because ticks
    // without a side are in the volume alone.
    for (const auto& [p, l] : st.Levels()) {
      EXPECT_EQ(p, l.price);
      EXPECT_GE(l.volume, l.buyVolume + l.sellVolume);
      levelVolume += l.volume;
    }
    // Exact equality is fair here: these are sums of whole numbers far below the limit of a
    // double. A tick lost or counted twice between pages would show.
    EXPECT_DOUBLE_EQ(want.volume, levelVolume);
  }
}

TEST(IntervalStats, CountsBeyondSixteenBitsStayRight) {
  // Ten busy days hold more ticks and large trades than a 16-bit count can.
  std::vector<tick_record> day(5000);
  for (int i = 0; i < 5000; ++i) {
    // The time starts again at 570 after 120 ticks, so this day is not in time order. That does no
    // harm, as the test looks at counts and the volume per tick, not at open or close.
    day[(size_t)i].time = (std::int16_t)(570 + i % 120);
    day[(size_t)i].price = 10000;
    day[(size_t)i].volume = 600;
    day[(size_t)i].value = (std::int16_t)(i % 2);
  }
  CIntervalStats st;
  // From day 9 to day 0, ten days of 5,000 ticks. The 50,000 would turn into -15,536 in a signed
  // 16-bit count. No threshold is set, so the large count also relies on a new object starting
  // with one of at most 600.
  st.SetRange(9, 0, 0, 2000);
  for (int d = 0; d < 10; ++d) st.AddRange(d, 20240105 - d, day.data(), (int)day.size());
  EXPECT_EQ(50000, st.Totals().tickCount);
  EXPECT_EQ(50000, st.Totals().bigCount);
  EXPECT_EQ(25000, st.Totals().bigBuyCount);
  interval_display_input in;
  in.totals = &st.Totals();
  std::string box[IS_BOX_COUNT];
  FormatIntervalBoxes(in, box);
  EXPECT_EQ("50000个", box[IS_TICKS]);
  // The total of 30,000,000 is beyond the range in which a float holds each whole number, but
  // every partial sum is a multiple of 600 and so stays exact.
  EXPECT_EQ("600", box[IS_PER_TICK]);
}

TEST(IntervalStats, AnIndexHasNoSidesNoLargeTradesAndNoAverage) {
  std::vector<tick_record> day = FixtureDay();
  CIntervalStats st;
  // Set before any tick is added. The fixture has ticks of both sides and volumes up to 949, so
  // the zeros below come from the index flag and not from the data.
  st.SetIndex(1);
  st.SetRange(0, 0, 0, 2000);
  st.AddRange(0, 20240104, day.data(), (int)day.size());
  EXPECT_EQ(0.0f, st.Totals().buyVolume);
  EXPECT_EQ(0.0f, st.Totals().sellVolume);
  EXPECT_EQ(0, st.Totals().bigCount);
  EXPECT_TRUE(st.BigTicks().empty());
  interval_display_input in;
  in.totals = &st.Totals();
  in.isIndex = 1;
  std::string box[IS_BOX_COUNT];
  FormatIntervalBoxes(in, box);
  EXPECT_EQ("", box[IS_AVERAGE]);
  EXPECT_TRUE(IntervalPieSlices(st.Totals(), 1).empty());
}

TEST(IntervalStats, LargeTradesNewestDateFirstThenLatestTimeAndTheirSort) {
  CIntervalStats st;
  st.SetRange(1, 0, 0, 2000);
  st.SetThreshold(500);
  // The record is zeroed first, so fields not set here have a known value.
  auto tick = [](int time, int price, int volume, int dir) {
    tick_record t{};
    t.time = (std::int16_t)time;
    t.price = price;
    t.volume = volume;
    t.value = (std::int16_t)dir;
    return t;
  };
  // Day 0 is the newer date. The sale of 40 stays under the threshold of 500, which leaves four
  // large trades out of five ticks.
  std::vector<tick_record> today = {tick(600, 10100, 800, 0), tick(601, 10200, 40, 1), tick(601, 10300, 600, 1)};
  std::vector<tick_record> before = {tick(570, 9900, 700, 2), tick(900, 9800, 900, 0)};
  st.AddRange(0, 20240105, today.data(), 3);
  st.AddRange(1, 20240104, before.data(), 2);
  ASSERT_EQ(4u, st.BigTicks().size());
  // Each day was added in ascending time, yet the list runs backwards inside a day and the older
  // day follows the newer.
  const int wantTimes[4] = {601, 600, 900, 570};
  const int wantDates[4] = {20240105, 20240105, 20240104, 20240104};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wantTimes[i], st.BigTicks()[(size_t)i].time) << i;
    EXPECT_EQ(wantDates[i], st.BigDates()[(size_t)i]) << i;
  }
  std::string rows[4][5];
  // The columns are side, price, volume, date and time; CompareIntervalRows takes the same numbers
  // as its last argument.
  for (int i = 0; i < 4; ++i) IntervalBigRow(st.BigTicks()[(size_t)i], st.BigDates()[(size_t)i], 0, rows[i]);
  EXPECT_EQ("主卖", rows[0][0]);
  EXPECT_EQ("10.30", rows[0][1]);
  EXPECT_EQ("600", rows[0][2]);
  EXPECT_EQ("01/05", rows[0][3]);
  EXPECT_EQ("10:01", rows[0][4]);
  EXPECT_EQ("中性", rows[3][0]);
  // Volume numerically ("900" after "800" though "1000" would sort first as text), price numerically.
  EXPECT_LT(CompareIntervalRows(rows[1], rows[2], 2), 0);   // 800 < 900
  // As text "10.30" would sort before "9.90", so a positive result shows that the price is
  // compared as a number.
  EXPECT_GT(CompareIntervalRows(rows[0], rows[3], 1), 0);   // 10.30 > 9.90
  EXPECT_LT(CompareIntervalRows(rows[2], rows[0], 3), 0);   // 01/04 < 01/05 as text
  EXPECT_EQ(0, CompareIntervalRows(rows[0], rows[0], 4));

  // A threshold change takes the large trades again, oldest day first, in time order.
  std::vector<tick_record> days[kIntervalDays];
  // The position in the array is the day number used by SetRange. The remaining days stay empty
  // and their dates 0.
  days[0] = today;
  days[1] = before;
  int dates[kIntervalDays] = {20240105, 20240104};
  st.SetThreshold(700);
  // At 700 the trade of exactly 700 stays and the one of 600 goes. That was the only large sale,
  // so the sell count drops to 0, while the volume becomes 2400. The order now differs from the
  // one AddRange builds: oldest first.
  st.RetakeLarge(days, dates, kIntervalDays);
  ASSERT_EQ(3u, st.BigTicks().size());
  EXPECT_EQ(570, st.BigTicks()[0].time);
  EXPECT_EQ(900, st.BigTicks()[1].time);
  EXPECT_EQ(600, st.BigTicks()[2].time);
  EXPECT_EQ(3, st.Totals().bigCount);
  EXPECT_EQ(700 + 900 + 800, st.Totals().bigVolume);
  EXPECT_EQ(2, st.Totals().bigBuyCount);
  EXPECT_EQ(0, st.Totals().bigSellCount);

  // The export lists the entries from the last to the first.
  const std::string text = IntervalExportText("浦发银行", "600000", st.BigTicks(), st.BigDates(), 0);
  // The export text is in GBK; it is converted so that it can be searched with the UTF-8 literals
  // of this file.
  const std::string utf = GbkToUtf8(text);
  EXPECT_EQ(0u, utf.find("                  浦发银行 (600000)\n\r\n"));
  const size_t a = utf.find("   01/05\t 10:00\t10.10   \t            800\t    主买\n");
  const size_t b = utf.find("   01/04\t 15:00\t");
  const size_t c = utf.find("   01/04\t 9:30\t9.90    \t            700\t    中性\n");   // "% 02d" as the file has it
  ASSERT_NE(std::string::npos, a) << utf;
  ASSERT_NE(std::string::npos, b);
  ASSERT_NE(std::string::npos, c);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// Large trades are cut out of their side: buys of 500 give 250 large and 250 other, sales of 400
// give 100 and 300. The 100 left of the 1000 has no side. At 360 degrees for 1000 that is 90, 90,
// 36, 108 and 36, a full circle.
TEST(IntervalStats, ThePieSlicesAndTheirAngles) {
  interval_totals t;
  t.volume = 1000;
  t.buyVolume = 500;
  t.bigBuyVolume = 250;
  t.sellVolume = 400;
  t.bigSellVolume = 100;
  const auto s = IntervalPieSlices(t, 0);
  ASSERT_EQ(5u, s.size());
  EXPECT_EQ(90, s[0].angle);
  EXPECT_EQ(90, s[1].angle);
  EXPECT_EQ(36, s[2].angle);
  EXPECT_EQ(108, s[3].angle);
  EXPECT_EQ(36, s[4].angle);
  EXPECT_EQ("主买大单:25%", s[0].label);
  EXPECT_EQ("不明成交:10%", s[4].label);
  EXPECT_EQ(0x0000C8u, s[0].colour);
  EXPECT_EQ(0u, s[4].colour);
  // Without volume there is nothing to divide by, so the result is an empty list.
  t.volume = 0;
  EXPECT_TRUE(IntervalPieSlices(t, 0).empty());
}

// The bar before the given date is the answer when there is one. For the first bar, a date not in
// the list or no list at all, the trading calendar decides through PrevTradeDay.
TEST(IntervalStats, PrevDateInListSkipsDaysWithoutBars) {
  std::vector<bar_record> bars(3);
  bars[0].date = 20240102;
  bars[1].date = 20240104;   // 01/03 suspended
  bars[2].date = 20240105;
  EXPECT_EQ(20240104, PrevDateInList(bars.data(), 3, 20240105));
  EXPECT_EQ(20240102, PrevDateInList(bars.data(), 3, 20240104));
  EXPECT_EQ(PrevTradeDay(20240102), PrevDateInList(bars.data(), 3, 20240102));
  EXPECT_EQ(PrevTradeDay(20240108), PrevDateInList(bars.data(), 3, 20240108));
  EXPECT_EQ(PrevTradeDay(20240105), PrevDateInList(nullptr, 0, 20240105));
}

// The dialog over a past day that this login has cached already.
class IntervalDialogTest : public ::testing::Test {
protected:
  // Builds a table with two stocks, writes the fixture day to the tick cache and gives the chart
  // that day, so a dialog prepared with the same date can load without a server.
  void SetUp() override {
    InstallQtDispatcher();
    // Replaces real message boxes: the text is recorded and the current value of answer is
    // returned, so a test can set its reply just before the box appears.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return answer;
    });
    m_saved = {g_Online, g_ListDate, g_BigVol, g_IntervalStatTab};
    g_Online = 1;
    g_ListDate = 20240105;
    g_BigVol = 500;
    g_IntervalStatTab = 0;
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f)};
    ASSERT_TRUE(m_table.Load(sz, sh));
    // Forgets what was cached before, so that the dialog finds just the day written below.
    ClearHistTickIndex();
    s = m_table->FindStock("600000", 1);
    ASSERT_NE(nullptr, s);
    day = FixtureDay();
    ASSERT_EQ(1, WriteHistTickCache(s, 20240104, day.data(), (int)day.size()));
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    chart = std::make_unique<CZstUnit>(&info);
    chart->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    chart->date = 20240104;
  }
  // Restores the globals by position, so the order must match the list in SetUp. The export dialog
  // and launcher are cleared here because a test's callback may refer to its local variables.
  void TearDown() override {
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_BigVol = m_saved[2];
    g_IntervalStatTab = m_saved[3];
    ClearHistTickIndex();
    SetMessageBoxBackend(nullptr);
    PageServices().runExportDialog = nullptr;
    SetProcessLauncher(nullptr);
  }
  // Fills in what the dialog needs before DoModal. The date is the cached one; a test that wants a
  // request to be sent changes it afterwards.
  void Prepare(CZstIntervalStatDlg& d, int S, int E) {
    d.owner = chart.get();
    d.stockNo = m_table->StockNumberOf(s);
    d.baseDate = 20240104;
    d.startMinute = S;
    d.endMinute = E;
  }
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  // Points into m_table, which owns the record.
  security_record* s = nullptr;
  std::vector<tick_record> day;
  std::unique_ptr<CZstUnit> chart;
  std::vector<std::string> boxes;
  // The reply to message boxes; with this default the offer to open an exported file is declined.
  int answer = IDCANCEL;
  std::array<int, 4> m_saved{};
};

TEST_F(IntervalDialogTest, APastDayFromTheCacheFillsTheBoxesWithoutARequest) {
  CZstIntervalStatDlg dlg;
  Prepare(dlg, 600, 840);
  const sums want = Sum(day, 600, 840, 500);
  // The hook runs while DoModal is active, so the checks see a live dialog. It has to close the
  // dialog itself, or DoModal would not return.
  CModalDialogHook hook([&](CDialog& d) {
    auto& x = static_cast<CZstIntervalStatDlg&>(d);
    EXPECT_EQ(1, x.finished);
    EXPECT_EQ(1, x.dayLoaded[0]);
    EXPECT_EQ(0u, x.lastReqId);   // nothing asked of the server
    EXPECT_EQ(std::to_string(want.count) + "个", d.GetDlgItemText(1366));
    EXPECT_EQ(P2(want.high), d.GetDlgItemText(1357));
    EXPECT_EQ(FormatVolumeText((int)want.volume), d.GetDlgItemText(1360));
    EXPECT_EQ("01/04/10:00", d.GetDlgItemText(1354));
    EXPECT_EQ("01/04/14:00", d.GetDlgItemText(1812));
    EXPECT_EQ("150个", d.GetDlgItemText(1367));   // 10:00-11:30 and 13:00-14:00
    EXPECT_EQ(GbkToUtf8(std::string(s->name)) + " 分时区间统计(基于分时成交明细统计)", d.GetWindowText());
    EXPECT_EQ(5, x.pie.SliceCount());
    EXPECT_TRUE(x.pie.IsWindowVisible());
    x.tab.ClickTab(1);
    EXPECT_TRUE(x.list.IsWindowVisible());
    EXPECT_NE(nullptr, dynamic_cast<CListCtrlEx*>(d.GetDlgItem(CZstIntervalStatDlg::IDC_LIST)));
    EXPECT_FALSE(x.pie.IsWindowVisible());
    EXPECT_EQ(want.big, x.list.GetItemCount());
    // Sorting by volume (a click on its header), then again reversed.
    NMLISTVIEW click{};
    click.hdr.idFrom = CZstIntervalStatDlg::IDC_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 2;
    // SendMessage returns after the notification is handled, so a pointer to the local structure
    // is enough.
    d.SendMessage(WM_NOTIFY, CZstIntervalStatDlg::IDC_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(2, x.sortColumn);
    EXPECT_EQ(1, x.sortAscending);
    for (int i = 1; i < x.list.GetItemCount(); ++i)
      EXPECT_LE(std::stoi(x.list.GetItemText(i - 1, 2)), std::stoi(x.list.GetItemText(i, 2)));
    // A second sort on the same column turns the direction round, hence the opposite comparison
    // below.
    x.SortList(2);
    for (int i = 1; i < x.list.GetItemCount(); ++i)
      EXPECT_GE(std::stoi(x.list.GetItemText(i - 1, 2)), std::stoi(x.list.GetItemText(i, 2)));
    x.tab.ClickTab(2);
    EXPECT_FALSE(x.list.IsWindowVisible());
    x.tab.ClickTab(1);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);   // Enter does nothing
    EXPECT_TRUE(d.isVisible());
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(1, g_IntervalStatTab);   // kept for the next opening
  EXPECT_TRUE(boxes.empty());
}

TEST_F(IntervalDialogTest, TheThresholdRefusesBelowTenAndRetakesTheLargeTrades) {
  std::vector<int> told;
  // Records each value the dialog reports as accepted. It refers to a local vector and must be
  // cleared before the test ends.
  g_BigVolChanged = [&](int v) { told.push_back(v); };
  CZstIntervalStatDlg dlg;
  Prepare(dlg, 0, 2000);
  CModalDialogHook hook([&](CDialog& d) {
    auto& x = static_cast<CZstIntervalStatDlg&>(d);
    EXPECT_EQ("500", x.bigVolEdit.GetText());
    d.SetDlgItemText(CZstIntervalStatDlg::IDC_BIGVOL, "9");
    // The 9 is refused: a box appears, the field is put to 10 and the threshold in use stays 500.
    // The 10 takes effect only with the next press of the button.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CZstIntervalStatDlg::IDC_SET_BIGVOL, BN_CLICKED), 0);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("门限值必须大于10!", boxes[0]);
    EXPECT_EQ("10", x.bigVolEdit.GetText());
    EXPECT_EQ(500, g_BigVol);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CZstIntervalStatDlg::IDC_SET_BIGVOL, BN_CLICKED), 0);   // 10 is accepted
    EXPECT_EQ(1u, boxes.size());
    EXPECT_EQ(10, g_BigVol);
    // The smallest volume of the fixture is 50, so at a threshold of 10 each of the 300 ticks is a
    // large trade.
    EXPECT_EQ(300, x.stats.Totals().bigCount);
    d.SetDlgItemText(CZstIntervalStatDlg::IDC_BIGVOL, "800");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CZstIntervalStatDlg::IDC_SET_BIGVOL, BN_CLICKED), 0);
    const sums want = Sum(day, 0, 2000, 800);
    EXPECT_EQ(want.big, x.stats.Totals().bigCount);
    EXPECT_EQ((int)want.bigVol, x.stats.Totals().bigVolume);
    x.tab.ClickTab(1);
    EXPECT_EQ(want.big, x.list.GetItemCount());
    // Taken again in time order, oldest first.
    for (size_t i = 1; i < x.stats.BigTicks().size(); ++i)
      EXPECT_LE(x.stats.BigTicks()[i - 1].time, x.stats.BigTicks()[i].time);
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(800, g_BigVol);
  // The refused 9 is not reported.
  EXPECT_EQ((std::vector<int>{10, 800}), told);   // kept in the user settings
  g_BigVolChanged = nullptr;
}

TEST_F(IntervalDialogTest, TheExportWritesTheFileAndOpensItWithAnArgumentVector) {
  // Static, so that the launcher below can use it without a capture. It outlives the test and is
  // therefore emptied first.
  static std::vector<std::vector<std::string>> launched;
  launched.clear();
  SetProcessLauncher([](const std::vector<std::string>& argv, const std::string&) -> long {
    launched.push_back(argv);
    return 4242;
  });
  // Quotes, spaces and a semicolon in the name would be split or interpreted by a shell; the test
  // needs the path to arrive unchanged as one argument.
  const std::string path = (m_folder.Path() / "big \"trades\"; rm -rf x.txt").string();
  int kind = 0;
  // Stands in for the export dialog: it is offered the stock code as the file name and returns the
  // kind and path chosen here. The kind is read at each call, so the hook can change it between
  // two exports.
  PageServices().runExportDialog = [&](const std::string& suggested, int* k, std::string* p) {
    EXPECT_EQ("600000", suggested);
    *k = kind;
    *p = path;
    return IDOK;
  };
  CZstIntervalStatDlg dlg;
  Prepare(dlg, 0, 2000);
  answer = IDOK;
  CModalDialogHook hook([&](CDialog& d) {
    // Kind 2 is a picture, which is refused with a box before any file is written.
    kind = 2;
    d.SendMessage(WM_COMMAND, CZstIntervalStatDlg::kExportCommand, 0);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("不可导出为图片!", boxes[0]);
    kind = 0;
    // A right click on the list offers the export.
    InstallQtMenuTracker();
    // The script must exist before the right click, because the menu is answered while the
    // notification is still being handled.
    CMenuScript script;
    script.ChoosePath("导出大单信息");
    NMITEMACTIVATE nm{};
    nm.hdr.idFrom = CZstIntervalStatDlg::IDC_LIST;
    nm.hdr.code = NM_RCLICK;
    d.SendMessage(WM_NOTIFY, CZstIntervalStatDlg::IDC_LIST, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ((std::vector<UINT>{CZstIntervalStatDlg::kExportCommand}), script.Answers());
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  // One box from the refused picture and one from the finished export, which was answered with
  // IDOK and so led to the launch.
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("导出成功,是否打开此文件?", boxes[1]);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_EQ(IntervalExportText(GbkToUtf8(std::string(s->name)), "600000", dlg.stats.BigTicks(), dlg.stats.BigDates(), 0),
            text);
  ASSERT_EQ(1u, launched.size());
  // The program and the path, nothing else.
  ASSERT_EQ(2u, launched[0].size());
  EXPECT_EQ(path, launched[0][1]);   // the name as one argument, no quoting, no shell
}

TEST_F(IntervalDialogTest, AFileThatCannotBeCreatedIsReported) {
  // No file can be created under this path on Linux, so the export fails after the dialog was
  // confirmed.
  PageServices().runExportDialog = [&](const std::string&, int* k, std::string* p) {
    *k = 0;
    *p = "/proc/no/such/place.txt";
    return IDOK;
  };
  CZstIntervalStatDlg dlg;
  Prepare(dlg, 0, 2000);
  CModalDialogHook hook([&](CDialog& d) {
    d.SendMessage(WM_COMMAND, CZstIntervalStatDlg::kExportCommand, 0);
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_EQ(1u, boxes.size());
  // Only the beginning of the text is checked; what follows the line break is left open.
  EXPECT_EQ(0u, boxes[0].find("文件创建错误!\n"));
}

TEST_F(IntervalDialogTest, OnlyTheAnswerToTheLastRequestOnTheQuoteConnectionCounts) {
  CHqProtocol proto;   // no connection: the request goes nowhere, its id stays
  CHqProtocol* const savedProto = g_HqProtocol;
  g_HqProtocol = &proto;
  CZstIntervalStatDlg dlg;
  Prepare(dlg, 0, 2000);
  // Overrides the date from Prepare, so that the dialog has to ask the server and waits with a
  // request number set.
  dlg.baseDate = 20240103;   // not cached
  chart->date = 20240103;
  CModalDialogHook hook([&](CDialog& d) {
    auto& x = static_cast<CZstIntervalStatDlg&>(d);
    ASSERT_NE(0u, x.lastReqId);
    EXPECT_EQ(kIntervalStatOwner, GetRequestIdOwner(x.lastReqId));
    EXPECT_EQ(0, x.finished);
    // One tick at 10:00 in a past day's answer (count, value, time, price, volume, direction).
    std::vector<unsigned char> b = {1, 0, 0, 0, 0, 0, 600 & 0xFF, 600 >> 8};
    // The price is sent as 1000 and read as 10000 thousandths, as the high below shows.
    Packed(b, 1000);
    Packed(b, 99999);
    b.push_back(0);
    b.push_back(0);
    struct c { int reqDelta, connection; unsigned short tag; bool taken; } cases[] = {
        {1, 0, CZstIntervalStatDlg::kTagHistoryTicks, false},   // another request
        {0, 1, CZstIntervalStatDlg::kTagHistoryTicks, false},   // the other connection
        {0, 0, 77, false},                                      // a tag the dialog never asked for
        {0, 0, CZstIntervalStatDlg::kTagHistoryTicks, true}};
    // The accepted answer is the last case, because the checks of the refused ones expect the day
    // to be still empty.
    for (const c& k : cases) {
      // The answer is set again for each case, so a refused one can't leave the next with changed
      // data.
      SetAnswer(b);
      g_HqAnswerHeader.req_id = (std::uint16_t)(x.lastReqId + k.reqDelta);
      g_HqAnswerHeader.tag = k.tag;
      d.SendMessage(UM_HQ_ANSWER, (WPARAM)k.connection, 0);
      EXPECT_EQ(k.taken ? 1u : 0u, x.dayTicks[0].size()) << k.reqDelta << " " << k.connection << " " << k.tag;
    }
    EXPECT_EQ(1, x.stats.Totals().tickCount);
    EXPECT_EQ(10000, x.stats.Totals().high);
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  g_HqProtocol = savedProto;
}

TEST_F(IntervalDialogTest, WithoutAnOwnerTheDialogDoesNotOpen) {
  CZstIntervalStatDlg dlg;
  Prepare(dlg, 0, 2000);
  dlg.owner = nullptr;
  EXPECT_EQ(0, RunIntervalStatDlg(nullptr, dlg.stockNo, 20240104, 0, 2000, 0, 0));
  CModalDialogHook hook([](CDialog& d) { d.EndDialog(IDOK); });   // never reached
  // The hook would end the dialog with IDOK, so IDCANCEL together with a count of 0 shows that it
  // was never opened.
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(0, hook.Count());
  EXPECT_EQ(nullptr, g_IntervalStatDlg);
}

}  // namespace
