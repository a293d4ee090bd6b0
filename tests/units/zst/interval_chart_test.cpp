// The volume-by-price chart of the interval statistics on an offscreen
// bitmap: buy bars left and sell bars right of the zero line, single blue
// bars for an index, and at most one band per pixel row when the levels
// outnumber the rows.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/mem_dc.h"
#include "units/zst/zst_interval_stat_dlg.h"

namespace {

bool Reddish(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 90 && GetBValue(c) < 90; }
bool Greenish(COLORREF c) { return GetGValue(c) > 150 && GetRValue(c) < 60 && GetBValue(c) < 60; }
bool Bluish(COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 60 && GetGValue(c) < 60; }

std::map<std::int32_t, interval_price_level> Levels(int n, double buy, double sell) {
  std::map<std::int32_t, interval_price_level> m;
  for (int i = 0; i < n; ++i) {
    interval_price_level l;
    l.price = 10000 + 10 * i;
    l.buyVolume = buy;
    l.sellVolume = sell;
    l.volume = buy + sell;
    m[l.price] = l;
  }
  return m;
}

TEST(IntervalChart, BuyLeftSellRightOfTheZeroLine) {
  kvtest::MemDC m(200, 100, RGB(1, 2, 3));
  // Plot inside the frame: x 49..188, y 5..94; three rows of 30 pixels, bars cut to 20 high.
  DrawIntervalPriceVolume(&m.dc, 200, 100, Levels(3, 100, 300), 0, 0);
  EXPECT_EQ(RGB(0xF0, 0xF0, 0xF0), m.at(20, 98));
  const int zero = 49 + 35;   // 100 of 400 over 140 pixels
  EXPECT_TRUE(Reddish(m.at(zero - 5, 80))) << std::hex << m.at(zero - 5, 80);
  EXPECT_TRUE(Greenish(m.at(zero + 5, 80))) << std::hex << m.at(zero + 5, 80);
  EXPECT_TRUE(Greenish(m.at(zero + 100, 80)));
  EXPECT_EQ(RGB(0xF0, 0xF0, 0xF0), m.at(zero - 5, 67));   // the band's top 5 rows stay empty
  EXPECT_EQ(RGB(0xF0, 0xF0, 0xF0), m.at(zero - 40, 80));  // left of the longest buy bar
}

TEST(IntervalChart, AnIndexDrawsSingleBlueBars) {
  kvtest::MemDC m(200, 100, RGB(1, 2, 3));
  DrawIntervalPriceVolume(&m.dc, 200, 100, Levels(3, 0, 0), 1, 0);   // volume 0: nothing to draw
  EXPECT_EQ(RGB(0xF0, 0xF0, 0xF0), m.at(60, 80));
  auto levels = Levels(3, 0, 0);
  for (auto& [p, l] : levels) l.volume = 1000;
  DrawIntervalPriceVolume(&m.dc, 200, 100, levels, 1, 0);
  EXPECT_TRUE(Bluish(m.at(60, 80))) << std::hex << m.at(60, 80);
  EXPECT_TRUE(Bluish(m.at(180, 80)));
}

TEST(IntervalChart, MoreLevelsThanRowsDrawAtMostOneBandPerRow) {
  kvtest::MemDC m(200, 100, RGB(1, 2, 3));
  DrawIntervalPriceVolume(&m.dc, 200, 100, Levels(1000, 100, 100), 0, 0);
  int rows = 0;
  for (int y = 5; y < 95; ++y)
    if (Reddish(m.at(100, y)) || Greenish(m.at(130, y))) ++rows;
  EXPECT_GT(rows, 0);
  EXPECT_LE(rows, 90);
  for (int y = 0; y < 4; ++y) EXPECT_FALSE(Reddish(m.at(100, y)) || Greenish(m.at(130, y))) << y;
}

TEST(IntervalChart, PriceLabelsSpanTheLevelsAtAnyPrice) {
  struct c {
    int first, step, count, height, dec3;
    std::vector<std::string> want;
  } cases[] = {
      // 10.00 .. 10.04: a label per cent, five of them.
      {10000, 10, 5, 200, 0, {"10.04", "10.03", "10.02", "10.01", "10.00"}},
      // Above 65.535 yuan the lowest label is the lowest level's price.
      {120000, 500, 3, 30, 0, {"121.00", "120.50", "120.00"}},
      // More levels than label rows: one label every 10 rows.
      {10000, 10, 100, 40, 0, {"10.99", "10.66", "10.33", "10.00"}},
      {5000, 1, 3, 100, 1, {"5.002", "5.001", "5.000"}},
      {10000, 10, 1, 200, 0, {}},
  };
  for (const c& k : cases) {
    std::map<std::int32_t, interval_price_level> m;
    for (int i = 0; i < k.count; ++i) m[k.first + i * k.step].price = k.first + i * k.step;
    std::vector<std::string> got = IntervalPriceLabels(m, k.height, k.dec3);
    for (auto& t : got) t.erase(0, t.find_first_not_of(' '));
    EXPECT_EQ(k.want, got) << k.first;
  }
}

}  // namespace
