// The stand-in of a unit kind that is not built yet draws an empty framed
// area in the scheme's colours: no text of the program's own.
#include "pages/placeholder_unit.h"

#include <gtest/gtest.h>

#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"

namespace {

TEST(PlaceholderUnit, PaintsAnEmptyFramedArea) {
  g_Colors[0] = RGB(0, 0, 0);
  g_Colors[1] = RGB(128, 0, 0);
  g_Colors[7] = RGB(0, 0, 160);
  g_Colors[9] = RGB(192, 192, 192);
  for (int selected : {0, 1}) {
    SCOPED_TRACE(selected);
    unit_create_info info;
    CPlaceholderUnit u(&info, TICK_UNIT);
    u.ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM(188, 120));
    u.ProcessMsg(UM_UNIT_SET_SELECTED, (WPARAM)selected, 0);
    kvtest::MemDC mem(188, 120, RGB(1, 2, 3));
    {
      CUnitPaintScope scope(&mem.dc);
      u.ProcessMsg(WM_PAINT, 0, 0);
    }
    EXPECT_EQ(1, u.paints);
    const COLORREF frame = selected ? g_Colors[7] : g_Colors[1];
    int framePixels = 0, other = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 188; ++x) {
        const bool edge = x == 0 || y == 0 || x == 187 || y == 119;
        const COLORREF c = mem.at(x, y);
        if (edge) framePixels += c == frame;
        else other += c != g_Colors[0];
      }
    EXPECT_EQ(2 * 188 + 2 * 118, framePixels);
    EXPECT_EQ(0, other);   // the inside is the background only: no title drawn
    EXPECT_EQ("TICK_UNIT", u.Title());
  }
}

}  // namespace
