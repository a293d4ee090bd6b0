// The trade detail list against the simulator over loopback at 14:00: the
// first page ends with the trade of the quote's last price, Page Up reaches
// back page by page to the opening trade, and the whole list adds up to the
// quote's volume, trade for trade as the simulator's day has them.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tests/support/mem_dc.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "units/panels/tick_unit.h"

namespace {

constexpr int kDate = 20260105, kClock = 840;
// The fields are year, month, day of week, day, hour and minute: Monday 5 January 2026, with 840 /
// 60 = 14 and 840 % 60 = 0, so 14:00. The date must stay equal to kDate, from which the simulator
// and the day model are built.
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, kClock / 60, kClock % 60, 0, 0}; }

class TickE2eTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalClock(&Clock);
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = kDate;
    // The test builds its SimDayModel from the same seed, date and clock minute; change one of
    // them here alone and the expected day no longer matches the trades served.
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
    ASSERT_EQ(1, CreateTodayCaches((int)m_sim->Market().List(0).size(), (int)m_sim->Market().List(1).size()));
    m_saved = {g_Online, g_ListDate, g_ServerDate};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
    SetLocalClock(nullptr);
  }
  // Sends what the unit asked for and hands it the answer of its tag.
  bool Answer(CTickUnit& u, int sub) {
    bool seen = false;
    // The handler goes in before the sender is woken, so the answer cannot arrive unheard. Answers
    // of other tags are passed over and the pump goes on waiting.
    m_wnd.onAnswer = [&](const AnswerSeen& a) {
      if (a.tag != MakeUnitTag(0, sub)) return;
      u.ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
      seen = true;
    };
    m_conn->WakeSender();
    const bool ok = PumpUntil(m_ui, [&] { return seen; });
    // The lambda holds references to seen and u, so it must not outlive this call.
    m_wnd.onAnswer = nullptr;
    return ok;
  }

  ManualDispatcher m_ui;
  CTempDataFolder m_folder;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  short m_counter = 0;
};

TEST_F(TickE2eTest, TheListPagesBackToTheOpeningAndAddsUpToTheQuote) {
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code);
  security_record* s = m_table->FindStock(sim.code.c_str(), 1);
  ASSERT_NE(nullptr, s);
  SimDayModel model(11, kDate, kClock);
  const SimSecurity quote = model.QuoteAtClock(sim);
  const std::vector<SimTick>& day = model.Today(sim).ticks;
  const int visible = model.VisibleTicks(sim);
  // More than two pages of trades, so the loop below has to fetch at least two older pages and the
  // comparison crosses at least two page seams.
  ASSERT_GT(visible, 2 * kTickPageTicks);

  unit_create_info info{};
  info.unitType = TICK_UNIT;
  info.style = TICK_BIG;
  CTickUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 52 + 20 * 18));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
  g_ReqId = MakeRequestId(&m_counter, 2);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  ASSERT_TRUE(Answer(u, 0));
  ASSERT_EQ(kTickPageTicks, u.totalCount);
  const double div = PriceDivisor(sim);
  EXPECT_NEAR(quote.last, u.buffer.back().price / 1000.0, 0.0005);
  // The unary plus makes a temporary value, because the comparison macros take their arguments by
  // reference and would otherwise bind to the record's own field.
  EXPECT_EQ(day[(size_t)visible - 1].minute, +u.buffer.back().time);

  kvtest::MemDC mem(900, 52 + 20 * 18);
  int pages = 1;
  // The limit of 100 pages ends the loop if the list never reports itself exhausted.
  while (!u.exhausted && pages < 100) {
    {
      CUnitPaintScope scope(&mem.dc);
      u.ProcessMsg(WM_PAINT, 0, 0);
    }
    // While firstShown is above 0, Page Up only scrolls through what is loaded; once it is 0 the
    // next key asks for an older page.
    while (u.firstShown > 0) {
      CUnitPaintScope scope(&mem.dc);
      u.ProcessMsg(WM_KEYDOWN, VK_PRIOR, 0);
    }
    u.ProcessMsg(WM_KEYDOWN, VK_PRIOR, 0);   // at the top: the next older page
    ASSERT_EQ(1, u.pending);
    ASSERT_TRUE(Answer(u, 1));
    ++pages;
  }
  ASSERT_EQ(visible, u.totalCount);
  long long volume = 0;
  for (int i = 0; i < visible; ++i) {
    const tick_record t = u.buffer[(size_t)i];
    const SimTick& d = day[(size_t)i];
    ASSERT_EQ(d.minute, +t.time) << i;
    ASSERT_NEAR(d.price / div, t.price / 1000.0, 0.0005) << i;
    ASSERT_EQ(d.volume, +t.volume) << i;
    ASSERT_EQ(d.side, +t.value) << i;
    volume += t.volume;
  }
  // The sum only comes out right if no trade was lost or taken twice where two pages meet.
  EXPECT_EQ((long long)quote.volume, volume);
  EXPECT_EQ(kSimAuctionMatch, +u.buffer.front().time);   // the opening auction's trade
}

}  // namespace
