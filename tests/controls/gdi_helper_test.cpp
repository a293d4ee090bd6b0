// The GDI helper and the skin: gradients and their band fall-back, colour
// arithmetic, stretched and transparent bitmaps, regions cut out of bitmaps,
// skin values and the standard edition's resource library.
#include "controls/gdi_helper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/resource.h"
#include "tests/support/mem_dc.h"

namespace {

// The colour treated as transparent when drawing and as outside when building a region; the skin's
// window bitmap is cut with it too.
constexpr COLORREF kKey = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

using kvtest::MemDC;

// A bitmap from rows of colours.
CBitmap Picture(const std::vector<std::vector<COLORREF>>& rows) {
  // The width comes from the first row, so there must be at least one row and all rows must be
  // equally long.
  QImage img((int)rows[0].size(), (int)rows.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, ColorToPixel(rows[y][x]));
  CBitmap b;
  b.CreateFromImage(img);
  return b;
}

// Loaded at the first call and kept. Without KIVW_BIN_DIR the result is null, which the skin test
// reports through its ASSERT.
HMODULE SkinModule() {
  static HMODULE m = [] {
    const char* dir = std::getenv("KIVW_BIN_DIR");
    return dir ? LoadModuleFrom(std::string(dir) + "/", "res_vop.dll") : nullptr;
  }();
  return m;
}

}  // namespace

// Switching the system gradient off forces the painting in bands of 4 pixels. The rectangle has
// the end colour wherever no band reaches, and a band starts at each multiple of 4 up to n, the
// length less 4. The switch is set on a local helper, so the shared g_GdiHelper is not affected.
TEST(GdiHelper, GradientBandFallback) {
  CGdiHelper g;
  g.SetGradientFillAvailable(false);
  const COLORREF from = RGB(0, 0, 0), to = RGB(200, 100, 40);
  {
    MemDC m(3, 2, kBlue);   // 3 pixels across: the end colour only
    g.GradientFillRect(&m.dc, RECT{0, 0, 3, 2}, from, to, TRUE);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(m.at(x, 1), to);
  }
  {
    MemDC m(4, 2, kBlue);   // exactly 4: one band of the start colour
    g.GradientFillRect(&m.dc, RECT{0, 0, 4, 2}, from, to, TRUE);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(m.at(x, 0), from);
  }
  {
    MemDC m(2, 14, kBlue);   // vertical, n = 10: bands at 0, 4, 8; the last 2 rows keep the end colour
    g.GradientFillRect(&m.dc, RECT{0, 0, 2, 14}, from, to, FALSE);
    EXPECT_EQ(m.at(0, 3), from);
    // The band at 4 is 4/10 of the way: 200, 100 and 40 become 80, 40 and 16. The band at 8 is
    // 8/10 of the way and covers rows 8 to 11.
    EXPECT_EQ(m.at(1, 4), RGB(80, 40, 16));
    EXPECT_EQ(m.at(0, 8), RGB(160, 80, 32));
    EXPECT_EQ(m.at(0, 11), RGB(160, 80, 32));
    EXPECT_EQ(m.at(0, 12), to);
  }
  g.SetGradientFillAvailable(true);
  MemDC m(20, 2, kBlue);
  g.GradientFillRect(&m.dc, RECT{0, 0, 20, 2}, from, RGB(190, 190, 190), TRUE);
  // With the system gradient only the start is compared exactly; the far end and the middle are
  // checked by loose bounds and by their order.
  EXPECT_EQ(m.at(0, 0), from);
  EXPECT_GT(GetRValue(m.at(19, 0)), 170);
  EXPECT_LT(GetRValue(m.at(5, 0)), GetRValue(m.at(15, 0)));
}

TEST(GdiHelper, ColourArithmetic) {
  for (COLORREF c : {RGB(0, 0, 0), RGB(10, 128, 250), RGB(255, 255, 255)}) {
    EXPECT_EQ(g_GdiHelper.LightenColor(255, c), RGB(255, 255, 255));
    EXPECT_EQ(g_GdiHelper.DarkenColor(255, c), RGB(0, 0, 0));
    EXPECT_EQ(g_GdiHelper.LightenColor(0, c), c);
    EXPECT_EQ(g_GdiHelper.DarkenColor(0, c), c);
    EXPECT_EQ(g_GdiHelper.MixColors(c, 100, kBlue), c);
    EXPECT_EQ(g_GdiHelper.MixColors(c, 0, kBlue), kBlue);
  }
  // The plain average: 61 / 3 is 20.33, cut to 20.
  EXPECT_EQ(g_GdiHelper.GrayColor(RGB(10, 20, 31)), RGB(20, 20, 20));
  // The percentage is the share of the first colour. Half of 255 is 127.5, which comes out as 128
  // in both channels.
  EXPECT_EQ(g_GdiHelper.MixColors(RGB(255, 0, 0), 50, RGB(0, 0, 255)), RGB(128, 0, 128));
  // 51 is a fifth of 255, so black moves a fifth of the way to white.
  EXPECT_EQ(g_GdiHelper.LightenColor(51, RGB(0, 0, 0)), RGB(51, 51, 51));
}

TEST(GdiHelper, StretchedAndTransparentBitmaps) {
  CBitmap b = Picture(std::vector<std::vector<COLORREF>>(10, std::vector<COLORREF>(5, kRed)));
  MemDC m(20, 40, kBlue);
  // A width of 0 keeps the bitmap's own 5 pixels, while the height is stretched from 10 to 30.
  // Drawn at (2, 3) it covers columns 2 to 6 and rows 3 to 32, so (7, 20) and (4, 33) are just
  // outside.
  SIZE s = g_GdiHelper.DrawBitmapStretched(&m.dc, &b, 2, 3, 0, 30);
  EXPECT_EQ(s.cx, 5);
  EXPECT_EQ(s.cy, 30);
  EXPECT_EQ(m.at(2, 3), kRed);
  EXPECT_EQ(m.at(6, 32), kRed);
  EXPECT_EQ(m.at(7, 20), kBlue);
  EXPECT_EQ(m.at(4, 33), kBlue);
  // A null bitmap is accepted and reported as size 0.
  s = g_GdiHelper.DrawBitmapStretched(&m.dc, nullptr, 0, 0, 0, 0);
  EXPECT_EQ(s.cx, 0);
  EXPECT_EQ(g_GdiHelper.GetBitmapSize(nullptr).cx, 0);
  EXPECT_EQ(g_GdiHelper.GetBitmapSize(&b).cy, 10);

  // Key pixels keep the background.
  CBitmap t = Picture({{kKey, kRed, kKey}, {RGB(1, 2, 3), kKey, RGB(250, 250, 250)}});
  MemDC d(6, 4, kBlue);
  g_GdiHelper.DrawTransparentBitmap(&d.dc, 1, 1, 3, 2, 3, 2, kKey, &t);
  EXPECT_EQ(d.at(1, 1), kBlue);
  EXPECT_EQ(d.at(2, 1), kRed);
  EXPECT_EQ(d.at(3, 1), kBlue);
  EXPECT_EQ(d.at(1, 2), RGB(1, 2, 3));
  EXPECT_EQ(d.at(2, 2), kBlue);
  EXPECT_EQ(d.at(3, 2), RGB(250, 250, 250));
  EXPECT_EQ(d.at(0, 0), kBlue);
  // Id 0 means no bitmap and gives 0.
  EXPECT_EQ(g_GdiHelper.DrawTransparentBitmapId(&d.dc, 0, 0, 3, 2, 3, 2, kKey, 0), 0);

  // The same from another context.
  MemDC src(3, 2, kKey);
  src.dc.SetPixel(1, 0, kRed);
  MemDC dst(5, 5, kBlue);
  g_GdiHelper.DrawTransparentFromDC(&dst.dc, 1, 1, 3, 2, &src.dc, 3, 2, kKey);
  EXPECT_EQ(dst.at(1, 1), kBlue);
  EXPECT_EQ(dst.at(2, 1), kRed);
}

TEST(GdiHelper, RegionsFromBitmaps) {
  CRgn r;
  CBitmap allKey = Picture({{kKey, kKey}, {kKey, kKey}});
  // The size returned is the bitmap's, so it is 2 even though the region, all key colour, is
  // empty.
  SIZE s = g_GdiHelper.BitmapToRegion(&r, &allKey, kKey);
  EXPECT_EQ(s.cx, 2);
  RECT box;
  EXPECT_EQ(r.GetRgnBox(&box), NULLREGION);
  CBitmap line = Picture({{kKey, kRed, kKey}});
  g_GdiHelper.BitmapToRegion(&r, &line, kKey);
  const auto rects = r.GetRects();
  ASSERT_EQ(rects.size(), 1u);
  // Right and bottom are exclusive: the one red pixel at (1, 0) gives 1, 0, 2, 1.
  EXPECT_EQ(rects[0], (RECT{1, 0, 2, 1}));
  // The region still holds the red pixel from before; a null bitmap must empty it, not leave it as
  // it was.
  s = g_GdiHelper.BitmapToRegion(&r, nullptr, kKey);
  EXPECT_EQ(s.cx, 0);
  EXPECT_EQ(r.GetRgnBox(&box), NULLREGION);
  s = g_GdiHelper.BitmapIdToRegion(&r, 0, kKey);
  EXPECT_EQ(s.cy, 0);
}

TEST(GdiHelper, SkinValues) {
  // The lines differ on purpose in line ends, blanks and number base, and the last one has no line
  // end.
  const char* text =
      "CMySwitchBar2_3=0x00FF00\r\n"
      "KEYA= 0x00FF00\r\n"
      "KEYB=12\r\n"
      "KEYC =5\r\n"
      "KEYD=\t 0x1F \t\n"
      "LAST=7";
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "KEYA", -1), 65280);
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "KEYB", -1), 12);
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "KEYC", -1), 0);   // a blank before '=' spoils the value
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "KEYD", -1), 31);
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "LAST", -1), 7);   // the text needs no final line end
  // A missing key gives 0, the same as a stored 0, so a caller cannot tell the two apart.
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "MISSING", -1), 0);
  // A number other than -1 is added to the key after an underscore, so this reads
  // "CMySwitchBar2_3".
  EXPECT_EQ(CGdiHelper::ParseSkinValue(text, "CMySwitchBar2", 3), 65280);
  RegisterProgramResource(RT_HTML, "IDR_TEST_COLOR", text);
  // With a null module the text is found among the program's own resources, registered just above.
  EXPECT_EQ(g_GdiHelper.GetSkinValue(nullptr, "IDR_TEST_COLOR", "KEYB", -1), 12);
  EXPECT_EQ(g_GdiHelper.GetSkinValue(nullptr, "IDR_NONE", "KEYB", -1), 0);
}

TEST(GdiHelper, SystemCodes) {
  const struct { bool nt; int major, minor, code; } cases[] = {
      {false, 3, 95, 0}, {false, 4, 0, 2}, {false, 4, 10, 3}, {false, 4, 90, 4},
      {true, 4, 0, 5},   {true, 5, 0, 6},  {true, 5, 1, 7},   {true, 6, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CGdiHelper::ClassifyOSVersion(c.nt, c.major, c.minor), c.code);
  // The running system is reported with the code the table has for NT 6.1.
  EXPECT_EQ(g_GdiHelper.GetOSVersion(), 1);
}

TEST(GdiHelper, LabelPainters) {
  MemDC m(60, 24, kBlue);
  g_GdiHelper.FillAndDrawText(&m.dc, RECT{0, 0, 60, 24}, "OK", RGB(250, 250, 250), RGB(0, 0, 0));
  EXPECT_EQ(m.at(1, 1), RGB(250, 250, 250));
  // Only the middle columns, 20 to 39 of 60, are searched, so text that is not centred would leave
  // them empty.
  bool ink = false;
  for (int x = 20; x < 40; ++x)
    for (int y = 4; y < 20; ++y) ink |= m.at(x, y) != RGB(250, 250, 250);
  EXPECT_TRUE(ink);
  MemDC l(60, 24, kBlue);
  g_GdiHelper.DrawTextFont15(&l.dc, RECT{0, 0, 60, 24}, "A", 1, RGB(0, 0, 0));
  // A COLORREF holds blue in its high byte and red in its low one, so 0x5EC7F4 is RGB(244, 199,
  // 94), and 0x2D2D00 below is RGB(0, 45, 45).
  EXPECT_EQ(l.at(30, 20), (COLORREF)0x5EC7F4);
  EXPECT_EQ(l.at(0, 12), (COLORREF)0x2D2D00);
}

TEST(Skin, StandardEditionLibrary) {
  HMODULE skin = SkinModule();
  ASSERT_NE(skin, nullptr) << GetModuleError();
  EXPECT_EQ(g_GdiHelper.GetSkinValue(skin, "IDR_COLOR", "CONTROLBAR_BK", 0), 0x00F0E0D0);
  EXPECT_EQ(g_GdiHelper.GetSkinValue(skin, "IDR_COLOR", "CMySwitchBar2", 6), 0x0000C0FF);
  // Since a missing key gives 0, a value other than 0 shows that the key is there.
  EXPECT_NE(g_GdiHelper.GetSkinValue(skin, "IDR_COLOR", "LOGODLG_STATUS_STATIC", -1), 0);
  EXPECT_EQ(g_GdiHelper.GetSkinValue(skin, "IDR_COLOR", "NO_SUCH_KEY", -1), 0);
  EXPECT_FALSE(FindResourceData(skin, "IDR_POSITION2_LOGODLG", RT_HTML).empty());

  // Bitmaps are found only while the skin is the current resource handle.
  EXPECT_EQ(g_GdiHelper.LoadBitmapSizeByName("IDB_CAPTIONBAR_BK").cx, 0);
  {
    // Makes the skin the current resource handle until the block ends; the last check of the test
    // confirms that the earlier null handle is back.
    CResourceScope scope(skin);
    SIZE s = g_GdiHelper.LoadBitmapSizeByName("IDB_CAPTIONBAR_BK");
    EXPECT_EQ(s.cx, 8);
    EXPECT_EQ(s.cy, 30);
    for (const char* name : {"IDB_CAPTIONBAR_SYS_CLOSEBT_N", "IDB_CAPTIONBAR_SYS_MAXBT_O", "IDB_CAPTIONBAR_BT5_D",
                             "IDB_CAPTIONBAR_MENUBK_D", "IDB_CONTROLBAR_CLOSEBT_O", "IDB_LOGOBT_N_L",
                             "IDB_LOGOBT2_D_BK", "IDB_LOGOBT3_O_R", "IDB_LOGOSELBT_N_L", "IDB_LOGOBT_KEYBOARD_D",
                             "IDB_LOGOBT_KEY_N", "IDB_BT_CLOSE_O"})
      EXPECT_GT(g_GdiHelper.LoadBitmapSizeByName(name).cx, 0) << name;
    CBitmap wnd;
    ASSERT_TRUE(LoadBitmapResource(&wnd, "IDB_LOGODLG_WND"));
    CRgn r;
    SIZE ws = g_GdiHelper.BitmapToRegion(&r, &wnd, kKey);
    // The bitmap is 420 wide, so x = 419 below is its last column and still inside the region
    // halfway down, where the corners do not cut.
    EXPECT_EQ(ws.cx, 420);
    EXPECT_FALSE(r.PtInRegion(0, 0));   // the rounded corners are cut out
    EXPECT_TRUE(r.PtInRegion(10, 10));
    EXPECT_TRUE(r.PtInRegion(419, 150));
  }
  EXPECT_EQ(GetResourceHandle(), nullptr);
}
