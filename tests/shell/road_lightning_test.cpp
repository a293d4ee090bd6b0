// The road to the lightning chart, logged in with premium quotes: from the grid's first row to its intraday
// chart (F5 from the analysis chart), F8 into the lightning chart, which
// draws every trade the simulator made today; Home and End zoom, the cursor
// keys put the cross-hair on a trade, Alt+2 puts yesterday in front, F8 goes
// back to the intraday chart.
#include <gtest/gtest.h>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/shell/road_lightning_fixture.h"
#include "tests/support/road_fixture.h"
#include "units/panels/tick2_unit.h"
#include "units/panels/tick_unit.h"
#include "units/panels/tickstat_unit.h"
#include "units/panels/tickzst_unit.h"
#include "units/panels/wtfb_unit.h"
#include "controls/switch_ex.h"

namespace {


class RoadLightningTest : public road::RoadLightningFixture {};

TEST_F(RoadLightningTest, F8OpensTheLightningChartOfEveryTradeOfTheDay) {
  ASSERT_NO_FATAL_FAILURE(OpenLightning());
  EXPECT_EQ(1, IsLevel2Enabled()) << "the login took no premium rights";
  CTickzstUnit* u = Lightning();
  // Every trade the simulator made today is a point, newest last, at the quote's last price.
  quote_record q{};
  g_StockTable->GetQuote(u->Current(), &q);
  EXPECT_EQ((int)u->ticks.size(), TradePoints(u));
  EXPECT_GT(u->ticks.size(), 240u) << "more trades than minutes";
  EXPECT_NEAR(q.last, u->ticks.back().price / 1000.0, 0.0005);
  // The price line is drawn: the page's pixels change along the plot.
  const QImage img = Grab(ActiveWidget());
  int lit = 0;
  const QRgb bg = img.pixel(u->rect.left + u->plotLeft + 5, u->rect.top + u->plotTop + 3);
  for (int x = u->plotLeft + 2; x < u->plotRight - 2; x += 3)
    for (int y = u->plotTop + 2; y < u->priceBottom - 2; ++y) lit += img.pixel(u->rect.left + x, u->rect.top + y) != bg;
  EXPECT_GT(lit, 100) << "the price area is empty";
}

TEST_F(RoadLightningTest, HomeAndEndZoomAndTheCursorKeysFindATrade) {
  ASSERT_NO_FATAL_FAILURE(OpenLightning());
  CTickzstUnit* u = Lightning();
  const size_t all = u->shown.size();
  Key(Qt::Key_Home);
  ASSERT_TRUE(WaitFor([&] { return Lightning() && Lightning()->shown.size() < all; })) << "Home did not zoom in";
  const size_t zoomed = Lightning()->shown.size();
  EXPECT_NEAR((double)all / 2, (double)zoomed, 2.0);
  Key(Qt::Key_End);
  ASSERT_TRUE(WaitFor([&] { return Lightning()->shown.size() > zoomed; })) << "End did not zoom out";
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return Lightning()->cursorOn && Lightning()->cursorDrawn; })) << "Left set no cross-hair";
  const int at = Lightning()->cursorIndex;
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return Lightning()->cursorIndex == at - 1; })) << "Left did not move the cross-hair";
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !Lightning()->cursorOn; })) << "Esc kept the cross-hair";
}

TEST_F(RoadLightningTest, AltTwoPutsYesterdayInFrontAndF8GoesBack) {
  ASSERT_NO_FATAL_FAILURE(OpenLightning());
  const size_t today = Lightning()->points.size();
  Key(Qt::Key_2, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] {
    CTickzstUnit* u = Lightning();
    return u && u->multiDay && u->daySlots[kTickChartSlots].complete && u->requesting == -1;
  })) << "Alt+2 loaded no earlier day";
  CTickzstUnit* u = Lightning();
  EXPECT_EQ(1, u->IncludedDays());
  EXPECT_FALSE(u->daySlots[kTickChartSlots].ticks.empty());
  EXPECT_GT(u->points.size(), today + 200) << "yesterday's minutes stand in front of today's";
  EXPECT_NE(u->points.front().date, u->points.back().date);
  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY && ActiveIntradayChart(); }))
      << "F8 did not go back to the intraday chart";
}

// With premium quotes the list under the quote panel is the tick-by-tick
// list: today's newest trades at the second, the newest at the quote's last
// price, kept current by its one-second poll.
TEST_F(RoadLightningTest, ThePremiumPageListsTheTradesTickByTick) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
      << "Enter on the first row opened no chart page";
  ASSERT_TRUE(WaitFor([&] {
    CTick2Unit* t = UnitOf<CTick2Unit>(TICK2_UNIT);
    return t && t->answered && t->totalCount > 0 && !t->drawnRows.empty();
  })) << "the page shows no tick-by-tick list";
  CTick2Unit* t = UnitOf<CTick2Unit>(TICK2_UNIT);
  EXPECT_EQ(TICK_SMALL, t->style);
  EXPECT_EQ(0, t->noticeShown);
  EXPECT_EQ(t->totalCount - 1, t->drawnRows.back().index) << "the newest trade at the bottom";
  quote_record q{};
  g_StockTable->GetQuote(t->Current(), &q);
  EXPECT_NEAR(q.last, t->buffer.back().price * 0.0001, 0.0005);
  // The poll learns the server's latest position within a few seconds.
  EXPECT_TRUE(WaitFor([&] {
    CTick2Unit* u = UnitOf<CTick2Unit>(TICK2_UNIT);
    return u && u->latestSequence > 0 && u->latestSequence >= u->nextSequence;
  })) << "the one-second poll asked nothing";
  // A double click on the list opens its full page; Page Up there goes back a page of older trades.
  CComView* page = ActiveChartPage();
  int slot = -1;
  for (int i = 0; i < page->table.unitCount; ++i)
    if (page->table.unitTypes[i] == TICK2_UNIT) slot = i;
  ASSERT_GE(slot, 0);
  const RECT r = page->table.unitRects[slot];
  DoubleClick(ActiveWidget(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] {
    CTick2Unit* u = ActivePageMode() == PAGE_TICK2 ? UnitOf<CTick2Unit>(TICK2_UNIT) : nullptr;
    return u && u->style == TICK_BIG && u->answered && !u->drawnRows.empty();
  })) << "the double click opened no full tick-by-tick page; mode " << std::hex << ActivePageMode();
  CTick2Unit* big = UnitOf<CTick2Unit>(TICK2_UNIT);
  const int before = big->totalCount;
  EXPECT_EQ(180, before) << "the full page starts with 180 trades";
  for (int i = 0; i < 3; ++i) Key(Qt::Key_PageUp);
  ASSERT_TRUE(WaitFor([&] {
    CTick2Unit* u = UnitOf<CTick2Unit>(TICK2_UNIT);
    return u && !u->pending && u->totalCount > before;
  })) << "Page Up at the top merged no older trades";
}

// The premium tabs under the ten levels: 分布 shows the buy-ratio curve of
// the book, 龙虎 the dragon-tiger watch with the simulator's figures of the day.
TEST_F(RoadLightningTest, ThePremiumTabsShowTheBuyRatioCurveAndTheDragonTigerWatch) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
      << "Enter on the first row opened no chart page";
  auto clickTab = [&](int index) {
    CSwitchEx* bar = ActiveChartPage() ? ActiveChartPage()->TabBar(1) : nullptr;
    ASSERT_TRUE(bar && bar->isVisible()) << "the page shows no premium tabs";
    RECT tab{};
    ASSERT_TRUE(bar->GetItemRects(index, &tab, nullptr));
    Click(bar, QPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  };
  ASSERT_NO_FATAL_FAILURE(clickTab(1));
  ASSERT_TRUE(WaitFor([&] {
    CWtfbUnit* u = UnitOf<CWtfbUnit>(WTFB_UNIT);
    return u && u->answered && u->lobesDrawn && u->labelDrawn;
  })) << "分布 shows no buy-ratio curve";
  ASSERT_NO_FATAL_FAILURE(clickTab(2));
  ASSERT_TRUE(WaitFor([&] {
    CTickstatUnit* u = UnitOf<CTickstatUnit>(TICKSTAT_UNIT);
    return u && u->answered && u->headerShown && u->shareTotal > 0;
  })) << "龙虎 shows no dragon-tiger figures";
  CTickstatUnit* u = UnitOf<CTickstatUnit>(TICKSTAT_UNIT);
  // The figures are the day's trades so far: all buys and sells and the undetermined opening trade.
  quote_record q{};
  g_StockTable->GetQuote(u->security, &q);
  const double all = u->data.volume[0][0] + u->data.volume[0][1] + u->data.volume[0][2] + u->data.volume[0][3] +
                     u->data.volume[0][4];
  EXPECT_GT(all, 0);
  EXPECT_NEAR((double)q.volume, all, (double)q.volume * 0.05 + 1) << "the figures add up to the day's volume";
}

}  // namespace
