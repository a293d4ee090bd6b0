// The analysis chart's bars: candle, US-bar, close-line, dotted close-line
// and tower-line geometry, gap bars, the point-and-figure mode, overlays in
// the other main-chart modes, the overlay counters, colour K-lines and the
// marks along a selected series.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "tests/units/fxt/paint_fixture.h"
#include "units/fxt/fxt_draw_util.h"
#include "units/fxt/fxt_unit.h"

namespace {

using kvtest::CountColour;
using kvtest::kPaintBg;
using kvtest::kPaintDown;
using kvtest::kPaintFlat;
using kvtest::kPaintUp;

TEST(FxtDrawUtil, LinesBothWaysSetBothEndsAndNothingMore) {
  struct seg {
    int x1, y1, x2, y2;
  };
  const seg segs[] = {{5, 5, 5, 15}, {5, 15, 5, 5}, {3, 8, 12, 8}, {12, 8, 3, 8}, {2, 2, 10, 12}, {7, 7, 7, 7}};
  for (const seg& q : segs) {
    kvtest::MemDC a(20, 20, 0), b(20, 20, 0);
    CPen pen(PS_SOLID, 1, 0xFFFFFF);
    a.dc.SelectObject(&pen);
    b.dc.SelectObject(&pen);
    fxtdraw::Both(&a.dc, q.x1, q.y1, q.x2, q.y2);
    // The plain form: there and back.
    fxtdraw::Seg(&b.dc, q.x1, q.y1, q.x2, q.y2);
    fxtdraw::Seg(&b.dc, q.x2, q.y2, q.x1, q.y1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << q.x1 << "," << q.y1 << " " << x << "," << y;
  }
}

class FxtBars : public kvtest::PaintChart {
protected:
  // Three visible bars of known shape: 10 rising, 11 falling, 12 flat.
  std::unique_ptr<CFxtUnit> ShapedChart() {
    auto c = MakeChart(800, 500, 40);
    SetBar(*c, 10, 10.0f, 12.0f, 9.0f, 11.5f);
    SetBar(*c, 11, 11.5f, 12.5f, 9.5f, 10.0f);
    SetBar(*c, 12, 10.5f, 11.5f, 9.8f, 10.5f);
    Relayout(*c);
    return c;
  }
  kvtest::Pic Draw(CFxtUnit& c, int style) {
    kvtest::Pic m(kPaintBg);
    c.DrawBars(m.dc(), 0, 0, style, -1, 29, 18);
    return m;
  }
  int Y(CFxtUnit& c, double v) { return c.ValueToY(0, v, 0); }
};

TEST_F(FxtBars, CandleBodiesAndShadowsByDirection) {
  auto c = ShapedChart();
  const int h = (int)(c->m_barBody / 2);
  ASSERT_GE(h, 3);
  for (int solid = 0; solid <= 1; ++solid) {
    g_SolidUpCandles = solid;
    kvtest::Pic m = Draw(*c, 0);
    // Rising: outline and shadows in the up colour, the body hollow or filled.
    int x = X(*c, 10);
    EXPECT_EQ(m.at(x - h, Y(*c, 11.5)), kPaintUp);
    if (!solid) {
      EXPECT_EQ(m.at(x + h, Y(*c, 10.0)), kPaintUp);   // the hollow body's outline corner
    }
    EXPECT_EQ(m.at(x, Y(*c, 12.0)), kPaintUp);   // shadows drawn both ways: the high's pixel is set
    EXPECT_EQ(m.at(x, Y(*c, 9.0)), kPaintUp);
    EXPECT_EQ(m.at(x - 1, (Y(*c, 11.5) + Y(*c, 10.0)) / 2), solid ? kPaintUp : kPaintBg) << solid;
    EXPECT_EQ(m.at(x, Y(*c, 12.0) - 1), kPaintBg);
    // Falling: filled in the down-bar colour.
    x = X(*c, 11);
    EXPECT_EQ(m.at(x - 1, (Y(*c, 11.5) + Y(*c, 10.0)) / 2), kPaintDown);
    EXPECT_EQ(m.at(x, Y(*c, 12.5)), kPaintDown);
    EXPECT_EQ(m.at(x, Y(*c, 9.5)), kPaintDown);
    // Flat: a horizontal line in the flat colour with its shadow.
    x = X(*c, 12);
    EXPECT_EQ(m.at(x - h, Y(*c, 10.5)), kPaintFlat);
    EXPECT_EQ(m.at(x + h, Y(*c, 10.5)), kPaintFlat);
    EXPECT_EQ(m.at(x, Y(*c, 11.5)), kPaintFlat);
    EXPECT_EQ(m.at(x, Y(*c, 9.8)), kPaintFlat);
    EXPECT_EQ(m.at(x - h, Y(*c, 10.5) - 1), kPaintBg);
  }
}

TEST_F(FxtBars, NarrowBodiesBecomeLinesOfTheirColour) {
  auto c = MakeChart(800, 500, 300);
  ASSERT_LT(c->m_barBody, 3);
  SetBar(*c, 5, 10.0f, 12.0f, 9.0f, 11.5f);
  SetBar(*c, 6, 11.5f, 12.5f, 9.5f, 10.0f);
  Relayout(*c);
  g_SolidUpCandles = 1;
  kvtest::Pic m = Draw(*c, 0);
  EXPECT_EQ(m.at(X(*c, 5), (Y(*c, 11.5) + Y(*c, 10.0)) / 2), kPaintUp);
  EXPECT_EQ(m.at(X(*c, 6), (Y(*c, 11.5) + Y(*c, 10.0)) / 2), kPaintDown);
}

TEST_F(FxtBars, UsBarsHaveOpenAndCloseTicks) {
  auto c = ShapedChart();
  const int h = (int)(c->m_barBody / 2);
  kvtest::Pic m = Draw(*c, 1);
  const int x = X(*c, 10);
  EXPECT_EQ(m.at(x, Y(*c, 9.0)), kPaintUp);
  EXPECT_EQ(m.at(x, Y(*c, 11.0)), kPaintUp);
  EXPECT_EQ(m.at(x - h, Y(*c, 10.0)), kPaintUp);       // open tick at the left
  EXPECT_EQ(m.at(x + h - 1, Y(*c, 11.5)), kPaintUp);   // close tick at the right
  EXPECT_EQ(m.at(x - h, Y(*c, 11.5)), kPaintBg);
  EXPECT_EQ(m.at(X(*c, 11), Y(*c, 11.0)), kPaintDown);
  EXPECT_EQ(m.at(X(*c, 12) - h, Y(*c, 10.5)), kPaintFlat);
}

TEST_F(FxtBars, GapBarBreaksTheCloseLine) {
  auto c = MakeChart(800, 500, 40);
  for (int k = 0; k < 30; ++k) SetBar(*c, k, 10.0f, 10.6f, 9.4f, 10.0f + 0.02f * k);
  MakeGap(*c, 15);
  Relayout(*c);
  kvtest::Pic m = Draw(*c, 2);
  auto between = [&](int k) {   // pixels of the segment from bar k to bar k + 1
    return CountColour(m, X(*c, k), 0, X(*c, k + 1) - 2, 499, kPaintUp);
  };
  EXPECT_GT(between(10), 0);
  EXPECT_EQ(between(14), 0);   // into the gap
  EXPECT_EQ(between(15), 0);   // out of it
  EXPECT_GT(between(16), 0);   // the line resumes between the first two real bars
  // The line runs one pixel left of the bar centres.
  EXPECT_EQ(m.at(X(*c, 10) - 1, Y(*c, Bar(*c, 10).close)), kPaintUp);
}

TEST_F(FxtBars, CloseLineDotsByPitch) {
  auto c = MakeChart(800, 500, 40);
  ASSERT_GE(c->m_barBody + c->m_barGap, 6);
  Relayout(*c);
  kvtest::Pic m = Draw(*c, 3);
  const int x = X(*c, 8), y = Y(*c, Bar(*c, 8).close);
  EXPECT_EQ(m.at(x, y), kPaintUp);        // a filled circle of radius 3
  EXPECT_EQ(m.at(x + 2, y), kPaintUp);
  EXPECT_EQ(m.at(x, y - 5), kPaintBg);
  // Narrow pitch: four pixels around the close, the centre left out.
  auto n = MakeChart(800, 500, 300);
  ASSERT_LT(n->m_barBody + n->m_barGap, 6);
  SetBar(*n, 50, 20.0f, 20.5f, 19.5f, 20.0f);   // far off the line of its neighbours
  SetBar(*n, 49, 10.0f, 10.5f, 9.5f, 10.0f);
  SetBar(*n, 51, 10.0f, 10.5f, 9.5f, 10.0f);
  Relayout(*n);
  kvtest::MemDC d(800, 500, kPaintBg);
  n->DrawBars(&d.dc, 0, 0, 3, -1, 29, 18);
  const int xn = X(*n, 50), yn = n->ValueToY(0, 20.0, 0);
  EXPECT_EQ(d.at(xn + 1, yn), kPaintUp);
  EXPECT_EQ(d.at(xn, yn + 1), kPaintUp);
}

TEST_F(FxtBars, TowerLineLeavesTwoBarsAndColoursByTheTurn) {
  auto c = MakeChart(800, 500, 40);
  const float closes[6] = {10.0f, 11.0f, 12.0f, 11.5f, 10.0f, 10.8f};
  for (int k = 0; k < 6; ++k) SetBar(*c, k, closes[k], closes[k] + 0.3f, closes[k] - 0.3f, closes[k]);
  Relayout(*c);
  kvtest::Pic m = Draw(*c, 4);
  const COLORREF red = 0x0000FF, green = 0x008000;
  for (int k = 0; k < 2; ++k) EXPECT_EQ(CountColour(m, X(*c, k) - 8, 0, X(*c, k) + 8, 499, red) +
                                            CountColour(m, X(*c, k) - 8, 0, X(*c, k) + 8, 499, green),
                                        0);
  // Bar 2: up after up, red from 11 to 12.
  EXPECT_EQ(m.at(X(*c, 2), (Y(*c, 11.0) + Y(*c, 12.0)) / 2), red);
  // Bar 3: down after up, not below the close before last: red from 12 to 11.5.
  EXPECT_EQ(m.at(X(*c, 3), (Y(*c, 12.0) + Y(*c, 11.5)) / 2), red);
  // Bar 4: down after down: green from 11.5 to 10.
  EXPECT_EQ(m.at(X(*c, 4), (Y(*c, 11.5) + Y(*c, 10.0)) / 2), green);
  // Bar 5: up after down, still under 11.5: green from 10 to 10.8.
  EXPECT_EQ(m.at(X(*c, 5), (Y(*c, 10.0) + Y(*c, 10.8)) / 2), green);
}

TEST_F(FxtBars, PointAndFigureModeDrawsColumnsWhateverTheStyle) {
  auto c = ShapedChart();
  ASSERT_EQ(c->SetBarChartMode(2), 1);
  EXPECT_EQ(c->m_barChartMode, 2);
  // Fix the bars again after the merge of the mode.
  SetBar(*c, 10, 10.0f, 12.0f, 9.0f, 11.5f);
  SetBar(*c, 9, 10.0f, 12.0f, 9.0f, 10.0f);
  SetBar(*c, 11, 11.5f, 12.5f, 9.5f, 10.0f);
  Relayout(*c);
  for (int style = 0; style <= 4; ++style) {
    kvtest::Pic m = Draw(*c, style);
    const int n = c->m_lastShown - c->m_firstShown + 1;
    const int s = std::max(2, (X(*c, n - 1) - X(*c, 0)) / (n - 1));
    const int top = c->Window(0).plot.top;
    const int y1 = top + s * ((Y(*c, 12.0) - top) / s);
    // Rising bar 10: crosses in the up colour, the first row's centre set.
    EXPECT_EQ(m.at(X(*c, 10), y1), kPaintUp) << style;
    // Falling bar 11: circles in the down-bar colour, their centres background.
    const int y1f = top + s * ((Y(*c, 12.5) - top) / s);
    EXPECT_EQ(m.at(X(*c, 11), y1f), kPaintBg) << style;
    EXPECT_GT(CountColour(m, X(*c, 11) - s, y1f - s, X(*c, 11) + s, y1f + s, kPaintDown), 0) << style;
  }
  EXPECT_EQ(c->SetBarChartMode(3), 0);
  EXPECT_EQ(c->ProcessMsg(WM_COMMAND, 4220, 0), 1);
  EXPECT_EQ(c->m_barChartMode, 0);
}

TEST_F(FxtBars, OverlaysAreLeftOutInTheOtherMainChartModes) {
  auto c = ShapedChart();
  formula_instance* main = c->Head();
  std::strcpy(main->name, "OVERLAPK");   // the main series posing as an overlay
  c->m_barChartMode = 1;
  kvtest::Pic m = Draw(*c, 0);
  EXPECT_EQ(m.Not(kPaintBg).size(), 0u);
  c->m_barChartMode = 0;
  kvtest::Pic d = Draw(*c, 0);
  // Drawn in the overlay's palette pen (29 + 1 after the counter moved on: palette colour 5 here).
  EXPECT_GT(d.Not(kPaintBg).size(), 0u);
  std::strcpy(main->name, "STANDK");
}

TEST_F(FxtBars, OverlayCountersAdvanceAndWrapAtTheLimits) {
  auto c = ShapedChart();
  kvtest::MemDC m(800, 500, kPaintBg);
  ASSERT_EQ(c->m_overlayPen, 29);
  ASSERT_EQ(c->m_overlayBrush, 18);
  // Three overlays: the limits are 32 and 21; the main series and overlays 1-3 per repaint.
  const int pens[4] = {30, 31, 32, 29}, brushes[4] = {19, 20, 21, 18};
  for (int repaint = 0; repaint < 2; ++repaint)
    for (int call = 0; call < 4; ++call) {
      c->DrawBars(&m.dc, 0, 0, 0, -1, 32, 21);
      EXPECT_EQ(c->m_overlayPen, pens[call]) << call;
      EXPECT_EQ(c->m_overlayBrush, brushes[call]) << call;
    }
  // A repeat inside a formula's window leaves them.
  c->DrawBars(&m.dc, 0, 0, 0, 1, 32, 21);
  EXPECT_EQ(c->m_overlayPen, 29);
  // No overlays: the counters stay at 29 and 18.
  c->DrawBars(&m.dc, 0, 0, 0, -1, 29, 18);
  EXPECT_EQ(c->m_overlayPen, 29);
  EXPECT_EQ(c->m_overlayBrush, 18);
}

TEST_F(FxtBars, SelectedSeriesGetsMarksEverySixthBar) {
  auto c = ShapedChart();
  c->m_selection = fxt_selection{1, 0, 0, FXT_KIND_KLINE, 0, 0};
  kvtest::Pic m = Draw(*c, 2);
  EXPECT_EQ(c->m_selection.marksDrawn, 1);
  const int x0 = X(*c, 0), y0 = Y(*c, Bar(*c, 0).close);
  EXPECT_EQ(m.at(x0 - 2, y0 - 2), kPaintFlat);
  EXPECT_EQ(m.at(x0 + 1, y0 + 1), kPaintFlat);
  // The next mark: the first sixth bar more than 40 pixels on.
  int k = 6;
  while (X(*c, k) <= x0 + 40) k += 6;
  EXPECT_EQ(m.at(X(*c, k) - 2, Y(*c, Bar(*c, k).close) - 2), kPaintFlat);
  // Another slot selected: no marks.
  c->m_selection = fxt_selection{1, 0, 1, FXT_KIND_KLINE, 0, 0};
  kvtest::Pic n = Draw(*c, 2);
  EXPECT_EQ(c->m_selection.marksDrawn, 0);
  EXPECT_NE(n.at(x0 - 2, y0 - 2), kPaintFlat);
}

TEST_F(FxtBars, WhatTheMousePickedIsMarkedOnThePicture) {
  auto c = ShapedChart();
  c->m_pick = fxt_pick{1, 0, 0, FXT_KIND_KLINE, 0, -1, -1};
  kvtest::MemDC m(800, 500, kPaintBg);
  {
    CUnitPaintScope scope(&m.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_EQ(c->m_selection.active, 1);
  EXPECT_EQ(c->m_selection.kind, FXT_KIND_KLINE);
  EXPECT_EQ(c->m_selection.marksDrawn, 1);
  // A picked marker series is not marked.
  c->m_pick = fxt_pick{1, 0, 0, FXT_KIND_THUNDER, 3, 0, -1};
  c->m_selection.marksDrawn = 0;
  {
    CUnitPaintScope scope(&m.dc);
    c->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_EQ(c->m_selection.active, 0);
  EXPECT_EQ(c->m_selection.marksDrawn, 0);
}

TEST_F(FxtBars, FormulaAskingForTheBarsGetsThemInItsWindow) {
  auto c = ShapedChart();
  for (const auto& [flags, style] : {std::pair{ZELTAR_FLAG_CANDLES, 0}, std::pair{ZELTAR_FLAG_OHLC, 1}}) {
    const std::string name = "WITHK" + std::to_string(style);
    ASSERT_GE(AddFormula(*c, 1, name, "A:MA(CLOSE,5);", flags), 0);
    kvtest::MemDC m(800, 500, kPaintBg);
    c->DrawWindow(&m.dc, 1);
    // Bar 10 in window 1's scale: its high-low line in the up colour.
    const int x = X(*c, 10);
    EXPECT_EQ(m.at(x, (c->ValueToY(1, 9.0, 0) + c->ValueToY(1, 10.0, 0)) / 2), kPaintUp) << style;
    EXPECT_EQ(m.at(X(*c, 11), (c->ValueToY(1, 12.5, 0) + c->ValueToY(1, 11.5, 0)) / 2), kPaintDown) << style;
  }
}

TEST_F(FxtBars, ColourKLinesRecolourTheBarsWhereTheFormulaHolds) {
  auto c = ShapedChart();
  long n = -1;
  formula_instance* k = AddMainFormula(*c, ZELTAR_GROUP_COLORK, FXT_KIND_COLORK, "TESTK", "CLOSE>OPEN;", &n);
  ASSERT_TRUE(k);
  ASSERT_EQ(c->ColorKFormula(), k);
  const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_COLORK, n);
  ASSERT_TRUE(info);
  const std::int32_t type = info->lines[0].type;   // packed record: read by value
  const int p = std::clamp<int>(type, 0, 16);
  g_SolidUpCandles = 1;
  kvtest::Pic m = Draw(*c, 0);
  const int mid = (Y(*c, 11.5) + Y(*c, 10.0)) / 2;
  EXPECT_EQ(m.at(X(*c, 10) - 1, mid), CDrawKit::kPalette[p]);    // holds: the output's palette colour
  EXPECT_EQ(m.at(X(*c, 11) - 1, mid), CDrawKit::kPalette[16]);   // does not: palette colour 16
}

}  // namespace
