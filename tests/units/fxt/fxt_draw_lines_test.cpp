// The analysis chart's drawn lines: a segment placed with the tool, its
// anchors on bar times mapped back to the same bars across a zoom and shown
// only in its own period, painted and hit, dragged, deleted, and the
// refusals of overlays and of regression tools in indicator windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "tests/units/fxt/paint_fixture.h"
#include "units/fxt/tools/draw_tools.h"

namespace {

using kvtest::Pic;

class FxtDrawLines : public kvtest::PaintChart {
protected:
  void SetUp() override {
    PaintChart::SetUp();
    g_Colors[11] = RGB(255, 255, 0);
    g_Colors[16] = RGB(0, 0, 255);
    g_DrawKit.RebuildSchemeObjects();
    g_DrawLineStore.SetLines(nullptr, 0);
    g_DrawLineStore.SetShown(1);
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT type) {
      boxes.push_back(t);
      return (type & 0xF) == MB_YESNO ? answer : IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_DrawLineStore.SetLines(nullptr, 0);
    PaintChart::TearDown();
  }
  static int BarX(CFxtUnit& c, int k) { return c.m_barX[(std::size_t)(c.m_firstShown + k)]; }
  static int MidY(CFxtUnit& c, int w) { return (c.Window(w).plot.top + c.Window(w).plot.bottom) / 2; }
  // A segment from bar k1 to bar k2 of window w, pressed, dragged and released.
  static void DrawSegment(CFxtUnit& c, int w, int k1, int y1, int k2, int y2, int tool = 4106) {
    c.OnDrawLineCommand(tool);
    c.DrawLineButtonDown(BarX(c, k1), y1);
    c.DrawLineMouseMove(BarX(c, k2), y2);
    c.DrawLineButtonUp(BarX(c, k2), y2);
    (void)w;
  }
  std::vector<std::string> boxes;
  int answer = IDNO;
};

TEST_F(FxtDrawLines, SegmentAnchorsOnBarTimesAcrossAZoom) {
  auto c = MakeChart();
  const int y1 = MidY(*c, 0) - 30, y2 = MidY(*c, 0) + 20;
  DrawSegment(*c, 0, 10, y1, 40, y2);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 1);
  EXPECT_EQ(c->GetDrawTool(), 0);
  draw_line_record& r = *g_DrawLineStore.GetLine(0);
  EXPECT_TRUE(DrawLinePaneIs(r, "STANDK"));
  EXPECT_TRUE(DrawLineCodeIs(r, "600000"));
  EXPECT_EQ((int)r.market, 1);
  EXPECT_EQ((int)r.period, 4);
  const int bar1 = c->m_firstShown + 10, bar2 = c->m_firstShown + 40;
  EXPECT_EQ((int)r.time1, c->Bars()[bar1].date);
  EXPECT_EQ((int)r.time2, c->Bars()[bar2].date);
  EXPECT_NEAR((float)r.value1, c->YToValue(0, y1), 1e-3);

  // Back to pixels: the same bars and rows.
  POINT p{};
  c->m_draw.pane = 0;
  c->AnchorToPixel(&p, 0, 0);
  EXPECT_EQ(p.x, BarX(*c, 10));
  EXPECT_NEAR(p.y, y1, 1);
  // Zoomed in: the anchor follows its bar, not its old pixel.
  c->m_wantedBars = 60;
  c->LayoutBars(1, 0);
  c->m_draw.pane = 0;
  c->AnchorToPixel(&p, 0, 1);
  EXPECT_EQ(p.x, c->m_barX[(std::size_t)bar2]);
  EXPECT_EQ(p.y, c->ValueToY(0, r.value2, 0));
  EXPECT_NE(c->m_barX[(std::size_t)bar2], 0);
}

TEST_F(FxtDrawLines, PaintedHitDraggedAndOnlyInItsPeriod) {
  auto c = MakeChart();
  const int y = MidY(*c, 0);
  DrawSegment(*c, 0, 10, y, 40, y);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 1);
  const int midX = (BarX(*c, 10) + BarX(*c, 40)) / 2;
  Pic pic(kvtest::kPaintBg);
  c->PaintDrawLines(pic.dc());
  EXPECT_EQ(pic.at(midX, y), RGB(255, 255, 0));

  // A press on the line selects it (kind 30) and holds it.
  EXPECT_EQ(c->DrawLineButtonDown(midX, y + 2), 1);
  EXPECT_EQ(c->m_pick.kind, 30);
  EXPECT_EQ(c->m_pick.line, 0);
  EXPECT_EQ(c->m_draw.dragPart, 0);
  // Dragged ten pixels down: both anchors move.
  c->m_ms.leftDown = 1;
  c->DrawLineMouseMove(midX, y + 12);
  c->DrawLineButtonUp(midX, y + 12);
  const draw_line_record& r = *g_DrawLineStore.GetLine(0);
  EXPECT_NEAR((float)r.value1, c->YToValue(0, y + 10), 0.02);
  EXPECT_NEAR((float)r.value2, c->YToValue(0, y + 10), 0.02);
  EXPECT_EQ((int)r.time1, c->Bars()[c->m_firstShown + 10].date);

  // Weekly bars: not shown and not hit; the day chart has it again.
  c->SetPeriod(5, 0, 0, 1);
  Relayout(*c);
  EXPECT_EQ(c->HitTestDrawLines(0, midX, y + 10), -1);
  c->SetPeriod(4, 0, 0, 1);
  Relayout(*c);
  c->m_pick = fxt_pick{};
  EXPECT_EQ(c->HitTestDrawLines(0, BarX(*c, 25), c->ValueToY(0, r.value1, 0)), 0);

  // Hidden lines are neither painted nor hit.
  c->OnDrawLineCommand(4150);
  EXPECT_EQ(g_DrawLineStore.IsShown(), 0);
  Pic hidden(kvtest::kPaintBg);
  c->PaintDrawLines(hidden.dc());
  EXPECT_EQ(hidden.at(BarX(*c, 25), c->ValueToY(0, r.value1, 0)), kvtest::kPaintBg);
  c->OnDrawLineCommand(4150);
}

// A Fibonacci series on the chart: beside its lines, at the top of the
// window, their numbers, in the picture the chart paints.
TEST_F(FxtDrawLines, FibonacciNumbersShowOnTheChart) {
  auto c = MakeChart();
  const int y = MidY(*c, 0);
  DrawSegment(*c, 0, 10, y, 12, y, 4115);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 1);
  const RECT frame = c->Window(0).frame;
  // The lines at bars 12, 13, 14, 16, 19, 24, 32: numbers 1, 2, 3, 5, 8, 13,
  // 21 under the title lines; further down only the lines pass there.
  auto inkBeside = [&](const Pic& pic, int k) {
    auto ink = [&](int from) {
      int n = 0;
      for (int yy = from; yy < from + 14; ++yy)
        for (int dx = 1; dx < 8; ++dx) n += pic.at(BarX(*c, k) + dx, yy) != kvtest::kPaintBg;
      return n;
    };
    return ink(c->BelowTitles(0).top) - ink(frame.top + 100);
  };
  Pic lines(kvtest::kPaintBg);
  c->PaintDrawLines(lines.dc());
  Pic chart(kvtest::kPaintBg);
  c->Paint(chart.dc());
  for (int k : {19, 24, 32}) {
    EXPECT_GT(inkBeside(lines, k), 0) << "no number beside the line at bar " << k;
    EXPECT_GT(inkBeside(chart, k), 0) << "the chart shows no number beside the line at bar " << k;
  }
}

TEST_F(FxtDrawLines, DeleteSelectedOrAllOfTheSecurity) {
  auto c = MakeChart();
  const int y = MidY(*c, 0);
  // No line of the security: only a repaint, no question.
  c->OnDrawLineCommand(4126);
  EXPECT_TRUE(boxes.empty());
  DrawSegment(*c, 0, 10, y, 40, y);
  DrawSegment(*c, 0, 10, y - 40, 40, y - 40);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 2);
  ASSERT_EQ(c->HitTestDrawLines(0, BarX(*c, 25), y - 40), 0);
  EXPECT_EQ(c->m_pick.line, 1);
  c->OnDrawLineCommand(4126);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 1);
  EXPECT_EQ(c->m_pick.active, 0);
  // Without a selection the question; No keeps the lines.
  c->OnDrawLineCommand(4126);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "您要删除该证券关联的所有画线吗 ?");
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 1);
  answer = IDYES;
  c->OnDrawLineCommand(4126);
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 0);
}

TEST_F(FxtDrawLines, ThreePointChannelTakesAFurtherPress) {
  auto c = MakeChart();
  const int y = MidY(*c, 0);
  c->OnDrawLineCommand(4124);
  c->DrawLineButtonDown(BarX(*c, 10), y);
  c->DrawLineButtonUp(BarX(*c, 40), y);
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 0);
  c->DrawLineMouseMove(BarX(*c, 30), y + 30);
  c->DrawLineButtonDown(BarX(*c, 30), y + 30);
  ASSERT_EQ(g_DrawLineStore.GetItemCount(), 1);
  EXPECT_EQ((int)g_DrawLineStore.GetLine(0)->time3[0], c->Bars()[c->m_firstShown + 30].date);
}

TEST_F(FxtDrawLines, Refusals) {
  auto c = MakeChart();
  // A regression tool in an indicator window.
  ASSERT_GE(c->m_windowCount, 2);
  c->OnDrawLineCommand(4111);
  c->DrawLineButtonDown(BarX(*c, 10), MidY(*c, 1));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "一般指标线上不允许画线性回归等画线!");
  EXPECT_EQ(c->GetDrawTool(), 0);
  // With an overlay no line is started.
  c->m_hasOverlay = 1;
  c->OnDrawLineCommand(4106);
  c->DrawLineButtonDown(BarX(*c, 10), MidY(*c, 0));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "在叠加品种时不能画线!");
  c->m_hasOverlay = 0;
  EXPECT_EQ(g_DrawLineStore.GetItemCount(), 0);
}

TEST_F(FxtDrawLines, RegressionBandOverTheBars) {
  auto c = MakeChart();
  c->m_draw.pane = 0;
  const int x1 = BarX(*c, 10), x2 = BarX(*c, 30);
  ASSERT_EQ(c->CalcRegressionBand(x1, x2), 1);
  EXPECT_EQ(c->m_draw.p[2].x, x1);
  EXPECT_EQ(c->m_draw.p[3].x, x2);
  EXPECT_LE(c->m_draw.p[4].y, c->m_draw.p[2].y);   // the upper band above the line
  EXPECT_GE(c->m_draw.p[6].y, c->m_draw.p[2].y);
  EXPECT_EQ(c->CalcRegressionBand(x1, x1), 0);     // one bar
  c->m_draw.pane = 1;
  EXPECT_EQ(c->CalcRegressionBand(x1, x2), 0);     // not a K-line window
}

}  // namespace
