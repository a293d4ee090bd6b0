// One simulated day is one day after the demo's cue too: the simulator
// lifts 浦发银行 (600000) by 6 % at 14:05 with a bought trade of 3,000 lots;
// the share's page opened then shows that trade in the quote panel, at the
// end of its trade list under the panel, in the full trade list (F5, F1)
// and at the top of the price-volume table (F2): the quote's last price and
// high are the trades' last price and highest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "data/stock_table.h"
#include "data/zst_records.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"
#include "units/panels/tick_unit.h"
#include "units/zst/fjb_unit.h"

namespace {

using road::RoadTest;

constexpr const char* kCode = "600000";

class RoadDayMoveTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 14 * 60 + 5;   // the demo's cue, whatever the hour of the run
    SimMove move;
    move.market = 1;
    move.code = kCode;
    move.percent = 6;
    move.after = 0;   // due at once: the day's trade at 14:05
    o.moves.push_back(move);
  }
  double Moved() const {
    const security_record* s = g_StockTable->FindStock(kCode, 1);
    return s ? std::round(s->prev_close * 1.06 * 100) / 100 : 0;
  }
};

TEST_F(RoadDayMoveTest, TheTradesTheTablesAndTheQuoteOfTheMovedShareAgree) {
  OpenPageOf(kCode);
  const double moved = Moved();
  ASSERT_GT(moved, 0);
  quote_record q{};
  ASSERT_TRUE(WaitFor([&] {
    const security_record* s = g_StockTable->FindStock(kCode, 1);
    return s && g_StockTable->GetQuote(s, &q) && std::fabs(q.last - moved) < 0.005;
  })) << "the panel's quote is not the moved price " << moved << " but " << q.last;
  // The trade list under the panel ends with the moved trade.
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    return t && t->totalCount > 0 && !t->buffer.empty();
  })) << "the trade list under the quote panel shows no trades";
  {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    EXPECT_NEAR(moved, t->buffer.back().price / 1000.0, 0.0005) << "the newest trade of the list is not the quote's";
  }
  // The full trade list of the day holds the 3,000 lots bought at the moved price, at 14:05 or before.
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 opened no intraday chart";
  Key(Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = ActivePageMode() == PAGE_TICKS ? UnitOf<CTickUnit>(TICK_UNIT) : nullptr;
    return t && t->style == TICK_BIG && !t->pending && !t->buffer.empty();
  })) << "F1 opened no full trade list";
  {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    bool found = false;
    int highest = 0;
    for (const tick_record& r : t->buffer) {
      const int price = r.price, volume = r.volume, time = r.time;   // a packed record: read by value
      highest = std::max(highest, price);
      found = found || (price == (int)std::lround(moved * 1000) && volume == 3000 && time <= 14 * 60 + 5);
    }
    EXPECT_TRUE(found) << "no trade of 3000 lots at " << moved << " in the " << t->buffer.size() << " trades listed";
    EXPECT_NEAR(moved, t->buffer.back().price / 1000.0, 0.0005);
    g_StockTable->GetQuote(t->Current(), &q);
    EXPECT_NEAR(q.high, highest / 1000.0, 0.0005) << "the quote's high is not the trades' highest";
  }
  // The price-volume table tops at the day's high, the moved price.
  Key(Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] {
    CFjbUnit* f = ActivePageMode() == PAGE_PRICE_VOLUME ? UnitOf<CFjbUnit>(FJB_UNIT) : nullptr;
    return f && !f->levels.empty();
  })) << "F2 opened no price-volume table";
  CFjbUnit* table = UnitOf<CFjbUnit>(FJB_UNIT);
  EXPECT_NEAR(moved, CFjbUnit::PriceOfKey(table->levels.front().key), 0.0005);
  g_StockTable->GetQuote(table->Current(), &q);
  EXPECT_NEAR(q.high, CFjbUnit::PriceOfKey(table->levels.front().key), 0.0005);
}

}  // namespace
