// The road to the table units from the grid: the chart page's trade list under
// the quote panel ends with the quote's last trade; F1 opens the full trade
// list, whose Page Up goes back a page; F2 opens the price-volume table.
#include <gtest/gtest.h>

#include "data/stock_table.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"
#include "units/panels/tick_unit.h"
#include "units/zst/fjb_unit.h"

namespace {

using road::RoadTest;

class RoadTablesTest : public RoadTest {
protected:
  // The page's unit of the type, or null.
  template <class Unit>
  Unit* UnitOf(int type) const {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == type && page->table.units[i]) return dynamic_cast<Unit*>(page->table.units[i]);
    return nullptr;
  }
  void OpenChart() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
        << "Enter on the first row opened no chart page";
  }
};

TEST_F(RoadTablesTest, TheTradeListsAndThePriceVolumeTableOfTheChartedSecurity) {
  OpenChart();
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    return t && t->totalCount > 0 && !t->drawnRows.empty();
  })) << "the trade list under the quote panel shows no trades";
  CTickUnit* small = UnitOf<CTickUnit>(TICK_UNIT);
  EXPECT_EQ(TICK_SMALL, small->style);
  EXPECT_EQ(small->totalCount - 1, small->drawnRows.back().index);   // the newest trade at the bottom
  quote_record q{};
  g_StockTable->GetQuote(small->Current(), &q);
  EXPECT_NEAR(q.last, small->buffer.back().price / 1000.0, 0.0005);

  Key(Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = ActivePageMode() == PAGE_TICKS ? UnitOf<CTickUnit>(TICK_UNIT) : nullptr;
    return t && t->style == TICK_BIG && !t->drawnRows.empty();
  })) << "F1 opened no full trade list; page mode " << std::hex << ActivePageMode();
  CTickUnit* big = UnitOf<CTickUnit>(TICK_UNIT);
  const int totalBefore = big->totalCount;
  Key(Qt::Key_PageUp);
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    return t && !t->pending && !t->drawnRows.empty() &&
           (t->drawnRows.back().index < t->totalCount - 1 || t->totalCount > totalBefore);
  })) << "Page Up did not go back a page";

  Key(Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] {
    CFjbUnit* f = ActivePageMode() == PAGE_PRICE_VOLUME ? UnitOf<CFjbUnit>(FJB_UNIT) : nullptr;
    return f && !f->levels.empty() && !f->drawnRows.empty();
  })) << "F2 opened no price-volume table; page mode " << std::hex << ActivePageMode();
  CFjbUnit* table = UnitOf<CFjbUnit>(FJB_UNIT);
  g_StockTable->GetQuote(table->Current(), &q);
  EXPECT_NEAR(q.high, CFjbUnit::PriceOfKey(table->levels.front().key), 0.0005);   // the day's high traded first
}

}  // namespace
