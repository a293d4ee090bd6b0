// The performance chart of the trading-system test: the dates and running
// totals, the keys (Home, End, arrows, zoom limits, Esc), a window without
// any amount drawing no amount bars, the trades of one date, and the data a
// return test hands it.
#include "formula/perf_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "common/state/look_settings.h"
#include "platform/gui/dc.h"

namespace {

test_trade_record Rec(int stock, int date, int kind, float ret, int volume = 100, float price = 10) {
  test_trade_record r;
  r.stock = stock;
  r.year = (std::int16_t)(date / 10000);
  r.month = (std::uint8_t)(date / 100 % 100);
  r.day = (std::uint8_t)(date % 100);
  r.kind = (std::int16_t)kind;
  r.ret = ret;
  r.best = ret + 2;
  r.worst = ret - 2;
  r.volume = volume;
  r.price = price;
  return r;
}

// n closing dates of one security, each after one buy.
void Fill(CTestChartWnd& w, int n, int volume = 100) {
  std::map<int, test_trade_record> dates;
  std::vector<test_trade_record> all;
  for (int i = 0; i < n; ++i) {
    const int day = 20240000 + (i / 28 + 1) * 100 + i % 28 + 1;
    all.push_back(Rec(1, day, 1, 0, volume));
    test_trade_record sale = Rec(1, day, 0, (float)(i % 3) - 1, volume);
    all.push_back(sale);
    dates[day] = sale;
  }
  w.SetResults(dates, all);
}

void Paint(CTestChartWnd& w) {
  CBitmap bmp;
  bmp.CreateBitmap(800, 500);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&bmp);
  w.PaintTo(&dc, 800, 500);
  dc.SelectObject(old);
}

// The picture of a paint, for comparing two of them pixel for pixel.
QImage Picture(CTestChartWnd& w) {
  CBitmap bmp;
  bmp.CreateBitmap(800, 500);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* old = dc.SelectObject(&bmp);
  w.PaintTo(&dc, 800, 500);
  dc.SelectObject(old);
  return bmp.GetImage().copy();
}

// Hovering a date draws its tip over the kept picture of the chart: the
// chart itself is drawn once, the same date again asks for no paint, and
// what shows equals a chart drawn afresh.
TEST(PerfChart, AHoverDrawsTheTipOverTheKeptChart) {
  COLORREF kept[21];
  for (int i = 0; i < 21; ++i) kept[i] = g_Colors[i];
  for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(20 + 10 * i, 200 - 5 * i, 40 + 7 * i);
  g_Colors[0] = RGB(0, 0, 0);
  CTestChartWnd w;
  Fill(w, 100);
  const QImage plain = Picture(w);
  EXPECT_EQ(w.BodyDraws(), 1);
  const test_chart_point p = w.Point(10);
  for (int i = 0; i < 3; ++i) w.OnMouseMove(POINT{p.x, p.after});
  EXPECT_EQ(w.Hovered(), w.First() + 10);
  const QImage hovered = Picture(w);
  EXPECT_EQ(w.BodyDraws(), 1);
  EXPECT_NE(hovered, plain);   // the tip
  CTestChartWnd fresh;
  Fill(fresh, 100);
  Picture(fresh);
  fresh.OnMouseMove(POINT{p.x, p.after});
  EXPECT_EQ(Picture(fresh), hovered);
  // Off the dates again: the plain chart, still not drawn again.
  w.OnMouseMove(POINT{0, 0});
  EXPECT_EQ(Picture(w), plain);
  EXPECT_EQ(w.BodyDraws(), 1);
  // A key that moves the window draws the chart again.
  w.OnChartKey(VK_HOME, false);
  w.OnChartKey(VK_RIGHT, false);
  Picture(w);
  EXPECT_GE(w.BodyDraws(), 1);
  Fill(w, 50);
  Picture(w);
  EXPECT_GE(w.BodyDraws(), 2);
  for (int i = 0; i < 21; ++i) g_Colors[i] = kept[i];
}

TEST(PerfChart, TotalsAndWindow) {
  CTestChartWnd w;
  Fill(w, 100);
  EXPECT_EQ(w.DateCount(), 100);
  EXPECT_EQ(w.ShownAtATime(), 60);
  EXPECT_EQ(w.DrawnCount(), 60);
  double t = 0;
  for (int i = 0; i < 100; ++i) t += (double)((float)(i % 3) - 1);
  EXPECT_EQ(w.TotalThrough(99), t);
  Paint(w);
  // Dates at even steps from the left of the pane; the closes ordered as the totals.
  const RECT up = w.UpperPane();
  EXPECT_GT(w.Point(0).x, up.left);
  EXPECT_LT(w.Point(59).x, up.right);
  EXPECT_LT(w.Point(0).x, w.Point(1).x);
  EXPECT_TRUE(w.AmountBarsDrawn());
  // Fewer dates than shown at a time: all of them, wider apart.
  CTestChartWnd few;
  Fill(few, 10);
  Paint(few);
  EXPECT_EQ(few.DrawnCount(), 10);
  EXPECT_GT(few.Point(1).x - few.Point(0).x, w.Point(1).x - w.Point(0).x);
}

TEST(PerfChart, Keys) {
  CTestChartWnd w;
  Fill(w, 100);
  Paint(w);
  EXPECT_TRUE(w.OnChartKey(VK_END, false));
  EXPECT_EQ(w.First(), 40);
  EXPECT_EQ(w.Crosshair(), 59);
  Paint(w);
  EXPECT_TRUE(w.OnChartKey(VK_RIGHT, false));   // the last date: nothing further
  EXPECT_EQ(w.First(), 40);
  EXPECT_EQ(w.Crosshair(), 59);
  EXPECT_TRUE(w.OnChartKey(VK_LEFT, true));
  EXPECT_EQ(w.Crosshair(), 0);
  EXPECT_TRUE(w.OnChartKey(VK_LEFT, true));     // at the left edge with Ctrl: four dates back
  EXPECT_EQ(w.First(), 36);
  EXPECT_TRUE(w.OnChartKey(VK_HOME, false));
  EXPECT_EQ(w.First(), 0);
  EXPECT_EQ(w.Crosshair(), 0);
  EXPECT_TRUE(w.OnChartKey(VK_ESCAPE, false));
  EXPECT_EQ(w.Crosshair(), -1);
  for (int k = 0; k < 10; ++k) w.OnChartKey(VK_UP, false);
  EXPECT_EQ(w.ShownAtATime(), 6);   // never fewer than 6
  for (int k = 0; k < 20; ++k) w.OnChartKey(VK_DOWN, false);
  EXPECT_EQ(w.ShownAtATime(), 100);   // never more than there are
  EXPECT_EQ(w.First(), 0);
  EXPECT_FALSE(w.OnChartKey('A', false));
}

TEST(PerfChart, NoAmountDrawsNoAmountBars) {
  CTestChartWnd w;
  Fill(w, 20, 0);
  Paint(w);
  EXPECT_FALSE(w.AmountBarsDrawn());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(w.Point(i).amountTop, w.LowerPane().bottom);
}

TEST(PerfChart, TheTradeOfADateIsItsBuysAndItsClosing) {
  std::map<int, test_trade_record> dates;
  std::vector<test_trade_record> all = {Rec(1, 20240102, 1, 0), Rec(1, 20240103, 1, 0), Rec(1, 20240105, 0, 3),
                                        Rec(2, 20240103, 1, 0), Rec(2, 20240105, 0, -2)};
  dates[20240105] = all[4];   // the later closing of the date replaces the earlier
  CTestChartWnd w;
  w.SetResults(dates, all);
  std::vector<test_trade_record> got = w.TradeOf(0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, 1);
  EXPECT_EQ(got[0].stock, 2);
  EXPECT_EQ(got[1].kind, 0);
  std::string title;
  w.m_showDetail = [&](const std::vector<test_trade_record>&, const std::string& t) { title = t; };
  Paint(w);
  w.OnChartKey(VK_RIGHT, false);
  ASSERT_EQ(w.Crosshair(), 0);
  w.OnChartKey(VK_RETURN, false);
  EXPECT_EQ(w.m_lastDetail.size(), 2u);
  EXPECT_NE(title.find("单次"), std::string::npos);
}

TEST(PerfChart, TheChartDataOfAReturnTest) {
  systest_run_result r;
  r.rows.resize(2);
  r.rows[0].records = {Rec(1, 20240102, 1, 0), Rec(1, 20240105, 0, 3)};
  r.rows[1].records = {Rec(2, 20240103, 1, 0), Rec(2, 20240105, -1, -2), Rec(2, 20240108, 1, 0)};
  std::map<int, test_trade_record> dates;
  std::vector<test_trade_record> all;
  CollectSysTestChart(r, &dates, &all);
  EXPECT_EQ(all.size(), 5u);
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_EQ(dates.begin()->second.stock, 2);
}

}  // namespace
