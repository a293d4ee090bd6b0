// The analysis chart's indicator curves: the painter choice table, the
// rotation of default colours, one paint check for every painter, and the
// text-mark file read within its length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/gbk.h"
#include "tests/units/fxt/paint_fixture.h"
#include "units/fxt/fxt_curves.h"
#include "units/fxt/fxt_unit.h"

namespace {

using kvtest::CountColour;
using kvtest::kPaintBg;
using kvtest::kPaintDown;
using kvtest::kPaintFlat;
using kvtest::kPaintUp;

TEST(FxtPainterChoice, FollowsTheStyleAndDrawingCodeTable) {
  struct row {
    int style, code;
    FxtPainter painter;
    bool rotates;
  };
  const row rows[] = {
      {0, 0, FXT_PAINT_LINE, true},          {0, 1, FXT_PAINT_CANDLES, false},
      {0, 2, FXT_PAINT_CONDITIONAL_BARS, false}, {0, 3, FXT_PAINT_ICONS, false},
      {0, 4, FXT_PAINT_TEXT_MARKS, false},   {0, 5, FXT_PAINT_BAND, false},
      {0, 6, FXT_PAINT_LINE, true},          {0, 77, FXT_PAINT_LINE, true},
      {1, 0, FXT_PAINT_VOLUME_STICKS, false}, {2, 0, FXT_PAINT_COLOR_STICKS, false},
      {3, 0, FXT_PAINT_NONE, false},         {4, 0, FXT_PAINT_STICKS, true},
      {5, 0, FXT_PAINT_LINE_STICKS, true},   {6, 0, FXT_PAINT_DOTS, true},
      {7, 0, FXT_PAINT_CROSSES, true},       {8, 0, FXT_PAINT_CIRCLES, false},
      {9, 0, FXT_PAINT_NONE, false},         {255, 0, FXT_PAINT_NONE, true},
      {-1, 0, FXT_PAINT_NONE, false},
  };
  for (const row& r : rows) {
    const fxt_painter_choice c = FxtChoosePainter(r.style, r.code);
    EXPECT_EQ(c.painter, r.painter) << r.style << "/" << r.code;
    EXPECT_EQ(c.rotates, r.rotates) << r.style << "/" << r.code;
  }
}

class FxtCurves : public kvtest::PaintChart {
protected:
  void TearDown() override {
    SetFxtTextMarkPath("");
    kvtest::PaintChart::TearDown();
  }
  // The chart with bars 10 (rising) and 11 (falling), both rising over bar 9.
  std::unique_ptr<CFxtUnit> Chart() {
    auto c = MakeChart(800, 500, 40);
    SetBar(*c, 9, 9.0f, 9.5f, 8.5f, 9.2f, 9000);
    SetBar(*c, 10, 10.0f, 12.0f, 9.0f, 11.5f, 12000);
    SetBar(*c, 11, 11.5f, 12.5f, 9.5f, 10.0f, 8000);
    Relayout(*c);
    return c;
  }
  kvtest::Pic Paint(CFxtUnit& c, int w) {
    kvtest::Pic m(kPaintBg);
    c.DrawWindow(m.dc(), w);
    return m;
  }
  static int Y(CFxtUnit& c, int w, double v) { return c.ValueToY(w, v, 0); }
};

TEST_F(FxtCurves, DefaultColoursRotateAndNodrawOnlyStepsOn) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "ROT1", "A:CLOSE;B:CLOSE*1.02,NODRAW;D:CLOSE*0.98;E:CLOSE*0.96,CIRCLEDOT;F:CLOSE*0.94;"), 0);
  kvtest::Pic m = Paint(*c, 1);
  const int x = X(*c, 20);
  const float cl = Bar(*c, 20).close;
  EXPECT_EQ(m.at(x, Y(*c, 1, cl)), g_Colors[12]);
  EXPECT_EQ(m.at(x, Y(*c, 1, cl * 0.98)), g_Colors[14]);   // B moved the rotation on
  EXPECT_EQ(m.at(x, Y(*c, 1, cl * 0.96)), g_Colors[15]);   // circles of width 1: one pixel
  EXPECT_EQ(m.at(x, Y(*c, 1, cl * 0.94)), g_Colors[15]);   // circles do not move it
}

TEST_F(FxtCurves, LineOfWidthZeroDrawsNothing) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "THIN", "A:CLOSE,COLORRED,LINETHICK0;"), 0);
  kvtest::Pic m = Paint(*c, 1);
  const RECT p = c->Window(1).plot;
  EXPECT_EQ(CountColour(m, p.left, p.top, p.right - 1, p.bottom, 0x0000FF), 0);
}

TEST_F(FxtCurves, OwnColourOfAnOutput) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "OWN", "A:CLOSE,COLORRED;B:CLOSE*0.9;"), 0);
  kvtest::Pic m = Paint(*c, 1);
  EXPECT_EQ(m.at(X(*c, 20), Y(*c, 1, Bar(*c, 20).close)), 0x0000FFu);
  // The output with its own colour still moved the rotation on.
  EXPECT_EQ(m.at(X(*c, 20), Y(*c, 1, Bar(*c, 20).close * 0.9)), g_Colors[13]);
}

TEST_F(FxtCurves, SticksOfEveryKindStandOnTheZeroRow) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "STK", "V:VOL,VOLSTICK;S:VOL*0.9,STICK;"), 0);
  kvtest::Pic m = Paint(*c, 1);
  const int y0 = Y(*c, 1, 0.0);
  const int d = (int)(c->m_barBody / 2);
  // Volume sticks: rising bar hollow in the up colour, falling bar filled in the down-bar colour.
  const int yv10 = Y(*c, 1, 12000), yv11 = Y(*c, 1, 8000);
  EXPECT_EQ(m.at(X(*c, 10) - d, (yv10 + y0) / 2), kPaintUp);
  EXPECT_EQ(m.at(X(*c, 11) + d - 1, (yv11 + y0) / 2), kPaintDown);
  // Plain sticks in the rotation colour (the volume sticks did not move it).
  const int ys = Y(*c, 1, Bar(*c, 20).volume * 0.9);
  EXPECT_EQ(m.at(X(*c, 20), ys + 1), g_Colors[12]);
  // Colour sticks around zero: up above, down-bar colour below.
  auto e = Chart();
  ASSERT_GE(AddFormula(*e, 1, "CSTK", "M:CLOSE-OPEN,COLORSTICK;"), 0);
  kvtest::Pic n = Paint(*e, 1);
  const int z = Y(*e, 1, 0.0);
  EXPECT_EQ(n.at(X(*e, 10), z - 1), kPaintUp);
  EXPECT_EQ(n.at(X(*e, 11), z + 1), kPaintDown);
}

TEST_F(FxtCurves, LineSticksDotsCrossesAndCircles) {
  auto c = Chart();
  ASSERT_GE(c->m_barBody + c->m_barGap, 10);
  ASSERT_GE(AddFormula(*c, 1, "MARKS",
                       "A:CLOSE*0.5,LINESTICK;B:CLOSE,POINTDOT;D:CLOSE*1.2,CROSSDOT;E:CLOSE*1.4,CIRCLEDOT,COLORRED,LINETHICK6;"),
            0);
  kvtest::Pic m = Paint(*c, 1);
  const int x = X(*c, 20);
  const float cl = Bar(*c, 20).close;
  const int y0 = Y(*c, 1, 0.0);
  EXPECT_EQ(m.at(x, Y(*c, 1, cl * 0.5) + 2), g_Colors[12]);   // the stick under the line
  (void)y0;
  EXPECT_EQ(m.at(x + 2, Y(*c, 1, cl)), g_Colors[13]);                // a dot of radius 3
  const int yd = Y(*c, 1, cl * 1.2);
  EXPECT_EQ(m.at(x - 3, yd - 3), g_Colors[14]);                      // a cross of half size 3
  EXPECT_EQ(m.at(x, yd - 3), kPaintBg);
  const int ye = Y(*c, 1, cl * 1.4);
  EXPECT_EQ(m.at(x - 2, ye), 0x0000FFu);                             // a disc of the output's width
  EXPECT_EQ(m.at(x, ye - 5), kPaintBg);
}

TEST_F(FxtCurves, FormulaCandlesAndStickLines) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "DK", "DRAWKLINE(HIGH,OPEN,LOW,CLOSE);STICKLINE(CLOSE>OPEN,CLOSE,OPEN,0,0),COLORRED;"), 0);
  kvtest::Pic m = Paint(*c, 1);
  const int mid = (Y(*c, 1, 11.5) + Y(*c, 1, 10.0)) / 2;
  // The falling candle: a body in the down-bar colour.
  EXPECT_EQ(m.at(X(*c, 11) - 1, mid), kPaintDown);
  // The rising one is hollow; the stick line of width factor 0 is its centre line in red.
  EXPECT_EQ(m.at(X(*c, 10), mid), 0x0000FFu);
  EXPECT_EQ(m.at(X(*c, 10) - 2, mid), kPaintBg);
  EXPECT_NE(m.at(X(*c, 11), mid), 0x0000FFu);
  // Width factor -1 with width 2: half the output width times the bar width.
  auto d = Chart();
  ASSERT_GE(AddFormula(*d, 1, "SL", "STICKLINE(CLOSE>OPEN,CLOSE,OPEN,-1,0),COLORRED,LINETHICK2;"), 0);
  kvtest::Pic n = Paint(*d, 1);
  const int h = (int)(2 * d->m_barBody * 0.5);
  const int mid2 = (Y(*d, 1, 11.5) + Y(*d, 1, 10.0)) / 2;
  EXPECT_EQ(n.at(X(*d, 10) + h, mid2), 0x0000FFu);
  EXPECT_EQ(n.at(X(*d, 10) + h + 2, mid2), kPaintBg);
}

TEST_F(FxtCurves, AbsurdFormulaValuesStayInsideThePicture) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "WILD",
                       "STICKLINE(1,C,O,1E30,0);DRAWICON(1,C,1E20);DRAWTEXT(1,C,1E20);DRAWBAND(C,1E30,O,-5);"
                       "A:C*1E30,CIRCLEDOT,LINETHICK9;"),
            0);
  kvtest::Pic m = Paint(*c, 1);
  ASSERT_GE(AddFormula(*c, 1, "WILDP", "Y:C;X:IF(BARPOS=5,1E30,V);", ZELTAR_FLAG_TRAJECTORY), 0);
  kvtest::Pic n = Paint(*c, 1);
  SUCCEED();
}

TEST_F(FxtCurves, IconsWhereTheConditionHolds) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "ICO", "DRAWICON(CLOSE>OPEN,HIGH,1);"), 0);
  kvtest::Pic m = Paint(*c, 1);
  const int x = X(*c, 10), y = Y(*c, 1, 12.0);
  EXPECT_GT(CountColour(m, x - 7, y - 9, x + 8, y + 6, 0x0000FF), 20);   // icon 821
  EXPECT_EQ(CountColour(m, X(*c, 11) - 7, 0, X(*c, 11) + 8, 499, 0x0000FF), 0);
  // Number 28 names icon 820, which does not exist: nothing at all.
  auto d = Chart();
  ASSERT_GE(AddFormula(*d, 1, "ICO2", "DRAWICON(1,HIGH,28);"), 0);
  kvtest::Pic n = Paint(*d, 1);
  const RECT p = d->Window(1).frame;
  EXPECT_EQ(CountColour(n, p.left + 1, p.top + 20, p.right - 1, p.bottom - 1, kPaintBg),
            (p.right - p.left - 1) * (p.bottom - p.top - 20));
}

TEST_F(FxtCurves, TextMarksReadTheirRecordWithinTheFile) {
  // One file per process: test runs in parallel must not share it.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("fxt_pritext_test_" + std::to_string(::getpid()) + ".dat")).string();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    char rec[64] = {};
    std::snprintf(rec, sizeof rec, "WWWWWW");
    f.write(rec, 64);
    std::memset(rec, 'M', 64);   // no NUL inside: the 64th byte ends it
    f.write(rec, 40);             // a short last record
  }
  SetFxtTextMarkPath(path);
  CTextMarkFile file(path);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Read(0), "WWWWWW");
  EXPECT_EQ(file.Read(1), std::string(40, 'M'));
  EXPECT_EQ(file.Read(2), "");
  EXPECT_EQ(file.Read(-1), "");
  EXPECT_EQ(file.Read(1LL << 40), "");
  EXPECT_FALSE(CTextMarkFile(path + ".none").IsOpen());

  struct text_case {
    const char* name;
    const char* record;
    bool text;
  };
  const text_case cases[] = {{"TM0", "0", true}, {"TM9", "9", false}, {"TMN", "-3", false}, {"TMH", "99999999999", false}};
  for (const text_case& t : cases) {
    auto c = Chart();
    ASSERT_GE(AddFormula(*c, 1, t.name, std::string("DRAWTEXT(CLOSE>OPEN,HIGH,") + t.record + ");"), 0);
    kvtest::Pic m = Paint(*c, 1);
    const int x = X(*c, 10), y = Y(*c, 1, 12.0);
    EXPECT_EQ(m.at(x, y - 1) == g_Colors[18] || m.at(x, y) == g_Colors[18], true) << t.name;   // the dot
    const int ink = CountColour(m, x + 1, y - 8, x + 60, y + 6, kPaintFlat);
    if (t.text) EXPECT_GT(ink, 10) << t.name;
    else EXPECT_EQ(ink, 0) << t.name;
  }
  // Without the file nothing is drawn, not even the dots.
  SetFxtTextMarkPath(path + ".none");
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "TMX", "DRAWTEXT(CLOSE>OPEN,HIGH,0);"), 0);
  kvtest::Pic m = Paint(*c, 1);
  EXPECT_EQ(CountColour(m, 0, 0, 799, 499, g_Colors[18]), 0);
  std::filesystem::remove(path);
}

TEST_F(FxtCurves, BandFillsBetweenTheTwoSeries) {
  auto c = Chart();
  SetBar(*c, 12, 10.0f, 11.0f, 9.5f, 10.8f);
  SetBar(*c, 13, 10.2f, 11.2f, 9.8f, 11.0f);
  Relayout(*c);
  ASSERT_GE(AddFormula(*c, 1, "BAND", "DRAWBAND(CLOSE,COLORRED,OPEN,COLORGREEN);"), 0);
  kvtest::Pic m = Paint(*c, 1);
  // Closes above opens at bars 12 and 13: colour 1 between them.
  const int xm = (X(*c, 12) + X(*c, 13)) / 2;
  const int ym = (Y(*c, 1, 10.9) + Y(*c, 1, 10.1)) / 2;
  EXPECT_EQ(m.at(xm, ym), 0x0000FFu);
  // Bars 10 (close over open) and 11 (under): the series cross, the second triangle green.
  const int x11 = X(*c, 11) - 1;
  EXPECT_EQ(m.at(x11, (Y(*c, 1, 11.5) + Y(*c, 1, 10.0)) / 2), 0x00FF00u);
}

TEST_F(FxtCurves, PriceDotsAgainstTheClose) {
  auto c = Chart();
  const long sar = g_CalcInterface->GetIndexNo(0, "SAR");
  ASSERT_GE(sar, 0);
  c->SetWindowFormula(0, (int)sar, FXT_KIND_INDEX, 1);
  Relayout(*c);
  formula_instance* f = nullptr;
  int slot = -1;
  for (int s = 0; s < c->Window(0).slotCount; ++s)
    if (std::strcmp(c->Window(0).slot[s]->name, "SAR") == 0) {
      f = c->Window(0).slot[s];
      slot = s;
    }
  ASSERT_TRUE(f);
  kvtest::MemDC m(800, 500, kPaintBg);
  c->DrawPriceDots(&m.dc, 0, slot);
  int below = 0, above = 0;
  for (int k = 0; k < 30; ++k) {
    const float v = f->outputs[0][c->m_firstShown + k];
    if (IsZeltarMissing(v)) continue;
    const COLORREF got = m.at(X(*c, k), c->ValueToY(0, v, 0));
    if (v - Bar(*c, k).close < 0.0001f) below += got == kPaintUp;
    else above += got == g_Colors[6];
  }
  EXPECT_GT(below + above, 10);
}

TEST_F(FxtCurves, TrajectoryPathAndItsEndTicks) {
  auto c = Chart();
  const long pucu = g_CalcInterface->GetIndexNo(0, "PUCU");   // the built-in price-volume trajectory
  ASSERT_GE(pucu, 0);
  const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, pucu);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->flags & ZELTAR_FLAG_TRAJECTORY, ZELTAR_FLAG_TRAJECTORY);
  c->SetWindowFormula(1, (int)pucu, FXT_KIND_INDEX, 1);
  Relayout(*c);
  kvtest::Pic m = Paint(*c, 1);
  const COLORREF colours[] = {0x54FCFC, 0xA8A800, 0xA80000, 0x0000A8, 0xC0C0C0};
  int ink = 0;
  for (COLORREF col : colours) ink += CountColour(m, 0, 0, 799, 499, col);
  EXPECT_GT(ink, 50);
  // Every x lies inside the plot: the largest X value at the left edge, the smallest at the right.
  const RECT p = c->Window(1).plot;
  for (COLORREF col : colours) {
    EXPECT_EQ(CountColour(m, 0, 0, p.left - 12, 499, col), 0);
    EXPECT_EQ(CountColour(m, p.right + 1, 0, 799, 499, col), 0);
  }
}

TEST_F(FxtCurves, TrajectoryWithOneXRunsDownThePlotsRightEdge) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "PUCUX", "Y:CLOSE;X:CLOSE*0+7;", ZELTAR_FLAG_TRAJECTORY), 0);
  kvtest::Pic m(kPaintBg);   // unclipped: the path lies on the plot's right edge
  c->DrawTrajectory(m.dc(), 1, 0);
  const RECT p = c->Window(1).plot;
  // Up and down moves with x staying: 0xA8A800 and 0xC0C0C0, all on the plot's right edge.
  const int on = CountColour(m, p.right, 0, p.right, 499, 0xA8A800) + CountColour(m, p.right, 0, p.right, 499, 0xC0C0C0);
  EXPECT_GT(on, 20);
  EXPECT_EQ(CountColour(m, 0, 0, p.right - 1, 499, 0xC0C0C0), 0);
}

TEST_F(FxtCurves, SmallVolumeOnTheBaseLineStaysVisible) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "VSMALL",
                       "V:IF(BARPOS=TOTALBARSCOUNT-3,0.2,IF(BARPOS=TOTALBARSCOUNT-2,0.05,VOL)),VOLSTICK;"),
            0);
  kvtest::Pic m = Paint(*c, 1);
  const int y0 = Y(*c, 1, 0.0);
  const int last = c->m_lastShown - c->m_firstShown;
  ASSERT_EQ(Y(*c, 1, 0.2), y0);
  const int d = (int)(c->m_barBody / 2);
  const int x2 = X(*c, last - 3), x1 = X(*c, last - 2);   // BARPOS counts from 1
  // 0.2: from the base line to one pixel below it.
  EXPECT_NE(m.at(x2 - d, y0 + 1), kPaintBg);
  // 0.05: no height, only the base line's row.
  EXPECT_NE(m.at(x1 - d, y0), kPaintBg);
  EXPECT_EQ(m.at(x1 - d, y0 + 1), kPaintBg);
  EXPECT_EQ(m.at(x1 - d, y0 - 1), kPaintBg);
}

TEST_F(FxtCurves, TradingSystemSignalsUnderTheLowAndOverTheHigh) {
  auto c = Chart();
  ASSERT_TRUE(AddMainFormula(*c, ZELTAR_GROUP_SYSTEM, FXT_KIND_SYSTEM, "TESTSYS", "ENTERLONG:CLOSE>OPEN;EXITLONG:CLOSE<OPEN;"));
  kvtest::Pic m = Paint(*c, 0);
  const int yl = c->ValueToY(0, 9.0, 0), yh = c->ValueToY(0, 12.5, 0);
  EXPECT_EQ(m.at(X(*c, 10), yl + 2 + 20), 0x0000FFu);   // the buy arrow below bar 10's low
  // The sell arrow above bar 11's high (its tip 3 pixels over the high).
  EXPECT_GT(CountColour(m, X(*c, 11) - 2, std::max(0, yh - 34), X(*c, 11) + 2, yh - 3, 0x00C000), 3);
  EXPECT_EQ(CountColour(m, X(*c, 11) - 2, yh - 2, X(*c, 11) + 2, yh + 4, 0x00C000), 0);
  // With a security overlaid the signals are not drawn.
  c->m_overlayCount = 1;
  kvtest::Pic n2 = Paint(*c, 0);
  EXPECT_EQ(CountColour(n2, 0, 0, 799, 499, 0x00C000), 0);
  c->m_overlayCount = 0;
}

TEST_F(FxtCurves, SelectedCurveGetsMarks) {
  auto c = Chart();
  ASSERT_GE(AddFormula(*c, 1, "SELL", "A:CLOSE;"), 0);
  c->m_selection = fxt_selection{1, 1, 0, 0, 0, 0};
  kvtest::Pic m = Paint(*c, 1);
  EXPECT_EQ(c->m_selection.marksDrawn, 1);
  const int x = X(*c, 0), y = Y(*c, 1, Bar(*c, 0).close);
  EXPECT_EQ(m.at(x - 2, y - 2), kPaintFlat);
}

}  // namespace
