// The intraday chart against the simulator over loopback, with the local
// clock and the simulator's standing at the same minute: before the open, in
// the morning, in the midday break and after the close. The load asks for
// today's trend, the answer fills the minutes up to the current one, and a
// load after the close is served from the trend cache without a request.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"
#include "units/zst/zst_unit.h"

namespace {

constexpr int kDate = 20260105;
int g_clock = 0;
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

struct clock_case {
  int clock;        // minutes after midnight
  int minutes;      // the chart's minute count then
  int simMinutes;   // minutes the simulator has traded
};

class ZstE2eTest : public ::testing::TestWithParam<clock_case> {
protected:
  void SetUp() override {
    g_clock = GetParam().clock;
    SetLocalClock(&Clock);
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = kDate;
    o.seed = 11;
    o.clockMinute = g_clock;
    o.szCount = o.shCount = 20;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    ASSERT_TRUE(LogInForTest(m_ui, m_wnd, *m_conn, m_proto, &m_counter));
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    ASSERT_EQ(1, CreateTodayCaches((int)m_sim->Market().List(0).size(), (int)m_sim->Market().List(1).size()));
    m_saved = {g_Online, g_ListDate, g_ServerDate, g_ListNotCurrent};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    g_ListNotCurrent = 0;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    g_ListNotCurrent = m_saved[3];
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
    SetLocalClock(nullptr);
  }
  // A chart of the security; true when the load's trend answer arrived (or
  // the cache served it), with requests counted.
  std::unique_ptr<CZstUnit> Load(const char* code, int market, int* requests, int width = 800) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.inLayout = 1;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ClearOverlays();
    security_record* s = m_table->FindStock(code, market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(width, 500));
    bool seen = false;
    CZstUnit* raw = u.get();
    m_wnd.onAnswer = [&, raw](const AnswerSeen& a) {
      if (a.tag != MakeUnitTag(0, 0)) return;
      raw->ProcessMsg(UM_HQ_ANSWER, 0, 0);
      seen = true;
    };
    g_ReqId = MakeRequestId(&m_counter, 2);
    const auto before = m_sim->RequestCount(1309);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    m_conn->WakeSender();
    if (!u->m_todayLoaded) {
      EXPECT_TRUE(PumpUntil(m_ui, [&] { return seen; }));
    }
    m_wnd.onAnswer = nullptr;
    if (requests) *requests = (int)(m_sim->RequestCount(1309) - before);
    return u;
  }

  CTempDataFolder m_folder;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  std::array<int, 4> m_saved{};
  short m_counter = 0;
};

TEST_P(ZstE2eTest, TheDaysMinutesUpToTheClock) {
  const clock_case c = GetParam();
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code);
  int requests = 0;
  auto u = Load(sim.code.c_str(), 1, &requests);
  ASSERT_EQ(c.minutes, u->m_minuteCount);
  EXPECT_EQ(u->m_minuteCount, u->m_shownCount);
  SimDayModel model(11, kDate, c.clock);
  const SimTradingDay& day = model.Today(sim);
  const double div = PriceDivisor(sim);
  double last = sim.prevClose;
  for (int i = 0; i < u->m_minuteCount; ++i) {
    const minute_record& r = u->m_today[(size_t)i];
    EXPECT_EQ(BarEndMinute(i, 1, u->sessions), +r.minute) << i;
    if (i < c.simMinutes && day.minutes[(size_t)i].tickCount) last = day.minutes[(size_t)i].close / div;
    if (i + 1 < u->m_minuteCount || i < c.simMinutes) {
      EXPECT_NEAR(last, +r.price, 0.0051) << i;
    }
    EXPECT_GT(+r.price, 0.0001f) << i;   // gaps carry the last price
  }
  EXPECT_DOUBLE_EQ((double)(float)sim.prevClose, u->m_axisMiddle);
  EXPECT_GE(u->m_halfRange, u->m_axisMiddle * 0.004 - 1e-6);
  // Before the open the chart shows one minute at the previous close.
  if (c.simMinutes == 0) {
    EXPECT_NEAR(sim.prevClose, +u->m_today[0].price, 1e-4);
    EXPECT_NEAR(sim.prevClose, +u->m_today[0].average, 1e-4);
  }
}

TEST_P(ZstE2eTest, ALoadAfterTheCloseIsServedFromTheCache) {
  const clock_case c = GetParam();
  if (c.minutes < 240) GTEST_SKIP() << "the day is not over";
  const std::string code = m_sim->Market().List(0)[2].code;
  int first = 0, second = 0;
  auto a = Load(code.c_str(), 0, &first);
  EXPECT_GE(first, 1);
  auto b = Load(code.c_str(), 0, &second);
  EXPECT_EQ(0, second);
  EXPECT_EQ(240, b->m_minuteCount);
  for (int i = 0; i < 240; ++i) EXPECT_FLOAT_EQ(+a->m_today[(size_t)i].price, +b->m_today[(size_t)i].price) << i;
}

// The data window over a minute's volume bar shows that minute, today and in
// the earlier days of the multi-day view.
TEST_P(ZstE2eTest, DataWindowShowsTheMinuteOfTheBarUnderTheCursor) {
  const zst_settings saved = ZstSettings();
  ZstSettings().multiDayOn = 1;
  ZstSettings().multiDayCount = 3;
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code);
  auto u = Load(sim.code.c_str(), 1, nullptr, 1200);   // under two pixels a minute
  ZstSettings() = saved;
  ASSERT_EQ(1, u->m_multiDay);
  // The two earlier days' answers.
  int days = 0;
  CZstUnit* raw = u.get();
  m_wnd.onAnswer = [&, raw](const AnswerSeen& a) {
    const int sub = a.tag - MakeUnitTag(0, 0);
    if (sub < 50 || sub > 51) return;
    raw->ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
    ++days;
  };
  ASSERT_TRUE(PumpUntil(m_ui, [&] { return days == 2; }));
  m_wnd.onAnswer = nullptr;
  u->Layout();
  auto check = [&](const minute_record* recs, int count, int day) {
    int bad = 0;
    for (int i = 0; i < count; ++i) {
      if (recs[i].volume <= 0) continue;
      const int x = u->MinuteToX(recs[i].minute, day);
      const minute_record* r = u->DataWindowRecord(x, nullptr, nullptr);
      if (r == &recs[i]) continue;
      // Where two minutes share a pixel column either may be shown.
      int rDay = -2;
      if (r >= u->m_today.data() && r < u->m_today.data() + u->m_today.size()) rDay = -1;
      for (int d = 0; d < u->m_dayCount; ++d)
        if (r >= u->m_earlier[(size_t)d].data() && r < u->m_earlier[(size_t)d].data() + u->m_earlier[(size_t)d].size()) rDay = d;
      const bool shared = r && rDay > -2 && u->MinuteToX(r->minute, rDay) == x;
      EXPECT_TRUE(shared) << "day " << day << " minute " << recs[i].minute << " column " << x;
      bad += shared ? 0 : 1;
    }
    return bad;
  };
  EXPECT_EQ(0, check(u->m_today.data(), u->m_shownCount, -1));
  for (int d = 0; d < u->m_dayCount; ++d) {
    SCOPED_TRACE(d);
    EXPECT_GT(+u->m_earlier[(size_t)d][10].price, 0.0001f);
    EXPECT_EQ(0, check(u->m_earlier[(size_t)d].data(), u->m_dayMinutes, d));
  }
  // One day on a narrow chart.
  u = Load(sim.code.c_str(), 1, nullptr, 400);
  ASSERT_EQ(0, u->m_multiDay);
  u->Layout();
  ASSERT_LT(u->m_slotWidth, 2.0);
  EXPECT_EQ(0, check(u->m_today.data(), u->m_shownCount, -1));
}

INSTANTIATE_TEST_SUITE_P(Clocks, ZstE2eTest,
                         ::testing::Values(clock_case{9 * 60, 1, 0}, clock_case{10 * 60 + 30, 61, 60},
                                           clock_case{12 * 60, 120, 120}, clock_case{15 * 60 + 30, 240, 240}));

}  // namespace
