// The premium figures against each other, as a trader compares them: on
// the page of 600000 the statistics tab 值 lists the server's support and
// resistance levels from the highest (ＡＨ) down to the lowest (ＡＬ), and
// the stop-loss and target stand on their sides of the balance; the grid's
// SUP list (深度/个股SUP决策) shows the main-force figures of the day at
// once, and its book ratio 总盘委比 agrees with the ten-level book's totals
// 总买 and 总卖 of the same security; the list stands sorted by its figures. 深度/主力风向标 on a page just opened
// brings the wind vane into the premium column and leaves the chart, the
// ten-level book and the tick list of the page filled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "common/globals.h"
#include "net/session_thread.h"
#include "pages/page_services.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/panels/cdp_unit.h"
#include "units/panels/hq10_unit.h"
#include "units/panels/trajectory_unit.h"
#include "units/zst/zst_unit.h"

namespace road_l2figures_test {

using road::RoadTest;

class RoadL2FiguresTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.premium = 1;
    o.optionBits |= 0x80;   // quotes by stamp: the premium form carries the deeper book
    o.clockMinute = 10 * 60 + 30;
  }
  void PrepareInstallation() override { WriteFile("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\n"); }

  // Clicks the page's side tab with this label; false when no tab bar has it.
  bool ClickPageTab(const std::string& label) {
    CComView* page = ActiveChartPage();
    if (!page) return false;
    for (int b = 0; b < 3; ++b) {
      CSwitchEx* bar = page->TabBar(b);
      if (!bar) continue;
      for (int i = 0; i < bar->GetItemCount(); ++i) {
        if (bar->GetItemText(i) != label) continue;
        RECT tab{}, text{};
        if (!bar->GetItemRects(i, &tab, &text)) return false;
        Click(bar, QPoint((text.left + text.right) / 2, (text.top + text.bottom) / 2));
        return true;
      }
    }
    return false;
  }
};

TEST_F(RoadL2FiguresTest, TheStatisticsTabListsTheLevelsFromTheHighestDown) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  ASSERT_TRUE(ClickPageTab("值")) << "the page has no tab 值";
  ASSERT_TRUE(WaitFor([&] {
    CCdpUnit* u = UnitOf<CCdpUnit>(CDP_UNIT);
    return u && u->hasAnswer && u->Current() && u->Current()->cdp_prices[3] > 0.0001f;
  })) << "the tab 值 shows no levels";
  const security_record* s = UnitOf<CCdpUnit>(CDP_UNIT)->Current();
  ASSERT_EQ(std::string(s->code, 6), "600000");
  // ＡＨ > ＮＨ > ＣＤＰ > ＮＬ > ＡＬ (bytes 58, 50, 46, 54, 62 of the record).
  const float ah = s->cdp_prices[3], nh = s->cdp_prices[1], cdp = s->cdp_prices[0], nl = s->cdp_prices[2],
              al = s->cdp_prices[4];
  EXPECT_GT(ah, nh);
  EXPECT_GT(nh, cdp);
  EXPECT_GT(cdp, nl);
  EXPECT_GT(nl, al);
  quote_record q{};
  ASSERT_TRUE(WaitFor([&] { return g_StockTable->GetQuote(s, &q) && q.last > 0.0001f; })) << "no quote of 600000";
  EXPECT_LE(al, q.low + 0.001f);
  EXPECT_GE(ah, q.high - 0.001f);
  // A long side stops below the balance and takes its profit above; a short
  // side stops above and covers below.
  EXPECT_FLOAT_EQ(s->balance_price, q.last);
  if (s->long_short_state) {
    EXPECT_LT(s->stop_price, s->balance_price);
    EXPECT_GT(s->target_price, s->balance_price);
  } else {
    EXPECT_GT(s->stop_price, s->balance_price);
    EXPECT_LT(s->target_price, s->balance_price);
  }
}

TEST_F(RoadL2FiguresTest, TheSupListShowsTheDaysFiguresAndTheBookRatioOfTheTenLevels) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  PickFromMenu("深度", "个股SUP决策");
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->Grid()->m_SupMode == 1; }))
      << "深度/个股SUP决策 did not show the grid's SUP list; the active view is " << ActiveKind();
  const security_record* s = g_StockTable->FindStock("600000", 1);
  ASSERT_NE(s, nullptr);
  const stock_stat_record* st = g_StockTable->GetStatRecord(s->market, s->position % 10000);
  ASSERT_NE(st, nullptr);
  // The day's trades so far: average trade size and main buying are there
  // as soon as the list shows (not a minute later).
  ASSERT_TRUE(WaitFor([&] { return st->values[17] > 0.0001f && std::fabs(st->values[30]) > 0.0001f; }))
      << "the SUP list shows no figures of the day for 600000: 逐笔均量 " << st->values[17] << ", 主买净额 "
      << st->values[30];
  quote_record q{};
  quote_aux_record aux{};
  ASSERT_TRUE(g_StockTable->GetQuote(s, &q, &aux));
  ASSERT_GT(aux.bid_total + aux.ask_total, 0u) << "no ten-level totals for 600000";
  extra_stat_record stat{};
  ASSERT_TRUE(g_StockTable->GetExtraRecords(s, nullptr, &stat));
  const std::uint32_t trades = stat.trade_count;
  ASSERT_GT(trades, 0u);
  EXPECT_NEAR(st->values[17], (double)q.volume / trades, 0.01);
  // The list stands in the order of its sort column 主力净流入, from the largest down.
  CHqgridUnit* grid = ActiveGrid()->Grid();
  ASSERT_GT(grid->m_SortIndex, 0);
  ASSERT_EQ(GridColumnCaption(grid->SortColumnId()), "主力净流入");
  ASSERT_GT(grid->rowCount, 10);
  float before = 1e30f;
  for (int i = 0; i < grid->rowCount && i < 40; ++i) {
    const security_record* r = g_StockTable->GetStockByIndex(grid->rows[i]);
    ASSERT_NE(r, nullptr);
    const float inflow = g_StockTable->GetStatRecord(r->market, r->position % 10000)->values[20];
    EXPECT_LE(inflow, before) << "row " << i + 1 << " " << std::string(r->code, 6);
    before = inflow;
  }
  // 总盘委比: the whole book's bids against its asks, as 总买 and 总卖 give them.
  const double bid = aux.bid_total, ask = aux.ask_total;
  EXPECT_NEAR(st->values[15], (bid - ask) * 100 / (bid + ask), 0.05)
      << "总买 " << aux.bid_total << ", 总卖 " << aux.ask_total;
}

TEST_F(RoadL2FiguresTest, TheWindVaneLeavesThePageFilled) {
  // A premium account with the right E (the simulator's login grants the
  // premium quotes alone).
  const int keptRight = g_RightE, keptHas = g_HasRightE;
  g_RightE = 1;
  g_HasRightE = 1;
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  Then([this] { Frame()->RunFrameCommand(33708); });   // 主力风向标: the page shown anew, then its tab
  ASSERT_TRUE(WaitFor([&] {
    CZlgjtUnit* u = dynamic_cast<CZlgjtUnit*>(ActivePageUnit(ZLFXB_UNIT));
    return u && u->computed && !u->rows.empty();
  })) << "no wind vane in the premium column";
  EXPECT_TRUE(WaitFor([&] {
    CHq10Unit* b = UnitOf<CHq10Unit>(HQ10_UNIT);
    return b && !b->noData && b->current.askPrice[9] > 0.0001f && b->current.bidTotal > 0;
  })) << "the ten-level book stays empty beside the wind vane";
  EXPECT_TRUE(WaitFor([&] {
    CZstUnit* z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded && z->m_minuteCount > 30;
  })) << "the intraday chart stays empty beside the wind vane";
  g_RightE = keptRight;
  g_HasRightE = keptHas;
}

}  // namespace road_l2figures_test
