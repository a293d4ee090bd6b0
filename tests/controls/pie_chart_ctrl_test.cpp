// The pie chart control: the disc, the slices, the percentages, the legend,
// the highlight, the title and turning by dragging, checked by pixels.
#include <gtest/gtest.h>

#include "controls/pie_chart_ctrl.h"
#include "tests/support/mem_dc.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255);

struct Painted {
  kvtest::MemDC m{200, 200};
  explicit Painted(CPieChartCtrl& pie) { pie.PaintTo(&m.dc, 200, 200); }
  COLORREF at(POINT p) const { return m.at(p.x, p.y); }
};

// A point at angle a (degrees clockwise from 12 o'clock), f of the radius out.
POINT At(const RECT& r, int a, double f) {
  RECT inner = r;
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int rad = (int)((r.bottom - r.top) / 2 * f);
  inner = RECT{cx - rad, cy - rad, cx + rad, cy + rad};
  return CPieChartCtrl::GetRimPointInRect(inner, a);
}

TEST(PieChart, EmptyPieIsTheBlueDisc) {
  CPieChartCtrl pie;
  pie.SetBkColor(kWhite);
  Painted p(pie);
  RECT r = pie.PieRect();
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 197);
  EXPECT_EQ(p.at(At(r, 45, 0.5)), RGB(0, 0, 255));
  EXPECT_EQ(p.m.at(1, 1), kWhite);
}

TEST(PieChart, SlicesAndTheRestOfTheDisc) {
  CPieChartCtrl pie;
  pie.SetBkColor(kWhite);
  pie.AddSlice(kRed, kWhite, 90, "");
  pie.AddSlice(kGreen, kWhite, 90, "");
  Painted p(pie);
  RECT r = pie.PieRect();
  EXPECT_EQ(p.at(At(r, 45, 0.85)), kRed);
  EXPECT_EQ(p.at(At(r, 135, 0.85)), kGreen);
  EXPECT_EQ(p.at(At(r, 270, 0.85)), RGB(0, 0, 255));   // less than 360 degrees: the pie colour stays
}

TEST(PieChart, OneFullSliceFillsTheDisc) {
  CPieChartCtrl pie;
  pie.SetBkColor(kWhite);
  pie.AddSlice(kRed, kWhite, 360, "");
  Painted p(pie);
  RECT r = pie.PieRect();
  for (int a : {30, 120, 200, 300}) EXPECT_EQ(p.at(At(r, a, 0.8)), kRed) << a;
}

TEST(PieChart, PercentagesOnlyAbove25Degrees) {
  for (int deg : {25, 26}) {
    CPieChartCtrl pie;
    pie.SetBkColor(kWhite);
    pie.AddSlice(kRed, kWhite, deg, "");
    Painted p(pie);
    RECT r = pie.PieRect();
    // The text sits on the inner rim point of the slice's middle.
    POINT c = CPieChartCtrl::GetRimPointInRect(r, deg / 2, true);
    int white = 0;
    for (int y = c.y - 4; y <= c.y + 4; ++y)
      for (int x = c.x - 8; x <= c.x + 8; ++x) white += p.m.at(x, y) != kRed;   // the text's (smoothed) pixels
    if (deg == 25) EXPECT_EQ(white, 0);
    else EXPECT_GT(white, 0);
  }
}

TEST(PieChart, LegendOnlyForLabelledSlices) {
  CPieChartCtrl pie;
  pie.SetBkColor(kWhite);
  pie.AddSlice(kRed, kWhite, 20, "");
  pie.AddSlice(kGreen, kWhite, 20, "股票");
  Painted p(pie);
  // The labelled slice takes the first legend row at the right edge.
  EXPECT_EQ(p.m.at(195, 5), kGreen);
}

TEST(PieChart, TitleMakesThePieSmaller) {
  CPieChartCtrl pie;
  Painted p0(pie);
  RECT before = pie.PieRect();
  pie.SetTitle("持仓");
  Painted p1(pie);
  RECT after = pie.PieRect();
  EXPECT_LT(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(after.bottom, 197);
}

TEST(PieChart, HighlightStandsOut) {
  CPieChartCtrl pie;
  pie.SetBkColor(kWhite);
  pie.AddSlice(kRed, kWhite, 90, "");
  pie.SetHighlight(0);
  pie.SetHighlight(-1);   // ignored
  EXPECT_EQ(pie.Highlight(), 0);
  Painted p(pie);
  RECT r = pie.PieRect();
  // Just beyond the rim, in the slice's middle direction, the moved slice shows.
  EXPECT_EQ(p.at(At(r, 45, 1.02)), kRed);
}

TEST(PieChart, DraggingTurnsThePie) {
  CPieChartCtrl pie;
  pie.OnLButtonDown(POINT{10, 10});
  pie.OnMouseMove(POINT{100, 40});
  pie.OnLButtonUp();
  pie.OnMouseMove(POINT{150, 40});   // not captured any more
  EXPECT_EQ(pie.StartAngle(), 90);
  pie.SetBkColor(kWhite);
  pie.AddSlice(kRed, kWhite, 90, "");
  Painted p(pie);
  RECT r = pie.PieRect();
  EXPECT_EQ(p.at(At(r, 135, 0.85)), kRed);
  EXPECT_EQ(p.at(At(r, 45, 0.85)), RGB(0, 0, 255));
}

}  // namespace
