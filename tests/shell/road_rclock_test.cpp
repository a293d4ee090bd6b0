// A trader's road through the hours of the trading day: the simulator's
// clock stands at a chosen time (the first minute of the continuous
// trading, the lunch break, after the close ...) and the charts, the grid
// and the status bar show what the market holds at that time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <QImage>

#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_day.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/hq_unit.h"
#include "units/panels/panel_settings.h"
#include "units/panels/tick_unit.h"
#include "units/panels/tickzst_unit.h"
#include "units/panels/zhsort_unit.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

// The road at one time of the day; the clock stands there.
template <int Hour, int Minute>
class RoadClockAt : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.clockMinute = Hour * 60 + Minute; }
  void TearDown() override {
    g_LightningMode = 0;
    g_TickChartMultiDay = 0;
    g_TickChartDays = 1;
    RoadTest::TearDown();
  }
  CTickzstUnit* Lightning() const {
    CComView* page = ActiveChartPage();
    if (!page || page->table.unitCount < 1 || page->table.unitTypes[0] != TICKZST_UNIT) return nullptr;
    return dynamic_cast<CTickzstUnit*>(page->table.units[0]);
  }
  // A Shanghai stock whose opening auction matches away from its previous
  // close (its change shows before it trades), and that price.
  std::string AuctionStock(double* price) const {
    for (const SimSecurity& x : sim->Market().List(1)) {
      if (x.isIndex || x.code.rfind("60", 0) != 0) continue;
      const double p = sim->Day().Today(x).ticks.front().price / sim->Day().Divisor(x);
      if (std::abs(p - x.prevClose) > 0.015) {
        *price = p;
        return x.code;
      }
    }
    return "";
  }
  // Pixels of a rectangle of the picture that differ from the colour at its first pixel's left.
  static int Lit(const QImage& img, QRect r, QRgb background) {
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != background;
    return n;
  }
};

// The first minute of the continuous trading.
using RoadClockOpen = RoadClockAt<9, 31>;

// At the day's first minute the cross-hair's time box on the intraday
// chart's time axis ended at the cursor, so it stood left of the plot, over
// the price axis; it starts at the plot's left edge now.
TEST_F(RoadClockOpen, TheTimeBoxOfTheFirstMinuteStaysOverThePlot) {
  CZstUnit* z = OpenIntraday("600000");
  ASSERT_NE(z, nullptr);
  ASSERT_GE(z->m_minuteCount, 1) << "no minute has traded at 09:31";
  QWidget* page = ActiveWidget();
  const QImage before = Screen(page);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return z->m_cursorOn && z->m_cursorShown; })) << "Left set no cross-hair";
  const int strip = z->rect.top + z->m_chartBottom + 1;
  // The box is drawn under the plot, at the cursor's column.
  const QRect plotStrip(z->rect.left + z->m_plotLeft, strip, 40, 16);
  ASSERT_TRUE(WaitFor([&] {
    const QImage now = Screen(page);
    int changed = 0;
    for (int y = plotStrip.top(); y <= plotStrip.bottom(); ++y)
      for (int x = plotStrip.left(); x <= plotStrip.right(); ++x) changed += now.pixel(x, y) != before.pixel(x, y);
    return changed > 40;
  })) << "no time box under the first minute";
  const QImage now = Screen(page);
  int outside = 0;
  for (int y = strip; y < strip + 17; ++y)
    for (int x = z->rect.left; x < z->rect.left + z->m_plotLeft - 1; ++x) outside += now.pixel(x, y) != before.pixel(x, y);
  EXPECT_EQ(0, outside) << "the time box stood left of the plot, over the price axis";
}

// The lightning chart's first time label (09:30) ended at the day's first
// point, left of the plot and over the price axis; it starts at the plot now.
TEST_F(RoadClockOpen, TheLightningChartsOpeningLabelStaysUnderThePlot) {
  ASSERT_NE(OpenIntraday("600000"), nullptr);
  Key(Qt::Key_F8);
  CTickzstUnit* u = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    u = Lightning();
    return u && u->todayComplete && u->requesting == -1 && !u->shown.empty();
  })) << "F8 opened no lightning chart with the day's trades";
  const QImage img = Grab(ActiveWidget());
  const int x0 = u->rect.left, y0 = u->rect.top + u->plotBottom + 2;
  const QRgb bg = img.pixel(x0 + 1, y0 + 8);
  EXPECT_EQ(0, Lit(img, QRect(x0 + 2, y0, u->plotLeft - 4, 14), bg)) << "a time label stands left of the plot";
  EXPECT_GT(Lit(img, QRect(x0 + u->plotLeft + 1, y0, 40, 14), bg), 20) << "no 09:30 under the plot's left end";
}

// The volume-ratio ranking of 深沪Ａ股 (报价/综合排名) in the day's second minute: its
// leader's ratio is the one the quote panel shows on that share's page (the
// ranking divided by the minutes that had ended, 1, where the terminal
// counts the current one too, 2: twice the panel's figure).
TEST_F(RoadClockOpen, TheVolumeRatioRankingAgreesWithThePanel) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("报价", "综合排名/深沪Ａ股");
  CZhsortUnit* u = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    CCompRankDlg* w = OpenWindow<CCompRankDlg>();
    u = w ? w->Unit() : nullptr;
    return u && u->listType == 6 && u->serverLists[5].count > 0;
  })) << "报价/综合排名/深沪Ａ股 showed no volume-ratio ranking";
  const std::string code(u->serverLists[5].code[0], 6);
  const float ranked = u->serverLists[5].value[0];
  // Down through the lists to the first row of this one, Enter: that share's page.
  int slot = 0;
  while (slot < 9 && u->itemOrder[slot] != 5) ++slot;
  ASSERT_LT(slot, 9) << "the volume-ratio list is not shown";
  AwaitActive(OpenWindow<CCompRankDlg>());
  for (int guard = 0; u->selection != slot * 20 && guard < 200; ++guard) {
    const int was = u->selection;
    Key(Qt::Key_Down);
    const bool moved = WaitFor([&] { return u->selection != was; });
    ASSERT_TRUE(moved) << "Down did not move the selection from " << was;
  }
  ASSERT_EQ(slot * 20, u->selection);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "Enter opened " << ActiveKind() << " " << ActiveCode() << ", not " << code;
  if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "no intraday page of " << code;
  CHqUnit* panel = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    panel = UnitOf<CHqUnit>(HQ_UNIT);
    return panel && +panel->values.volumeRatio > 0.0001f;
  })) << "no volume ratio on the panel of " << code;
  EXPECT_NEAR(+panel->values.volumeRatio, ranked, 0.01) << code;
}

// Before 09:15 the new day has not begun: the quote panel shows yesterday's
// close and nothing opened (the open, high and low stood at that close, as
// if the day had opened there).
using RoadClockEarly = RoadClockAt<8, 50>;

TEST_F(RoadClockEarly, ThePanelShowsYesterdaysCloseAndNoOpen) {
  ASSERT_NE(OpenIntraday("600000"), nullptr);
  CHqUnit* panel = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    panel = UnitOf<CHqUnit>(HQ_UNIT);
    return panel && +panel->values.prevClose > 0.0001f && +panel->values.lastPrice > 0.0001f;
  })) << "no quote on the panel of 600000";
  EXPECT_FLOAT_EQ(+panel->values.prevClose, +panel->values.lastPrice);
  EXPECT_LT(+panel->values.open, 0.0001f) << "an open before the day began";
  EXPECT_LT(+panel->values.high, 0.0001f);
  EXPECT_LT(+panel->values.low, 0.0001f);
  EXPECT_EQ(0u, +panel->values.volume);
}

// The opening call auction (09:15-09:24): no stock has traded, the book
// shows the price the orders match at on both sides, and the quote panel
// takes its change from it; the trade list is empty and the chart has no
// minute.
using RoadClockCall = RoadClockAt<9, 20>;

TEST_F(RoadClockCall, ThePanelShowsTheIndicativeChangeBeforeTheFirstTrade) {
  double x = 0;
  const std::string code = AuctionStock(&x);
  ASSERT_FALSE(code.empty());
  ASSERT_NE(OpenIntraday(code), nullptr);
  CHqUnit* panel = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    panel = UnitOf<CHqUnit>(HQ_UNIT);
    return panel && +panel->values.bidPrice[0] > 0.0001f;
  })) << "no quote panel with the book of " << code;
  const hq_panel_values& v = panel->values;
  EXPECT_LT(+v.lastPrice, 0.0001f) << "a last price before the first trade";
  EXPECT_EQ(0u, +v.volume);
  EXPECT_NEAR(x, +v.bidPrice[0], 0.0005);
  EXPECT_NEAR(x, +v.askPrice[0], 0.0005);
  EXPECT_NEAR((x - +v.prevClose) / +v.prevClose * 100, +v.changePercent, 0.01) << "the change of the matched price";
  EXPECT_GT(std::abs(+v.changePercent), 0.01f);
  if (CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT)) {
    EXPECT_TRUE(t->buffer.empty()) << "a trade before 09:25";
  }
}

// The status bar's advance/decline bars in the call auction: no share has
// traded, so none is counted as falling (every one was, its last price 0
// being below its close).
TEST_F(RoadClockCall, TheStatusBarCountsNoShareFallingBeforeTheFirstTrade) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  quote_record q{};
  ASSERT_TRUE(WaitFor([&] {
    const security_record* s = g_StockTable->FindStock("999999", 1);
    if (!s) return false;
    g_StockTable->GetQuote(s, &q);
    return +q.prev_close > 0.0001f;
  })) << "no quote of the Shanghai index";
  EXPECT_EQ(0u, q.bid_volume[0] & 0xFFFF) << "advancing";
  EXPECT_EQ(0u, q.ask_volume[0] & 0xFFFF) << "declining";
}

// After the match (09:25-09:29): the day's first trade is the open, stamped
// 09:25, in the panel and the trade list alike.
using RoadClockMatched = RoadClockAt<9, 27>;

TEST_F(RoadClockMatched, TheOpenIsTheAuctionsTradeAt0925) {
  double x = 0;
  const std::string code = AuctionStock(&x);
  ASSERT_FALSE(code.empty());
  ASSERT_NE(OpenIntraday(code), nullptr);
  CHqUnit* panel = nullptr;
  CTickUnit* list = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    panel = UnitOf<CHqUnit>(HQ_UNIT);
    list = UnitOf<CTickUnit>(TICK_UNIT);
    return panel && +panel->values.volume > 0 && list && !list->buffer.empty();
  })) << "no trade in the panel and the trade list of " << code;
  EXPECT_NEAR(x, +panel->values.open, 0.0005);
  EXPECT_NEAR(x, +panel->values.lastPrice, 0.0005);
  ASSERT_EQ(1u, list->buffer.size()) << "one trade before the continuous trading";
  EXPECT_EQ(kSimAuctionMatch, +list->buffer.front().time);
  EXPECT_EQ(+panel->values.volume, (std::uint32_t)+list->buffer.front().volume);
}

// The analysis chart after the match: today's candle is the open's, with
// the auction's volume (the day bars ended with the day before until the
// first minute had ended).
TEST_F(RoadClockMatched, TheDayChartHasTodaysCandleOfTheOpen) {
  double x = 0;
  const std::string code = AuctionStock(&x);
  ASSERT_FALSE(code.empty());
  CFxtUnit* f = OpenAnalysis(code);
  ASSERT_NE(nullptr, f) << "no day chart of " << code;
  ASSERT_GT(f->BarCount(), 1);
  const bar_record today = f->Bars()[f->BarCount() - 1];
  EXPECT_EQ(g_ListDate, +today.date) << "the last candle is not today's";
  EXPECT_NEAR(x, +today.open, 0.0005);
  EXPECT_NEAR(x, +today.close, 0.0005);
  EXPECT_GT(+today.volume, 0) << "today's candle has no volume";
}

}  // namespace
