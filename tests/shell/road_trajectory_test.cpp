// The road to the main-force panels with a premium login that holds the
// right E: 600000 opened from the spirit, 主力风向标 puts the wind vane into
// the page's premium column and 主力轨迹图 the trajectory into the intraday
// page's extension area; each asks for the premium statistics (1395) and
// shows today from them.
#include <gtest/gtest.h>

#include "common/globals.h"
#include "data/stock_table.h"
#include "net/session_thread.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/panels/trajectory_unit.h"

namespace {

using road::RoadTest;

class RoadTrajectoryTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.premium = 1;
    o.clockMinute = 10 * 60;   // the morning session, whatever the hour of the run
    o.clockRuns = true;
  }
  CZlgjtUnit* UnitOf(int type) const {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == type && page->table.units[i])
        return dynamic_cast<CZlgjtUnit*>(page->table.units[i]);
    return nullptr;
  }
  // Today's row came from the server's statistics of today.
  void ExpectToday(const CZlgjtUnit& u, int buyField, int sellField) {
    ASSERT_FALSE(u.rows.empty());
    const zlgjt_row& r = u.rows.back();
    EXPECT_EQ(g_ListDate, r.date);
    EXPECT_EQ(g_ListDate, u.displayedDate);
    EXPECT_GT(r.v[buyField], 0.f);
    EXPECT_GT(r.v[sellField], 0.f);
  }
};

TEST_F(RoadTrajectoryTest, TheWindVaneAndTheTrajectoryOfTheDay) {
  // A premium account with the right E (the simulator's login grants the
  // premium quotes alone).
  g_RightE = 1;
  g_HasRightE = 1;
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  const int asked = sim->RequestCount(1395);
  Then([this] { Frame()->RunFrameCommand(33708); });   // 主力风向标
  ASSERT_TRUE(WaitFor([&] {
    CZlgjtUnit* u = UnitOf(ZLFXB_UNIT);
    return u && u->computed && !u->rows.empty() && sim->RequestCount(1395) > asked && u->rows.back().v[9] > 0;
  })) << "no wind vane with today's statistics; 1395 answered " << sim->RequestCount(1395) - asked;
  ExpectToday(*UnitOf(ZLFXB_UNIT), 9, 10);
  EXPECT_EQ(2, UnitOf(ZLFXB_UNIT)->mode);
  const int before = sim->RequestCount(1395);
  Then([this] { Frame()->RunFrameCommand(33707); });   // 主力轨迹图
  ASSERT_TRUE(WaitFor([&] {
    // Asked again, and today's row computed from the answer (a row drawn
    // before the answer arrives has no figures yet).
    CZlgjtUnit* u = UnitOf(ZLGJT_UNIT);
    return u && u->computed && !u->rows.empty() && sim->RequestCount(1395) > before &&
           u->rows.back().v[7] + u->rows.back().v[8] > 0.f;
  })) << "no trajectory with today's figures in the extension area; page mode " << ActivePageMode();
  CZlgjtUnit* t = UnitOf(ZLGJT_UNIT);
  EXPECT_EQ(1, t->mode);
  EXPECT_GT(RectHeight(t->rect), 100);
  // The day's main-force buys and sells, and their difference.
  const zlgjt_row& r = t->rows.back();
  EXPECT_GT(r.v[7] + r.v[8], 0.f);
  EXPECT_FLOAT_EQ(r.v[7] - r.v[8], r.v[9]);
}

}  // namespace
