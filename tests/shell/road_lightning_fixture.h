// The road to the lightning chart, logged in with premium quotes of both
// exchanges: from the grid's first row to its analysis chart (Enter), the
// intraday chart (F5) and the lightning chart (F8) with today's trades loaded.
#pragma once
#include <gtest/gtest.h>

#include <ios>

#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/support/road_fixture.h"
#include "units/panels/panel_settings.h"
#include "units/panels/tickzst_unit.h"

namespace road {

class RoadLightningFixture : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.premium = 1; }
  CTickzstUnit* Lightning() const {
    CComView* page = ActiveChartPage();
    if (!page || page->table.unitCount < 1 || page->table.unitTypes[0] != TICKZST_UNIT) return nullptr;
    return dynamic_cast<CTickzstUnit*>(page->table.units[0]);
  }
  static int TradePoints(const CTickzstUnit* u) {
    int n = 0;
    for (const tick_chart_point& p : u->shown) n += p.trade >= 0;
    return n;
  }
  void TearDown() override {
    g_LightningMode = 0;
    g_TickChartMultiDay = 0;
    g_TickChartDays = 1;
    g_TickDiffVolColor = 0;
    RoadTest::TearDown();
  }
  // The lightning chart of the grid's first security with the whole day loaded.
  void OpenLightning() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
        << "Enter on the first row opened no chart page";
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY && ActiveIntradayChart(); }))
        << "F5 opened no intraday chart";
    Key(Qt::Key_F8);
    ASSERT_TRUE(WaitFor([&] { return Lightning() != nullptr; }))
        << "F8 opened no lightning chart: mode " << g_LightningMode << " page " << std::hex << ActivePageMode() << " unit 0 "
        << (ActiveChartPage() ? ActiveChartPage()->table.unitTypes[0] : -9) << " active "
        << (ActiveChartPage() ? ActiveChartPage()->activeUnit : -9);
    ASSERT_TRUE(WaitFor([&] {
      CTickzstUnit* u = Lightning();
      return u && u->todayComplete && u->requesting == -1 && TradePoints(u) > 0;
    })) << "the lightning chart loaded no day of trades";
  }
};

}  // namespace road
