// The drawing context, pixel by pixel: fills, pens and their patterns,
// raster operations, text placement, clipping, origins and blits.
#include "platform/gui/dc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mem_dc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory context over a w x h colour bitmap filled with bg.
struct MemDC : kvtest::MemDC {
  MemDC(int w, int h, COLORREF bg = kWhite) : kvtest::MemDC(w, h, bg) {}
};

// The whole bitmap is walked, so a pixel too many is caught as well as one too few: the rectangle
// takes columns 2 to 6 and rows 3 to 5, its right and bottom edges being outside.
TEST(DcTest, FillSolidRectHitsExactlyItsPixels) {
  MemDC m(12, 10);
  RECT r{2, 3, 7, 6};
  m.dc.FillSolidRect(&r, kRed);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(m.at(x, y), PtInRect(&r, POINT{x, y}) ? kRed : kWhite) << x << "," << y;
  EXPECT_EQ(m.dc.GetBkColor(), kRed);   // it leaves its colour as the background colour
  // Reading off the bitmap gives 0xFFFFFFFF, which no RGB value can equal because its top byte is
  // 0.
  EXPECT_EQ(m.at(-1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(m.at(12, 0), 0xFFFFFFFFu);
}

// Runs of every length about the point where a row is set by the library's
// fill, at odd places, in a clipped context too: exactly their pixels.
TEST(DcTest, LongFillsHitExactlyTheirPixels) {
  struct Case {
    int x, w;
    bool clipped;
  } cases[] = {{0, 1, false},   {3, 63, false},  {5, 64, false}, {1, 65, false},  {7, 129, false},
               {0, 300, false}, {299, 1, false}, {13, 250, true}, {2, 70, true}};
  const COLORREF c = RGB(0x80, 0x81, 0x82);
  for (const Case& k : cases) {
    MemDC m(300, 6);
    // The clip leaves columns 40 to 119: the run 13+250 must shrink to 40..119 and the run 2+70 to
    // 40..71.
    RECT clip{40, 0, 120, 6};
    if (k.clipped) {
      CRgn rgn;
      rgn.CreateRectRgnIndirect(&clip);
      m.dc.SelectClipRgn(&rgn);
    }
    m.dc.FillSolidRect(k.x, 1, k.w, 4, c);
    SCOPED_TRACE(std::to_string(k.x) + "+" + std::to_string(k.w) + (k.clipped ? " clipped" : ""));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 300; ++x) {
        const bool in = x >= k.x && x < k.x + k.w && y >= 1 && y < 5 &&
                        (!k.clipped || (x >= clip.left && x < clip.right));
        ASSERT_EQ(m.at(x, y), in ? c : kWhite) << x << "," << y;
      }
  }
}

// The level and upright lines are drawn both ways, because the pixel left out is the one at the
// end of the travel and not the one at the right or bottom.
TEST(DcTest, LineToLeavesOutTheEndPixel) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{1, 5, 10, 5}, {10, 5, 1, 5}, {4, 1, 4, 9}, {4, 9, 4, 1}, {1, 1, 8, 8}, {8, 1, 1, 8}, {2, 1, 5, 10}, {9, 9, 0, 6}};
  for (const Case& c : cases) {
    MemDC m(12, 12);
    CPen pen(PS_SOLID, 1, kRed);
    m.dc.SelectObject(&pen);
    m.dc.MoveTo(c.x0, c.y0);
    m.dc.LineTo(c.x1, c.y1);
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " + std::to_string(c.x1) + "," + std::to_string(c.y1));
    EXPECT_EQ(m.at(c.x0, c.y0), kRed);
    EXPECT_EQ(m.at(c.x1, c.y1), kWhite);
    // One pixel per step along the longer axis, the end left out: from (2,1) to (5,10) the spans
    // are 3 and 9, so 9 pixels.
    EXPECT_EQ((int)m.Not(kWhite).size(), std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)));
    // The position still moves to the end, which is what lets the next LineTo start on the pixel
    // this one left out.
    EXPECT_EQ(m.dc.GetCurrentPosition(), (POINT{c.x1, c.y1}));
  }
  MemDC m(4, 4);
  m.dc.MoveTo(2, 2);
  m.dc.LineTo(2, 2);   // a zero-length line draws nothing
  EXPECT_TRUE(m.Not(kWhite).empty());
}

TEST(DcTest, StyledPensKeepTheirPixelPattern) {
  struct Case {
    int style;
    // Position 0 is the pixel the line starts on. The dotted pattern repeats after 6 pixels, the
    // dashed ones after 24.
    std::string on;   // one repeat of the pattern, '#' drawn
  } cases[] = {
      {PS_DOT, "###..."},
      {PS_DASH, "##################......"},
      {PS_DASHDOT, "#########......###......"},
      {PS_DASHDOTDOT, "#########...###...###..."},
      {PS_SOLID, "#"},
  };
  for (const Case& c : cases) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
      MemDC m(60, 3);
      CPen pen(c.style, 1, kRed);
      m.dc.SelectObject(&pen);
      m.dc.SetBkMode(mode);
      m.dc.SetBkColor(kBlue);
      m.dc.MoveTo(0, 1);
      m.dc.LineTo(50, 1);
      for (int x = 0; x < 50; ++x) {
        // The line starts at x 0, so x itself is the phase: for the dotted pen x 7 gives 7 % 6 =
        // 1, a drawn pixel, and x 10 gives 4, a gap.
        bool on = c.on[x % c.on.size()] == '#';
        // A gap is painted in the background colour in OPAQUE mode, and shows the bitmap in
        // TRANSPARENT mode.
        COLORREF gap = mode == OPAQUE ? kBlue : kWhite;
        EXPECT_EQ(m.at(x, 1), on ? kRed : gap) << "style " << c.style << " mode " << mode << " x " << x;
      }
      // The dotted pattern would draw here, as 50 % 6 = 2, and so would the solid pen; the pixel
      // is white because the end is left out.
      EXPECT_EQ(m.at(50, 1), kWhite);
    }
  }
}

TEST(DcTest, DotPatternRunsOnAcrossSegmentsAndRestartsAtMoveTo) {
  MemDC m(20, 4);
  CPen pen(PS_DOT, 1, kRed);
  m.dc.SelectObject(&pen);
  m.dc.SetBkMode(TRANSPARENT);
  m.dc.MoveTo(0, 1);
  m.dc.LineTo(4, 1);    // ###. then the next segment goes on with ..
  // Four pixels were used, so this segment begins at phase 4, a gap. Had it started afresh, the
  // row would read "###.###...##".
  m.dc.LineTo(12, 1);
  std::string row;
  for (int x = 0; x < 12; ++x) row += m.at(x, 1) == kRed ? '#' : '.';
  EXPECT_EQ(row, "###...###...");
  // MoveTo sets the pattern back to its first dot, so the run from x 4 begins with three drawn
  // pixels whatever the line before left over.
  m.dc.MoveTo(4, 2);
  m.dc.LineTo(10, 2);
  row.clear();
  for (int x = 4; x < 10; ++x) row += m.at(x, 2) == kRed ? '#' : '.';
  EXPECT_EQ(row, "###...");
  // A vertical dotted line keeps the same pattern.
  MemDC v(3, 12);
  v.dc.SelectObject(&pen);
  v.dc.SetBkMode(TRANSPARENT);
  v.dc.MoveTo(1, 0);
  v.dc.LineTo(1, 12);
  row.clear();
  for (int y = 0; y < 12; ++y) row += v.at(1, y) == kRed ? '#' : '.';
  EXPECT_EQ(row, "###...###...");
}

// Something busy underneath, so that every raster operation has work to do.
void Busy(MemDC& m) {
  RECT r{0, 0, m.w(), m.h()};
  m.dc.FillGradientRect(&r, RGB(10, 200, 30), RGB(240, 20, 180), true);
  CFont f;
  f.CreateSimple("宋体", -14);
  m.dc.SelectObject(&f);
  m.dc.SetBkMode(TRANSPARENT);
  m.dc.SetTextColor(RGB(250, 250, 0));
  m.dc.TextOut(3, 3, "上证指数 1234.56");
}

// XOR, NOT and NOT-XOR undo themselves: for XOR, d ^ p ^ p = d, and two inversions cancel. A
// second identical drawing therefore gives the old picture back, provided both passes touch the
// same pixels the same number of times.
TEST(DcTest, RasterOperationsDrawnTwiceRestoreEveryPixel) {
  for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN}) {
    for (int width : {1, 3}) {
      for (int style : {PS_SOLID, PS_DOT}) {
        MemDC m(80, 60);
        Busy(m);
        // A deep copy, so that later drawing on the bitmap cannot reach the picture kept for
        // comparison.
        QImage before = m.bmp.GetImage().copy();
        CPen pen(style, width, RGB(200, 120, 40));
        CBrush brush(RGB(30, 60, 90));
        m.dc.SelectObject(&pen);
        m.dc.SelectObject(&brush);
        m.dc.SetROP2(rop);
        m.dc.SetBkMode(OPAQUE);
        auto draw = [&] {
          m.dc.MoveTo(2, 2);
          m.dc.LineTo(70, 40);
          m.dc.LineTo(10, 55);
          m.dc.LineTo(2, 2);
          POINT poly[] = {{5, 5}, {40, 8}, {30, 30}, {8, 25}};
          m.dc.Polyline(poly, 4);
          m.dc.Rectangle(20, 10, 60, 50);
          m.dc.Ellipse(30, 5, 75, 35);
          m.dc.Polygon(poly, 4);
          m.dc.Pie(10, 10, 50, 50, 50, 30, 30, 10);
          m.dc.Arc(0, 0, 40, 40, 40, 20, 0, 20);
        };
        draw();
        // Guards the check below: operations that drew nothing would restore the picture
        // trivially.
        EXPECT_NE(m.bmp.GetImage(), before);
        draw();
        EXPECT_EQ(m.bmp.GetImage(), before) << "rop " << rop << " width " << width << " style " << style;
      }
    }
  }
}

TEST(DcTest, XorPenFlipsTheColourBits) {
  MemDC m(10, 3);
  CPen pen(PS_SOLID, 1, RGB(0x12, 0x34, 0x56));
  m.dc.SelectObject(&pen);
  m.dc.SetROP2(R2_XORPEN);
  m.dc.MoveTo(0, 1);
  m.dc.LineTo(5, 1);
  // On white the result is the complement of the pen: 0xFF ^ 0x12 = 0xED, then 0xCB and 0xA9.
  EXPECT_EQ(m.at(0, 1), RGB(0xFF ^ 0x12, 0xFF ^ 0x34, 0xFF ^ 0x56));
  EXPECT_EQ(m.dc.SetROP2(R2_COPYPEN), R2_XORPEN);
}

// What InkOf finds: how many pixels are inked, how many of them lie outside the box, and their
// extremes. The minimums start above and the maximums below any real coordinate, so the first
// inked pixel sets all four; with no ink they keep those start values, so count has to be looked
// at first.
struct Ink {
  int count = 0, outside = 0;
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};
Ink InkOf(const MemDC& m, COLORREF bg, const RECT& box) {
  Ink k;
  for (int y = 0; y < m.h(); ++y)
    for (int x = 0; x < m.w(); ++x) {
      if (m.at(x, y) == bg) continue;
      ++k.count;
      if (!PtInRect(&box, POINT{x, y})) ++k.outside;
      k.minX = std::min(k.minX, x);
      k.maxX = std::max(k.maxX, x);
      k.minY = std::min(k.minY, y);
      k.maxY = std::max(k.maxY, y);
    }
  return k;
}

TEST(DcTest, CentredTextLandsInsideItsRectangle) {
  for (const char* face : {"宋体", "System", "Arial", "楷体_GB2312"}) {
    MemDC m(200, 60, RGB(0, 0, 0));
    CFont f;
    ASSERT_TRUE(f.CreateSimple(face, 16));
    m.dc.SelectObject(&f);
    m.dc.SetBkMode(TRANSPARENT);
    m.dc.SetTextColor(RGB(255, 255, 255));
    RECT box{40, 10, 160, 45};
    int h = m.dc.DrawText("上证指数", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_GT(h, 0);
    Ink k = InkOf(m, RGB(0, 0, 0), box);
    SCOPED_TRACE(std::string(face) + " -> " + f.GetResolvedFamily());
    EXPECT_GT(k.count, 40);
    EXPECT_EQ(k.outside, 0);
    // Centred: the ink's middle lies near the box's middle.
    EXPECT_NEAR((k.minX + k.maxX) / 2.0, (box.left + box.right - 1) / 2.0, 3.0);
    // The last row inside is bottom - 1, so the middle is (10 + 45 - 1) / 2 = 27; the tolerance of
    // 4 allows for glyphs that do not fill their cell evenly.
    EXPECT_NEAR((k.minY + k.maxY) / 2.0, (box.top + box.bottom - 1) / 2.0, 4.0);
  }
}

TEST(DcTest, ChineseFacesMapToAnInstalledChineseFont) {
  CFont f;
  f.CreateSimple("宋体", -12);
  // Passes only where a WenQuanYi font is installed; the resolved name is printed when another one
  // was chosen.
  EXPECT_NE(f.GetResolvedFamily().find("WenQuanYi"), std::string::npos) << f.GetResolvedFamily();
  MemDC m(10, 10);
  m.dc.SelectObject(&f);
  SIZE one = m.dc.GetTextExtent("笔"), four = m.dc.GetTextExtent("上证指数");
  EXPECT_GT(one.cx, 6);
  // Chinese glyphs share one width, so four of them take four times one, give or take 2 pixels for
  // rounding.
  EXPECT_NEAR(four.cx, 4 * one.cx, 2);
  EXPECT_EQ(m.dc.GetTextExtent("").cx, 0);
  TEXTMETRIC tm;
  ASSERT_TRUE(m.dc.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, one.cy);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  // A positive height is the cell height: the line fits in it.
  CFont cell;
  cell.CreateSimple("Arial", 15);
  m.dc.SelectObject(&cell);
  EXPECT_LE(m.dc.GetTextExtent("Ag").cy, 15);
  EXPECT_GE(m.dc.GetTextExtent("Ag").cy, 12);
}

TEST(DcTest, DrawTextMeasuresWrapsAndElides) {
  MemDC m(200, 100, RGB(0, 0, 0));
  CFont f;
  f.CreateSimple("宋体", -12);
  m.dc.SelectObject(&f);
  int lh = m.dc.GetTextExtent("上").cy;
  SIZE whole = m.dc.GetTextExtent("上证指数");
  // DT_CALCRECT draws nothing and fits the rectangle to the text instead: from (5,5) the right
  // edge comes in from 500 to 5 + whole.cx and the bottom goes down to 5 + lh.
  RECT calc{5, 5, 500, 5};
  EXPECT_EQ(m.dc.DrawText("上证指数", -1, &calc, DT_CALCRECT | DT_SINGLELINE), lh);
  EXPECT_EQ(calc.right - calc.left, whole.cx);
  EXPECT_EQ(calc.bottom - calc.top, lh);
  // Word-break splits Chinese text between characters.
  RECT narrow{0, 0, whole.cx / 2 + 1, 0};
  // The box has half the text's width plus one pixel, room for two of the four characters, so two
  // lines come out.
  EXPECT_EQ(m.dc.DrawText("上证指数", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * lh);
  RECT words{0, 0, m.dc.GetTextExtent("alpha beta").cx - 1, 0};
  EXPECT_EQ(m.dc.DrawText("alpha beta", -1, &words, DT_CALCRECT | DT_WORDBREAK), 2 * lh);
  RECT lines{0, 0, 300, 0};
  EXPECT_EQ(m.dc.DrawText("a\nb\nc", -1, &lines, DT_CALCRECT), 3 * lh);
  // Prefix characters vanish unless DT_NOPREFIX.
  RECT pre{0, 0, 300, 0};
  m.dc.DrawText("&ab", -1, &pre, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(pre.right - pre.left, m.dc.GetTextExtent("ab").cx);
  m.dc.DrawText("&ab", -1, &pre, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(pre.right - pre.left, m.dc.GetTextExtent("&ab").cx);
  // An elided text stays in its box, and so does a clipped one.
  m.dc.SetTextColor(RGB(255, 255, 255));
  m.dc.SetBkMode(TRANSPARENT);
  // Room for two characters against a text of eight, so the ellipsis must cut it.
  RECT box{10, 20, 10 + whole.cx / 2, 20 + lh};
  m.dc.DrawText("上证指数上证指数", -1, &box, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  Ink k = InkOf(m, RGB(0, 0, 0), box);
  EXPECT_GT(k.count, 0);
  EXPECT_EQ(k.outside, 0);
}

// An opaque text paints its whole cell, extent wide and extent high, from the given point. The
// corners tested carry no glyph ink, so they show the background colour, and one pixel further
// left or right the ground is untouched.
TEST(DcTest, OpaqueTextFillsItsCellWithTheBackgroundColour) {
  MemDC m(100, 30, RGB(0, 0, 0));
  CFont f;
  f.CreateSimple("Arial", -12);
  m.dc.SelectObject(&f);
  m.dc.SetBkMode(OPAQUE);
  m.dc.SetBkColor(kBlue);
  m.dc.SetTextColor(kWhite);
  m.dc.TextOut(5, 5, "88");
  SIZE s = m.dc.GetTextExtent("88");
  EXPECT_EQ(m.at(5, 5), kBlue);
  EXPECT_EQ(m.at(5 + s.cx - 1, 5 + s.cy - 1), kBlue);
  EXPECT_EQ(m.at(5 + s.cx, 5), RGB(0, 0, 0));
  EXPECT_EQ(m.at(4, 5), RGB(0, 0, 0));
  // Right alignment ends the text at x.
  MemDC r(100, 30, RGB(0, 0, 0));
  r.dc.SelectObject(&f);
  // r sets no background mode: the opaque cell shows that a fresh context starts in OPAQUE.
  r.dc.SetBkColor(kBlue);
  r.dc.SetTextAlign(TA_RIGHT);
  r.dc.TextOut(50, 5, "88");
  EXPECT_EQ(r.at(49, 5), kBlue);
  EXPECT_EQ(r.at(50, 5), RGB(0, 0, 0));
  EXPECT_EQ(r.at(50 - s.cx, 5), kBlue);
  EXPECT_EQ(r.at(49 - s.cx, 5), RGB(0, 0, 0));
}

// Ink of one colour inside a box, and outside it.
int CountOf(const MemDC& m, COLORREF c, const RECT& box, bool inside) {
  int n = 0;
  for (int y = 0; y < m.h(); ++y)
    for (int x = 0; x < m.w(); ++x)
      if (m.at(x, y) == c && (PtInRect(&box, POINT{x, y}) != 0) == inside) ++n;
  return n;
}

TEST(DcTest, TextsRepeatTheirPixelsWhateverWasDrawnBefore) {
  // The same texts in a fresh context and in one that drew others first (in
  // other fonts, colours and clips) come out pixel for pixel the same.
  const char* const texts[] = {"10.52", "-3.07%", "浦发银行", "万科A 12", "Vol 3456", "a\tb", ""};
  CFont arial, song, under;
  arial.CreateSimple("Arial", -12);
  song.CreateSimple("宋体", 16, FW_BOLD);
  under.CreateSimple("Arial", 15, FW_NORMAL, false, true);
  auto paint = [&](MemDC& m) {
    for (CFont* f : {&arial, &song, &under}) {
      m.dc.SelectObject(f);
      int y = 2;
      for (const char* t : texts) {
        m.dc.SetTextColor(y % 3 ? RGB(255, 255, 0) : RGB(0, 255, 255));
        RECT cell{0, y, 70, y + 18};
        m.dc.DrawText(t, -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        m.dc.TextOut(80, y, t);
        y += 20;
      }
      m.dc.OffsetViewportOrg(160, 0);
    }
    m.dc.SetViewportOrg(0, 0);
  };
  MemDC fresh(480, 150, RGB(0, 0, 0)), used(480, 150, RGB(0, 0, 0));
  used.dc.SetTextColor(kRed);
  used.dc.SelectObject(&song);
  used.dc.IntersectClipRect(3, 3, 40, 40);
  for (int i = 0; i < 3; ++i) used.dc.TextOut(i, i, "88.88 上证");
  used.dc.SelectClipRgn(nullptr);
  used.dc.FillSolidRect(0, 0, 480, 150, RGB(0, 0, 0));
  paint(fresh);
  paint(used);
  paint(used);   // drawn again over itself: the glyphs kept from the first pass
  // fresh is painted first and this one last, with the used context's passes between them, so
  // anything wrongly kept from one drawing to the next shows as a difference between these two.
  MemDC again(480, 150, RGB(0, 0, 0));
  paint(again);
  int ink = 0, diff = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 480; ++x) {
      ink += fresh.at(x, y) != RGB(0, 0, 0);
      diff += fresh.at(x, y) != again.at(x, y);
    }
  EXPECT_GT(ink, 500);
  EXPECT_EQ(0, diff);
  // Over itself in TRANSPARENT mode the antialiased edges darken nothing:
  // every inked pixel of the fresh one is inked in the other.
  int lost = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 480; ++x) lost += fresh.at(x, y) != RGB(0, 0, 0) && used.at(x, y) == RGB(0, 0, 0);
  EXPECT_EQ(0, lost);
}

// The same string goes to the same place twice; the clip and the colour alone change, so red right
// of x 100 or blue left of it would mean that something of an earlier state was still in use.
TEST(DcTest, TextFollowsEachChangeOfColourFontAndClip) {
  MemDC m(200, 40, RGB(0, 0, 0));
  CFont f;
  f.CreateSimple("Arial", -14, FW_BOLD);
  m.dc.SelectObject(&f);
  m.dc.SetBkMode(TRANSPARENT);
  const RECT left{0, 0, 100, 40}, right{100, 0, 200, 40};
  m.dc.SetTextColor(kRed);
  m.dc.IntersectClipRect(&left);
  m.dc.TextOut(60, 10, "8888888");   // runs over the clip's edge
  m.dc.SelectClipRgn(nullptr);
  m.dc.IntersectClipRect(&right);
  m.dc.SetTextColor(kBlue);
  m.dc.TextOut(60, 10, "8888888");
  EXPECT_GT(CountOf(m, kRed, left, true), 10);
  EXPECT_EQ(0, CountOf(m, kRed, left, false));
  EXPECT_GT(CountOf(m, kBlue, right, true), 10);
  EXPECT_EQ(0, CountOf(m, kBlue, right, false));
}

TEST(DcTest, ImagesHandedOutKeepWhatTheyHeld) {
  MemDC m(120, 30, RGB(0, 0, 0));
  CFont f;
  f.CreateSimple("Arial", -14, FW_BOLD);
  m.dc.SelectObject(&f);
  m.dc.SetBkMode(TRANSPARENT);
  m.dc.SetTextColor(kWhite);
  m.dc.TextOut(2, 5, "88");
  const QImage before = m.bmp.GetImage();   // shares the pixels until the next drawing
  // The drawing has to part from the shared pixels first; otherwise this text would also appear in
  // before.
  m.dc.TextOut(60, 5, "88");
  int leftInk = 0, rightInk = 0, rightInkBefore = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool inked = m.at(x, y) != RGB(0, 0, 0);
      // The mask drops the alpha byte, which may be set even for black.
      const bool inkedBefore = (before.pixel(x, y) & 0xFFFFFF) != 0;
      (x < 60 ? leftInk : rightInk) += inked;
      if (x >= 60) rightInkBefore += inkedBefore;
    }
  EXPECT_GT(leftInk, 10);
  EXPECT_GT(rightInk, 10);
  EXPECT_EQ(0, rightInkBefore);
  // A painter of the caller's own on the surface, between two texts.
  QImage* surface = m.dc.GetSurface();
  ASSERT_NE(nullptr, surface);
  {
    QPainter p(surface);
    p.fillRect(0, 0, 120, 30, Qt::black);
  }
  m.dc.TextOut(30, 5, "88");
  // Ink in columns 30 to 59 counts 1 and ink elsewhere -1000. The area inside has 30 x 30 = 900
  // pixels, so a single stray one already makes the sum negative.
  int ink = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) ink += m.at(x, y) != RGB(0, 0, 0) ? (x >= 30 && x < 60 ? 1 : -1000) : 0;
  EXPECT_GT(ink, 10);
  // One bitmap drawn by two contexts in turn.
  CDC other;
  other.CreateCompatibleDC(nullptr);
  m.dc.SelectObject(&f);
  m.dc.TextOut(2, 5, "1");
  // A bitmap belongs to one context at a time, so the spare takes its place in m before the other
  // context selects it.
  CBitmap spare;
  spare.CreateCompatibleBitmap(nullptr, 4, 4);
  m.dc.SelectObject(&spare);
  other.SelectObject(&m.bmp);
  other.SelectObject(&f);
  other.SetBkMode(TRANSPARENT);
  other.SetTextColor(kRed);
  other.TextOut(90, 5, "1");
  // Full kRed alone counts: edge pixels blended with the black ground are left out, hence the low
  // limit of 3.
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 88; x < 120; ++x) red += other.GetPixel(x, y) == kRed;
  EXPECT_GT(red, 3);
}

TEST(DcTest, ClippingLimitsEveryDrawingAndSaveRestoreBringsItBack) {
  MemDC m(20, 20);
  RECT all{0, 0, 20, 20};
  EXPECT_EQ(m.dc.IntersectClipRect(5, 5, 15, 15), SIMPLEREGION);
  // Saved with the outer clip in place and before the hole is cut, so RestoreDC brings back the
  // square without the hole and not an unclipped context.
  int level = m.dc.SaveDC();
  EXPECT_EQ(m.dc.ExcludeClipRect(8, 8, 10, 10), COMPLEXREGION);
  m.dc.FillSolidRect(&all, kRed);
  RECT box;
  EXPECT_EQ(m.dc.GetClipBox(&box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{5, 5, 15, 15}));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool in = x >= 5 && x < 15 && y >= 5 && y < 15 && !(x >= 8 && x < 10 && y >= 8 && y < 10);
      ASSERT_EQ(m.at(x, y), in ? kRed : kWhite) << x << "," << y;
    }
  EXPECT_TRUE(m.dc.RestoreDC(level));
  m.dc.FillSolidRect(&all, kBlue);
  EXPECT_EQ(m.at(8, 8), kBlue);
  EXPECT_EQ(m.at(4, 4), kWhite);
  EXPECT_FALSE(m.dc.RestoreDC(5));
  // A clip region, then none.
  CRgn rgn;
  rgn.CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(m.dc.SelectClipRgn(&rgn), SIMPLEREGION);
  CPen pen(PS_SOLID, 1, kRed);
  m.dc.SelectObject(&pen);
  m.dc.MoveTo(0, 1);
  m.dc.LineTo(20, 1);
  EXPECT_EQ(m.at(2, 1), kRed);
  EXPECT_EQ(m.at(3, 1), kWhite);
  m.dc.SelectClipRgn(nullptr);
  m.dc.MoveTo(0, 2);
  m.dc.LineTo(20, 2);
  EXPECT_EQ(m.at(19, 2), kRed);
  // Clipped text stays in the clip.
  MemDC t(100, 40, RGB(0, 0, 0));
  t.dc.IntersectClipRect(0, 0, 20, 40);
  t.dc.SetTextColor(kWhite);
  t.dc.SetBkMode(TRANSPARENT);
  t.dc.TextOut(2, 2, "上证指数上证指数");
  Ink k = InkOf(t, RGB(0, 0, 0), RECT{0, 0, 20, 40});
  EXPECT_GT(k.count, 0);
  EXPECT_EQ(k.outside, 0);
}

TEST(DcTest, ViewportOriginMovesDrawingAndClipRectangles) {
  MemDC m(20, 20);
  EXPECT_EQ(m.dc.SetViewportOrg(5, 6), (POINT{0, 0}));
  m.dc.SetPixel(0, 0, kRed);
  EXPECT_EQ(m.at(5 - 5, 6 - 6), kRed);   // GetPixel goes through the origin too
  m.dc.SetViewportOrg(0, 0);
  EXPECT_EQ(m.at(5, 6), kRed);
  m.dc.OffsetViewportOrg(2, 2);
  m.dc.IntersectClipRect(0, 0, 2, 2);   // device (2,2)-(4,4)
  // The clip is kept in device pixels: moving the origin back does not carry it along, and columns
  // and rows 2 and 3 stay the open part.
  m.dc.SetViewportOrg(0, 0);
  RECT all{0, 0, 20, 20};
  m.dc.FillSolidRect(&all, kBlue);
  EXPECT_EQ(m.at(2, 2), kBlue);
  EXPECT_EQ(m.at(3, 3), kBlue);
  EXPECT_EQ(m.at(4, 4), kWhite);
  EXPECT_EQ(m.at(1, 1), kWhite);
}

TEST(DcTest, RectangleFramesWithThePenAndFillsWithTheBrush) {
  MemDC m(12, 12);
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(kBlue);
  // Selecting returns the object that was in use, which for a fresh context is a stock one.
  CPen* oldPen = m.dc.SelectObject(&pen);
  CBrush* oldBrush = m.dc.SelectObject(&brush);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  m.dc.Rectangle(2, 2, 8, 7);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      COLORREF want = kWhite;
      // The right and bottom edges are outside, so the frame runs in columns 2 and 7 and rows 2
      // and 6.
      if (x >= 2 && x < 8 && y >= 2 && y < 7) want = (x == 2 || x == 7 || y == 2 || y == 6) ? kRed : kBlue;
      ASSERT_EQ(m.at(x, y), want) << x << "," << y;
    }
  // Without a pen the inside stops one pixel short of the right and bottom edges.
  MemDC n(12, 12);
  n.dc.SelectStockObject(NULL_PEN);
  n.dc.SelectObject(&brush);
  n.dc.Rectangle(2, 2, 8, 7);
  // Columns 2 to 6 and rows 2 to 5, 20 pixels, where the pen and brush together covered 6 x 5 =
  // 30.
  EXPECT_EQ(n.Not(kWhite).size(), 5u * 4u);
  EXPECT_EQ(n.at(6, 5), kBlue);
  EXPECT_EQ(n.at(7, 5), kWhite);
  // A null brush leaves the inside alone.
  MemDC h(12, 12);
  h.dc.SelectStockObject(NULL_BRUSH);
  h.dc.Rectangle(2, 2, 8, 7);
  EXPECT_EQ(h.at(4, 4), kWhite);
  EXPECT_EQ(h.at(2, 4), RGB(0, 0, 0));
}

// The pen is deleted and its object destroyed before the line is drawn, so the red line can come
// only from a copy held in the context.
TEST(DcTest, SelectedObjectsAreCopiedIntoTheContext) {
  MemDC m(10, 3);
  auto pen = std::make_unique<CPen>(PS_SOLID, 1, kRed);
  m.dc.SelectObject(pen.get());
  pen->DeleteObject();
  pen.reset();
  m.dc.MoveTo(0, 1);
  m.dc.LineTo(5, 1);
  EXPECT_EQ(m.at(2, 1), kRed);
  CPen nullPen;
  EXPECT_EQ(m.dc.SelectObject(&nullPen), nullptr);   // a pen never created is refused
  CGdiObject* prev = m.dc.SelectStockObject(BLACK_PEN);
  EXPECT_NE(prev, nullptr);
  EXPECT_EQ(m.dc.GetCurrentPen(), GetStockObject(BLACK_PEN));
}

TEST(DcTest, Draw3dRectAndFrameRect) {
  MemDC m(10, 10);
  // Width 6 and height 5 cover columns 1 to 6 and rows 1 to 5. The top right and bottom left
  // corners belong to the second colour.
  m.dc.Draw3dRect(1, 1, 6, 5, kRed, kBlue);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(m.at(x, 1), kRed) << x;   // top without its last pixel
  for (int y = 1; y < 5; ++y) EXPECT_EQ(m.at(1, y), kRed) << y;   // left without its last pixel
  for (int y = 1; y < 6; ++y) EXPECT_EQ(m.at(6, y), kBlue) << y;
  for (int x = 1; x < 7; ++x) EXPECT_EQ(m.at(x, 5), kBlue) << x;
  EXPECT_EQ(m.at(3, 3), kWhite);
  MemDC f(10, 10);
  CBrush b(kRed);
  RECT r{2, 2, 6, 6};
  f.dc.FrameRect(&r, &b);
  // A frame one pixel wide around 4 x 4 leaves out the inner 2 x 2: 16 - 4 = 12.
  EXPECT_EQ(f.Not(kWhite).size(), 12u);
  EXPECT_EQ(f.at(5, 5), kRed);
  EXPECT_EQ(f.at(3, 3), kWhite);
}

TEST(DcTest, BitBltRasterOperations) {
  // Mixed bits in both colours keep the operations apart: SRCINVERT gives RGB(0xCC, 0xAA, 0xAA)
  // and SRCAND RGB(0x30, 0x05, 0x55).
  const COLORREF s = RGB(0xF0, 0x0F, 0x55), d = RGB(0x3C, 0xA5, 0xFF);
  struct Case {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, s},
      {SRCINVERT, s ^ d},
      {SRCAND, s & d},
      {SRCPAINT, s | d},
      {NOTSRCCOPY, ~s & 0xFFFFFF},
      {DSTINVERT, ~d & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    MemDC src(4, 4, s), dst(6, 6, d);
    EXPECT_TRUE(dst.dc.BitBlt(1, 1, 4, 4, &src.dc, 0, 0, c.rop));
    EXPECT_EQ(dst.at(1, 1), c.want) << std::hex << c.rop;
    EXPECT_EQ(dst.at(4, 4), c.want) << std::hex << c.rop;
    EXPECT_EQ(dst.at(0, 0), d);
    EXPECT_EQ(dst.at(5, 5), d);
  }
  // XOR blitting twice restores.
  MemDC src(8, 8), dst(8, 8);
  Busy(src);
  Busy(dst);
  dst.dc.SetPixel(3, 3, kRed);
  QImage before = dst.bmp.GetImage().copy();
  dst.dc.BitBlt(0, 0, 8, 8, &src.dc, 0, 0, SRCINVERT);
  dst.dc.BitBlt(0, 0, 8, 8, &src.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(dst.bmp.GetImage(), before);
}

TEST(DcTest, BitBltWithinOneBitmapAndOutsideTheSource) {
  MemDC m(10, 3);
  for (int x = 0; x < 10; ++x) m.dc.SetPixel(x, 0, RGB(x * 20, 0, 0));
  // Copied pixel by pixel from the left, x 4 would read x 2 after it was overwritten and get 0
  // instead of 40; the source has to be read as it was before the call.
  m.dc.BitBlt(2, 0, 8, 1, &m.dc, 0, 0, SRCCOPY);   // overlapping move to the right
  for (int x = 2; x < 10; ++x) EXPECT_EQ(m.at(x, 0), RGB((x - 2) * 20, 0, 0)) << x;
  MemDC src(2, 2, kRed), dst(5, 5);
  dst.dc.BitBlt(0, 0, 5, 5, &src.dc, 0, 0, SRCCOPY);   // only the 2 x 2 the source has
  EXPECT_EQ(dst.at(1, 1), kRed);
  EXPECT_EQ(dst.at(2, 2), kWhite);
}

TEST(DcTest, MonochromeMasksFollowTheBackgroundAndTextColours) {
  // Colour -> mono: pixels of the source's background colour become white.
  MemDC colour(4, 1, kBlue);
  colour.dc.SetPixel(1, 0, kRed);
  CDC maskDC;
  maskDC.CreateCompatibleDC(nullptr);
  CBitmap mask;
  ASSERT_TRUE(mask.CreateBitmap(4, 1, 1, 1));
  EXPECT_TRUE(mask.IsMonochrome());
  maskDC.SelectObject(&mask);
  // The source context's background colour decides what turns white, not that of the mask context.
  colour.dc.SetBkColor(kBlue);
  maskDC.BitBlt(0, 0, 4, 1, &colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(maskDC.GetPixel(0, 0), kWhite);
  EXPECT_EQ(maskDC.GetPixel(1, 0), RGB(0, 0, 0));
  // Mono -> colour: 0 takes the text colour, 1 the background colour.
  MemDC out(4, 1);
  // This way round the colours are those of the destination context: mask pixel 0 is white and
  // takes the background colour, pixel 1 is black and takes the text colour.
  out.dc.SetTextColor(RGB(1, 2, 3));
  out.dc.SetBkColor(RGB(4, 5, 6));
  out.dc.BitBlt(0, 0, 4, 1, &maskDC, 0, 0, SRCCOPY);
  EXPECT_EQ(out.at(0, 0), RGB(4, 5, 6));
  EXPECT_EQ(out.at(1, 0), RGB(1, 2, 3));
  // A bitmap made compatible with a fresh memory context is monochrome, as it always was.
  CDC fresh;
  fresh.CreateCompatibleDC(nullptr);
  CBitmap b;
  b.CreateCompatibleBitmap(&fresh, 3, 3);
  EXPECT_TRUE(b.IsMonochrome());
}

TEST(DcTest, StretchAndTransparentBlt) {
  MemDC src(2, 2);
  src.dc.SetPixel(0, 0, kRed);
  src.dc.SetPixel(1, 1, kBlue);
  MemDC dst(4, 4, RGB(0, 0, 0));
  // Twice the size, so each source pixel becomes a 2 x 2 block: (0,0) to (1,1) red, (2,2) to (3,3)
  // blue, and (3,0) comes from the white pixel (1,0).
  dst.dc.StretchBlt(0, 0, 4, 4, &src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), kRed);
  EXPECT_EQ(dst.at(1, 1), kRed);
  EXPECT_EQ(dst.at(2, 2), kBlue);
  EXPECT_EQ(dst.at(3, 0), kWhite);
  MemDC mir(2, 2, RGB(0, 0, 0));
  // With width -2 from x 1 the picture runs leftwards: source column 0 lands on x 1 and column 1
  // on x 0.
  mir.dc.StretchBlt(1, 0, -2, 2, &src.dc, 0, 0, 2, 2, SRCCOPY);   // mirrored left-right
  EXPECT_EQ(mir.at(1, 0), kRed);
  EXPECT_EQ(mir.at(0, 1), kBlue);
  MemDC t(2, 2, RGB(0, 0, 0));
  t.dc.TransparentBlt(0, 0, 2, 2, &src.dc, 0, 0, 2, 2, kWhite);
  EXPECT_EQ(t.at(0, 0), kRed);
  EXPECT_EQ(t.at(1, 0), RGB(0, 0, 0));   // key colour left out
  EXPECT_EQ(t.at(1, 1), kBlue);
}

TEST(DcTest, GradientFillRunsFromTheFirstColour) {
  MemDC m(10, 4);
  RECT r{0, 0, 10, 4};
  m.dc.FillGradientRect(&r, RGB(0, 0, 0), RGB(200, 100, 250), true);
  EXPECT_EQ(m.at(0, 0), RGB(0, 0, 0));
  // Column 5 of 10 is half way: 200, 100 and 250 become 100, 50 and 125.
  EXPECT_EQ(m.at(5, 2), RGB(100, 50, 125));
  for (int x = 1; x < 10; ++x) EXPECT_GT(GetRValue(m.at(x, 3)), GetRValue(m.at(x - 1, 3)));
  MemDC v(3, 10);
  RECT rv{0, 0, 3, 10};
  v.dc.FillGradientRect(&rv, RGB(250, 0, 0), RGB(0, 0, 0), false);
  EXPECT_EQ(v.at(1, 0), RGB(250, 0, 0));
  EXPECT_LT(GetRValue(v.at(1, 9)), GetRValue(v.at(1, 8)));
  EXPECT_EQ(v.at(0, 4), v.at(2, 4));
}

TEST(DcTest, HatchedBrushAndEllipseStayInTheirBox) {
  MemDC m(30, 30);
  CBrush hatch;
  ASSERT_TRUE(hatch.CreateHatchBrush(HS_CROSS, kRed));
  m.dc.SetBkMode(TRANSPARENT);
  RECT r{0, 0, 16, 16};
  m.dc.FillRect(&r, &hatch);
  // (8,3) lies on the hatch line down column 8; between the lines TRANSPARENT mode leaves the
  // ground as it was.
  EXPECT_EQ(m.at(0, 0), kRed);
  EXPECT_EQ(m.at(8, 3), kRed);
  EXPECT_EQ(m.at(3, 3), kWhite);
  MemDC e(30, 30);
  CBrush blue(kBlue);
  e.dc.SelectObject(&blue);
  e.dc.Ellipse(5, 5, 25, 20);
  Ink k = InkOf(e, kWhite, RECT{5, 5, 25, 20});
  // The full ellipse in a 20 x 15 box has an area of about 3.14 x 10 x 7.5 = 236, so 200 leaves
  // room for the rounding at its edge.
  EXPECT_GT(k.count, 200);
  EXPECT_EQ(k.outside, 0);
  EXPECT_EQ(e.at(15, 12), kBlue);
  EXPECT_EQ(e.at(5, 5), kWhite);   // the corner is outside the ellipse
}

TEST(DcTest, WidePensAreThick) {
  MemDC m(20, 20);
  CPen pen(PS_SOLID, 3, kRed);
  m.dc.SelectObject(&pen);
  m.dc.MoveTo(2, 10);
  m.dc.LineTo(17, 10);
  int rows = 0;
  for (int y = 0; y < 20; ++y) rows += m.at(10, y) == kRed;
  EXPECT_EQ(rows, 3);
}

// Here the check is that the calls come back at all. From -2000000000 to 2000000000 is 4000000000,
// more than a 32-bit int can hold, so a plain int difference of the two ends would overflow.
TEST(DcTest, HugeCoordinatesAreHarmless) {
  MemDC m(10, 10);
  CPen pen(PS_DOT, 1, kRed);
  m.dc.SelectObject(&pen);
  m.dc.MoveTo(-2000000000, 5);
  m.dc.LineTo(2000000000, 5);
  m.dc.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
  m.dc.FillSolidRect(2000000000, 0, 2000000000, 5, kBlue);
  m.dc.SetViewportOrg(2000000000, 2000000000);
  m.dc.LineTo(0, 0);
  SUCCEED();
}

}  // namespace

namespace {

TEST(DcTextBlend, CachedGlyphsDrawWhatThePainterDraws) {
  // Texts blended from the cached glyph coverage against the same texts sent
  // through the painter: fonts, sizes, colours over colours, alignments,
  // clips and opaque cells, pixel for pixel.
  const char* const texts[] = {"10.52", "-3.07%", "浦发银行", "万科A 12", "Vol 3456", "1,234,567", "↑0.15"};
  std::vector<CFont> fonts(7);
  fonts[0].CreateSimple("Arial", -12);
  fonts[1].CreateSimple("宋体", 16, FW_BOLD);
  fonts[2].CreateSimple("Arial", 15);
  fonts[3].CreateSimple("Tahoma", -9);
  fonts[4].CreateSimple("宋体", -14);
  fonts[5].CreateSimple("Arial", 22, FW_BOLD);
  fonts[6].CreateSimple("System", 13);
  auto paint = [&](kvtest::MemDC& m) {
    int x = 0;
    for (CFont& f : fonts) {
      m.dc.SelectObject(&f);
      int y = 1;
      for (const char* t : texts) {
        m.dc.SetBkMode(y % 4 ? TRANSPARENT : OPAQUE);
        m.dc.SetBkColor(RGB(30, 40, 60));
        m.dc.SetTextColor(y % 3 ? RGB(255, 255, 0) : RGB(200, 30, 90));
        m.dc.SetTextAlign(y % 2 ? TA_RIGHT : TA_LEFT);
        m.dc.TextOut(x + (y % 2 ? 95 : 2), y, t);
        RECT cell{x + 5, y + 3, x + 60, y + 14};
        m.dc.SetTextAlign(TA_LEFT);
        m.dc.ExtTextOut(x + 3, y + 1, ETO_CLIPPED, &cell, t);
        RECT box{x, y, x + 98, y + 24};
        m.dc.DrawText(t, -1, &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        y += 26;
      }
      x += 100;
    }
  };
  kvtest::MemDC direct(700, 190, RGB(0, 0, 0)), painter(700, 190, RGB(0, 0, 0));
  // Stripes under the text: blending mixes glyph edges with what is below, so an even ground would
  // hide errors in reading it.
  for (int x = 0; x < 700; x += 7) {
    direct.dc.FillSolidRect(x, 0, 3, 190, RGB(x % 256, 90, 150));
    painter.dc.FillSolidRect(x, 0, 3, 190, RGB(x % 256, 90, 150));
  }
  paint(direct);
  // The switch is static, not part of one context: it goes off after the first picture is done and
  // back on before other tests run.
  CDC::SetDirectGlyphBlending(false);
  paint(painter);
  CDC::SetDirectGlyphBlending(true);
  int diff = 0, first = -1;
  for (int y = 0; y < 190; ++y)
    for (int x = 0; x < 700; ++x)
      if (direct.at(x, y) != painter.at(x, y)) {
        // Row and column packed into one number, which works because x stays below 1000: 12345
        // stands for y 12, x 345.
        if (first < 0) first = y * 1000 + x;
        ++diff;
      }
  EXPECT_EQ(0, diff) << "first at x " << first % 1000 << " y " << first / 1000;
}

}  // namespace

namespace {

// Pixels that differ between two contexts of the same size; the first one in first.
int Differences(const kvtest::MemDC& a, const kvtest::MemDC& b, POINT* first) {
  int diff = 0;
  for (int y = 0; y < a.h(); ++y)
    for (int x = 0; x < a.w(); ++x)
      if (a.at(x, y) != b.at(x, y)) {
        // first is written only at the first difference, so callers set it up beforehand; with
        // equal pictures it stays as it was.
        if (diff++ == 0) *first = POINT{x, y};
      }
  return diff;
}

TEST(DcShortPaths, DrawWhatTheGeneralPathsDraw) {
  // The same calls with the short paths on (twice: the second time from the
  // text cache) and off, over a striped ground, in colour and monochrome.
  CFont arial, song;
  arial.CreateSimple("Arial", -12);
  song.CreateSimple("宋体", 16, FW_BOLD);
  CBrush solid(RGB(40, 200, 90)), hatch, null;
  hatch.CreateHatchBrush(HS_DIAGCROSS, RGB(250, 20, 20));
  null.CreateNullBrush();
  const char* const texts[] = {"10.52", "-3.07%", "浦发银行", "A&B", "a\tb", "two\nlines", "", "↑0.15 万科A"};
  const UINT formats[] = {DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_RIGHT,
                          DT_SINGLELINE | DT_CENTER | DT_BOTTOM,
                          DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX,
                          DT_SINGLELINE | DT_NOCLIP | DT_RIGHT | DT_NOPREFIX,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS};
  auto paint = [&](CDC& dc, int pass) {
    dc.SaveDC();
    // Pass 0 draws at origin (0,2), passes 1 and 2 at (3,2), and pass 2 adds a clip, so the short
    // paths meet offsets and cut edges.
    dc.SetViewportOrg(pass ? 3 : 0, 2);
    if (pass == 2) dc.IntersectClipRect(5, 4, 390, 230);
    // Lines: level and upright, both ways, through the edges, each raster operation.
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MERGEPEN, R2_MASKNOTPEN};
    for (int k = 0; k < 5; ++k) {
      CPen pen(PS_SOLID, 1, RGB(20 + 40 * k, 180, 250 - 30 * k));
      CPen* old = dc.SelectObject(&pen);
      dc.SetROP2(rops[k]);
      const int y = 10 + 7 * k, x = 15 + 9 * k;
      dc.MoveTo(-20, y);
      dc.LineTo(420, y);
      dc.MoveTo(300, y + 3);
      dc.LineTo(40, y + 3);
      dc.MoveTo(x, -30);
      dc.LineTo(x, 270);
      dc.MoveTo(x + 4, 200);
      dc.LineTo(x + 4, 60);
      dc.MoveTo(x + 2, 50);
      dc.LineTo(x + 2, 50);
      dc.SelectObject(old);
    }
    dc.SetROP2(R2_COPYPEN);
    // XOR pattern fills with each kind of brush.
    CBrush* brushes[] = {&solid, &hatch, &null};
    for (int k = 0; k < 3; ++k) {
      CBrush* old = dc.SelectObject(brushes[k]);
      dc.PatBlt(60 + 40 * k, 40, 50, 30, PATINVERT);
      // Negative sizes: the block reaches left and up from the given corner, and both ways have to
      // pick the same pixels.
      dc.PatBlt(90 + 40 * k, 80, -30, -12, PATINVERT);
      dc.SelectObject(old);
    }
    // Texts in cells, at alignments, transparent and opaque.
    int y = 90;
    for (CFont* f : {&arial, &song}) {
      dc.SelectObject(f);
      int x = 0;
      for (const char* t : texts) {
        dc.SetBkMode(x % 2 ? OPAQUE : TRANSPARENT);
        dc.SetBkColor(RGB(30, 40, 60));
        dc.SetTextColor(x % 3 ? RGB(255, 255, 0) : RGB(200, 30, 90));
        for (int k = 0; k < 5; ++k) {
          // Five cells of 10 rows, 11 apart, one for each format; the columns are 44 wide and 48
          // apart, so eight texts take 384 of the 400 pixels.
          RECT cell{x * 48, y + k * 11, x * 48 + 44, y + k * 11 + 10};
          dc.DrawText(t, -1, &cell, formats[k]);
        }
        dc.SetTextAlign((x % 2 ? TA_RIGHT : TA_LEFT) | (x % 3 ? TA_BASELINE : TA_TOP));
        dc.TextOut(x * 48 + 24, y + 60, t);
        RECT clip{x * 48 + 2, y + 70, x * 48 + 30, y + 80};
        dc.ExtTextOut(x * 48, y + 68, ETO_CLIPPED | (x % 2 ? (UINT)ETO_OPAQUE : 0u), &clip, t);
        dc.SetTextAlign(TA_LEFT);
        // The measured width becomes a bar on the picture, so GetTextExtent is compared by pixels
        // as well.
        const SIZE e = dc.GetTextExtent(t);
        dc.FillSolidRect(x * 48, y + 82, e.cx, 2, RGB(250, 250, 250));
        ++x;
      }
      y += 70;
    }
    // Undoes the SaveDC above, origin and clip included, so the second run starts from the same
    // state as the first.
    dc.RestoreDC(-1);
  };
  for (const bool mono : {false, true}) {
    for (int pass = 0; pass < 3; ++pass) {
      auto ground = [&] {
        auto m = std::make_unique<kvtest::MemDC>(400, 240);
        if (mono) {
          m->bmp.CreateBitmap(400, 240, 1, 1);
          m->dc.SelectObject(&m->bmp);
        }
        m->dc.FillSolidRect(0, 0, 400, 240, RGB(0, 0, 0));
        for (int x = 0; x < 400; x += 7) m->dc.FillSolidRect(x, 0, 3, 240, RGB(x % 256, 90, 150));
        return m;
      };
      auto shortWay = ground(), general = ground();
      paint(shortWay->dc, pass);
      paint(shortWay->dc, pass);
      CDC::SetShortPaths(false);
      paint(general->dc, pass);
      // Run twice like the other one, because XOR lines and fills come out differently after one
      // pass than after two.
      paint(general->dc, pass);
      CDC::SetShortPaths(true);
      POINT first{};
      EXPECT_EQ(0, Differences(*shortWay, *general, &first))
          << (mono ? "mono" : "colour") << " pass " << pass << ", first at " << first.x << "," << first.y;
    }
  }
}

}  // namespace

namespace {

TEST(DcBlit, RowsLandWholeAtEveryPlaceWithinACacheLine) {
  // Copies whose destination falls at each 4-byte step against the source
  // (the wide rows take a copy loop of their own at some of them).
  kvtest::MemDC src(300, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 300; ++x) src.dc.SetPixelV(x, y, RGB(x % 256, (x * 7 + y) % 256, y * 50));
  // Sixteen steps of 4 bytes go once through a 64-byte cache line; sx moves the source against it.
  for (int dx = 0; dx < 16; ++dx)
    for (int sx = 0; sx < 3; ++sx) {
      kvtest::MemDC dst(320, 3, RGB(1, 2, 3));
      // At most 15 + 203 = 218 of the 320 target columns and 2 + 203 = 205 of the 300 source
      // columns are used, so no copy is cut short.
      const int n = 201 + sx;   // odd lengths leave a tail
      dst.dc.BitBlt(dx, 0, n, 3, &src.dc, sx, 0, SRCCOPY);
      int bad = 0;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 320; ++x) {
          const bool inside = x >= dx && x < dx + n;
          bad += dst.at(x, y) != (inside ? src.at(x - dx + sx, y) : RGB(1, 2, 3));
        }
      EXPECT_EQ(bad, 0) << "dx " << dx << " sx " << sx;
    }
}

}  // namespace

namespace {

TEST(DcPixelRun, SetsWhatSetPixelVOneByOneSets) {
  // Among the cases: a run that starts left of the bitmap, one that goes leftwards and off it, an
  // empty one, and one with step 0,0 that sets the same pixel three times.
  struct Case {
    int x, y, dx, dy, count;
  } cases[] = {{0, 3, 2, 0, 20}, {5, 0, 0, 3, 9}, {-7, 4, 3, 0, 12}, {38, 2, -4, 1, 15}, {1, 1, 1, 1, 0}, {2, 2, 0, 0, 3}};
  for (const Case& c : cases) {
    for (bool clipped : {false, true}) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " step " + std::to_string(c.dx) + "," +
                   std::to_string(c.dy) + (clipped ? " clipped" : ""));
      kvtest::MemDC run(40, 30, kWhite), one(40, 30, kWhite);
      for (kvtest::MemDC* m : {&run, &one}) {
        m->dc.SetViewportOrg(1, 2);
        m->dc.SetROP2(R2_XORPEN);   // pixels are set, not combined
        if (clipped) {
          m->dc.IntersectClipRect(2, 1, 30, 20);
          // Takes columns 10 to 13 out of the clip, so a level run has to skip a gap in its middle
          // and not just stop at an edge.
          m->dc.ExcludeClipRect(10, 0, 14, 30);
        }
      }
      run.dc.SetPixelRun(c.x, c.y, c.dx, c.dy, c.count, kRed);
      for (int i = 0; i < c.count; ++i) one.dc.SetPixelV(c.x + i * c.dx, c.y + i * c.dy, kRed);
      POINT first{};
      EXPECT_EQ(0, Differences(run, one, &first)) << first.x << "," << first.y;
    }
  }
}

// A picture with every kind of call whose result could depend on the
// context's state or place: lines with a styled pen, fills, a shape with the
// brush, text in the default and a chosen font, an XOR line and a blit.
void DrawPicture(CDC* dc) {
  // Covers the whole 120 x 70 first, so neither the target's ground nor that of a fresh bitmap
  // shows through and the two ways of drawing can be compared.
  dc->FillSolidRect(0, 0, 120, 70, RGB(10, 20, 30));
  dc->MoveTo(3, 3);
  dc->LineTo(110, 60);   // the first pen: black
  dc->TextOut(2, 40, "8.88");   // the first font and colours, opaque
  dc->SetBkMode(TRANSPARENT);
  CPen dot(PS_DOT, 1, kRed);
  CPen* old = dc->SelectObject(&dot);
  dc->MoveTo(-5, 10);
  // Runs past both sides of the picture, and must be cut there even where the target goes on
  // beyond.
  dc->LineTo(130, 10);
  dc->Rectangle(20, 20, 60, 45);   // the first brush: white
  dc->SelectObject(old);
  CFont f;
  f.CreateSimple("宋体", 16);
  CFont* oldFont = dc->SelectObject(&f);
  dc->SetTextColor(RGB(250, 250, 0));
  dc->TextOut(60, 25, "浦发 12.34");
  dc->SelectObject(oldFont);
  dc->SetROP2(R2_XORPEN);
  CPen white(PS_SOLID, 1, kWhite);
  old = dc->SelectObject(&white);
  dc->MoveTo(0, 50);
  dc->LineTo(120, 50);
  dc->SelectObject(old);
  dc->Ellipse(80, 2, 118, 22);
  kvtest::MemDC icon(6, 6, kBlue);
  dc->BitBlt(100, 55, 6, 6, &icon.dc, 0, 0, SRCCOPY);
  dc->SetPixelRun(0, 68, 2, 0, 60, kWhite);
}

TEST(DcPicture, DrawsAsAMemoryPictureBlittedThere) {
  for (bool complex : {false, true}) {
    SCOPED_TRACE(complex ? "target clipped to two rectangles" : "target clipped to one rectangle");
    // Two equal grounds: one gets the picture through a memory bitmap and BitBlt, the other
    // through CPictureDC, and the results are compared.
    kvtest::MemDC expected(200, 120, kBlue), got(200, 120, kBlue);
    // A target in a state of its own: origin, clip, pen, colours, modes.
    CPen green(PS_DASH, 1, RGB(0, 255, 0));
    CFont big;
    big.CreateSimple("Arial", 20, FW_BOLD);
    for (kvtest::MemDC* m : {&expected, &got}) {
      m->dc.SetViewportOrg(5, 4);
      // The picture spans rows 40 to 109 in these coordinates, so the clip cuts off its last ten
      // rows.
      m->dc.IntersectClipRect(0, 0, 150, 100);
      // The hole lies above the picture, rows 30 to 39, yet it alone makes the clip more than one
      // rectangle and turns direct drawing off.
      if (complex) m->dc.ExcludeClipRect(40, 30, 50, 40);
      // DrawPicture counts on a fresh context's pen, font, colours and modes; if one of the
      // settings made here leaked into it, the picture would change.
      m->dc.SelectObject(&green);
      m->dc.SelectObject(&big);
      m->dc.SetTextColor(kRed);
      m->dc.SetBkMode(TRANSPARENT);
      m->dc.SetROP2(R2_NOT);
      m->dc.SetTextAlign(TA_RIGHT);
      m->dc.MoveTo(7, 7);
    }
    {
      kvtest::MemDC picture(120, 70);
      DrawPicture(&picture.dc);
      expected.dc.BitBlt(30, 40, 120, 70, &picture.dc, 0, 0, SRCCOPY);
    }
    {
      CPictureDC picture(&got.dc, 30, 40, 120, 70);
      EXPECT_EQ(picture.IsDirect(), !complex);
      DrawPicture(picture.dc());
      picture.Finish();
    }
    POINT first{};
    EXPECT_EQ(0, Differences(expected, got, &first)) << first.x << "," << first.y;
    // The target's own state is back.
    EXPECT_EQ(got.dc.GetCurrentPen(), &green);
    EXPECT_EQ(got.dc.GetCurrentFont(), &big);
    EXPECT_EQ(got.dc.GetTextColor(), kRed);
    EXPECT_EQ(got.dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(got.dc.GetROP2(), R2_NOT);
    EXPECT_EQ(got.dc.GetTextAlign(), (UINT)TA_RIGHT);
    EXPECT_EQ(got.dc.GetCurrentPosition(), (POINT{7, 7}));
    EXPECT_EQ(got.dc.GetViewportOrg(), (POINT{5, 4}));
    RECT box{};
    // The box comes back in logical coordinates, so under the origin (5,4) it repeats the numbers
    // the clip was set with.
    got.dc.GetClipBox(&box);
    EXPECT_EQ(box.right, 150);
    EXPECT_EQ(box.bottom, 100);
  }
}

TEST(DcPicture, KeepsTheMemoryBitmapItIsGiven) {
  kvtest::MemDC target(100, 60, kWhite);
  target.dc.ExcludeClipRect(0, 0, 5, 5);   // two rectangles: through memory
  // Starts empty; the picture puts its bitmap in, and the caller owns it and hands it in again for
  // the next picture.
  std::unique_ptr<CBitmap> keep;
  {
    CPictureDC picture(&target.dc, 10, 10, 40, 30, &keep);
    // Finish is not called here, so the end of the block has to bring the picture to the target.
    picture.dc()->FillSolidRect(0, 0, 40, 30, kRed);
  }
  ASSERT_TRUE(keep);
  EXPECT_EQ(target.at(10, 10), kRed);
  EXPECT_EQ(target.at(9, 10), kWhite);
  EXPECT_EQ(target.at(49, 39), kRed);
  EXPECT_EQ(target.at(50, 39), kWhite);
  CBitmap* first = keep.get();
  EXPECT_EQ(keep->GetBitmapSize().cx, 40);
  { CPictureDC picture(&target.dc, 10, 10, 40, 30, &keep); }
  EXPECT_EQ(keep.get(), first);   // the same size: the same bitmap
  { CPictureDC picture(&target.dc, 10, 10, 50, 30, &keep); }
  EXPECT_EQ(keep->GetBitmapSize().cx, 50);
}

}  // namespace

namespace {

TEST(DcShortPaths, SlantedSolidLinesAsTheGeneralPath) {
  // Lines at every slope through and past a clip rectangle, with the short
  // paths on and off, and a dotted pen and an XOR pen that keep the general path.
  auto paint = [](kvtest::MemDC& m) {
    m.dc.IntersectClipRect(7, 5, 93, 71);
    CPen solid(PS_SOLID, 1, RGB(200, 30, 60)), dot(PS_DOT, 1, RGB(0, 200, 0));
    CPen* old = m.dc.SelectObject(&solid);
    for (int a = 0; a < 72; ++a) {
      // Steps of 5 degrees around an ellipse with radii 70 and 55: at a 0 the end is (120,38),
      // past the clip and the bitmap.
      const double t = a * 3.14159265 / 36;
      m.dc.MoveTo(50, 38);
      m.dc.LineTo(50 + (int)(std::cos(t) * 70), 38 + (int)(std::sin(t) * 55));
    }
    const POINT pts[] = {{-40, -10}, {130, 90}, {3, 80}, {97, 1}, {60, 200}, {-5, 30}};
    m.dc.Polyline(pts, 6);
    m.dc.SelectObject(&dot);
    m.dc.MoveTo(0, 0);
    m.dc.LineTo(99, 60);
    m.dc.SelectObject(&solid);
    m.dc.SetROP2(R2_XORPEN);
    m.dc.MoveTo(0, 70);
    m.dc.LineTo(99, 3);
    m.dc.SelectObject(old);
  };
  kvtest::MemDC shortWay(100, 76, RGB(0, 0, 40)), general(100, 76, RGB(0, 0, 40));
  paint(shortWay);
  CDC::SetShortPaths(false);
  paint(general);
  CDC::SetShortPaths(true);
  POINT first{};
  EXPECT_EQ(0, Differences(shortWay, general, &first)) << first.x << "," << first.y;
  EXPECT_GT(shortWay.Not(RGB(0, 0, 40)).size(), 1000u);
}

}  // namespace

namespace {

TEST(DcTextBlend, TextsRunningOffTheTopLeftDrawWhatThePainterDraws) {
  // Glyph places left of and above the bitmap (negative pixels, and font
  // ascents that are not whole pixels): the blended texts against the painter.
  CFont arial, tahoma, song;
  arial.CreateSimple("Arial", -12);
  tahoma.CreateSimple("Tahoma", -9);
  song.CreateSimple("宋体", 15, FW_BOLD);
  auto paint = [&](kvtest::MemDC& m) {
    // k moves each TextOut 30 pixels right and each DrawText 12 rows down, so the texts spread
    // out; the negative y of the one and the negative x of the other are kept.
    int k = 0;
    for (CFont* f : {&arial, &tahoma, &song}) {
      m.dc.SelectObject(f);
      for (const POINT at : {POINT{-7, -5}, POINT{-3, 4}, POINT{2, -9}, POINT{-20, -2}, POINT{5, 7}}) {
        m.dc.SetTextColor(k % 2 ? RGB(255, 255, 0) : RGB(90, 200, 250));
        m.dc.TextOut(at.x + 30 * k, at.y, "12.34万 -5.6%");
        RECT cell{at.x, at.y + 12 * k, at.x + 50, at.y + 12 * k + 9};
        m.dc.DrawText("浦发 8.88", -1, &cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        ++k;
      }
    }
  };
  kvtest::MemDC direct(200, 120, RGB(0, 0, 0)), painter(200, 120, RGB(0, 0, 0));
  paint(direct);
  CDC::SetDirectGlyphBlending(false);
  paint(painter);
  CDC::SetDirectGlyphBlending(true);
  POINT first{};
  int ink = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) ink += direct.at(x, y) != RGB(0, 0, 0);
  // Texts partly off the bitmap still have to leave this much ink, or the comparison below would
  // prove little.
  EXPECT_GT(ink, 200);
  EXPECT_EQ(0, Differences(direct, painter, &first)) << "first at " << first.x << "," << first.y;
}

}  // namespace
