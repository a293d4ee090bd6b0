// The quote grid while the trading day runs: the simulator's clock and the
// terminal's stand, and the test moves both on together, so that a list
// sorted by a figure that changes with every minute (量比, 涨速) can be
// checked as the minutes pass: the server-sorted whole market and the
// locally sorted favourites keep the order of the quotes they show, the
// page stays where the user left it, and while the link is down the grid
// and the status line say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/frame_bars.h"
#include "controls/status_wnd.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view2.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

std::atomic<int> g_liveGridShift{0};
std::time_t g_liveGridStart = 0;

void LiveGridClock(SYSTEMTIME* out) {
  const std::time_t t = g_liveGridStart + g_liveGridShift.load();
  std::tm tm{};
  localtime_r(&t, &tm);
  out->wYear = (std::uint16_t)(tm.tm_year + 1900);
  out->wMonth = (std::uint16_t)(tm.tm_mon + 1);
  out->wDayOfWeek = (std::uint16_t)tm.tm_wday;
  out->wDay = (std::uint16_t)tm.tm_mday;
  out->wHour = (std::uint16_t)tm.tm_hour;
  out->wMinute = (std::uint16_t)tm.tm_min;
  out->wSecond = (std::uint16_t)tm.tm_sec;
  out->wMilliseconds = 0;
}

class RoadLiveGridTest : public RoadTest {
protected:
  void SetUp() override {
    g_liveGridShift = 0;
    SimOptions o;
    TuneSimulator(o);
    g_liveGridStart = road::TodayAtMinute(o.clockMinute);
    SetLocalClock(&LiveGridClock);
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetLocalClock(nullptr);
    g_liveGridShift = 0;
  }
  void TuneSimulator(SimOptions& o) override { o.clockMinute = 10 * 60; }
  // Eight Shanghai shares that trade in every one of the next minutes: the favourites.
  void PrepareInstallation() override {
    std::string blk = "\r\n";
    int n = 0;
    const int e = sim->Day().Elapsed();
    for (const SimSecurity& x : sim->Market().List(1)) {
      if (x.isIndex || x.code.rfind("60", 0) != 0 || n == 8) continue;
      const SimTradingDay& d = sim->Day().Today(x);
      bool busy = true;
      for (int k = e; k < e + 4 && busy; ++k) busy = d.minutes[(size_t)k].tickCount >= 2;
      if (!busy) continue;
      blk += "1" + x.code + "\r\n";
      ++n;
    }
    WriteFile("Z0002/blocknew/ZXG.blk", blk);
    // A layout page: the favourites' grid above the intraday chart of the first of them.
    m_layoutCode = blk.size() >= 9 ? blk.substr(3, 6) : "600000";
    WriteFile("Z0002/pad/live.sp",
              "[DEAFULTGP]\r\nName=Live\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_" + m_layoutCode +
                  "\r\n[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=15\r\nIsContrallUnit=1\r\n"
                  "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=40\r\nUnitType=ZST_UNIT\r\n");
  }
  std::string m_layoutCode;
  CComView2* Layout() const { return dynamic_cast<CComView2*>(ActiveView()); }
  void Pass(int seconds) {
    sim->Day().Pass(seconds);
    g_liveGridShift += seconds;
  }
  CHqgridUnit* Grid() const {
    CHqgridView* v = ActiveGrid();
    return v ? v->Grid() : nullptr;
  }
  int PositionOf(int id) const {
    CHqgridUnit* g = Grid();
    for (int c = 0; g && c < g->ColumnCount(); ++c)
      if (g->ColumnIdAt(c) == id) return c;
    return -1;
  }
  bool SortedBy(int id) const {
    CHqgridUnit* g = Grid();
    return g && g->m_SortIndex > 0 && g->ColumnIdAt(g->m_SortIndex) == id && g->m_SortDesc == 1;
  }
  // The sort values of the rows on the page, top to bottom.
  std::vector<float> PageValues() const {
    std::vector<float> out;
    CHqgridUnit* g = Grid();
    if (!g) return out;
    const int n = std::min(g->rowCount - g->topRow, std::max(1, g->visibleRows));
    for (int i = g->topRow; i < g->topRow + n; ++i) out.push_back(g->GetSortValue(g->rows[i]));
    return out;
  }
  // Highest first, missing values last.
  static bool Descending(const std::vector<float>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      if (v[i] == REPORT_NO_VALUE) continue;
      if (v[i - 1] == REPORT_NO_VALUE || v[i] > v[i - 1] + 1e-4f) return false;
    }
    return v.size() > 1;
  }
  std::string Describe() const {
    std::string s;
    CHqgridUnit* g = Grid();
    const std::vector<float> v = PageValues();
    for (std::size_t i = 0; g && i < v.size() && i < 12; ++i)
      s += CodeOf(g->rows[g->topRow + (int)i]) + "=" + std::to_string(v[i]) + " ";
    return s;
  }
  // A click on the title of a column on the screen.
  void ClickTitle(int id) {
    const int at = PositionOf(id);
    ASSERT_GT(at, 1) << "the grid shows no column " << id;
    CHqgridUnit* g = Grid();
    int w = 0;
    const int x = g->GetColumnX(at, &w) + g->GetRect().left;
    ASSERT_GT(w, 0) << "column " << id << " is off the screen";
    Click(ActiveGrid(), QPoint(x + w / 2, g->GetRect().top + 5));
  }
  // The current row on the third row of the page, then `minutes` minutes
  // on: after each the grid's fresh page keeps the order of the column, the
  // page and the current row stay where they were.
  void WatchServerSortedPage(int id, int minutes) {
    CHqgridUnit* g = Grid();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_TRUE(WaitFor([&] { return g->curRow == 2; }));
    for (int step = 0; step < minutes; ++step) {
      Pass(60);
      const int sent = sim->RequestCount(1341) + sim->RequestCount(1316);
      ASSERT_TRUE(WaitFor([&] { return sim->RequestCount(1341) + sim->RequestCount(1316) > sent + 1; }, 30000))
          << "the grid asked for no fresh page";
      ASSERT_TRUE(Idle());
      EXPECT_TRUE(Descending(PageValues())) << "minute " << step + 1 << ": the page left the order of column " << id
                                            << ": " << Describe();
      EXPECT_EQ(0, g->topRow) << "the page moved";
      EXPECT_EQ(2, g->curRow) << "the current row moved";
      EXPECT_TRUE(SortedBy(id)) << "the grid lost its sort";
    }
  }
  std::string StatusText() const { return Frame()->StatusBar().StatusWnd().GetStateText(); }
};

// The whole market ranked by 量比 (.207): the server sorts it, and its
// page holds the highest volume ratios the grid shows, highest first, as
// the minutes pass; a refresh keeps the page and the current row where the
// user left them.
TEST_F(RoadLiveGridTest, TheMarketByItsVolumeRatioKeepsItsOrderAsTheMinutesPass) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type(".207");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return SortedBy(35); })) << ".207 did not sort by 量比";
  ASSERT_TRUE(WaitFor([&] { return Descending(PageValues()); })) << "the page is not in the order of 量比: " << Describe();
  ASSERT_NO_FATAL_FAILURE(WatchServerSortedPage(35, 2));
}

// The whole market sorted by 涨速 with a click on its title: the server
// sorts it by the rise speed it sends, and the page keeps that order.
TEST_F(RoadLiveGridTest, TheMarketByItsRiseSpeedKeepsItsOrderAsTheMinutesPass) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_NO_FATAL_FAILURE(ClickTitle(46));
  ASSERT_TRUE(WaitFor([&] { return SortedBy(46); })) << "a click on 涨速 did not sort by it";
  ASSERT_TRUE(WaitFor([&] { return Descending(PageValues()); })) << "the page is not in the order of 涨速: " << Describe();
  ASSERT_NO_FATAL_FAILURE(WatchServerSortedPage(46, 2));
}

// The favourites sorted by 涨速 with a click on its title: sorted by the
// terminal itself, in the order of the rise speeds it shows, as the
// minutes pass.
TEST_F(RoadLiveGridTest, TheFavouritesByTheirRiseSpeedFollowTheQuotes) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ClickGridTab("自选");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->listType == 15 && ActiveList().size() == 8; }))
      << "the 自选 tab shows " << ActiveList().size() << " rows";
  ASSERT_NO_FATAL_FAILURE(ClickTitle(46));
  CHqgridUnit* g = Grid();
  ASSERT_TRUE(WaitFor([&] { return SortedBy(46) && Descending(PageValues()); }))
      << "a click on 涨速 did not sort the favourites by it: " << Describe();
  for (int step = 0; step < 3; ++step) {
    Pass(60);
    const int sent = sim->RequestCount(1342) + sim->RequestCount(1315);
    ASSERT_TRUE(WaitFor([&] { return sim->RequestCount(1342) + sim->RequestCount(1315) > sent + 1; }, 30000))
        << "the grid asked for no fresh quotes";
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Descending(PageValues())) << "minute " << step + 1 << ": the favourites left the order of 涨速: " << Describe();
    EXPECT_EQ(8, g->rowCount);
  }
}

// The link drops while the favourites are sorted by 涨速: the status line
// says the terminal is reconnecting, the grid shows no rise speed it cannot
// know (the figure is the server's); once the link is back both show the
// day again.
TEST_F(RoadLiveGridTest, WhileTheLinkIsDownTheGridAndTheStatusLineSaySo) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_TRUE(WaitFor([&] { return g_Online == 1 && !StatusText().empty(); }));
  const std::string online = StatusText();
  ClickGridTab("自选");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->listType == 15 && ActiveList().size() == 8; }));
  ASSERT_NO_FATAL_FAILURE(ClickTitle(46));
  CHqgridUnit* g = Grid();
  ASSERT_TRUE(WaitFor([&] { return SortedBy(46) && Descending(PageValues()); })) << "no rise speeds came: " << Describe();
  const int logins = sim->RequestCount(12);
  bool sawDown = false, sawReconnecting = false, speedsShown = false;
  // The link is cut; the server takes its time over the next login, so the
  // terminal stays off the link for a few seconds.
  sim->AddFault(SimFault{SimFault::cut, 1, 0});
  sim->AddFault(SimFault{SimFault::stall, 1, 4}, 2);
  ASSERT_TRUE(WaitFor([&] { return g_Online == 0; })) << "the link never dropped";
  // While it is down: the status line says the terminal is reconnecting
  // (once the first attempt is under way), and no rise speed is shown.
  (void)WaitFor([&] {
    if (g_Online != 0) return true;
    sawDown = true;
    sawReconnecting = sawReconnecting || StatusText() == "系统正在自动重连...";
    for (int i = 0; i < g->rowCount; ++i) speedsShown = speedsShown || g->GetSortValue(g->rows[i]) != REPORT_NO_VALUE;
    return false;
  }, 20000);
  ASSERT_TRUE(sawDown);
  EXPECT_TRUE(sawReconnecting) << "the status line never said the terminal was reconnecting";
  EXPECT_FALSE(speedsShown) << "the grid showed rise speeds while the link was down";
  ASSERT_TRUE(WaitFor([&] { return sim->RequestCount(12) > logins && g_Online == 1; }, 60000))
      << "no reconnect after the link dropped";
  EXPECT_TRUE(WaitFor([&] { return StatusText() == online; })) << "the status line shows \"" << StatusText() << "\"";
  EXPECT_TRUE(WaitFor([&] {
    g = Grid();
    if (!g || !SortedBy(46) || !Descending(PageValues())) return false;
    for (int i = 0; i < g->rowCount; ++i)
      if (g->GetSortValue(g->rows[i]) != REPORT_NO_VALUE) return true;
    return false;
  })) << "the rise speeds did not come back in their order: " << Describe();
}

// A layout page left open across minutes: its grid keeps asking for the
// quotes and shows the day's volume of its rows, and its intraday chart
// takes every new minute.
TEST_F(RoadLiveGridTest, ALayoutPageLeftOpenKeepsUpdatingItsUnits) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "定制版面/Live");
  ASSERT_TRUE(WaitFor([&] { return Layout() && Layout()->table.unitCount == 2; })) << "the layout did not open";
  const auto grid = [&] { return Layout() ? dynamic_cast<CHqgridUnit*>(Layout()->table.units[0]) : nullptr; };
  const auto chart = [&] { return Layout() ? dynamic_cast<CZstUnit*>(Layout()->table.units[1]) : nullptr; };
  ASSERT_TRUE(WaitFor([&] { return grid() && grid()->rowCount == 8 && grid()->m_AnswersTaken > 0; }))
      << "the layout's grid shows no favourites";
  ASSERT_TRUE(WaitFor([&] { return chart() && chart()->m_todayLoaded; })) << "the layout's chart has no day";
  const SimSecurity* x = sim->Market().Find(1, m_layoutCode);
  ASSERT_NE(nullptr, x);
  const auto tableVolume = [&](const SimSecurity& s) {
    const security_record* r = g_StockTable->FindStock(s.code.c_str(), s.market);
    quote_record q{};
    if (r) g_StockTable->GetQuote(r, &q);
    return (std::int64_t)q.volume;
  };
  for (int step = 0; step < 3; ++step) {
    Pass(60);
    const int n = CurrentTradeMinute(chart()->sessions);
    const std::int64_t want = (std::int64_t)sim->Day().QuoteAtClock(*x).volume;
    EXPECT_TRUE(WaitFor([&] { return tableVolume(*x) == want; }, 30000))
        << "minute " << step + 1 << ": the grid's quote of " << x->code << " stands at " << tableVolume(*x) << ", the day at " << want;
    EXPECT_TRUE(WaitFor([&] { return chart() && chart()->m_minuteCount == n && (std::int64_t)chart()->m_quote.volume == want; }, 30000))
        << "minute " << step + 1 << ": the layout's chart holds " << (chart() ? chart()->m_minuteCount : -1) << " minutes, not " << n;
  }
}

}  // namespace
