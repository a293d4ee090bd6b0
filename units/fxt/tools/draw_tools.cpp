/*
 * Draws one chart line of any supported tool through a device context and tells which part of it a
 * pixel hits. PaintLine and HitTest both turn away unknown tools and too few points, fill a Ctx
 * with the pane moved to window coordinates, and switch on the tool id. The geometry (LevelY,
 * GannEnds, ArcOf, ForSeries and the like) is mostly shared by both paths, so a change there moves
 * the picture and the clickable area together. A text note has to be painted before it is
 * hit-tested, because painting stores its measured size in the line. The rest maps tool ids to
 * texts and anchor counts, and reads or writes single anchors.
 */
#include "units/fxt/tools/draw_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>

#include "common/draw_kit.h"
#include "common/small_helpers.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

namespace {

// The pane moved to window coordinates, and what every tool works with.
struct Ctx {
  // Stays null in HitTest, so nothing on the hit path may draw or measure text.
  CDC* dc = nullptr;
  const draw_line_record* line = nullptr;
  // Mostly pixels in window coordinates, anchors first. Further entries depend on the tool: the
  // time series keep series positions in p[2].x and p[3].x, the regressions keep the ends of their
  // fitted lines from p[2] on, and the gold price scale uses the y of p[2] and p[3]. The caller
  // has to supply these entries.
  const POINT* p = nullptr;
  int n = 0;
  int l = 0, t = 0, r = 0, b = 0;
  int dragging = 0, selected = 0;
  const draw_tool_extra* extra = nullptr;
  COLORREF colour = 0;
  int style = PS_SOLID;
  int width = 1;
  int rop = R2_COPYPEN;
  int midX() const { return (l + r) / 2; }
  int midY() const { return (t + b) / 2; }
  bool intraday() const { return line->period == kIntradayPeriod; }
};

// Chooses the pen from the line's own style or the scheme. Stored values are forced into range:
// pen style 7 becomes solid and width 12 becomes 9. It reads c.dragging, so that must be set
// first. A dragged line is XORed, which lets a second identical stroke erase it.
void Resolve(Ctx& c) {
  if (c.line->own_style == 1) {
    c.colour = c.line->colour;
    int style = c.line->pen_style, width = c.line->pen_width;
    c.style = style >= 0 && style <= 4 ? style : PS_SOLID;
    c.width = c.dragging ? 1 : std::clamp(width, 0, 9);
  } else {
    c.colour = SchemeColor(11);
    c.style = PS_SOLID;
    c.width = 1;
  }
  c.rop = c.dragging ? R2_XORPEN : R2_COPYPEN;
}

// Every straight stroke of the tools ends here and is clipped to the pane, so callers may pass
// ends far outside it. Width 0 is a legal stored value and is raised to 1.
void Stroke(const Ctx& c, int x1, int y1, int x2, int y2, COLORREF colour, int rop, int style, int width) {
  g_DrawKit.DrawClippedLine(c.dc, x1, y1, x2, y2, c.l, c.t, c.r, c.b, colour, rop, style, std::max(width, 1));
}
void Stroke(const Ctx& c, int x1, int y1, int x2, int y2) { Stroke(c, x1, y1, x2, y2, c.colour, c.rop, c.style, c.width); }
void StrokeStyled(const Ctx& c, int x1, int y1, int x2, int y2, int style) {
  Stroke(c, x1, y1, x2, y2, c.colour, c.rop, style, c.width);
}

void Handle(const Ctx& c, int x, int y, bool insideTest = true) {
  // A handle whose centre is less than 3 pixels inside the pane is left out: with c.l = 100, x =
  // 102 is skipped and x = 103 drawn. The level tools pass false to skip this test.
  if (insideTest && (x < c.l + 3 || x > c.r - 3 || y < c.t + 3 || y > c.b - 3)) return;
  g_DrawKit.FillBar(c.dc, x - 3, y - 3, x + 3, y + 3, 3);
}

// Created on first use and then shared by all labels. Without a QGuiApplication no font is made
// and null is returned; callers then keep the font already selected, and a later call tries again.
CFont* LabelFont() {
  static CFont font;
  if (font.IsNull() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 1, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
  return font.IsNull() ? nullptr : &font;
}

// Puts font, background mode and text colour back afterwards, so labels can be mixed freely with
// other drawing on the same DC.
void Label(const Ctx& c, int x, int y, const char* text, bool ownFont = true) {
  CFont* prev = nullptr;
  CFont* f = ownFont ? LabelFont() : nullptr;
  if (f) prev = c.dc->SelectObject(f);
  int mode = c.dc->SetBkMode(TRANSPARENT);
  COLORREF old = c.dc->SetTextColor(c.colour);
  c.dc->TextOut(x, y, text);
  c.dc->SetTextColor(old);
  c.dc->SetBkMode(mode);
  if (f && prev) c.dc->SelectObject(prev);
}

// The comparison is strict, so offsets up to 4 pixels count as a hit.
bool NearPoint(int x, int y, int px, int py) { return std::abs(x - px) < 5 && std::abs(y - py) < 5; }

bool OnLine(int x, int y, int x1, int y1, int x2, int y2) { return PointLineDistance(x, y, x1, y1, x2, y2) < 5; }

// The box rule of segments.
bool OnSegment(int x, int y, int x1, int y1, int x2, int y2) {
  // The widened box cuts off what lies past the ends before the distance is measured. For a
  // segment from (10,10) to (50,10), x = 54 can still hit and x = 55 can't.
  if (!(std::min(x1, x2) - 5 < x && x < std::max(x1, x2) + 5)) return false;
  if (!(std::min(y1, y2) - 5 < y && y < std::max(y1, y2) + 5)) return false;
  return OnLine(x, y, x1, y1, x2, y2);
}

// Anchors first, in anchor order: the index of the first anchor near (x, y), or -1.
int AnchorHit(const Ctx& c, int x, int y, int anchors) {
  // Also bounded by c.n, so a third anchor that has not been passed in is not read.
  for (int i = 0; i < anchors && i < c.n; ++i)
    if (NearPoint(x, y, c.p[i].x, c.p[i].y)) return i;
  return -1;
}

// ---- level tools ----------------------------------------------------------

struct Level {
  // Position as a fraction of the way from the first anchor (0) to the second (1); larger values
  // lie beyond the second.
  double k;
  const char* label;
};
const Level kGolden[] = {{0, "Base"},     {0.236, "23.6%"},  {0.382, "38.2%"},  {0.5, "50%"},
                         {0.618, "61.8%"}, {0.809, "80.9%"},  {1, "100%"},       {1.382, "138.2%"},
                         {1.618, "161.8%"}, {2, "200%"},      {2.382, "238.2%"}, {2.618, "261.8%"}};
const Level kPercent[] = {{0, "Base"}, {0.25, "25.0%"}, {0.333, "33.3%"}, {0.5, "50.0%"}, {1, "100%"}};
const Level kBand[] = {{0, "Base"},     {0.125, "12.5%"}, {0.25, "25.0%"}, {0.375, "37.5%"}, {0.5, "50.0%"},
                       {0.625, "62.5%"}, {0.75, "75.0%"},  {0.875, "87.5%"}, {1, "100%"}};
const double kGoldPrice[] = {0.191, 0.236, 0.382, 0.5, 0.618, 0.809, 1, 1.191, 1.382, 1.5, 1.618, 1.809, 2};
const double kGoldTarget[] = {0, 0.191, 0.382, 0.5, 0.618, 0.809, 1};

// Any tool other than golden and percent gets the band table, so a new level tool needs its own
// case here.
void LevelTable(int tool, const Level** levels, int* count) {
  switch (tool) {
    case kToolGolden: *levels = kGolden; *count = (int)std::size(kGolden); break;
    case kToolPercent: *levels = kPercent; *count = (int)std::size(kPercent); break;
    default: *levels = kBand; *count = (int)std::size(kBand); break;
  }
}

// The 0.5 rounds to the nearest pixel for positive y: from 100 to 200, k = 0.382 gives 138.7 and
// so 138.
int LevelY(int y0, int y1, double k) { return (int)(y0 + (y1 - y0) * k + 0.5); }

// Labels sit 14 pixels above their line, hence the 20 pixels kept free below the pane top. While
// dragging there are none: text output ignores the raster operation, so a second XOR pass could
// not remove it.
bool LabelRoom(const Ctx& c, int y) { return !c.dragging && c.t + 20 < y && y < c.b; }

void PaintLevels(Ctx& c) {
  const Level* lv;
  int count;
  LevelTable(c.line->tool, &lv, &count);
  int y0 = c.p[0].y, y1 = c.p[1].y;
  float v1 = c.extra->values[0], v2 = c.extra->values[1];
  for (int i = 0; i < count; ++i) {
    int y = LevelY(y0, y1, lv[i].k);
    // Comparing doubles exactly is sound here, because 0 and 1 come straight from the table and
    // are exactly representable.
    bool solid = lv[i].k == 0 || lv[i].k == 1;
    StrokeStyled(c, c.l, y, c.r, y, solid ? PS_SOLID : PS_DOT);
    if (LabelRoom(c, y)) {
      char text[64];
      // The value is interpolated with the same k as the y: anchors at 10 and 20 give "38.2%
      // 13.820".
      std::snprintf(text, sizeof text, "%s %.3f", lv[i].label, v1 + (v2 - v1) * lv[i].k);
      Label(c, c.l, y - 14, text);
    }
  }
  if (c.selected) {
    // The levels span the pane's whole width and use only the y of the anchors, so the handles
    // stand at the middle of the pane, where HitLevels looks for them.
    Handle(c, c.midX(), y0, false);
    Handle(c, c.midX(), y1, false);
  }
}

int HitLevels(const Ctx& c, int x, int y) {
  // The handles lie on the levels for 0 and 1, so they must be tested first; otherwise the loop
  // below would report a plain line hit and no anchor could be picked.
  if (NearPoint(x, y, c.midX(), c.p[0].y)) return 0;
  if (NearPoint(x, y, c.midX(), c.p[1].y)) return 1;
  const Level* lv;
  int count;
  LevelTable(c.line->tool, &lv, &count);
  for (int i = 0; i < count; ++i)
    if (std::abs(y - LevelY(c.p[0].y, c.p[1].y, lv[i].k)) < 5) return kDrawHitLine;
  return kDrawHitMiss;
}

// p[3].y is the height for k = 0 and p[2].y the height for k = 1: with 400 and 200, k = 0.5 gives
// 300 and k = 1.5 gives 100.
int GoldPriceY(const Ctx& c, double k) { return (int)(c.p[3].y + (c.p[2].y - c.p[3].y) * k); }
// Lays the first leg's height off from the third anchor: leg y from 300 to 200, third anchor at
// 250, k = 0.618 gives 188.
int GoldTargetY(const Ctx& c, double k) { return (int)(c.p[2].y + (c.p[1].y - c.p[0].y) * k); }

void PaintGoldPrice(Ctx& c) {
  float v2 = c.extra->values[0];
  for (double k : kGoldPrice) {
    int y = GoldPriceY(c, k);
    // Raster operation, style and width are fixed here, so of what Resolve picked only the colour
    // has an effect on this tool.
    Stroke(c, c.l, y, c.r, y, c.colour, R2_XORPEN, k == 1 ? PS_SOLID : PS_DOT, 1);
    if (LabelRoom(c, y)) {
      char text[64];
      // Each label is a multiple of the base value: base 20 gives "80.9% 16.180", and k = 1 prints
      // the base itself.
      if (k == 1) std::snprintf(text, sizeof text, "BASE %.3f", v2);
      else std::snprintf(text, sizeof text, "%.1f%% %.3f", k * 100, v2 * k);
      Label(c, c.l, y - 14, text);
    }
  }
  if (c.selected) Handle(c, c.midX(), c.p[1].y, false);
}

void PaintGoldTarget(Ctx& c) {
  COLORREF leg = SchemeColor(11);
  Stroke(c, c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, leg, R2_XORPEN, PS_SOLID, 1);
  // With only two points just the first leg is drawn; the levels start from the third anchor and
  // need it.
  if (c.n > 2) {
    Stroke(c, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y, leg, R2_XORPEN, PS_SOLID, 1);
    float v1 = c.extra->values[0], v2 = c.extra->values[1], v3 = c.extra->values[2];
    for (double k : kGoldTarget) {
      int y = GoldTargetY(c, k);
      Stroke(c, c.l, y, c.r, y, c.colour, R2_XORPEN, k == 0 ? PS_SOLID : PS_DOT, 1);
      if (LabelRoom(c, y)) {
        char text[64];
        if (k == 0) std::snprintf(text, sizeof text, "BASE %.3f", v3);
        else std::snprintf(text, sizeof text, "%.1f%% %.3f", k * 100, v3 + (v2 - v1) * k);
        Label(c, c.l, y - 14, text);
      }
    }
  }
  if (c.selected)
    for (int i = 0; i < std::min(c.n, 3); ++i) Handle(c, c.p[i].x, c.p[i].y);
}

int HitGoldTarget(const Ctx& c, int x, int y) {
  // Anchors go first because both legs run through them. The levels come last and hit at any x, as
  // they cross the whole pane.
  int a = AnchorHit(c, x, y, 3);
  if (a >= 0) return a;
  if (OnSegment(x, y, c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y)) return kDrawHitLine;
  if (c.n > 2) {
    if (OnSegment(x, y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y)) return kDrawHitLine;
    for (double k : kGoldTarget)
      if (std::abs(y - GoldTargetY(c, k)) < 5) return kDrawHitLine;
  }
  return kDrawHitMiss;
}

// ---- straight lines -------------------------------------------------------

void PaintArrow(Ctx& c) {
  const POINT &a = c.p[0], &e = c.p[1];
  Stroke(c, a.x, a.y, e.x, e.y);
  // Anchors on the same pixel give length 0, which the divisions below could not take.
  if (a.x == e.x && a.y == e.y) return;
  double len = std::hypot((double)(a.x - e.x), (double)(a.y - e.y));
  double ux = (a.x - e.x) / len, uy = (a.y - e.y) / len;
  // Cosine and sine of 30 degrees, the angle between the shaft and each wing of the head.
  const double cs = 0.866, sn = 0.5;
  for (int s : {1, -1}) {
    // Turns the unit vector that points back along the shaft by 30 degrees to either side, then
    // goes 8 pixels from the tip. For an arrow from (0,0) to (100,0) the wings end at (93,-4) and
    // (93,4).
    double rx = ux * cs - uy * sn * s, ry = ux * sn * s + uy * cs;
    int hx = (int)(e.x + 8 * rx), hy = (int)(e.y + 8 * ry);
    Stroke(c, e.x, e.y, hx, hy, c.colour, c.rop, PS_SOLID, c.width);
  }
}

// Line P0-P1 (and its parallels through the extra points) extended both ways.
void PaintExtended(const Ctx& c, POINT a, POINT d) {
  // Takes a point and a direction instead of two points, so parallels reuse d with another a.
  // ExtendLine changes its arguments, hence the local copies.
  int x1 = a.x, y1 = a.y, x2 = a.x + d.x, y2 = a.y + d.y;
  ExtendLine(x1, y1, x2, y2, 2, c.l, c.t, c.r, c.b);
  Stroke(c, x1, y1, x2, y2);
}

bool OnExtended(int x, int y, POINT a, POINT d) {
  if (d.x == 0) return x == a.x;
  return OnLine(x, y, a.x, a.y, a.x + d.x, a.y + d.y);
}

void PaintRay(const Ctx& c, int x1, int y1, int x2, int y2, int style) {
  // Mode 1 keeps the start and carries only the second end to the pane's edge.
  ExtendLine(x1, y1, x2, y2, 1, c.l, c.t, c.r, c.b);
  StrokeStyled(c, x1, y1, x2, y2, style);
}

int HitRay(const Ctx& c, int x, int y) {
  int x1 = c.p[0].x, y1 = c.p[0].y, x2 = c.p[1].x, y2 = c.p[1].y;
  // Extends exactly as PaintRay does and then tests against the result, so the part beyond the
  // second anchor can be clicked while the side behind the start misses.
  ExtendLine(x1, y1, x2, y2, 1, c.l, c.t, c.r, c.b);
  if (x1 == x2) return x == x1 && std::min(y1, y2) <= y && y <= std::max(y1, y2) ? kDrawHitLine : kDrawHitMiss;
  if (x < std::min(x1, x2) || x > std::max(x1, x2)) return kDrawHitMiss;
  if (y < std::min(y1, y2) || y > std::max(y1, y2)) return kDrawHitMiss;
  return OnLine(x, y, x1, y1, x2, y2) ? kDrawHitLine : kDrawHitMiss;
}

// The fan tools: the ray ends before extension.
int SpeedEnds(const Ctx& c, POINT* out) {
  // The rays end on the second anchor's x at the full height, two thirds and one third. From y 300
  // to 210 the ends are 210, 240 and 270.
  int dy = c.p[1].y - c.p[0].y;
  out[0] = {c.p[1].x, c.p[1].y};
  out[1] = {c.p[1].x, c.p[0].y + 2 * dy / 3};
  out[2] = {c.p[1].x, c.p[0].y + dy / 3};
  return 3;
}
int GannEnds(const Ctx& c, POINT* out) {
  // The first four ends take fractions of the height at the second anchor's x, the last four
  // fractions of the width at its y, with the anchor itself at index 4. From (100,300) to
  // (180,220), out[0] is (180,290) and out[8] is (110,220). PaintGann's labels rely on this order.
  // out must have room for 9.
  int dx = c.p[1].x - c.p[0].x, dy = c.p[1].y - c.p[0].y;
  int px = c.p[0].x, py = c.p[0].y, qx = c.p[1].x, qy = c.p[1].y;
  out[0] = {qx, py + dy / 8};
  out[1] = {qx, py + dy / 4};
  out[2] = {qx, py + dy / 3};
  out[3] = {qx, py + dy / 2};
  out[4] = {qx, qy};
  out[5] = {px + dx / 2, qy};
  out[6] = {px + dx / 3, qy};
  out[7] = {px + dx / 4, qy};
  out[8] = {px + dx / 8, qy};
  return 9;
}

// The fans never reach behind their start: left of it or against the slope.
bool BehindFan(const Ctx& c, int x, int y) {
  // The distance test in HitFan doesn't tell the two directions of a ray apart, so points behind
  // the start are excluded here, with 5 pixels of tolerance. Screen y grows downwards: dy < 0 is a
  // rising fan.
  if (x < c.p[0].x - 5) return true;
  int dy = c.p[1].y - c.p[0].y;
  if (dy >= 0 && y < c.p[0].y - 5) return true;
  if (dy < 0 && y > c.p[0].y + 5) return true;
  return false;
}

void PaintSpeed(Ctx& c) {
  POINT e[3];
  SpeedEnds(c, e);
  for (int i = 0; i < 3; ++i) PaintRay(c, c.p[0].x, c.p[0].y, e[i].x, e[i].y, i == 0 ? PS_SOLID : PS_DOT);
}

void PaintGann(Ctx& c) {
  POINT e[9];
  GannEnds(c, e);
  // Indexed like GannEnds; the two must keep the same order.
  static const char* kRatio[9] = {"8:1", "4:1", "3:1", "2:1", "1:1", "1:2", "1:3", "1:4", "1:8"};
  int dy = c.p[1].y - c.p[0].y;
  for (int i = 0; i < 9; ++i) PaintRay(c, c.p[0].x, c.p[0].y, e[i].x, e[i].y, i == 4 ? PS_SOLID : PS_DOT);
  // With dy = 0 the ends share one height and the labels would run into each other, so none are
  // drawn.
  if (!c.dragging && dy != 0) {
    CFont* f = LabelFont();
    CFont* prev = f ? c.dc->SelectObject(f) : nullptr;
    // One sample text stands for the size of every ratio. It is measured with the label font
    // selected, because Label selects that font only for its own output.
    SIZE box = c.dc->GetTextExtent("00O");
    if (f && prev) c.dc->SelectObject(prev);
    for (int i = 0; i < 9; ++i) {
      int lx = e[i].x, ly = e[i].y;
      if (dy > 0) ly -= box.cy + 2;
      // A label appears only if its whole box fits in the pane; text is not clipped the way
      // strokes are.
      if (lx > c.l && ly > c.t && lx + box.cx < c.r && ly + box.cy < c.b) Label(c, lx, ly, kRatio[i]);
    }
  }
  StrokeStyled(c, c.p[0].x, c.p[0].y, c.r, c.p[0].y, PS_SOLID);
  // The upright axis runs to the side the fan opens to: down for dy > 0, otherwise up.
  StrokeStyled(c, c.p[0].x, c.p[0].y, c.p[0].x, dy > 0 ? c.b : c.t, PS_SOLID);
}

int HitFan(const Ctx& c, int x, int y, bool gann) {
  int a = AnchorHit(c, x, y, 2);
  if (a >= 0) return a;
  if (BehindFan(c, x, y)) return kDrawHitMiss;
  // Sized for the larger fan, as either function may fill it.
  POINT e[9];
  int count = gann ? GannEnds(c, e) : SpeedEnds(c, e);
  for (int i = 0; i < count; ++i)
    if (OnLine(x, y, c.p[0].x, c.p[0].y, e[i].x, e[i].y)) return kDrawHitLine;
  if (gann) {
    if (std::abs(y - c.p[0].y) < 5) return kDrawHitLine;   // the level line to the right
    if (std::abs(x - c.p[0].x) < 5) return kDrawHitLine;   // the upright line on the slope's side
  }
  return kDrawHitMiss;
}

// ---- arc ------------------------------------------------------------------

struct ArcGeom {
  // Centre, half axes and angle range in degrees. Angles run counterclockwise as seen on screen,
  // since PaintArc subtracts the sine from cy.
  int cx, cy, w, h, from, to;
};

// Builds half an ellipse that starts at the first anchor and has the second as its apex. For
// (100,200) and (60,170) the centre is (60,200) with half axes 40 and 30; 0 degrees is the first
// anchor, 90 the second, and 180 the mirrored end (20,200).
bool ArcOf(const Ctx& c, ArcGeom* g) {
  const POINT &a = c.p[0], &e = c.p[1];
  // Anchors on one row or column leave a half axis of 0, so there is no arc to draw or hit.
  if (a.x == e.x || a.y == e.y) return false;
  g->w = std::abs(a.x - e.x);
  g->h = std::abs(a.y - e.y);
  bool left = e.x < a.x, above = e.y < a.y;
  if (left && above) *g = {e.x, a.y, g->w, g->h, 0, 180};
  else if (left) *g = {a.x, e.y, g->w, g->h, 90, 270};
  else if (above) *g = {a.x, e.y, g->w, g->h, 270, 450};
  else *g = {e.x, a.y, g->w, g->h, 180, 360};
  return true;
}

void PaintArc(Ctx& c) {
  ArcGeom g;
  if (!ArcOf(c, &g)) return;
  // Under XOR the pen colour is mixed with scheme colour 0 beforehand, so over pixels of that
  // colour the arc shows in c.colour. The pen is local and must be deselected before the function
  // returns.
  CPen pen(c.style, std::max(c.width, 1), c.dragging ? (c.colour ^ SchemeColor(0)) : c.colour);
  CPen* prev = c.dc->SelectObject(&pen);
  int rop = c.dc->SetROP2(c.rop);
  std::vector<POINT> run;
  auto flush = [&] {
    if (run.size() >= 2) c.dc->Polyline(run.data(), (int)run.size());
    run.clear();
  };
  // One point per degree. Points outside the pane end the current run, so the arc is split at the
  // border instead of being joined by a chord across the gap; a run of one point is dropped.
  for (int deg = g.from; deg <= g.to; ++deg) {
    double rad = deg * M_PI / 180.0;
    POINT q{(LONG)(g.cx + g.w * std::cos(rad)), (LONG)(g.cy - g.h * std::sin(rad))};
    if (q.x >= c.l && q.x < c.r && q.y >= c.t && q.y < c.b) run.push_back(q);
    else flush();
  }
  flush();
  c.dc->SetROP2(rop);
  if (prev) c.dc->SelectObject(prev);
}

int HitArc(const Ctx& c, int x, int y) {
  if (x < c.l || x >= c.r || y < c.t || y >= c.b) return kDrawHitMiss;
  int a = AnchorHit(c, x, y, 2);
  if (a >= 0) return a;
  ArcGeom g;
  if (!ArcOf(c, &g)) return kDrawHitMiss;
  // g.from identifies which of ArcOf's four cases applies, so a changed angle there needs a
  // changed case here.
  switch (g.from) {   // the half the arc bulges to
    case 0: if (y > g.cy + 5) return kDrawHitMiss; break;
    case 90: if (x > g.cx + 5) return kDrawHitMiss; break;
    case 270: if (x < g.cx - 5) return kDrawHitMiss; break;
    default: if (y < g.cy - 5) return kDrawHitMiss; break;
  }
  // On an ellipse the distances to the two foci add up to twice the longer half axis. With w = 50
  // and h = 30 the foci lie 40 from the centre; the apex is 50 from each, so d = 50 matches major.
  // The other half of the ellipse was ruled out above.
  double major = std::max(g.w, g.h);
  double f = std::sqrt(std::fabs((double)g.w * g.w - (double)g.h * g.h));
  double f1x = g.cx, f1y = g.cy, f2x = g.cx, f2y = g.cy;
  if (g.w >= g.h) { f1x -= f; f2x += f; } else { f1y -= f; f2y += f; }
  double d = (std::hypot(x - f1x, y - f1y) + std::hypot(x - f2x, y - f2y)) / 2;
  return std::fabs((double)(int)d - major) < 5 ? kDrawHitLine : kDrawHitMiss;
}

// ---- time series ----------------------------------------------------------

// x of a series position: a bar index (analysis chart) or a 240-step position.
bool SeriesX(const Ctx& c, int pos, int* x) {
  if (c.intraday()) {
    // Both ends of the scale are valid, which makes 241 positions.
    if (pos < 0 || pos > 240) return false;
    *x = IntradayStepX(pos, c.l, c.r);
    return true;
  }
  // barX holds offsets from the pane's left edge, so c.l is added below. Without a bar table no
  // position can be placed.
  if (pos < 0 || !c.extra->barX || pos >= c.extra->barCount) return false;
  *x = c.l + c.extra->barX[pos];
  return true;
}

// Calls fn(x, k) for each line of the series (k its number from 0); stops at
// the end of the bars or the scale.
template <class Fn> void ForSeries(const Ctx& c, Fn fn) {
  // fn also gets a third argument, the offset of the line from the first position, counted in bars
  // or steps.
  int tool = c.line->tool;
  if (tool == kToolCycle) {
    int i1 = c.p[2].x, i2 = c.p[3].x;
    int d = i2 - i1;
    // A step of 0 would keep pos in place and the loop would not end; a negative one would run
    // backwards. Positions 10 and 15 give lines at 10, 15, 20 and so on.
    if (d <= 0) return;
    for (int k = 0, pos = i1;; ++k, pos += d) {
      int x;
      if (!SeriesX(c, pos, &x)) break;
      if (!c.intraday() && c.extra->barX[pos] >= c.r - c.l) break;
      fn(x, k, pos - i1);
    }
  } else if (tool == kToolFibo) {
    int start = c.p[2].x;
    // The offsets grow by successive Fibonacci numbers 1, 1, 2, 3, 5, giving 0, 1, 2, 4, 7, 12.
    // Counting the first bar as 1, the lines stand on bars 1, 2, 3, 5, 8, 13.
    int a = 1, b2 = 1, off = 0;
    for (int k = 0;; ++k) {
      int x;
      if (!SeriesX(c, start + off, &x)) break;
      if (!c.intraday() && (x < c.l || x >= c.r)) break;
      fn(x, k, off);
      off += a;
      int next = a + b2;
      a = b2;
      b2 = next;
    }
  } else {
    static const int kGann[] = {0, 4, 8, 10, 13, 16, 20, 22, 24, 31, 36, 40,
                                44, 49, 56, 58, 60, 64, 67, 70, 72, 76, 80};
    int start = c.p[2].x;
    for (int k = 0; k < (int)std::size(kGann); ++k) {
      int x;
      // The table ascends, so once a position is past the end the later ones are too. A line
      // outside the pane is merely skipped, since a later one may be inside.
      if (!SeriesX(c, start + kGann[k], &x)) break;
      if (x <= c.l || x >= c.r) continue;   // only strictly inside
      fn(x, k, kGann[k]);
    }
  }
}

void PaintSeries(Ctx& c) {
  int tool = c.line->tool;
  int fa = 1, fb = 1;   // the intraday labels: the Fibonacci number added at each step
  ForSeries(c, [&](int x, int k, int off) {
    Stroke(c, x, c.t, x, c.b);
    if (tool == kToolFibo && !c.dragging && c.l + 10 < x && x < c.r - 40) {
      char text[16];
      // At offsets 0, 1, 2, 4, 7 the intraday chart shows 1, 1, 2, 3, 5, the bar chart 1, 2, 3, 5,
      // 8.
      int value = c.intraday() ? fa : off + 1;
      std::snprintf(text, sizeof text, "%d", value);
      Label(c, x + 1, c.t, text, false);
    }
    // Must advance on every call, also when the label was left out for lack of room, or the later
    // labels would show the wrong numbers.
    if (tool == kToolFibo) {
      int next = fa + fb;
      fa = fb;
      fb = next;
    }
    (void)k;
  });
  if (c.selected) {
    int x;
    if (tool == kToolCycle) {
      // p[2].x and p[3].x are positions, so the handles need SeriesX to get their pixel x.
      if (SeriesX(c, c.p[2].x, &x)) Handle(c, x, c.midY());
      if (SeriesX(c, c.p[3].x, &x)) Handle(c, x, c.midY());
    } else if (SeriesX(c, c.p[2].x, &x)) {
      Handle(c, x, c.midY());
    }
  }
}

int HitSeries(const Ctx& c, int x, int y) {
  int tool = c.line->tool;
  if (tool == kToolCycle) {
    // ForSeries draws nothing without a positive step, so the handles must not react either.
    if (c.p[3].x - c.p[2].x <= 0) return kDrawHitMiss;
    // Here the pixel x of the anchors in p[0] and p[1] is compared, not the series positions.
    if (NearPoint(x, y, c.p[0].x, c.midY())) return 0;
    if (NearPoint(x, y, c.p[1].x, c.midY())) return 1;
  } else if (tool == kToolGannTime) {
    if (NearPoint(x, y, c.p[0].x, c.midY())) return kDrawHitLine;
  }
  bool hit = false;
  ForSeries(c, [&](int lx, int, int) {
    if (std::abs(x - lx) < 5) hit = true;
  });
  return hit ? kDrawHitLine : kDrawHitMiss;
}

// ---- regression -----------------------------------------------------------

void PaintRegression(Ctx& c) {
  int tool = c.line->tool;
  const POINT* p = c.p;
  // The line tool passes one fitted line in p[2] and p[3]; the two bands need eight points, a pair
  // of ends for each of three lines.
  int lines = tool == kToolRegLine ? 1 : 3;
  for (int i = 0; i < lines; ++i) {
    const POINT &a = p[2 + 2 * i], &e = p[3 + 2 * i];
    StrokeStyled(c, a.x, a.y, e.x, e.y, PS_SOLID);
  }
  if (tool == kToolRegBandExt) {
    int x1 = p[2].x, y1 = p[2].y, x2 = p[3].x, y2 = p[3].y;
    ExtendLine(x1, y1, x2, y2, 1, c.l, c.t, c.r, c.b);
    // If the extension gets past p[3] the added part is dotted, which sets it apart from the
    // fitted stretch.
    int style = x2 > p[3].x ? PS_DOT : PS_SOLID;
    for (int i = 0; i < 3; ++i) {
      // Only the first line is extended; the others reuse its end, moved by their vertical
      // distance at the start. With p[2].y = 200 and p[4].y = 180 the shift is -20, which keeps
      // the three parallel.
      int shift = p[2 + 2 * i].y - p[2].y;
      StrokeStyled(c, p[3 + 2 * i].x, p[3 + 2 * i].y, x2, y2 + shift, style);
    }
  }
  if (c.dragging) {
    // While dragging, two upright lines mark the x of the anchors.
    StrokeStyled(c, p[0].x, c.t, p[0].x, c.b, PS_SOLID);
    StrokeStyled(c, p[1].x, c.t, p[1].x, c.b, PS_SOLID);
  }
  if (c.selected) {
    Handle(c, p[2].x, p[2].y);
    Handle(c, p[3].x, p[3].y);
  }
}

int HitRegression(const Ctx& c, int x, int y) {
  const POINT* p = c.p;
  // The handles sit on the fitted line, not at the anchors' own y. The index returned comes from x
  // alone: within 4 pixels of p[0].x it is anchor 0, otherwise anchor 1.
  if (NearPoint(x, y, p[2].x, p[2].y) || NearPoint(x, y, p[3].x, p[3].y))
    return std::abs(x - p[0].x) > 4 ? 1 : 0;
  int lo = std::min(p[2].x, p[3].x) - 5, hi = std::max(p[2].x, p[3].x) + 5;
  if (x <= lo) return kDrawHitMiss;
  // The extended band has no right limit, because its lines run on to the pane's edge.
  if (c.line->tool != kToolRegBandExt && x >= hi) return kDrawHitMiss;
  int lines = c.line->tool == kToolRegLine ? 1 : 3;
  for (int i = 0; i < lines; ++i)
    if (OnLine(x, y, p[2 + 2 * i].x, p[2 + 2 * i].y, p[3 + 2 * i].x, p[3 + 2 * i].y)) return kDrawHitLine;
  return kDrawHitMiss;
}

// ---- text and marks -------------------------------------------------------

void PaintText(Ctx& c, draw_line_record* line) {
  // Written back into the line at each paint, so a note without its own colour follows a change of
  // scheme.
  if (!line->text_own_colour) line->text_colour = SchemeColor(9);
  std::string text = DrawLineText(*line);
  CFont font;
  bool haveFont = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                  font.CreateFont(DrawTextFontHeight(line->text_size), 0, 0, 0, FW_NORMAL, 0, 0, 0, 1, 0, 0,
                                  ANTIALIASED_QUALITY, 0, DrawTextFontFace().c_str());
  CFont* prev = haveFont ? c.dc->SelectObject(&font) : nullptr;
  SIZE ext = text.empty() ? SIZE{0, 0} : c.dc->GetTextExtent(text);
  // HitTest has no DC to measure with and takes the note's box from these two fields. An empty
  // text stores 0 by 0.
  line->text_width = ext.cx;
  line->text_height = ext.cy;
  // Undoes the clip region later. The font was selected before this, so it is still in place after
  // RestoreDC and is put back separately.
  int saved = c.dc->SaveDC();
  // Starts one pixel outside the anchor so that the left and top edges of the selection frame are
  // not cut off.
  c.dc->IntersectClipRect(c.p[0].x - 1, c.p[0].y - 1, c.r, c.b);
  int mode = c.dc->SetBkMode(TRANSPARENT);
  COLORREF old = c.dc->SetTextColor(line->text_colour);
  if (!text.empty()) c.dc->TextOut(c.p[0].x, c.p[0].y, text);
  c.dc->SetTextColor(old);
  c.dc->SetBkMode(mode);
  if (c.selected) {
    CPen pen(PS_SOLID, 1, SchemeColor(10));
    CPen* pp = c.dc->SelectObject(&pen);
    CBrush* pb = static_cast<CBrush*>(c.dc->SelectStockObject(NULL_BRUSH));
    c.dc->Rectangle(c.p[0].x - 1, c.p[0].y - 1, c.p[0].x + ext.cx + 1, c.p[0].y + ext.cy + 1);
    if (pb) c.dc->SelectObject(pb);
    if (pp) c.dc->SelectObject(pp);
  }
  c.dc->RestoreDC(saved);
  if (prev) c.dc->SelectObject(prev);
}

// The rise mark is an arrow pointing up with its tip at the anchor, the fall
// mark one pointing down; a selected mark is drawn hollow.
void PaintMark(Ctx& c, bool up) {
  int x = c.p[0].x, y = c.p[0].y;
  COLORREF colour = up ? SchemeColor(3) : SchemeColor(6);
  // Direction from the tip to the body. With the tip at y = 100, the rise mark's head ends at 112
  // and its stem at 128; for the fall mark these are 88 and 72.
  int s = up ? 1 : -1;
  POINT pts[7] = {{x, y},
                  {x + 9, y + s * 12},
                  {x + 4, y + s * 12},
                  {x + 4, y + s * 28},
                  {x - 4, y + s * 28},
                  {x - 4, y + s * 12},
                  {x - 9, y + s * 12}};
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* pp = c.dc->SelectObject(&pen);
  CBrush* pb = c.selected ? static_cast<CBrush*>(c.dc->SelectStockObject(NULL_BRUSH)) : c.dc->SelectObject(&brush);
  int saved = c.dc->SaveDC();
  c.dc->IntersectClipRect(c.l, c.t, c.r, c.b);
  c.dc->Polygon(pts, 7);
  c.dc->RestoreDC(saved);
  if (pb) c.dc->SelectObject(pb);
  if (pp) c.dc->SelectObject(pp);
}

bool PointsMet(int tool, const POINT* pts, int n) {
  if (!pts) return false;
  if (tool == kToolText) return n >= 1;
  if (n < 2) return false;
  // The fans open only to the right, so a second anchor at the same x or left of the first is
  // refused, for painting and hit-testing alike.
  if ((tool == kToolSpeed || tool == kToolGann) && !(pts[0].x < pts[1].x)) return false;
  return true;
}

// The ids form one range with the delete command inside it, which is no line and has to be
// excepted.
bool ToolDrawn(int tool) { return tool >= 4106 && tool <= 4130 && tool != kToolDelete; }

}  // namespace

const char* DrawToolName(int tool) {
  // Kept apart from DrawToolTip because the wording differs: 4113 is "线性回归" here and "线形回归线"
  // there. A new tool needs an entry in both.
  switch (tool) {
    case 4106: return "线段";
    case 4107: return "直线";
    case 4108: return "黄金分割";
    case 4109: return "百分比线";
    case 4110: return "波段线";
    case 4111: return "线性回归带";
    case 4112: return "延长回归带";
    case 4113: return "线性回归";
    case 4114: return "周期线";
    case 4115: return "费波拉契线";
    case 4116: return "阻速线";
    case 4117: return "江恩角度线";
    case 4118: return "文字注释";
    case 4119: return "矩形";
    case 4120: return "圆弧线";
    case 4121: return "江恩时间线";
    case 4122: return "涨标记";
    case 4123: return "跌标记";
    case 4124: return "价格通道线";
    case 4125: return "平行直线";
    case 4127: return "黄金价位线";
    case 4128: return "黄金目标线";
    case 4129: return "箭头";
    case 4130: return "射线";
    default: return "无法识别";
  }
}

int DrawToolAnchorRows(int tool) {
  // Must come first, as the default below would give 2 for ids that are no line at all.
  if (!ToolDrawn(tool)) return 0;
  switch (tool) {
    case 4118: case 4122: case 4123: return 1;
    case 4124: case 4125: case 4128: return 3;
    default: return 2;
  }
}

const char* DrawToolTip(int command) {
  switch (command) {
    case 4104: return "画线工具";
    case 4105: return "请选定";
    case 4106: return "线段";
    case 4107: return "直线";
    case 4108: return "黄金分割";
    case 4109: return "百分比线";
    case 4110: return "波段线";
    case 4111: return "线形回归带";
    case 4112: return "延长线形回归带";
    case 4113: return "线形回归线";
    case 4114: return "周期线";
    case 4115: return "费波拉契线";
    case 4116: return "阻速线";
    case 4117: return "江恩角度线";
    case 4118: return "文字注释";
    case 4119: return "矩形";
    case 4120: return "圆弧线";
    case 4121: return "江恩时间序列";
    case 4122: return "涨标记";
    case 4123: return "跌标记";
    case 4124: return "价格通道线";
    case 4125: return "平行直线";
    case 4126: return "删除画线";
    case 4127: return "黄金价位线";
    case 4128: return "黄金目标线";
    case 4129: return "箭头";
    case 4130: return "射线";
    case 4149: return "画线信息浏览";
    case 4150: return "隐藏全部自画线";
    case 4151: return "编辑画线";
    default: return "";
  }
}

// Lists only the commands whose label differs from the tip, apart from a few repeated ones; the
// others, 4106 for example, take the tip, and unknown commands end up with its empty string.
const char* DrawToolLabel(int command) {
  switch (command) {
    case 4105: return "选定";
    case 4110: return "波段";
    case 4111: return "回归通道";
    case 4112: return "延长回归";
    case 4113: return "回归直线";
    case 4114: return "周期";
    case 4115: return "费波拉契";
    case 4116: return "阻速";
    case 4117: return "江恩角度";
    case 4120: return "圆弧";
    case 4121: return "江恩时间";
    case 4122: return "上涨标记";
    case 4123: return "下跌标记";
    case 4124: return "价格通道";
    case 4127: return "黄金价位";
    case 4128: return "黄金目标";
    case 4149: return "画线信息";
    case 4150: return "隐藏画线";
    case 4151: return "编辑画线";
    case 4104: return "画线工具";
    default: return DrawToolTip(command);   // two or four characters
  }
}

// Mode 0 leaves the line alone, 1 moves the second end to the pane's edge, 2 moves both; other
// modes return false with the points unchanged.
bool ExtendLine(int& x1, int& y1, int& x2, int& y2, int mode, int left, int top, int right, int bottom) {
  if (mode == 0) return true;
  if (mode != 1 && mode != 2) return false;
  if (x1 == x2) {
    if (mode == 1) {
      // An upright line has no slope to divide by. In mode 1 it keeps its direction, and two equal
      // points run to the bottom.
      y2 = y1 > y2 ? top : bottom;
    } else {
      y1 = top;
      y2 = bottom;
    }
    return true;
  }
  // The originals are kept because x2 and y2 are overwritten before y1 is worked out, and 64 bits
  // keep the products below from overflowing.
  long long ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
  int edge2 = ox2 > ox1 ? right : left;
  int edge1 = ox2 > ox1 ? left : right;
  // For (10,20) to (30,30) and right = 110, y2 = 30 + 80 * 10 / 20 = 70. The result may lie above
  // or below the pane; top and bottom count only for upright lines, and the stroke is clipped
  // later.
  y2 = (int)(oy2 + (edge2 - ox2) * (oy2 - oy1) / (ox2 - ox1));
  x2 = edge2;
  if (mode == 2) {
    y1 = (int)(oy1 + (edge1 - ox1) * (oy2 - oy1) / (ox2 - ox1));
    x1 = edge1;
  }
  return true;
}

// Spreads steps 0 to 240 over the pane: with left 50 and right 650, step 1 gives 50 + 3 and step
// 240 gives 650.
int IntradayStepX(int t, int left, int right) { return left + (int)(t * (double)(right - left) / 240 + 0.5); }

// A negative height asks for the character height without internal leading. Size 10 gives -16;
// sizes outside 1 to 50 give -14.
int DrawTextFontHeight(int size) { return size >= 1 && size <= 50 ? -(size + 6) : -14; }

std::string DrawTextFontFace() {
  const char* face = g_FontSettings[1].face;
  // The length is bounded by the array, so a face name that fills it without a terminator is still
  // read correctly.
  return face[0] ? std::string(face, strnlen(face, sizeof g_FontSettings[1].face)) : std::string("Arial");
}

void CDrawLineStore::PaintLine(CDC* dc, draw_line_record* line, const POINT* pts, int n, RECT pane, int dx,
                               int dy, int dragging, int selected, const draw_tool_extra& extra) {
  // Returns without touching the DC or the line when the input can't be drawn. line is not const
  // because painting a text note stores its colour and size.
  if (!dc || !line || !ToolDrawn(line->tool) || !PointsMet(line->tool, pts, n)) return;
  Ctx c;
  c.dc = dc;
  c.line = line;
  c.p = pts;
  c.n = n;
  // Only the pane is shifted by dx and dy; pts must already be in window coordinates.
  c.l = pane.left + dx;
  c.t = pane.top + dy;
  c.r = pane.right + dx;
  c.b = pane.bottom + dy;
  c.dragging = dragging;
  c.selected = selected;
  c.extra = &extra;
  Resolve(c);
  const POINT* p = pts;
  auto handles = [&](int count) {
    if (selected)
      for (int i = 0; i < count && i < n; ++i) Handle(c, p[i].x, p[i].y);
  };
  switch (line->tool) {
    case kToolSegment:
      Stroke(c, p[0].x, p[0].y, p[1].x, p[1].y);
      handles(2);
      break;
    case kToolArrow:
      PaintArrow(c);
      handles(2);
      break;
    case kToolLine:
      PaintExtended(c, p[0], {p[1].x - p[0].x, p[1].y - p[0].y});
      handles(2);
      break;
    case kToolRay:
      PaintRay(c, p[0].x, p[0].y, p[1].x, p[1].y, c.style);
      handles(2);
      break;
    case kToolRect: {
      int l = std::min(p[0].x, p[1].x), r = std::max(p[0].x, p[1].x);
      int t = std::min(p[0].y, p[1].y), b = std::max(p[0].y, p[1].y);
      Stroke(c, l, t, r, t);
      Stroke(c, r, t, r, b);
      Stroke(c, r, b, l, b);
      Stroke(c, l, b, l, t);
      handles(2);
      break;
    }
    case kToolChannel:
    case kToolParallel: {
      POINT d{p[1].x - p[0].x, p[1].y - p[0].y};
      PaintExtended(c, p[0], d);
      if (n > 2) {
        PaintExtended(c, p[2], d);
        // The channel's third line mirrors p[2] about p[0]: with p[0] at (100,200) and p[2] at
        // (100,170) it runs through (100,230), equally far on the other side.
        if (line->tool == kToolChannel) PaintExtended(c, {2 * p[0].x - p[2].x, 2 * p[0].y - p[2].y}, d);
      }
      handles(3);
      break;
    }
    case kToolSpeed:
      PaintSpeed(c);
      handles(2);
      break;
    case kToolGann:
      PaintGann(c);
      handles(2);
      break;
    case kToolArc:
      PaintArc(c);
      handles(2);
      break;
    case kToolGolden:
    case kToolPercent:
    case kToolBand: PaintLevels(c); break;
    case kToolGoldPrice: PaintGoldPrice(c); break;
    case kToolGoldTarget: PaintGoldTarget(c); break;
    case kToolCycle:
    case kToolFibo:
    case kToolGannTime: PaintSeries(c); break;
    case kToolRegBand:
    case kToolRegBandExt:
    case kToolRegLine: PaintRegression(c); break;
    case kToolText: PaintText(c, line); break;
    case kToolUpMark: PaintMark(c, true); break;
    case kToolDownMark: PaintMark(c, false); break;
    default: break;
  }
}

int CDrawLineStore::HitTest(const draw_line_record* line, const POINT* pts, int n, int x, int y, RECT pane, int dx,
                            int dy, const draw_tool_extra& extra) {
  // The same conditions as in PaintLine, so a line that is refused there can't be hit. The result
  // is an anchor's index, kDrawHitLine or kDrawHitMiss; anchors are tested before strokes because
  // they lie on them.
  if (!line || !ToolDrawn(line->tool) || !PointsMet(line->tool, pts, n)) return kDrawHitMiss;
  Ctx c;
  c.line = line;
  c.p = pts;
  c.n = n;
  c.l = pane.left + dx;
  c.t = pane.top + dy;
  c.r = pane.right + dx;
  c.b = pane.bottom + dy;
  c.extra = &extra;
  const POINT* p = pts;
  int a;
  switch (line->tool) {
    case kToolSegment:
    case kToolArrow:
      if ((a = AnchorHit(c, x, y, 2)) >= 0) return a;
      return OnSegment(x, y, p[0].x, p[0].y, p[1].x, p[1].y) ? kDrawHitLine : kDrawHitMiss;
    case kToolLine:
      if ((a = AnchorHit(c, x, y, 2)) >= 0) return a;
      return OnExtended(x, y, p[0], {p[1].x - p[0].x, p[1].y - p[0].y}) ? kDrawHitLine : kDrawHitMiss;
    case kToolRay:
      if ((a = AnchorHit(c, x, y, 2)) >= 0) return a;
      return HitRay(c, x, y);
    case kToolRect: {
      if ((a = AnchorHit(c, x, y, 2)) >= 0) return a;
      int l = std::min(p[0].x, p[1].x), r = std::max(p[0].x, p[1].x);
      int t = std::min(p[0].y, p[1].y), b = std::max(p[0].y, p[1].y);
      if (!(l - 5 < x && x < r + 5 && t - 5 < y && y < b + 5)) return kDrawHitMiss;
      // Only the sides count. For a square from 100 to 200, (103,150) hits and (150,150) misses,
      // which leaves the inside free for whatever lies under it.
      bool side = std::abs(x - l) < 5 || std::abs(x - r) < 5 || std::abs(y - t) < 5 || std::abs(y - b) < 5;
      return side ? kDrawHitLine : kDrawHitMiss;
    }
    case kToolChannel:
    case kToolParallel: {
      if ((a = AnchorHit(c, x, y, 3)) >= 0) return a;
      POINT d{p[1].x - p[0].x, p[1].y - p[0].y};
      if (OnExtended(x, y, p[0], d)) return kDrawHitLine;
      if (n > 2) {
        if (OnExtended(x, y, p[2], d)) return kDrawHitLine;
        if (line->tool == kToolChannel && OnExtended(x, y, {2 * p[0].x - p[2].x, 2 * p[0].y - p[2].y}, d))
          return kDrawHitLine;
      }
      return kDrawHitMiss;
    }
    case kToolSpeed: return HitFan(c, x, y, false);
    case kToolGann: return HitFan(c, x, y, true);
    case kToolArc: return HitArc(c, x, y);
    case kToolGolden:
    case kToolPercent:
    case kToolBand: return HitLevels(c, x, y);
    case kToolGoldPrice:
      for (double k : kGoldPrice)
        if (std::abs(y - GoldPriceY(c, k)) < 5) return kDrawHitLine;
      return kDrawHitMiss;
    case kToolGoldTarget: return HitGoldTarget(c, x, y);
    case kToolCycle:
    case kToolFibo:
    case kToolGannTime: return HitSeries(c, x, y);
    case kToolRegBand:
    case kToolRegBandExt:
    case kToolRegLine: return HitRegression(c, x, y);
    case kToolText:
      // Uses the size stored by the last PaintLine, so it lags behind a changed text or size until
      // the note is painted again.
      return p[0].x - 5 < x && x < p[0].x + line->text_width + 5 && p[0].y - 5 < y &&
                     y < p[0].y + line->text_height + 5
                 ? kDrawHitLine
                 : kDrawHitMiss;
    case kToolUpMark:
      // The box is centred 8 pixels from the tip towards the body: a rise mark with its tip at y =
      // 100 reacts from 99 to 117, a fall mark from 83 to 101.
      return std::abs(x - p[0].x) < 10 && std::abs(y - (p[0].y + 8)) < 10 ? kDrawHitLine : kDrawHitMiss;
    case kToolDownMark:
      return std::abs(x - p[0].x) < 10 && std::abs(y - (p[0].y - 8)) < 10 ? kDrawHitLine : kDrawHitMiss;
    default: return kDrawHitMiss;
  }
}

bool DrawToolThreePoint(int tool) { return tool == kToolChannel || tool == kToolParallel || tool == kToolGoldTarget; }
bool DrawToolOnePoint(int tool) { return tool == kToolText || tool == kToolUpMark || tool == kToolDownMark; }
bool DrawToolRegression(int tool) { return tool == kToolRegBand || tool == kToolRegBandExt || tool == kToolRegLine; }
bool DrawToolSeries(int tool) { return tool == kToolCycle || tool == kToolFibo || tool == kToolGannTime; }

// Counts the anchors kept in the record. The series and regression tools have 2 here, although
// painting them takes further derived points.
int DrawToolStoredAnchors(int tool) {
  if (tool < 4106 || tool > 4130 || tool == kToolDelete) return 0;
  if (DrawToolOnePoint(tool)) return 1;
  return DrawToolThreePoint(tool) ? 3 : 2;
}

// Any k other than 0 and 1 means the third anchor; there is no range check. The value getter and
// the setter below use the same mapping and must stay in step.
int DrawLineAnchorTime(const draw_line_record& r, int k) { return k == 0 ? r.time1 : k == 1 ? r.time2 : r.time3[0]; }
float DrawLineAnchorValue(const draw_line_record& r, int k) { return k == 0 ? r.value1 : k == 1 ? r.value2 : r.value3[0]; }
void SetDrawLineAnchor(draw_line_record& r, int k, int time, float value) {
  if (k == 0) {
    r.time1 = time;
    r.value1 = value;
  } else if (k == 1) {
    r.time2 = time;
    r.value2 = value;
  } else {
    r.time3[0] = time;
    r.value3[0] = value;
  }
}
