// The main-force trajectory and wind vane: the rows over the long and short
// windows (a window shorter than its period divides by what it holds), the
// periods taken in order, the day a chart cursor picks, the dial shares and
// the pixels of the bars and dials.
#include "units/panels/trajectory_unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"
#include "tests/support/mem_dc.h"
#include "units/fxt/fxt_cursor_info.h"

namespace {

// Day statistics items: date, active buy (12), active sell (13), main-force buy (17) and sell (18).
struct Day {
  int date;
  float ab, as, b, a;
};
std::vector<unsigned char> Items(const std::vector<Day>& days) {
  std::vector<unsigned char> out(days.size() * kPkDayItemSize, 0);
  for (size_t i = 0; i < days.size(); ++i) {
    unsigned char* p = out.data() + i * kPkDayItemSize;
    std::memcpy(p, &days[i].date, 4);
    std::memcpy(p + 12 * 4, &days[i].ab, 4);
    std::memcpy(p + 13 * 4, &days[i].as, 4);
    std::memcpy(p + 17 * 4, &days[i].b, 4);
    std::memcpy(p + 18 * 4, &days[i].a, 4);
  }
  return out;
}

std::vector<Day> FiveDays() {
  return {{20260105, 10, 20, 100, 50},
          {20260106, 11, 21, 200, 60},
          {20260107, 12, 22, 300, 70},
          {20260108, 13, 23, 400, 80},
          {20260109, 14, 24, 500, 90}};
}

TEST(ZlgjtRows, AWindowShorterThanItsPeriodDividesByWhatItHolds) {
  const std::vector<unsigned char> items = Items(FiveDays());
  const std::vector<zlgjt_row> rows = ComputeZlgjtRows(items.data(), 5, 1, 2, 60);
  ASSERT_EQ(5u, rows.size());
  const zlgjt_row& last = rows[4];
  EXPECT_EQ(20260109, last.date);
  struct Case {
    int k;
    float want;
  };
  const Case cases[] = {
      {1, 300},                 // (100 + ... + 500) / 5: the long window holds five days
      {2, 70},                  // (50 + ... + 90) / 5
      {3, 1500 - 350},          // the net sum over the long window
      {4, 450}, {5, 85},        // the short window: the last two days
      {6, 900 - 170},
      {7, 500}, {8, 90}, {9, 410},   // the day
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.want, last.v[c.k]) << c.k;
  // The first day's windows hold that day alone.
  EXPECT_FLOAT_EQ(100, rows[0].v[1]);
  EXPECT_FLOAT_EQ(100, rows[0].v[4]);
}

TEST(ZlgjtRows, TheWindVaneSumsBothPairs) {
  const std::vector<unsigned char> items = Items(FiveDays());
  const std::vector<zlgjt_row> rows = ComputeZlgjtRows(items.data(), 5, 2, 3, 4);
  const zlgjt_row& r = rows[4];
  const float want[13] = {0,   11 + 12 + 13 + 14, 21 + 22 + 23 + 24, 200 + 300 + 400 + 500, 60 + 70 + 80 + 90,
                          12 + 13 + 14, 22 + 23 + 24, 300 + 400 + 500, 70 + 80 + 90, 14, 24, 500, 90};
  for (int k = 1; k <= 12; ++k) EXPECT_FLOAT_EQ(want[k], r.v[k]) << k;
  EXPECT_TRUE(ComputeZlgjtRows(items.data(), 5, 0, 3, 4).empty());   // no mode
  EXPECT_TRUE(ComputeZlgjtRows(nullptr, 5, 1, 3, 4).empty());
}

TEST(ZlgjtRows, TheCursorPicksTheDayNotBeforeIt) {
  const std::vector<unsigned char> items = Items(FiveDays());
  const std::vector<zlgjt_row> rows = ComputeZlgjtRows(items.data(), 5, 1, 2, 60);
  const std::pair<int, int> cases[] = {
      {20260106, 1},                      // on a day: that day
      {20260107 - 1, 2 - 1},              // 20260106 again
      {20260108 - 1, 3 - 1},              // 20260107
      {20260110, 4},                      // after the newest: the newest
      {CZlgjtUnit::kNoCursor, 4},         // no cursor: the newest
      {20250101, 0},                      // before the oldest: the oldest
  };
  for (const auto& [cursor, row] : cases) EXPECT_EQ(row, ZlgjtDisplayedRow(rows, cursor)) << cursor;
  EXPECT_EQ(-1, ZlgjtDisplayedRow({}, 20260106));
}

TEST(ZlgjtRows, DialShares) {
  EXPECT_DOUBLE_EQ(1.0, ZlgjtBuyShare(100, 0));    // no sells: all buy
  EXPECT_DOUBLE_EQ(0.0, ZlgjtBuyShare(0, 100));
  EXPECT_DOUBLE_EQ(0.5, ZlgjtBuyShare(0.5, 0.5));  // a^3 + b^3 below 1: half and half
  EXPECT_NEAR(8.0 / 9.0, ZlgjtBuyShare(2, 1), 1e-12);
}

class ZlgjtUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) kept[i] = g_Colors[i];
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[3] = RGB(250, 0, 0);
    g_Colors[6] = RGB(0, 250, 0);
    g_DrawKit.RebuildSchemeObjects();
    host.Create("host", WS_CHILD, RECT{0, 0, 300, 400}, nullptr, 1);
    keptShort = g_DdeShortPeriod;
    keptLong = g_DdeLongPeriod;
    keptE = g_HasRightE;
    g_HasRightE = 1;
  }
  void TearDown() override {
    g_DdeShortPeriod = keptShort;
    g_DdeLongPeriod = keptLong;
    g_HasRightE = keptE;
    for (int i = 0; i < 21; ++i) g_Colors[i] = kept[i];
    g_DrawKit.RebuildSchemeObjects();
  }
  COLORREF kept[21] = {};
  std::unique_ptr<CZlgjtUnit> Unit(int type, int w, int h) {
    unit_create_info info;
    info.owner = &host;
    info.unitType = type;
    std::unique_ptr<CZlgjtUnit> u(static_cast<CZlgjtUnit*>(CreateZlgjtUnit(&info)));
    u->stockNo = 0;   // a security without a table: the rows come from the test
    u->hasLevel2 = 1;
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM((unsigned)w, (unsigned)h));
    return u;
  }
  void Feed(CZlgjtUnit& u, const std::vector<Day>& days) {
    u.items = Items(days);
    u.itemCount = (int)days.size();
    u.rows = ComputeZlgjtRows(u.items.data(), u.itemCount, u.mode, u.shortPeriod, u.longPeriod);
    u.computed = 1;
  }
  void Paint(CZlgjtUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  CWnd host;
  int keptShort = 0, keptLong = 0, keptE = 0;
};

TEST_F(ZlgjtUnitTest, SwappedPeriodsAreReadInOrder) {
  g_DdeShortPeriod = 60;
  g_DdeLongPeriod = 10;
  auto u = Unit(ZLGJT_UNIT, 300, 400);
  EXPECT_EQ(1, u->mode);
  EXPECT_EQ(10, u->shortPeriod);
  EXPECT_EQ(60, u->longPeriod);
  EXPECT_EQ(2, Unit(ZLFXB_UNIT, 300, 400)->mode);
  EXPECT_EQ(0, u->SetMode(3));
  EXPECT_EQ(0, u->mode);
}

TEST_F(ZlgjtUnitTest, TheTrajectoryBarsRiseAndHangFromTheMidline) {
  g_DdeShortPeriod = 2;
  g_DdeLongPeriod = 60;
  auto u = Unit(ZLGJT_UNIT, 300, 400);
  Feed(*u, FiveDays());
  kvtest::MemDC mem(300, 400, 0);
  Paint(*u, mem);
  const int h2 = (400 - 38) / 2, mid = h2 + 19, M = h2 - 19, c = 150 / 3, x0 = c / 3;
  // The day's buys (500) are the tallest volume: 90 % of the room above the midline.
  const int dayX = 7 * c / 3, tall = (int)(M * 500.0 / 500.0 * 0.9);
  EXPECT_EQ(SchemeColor(3), mem.at(dayX, mid - tall + 2));
  EXPECT_EQ(SchemeColor(3), mem.at(dayX, mid - 2));
  EXPECT_NE(SchemeColor(3), mem.at(dayX + c / 3 + 3, mid - 2));   // beside the bar
  // The long window's sells hang below it.
  const int sell = (int)(M * 70.0 / 500.0 * 0.9);
  EXPECT_EQ(SchemeColor(6), mem.at(x0, mid + sell - 2));
  // The net sums in the right box rise (all positive).
  EXPECT_EQ(SchemeColor(3), mem.at(150 + x0, mid - 2));
  EXPECT_EQ(20260109, u->displayedDate);
  EXPECT_EQ(284, u->helpRect.left);
  EXPECT_FALSE(u->HelpText().empty());
}

TEST_F(ZlgjtUnitTest, TheWindVaneDials) {
  g_DdeShortPeriod = 2;
  g_DdeLongPeriod = 3;
  auto u = Unit(ZLFXB_UNIT, 300, 400);
  // The day without main-force sells: its inner disc all in the buy colour;
  // its active pair tiny (cubes below 1): the outer ring half and half.
  Feed(*u, {{20260105, 10, 10, 100, 100}, {20260106, 0.5f, 0.5f, 100, 0}});
  kvtest::MemDC mem(300, 400, 0);
  Paint(*u, mem);
  auto scaled = [](COLORREF c, double f) {
    return RGB((int)(GetRValue(c) * f), (int)(GetGValue(c) * f), (int)(GetBValue(c) * f));
  };
  const int h = 400 - 95;   // tall: the day dial above the two small ones
  const int R = std::min(300 / 2, (h - 38) / 3) - 2, cx = 150, cy = (h - 38) / 3 + 19;
  EXPECT_EQ(scaled(SchemeColor(3), 0.9), mem.at(cx, cy + R / 4));   // the inner disc, below the centre too
  EXPECT_EQ(scaled(SchemeColor(3), 0.9), mem.at(cx, cy - R / 4));
  EXPECT_EQ(scaled(SchemeColor(3), 0.6), mem.at(cx, cy - R * 3 / 4));   // the ring's upper half buys
  EXPECT_EQ(scaled(SchemeColor(6), 0.6), mem.at(cx, cy + R * 3 / 4));   // its lower half sells
  // A unit 40 pixels high is laid out as if it were 209 high: nothing breaks.
  auto low = Unit(ZLFXB_UNIT, 300, 40);
  Feed(*low, FiveDays());
  kvtest::MemDC small(300, 40, 0);
  Paint(*low, small);
  EXPECT_EQ(20260109, low->displayedDate);
}

// The chart's cursor picks the day shown; a chart of another security does not.
TEST_F(ZlgjtUnitTest, TheChartCursorPicksTheDay) {
  auto u = Unit(ZLGJT_UNIT, 300, 400);
  Feed(*u, FiveDays());
  security_record mine{}, other{};
  u->security = &mine;
  bar_record bars[2]{};
  bars[0].date = 20260106;
  bars[1].date = 20260108;
  const fxt_cursor_info kept = g_FxtCursorInfo;
  g_FxtCursorInfo.bars = bars;
  g_FxtCursorInfo.count = 2;
  g_FxtCursorInfo.cursorBar = 0;
  g_FxtCursorInfo.security = &mine;
  kvtest::MemDC mem(300, 400, 0);
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(UM_UNIT_CHART_CURSOR, 0, 0);
  }
  EXPECT_EQ(20260106, u->cursorDate);
  EXPECT_EQ(20260106, u->displayedDate);
  g_FxtCursorInfo.cursorBar = 1;
  g_FxtCursorInfo.security = &other;
  u->ProcessMsg(UM_UNIT_CHART_CURSOR, 0, 0);
  EXPECT_EQ(20260106, u->cursorDate);
  g_FxtCursorInfo.security = &mine;
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(UM_UNIT_CHART_CURSOR, 0, 0);
  }
  EXPECT_EQ(20260108, u->displayedDate);
  g_FxtCursorInfo = kept;
}

TEST_F(ZlgjtUnitTest, WithoutPremiumDataOnlyTheNotice) {
  auto u = Unit(ZLGJT_UNIT, 300, 400);
  Feed(*u, FiveDays());
  u->hasLevel2 = 0;
  kvtest::MemDC mem(300, 400, 0);
  Paint(*u, mem);
  const int mid = (400 - 38) / 2 + 19;
  EXPECT_NE(SchemeColor(3), mem.at(7 * 50 / 3, mid - 2));   // no bars
  EXPECT_TRUE(IsRectEmpty(&u->helpRect));
}

}  // namespace
