// The analysis chart against the simulator: the first page of day bars and
// every older page asked for as the chart scrolls past its first bar, until a
// short page ends the history; the series is the simulator's, without gaps.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <cstdio>
#include <vector>

#include "common/globals.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "units/fxt/fxt_unit.h"

namespace {

// Runs a quote simulator and a logged-in connection inside the test and drives a CFxtUnit through
// the messages its page would send. Size and security are set before UM_UNIT_REQUEST asks for the
// first page, and LoadBars(0) then asks for older ones. Answers reach a recorder window, whose
// callback passes them to the chart as UM_HQ_ANSWER while the test pumps the dispatcher.
// Connection, protocol and page size are globals, so the fixture sets them before each test and
// puts them back or clears them afterwards.
constexpr int kDate = 20260105;
// Minutes since midnight: 10 * 60 + 30 = 630, which is 10:30.
constexpr int kClock = 10 * 60 + 30;

class FxtPagingTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = kDate;
    // Date, seed and clock are given again to the SimDayModel that supplies the expected bars; a
    // change in one place only makes the two series differ.
    o.seed = 11;
    o.clockMinute = kClock;
    o.szCount = o.shCount = 20;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    ASSERT_TRUE(LogInForTest(m_ui, m_wnd, *m_conn, m_proto, &m_counter));
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    // TearDown restores these by index, so the order here and there must stay the same.
    m_saved = {g_Online, g_ListDate, g_ServerDate, g_BarsPerPage};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    // The first page is checked against this size, and the history has to span several such pages
    // for the paging test to mean anything.
    g_BarsPerPage = 280;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = nullptr;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    g_BarsPerPage = m_saved[3];
    m_conn->Close();
    // The global is cleared before the connection is destroyed, so it does not point at a dead
    // object.
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
  }
  // Sends what the chart asks for and hands it the answer, as its page does.
  bool Serve(CFxtUnit& chart, const std::function<void()>& ask) {
    // The id is set before the chart builds its request, since the request is made inside ask().
    g_ReqId = MakeRequestId(&m_counter, 6);
    bool seen = false;
    m_wnd.onAnswer = [&](const AnswerSeen& a) {
      short slot = 0, sub = 0;
      // The answer's tag carries the unit's slot and its own sub-tag. The charts here have
      // unitIndex 1, so answers for another slot are passed over.
      SplitUnitTag((short)a.tag, &slot, &sub);
      if (slot != 1) return;
      chart.ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
      seen = true;
    };
    ask();
    // Nothing pending means that the chart sent no request, so waiting would only run into the
    // pump's limit. The callback is dropped on both ways out because it refers to locals of this
    // call.
    if (!chart.m_requestPending) {
      m_wnd.onAnswer = nullptr;
      return false;
    }
    m_conn->WakeSender();
    const bool ok = PumpUntil(m_ui, [&] { return seen; });
    m_wnd.onAnswer = nullptr;
    return ok;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  CTempDataFolder m_folder;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CTestStockTable m_table;
  std::array<int, 4> m_saved{};
  short m_counter = 0;
};

TEST_F(FxtPagingTest, OlderPagesFollowWithoutGapsUntilTheHistoryEnds) {
  const int no = g_StockTable->FindIndex("600001", 1);
  ASSERT_GE(no, 0);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 1;
  CFxtUnit chart(&info);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 500));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  ASSERT_TRUE(Serve(chart, [&] { chart.ProcessMsg(UM_UNIT_REQUEST, 0, 0); }));
  EXPECT_EQ(chart.m_requestPending, 0);
  EXPECT_EQ(chart.m_barsShown, 1);
  // Bars the chart dropped from the page still count towards it: kept plus dropped must give the
  // 280 asked for.
  EXPECT_EQ(chart.BarCount() + chart.m_droppedBars, 280);
  int pages = 1;
  // The limit of 10 pages ends the loop even if the chart never marks its history complete.
  while (!chart.m_historyComplete && pages < 10) {
    const int before = chart.BarCount();
    ASSERT_TRUE(Serve(chart, [&] { chart.LoadBars(0); })) << pages;
    ++pages;
    EXPECT_GT(chart.BarCount(), before);
  }
  EXPECT_EQ(chart.m_historyComplete, 1);
  // The count starts at 1 for the first page, so this demands at least two older pages.
  EXPECT_GE(pages, 3);
  SimDayModel model(11, kDate, kClock);
  const std::vector<SimBar> days = model.DayBars(*m_sim->Market().Find(1, "600001"));
  ASSERT_EQ(chart.BarCount(), (int)days.size());
  const bar_record* b = chart.Bars();
  for (int i = 0; i < chart.BarCount(); ++i) {
    EXPECT_EQ(b[i].date, days[(size_t)i].date) << i;
    if (i > 0) {
      EXPECT_LT(b[i - 1].date, b[i].date) << i;
    }
  }
  // Nothing more is asked for once the history is complete.
  EXPECT_EQ(chart.LoadBars(0), 0);

  // A second chart finds the pages in the page cache: served at once, the
  // older bars directly in front of the newer ones, no gap of a page.
  CFxtUnit again(&info);
  again.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 500));
  again.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  again.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  // Stops as soon as a page has to come from the server; that one is then served below.
  for (int i = 0; i < 10 && !again.m_historyComplete && !again.m_requestPending; ++i) again.LoadBars(0);
  if (again.m_requestPending) {
    // The request is already out, so the ask is empty and Serve only waits for the answer.
    ASSERT_TRUE(Serve(again, [] {}));
  }
  ASSERT_GT(again.BarCount(), 0);
  // Both series are compared from their newest bar backwards. With 700 bars in the first chart and
  // 560 in the second, bar 0 of the second must match bar 140 of the first.
  const int offset = chart.BarCount() - again.BarCount();
  ASSERT_GE(offset, 0);
  for (int i = 0; i < again.BarCount(); ++i) EXPECT_EQ(again.Bars()[i].date, b[i + offset].date) << i;
}

TEST_F(FxtPagingTest, PagingStopsAtTheCapOnTotalBars) {
  const int no = g_StockTable->FindIndex("600001", 1);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 1;
  CFxtUnit chart(&info);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 500));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  ASSERT_TRUE(Serve(chart, [&] { chart.ProcessMsg(UM_UNIT_REQUEST, 0, 0); }));
  const int have = chart.BarCount();
  // Dropped bars count towards the cap: with 280 bars held, have + (kFxtMaxBars - 280) is exactly
  // the cap. LoadBars must then end the history without sending a request.
  chart.m_droppedBars = kFxtMaxBars - have;   // the next page would pass the cap
  EXPECT_EQ(chart.LoadBars(0), 0);
  EXPECT_EQ(chart.m_historyComplete, 1);
  EXPECT_EQ(chart.m_requestPending, 0);
  EXPECT_EQ(chart.BarCount(), have);
}

TEST_F(FxtPagingTest, ALostPageIsForgottenAfterItsTimeOut) {
  const int no = g_StockTable->FindIndex("600001", 1);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 1;
  CFxtUnit chart(&info);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 500));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  g_ReqId = MakeRequestId(&m_counter, 6);
  chart.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  // The dispatcher is not pumped in this test, so no answer is handed to the chart and the request
  // stays out.
  ASSERT_EQ(chart.m_requestPending, 1);
  // The period cannot change while the page is out ...
  EXPECT_EQ(chart.SetPeriod(kPeriodWeek, 1, 0, 1), 0);
  // ... until the page is given up.
  for (int i = 0; i < 40; ++i) chart.ProcessMsg(WM_TIMER, 1, 0);
  // The ticks are sent in a tight loop, so the time-out goes by the number of timer messages, at
  // most 40, and not by time passed.
  EXPECT_EQ(chart.m_requestPending, 0);
  m_wnd.onAnswer = nullptr;
}

TEST_F(FxtPagingTest, AMultiChartCellAsksForTheQuoteBeforeItsBars) {
  const int no = g_StockTable->FindIndex("600002", 1);
  ASSERT_GE(no, 0);
  security_record* sec = g_StockTable->GetStockByIndex(no);
  // The table starts without the security's quote: the cell's own request brings it.
  int position = -1;
  // SetQuote takes the place within the market's own list, which is searched for here, and not the
  // stock number in no.
  for (int i = 0; g_StockTable->GetStock(1, i); ++i)
    if (g_StockTable->GetStock(1, i) == sec) position = i;
  ASSERT_GE(position, 0);
  const quote_record none{};
  // With the quote zeroed, the positive prices checked at the end can only have come with the
  // cell's own request.
  g_StockTable->SetQuote(1, position, &none);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 1;
  info.style = kFxtMultiStyle;
  CFxtUnit chart(&info);
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)no, 0);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 300));
  g_ReqId = MakeRequestId(&m_counter, 6);
  // Serve returns after one answer; here two are expected, so the test keeps its own list in order
  // of arrival.
  std::vector<int> subs;
  m_wnd.onAnswer = [&](const AnswerSeen& a) {
    short slot = 0, sub = 0;
    SplitUnitTag((short)a.tag, &slot, &sub);
    if (slot != 1) return;
    subs.push_back(sub);
    chart.ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
  };
  chart.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  ASSERT_EQ(chart.m_requestPending, 1);
  m_conn->WakeSender();
  ASSERT_TRUE(PumpUntil(m_ui, [&] { return subs.size() >= 2; }));
  m_wnd.onAnswer = nullptr;
  // The comparison covers order as well as content: the quote has to arrive before the bars.
  EXPECT_EQ(subs, (std::vector<int>{103, 100}));
  quote_record q{};
  ASSERT_EQ(g_StockTable->GetQuote(sec, &q), 1);
  EXPECT_GT(q.last, 0.0001f);
  EXPECT_GT(q.prev_close, 0.0001f);
  // The bars came, and the header shows the quote the table now holds.
  EXPECT_EQ(chart.m_barsShown, 1);
  EXPECT_GT(chart.BarCount(), 0);
  const std::vector<std::string> items = chart.MultiHeaderItems();
  ASSERT_GE(items.size(), 3u);
  char price[32];
  std::snprintf(price, sizeof price, "%.2f", q.last);
  // The price is the third header item and is written with two decimals.
  EXPECT_EQ(items[2], price);
}

}  // namespace
