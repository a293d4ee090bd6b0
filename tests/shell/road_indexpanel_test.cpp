// The road to an index's quote panel: the Shanghai and Shenzhen composites'
// intraday pages show what each class of securities traded (Ａ股, Ｂ股, 基金,
// 权证 ...), from the indexes of the A and B shares and the composite's own
// quote, as the simulator's market traded it up to its clock.
#include <gtest/gtest.h>

#include <string>

#include "pages/com_view.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_market.h"
#include "units/panels/hq_unit.h"

namespace {

using road::RoadTest;

class RoadIndexPanelTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60 + 30;   // the clock stands: every quote stays what it is
    o.warrants = 4;
  }
  // The amount the simulator's market holds for a security (yuan).
  double SimAmount(int market, const char* code) const {
    const SimSecurity* s = sim->Market().Find(market, code);
    return s ? s->amount : -1;
  }
};

TEST_F(RoadIndexPanelTest, TheCompositesPanelsShowTheClassesAmounts) {
  struct Case {
    const char* code;   // the composite
    int market;
    const char* a;      // the index of its A shares
    const char* b;      // of its B shares
  };
  const Case cases[] = {{"999999", 1, "999998", "999997"}, {"399001", 0, "399002", "399003"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    OpenPageOf(c.code);
    if (::testing::Test::HasFatalFailure()) return;
    if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
    CHqUnit* panel = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      panel = UnitOf<CHqUnit>(HQ_UNIT);
      return ActivePageMode() == PAGE_INTRADAY && panel && +panel->indexValues.categoryAmount[0] > 1.f &&
             +panel->indexValues.categoryAmount[1] > 1.f;
    })) << "the panel shows no amount of the A and B shares";
    const hq_index_values& v = panel->indexValues;
    const double a = SimAmount(c.market, c.a), b = SimAmount(c.market, c.b);
    EXPECT_NEAR(a, +v.categoryAmount[0], a * 1e-6);
    EXPECT_NEAR(b, +v.categoryAmount[1], b * 1e-6 + 1);
    // The composite trades every class: A and B shares and the rest, as the
    // market traded them. Its amount comes as a 4-byte float (a step of 512
    // yuan at 8 billion), and on some days the rest of an exchange trades
    // nothing: the panel's total is checked against the market's own sum.
    double rest = 0;
    for (const SimSecurity& s : sim->Market().List(c.market))
      if (SimAmountClass(s) >= 0) rest += s.amount;
    const double total = SimAmount(c.market, c.code);
    EXPECT_NEAR(a + b + rest, total, total * 1e-6);
    EXPECT_NEAR(total, +v.amount, total * 1e-6);
    if (c.market == 1) {
      EXPECT_NEAR(SimAmount(1, "510050"), +v.categoryAmount[3], 10000.0) << "基金";
      double warrants = 0;
      for (const SimSecurity& s : sim->Market().List(1))
        if (SimAmountClass(s) == kSimWarrantAmount) warrants += s.amount;
      EXPECT_GT(warrants, 0);
      EXPECT_NEAR(warrants, +v.categoryAmount[4], 10000.0 + warrants * 1e-6) << "权证";
    }
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; }));
  }
}

}  // namespace
