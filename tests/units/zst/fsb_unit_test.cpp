// The per-minute trade table against the simulator: the minutes up to the
// clock with their times, the live minute taking the rest of the quote's
// volume and following a push, the narrow rows where they land, and the live
// minute skipped before the open and kept inside the table's 1,500 minutes.
#include "units/zst/fsb_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tests/support/mem_dc.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

constexpr int kDate = 20260105;
int g_clock = 600;
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

class FsbUnitTest : public ::testing::Test {
protected:
  void Start(int clock) {
    g_clock = clock;
    SetLocalClock(&Clock);
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = kDate;
    o.seed = 11;
    o.clockMinute = clock;
    o.szCount = o.shCount = 20;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    ASSERT_TRUE(LogInForTest(m_ui, m_wnd, *m_conn, m_proto, &m_counter));
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    ASSERT_EQ(1, CreateTodayCaches((int)m_sim->Market().List(0).size(), (int)m_sim->Market().List(1).size()));
    m_saved = {g_Online, g_ListDate, g_ServerDate, g_FixedWidth};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    g_FixedWidth = 240;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    m_started = true;
  }
  void TearDown() override {
    if (!m_started) return;
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    g_FixedWidth = m_saved[3];
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
    SetLocalClock(nullptr);
  }
  // A narrow table of the security, loaded by the simulator's answer.
  std::unique_ptr<CFsbUnit> Load(const SimSecurity& sim, int h = 10 * 18 + 2) {
    security_record* s = m_table->FindStock(sim.code.c_str(), 1);
    EXPECT_NE(nullptr, s);
    unit_create_info info{};
    info.unitType = FSB_UNIT;
    info.style = FSB_SMALL;
    auto u = std::make_unique<CFsbUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    bool seen = false;
    CFsbUnit* raw = u.get();
    m_wnd.onAnswer = [&, raw](const AnswerSeen& a) {
      if (a.tag != MakeUnitTag(0, 0)) return;
      raw->ProcessMsg(UM_HQ_ANSWER, 0, 0);
      seen = true;
    };
    g_ReqId = MakeRequestId(&m_counter, 2);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    m_conn->WakeSender();
    if (u->requestsSent) {
      EXPECT_TRUE(PumpUntil(m_ui, [&] { return seen; }));
    }
    m_wnd.onAnswer = nullptr;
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
  bool m_started = false;
};

TEST_F(FsbUnitTest, TheMinutesUpToTheClockAndTheLiveMinuteTakingTheRestOfTheVolume) {
  Start(600);   // 10:00: 30 minutes traded, the 31st live
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code);
  auto u = Load(sim);
  ASSERT_EQ(1, u->answered);
  ASSERT_EQ(31, u->minuteCount);
  ASSERT_EQ(31, u->rowCount);
  SimDayModel model(11, kDate, 600);
  const SimSecurity quote = model.QuoteAtClock(sim);
  long long sum = 0;
  for (int i = 0; i < 31; ++i) sum += u->minutes[(size_t)i].volume;
  EXPECT_EQ((long long)quote.volume, sum);
  EXPECT_NEAR(quote.last, u->minutes[30].price, 0.0051);
  kvtest::MemDC mem(240, 10 * 18 + 2);
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  ASSERT_EQ(10u, u->drawnRows.size());
  EXPECT_EQ(21, u->drawnRows.front().index);
  EXPECT_EQ(2 + 9 * 18, u->drawnRows.back().y);
  // 09:30 is the first row's time: the end minute 09:31 less one.
  EXPECT_EQ(571, +u->minutes[0].minute);

  // A push with more volume goes to the live minute.
  security_record* s = m_table->FindStock(sim.code.c_str(), 1);
  quote_record q{};
  m_table->GetQuote(s, &q);
  long long earlier = 0;
  for (int i = 0; i < 30; ++i) earlier += u->minutes[(size_t)i].volume;
  q.last = (float)quote.last;
  q.volume = (std::uint32_t)quote.volume + 700;
  m_table->SetQuote(1, s->position, &q);
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)m_table->StockNumberOf(s), 0);
  EXPECT_EQ((long long)quote.volume + 700 - earlier, +u->minutes[30].volume);
  EXPECT_EQ(31, u->rowCount);
}

TEST_F(FsbUnitTest, BeforeTheOpenOnlyTheFirstMinuteAndTheLiveMinuteStaysInsideTheTable) {
  Start(540);   // 09:00: the first minute is the one to come
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code);
  auto u = Load(sim);
  EXPECT_EQ(1, u->minuteCount);
  EXPECT_EQ(1, u->rowCount);
  EXPECT_EQ(0, +u->minutes[0].volume);
  EXPECT_FLOAT_EQ((float)sim.prevClose, u->minutes[0].price);
  // No minute begun (a count below 1): nothing is built, no record before the first is touched.
  const std::vector<minute_record> kept = u->minutes;
  u->minuteCount = 0;
  u->BuildLiveMinute();
  u->minuteCount = -3;
  u->BuildLiveMinute();
  EXPECT_EQ(0, std::memcmp(kept.data(), u->minutes.data(), kept.size() * sizeof(minute_record)));
  // A count past the table's room builds its last minute, never beyond.
  u->minuteCount = 4000;
  u->BuildLiveMinute();
  EXPECT_GT(u->minutes[kFsbMaxMinutes - 1].price, 0.f);
}

}  // namespace
