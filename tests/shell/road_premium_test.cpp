// The road to the premium panels with a login that holds premium quotes: a
// Shanghai share typed in the spirit opens its page with the ten-level book
// (levels 6 to 10 from the server's deeper book) and the order queue, whose
// orders add up to the book's best levels; the right button on a level
// offers its trading items; the premium column's tabs show the cancellation
// and order rankings of the market.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "common/state/look_settings.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"
#include "units/panels/hq10_unit.h"
#include "units/panels/queue_unit.h"
#include "units/panels/rank_units.h"

namespace {

using road::RoadTest;

class RoadPremiumTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.premium = 1;
    o.optionBits |= 0x80;   // quotes by stamp: the premium form carries the deeper book
  }
  // 600000 typed in the spirit: its page with the ten-level book drawn from the server's answer.
  void OpenPremiumPage() {
    ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
    ASSERT_TRUE(WaitFor([&] {
      CHq10Unit* b = UnitOf<CHq10Unit>(HQ10_UNIT);
      return b && b->answered && !b->noData && b->current.askPrice[9] > 0.0001f && !IsRectEmpty(&b->askRect[9]);
    })) << "the page shows no ten-level book";
  }
};

TEST_F(RoadPremiumTest, TheTenLevelBookAndTheQueueOfTheSameBook) {
  ASSERT_NO_FATAL_FAILURE(OpenPremiumPage());
  CHq10Unit* book = UnitOf<CHq10Unit>(HQ10_UNIT);
  const hq10_book& b = book->current;
  // Levels in order away from the best prices, 6-10 continuing 1-5.
  for (int i = 1; i < 10; ++i) {
    EXPECT_GT(b.askPrice[i], b.askPrice[i - 1]) << i;
    EXPECT_LT(b.bidPrice[i], b.bidPrice[i - 1]) << i;
  }
  EXPECT_GT(b.askTotal, 0u);
  EXPECT_GT(b.bidAverage, 0.0001f);
  // What the screen shows of the book: its volumes in the volume colour.
  CComView* page = ActiveChartPage();
  int slot = -1;
  for (int i = 0; i < page->table.unitCount; ++i)
    if (page->table.units[i] == book) slot = i;
  ASSERT_GE(slot, 0);
  const RECT r = page->table.unitRects[slot];
  ASSERT_TRUE(WaitFor([&] {
    return CountColour(Screen(ActiveWidget()), SchemeColor(18), QRect(r.left, r.top, r.right - r.left, 200)) > 20;
  })) << "the ten-level book is not on the screen";

  // The order queue: the single orders at 买① and 卖① add up to their levels.
  ASSERT_TRUE(WaitFor([&] {
    CQueueUnit* q = UnitOf<CQueueUnit>(QUEUE_UNIT);
    return q && q->queue.bid_count > 0 && q->display[0].count > 0 && q->display[1].count > 0;
  })) << "the order queue shows no orders";
  CQueueUnit* q = UnitOf<CQueueUnit>(QUEUE_UNIT);
  quote_record quote{};
  ASSERT_TRUE(WaitFor([&] {
    g_StockTable->GetQuote(g_StockTable->FindStock("600000", 1), &quote);
    if (std::abs(q->queue.bid_price - quote.bid_price[0]) > 0.0001f) return false;
    int sum = 0;
    for (int i = 0; i < std::min<int>(q->queue.bid_count, 50); ++i) sum += q->queue.bid_volumes[i];
    return q->queue.bid_count > 50 ? sum <= (int)quote.bid_volume[0] : sum == (int)quote.bid_volume[0];
  })) << "the bid queue does not add up to 买①";

  // The right button on 卖①: its trading items with the price choice of ask level 1.
  Menus().Cancel();
  const RECT cell = book->askRect[0];
  Click(ActiveWidget(), QPoint(r.left + (cell.left + cell.right) / 2, r.top + (cell.top + cell.bottom) / 2),
        Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return !LastMenu().empty(); })) << "the right button on 卖① opened no menu";
  std::vector<UINT> ids;
  for (const menu_item_info& it : LastMenu())
    if (it.id) ids.push_back(it.id);
  EXPECT_EQ(ids, (std::vector<UINT>{5091, 5112, 5291, 5312, 5322, 5350}));
}

TEST_F(RoadPremiumTest, TheColumnsTabsShowTheRankingsOfTheMarket) {
  ASSERT_NO_FATAL_FAILURE(OpenPremiumPage());
  CSwitchEx* bar = ActiveChartPage()->TabBar(1);
  ASSERT_NE(bar, nullptr);
  // The tabs 即撤, 总撤 and 总委 of the premium column.
  struct Tab {
    int index;
    int type;
  };
  for (const Tab& t : {Tab{4, SCANCEL_UNIT}, Tab{5, TCANCEL_UNIT}, Tab{6, WTRANK_UNIT}}) {
    SCOPED_TRACE(t.type);
    RECT tab{}, label{};
    ASSERT_TRUE(bar->GetItemRects(t.index, &tab, &label));
    Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
    ASSERT_TRUE(WaitFor([&] {
      CRankListUnit* u = UnitOf<CRankListUnit>(t.type);
      return u && u->answered && !IsRectEmpty(&u->upperRect[0]) && !IsRectEmpty(&u->lowerRect[0]);
    })) << "the tab shows no ranking lists";
    rank_entry first;
    ASSERT_TRUE(ReadRankEntry(t.type, 0, 0, &first));
    EXPECT_NE(g_StockTable->FindStock(first.code, 1), nullptr) << first.code;
  }
  // A click on the first name opens that security.
  CRankListUnit* u = UnitOf<CRankListUnit>(WTRANK_UNIT);
  rank_entry first;
  ASSERT_TRUE(ReadRankEntry(WTRANK_UNIT, 0, 0, &first));
  CComView* page = ActiveChartPage();
  int slot = -1;
  for (int i = 0; i < page->table.unitCount; ++i)
    if (page->table.units[i] == u) slot = i;
  ASSERT_GE(slot, 0);
  const RECT r = page->table.unitRects[slot], cell = u->upperRect[0];
  // The middle of the name: the column's edge beside it drags the split.
  Click(ActiveWidget(), QPoint(r.left + (cell.left + cell.right) / 2, r.top + (cell.top + cell.bottom) / 2));
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == first.code; })) << "the name did not open " << first.code;
}

}  // namespace
