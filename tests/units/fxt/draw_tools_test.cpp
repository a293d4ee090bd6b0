// The figures of the drawing tools: hit tests of every tool as a table,
// the line extension, and painted pixels of a few figures (normal, the
// exclusive-or band erasing itself, labels kept out of the pane's top).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "units/fxt/tools/draw_tools.h"

namespace {

// Pane (0, 0, 400, 300) with the chart's origin at (10, 20): the window
// pane is (10, 20, 410, 320).
constexpr RECT kPane{0, 0, 400, 300};
// Points, hit positions and pixels are all in window coordinates. Only the bar offsets count from
// the chart's origin, so a bar at offset 370 is at window x 380.
constexpr int kDx = 10, kDy = 20;

// One row of the hit table. In want, 0, 1 or 2 is the index of the anchor that was hit, 10 means
// the figure's body and 20 means a miss.
struct HitCase {
  const char* what;
  int tool;
  int period;
  // May hold more entries than n. Some tools read further slots for derived data, such as bar
  // numbers or the ends of the regression lines.
  std::vector<POINT> pts;
  // The number of anchors counted as placed. A figure with too few of them is never hit in these
  // rows: the segment with one point and the channel with two both give 20.
  int n;
  int x, y;
  int want;
};

// Makes a record with every byte zero except the fields set here, so own_style is off and no
// colour is chosen. The 40 by 12 text extent gives the text rows a box to hit without painting
// first.
draw_line_record Line(int tool, int period) {
  draw_line_record r;
  std::memset(&r, 0, sizeof r);
  r.tool = tool;
  r.period = (int16_t)period;
  r.text_width = 40;
  r.text_height = 12;
  return r;
}

// Forty bars, 10 pixels apart, as offsets from the chart's origin. Bar i is at window x 10 * i +
// kDx, so bar 5 is at 60 and the last one, bar 39, at 400.
std::vector<int> BarOffsets() {
  std::vector<int> v;
  for (int i = 0; i < 40; ++i) v.push_back(10 * i);
  return v;
}

TEST(DrawToolHit, EveryTool) {
  // A level segment makes the tolerance easy to read: 4 pixels off still hits the body, 5 pixels
  // misses. An anchor takes precedence over the line through it, so (203, 102) gives 1 and not 10.
  const std::vector<POINT> seg{{100, 100}, {200, 100}};
  // Two anchors, then the end points of three lines: the regression line from (100, 150) to (200,
  // 130), the upper band and the lower band. At x 150 the line is at y 140 and the upper band at
  // 110. The handles sit on the ends of the regression line, not on the first two points. The line
  // falls by 0.2 per pixel, so at x 260 it would be at 118, which hits only when the tool extends
  // it.
  const std::vector<POINT> reg{{100, 0}, {200, 0}, {100, 150}, {200, 130}, {100, 120}, {200, 100}, {100, 180}, {200, 160}};
  // The third point is 40 below the main line at y 100, so the parallel runs at 140 and the
  // mirrored line at 60. Tool 4125 has the parallel without the mirror.
  const std::vector<POINT> chan{{100, 100}, {200, 100}, {150, 140}};
  // Levels count upwards from the first point's y, with the 100 pixels between the points as 100%.
  // So 50% is at 300 - 50 = 250, 261.8% at 300 - 261.8, about 38, and 62.5% at about 238. The
  // anchors are hit at the pane's middle x, (10 + 410) / 2 = 210, not at the points' own x.
  const std::vector<POINT> golden{{100, 300}, {100, 200}};
  // The last two entries span y 200 to 300, which puts 50% at 250. The first point also lies at
  // that height, yet a hit on it gives 10 because this tool reports no anchors.
  const std::vector<POINT> goldPrice{{100, 250}, {150, 200}, {150, 200}, {150, 300}};
  // The first leg rises 100 pixels, from 250 to 150. Measured up from the third point at 200, the
  // same distance gives the top level at 100. The leg itself can be hit as well: halfway along, at
  // x 125, it is at y 200.
  const std::vector<POINT> goldTarget{{100, 250}, {150, 150}, {200, 200}};
  // Slots 2 and 3 hold the bar numbers of the anchors at x 60 and 90. The step is 8 - 5 = 3 bars,
  // so the next line is at bar 11, window x 120. The anchors are hit at the pane's middle height,
  // (20 + 320) / 2 = 170. Two equal bars leave a step of zero, and nothing is hit.
  const std::vector<POINT> cycle{{60, 0}, {90, 0}, {5, 0}, {8, 0}};
  // For the arc, the first point is the centre and the distances to the second are the half axes,
  // 100 and 80. At x 150 the curve is 80 * sqrt(1 - 0.25), about 69, above the centre, so y 131
  // hits and its mirror image at 269 does not. The second speed ray has two thirds of the first
  // one's slope: 200 to the right it has dropped 80 instead of 120. Gann 8:1 goes 8 right for 1
  // down, so 160 right is 20 down.
  const HitCase cases[] = {
      {"segment body", 4106, 4, seg, 2, 150, 104, 10},
      {"segment 5 px off", 4106, 4, seg, 2, 150, 105, 20},
      {"segment anchor 2", 4106, 4, seg, 2, 203, 102, 1},
      {"segment anchor 1", 4106, 4, seg, 2, 98, 101, 0},
      {"segment beyond its end", 4106, 4, seg, 2, 250, 100, 20},
      {"segment with one point", 4106, 4, seg, 1, 150, 100, 20},
      {"arrow body", 4129, 4, seg, 2, 150, 104, 10},
      {"line beyond the points", 4107, 4, {{100, 100}, {200, 150}}, 2, 300, 200, 10},
      {"line missed", 4107, 4, {{100, 100}, {200, 150}}, 2, 300, 100, 20},
      {"upright line on its x", 4107, 4, {{100, 50}, {100, 150}}, 2, 100, 300, 10},
      {"upright line beside it", 4107, 4, {{100, 50}, {100, 150}}, 2, 101, 300, 20},
      {"ray ahead", 4130, 4, seg, 2, 300, 100, 10},
      {"ray behind its start", 4130, 4, seg, 2, 50, 100, 20},
      {"ray anchor 2", 4130, 4, seg, 2, 200, 100, 1},
      {"rectangle top side", 4119, 4, {{100, 100}, {200, 200}}, 2, 150, 102, 10},
      {"rectangle inside", 4119, 4, {{100, 100}, {200, 200}}, 2, 150, 150, 20},
      {"rectangle right side", 4119, 4, {{100, 100}, {200, 200}}, 2, 202, 150, 10},
      {"rectangle corner", 4119, 4, {{100, 100}, {200, 200}}, 2, 100, 100, 0},
      {"channel main line", 4124, 4, chan, 3, 300, 101, 10},
      {"channel parallel", 4124, 4, chan, 3, 50, 140, 10},
      {"channel mirrored", 4124, 4, chan, 3, 350, 60, 10},
      {"channel between", 4124, 4, chan, 3, 300, 120, 20},
      {"channel anchor 3", 4124, 4, chan, 3, 150, 140, 2},
      {"channel of two points", 4124, 4, chan, 2, 50, 140, 20},
      {"parallel line", 4125, 4, chan, 3, 50, 140, 10},
      {"parallel has no mirror", 4125, 4, chan, 3, 350, 60, 20},
      {"speed first ray", 4116, 4, {{100, 100}, {200, 160}}, 2, 300, 220, 10},
      {"speed second ray", 4116, 4, {{100, 100}, {200, 160}}, 2, 300, 180, 10},
      {"speed left of start", 4116, 4, {{100, 100}, {200, 160}}, 2, 50, 100, 20},
      {"speed far side", 4116, 4, {{100, 100}, {200, 160}}, 2, 150, 80, 20},
      {"speed reversed", 4116, 4, {{200, 100}, {100, 160}}, 2, 150, 130, 20},
      {"gann 1:1", 4117, 4, {{100, 100}, {180, 180}}, 2, 250, 250, 10},
      {"gann level line", 4117, 4, {{100, 100}, {180, 180}}, 2, 300, 100, 10},
      {"gann upright line", 4117, 4, {{100, 100}, {180, 180}}, 2, 100, 250, 10},
      {"gann 8:1", 4117, 4, {{100, 100}, {180, 180}}, 2, 260, 120, 10},
      {"gann far side", 4117, 4, {{100, 100}, {180, 180}}, 2, 150, 80, 20},
      {"gann left", 4117, 4, {{100, 100}, {180, 180}}, 2, 90, 150, 20},
      {"gann reversed", 4117, 4, {{180, 100}, {100, 180}}, 2, 180, 100, 20},
      {"arc on its curve", 4120, 4, {{200, 200}, {100, 120}}, 2, 150, 131, 10},
      {"arc anchor 2", 4120, 4, {{200, 200}, {100, 120}}, 2, 101, 121, 1},
      {"arc other half", 4120, 4, {{200, 200}, {100, 120}}, 2, 150, 269, 20},
      {"arc inside", 4120, 4, {{200, 200}, {100, 120}}, 2, 150, 160, 20},
      {"arc outside the pane", 4120, 4, {{200, 200}, {100, 120}}, 2, 5, 200, 20},
      {"golden 50%", 4108, 4, golden, 2, 50, 250, 10},
      {"golden 261.8%", 4108, 4, golden, 2, 50, 38, 10},
      {"golden below", 4108, 4, golden, 2, 50, 318, 20},
      {"golden anchor 1 at the middle", 4108, 4, golden, 2, 210, 300, 0},
      {"golden anchor 2 at the middle", 4108, 4, golden, 2, 210, 200, 1},
      {"percent 100%", 4109, 4, golden, 2, 50, 202, 10},
      {"percent gap", 4109, 4, golden, 2, 50, 230, 20},
      {"band gap", 4110, 4, golden, 2, 50, 231, 20},
      {"band 62.5%", 4110, 4, golden, 2, 50, 238, 10},
      {"gold price 50%", 4127, 4, goldPrice, 2, 50, 250, 10},
      {"gold price gap", 4127, 4, goldPrice, 2, 50, 226, 20},
      {"gold price has no anchor hits", 4127, 4, goldPrice, 2, 100, 250, 10},
      {"gold target top level", 4128, 4, goldTarget, 3, 50, 100, 10},
      {"gold target leg", 4128, 4, goldTarget, 3, 125, 200, 10},
      {"gold target anchor 3", 4128, 4, goldTarget, 3, 200, 200, 2},
      {"gold target gap", 4128, 4, goldTarget, 3, 50, 230, 20},
      {"gold target of two points", 4128, 4, goldTarget, 2, 50, 100, 20},
      {"cycle line", 4114, 4, cycle, 2, 120, 50, 10},
      {"cycle gap", 4114, 4, cycle, 2, 105, 50, 20},
      {"cycle anchor 1", 4114, 4, cycle, 2, 60, 170, 0},
      {"cycle anchor 2", 4114, 4, cycle, 2, 90, 170, 1},
      {"cycle of one bar", 4114, 4, {{60, 0}, {60, 0}, {5, 0}, {5, 0}}, 2, 60, 50, 20},
      {"fibonacci 4th line", 4115, 4, {{310, 0}, {310, 0}, {30, 0}}, 2, 350, 50, 10},
      {"fibonacci gap", 4115, 4, {{310, 0}, {310, 0}, {30, 0}}, 2, 360, 50, 20},
      {"fibonacci past the bars", 4115, 4, {{310, 0}, {310, 0}, {30, 0}}, 2, 400, 50, 20},
      {"gann time line", 4121, 4, {{30, 0}, {30, 0}, {2, 0}}, 2, 70, 50, 10},
      {"gann time start", 4121, 4, {{30, 0}, {30, 0}, {2, 0}}, 2, 30, 170, 10},
      {"gann time gap", 4121, 4, {{30, 0}, {30, 0}, {2, 0}}, 2, 50, 50, 20},
      {"intraday cycle", 4114, 100, {{0, 0}, {0, 0}, {10, 0}, {40, 0}}, 2, 127, 50, 10},
      {"intraday cycle gap", 4114, 100, {{0, 0}, {0, 0}, {10, 0}, {40, 0}}, 2, 100, 50, 20},
      {"regression band upper", 4111, 4, reg, 2, 150, 110, 10},
      {"regression band line", 4111, 4, reg, 2, 150, 140, 10},
      {"regression band below", 4111, 4, reg, 2, 150, 200, 20},
      {"regression left handle", 4111, 4, reg, 2, 100, 150, 0},
      {"regression right handle", 4111, 4, reg, 2, 200, 130, 1},
      {"regression band right of it", 4111, 4, reg, 2, 260, 118, 20},
      {"extended band right of it", 4112, 4, reg, 2, 260, 118, 10},
      {"regression line has no bands", 4113, 4, reg, 2, 150, 110, 20},
      {"regression line", 4113, 4, reg, 2, 150, 140, 10},
      {"text inside", 4118, 4, {{100, 100}}, 1, 120, 105, 10},
      {"text margin", 4118, 4, {{100, 100}}, 1, 96, 96, 10},
      {"text right of it", 4118, 4, {{100, 100}}, 1, 150, 105, 20},
      {"rise mark", 4122, 4, {{100, 100}, {100, 100}}, 2, 100, 108, 10},
      {"rise mark below", 4122, 4, {{100, 100}, {100, 100}}, 2, 100, 120, 20},
      {"fall mark", 4123, 4, {{100, 100}, {100, 100}}, 2, 100, 92, 10},
      {"delete command", 4126, 4, seg, 2, 150, 100, 20},
      {"unknown tool", 4131, 4, seg, 2, 150, 100, 20},
  };
  // extra keeps a bare pointer into this vector, so the vector must outlive the loop and must not
  // grow once the pointer is taken.
  std::vector<int> bars = BarOffsets();
  draw_tool_extra extra;
  extra.barX = bars.data();
  extra.barCount = (int)bars.size();
  for (const HitCase& c : cases) {
    draw_line_record r = Line(c.tool, c.period);
    // Always eight slots, the size of the longest row, with zeros after the row's own points. Only
    // c.n tells HitTest how many anchors count.
    POINT pts[8] = {};
    for (std::size_t i = 0; i < c.pts.size() && i < 8; ++i) pts[i] = c.pts[i];
    // Rows with period 100 get no bar positions: their lines are placed by IntradayStepX. Steps 10
    // and 40 are 30 apart, so the next is 70, at x 127. Both branches yield a temporary, which the
    // const reference keeps alive until the end of the loop body.
    const draw_tool_extra& e = c.period == 100 ? draw_tool_extra{} : extra;
    int got = g_DrawLineStore.HitTest(&r, pts, c.n, c.x, c.y, kPane, kDx, kDy, e);
    EXPECT_EQ(got, c.want) << c.what;
    // A result below 10 is used as a point index, so it has to stay under the number of points the
    // tool has.
    if (got < 10) { EXPECT_LT(got, CDrawLineStore::GetToolPointCount(c.tool)) << c.what; }
  }
}

TEST(DrawToolGeometry, ExtendLine) {
  int x1 = 100, y1 = 100, x2 = 200, y2 = 150;
  // The end points are changed in place, which is why they are set again before most calls. Mode 1
  // moves only the second end: the slope is 0.5, so at x 400 y is 100 + 150 = 250.
  ASSERT_TRUE(ExtendLine(x1, y1, x2, y2, 1, 0, 0, 400, 300));
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(x2, 400);
  EXPECT_EQ(y2, 250);
  x1 = 100, y1 = 100, x2 = 200, y2 = 150;
  // Mode 2 moves both ends to the pane's edges. Going back 100 pixels to x 0 takes 50 off y.
  ASSERT_TRUE(ExtendLine(x1, y1, x2, y2, 2, 0, 0, 400, 300));
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 50);
  EXPECT_EQ(x2, 400);
  x1 = 200, y1 = 100, x2 = 100, y2 = 130;   // leftwards
  ExtendLine(x1, y1, x2, y2, 1, 0, 0, 400, 300);
  EXPECT_EQ(x2, 0);
  EXPECT_EQ(y2, 160);
  x1 = 100, y1 = 100, x2 = 100, y2 = 50;   // upright, upwards
  ExtendLine(x1, y1, x2, y2, 1, 0, 0, 400, 300);
  EXPECT_EQ(y2, 0);
  // Runs on the line the last call left, which points upwards. With both ends extended, an upright
  // line comes back top first, whatever its direction was.
  ExtendLine(x1, y1, x2, y2, 2, 0, 0, 400, 300);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 300);
  EXPECT_FALSE(ExtendLine(x1, y1, x2, y2, 3, 0, 0, 400, 300));
  EXPECT_EQ(IntradayStepX(0, 10, 410), 10);
  // The day's 240 steps are spread over the pane's width from 10 to 410. Step 70 falls at 10 + 70
  // * 400 / 240 = 126.67, which becomes 127.
  EXPECT_EQ(IntradayStepX(240, 10, 410), 410);
  EXPECT_EQ(IntradayStepX(70, 10, 410), 127);
  EXPECT_EQ(DrawTextFontHeight(0), -14);
  EXPECT_EQ(DrawTextFontHeight(8), -14);
  // 50 is still given a height of its own, while 51 gets the same -14 as 0. A negative height asks
  // GDI for the character height rather than the cell height.
  EXPECT_EQ(DrawTextFontHeight(50), -56);
  EXPECT_EQ(DrawTextFontHeight(51), -14);
}

// Sets known scheme colours on the shared drawing kit, so the tests can compare exact pixels.
// Entry 11 turns up as the default line colour and entry 9 as the default text colour.
class DrawToolPaint : public ::testing::Test {
protected:
  void SetUp() override {
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[9] = RGB(200, 200, 200);
    g_Colors[10] = RGB(0, 0, 255);
    g_Colors[11] = RGB(255, 255, 0);
    g_DrawKit.RebuildSchemeObjects();
  }
  // Takes at most eight points and pads the rest with zeros. The record is passed by reference
  // because painting can write to it, as the text note test checks. A dragging value of 1 selects
  // the exclusive-or band.
  void Paint(kvtest::MemDC& m, draw_line_record& r, std::vector<POINT> pts, int n, int dragging = 0,
             const draw_tool_extra& extra = {}) {
    POINT p[8] = {};
    for (std::size_t i = 0; i < pts.size(); ++i) p[i] = pts[i];
    g_DrawLineStore.PaintLine(&m.dc, &r, p, n, kPane, kDx, kDy, dragging, 0, extra);
  }
};

TEST_F(DrawToolPaint, SegmentInTheSchemeColourOrItsOwn) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4106, 4);
  Paint(m, r, {{100, 100}, {200, 100}}, 2);
  EXPECT_EQ(m.at(150, 100), RGB(255, 255, 0));
  EXPECT_EQ(m.at(150, 102), RGB(0, 0, 0));
  // With own_style set, the record's colour replaces the scheme's. The second segment is at y 200,
  // clear of the first one's pixels.
  r.own_style = 1;
  r.colour = RGB(255, 0, 0);
  Paint(m, r, {{100, 200}, {200, 200}}, 2);
  EXPECT_EQ(m.at(150, 200), RGB(255, 0, 0));
}

TEST_F(DrawToolPaint, BandErasesItself) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4107, 4);
  Paint(m, r, {{100, 100}, {200, 150}}, 2, 1);
  // Without this check, a paint that draws nothing at all would also pass the final test for an
  // empty surface.
  EXPECT_FALSE(m.Not(RGB(0, 0, 0)).empty());
  EXPECT_NE(m.at(300, 200), RGB(0, 0, 0));   // extended beyond the points
  Paint(m, r, {{100, 100}, {200, 150}}, 2, 1);
  EXPECT_TRUE(m.Not(RGB(0, 0, 0)).empty());
}

TEST_F(DrawToolPaint, UprightLineFromTopToBottom) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4107, 4);
  Paint(m, r, {{100, 100}, {100, 150}}, 2);
  EXPECT_NE(m.at(100, 21), RGB(0, 0, 0));
  EXPECT_NE(m.at(100, 318), RGB(0, 0, 0));
  EXPECT_EQ(m.at(100, 10), RGB(0, 0, 0));   // clipped to the pane
}

TEST_F(DrawToolPaint, FansNeedTheSecondPointToTheRight) {
  for (int tool : {4116, 4117}) {
    kvtest::MemDC m(420, 330, RGB(0, 0, 0));
    draw_line_record r = Line(tool, 4);
    // The leftward fan goes first, while the surface is still black, so a single pixel from it
    // would show. The rightward one then proves that the tool does paint.
    Paint(m, r, {{200, 100}, {100, 160}}, 2);
    EXPECT_TRUE(m.Not(RGB(0, 0, 0)).empty()) << tool;
    Paint(m, r, {{100, 100}, {200, 160}}, 2);
    EXPECT_FALSE(m.Not(RGB(0, 0, 0)).empty()) << tool;
  }
}

TEST_F(DrawToolPaint, GoldenLevelsAndTheirLabels) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4108, 4);
  draw_tool_extra e;
  e.values[0] = 10;
  e.values[1] = 20;
  Paint(m, r, {{100, 300}, {100, 200}}, 2, 0, e);
  // x 300 is far from both points, which are at x 100, so this also shows that a level runs across
  // the pane.
  EXPECT_EQ(m.at(300, 250), RGB(255, 255, 0));   // 50%
  // The 261.8% level at y 38 lies in the pane's top 20 pixels: no label above it.
  int labelled = 0;
  // These are the 14 rows directly above the level, where its label would stand.
  for (int y = 24; y < 38; ++y)
    for (int x = 10; x < 60; ++x)
      if (m.at(x, y) != RGB(0, 0, 0)) ++labelled;
  EXPECT_EQ(labelled, 0);
  // The 50% level has its label above it.
  int label50 = 0;
  for (int y = 236; y < 250; ++y)
    for (int x = 10; x < 60; ++x)
      if (m.at(x, y) != RGB(0, 0, 0)) ++label50;
  EXPECT_GT(label50, 0);
}

TEST_F(DrawToolPaint, ArcWithTheSecondPointAboveDrawsNothing) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4120, 4);
  // Both points have the same x, so the half width is zero and there is no curve to draw.
  Paint(m, r, {{200, 200}, {200, 100}}, 2);
  EXPECT_TRUE(m.Not(RGB(0, 0, 0)).empty());
  Paint(m, r, {{200, 200}, {100, 120}}, 2);
  EXPECT_NE(m.at(100, 120), RGB(0, 0, 0));
}

TEST_F(DrawToolPaint, FibonacciNearTheLastBars) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4115, 4);
  std::vector<int> bars = BarOffsets();
  draw_tool_extra e;
  e.barX = bars.data();
  e.barCount = 40;
  // The start is bar 37 and the lines follow 0, 1, 2 and 4 bars on. Bars 37 to 39 exist, but bar
  // 41 is past the end, so three lines remain.
  Paint(m, r, {{380, 0}, {380, 0}, {37, 0}}, 2, 1, e);   // dragging: no labels
  std::vector<int> xs;
  // Scans the full width of the surface, so a stray line anywhere in this row would fail the
  // comparison.
  for (int x = 0; x < 420; ++x)
    if (m.at(x, 200) != RGB(0, 0, 0)) xs.push_back(x);
  EXPECT_EQ(xs, (std::vector<int>{380, 390, 400}));
}

// Beside each line its number at the pane's top: the lines at bars 10, 11,
// 12, 14, 17, 22, 30 are numbered 1, 2, 3, 5, 8, 13, 21.
TEST_F(DrawToolPaint, FibonacciLinesCarryTheirNumbersAtTheTop) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4115, 4);
  std::vector<int> bars = BarOffsets();
  draw_tool_extra e;
  e.barX = bars.data();
  e.barCount = 40;
  Paint(m, r, {{100, 0}, {100, 0}, {10, 0}}, 2, 0, e);
  // Counts the painted pixels 2 to 8 to the right of a line in the pane's top 14 rows. Starting at
  // 2 leaves out the line itself, and stopping at 8 keeps clear of the next bar, 10 pixels on.
  auto inkRightOf = [&](int x) {
    int n = 0;
    for (int y = kDy; y < kDy + 14; ++y)
      for (int dx = 2; dx < 9; ++dx) n += m.at(x + dx, y) != RGB(0, 0, 0);
    return n;
  };
  for (int bar : {10, 14, 17, 22, 30}) EXPECT_GT(inkRightOf(kDx + 10 * bar), 0) << "no number beside the line at bar " << bar;
  // Dragged, the lines come without their numbers.
  kvtest::MemDC band(420, 330, RGB(0, 0, 0));
  // The temporary vector lives until the call returns, so its data pointer is valid throughout. It
  // is filled up to eight points, as Paint does.
  g_DrawLineStore.PaintLine(&band.dc, &r, std::vector<POINT>{{100, 0}, {100, 0}, {10, 0}, {}, {}, {}, {}, {}}.data(), 2, kPane,
                            kDx, kDy, 1, 0, e);
  int ink = 0;
  for (int y = kDy; y < kDy + 14; ++y)
    for (int x = kDx + 132; x < kDx + 139; ++x) ink += band.at(x, y) != RGB(0, 0, 0);
  EXPECT_EQ(0, ink);
}

TEST_F(DrawToolPaint, TextNoteStoresItsExtentAndDefaultColour) {
  kvtest::MemDC m(420, 330, RGB(0, 0, 0));
  draw_line_record r = Line(4118, 4);
  // Clears the extent that Line filled in, so that non-zero values afterwards can only come from
  // painting.
  r.text_width = 0;
  r.text_height = 0;
  SetDrawLineText(&r, "注释");
  Paint(m, r, {{100, 100}}, 1);
  int w = r.text_width, h = r.text_height;
  COLORREF colour = r.text_colour;
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(colour, RGB(200, 200, 200));
  EXPECT_FALSE(m.Not(RGB(0, 0, 0)).empty());
}

TEST(DrawToolNames, NamesAndRows) {
  EXPECT_STREQ(DrawToolName(4128), "黄金目标线");
  // 4126 is a command and not a figure: it has no name of its own and no anchor rows, and the hit
  // table expects a miss for it.
  EXPECT_STREQ(DrawToolName(4126), "无法识别");
  EXPECT_EQ(DrawToolAnchorRows(4128), 3);
  EXPECT_EQ(DrawToolAnchorRows(4122), 1);
  EXPECT_EQ(DrawToolAnchorRows(4126), 0);
  EXPECT_STREQ(DrawToolTip(4150), "隐藏全部自画线");
}

}  // namespace
