// End to end over loopback against the simulator standing at 10:30 of a
// trading day: today's trend is the simulator's minutes, today's ticks add up
// to them, and day bars fetched, merged into the local files and read back
// offline are the simulator's, with today's bar rebuilt from the quote.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/globals.h"
#include "data/history.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/sim_login_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

constexpr int kDate = 20260105;
constexpr int kClock = 10 * 60 + 30;

class SeriesE2eTest : public SimLoginTest {
protected:
  SeriesE2eTest() : SimLoginTest(6) {
    m_options.date = kDate;
    m_options.seed = 11;
    m_options.clockMinute = kClock;
    m_options.szCount = m_options.shCount = 100;
  }
  void SetUp() override {
    SimLoginTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, CreateTodayCaches((int)m_sim->Market().List(0).size(), (int)m_sim->Market().List(1).size()));
    m_saved = {g_ListDate, g_ServerDate, g_DayWriteDisk};
    g_ListDate = g_ServerDate = kDate;
  }
  void TearDown() override {
    g_ListDate = m_saved[0];
    g_ServerDate = m_saved[1];
    g_DayWriteDisk = m_saved[2];
    SimLoginTest::TearDown();
  }
  const SimSecurity& Sim(int market, const char* code) { return *m_sim->Market().Find(market, code); }

  SimDayModel m_model{11, kDate, kClock};
  std::array<int, 3> m_saved{};
};

TEST_F(SeriesE2eTest, TodaysTrendAndTicksAreTheSimulatorsMinutes) {
  security_record* s = m_table->FindStock("600001", 1);
  ASSERT_NE(nullptr, s);
  std::vector<trend_point> trend(240);
  quote_record q{};
  int n = -1;
  short count = 0;
  ASSERT_TRUE(Ask(MakeUnitTag(1, 1), [&] { return m_proto.ReqTrend(s, 1, &count, nullptr, nullptr); },
                  [&] { n = m_proto.ParseTrend(s, trend.data(), &q); }));
  ASSERT_EQ(60, n);
  const SimTradingDay& day = m_model.Today(Sim(1, "600001"));
  for (int k = 0; k < 60; ++k) {
    EXPECT_NEAR(day.minutes[(size_t)k].close / 100.0, trend[(size_t)k].price, 1e-4) << k;
    EXPECT_EQ(day.minutes[(size_t)k].volume, +trend[(size_t)k].volume) << k;
  }

  std::vector<tick_record> ticks(2000);
  ASSERT_TRUE(Ask(MakeUnitTag(1, 2), [&] { return m_proto.ReqTicks(s, 0, 2000, 0); },
                  [&] { n = m_proto.ParseTicks(s, ticks.data(), 2000, 1); }));
  ASSERT_GT(n, 60);
  std::vector<std::int64_t> sums(240);
  // The opening auction's trade (09:25) counts in the first minute.
  for (int i = 0; i < n; ++i) sums[(size_t)(std::max(570, +ticks[(size_t)i].time) - 570)] += ticks[(size_t)i].volume;
  for (int k = 0; k < 60; ++k) EXPECT_EQ(+trend[(size_t)k].volume, sums[(size_t)k]) << k;
  EXPECT_EQ(0, sums[60]);   // nothing after the clock
}

TEST_F(SeriesE2eTest, DayBarsMergedIntoTheLocalFilesAreTheSimulatorsAndTodaysBarFollowsTheQuote) {
  security_record* s = m_table->FindStock("000005", 0);
  ASSERT_NE(nullptr, s);
  g_DayWriteDisk = 1;
  const int want = g_BarsPerPage;
  std::vector<bar_record> bars((size_t)want);
  int n = -1;
  ASSERT_TRUE(Ask(MakeUnitTag(2, 1), [&] { return m_proto.ReqBars(s, 0, want, 4, 1, bars.data()) == 0 ? 1 : 0; },
                  [&] { n = m_proto.ParseBars(s, bars.data(), 4, 0, want); }));
  ASSERT_EQ(want, n);
  const std::vector<SimBar> sim = m_model.DayBars(Sim(0, "000005"));
  ASSERT_EQ(kDate, sim.back().date);
  for (int i = 0; i < n; ++i) {
    const SimBar& e = sim[sim.size() - (size_t)n + (size_t)i];
    ASSERT_EQ(e.date, bars[(size_t)i].date);
    EXPECT_NEAR(e.open / 100.0, bars[(size_t)i].open, 1e-3);
    EXPECT_NEAR(e.close / 100.0, bars[(size_t)i].close, 1e-3);
    EXPECT_EQ(e.volume, +bars[(size_t)i].volume);
  }

  // Offline the bars come from the day file that the answer was merged into
  // (every day but today).
  g_Online = 0;
  std::vector<bar_record> local((size_t)want);
  const int got = m_proto.ReqBars(s, 0, want - 1, 4, 1, local.data());
  ASSERT_GE(got, want - 1);
  std::map<int, const SimBar*> byDate;
  for (const SimBar& e : sim) byDate[e.date] = &e;
  int matched = 0;
  for (int i = 0; i < got; ++i) {
    if (local[(size_t)i].date >= kDate) continue;
    ASSERT_EQ(1u, byDate.count(local[(size_t)i].date));
    const SimBar& e = *byDate[local[(size_t)i].date];
    EXPECT_NEAR(e.low / 100.0, local[(size_t)i].low, 1e-3);
    EXPECT_NEAR(e.high / 100.0, local[(size_t)i].high, 1e-3);
    EXPECT_EQ(e.volume, +local[(size_t)i].volume);
    ++matched;
  }
  EXPECT_GE(matched, want - 2);
  EXPECT_EQ(sim[sim.size() - 2].date, local[(size_t)got - 2].date);   // the newest past day is in

  // Online again the page cache answers without a request, today's bar taken
  // from the quote the trend answer stored.
  g_Online = 1;
  std::vector<trend_point> trend(240);
  quote_record q{};
  short count = 0;
  ASSERT_TRUE(Ask(MakeUnitTag(1, 1), [&] { return m_proto.ReqTrend(s, 1, &count, nullptr, nullptr); },
                  [&] { m_proto.ParseTrend(s, trend.data(), &q); }));
  std::vector<bar_record> cached((size_t)want);
  ASSERT_EQ(want, m_proto.ReqBars(s, 0, want, 4, 1, cached.data()));
  const SimBar& today = sim.back();
  EXPECT_EQ(kDate, cached.back().date);
  EXPECT_NEAR(today.open / 100.0, cached.back().open, 1e-3);
  EXPECT_NEAR(today.high / 100.0, cached.back().high, 1e-3);
  EXPECT_NEAR(today.close / 100.0, cached.back().close, 1e-3);
  EXPECT_EQ(today.volume, +cached.back().volume);   // lots of the quote times the lot size
}

}  // namespace
