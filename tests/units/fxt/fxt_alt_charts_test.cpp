// The special charts: their definitions and notes, the market-profile
// letters, bar directions, the cell columns of point and figure, and a paint
// check of each chart with the cases that must draw nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/core/gbk.h"
#include "tests/units/fxt/paint_fixture.h"
#include "units/fxt/fxt_alt_charts.h"
#include "units/fxt/fxt_unit.h"

namespace {

using kvtest::CountColour;
using kvtest::kPaintBg;
using kvtest::kPaintDown;
using kvtest::kPaintFlat;
using kvtest::kPaintUp;

TEST(FxtSpecialDefinitions, NamesLabelsFlagsAndNotes) {
  const char* names[8] = {"EQUVOL", "EQUK", "CAN", "OX", "OXHL", "TPO", "TBL", "TOW"};
  const char* labels[8] = {"等量图", "等量Ｋ线", "压缩图", "圈叉图", "高低圈叉图", "四度空间", "新三价线", "宝塔线"};
  for (int i = 0; i < 8; ++i) {
    const tag_INDEXINFO* r = FxtSpecialChartInfo(i);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->number, i);
    EXPECT_EQ(r->group, 6);
    EXPECT_STREQ(r->name, names[i]);
    EXPECT_EQ(GbkToUtf8(r->desc), labels[i]);
    EXPECT_EQ(r->flags, 0x02);
    EXPECT_EQ(r->paramCount, 0);
    EXPECT_EQ(r->lineCount, 0);
    const char* note = nullptr;   // packed record: copy the pointer out
    std::memcpy(&note, reinterpret_cast<const char*>(r) + offsetof(tag_INDEXINFO, note), sizeof note);
    ASSERT_TRUE(note);
    EXPECT_EQ(GbkToUtf8(note), FxtSpecialChartNoteUtf8(i));
  }
  EXPECT_EQ(FxtSpecialChartInfo(8), nullptr);
  EXPECT_EQ(FxtSpecialChartInfo(-1), nullptr);
  EXPECT_STREQ(FxtSpecialChartNoteUtf8(3), FxtSpecialChartNoteUtf8(4));   // both point-and-figure charts
  EXPECT_NE(std::strstr(FxtSpecialChartNoteUtf8(0), "\r\n2.等量图没有阴阳的分。"), nullptr);
  EXPECT_NE(std::strstr(FxtSpecialChartNoteUtf8(5), "四度空间（market profile）"), nullptr);
}

TEST(FxtSpecialDefinitions, MarketProfileLetters) {
  EXPECT_EQ(TpoLetter(0), 'A');
  EXPECT_EQ(TpoLetter(25), 'Z');
  EXPECT_EQ(TpoLetter(26), 'a');
  EXPECT_EQ(TpoLetter(51), 'z');
  EXPECT_EQ(TpoLetter(52), '0');
  EXPECT_EQ(TpoLetter(61), '9');
  EXPECT_EQ(TpoLetter(62), '9');   // the 63rd bar and all after it
  EXPECT_EQ(TpoLetter(500), '9');
}

class FxtSpecial : public kvtest::PaintChart {
protected:
  std::unique_ptr<CFxtUnit> Chart(int wanted = 40) {
    auto c = MakeChart(800, 500, wanted);
    c->SetWindowFormula(1, 0, FXT_KIND_SPECIAL, 1);   // window 1 shows a special chart slot
    Relayout(*c);
    return c;
  }
  // Draws special chart `number` from window 1's slot.
  kvtest::Pic Draw(CFxtUnit& c, int number) {
    c.Window(1).slot[0]->number = number;
    kvtest::Pic m(kPaintBg);
    c.DrawSpecialChart(m.dc(), 1, 0);
    return m;
  }
  static int Y(CFxtUnit& c, double v) { return c.ValueToY(1, v, 0); }
};

TEST_F(FxtSpecial, BarDirectionColoursAndBrushes) {
  auto c = Chart();
  struct row {
    float open, close;
    COLORREF colour;
    int brush;
  };
  const row rows[] = {{10.0f, 10.00005f, kPaintFlat, 3}, {10.0f, 10.5f, kPaintUp, 0}, {10.5f, 10.0f, kPaintDown, 1}};
  for (const row& r : rows) {
    bar_record b{};
    b.open = r.open;
    b.close = r.close;
    int brush = -1;
    EXPECT_EQ(c->BarDirection(&b, &brush), r.colour);
    EXPECT_EQ(brush, r.brush);
  }
}

TEST_F(FxtSpecial, CellColumnsLandInEightPixelCells) {
  auto c = Chart();
  const window_record& w = c->Window(0);
  const double scale = w.shownScale / 8;
  kvtest::MemDC m(800, 500, kPaintBg);
  const float a = (float)(w.shownMax - 10.5 / scale), b = (float)(w.shownMax - 12.5 / scale);   // rows 10..12
  c->DrawCellColumn(&m.dc, 3, a, b, 1, scale);
  for (int r = 10; r <= 12; ++r) {
    const int x = w.frame.left + 8 * 3 + 4, y = w.frame.top + 8 * r + 4;
    EXPECT_EQ(m.at(x, y), kPaintDown) << r;   // a cross in the down-bar pen
    EXPECT_EQ(m.at(x - 3, y - 3), kPaintDown) << r;
  }
  EXPECT_EQ(CountColour(m, 0, w.frame.top + 8 * 9, 799, w.frame.top + 8 * 9 + 6, kPaintDown), 0);
  EXPECT_EQ(CountColour(m, 0, w.frame.top + 8 * 13 + 1, 799, 499, kPaintDown), 0);
  // Any other direction: circles in the up pen, the same cells.
  kvtest::MemDC n(800, 500, kPaintBg);
  c->DrawCellColumn(&n.dc, 0, b, a, -1, scale);
  const int x = w.frame.left + 4, y = w.frame.top + 8 * 11 + 4;
  EXPECT_GT(CountColour(n, x - 3, y - 3, x + 3, y + 3, kPaintUp), 4);
  EXPECT_EQ(CountColour(n, 0, 0, 799, 499, kPaintDown), 0);
}

TEST_F(FxtSpecial, EquiVolumeBoxesSideBySideAndNothingWithoutVolume) {
  auto c = Chart();
  kvtest::Pic m = Draw(*c, 0);
  const window_record& w = c->Window(1);
  const bar_record& b0 = Bar(*c, 0);
  EXPECT_EQ(m.at(w.frame.left, (Y(*c, b0.high) + Y(*c, b0.low)) / 2), kPaintUp);
  EXPECT_GT(m.Not(kPaintBg).size(), 100u);
  // No volume on any visible bar: no width scale, nothing drawn (EQUVOL and EQUK).
  for (int k = 0; k <= c->m_lastShown - c->m_firstShown; ++k) Bar(*c, k).volume = 0;
  EXPECT_EQ(c->SumVolumes(c->m_lastShown - c->m_firstShown + 1), 0.0);
  for (int chart : {0, 1}) EXPECT_EQ(Draw(*c, chart).Not(kPaintBg).size(), 0u) << chart;
}

TEST_F(FxtSpecial, EquiVolumeCandles) {
  auto c = Chart();
  SetBar(*c, 0, 11.5f, 12.5f, 9.5f, 10.0f);   // falling: a filled body
  Relayout(*c);
  kvtest::Pic m = Draw(*c, 1);
  const window_record& w = c->Window(1);
  const int n = c->m_lastShown - c->m_firstShown + 1;
  const double u = (w.frame.right - w.frame.left) / c->SumVolumes(n) * n / c->m_wantedBars;
  const int right = (int)(Bar(*c, 0).volume * u + w.frame.left);
  EXPECT_EQ(m.at((w.frame.left + right) / 2 + 1, (Y(*c, 11.5) + Y(*c, 10.0)) / 2), kPaintDown);
}

class FxtSpecialMany : public kvtest::PaintChart {
protected:
  FxtSpecialMany() : kvtest::PaintChart(500) {}
};

TEST_F(FxtSpecialMany, EquiVolumeCandlesLeaveFallingBodiesOpenFromFourHundredBars) {
  auto c = MakeChart(800, 500, 420);
  c->SetWindowFormula(1, 1, FXT_KIND_SPECIAL, 1);
  Relayout(*c);
  const int n = c->m_lastShown - c->m_firstShown + 1;
  ASSERT_GE(n, 400);
  // One wide falling bar among small ones.
  for (int k = 0; k < n; ++k) Bar(*c, k).volume = 100;
  SetBar(*c, 5, 11.5f, 12.5f, 9.5f, 10.0f, 200000);
  Relayout(*c);
  kvtest::MemDC m(800, 500, kPaintBg);
  c->DrawSpecialChart(&m.dc, 1, 0);
  const window_record& w = c->Window(1);
  const double u = (w.frame.right - w.frame.left) / c->SumVolumes(n) * n / std::max(1, c->m_wantedBars);
  int left = w.frame.left;
  for (int k = 0; k < 5; ++k) left = (int)(Bar(*c, k).volume * u + left);
  const int right = (int)(200000 * u + left);
  ASSERT_GT(right - left, 10);
  const int yMid = (c->ValueToY(1, 11.5, 0) + c->ValueToY(1, 10.0, 0)) / 2;
  EXPECT_EQ(m.at(left + 3, yMid), kPaintBg);                 // the body stays open
  EXPECT_EQ(m.at((left + right) / 2, yMid), kPaintDown);     // only its high-low line
}

TEST_F(FxtSpecial, CompressedChartWidthsByVolume) {
  auto c = Chart();
  const int n = c->m_lastShown - c->m_firstShown + 1;
  for (int k = 0; k < n; ++k) Bar(*c, k).volume = 1000;
  SetBar(*c, 4, 11.5f, 12.5f, 9.5f, 10.0f, 4000);   // the largest: four bar positions wide
  for (int k = 5; k < 10; ++k) SetBar(*c, k, 10.4f, 10.6f, 10.3f, 10.5f, 1000);   // small rising boxes after it
  Relayout(*c);
  kvtest::Pic m = Draw(*c, 2);
  const int h = (int)(c->m_barBody / 2);
  const int left = X(*c, 4) - h;
  const int right = (int)(left + (c->m_barBody + c->m_barGap) * 4);
  const int yMid = (Y(*c, 11.5) + Y(*c, 10.0)) / 2;
  EXPECT_EQ(m.at(right - 2, yMid), kPaintDown);
  EXPECT_EQ(m.at(right + 1, yMid) == kPaintDown, false);
  // The last bar as the largest: cut at the frame's right edge.
  SetBar(*c, n - 1, 11.5f, 12.5f, 9.5f, 10.0f, 8000);
  Relayout(*c);
  kvtest::Pic e = Draw(*c, 2);
  const int fr = c->Window(1).frame.right;
  EXPECT_EQ(CountColour(e, fr + 1, 0, 799, 499, kPaintDown), 0);
}

TEST_F(FxtSpecial, PointAndFigureColumnsStopBeforeTheRightEdge) {
  auto c = Chart(300);
  const int n = c->m_lastShown - c->m_firstShown + 1;
  // Alternating closes: a new column at every bar.
  for (int k = 0; k < n; ++k) {
    const float v = k % 2 ? 10.0f : 11.0f;
    SetBar(*c, k, v, v + 0.2f, v - 0.2f, v);
  }
  Relayout(*c);
  c->m_cellWindow = 0;
  kvtest::Pic m = Draw(*c, 3);
  const window_record& w = c->Window(1);
  const int width = w.frame.right - w.frame.left;
  EXPECT_GT(m.Not(kPaintBg).size(), 50u);
  // The last column starts inside the frame: nothing a cell beyond its right edge.
  EXPECT_EQ(CountColour(m, w.frame.left + width + 8, 0, 799, 499, kPaintUp) +
                CountColour(m, w.frame.left + width + 8, 0, 799, 499, kPaintDown),
            0);
  // Columns go into the window holding the chart.
  EXPECT_EQ(CountColour(m, 0, 0, 799, w.frame.top - 1, kPaintUp) + CountColour(m, 0, 0, 799, w.frame.top - 1, kPaintDown), 0);
}

TEST_F(FxtSpecial, FlatCloseStartsACircleColumn) {
  auto c = Chart();
  SetBar(*c, 0, 10.0f, 10.4f, 9.6f, 10.0f);
  SetBar(*c, 1, 10.0f, 10.4f, 9.6f, 10.0f);   // the same close: counts as falling
  Relayout(*c);
  c->m_lastShown = c->m_firstShown + 1;   // only these two bars
  kvtest::Pic m = Draw(*c, 3);
  const window_record& w = c->Window(1);
  EXPECT_GT(CountColour(m, w.frame.left, w.frame.top, w.frame.left + 8, w.frame.bottom, kPaintUp), 0);   // circles
  EXPECT_EQ(CountColour(m, 0, 0, 799, 499, kPaintDown), 0);                                              // no crosses
}

TEST_F(FxtSpecial, SpecialChartsFoundByNameOrAmongTheIndicatorsAreTheChartsOwn) {
  auto c = Chart();
  formula_instance* f = c->GetFormulaByName(FXT_KIND_INDEX, "OXHL", -1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, FXT_KIND_SPECIAL);
  EXPECT_EQ(f->number, 4);
  const long eq = g_CalcInterface->GetIndexNo(0, "TBL");
  if (eq >= 0) {   // the engine's library lists it with the indicators
    c->SetWindowFormula(2, (int)eq, FXT_KIND_INDEX, 1);
    EXPECT_EQ(c->Window(2).slot[0]->kind, FXT_KIND_SPECIAL);
    EXPECT_EQ(c->Window(2).slot[0]->number, 6);
  }
}

TEST_F(FxtSpecial, HighLowPointAndFigureNeedsOneRow) {
  auto c = Chart();
  kvtest::Pic m = Draw(*c, 4);
  EXPECT_GT(m.Not(kPaintBg).size(), 20u);
  // A frame of 2 pixels holds no row: nothing, and no division by zero.
  c->Window(1).frame.bottom = c->Window(1).frame.top + 2;
  EXPECT_EQ(Draw(*c, 4).Not(kPaintBg).size(), 0u);
}

TEST_F(FxtSpecial, MarketProfileLettersInTheRows) {
  auto c = Chart();
  kvtest::Pic m = Draw(*c, 5);
  const window_record& w = c->Window(1);
  EXPECT_GT(CountColour(m, w.plot.left, w.frame.top, w.frame.right, w.frame.bottom, g_Colors[9]), 20);
}

TEST_F(FxtSpecial, DamagedBarsDrawEveryChartAndStyleInBoundedTime) {
  auto c = Chart();
  SetBar(*c, 3, 10.0f, 1e30f, -1e30f, 11.0f, -2000000000);
  SetBar(*c, 4, 10.0f, 3e9f, 1.0f, 2e9f, 2000000000);
  SetBar(*c, 5, 10.0f, 12.0f, 9.0f, 11.0f, -1999999999);
  Relayout(*c);
  for (int chart = 0; chart < 8; ++chart) Draw(*c, chart);
  for (int mode : {0, 2}) {
    c->m_barChartMode = mode;
    for (int style = 0; style <= 4; ++style) {
      kvtest::Pic m(kPaintBg);
      c->DrawBars(m.dc(), 0, 0, style, -1, 29, 18);
    }
  }
  c->m_barChartMode = 0;
  SUCCEED();
}

TEST_F(FxtSpecial, ThreeLineBreakAndTower) {
  auto c = Chart();
  SetBar(*c, 6, 10.0f, 12.0f, 9.0f, 11.5f);
  SetBar(*c, 7, 11.5f, 12.5f, 9.5f, 10.0f);
  Relayout(*c);
  kvtest::Pic m = Draw(*c, 6);
  EXPECT_EQ(m.at(X(*c, 6), Y(*c, 10.5)), kPaintUp);
  EXPECT_EQ(m.at(X(*c, 7), Y(*c, 10.5)), kPaintDown);
  kvtest::Pic t = Draw(*c, 7);
  EXPECT_EQ(CountColour(t, 0, 0, X(*c, 1) + 4, 499, 0x0000FF) + CountColour(t, 0, 0, X(*c, 1) + 4, 499, 0x008000), 0);
  EXPECT_GT(CountColour(t, 0, 0, 799, 499, 0x0000FF) + CountColour(t, 0, 0, 799, 499, 0x008000), 50);
  // Numbers outside 0..7 draw nothing.
  EXPECT_EQ(Draw(*c, 8).Not(kPaintBg).size(), 0u);
}

}  // namespace
