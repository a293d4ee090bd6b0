// The terminal in a 900 x 600 window, as users run it beside other programs:
// the index 深证成指 from the grid, F5 to its intraday chart, F2 to its
// price-volume table, whose five-digit prices (10513.09) are wider than the
// price column of the standard side panel: each is drawn whole from the
// column's left edge, and its amount keeps clear of it.
#include <gtest/gtest.h>

#include "common/state/look_settings.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/support/road_fixture.h"
#include "units/zst/fjb_unit.h"

namespace {

using road::RoadTest;

class RoadSizesTest : public RoadTest {};

QRgb SizesRoadRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

TEST_F(RoadSizesTest, AnIndexsPriceVolumeTableInASmallWindowShowsEveryPriceWhole) {
  FrameWidget()->resize(900, 600);
  ASSERT_TRUE(WaitFor([&] { return FrameWidget()->width() == 900; })) << "the window kept its size";
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("399001"));
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 opened no intraday chart";
  Key(Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] {
    CFjbUnit* f = ActivePageMode() == PAGE_PRICE_VOLUME ? UnitOf<CFjbUnit>(FJB_UNIT) : nullptr;
    return f && f->levels.size() > 10 && !f->drawnRows.empty();
  })) << "F2 opened no price-volume table; page mode " << std::hex << ActivePageMode();
  CFjbUnit* table = UnitOf<CFjbUnit>(FJB_UNIT);
  ASSERT_GT(CFjbUnit::PriceOfKey(table->levels.front().key), 10000.0) << "the index's prices have five digits";
  const QImage img = Grab(ActiveWidget());
  const QRgb priceColours[3] = {SizesRoadRgb(g_Colors[3]), SizesRoadRgb(g_Colors[5]), SizesRoadRgb(g_Colors[6])};
  const QRgb amountColour = SizesRoadRgb(g_Colors[18]);
  const int a = g_FixedWidth / 3;
  int checked = 0;
  for (const auto& row : table->drawnRows) {
    // Within the row's price and amount columns: the price's pixels, then the amount's.
    int priceLeft = -1, priceRight = -1, amountLeft = -1;
    for (int x = row.x; x < row.x + 2 * a; ++x)
      for (int y = row.y; y < row.y + 16; ++y) {
        const QRgb p = img.pixel(table->rect.left + x, table->rect.top + y) | 0xff000000u;
        if (p == priceColours[0] || p == priceColours[1] || p == priceColours[2]) {
          if (priceLeft < 0) priceLeft = x;
          priceRight = x;
        } else if (p == amountColour && amountLeft < 0) {
          amountLeft = x;
        }
      }
    if (row.index >= (int)table->levels.size()) continue;
    ++checked;
    EXPECT_GE(priceLeft, row.x + 2) << "the price of row " << row.index << " starts left of its column";
    EXPECT_GT(priceRight - priceLeft, a - 4) << "the price of row " << row.index << " is cut";
    EXPECT_GT(amountLeft, priceRight + 1) << "the amount of row " << row.index << " runs into its price";
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
