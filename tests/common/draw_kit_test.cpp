// The draw kit on the offscreen platform: scheme pens, brushes and fonts land
// on the expected pixels, and a new scheme rebuilds them.
#include "common/draw_kit.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"

namespace {

// Keeps one Qt application alive for the whole run. The scheme objects are built by the DrawKit
// fixture before each of its tests, not here.
class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication holds on to argc and argv after this method returns.
    static int argc = 1;
    static char name[] = "draw_kit_test";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    // Pens, brushes and fonts are released while the application still exists.
    g_DrawKit.DeleteSchemeObjects();
    delete app;
  }
  QGuiApplication* app = nullptr;
};
// GoogleTest owns the environment from here on and calls its SetUp before the first test.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr COLORREF kBg = RGB(0, 0, 0);

// A bitmap of kBg, text drawn without its background.
struct MemDC : kvtest::MemDC {
  // With an opaque background the text's whole box would be painted, and Not(kBg) would report it
  // as ink.
  MemDC(int w, int h) : kvtest::MemDC(w, h, kBg) { dc.SetBkMode(TRANSPARENT); }
};

// A scheme whose entries are all different: entry n is RGB(n * 7 + 1, 200 - n, 40 + n).
void SetScheme() {
  scheme_record s{};
  for (int i = 0; i < 36; ++i) s.colors[i] = RGB(i * 7 + 1, 200 - i, 40 + i);
  ApplyColorScheme(s);
}
// Works out the expected colour from the formula instead of reading g_Colors, so it stays valid
// after a test changes that table. It must match the formula in SetScheme.
COLORREF Entry(int n) { return RGB(n * 7 + 1, 200 - n, 40 + n); }

// Whether a pixel of an antialiased text is the colour drawn over the black
// ground, at a coverage of three quarters or more (thin stems of some faces
// never cover a pixel fully).
bool InkOf(COLORREF p, COLORREF c) {
  // Green serves as the measure of coverage because it is large in the test scheme, 165 to 200.
  // The colour asked for must have some green, since it is the divisor below.
  const int g = GetGValue(c);
  if (GetGValue(p) * 4 < g * 3) return false;
  // For entry 9, RGB(64, 191, 49), a pixel with green 150 has a coverage of about 0.785. Its red
  // should then be near 50 and its blue near 38.
  const double a = (double)GetGValue(p) / g;
  return std::abs(GetRValue(p) - a * GetRValue(c)) <= 2.5 && std::abs(GetBValue(p) - a * GetBValue(c)) <= 2.5;
}

// Puts the global colours, font settings and switches back to known values before each test, since
// several tests change them.
class DrawKit : public ::testing::Test {
protected:
  void SetUp() override {
    SetScheme();
    ResetFontSettings();
    g_BigFontGrid = 0;
    g_BoldZstLine = 0;
    // Comes last because the objects are built from the values set above.
    g_DrawKit.RebuildSchemeObjects();
  }
};

}  // namespace

TEST(DrawKitColors, DarkTestAndArithmetic) {
  // Grey 99 is dark, but a single channel at 100, red or blue alike, is enough to make a colour
  // not dark.
  EXPECT_TRUE(IsDarkColor(RGB(99, 99, 99)));
  EXPECT_FALSE(IsDarkColor(RGB(100, 0, 0)));
  EXPECT_FALSE(IsDarkColor(RGB(0, 0, 100)));
  for (COLORREF c : {RGB(0, 0, 0), RGB(12, 200, 99), RGB(255, 255, 255)}) {
    // The amount is a share of 255: the full amount reaches white or black, and 0 changes nothing.
    EXPECT_EQ(ColorLighten(255, c), RGB(255, 255, 255));
    EXPECT_EQ(ColorDarken(255, c), RGB(0, 0, 0));
    EXPECT_EQ(ColorLighten(0, c), c);
    EXPECT_EQ(ColorDarken(0, c), c);
  }
  EXPECT_EQ(ColorLighten(25, RGB(0, 0, 0)), RGB(25, 25, 25));
  EXPECT_EQ(ColorDarken(25, RGB(255, 255, 255)), RGB(230, 230, 230));
  EXPECT_EQ(MulDivRound(5, 1, 2), 3);     // halves round away from zero
  EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
  // A zero divisor yields -1 instead of dividing.
  EXPECT_EQ(MulDivRound(1, 1, 0), -1);
}

TEST_F(DrawKit, PaletteAndSchemeSlots) {
  // The palette holds the same colours for pens and brushes, at slots 24 to 40 and 13 to 29, so a
  // brush slot is the pen slot minus 11.
  EXPECT_EQ(g_DrawKit.GetPen(24)->GetColor(), 0x0000A8u);
  EXPECT_EQ(g_DrawKit.GetPen(40)->GetColor(), 0xFFFF00u);
  EXPECT_EQ(g_DrawKit.GetBrush(13)->GetColor(), 0x0000A8u);
  EXPECT_EQ(g_DrawKit.GetBrush(29)->GetColor(), 0xFFFF00u);
  // Slots 0 to 2 share scheme entry 1 and differ in width or style. Slot 23 is a fixed grey, and
  // slot 12 is one pixel wide because the fixture clears g_BoldZstLine.
  const struct { int slot; COLORREF c; int width; int style; } pens[] = {
      {0, Entry(1), 1, PS_SOLID}, {1, Entry(1), 2, PS_SOLID}, {2, Entry(1), 1, PS_DOT},
      {4, Entry(9), 1, PS_SOLID}, {11, Entry(18), 1, PS_SOLID}, {12, Entry(12), 1, PS_SOLID},
      {17, Entry(17), 1, PS_SOLID}, {21, Entry(22), 1, PS_SOLID}, {22, Entry(23), 1, PS_SOLID},
      {23, 0x808080, 1, PS_SOLID},
  };
  for (const auto& p : pens) {
    CPen* pen = g_DrawKit.GetPen(p.slot);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->GetColor(), p.c) << p.slot;
    EXPECT_EQ(pen->GetWidth(), p.width) << p.slot;
    EXPECT_EQ(pen->GetStyle(), p.style) << p.slot;
  }
  EXPECT_EQ(g_DrawKit.GetBrush(5)->GetColor(), Entry(10));
  EXPECT_EQ(g_DrawKit.GetBrush(12)->GetColor(), Entry(1));
  // Slot 10: the background darkened by 25 on a light background, lightened on a dark one.
  EXPECT_EQ(g_DrawKit.GetBrush(10)->GetColor(), ColorDarken(25, Entry(0)));
  // A dark background takes the other branch. Each channel moves 25/255 of its way to 255: 10 +
  // 245 * 25 / 255 gives 34, and likewise 20 gives 43 and 30 gives 52.
  g_Colors[0] = RGB(10, 20, 30);
  g_DrawKit.RebuildSchemeObjects();
  EXPECT_EQ(g_DrawKit.GetBrush(10)->GetColor(), RGB(34, 43, 52));
  EXPECT_EQ(g_DrawKit.GetBrush(6)->GetColor(), RGB(10, 20, 30));
  // The bar colour of slot 10 is a fixed grey and does not follow the brush of the same slot.
  EXPECT_EQ(g_DrawKit.GetBarColor(10), 0x808080u);
  // The first slot past the end gives a null pointer: pens end at 40 and fonts at 11.
  EXPECT_EQ(g_DrawKit.GetPen(41), nullptr);
  EXPECT_EQ(g_DrawKit.GetFont(12), nullptr);

  // In a LOGFONT a positive height is the cell height and a negative one the character height, so
  // the sign at slot 11 matters.
  const struct { int slot; const char* face; int height; int weight; BYTE quality; } fonts[] = {
      {0, "System", 16, 400, ANTIALIASED_QUALITY}, {1, "Arial", 15, 400, ANTIALIASED_QUALITY},
      {2, "Arial", 15, 600, ANTIALIASED_QUALITY},  {3, "System", 16, 400, ANTIALIASED_QUALITY},
      {5, "宋体", 14, 600, ANTIALIASED_QUALITY},    {6, "宋体", 12, 400, ANTIALIASED_QUALITY},
      {8, "楷体_GB2312", 21, 700, ANTIALIASED_QUALITY}, {11, "Arial", -24, 700, ANTIALIASED_QUALITY},
  };
  for (const auto& f : fonts) {
    LOGFONT lf;
    ASSERT_TRUE(g_DrawKit.GetFont(f.slot)->GetLogFont(&lf)) << f.slot;
    EXPECT_STREQ(lf.lfFaceName, f.face) << f.slot;
    EXPECT_EQ(lf.lfHeight, f.height) << f.slot;
    EXPECT_EQ(lf.lfWeight, f.weight) << f.slot;
    EXPECT_EQ(lf.lfQuality, f.quality) << f.slot;
  }
  LOGFONT lf;
  g_DrawKit.GetFont(0)->GetLogFont(&lf);
  EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);     // "System" on the NT family
  g_DrawKit.GetFont(1)->GetLogFont(&lf);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
}

TEST_F(DrawKit, FrameBarAndCentredTextLandOnTheirPixels) {
  MemDC m(80, 40);
  // A frame with pen slot 0 (scheme entry 1).
  CPen* oldPen = g_DrawKit.SelectPen(&m.dc, 0);
  // The previous pen is what RestorePen needs, so a null here would make the rest of the test
  // meaningless.
  ASSERT_NE(oldPen, nullptr);
  g_DrawKit.DrawFrame(&m.dc, 2, 2, 10, 8);
  g_DrawKit.RestorePen(&m.dc, oldPen);
  // Both corners given to DrawFrame belong to the frame: columns 2 and 10 and rows 2 and 8 are
  // drawn.
  for (int x = 2; x <= 10; ++x) {
    EXPECT_EQ(m.at(x, 2), Entry(1)) << x;
    EXPECT_EQ(m.at(x, 8), Entry(1)) << x;
  }
  for (int y = 2; y <= 8; ++y) {
    EXPECT_EQ(m.at(2, y), Entry(1)) << y;
    EXPECT_EQ(m.at(10, y), Entry(1)) << y;
  }
  // The frame is an outline and leaves its inside untouched.
  EXPECT_EQ(m.at(5, 5), kBg);
  // A wide bar of brush slot 4 (scheme entry 6); right is inclusive.
  g_DrawKit.FillBar(&m.dc, 20, 3, 25, 9, 4);
  // The bar covers columns 20 to 25 and rows 3 to 8. Unlike the right edge, the bottom row 9 is
  // excluded.
  EXPECT_EQ(m.at(20, 3), Entry(6));
  EXPECT_EQ(m.at(25, 8), Entry(6));
  EXPECT_EQ(m.at(26, 5), kBg);
  EXPECT_EQ(m.at(22, 9), kBg);
  // A narrow bar is a line in the slot's bar colour; a flat bar fills one row.
  g_DrawKit.FillBar(&m.dc, 30, 2, 31, 9, 0);
  // For columns 30 to 31 the line lies on the right one, in rows 2 to 8, and column 30 stays
  // black.
  EXPECT_EQ(m.at(31, 2), Entry(3));
  EXPECT_EQ(m.at(31, 8), Entry(3));
  EXPECT_EQ(m.at(30, 5), kBg);
  // Top and bottom are both 6, which would be an empty height under the excluded bottom, yet row 6
  // is drawn.
  g_DrawKit.FillBar(&m.dc, 40, 6, 45, 6, 0);
  EXPECT_EQ(m.at(42, 6), Entry(3));
  EXPECT_EQ(m.at(42, 7), kBg);
  EXPECT_EQ(m.at(42, 5), kBg);

  // A centred text in scheme entry 9.
  MemDC t(120, 40);
  CFont* oldFont = g_DrawKit.SelectFont(&t.dc, 1);
  ASSERT_NE(oldFont, nullptr);
  RECT box{10, 5, 110, 35};
  SIZE ext{};
  // The box is centred on (60, 20), and the measured size of the formatted text comes back in ext.
  g_DrawKit.ExtTextOutF(&ext, &t.dc, box, Entry(9), DT_CENTER | DT_VCENTER | DT_SINGLELINE, "%d", 8888);
  g_DrawKit.RestoreFont(&t.dc, oldFont);
  const auto ink = t.Not(kBg);
  ASSERT_FALSE(ink.empty());
  // The limits start outside the bitmap, so the first ink pixel replaces them.
  int l = 1000, r = -1, top = 1000, bot = -1, exact = 0;
  for (const POINT& p : ink) {
    l = std::min<int>(l, p.x);
    r = std::max<int>(r, p.x);
    top = std::min<int>(top, p.y);
    bot = std::max<int>(bot, p.y);
    // Antialiased edges are mixed with the ground, so one pixel of nearly full colour is enough.
    exact += InkOf(t.at(p.x, p.y), Entry(9));
  }
  EXPECT_GT(exact, 0);
  EXPECT_GE(l, box.left);
  EXPECT_LT(r, box.right);
  // The last ink column is inclusive, hence the + 1: ink from 50 to 69 has its centre at 60. The
  // tolerance allows for uneven space beside the glyphs.
  EXPECT_NEAR((l + r + 1) / 2.0, (box.left + box.right) / 2.0, 2.0);
  // The vertical tolerance is wider because the digits do not fill the whole height of the text
  // cell.
  EXPECT_NEAR((top + bot + 1) / 2.0, (box.top + box.bottom) / 2.0, 3.0);
  EXPECT_GT(ext.cx, 0);
}

TEST_F(DrawKit, NewSchemeRebuildsPensBrushesAndFonts) {
  CPen* pen0 = g_DrawKit.GetPen(0);
  EXPECT_EQ(pen0->GetColor(), Entry(1));
  // Entry 1 feeds pen 0, and entry 3 feeds brush 0 and bar colour 0.
  g_Colors[1] = RGB(1, 2, 3);
  g_Colors[3] = RGB(9, 8, 7);
  std::strcpy(g_FontSettings[1].face, "Tahoma");
  g_FontSettings[1].height = 13;
  g_BoldZstLine = 1;
  g_BigFontGrid = 1;
  // One rebuild must pick up the colours, the font setting and both switches together.
  g_DrawKit.RebuildSchemeObjects();
  EXPECT_EQ(g_DrawKit.GetPen(0)->GetColor(), RGB(1, 2, 3));
  EXPECT_EQ(g_DrawKit.GetBrush(0)->GetColor(), RGB(9, 8, 7));
  EXPECT_EQ(g_DrawKit.GetBarColor(0), RGB(9, 8, 7));
  // g_BoldZstLine widens this pen from 1 to 2.
  EXPECT_EQ(g_DrawKit.GetPen(12)->GetWidth(), 2);
  LOGFONT lf;
  g_DrawKit.GetFont(1)->GetLogFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  EXPECT_EQ(lf.lfHeight, 13);
  g_DrawKit.GetFont(0)->GetLogFont(&lf);   // the big grid font is setting 7
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  // Setting 2 was also given the face Tahoma above, so the height and weight are what prove that
  // setting 7 was used.
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(lf.lfWeight, 700);
  // A frame drawn now uses the new colour.
  MemDC m(20, 20);
  CPen* old = g_DrawKit.SelectPen(&m.dc, 0);
  g_DrawKit.DrawFrame(&m.dc, 1, 1, 9, 9);
  g_DrawKit.RestorePen(&m.dc, old);
  EXPECT_EQ(m.at(1, 1), RGB(1, 2, 3));
  // Deleting leaves only the palette.
  g_DrawKit.DeleteSchemeObjects();
  // The slot still returns an object after deletion, but one without a handle, so callers cannot
  // rely on the pointer test alone.
  EXPECT_TRUE(g_DrawKit.GetPen(0)->IsNull());
  EXPECT_TRUE(g_DrawKit.GetFont(0)->IsNull());
  EXPECT_FALSE(g_DrawKit.GetPen(24)->IsNull());
  // Selecting an emptied slot returns null, which leaves no previous pen to restore.
  EXPECT_EQ(g_DrawKit.SelectPen(&m.dc, 0), nullptr);
}

TEST_F(DrawKit, FontSettingsFromUserIni) {
  const std::string longFace(45, 'F');
  const std::string cjk38 = "F" + std::string("宋体宋体宋体宋体宋体宋体宋体");   // 1 + 42 bytes
  // The sizes are UTF-8 bytes, three for each Chinese character. In the last case F and 12
  // characters make 37 bytes; a 13th would end at byte 40, past the limit of 38.
  const struct { int n; const char* face; int height; int weight; const char* want; } cases[] = {
      {2, "Verdana", 12, 600, "Verdana"},
      {2, "", 11, 400, "Arial"},                    // an empty face keeps the default face
      {5, longFace.c_str(), 14, 400, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},   // cut to 38 bytes
      {5, cjk38.c_str(), 14, 400, "F宋体宋体宋体宋体宋体宋体"},   // 37 bytes: not inside a character
  };
  for (const auto& c : cases) {
    // Without the reset the empty face would find Verdana left by the case before it, not the
    // default Arial.
    ResetFontSettings();
    SetFontSetting(c.n, c.face, c.height, c.weight);
    // Setting numbers start at 1 and the array at 0.
    EXPECT_STREQ(g_FontSettings[c.n - 1].face, c.want) << c.n << " " << c.face;
    EXPECT_EQ(g_FontSettings[c.n - 1].height, c.height);
    EXPECT_EQ(g_FontSettings[c.n - 1].weight, c.weight);
  }
  ResetFontSettings();
  // Numbers outside 1 to 7 are ignored. The first and last settings are checked because a missing
  // range test would most likely hit them or their neighbours.
  SetFontSetting(0, "X", 1, 1);
  SetFontSetting(8, "X", 1, 1);
  EXPECT_STREQ(g_FontSettings[0].face, "System");
  EXPECT_STREQ(g_FontSettings[6].face, "Tahoma");
  SetFontSetting(2, "Verdana", 12, 600);
  // The changed setting reaches the font object through the rebuild.
  g_DrawKit.RebuildSchemeObjects();
  LOGFONT lf;
  g_DrawKit.GetFont(2)->GetLogFont(&lf);   // slot 2: face and height of setting 2, weight 600
  EXPECT_STREQ(lf.lfFaceName, "Verdana");
  EXPECT_EQ(lf.lfHeight, 12);
  ResetFontSettings();
}

TEST_F(DrawKit, NumberAndRightAlignedTexts) {
  MemDC m(200, 30);
  CFont* old = g_DrawKit.SelectFont(&m.dc, 1);
  // Texts are compared by their width in the font selected into m.dc, so that font must stay
  // selected. This shows the length and form of a text, not each single digit.
  auto extentOf = [&](const char* s) { return m.dc.GetTextExtent(s).cx; };
  SIZE out{};
  // The last argument selects the form: 1 adds a percent sign and here shows one decimal although
  // 2 are passed.
  g_DrawKit.DrawNumber(&out, &m.dc, 0, 0, Entry(9), 123.456f, 2, 0, 1);
  EXPECT_EQ(out.cx, extentOf("123.5%"));
  g_DrawKit.DrawNumber(&out, &m.dc, 0, 0, Entry(9), 123.456f, 2, 0, 0);
  EXPECT_EQ(out.cx, extentOf("123.46"));
  // Form 2 puts a plus sign before a positive number.
  g_DrawKit.DrawNumber(&out, &m.dc, 0, 0, Entry(9), 1.5f, 2, 0, 2);
  EXPECT_EQ(out.cx, extentOf("+1.50"));
  g_DrawKit.DrawNumber(&out, &m.dc, 0, 0, Entry(9), 7.0f, 0, 0, 0);
  EXPECT_EQ(out.cx, extentOf("7"));
  // A text beginning with '-' keeps its blanks.
  g_DrawKit.TextOutRightF(&out, &m.dc, 0, 0, Entry(9), 0, "%s", "-1  ");
  EXPECT_EQ(out.cx, extentOf("-1  "));
  // Without a leading '-' the blanks on both sides are removed before measuring.
  g_DrawKit.TextOutRightF(&out, &m.dc, 0, 0, Entry(9), 0, "%s", "  12  ");
  EXPECT_EQ(out.cx, extentOf("12"));
  // The volume is shown in units of 10000 with one decimal, so 100000 becomes 10.0.
  g_DrawKit.DrawVolumeText(&out, &m.dc, 0, 0, 0, 0, 100000);
  EXPECT_EQ(out.cx, extentOf("10.0万"));
  // Right alignment: the text ends at x + width.
  MemDC r(100, 30);
  g_DrawKit.SelectFont(&r.dc, 1);
  g_DrawKit.TextOutRightF(&out, &r.dc, 10, 5, RGB(255, 255, 255), 80, "%d", 42);
  int right = -1, left = 1000;
  for (const POINT& p : r.Not(kBg)) {
    right = std::max<int>(right, p.x);
    left = std::min<int>(left, p.x);
  }
  // The edge lies at 10 + 80 = 90. The ink may stop a few pixels short of it because of the space
  // beside the last glyph.
  EXPECT_LE(right, 90);
  EXPECT_GE(right, 85);
  // The ink may not begin further left than the measured width allows, give or take a pixel.
  EXPECT_GE(left, 90 - out.cx - 1);
  g_DrawKit.RestoreFont(&m.dc, old);
}

TEST_F(DrawKit, PriceColours) {
  MemDC m(120, 30);
  g_DrawKit.SelectFont(&m.dc, 1);
  // Draws one price on a fresh bitmap, so no ink carries over between calls, and reports which of
  // the rise, level and fall colours appear, in that order.
  auto inkColours = [&](float v, float ref) {
    MemDC d(120, 30);
    g_DrawKit.SelectFont(&d.dc, 1);
    // The size output is optional; null is passed because the extent is not needed here.
    g_DrawKit.DrawPrice(nullptr, &d.dc, 0, 0, v, ref, 2, 0, 0);
    bool level = false, up = false, down = false;
    for (const POINT& p : d.Not(kBg)) {
      // Entries 5 and 6 are the closest pair, with reds of 36 and 43. That gap stays above the
      // tolerance of InkOf even at three quarters coverage.
      level |= InkOf(d.at(p.x, p.y), Entry(5));
      up |= InkOf(d.at(p.x, p.y), Entry(3));
      down |= InkOf(d.at(p.x, p.y), Entry(6));
    }
    return std::vector<bool>{up, level, down};
  };
  EXPECT_EQ(inkColours(10.0f, 10.0f), (std::vector<bool>{false, true, false}));
  // The two floats differ, but by too little to count as a rise.
  EXPECT_EQ(inkColours(10.000005f, 10.0f), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(inkColours(10.5f, 10.0f), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(inkColours(9.5f, 10.0f), (std::vector<bool>{false, false, true}));
}

TEST_F(DrawKit, ClippedDottedAndGradientLines) {
  MemDC m(40, 40);
  const COLORREF c = RGB(200, 10, 10);
  // Entirely outside: nothing.
  g_DrawKit.DrawClippedLine(&m.dc, 0, 0, 5, 0, 10, 10, 30, 30, c, R2_COPYPEN, PS_SOLID, 1);
  EXPECT_TRUE(m.Not(kBg).empty());
  // Crossing: cut at the rectangle's edges.
  g_DrawKit.DrawClippedLine(&m.dc, 0, 20, 39, 20, 10, 10, 30, 30, c, R2_COPYPEN, PS_SOLID, 1);
  // The line runs from column 0 to 39 but appears from column 10 on. Column 30, on the right edge
  // itself, is not checked.
  EXPECT_EQ(m.at(9, 20), kBg);
  EXPECT_EQ(m.at(10, 20), c);
  EXPECT_EQ(m.at(29, 20), c);
  EXPECT_EQ(m.at(31, 20), kBg);
  // XOR twice restores the picture.
  MemDC x(40, 40);
  g_DrawKit.DrawClippedLine(&x.dc, 0, 5, 39, 5, 0, 0, 40, 40, c, R2_XORPEN, PS_SOLID, 1);
  // Makes sure the first pass drew something; otherwise two calls without effect would pass as
  // well.
  EXPECT_FALSE(x.Not(kBg).empty());
  g_DrawKit.DrawClippedLine(&x.dc, 0, 5, 39, 5, 0, 0, 40, 40, c, R2_XORPEN, PS_SOLID, 1);
  EXPECT_TRUE(x.Not(kBg).empty());
  // Dotted horizontal line: every step-th pixel, the end excluded.
  MemDC d(40, 10);
  g_DrawKit.DrawDottedLine(&d.dc, 2, 3, 12, 3, c, 3);
  // Starting at 2 in steps of 3 gives columns 2, 5, 8 and 11, and 12 is the excluded end.
  EXPECT_EQ(d.Not(kBg).size(), 4u);
  EXPECT_EQ(d.at(2, 3), c);
  EXPECT_EQ(d.at(11, 3), c);
  EXPECT_EQ(d.at(3, 3), kBg);
  // Gradient frames: nothing for zero size; a band from the base to light and back.
  MemDC g(40, 40);
  // Left and right are both 5, so the width is zero although the height is not.
  g_DrawKit.DrawGradientFrame(&g.dc, 5, 5, 5, 30, RGB(0, 0, 128), true, false);
  EXPECT_TRUE(g.Not(kBg).empty());
  g_DrawKit.DrawGradientFrame(&g.dc, 0, 0, 30, 10, RGB(0, 0, 128), true, false);
  // The base colour has no red, so the red channel tells how far a column has moved towards the
  // light colour: 0 at column 0 and 224 at column 10, a third of the width.
  EXPECT_EQ(g.at(0, 3), RGB(0, 0, 128));
  EXPECT_EQ(g.at(10, 3), RGB(224, 224, 224));
  const COLORREF back = g.at(20, 3);   // on its way back to the base colour
  EXPECT_GT(GetRValue(back), 0);
  EXPECT_LT(GetRValue(back), 224);
  // Column 29 must be nearer to the base colour than column 20, so the fade keeps falling towards
  // the end.
  EXPECT_LT(GetRValue(g.at(29, 3)), GetRValue(back));
}

TEST_F(DrawKit, CodeDigitsAndOffsets) {
  // Recognisable start values show that a first limit of 0 leaves both outputs untouched, even
  // though the second limit is 3.
  int dx = 7, dy = 9;
  RandomOffset(&dx, &dy, 0, 3);
  EXPECT_EQ(dx, 7);
  EXPECT_EQ(dy, 9);
  // The offsets are random, so the rules are tried many times. The first pass starts from 7 and 9,
  // which would break the bounds if the call added to the old values instead of replacing them.
  for (int i = 0; i < 50; ++i) {
    RandomOffset(&dx, &dy, 2, 3);
    // Both offsets point the same way or are zero, and each stays at least one below its limit.
    EXPECT_TRUE((dx >= 0 && dy >= 0) || (dx <= 0 && dy <= 0));
    EXPECT_LE(std::abs(dx), 1);
    EXPECT_LE(std::abs(dy), 2);
  }
  for (int digit = 0; digit <= 9; ++digit) {
    MemDC m(13, 20);
    DrawCodeDigit(&m.dc, 0, 0, 13, 20, digit, 2);
    const auto ink = m.Not(kBg);
    EXPECT_GT(ink.size(), 4u) << digit;
    // The match is exact, so the strokes must be pure red without blended edges.
    for (const POINT& p : ink) EXPECT_EQ(m.at(p.x, p.y), 0x0000FFu) << digit;
  }
  MemDC none(13, 20);
  // 10 is not a single digit, and nothing is drawn for it.
  DrawCodeDigit(&none.dc, 0, 0, 13, 20, 10, 2);
  EXPECT_TRUE(none.Not(kBg).empty());
}
