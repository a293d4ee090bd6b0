// The interval statistics against the simulator over loopback: a past day
// loaded page by page (1,000 ticks each, older pages after newer ones), its
// sums against the simulator's own ticks of that day, the day written to the
// tick cache and read from there on the next opening with no request; an
// earlier day that stops asking once its ticks reach back before the start;
// and today's ticks.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "units/zst/zst_interval_stat_dlg.h"
#include "units/zst/zst_unit.h"

namespace {

constexpr int kDate = 20260105;
constexpr std::uint32_t kSeed = 11;
int g_clock = 15 * 60 + 30;
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

class IntervalE2eTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalClock(&Clock);
    SetUiDispatcher(&m_ui);
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    SimOptions o;
    o.date = kDate;
    o.seed = kSeed;
    o.clockMinute = g_clock;
    o.szCount = o.shCount = 20;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    ASSERT_TRUE(LogInForTest(m_ui, m_wnd, *m_conn, m_proto, &m_counter));
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    ClearHistTickIndex();
    m_saved = {g_Online, g_ListDate, g_ServerDate, g_BigVol};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    g_BigVol = 500;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    // Answers of owner 15 go to the open dialog, as the main frame routes them.
    m_wnd.onAnswer = [](const AnswerSeen& a) {
      if (GetRequestIdOwner(a.reqId) == kIntervalStatOwner && g_IntervalStatDlg)
        g_IntervalStatDlg->SendMessage(UM_HQ_ANSWER, 0, 0);
    };
  }
  void TearDown() override {
    m_wnd.onAnswer = nullptr;
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    g_BigVol = m_saved[3];
    ClearHistTickIndex();
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetMessageBoxBackend(nullptr);
    SetUiDispatcher(nullptr);
    SetLocalClock(nullptr);
  }
  // The chart (of date, 0 for today) that owns the dialog.
  std::unique_ptr<CZstUnit> Chart(const SimSecurity& sec, int date) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    auto u = std::make_unique<CZstUnit>(&info);
    security_record* s = m_table->FindStock(sec.code.c_str(), sec.market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->date = date;
    return u;
  }
  // Runs the dialog until its loading ends; the texts of its boxes.
  std::vector<std::string> Run(CZstIntervalStatDlg& dlg, CZstUnit* chart, int date, int S, int E) {
    dlg.owner = chart;
    dlg.stockNo = chart->stockNo;
    dlg.baseDate = date;
    dlg.startMinute = S;
    dlg.endMinute = E;
    std::vector<std::string> texts;
    CModalDialogHook hook([&](CDialog& d) {
      auto& x = static_cast<CZstIntervalStatDlg&>(d);
      EXPECT_TRUE(PumpUntil(m_ui, [&] {
        m_conn->WakeSender();
        return x.finished != 0;
      }));
      for (int i = 0; i < IS_BOX_COUNT; ++i) texts.push_back(d.GetDlgItemText(kIntervalBoxIds[i]));
      m_held = x.dayTicks[0];   // closing frees them
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    dlg.DoModal();
    return texts;
  }
  const SimSecurity& Stock() { return *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code); }

  CTempDataFolder m_folder;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  std::vector<tick_record> m_held;
  std::array<int, 4> m_saved{};
  short m_counter = 0;
};

TEST_F(IntervalE2eTest, APastDayComesInPagesIsCachedAndIsReadFromTheCacheNextTime) {
  const SimSecurity& sec = Stock();
  const int date = SimPastDates(kDate, 1)[0];
  SimDayModel model(kSeed, kDate, g_clock);
  const SimTradingDay* simDay = model.PastDay(sec, date);
  ASSERT_NE(nullptr, simDay);
  const int n = (int)simDay->ticks.size();
  ASSERT_GT(n, 0);
  auto chart = Chart(sec, date);
  const auto before = m_sim->RequestCount(4021);
  CZstIntervalStatDlg first;
  const std::vector<std::string> texts = Run(first, chart.get(), date, 0, 2000);
  EXPECT_EQ((long long)(n + 999) / 1000 + 1, (long long)(m_sim->RequestCount(4021) - before));   // and the empty page
  ASSERT_EQ((size_t)n, m_held.size());
  // The day as the simulator has it, in order, and the sums over it.
  double volume = 0, buy = 0, sell = 0;
  int big = 0;
  for (int i = 0; i < n; ++i) {
    const SimTick& t = simDay->ticks[(size_t)i];
    const tick_record& got = m_held[(size_t)i];
    ASSERT_EQ(t.minute, +got.time) << i;
    ASSERT_EQ(t.volume, +got.volume) << i;
    ASSERT_EQ(t.side, +got.value) << i;
    volume += t.volume;
    if (t.side == 0) buy += t.volume;
    if (t.side == 1) sell += t.volume;
    if (t.volume >= 500) ++big;
  }
  EXPECT_EQ(n, first.stats.Totals().tickCount);
  EXPECT_FLOAT_EQ((float)volume, first.stats.Totals().volume);
  EXPECT_FLOAT_EQ((float)buy, first.stats.Totals().buyVolume);
  EXPECT_FLOAT_EQ((float)sell, first.stats.Totals().sellVolume);
  EXPECT_EQ(big, first.stats.Totals().bigCount);
  EXPECT_EQ(std::to_string(n) + "个", texts[IS_TICKS]);
  // Written to the cache; the next opening asks nothing and shows the same.
  security_record* s = m_table->FindStock(sec.code.c_str(), sec.market);
  EXPECT_EQ(n, ReadHistTickCache(s, date, nullptr, 0));
  const auto cached = m_sim->RequestCount(4021);
  CZstIntervalStatDlg second;
  EXPECT_EQ(texts, Run(second, chart.get(), date, 0, 2000));
  EXPECT_EQ(cached, m_sim->RequestCount(4021));
}

TEST_F(IntervalE2eTest, TheEarlierDayStopsOnceItReachesBeforeTheStart) {
  const SimSecurity& sec = Stock();
  const int date = SimPastDates(kDate, 1)[0];
  auto chart = Chart(sec, date);
  const auto before = m_sim->RequestCount(4021);
  CZstIntervalStatDlg dlg;
  Run(dlg, chart.get(), date, 14 * 60 + 50, 2000);
  EXPECT_EQ(1, (int)(m_sim->RequestCount(4021) - before));   // the newest page reaches back before 14:50
  EXPECT_EQ(0, dlg.dayLoaded[0]);
  security_record* s = m_table->FindStock(sec.code.c_str(), sec.market);
  EXPECT_EQ(-1, ReadHistTickCache(s, date, nullptr, 0));   // an incomplete day is not cached
  int want = 0;
  for (const tick_record& t : m_held) want += t.time >= 14 * 60 + 50 ? 1 : 0;
  EXPECT_EQ(want, dlg.stats.Totals().tickCount);
  EXPECT_GT(want, 0);
}

TEST_F(IntervalE2eTest, AnIntervalOverTwoDaysTakesTheEndOfTheEarlierAndTheStartOfTheLater) {
  const SimSecurity& sec = Stock();
  const std::vector<int> past = SimPastDates(kDate, 2);
  SimDayModel model(kSeed, kDate, g_clock);
  const SimTradingDay* later = model.PastDay(sec, past[0]);
  const SimTradingDay* earlier = model.PastDay(sec, past[1]);
  ASSERT_TRUE(later && earlier);
  int want = 0;
  double volume = 0;
  for (const SimTick& t : later->ticks)
    if (t.minute <= 10 * 60) ++want, volume += t.volume;
  for (const SimTick& t : earlier->ticks)
    if (t.minute >= 14 * 60) ++want, volume += t.volume;
  auto chart = Chart(sec, past[0]);
  CZstIntervalStatDlg dlg;
  dlg.earlierDay = 1;
  dlg.laterDay = 0;
  const std::vector<std::string> texts = Run(dlg, chart.get(), past[0], 14 * 60, 10 * 60);
  EXPECT_EQ(past[1], dlg.dayDate[1]);   // the day before by the calendar of trading days
  EXPECT_EQ(want, dlg.stats.Totals().tickCount);
  EXPECT_FLOAT_EQ((float)volume, dlg.stats.Totals().volume);
  EXPECT_EQ(1, dlg.dayLoaded[0]);
  EXPECT_EQ(FormatMonthDay(past[1]) + "/14:00", texts[IS_START_TIME]);
  EXPECT_EQ(FormatMonthDay(past[0]) + "/10:00", texts[IS_END_TIME]);
  EXPECT_EQ("90个", texts[IS_MINUTES]);   // 14:00-15:00 and 09:30-10:00
}

TEST_F(IntervalE2eTest, TodaysTicksComeFromTodaysPages) {
  const SimSecurity& sec = Stock();
  auto chart = Chart(sec, 0);
  const auto before = m_sim->RequestCount(4037);
  CZstIntervalStatDlg dlg;
  Run(dlg, chart.get(), kDate, 0, 2000);
  EXPECT_GT(m_sim->RequestCount(4037), before);
  EXPECT_EQ(1, dlg.dayLoaded[0]);
  EXPECT_GT(dlg.stats.Totals().tickCount, 0);
  security_record* s = m_table->FindStock(sec.code.c_str(), sec.market);
  EXPECT_EQ(-1, ReadHistTickCache(s, kDate, nullptr, 0));   // today's ticks are never put into the past days' cache
}

}  // namespace
