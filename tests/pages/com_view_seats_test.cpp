// The standard page of a Hong Kong stock with the Hong Kong right: its
// intraday page has the broker seats, also when it is reached from the
// analysis page (F5), where only the chart used to be swapped.
#include "pages/com_view.h"

#include <gtest/gtest.h>

#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "tests/pages/page_fixture.h"
#include "tests/pages/page_fixture_registry.h"

namespace {

int SeatSlots(const CComView& v) {
  int n = 0;
  for (int i = 0; i < v.table.unitCount; ++i) n += v.table.unitTypes[i] == SEAT_UNIT;
  return n;
}

TEST(ComPageSeats, TheIntradayPageOfAHongKongStockHasItsSeatsAlsoFromTheAnalysisPage) {
  kvtest::PageMarket market(0, true);
  kvtest::TestRegistry registry;
  const int hk = g_StockTable->FindIndex("00700", 31);
  ASSERT_GE(hk, 10000);
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  g_HasRightE = 0;
  auto view = std::make_unique<CComView>();
  view->Create("组合图", WS_CHILD, RECT{0, 0, 1000, 600}, nullptr, 1);
  SetRect(&view->pageRect, 0, 0, 1000, 600);
  struct Case {
    int right;
    int seats;
  } cases[] = {{1, 1}, {0, 0}};
  for (const Case& c : cases) {
    g_HkL2Perm = c.right;
    view->mainStock = (std::int16_t)hk;
    view->SetPageCode(0x20101, 0, 0);   // the analysis page
    view->BuildPage(0);
    EXPECT_EQ(SeatSlots(*view), 0) << "the analysis page has no seats";
    view->SetPageCode(0x10101, 0, 0);   // F5: the intraday page
    EXPECT_EQ(view->pageMode, PAGE_INTRADAY);
    EXPECT_EQ(SeatSlots(*view), c.seats) << "right " << c.right;
    view->SetPageCode(0x20101, 0, 0);   // and back
    EXPECT_EQ(SeatSlots(*view), 0);
  }
  g_HkL2Perm = 0;
  view.reset();
  g_CurrentCode = "600839";
}

}  // namespace
