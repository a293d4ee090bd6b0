// The daily-bar report: an answer of more bars than the table holds takes
// its 1,024, the rows flow down the blocks of 700 pixels and page by the
// arrows and Page keys, Esc always leaves the page, and against the
// simulator the table is the security's day bars.
#include "units/zst/klist_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tests/support/mem_dc.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

// Runs the report without a server: a test hands over canned bytes with SetAnswer and then sends
// UM_HQ_ANSWER itself, so parsing, layout and paging are checked on exact numbers.
class KlistUnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    // The globals outlive the test, so they are kept in the order TearDown puts them back: element
    // 0 is g_Online, element 1 is g_ListDate.
    m_saved = {g_Online, g_ListDate};
    g_Online = 1;
    g_ListDate = 20260105;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    // The first list becomes market 0 and the second market 1, which is why the lookups below pair
    // 399001 with 0 and 600000 with 1.
    ASSERT_TRUE(m_table.Load({CTestStockTable::Stock("399001", 2, 9000.f)}, {CTestStockTable::Stock("600000", 2, 10.f)}));
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    PeerConnectionTest::TearDown();
  }
  // The security must be one of the two loaded in SetUp, since its record is turned straight into
  // the stock number that the message carries.
  std::unique_ptr<CKlistUnit> Table(const char* code, int market, int w, int h) {
    unit_create_info info;
    info.unitType = KLIST_UNIT;
    auto u = std::make_unique<CKlistUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(m_table->FindStock(code, market)), 0);
    return u;
  }
  // A day-bar answer of n bars from 2020-01-01 on, each closing 0.01 higher.
  static std::vector<unsigned char> Bars(int n) {
    // The count goes in two bytes, low byte first: 1500 is 0x05DC and is sent as DC 05.
    std::vector<unsigned char> b{(unsigned char)(n & 0xFF), (unsigned char)(n >> 8)};
    for (int i = 0; i < n; ++i) {
      // Dates rise and stay valid because a month stops at 28 days: i = 27 gives 20200128, i = 28
      // gives 20200201 and i = 336 gives 20210101.
      const std::int32_t date = 20200101 + i % 28 + i / 28 % 12 * 100 + i / 336 * 10000;
      for (int k = 0; k < 4; ++k) b.push_back((unsigned char)(date >> (8 * k)));
      // Only the first bar carries a full price. With 10 added per bar, bar i closes at 10000 + 10
      // * (i + 1) thousandths, so bar 1023 closes at 20.24.
      Packed(b, i == 0 ? 10000 : 0);   // open: the previous close (thousandths)
      Packed(b, 10);                    // close = open + 0.01
      Packed(b, 20);                    // high
      Packed(b, -10);                   // low
      Packed(b, 1000 + i);              // volume
      for (int k = 0; k < 4; ++k) b.push_back(0);   // amount
    }
    return b;
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  std::array<int, 2> m_saved{};
};

TEST_F(KlistUnitTest, AnAnswerOfMoreBarsThanTheTableHoldsTakesItsCapacity) {
  auto u = Table("600000", 1, 1920, 600);
  SetAnswer(Bars(1500));
  u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
  EXPECT_EQ(kKlistMaxBars, u->rowCount);
  EXPECT_EQ(kKlistMaxBars - 1, u->last);
  ASSERT_EQ((size_t)kKlistMaxBars, u->bars.size());
  // Volume 2023 belongs to the 1,024th bar of the answer, so the table keeps the front of the
  // answer and drops the last 476 of the 1,500 bars.
  EXPECT_EQ(1000 + 1023, u->bars[1023].volume);
  EXPECT_NEAR(10.0 + 0.01 * 1024, u->bars[1023].close, 1e-3);
  // Another sub-id only redraws.
  SetAnswer(Bars(3));
  // The waiting answer has three bars, so rowCount would fall to 3 if this sub-id were read as
  // data.
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(kKlistMaxBars, u->rowCount);
}

TEST_F(KlistUnitTest, RowsFlowDownTheBlocksAndPageByTheKeys) {
  // The header takes 51 pixels and a row 21. The 5 pixels left over are too few for an eleventh
  // row and must not produce one.
  const int h = 51 + 21 * 10 + 5;   // ten rows a block
  auto u = Table("600000", 1, 1920, h);
  SetAnswer(Bars(100));
  u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
  ASSERT_EQ(100, u->rowCount);
  kvtest::MemDC mem(1920, h);
  auto paint = [&] {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  };
  paint();
  // (1920 - 4) / 700 = 2 blocks of ten rows: the newest twenty bars.
  EXPECT_EQ(20, u->rows);
  ASSERT_EQ(20u, u->drawnRows.size());
  // With 100 bars and 20 rows the window covers bars 80 to 99. Row 9 is the last of the left
  // block, and row 10 starts again at the top of the block at x = 700.
  EXPECT_EQ(80, u->drawnRows.front().index);
  EXPECT_EQ(0, u->drawnRows[9].x);
  EXPECT_EQ(51 + 9 * 21, u->drawnRows[9].y);
  EXPECT_EQ(700, u->drawnRows[10].x);
  EXPECT_EQ(51, u->drawnRows[10].y);
  // Each step goes on from the one before, starting at last = 99. Up and Page Up both move a whole
  // page of 20, and Down at the newest bar stays at 99.
  struct step {
    WPARAM key;
    int last;
  } steps[] = {{VK_PRIOR, 79}, {VK_UP, 59}, {VK_NEXT, 79}, {VK_DOWN, 99}, {VK_DOWN, 99}};
  for (const step& s : steps) {
    {
      CUnitPaintScope scope(&mem.dc);
      EXPECT_EQ(1, u->ProcessMsg(WM_KEYDOWN, s.key, 0));
    }
    EXPECT_EQ(s.last, u->last) << s.key;
  }
  // Six presses are more than needed: last goes 99, 79, 59, 39, 19 and then holds. It stops at 19,
  // not 0, so the first page is still full.
  for (int i = 0; i < 6; ++i) {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  }
  EXPECT_EQ(19, u->last);   // the first page
  // There is no narrow form that would leave Esc to the page.
  EXPECT_EQ(1, u->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0));
  // A result of 0 means the unit did not take the key, so its caller may still use it.
  EXPECT_EQ(0, u->ProcessMsg(WM_KEYDOWN, VK_F5, 0));
}

TEST_F(KlistUnitTest, AnIndexHasElevenColumnUnitsAndOfflineNothingIsAsked) {
  auto index = Table("399001", 0, 1400, 400);
  EXPECT_EQ(11, index->ColumnUnits());
  EXPECT_EQ(12, Table("600000", 1, 1400, 400)->ColumnUnits());
  // Cleared only now, after the column checks; TearDown restores it. With no bars, last rests at
  // -1, one below the first valid index.
  g_Online = 0;
  auto u = Table("600000", 1, 1400, 400);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(0, u->requestsSent);
  EXPECT_EQ(0, u->rowCount);
  EXPECT_EQ(-1, u->last);
}

// Against the simulator.
constexpr int kDate = 20260105, kClock = 840;
// SYSTEMTIME holds the weekday between month and day, so the 1 is Monday and the 5 the day. Minute
// 840 becomes 14:00.
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, kClock / 60, kClock % 60, 0, 0}; }

TEST(KlistE2eTest, TheTableIsTheDayBarsOfTheSecurity) {
  SetLocalClock(&Clock);
  ManualDispatcher ui;
  SetUiDispatcher(&ui);
  SimOptions o;
  o.date = kDate;
  o.seed = 11;
  o.clockMinute = kClock;
  o.szCount = o.shCount = 20;
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  {
    // The inner scope destroys the connection and its window before the simulator stops.
    CTempDataFolder folder;
    CRecorderWnd wnd;
    CHqConnection conn(0);
    g_HqConnection = &conn;
    CHqProtocol proto;
    short counter = 0;
    ASSERT_TRUE(ConnectForTest(ui, wnd, conn, sim.Port()));
    ASSERT_TRUE(LogInForTest(ui, wnd, conn, proto, &counter));
    CTestStockTable table;
    ASSERT_TRUE(LoadSimMarket(table, sim.Market()));
    const std::array<int, 3> saved{g_Online, g_ListDate, g_ServerDate};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    CHqProtocol* savedProto = g_HqProtocol;
    g_HqProtocol = &proto;
    const SimSecurity& simSec = *sim.Market().Find(1, sim.Market().List(1)[2].code);
    security_record* s = table->FindStock(simSec.code.c_str(), 1);
    ASSERT_NE(nullptr, s);
    unit_create_info info{};
    info.unitType = KLIST_UNIT;
    CKlistUnit u(&info);
    u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(1400, 600));
    u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)table->StockNumberOf(s), 0);
    bool seen = false;
    wnd.onAnswer = [&](const AnswerSeen& a) {
      // Only the answer for slot 0 with sub-id 0 belongs to this table. Other traffic on the
      // connection must not set seen.
      if (a.tag != MakeUnitTag(0, 0)) return;
      u.ProcessMsg(UM_HQ_ANSWER, 0, 0);
      seen = true;
    };
    g_ReqId = MakeRequestId(&counter, 2);
    u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    EXPECT_EQ(1, u.requestsSent);
    conn.WakeSender();
    EXPECT_TRUE(PumpUntil(ui, [&] { return seen; }));
    // The callback holds references to u and seen, so it is dropped once the answer has been
    // handled.
    wnd.onAnswer = nullptr;
    // Seed, date and clock equal those given to the simulator, so this second model yields the
    // same bars without asking it.
    SimDayModel model(11, kDate, kClock);
    const std::vector<SimBar> want = model.DayBars(simSec);
    ASSERT_EQ(CKlistUnit::PageSize(), u.rowCount);
    for (int i = 0; i < u.rowCount; ++i) {
      // The model's list is longer or equal, so both are lined up at their newest ends. With 300
      // bars wanted and 100 rows, row 0 is compared with bar 200.
      const SimBar& e = want[want.size() - (size_t)u.rowCount + (size_t)i];
      ASSERT_EQ(e.date, u.bars[(size_t)i].date) << i;
      EXPECT_NEAR(e.close / PriceDivisor(simSec), u.bars[(size_t)i].close, 1e-3);
    }
    EXPECT_EQ(kDate, u.bars[(size_t)u.rowCount - 1].date);   // today's bar so far
    g_HqProtocol = savedProto;
    g_Online = saved[0];
    g_ListDate = saved[1];
    g_ServerDate = saved[2];
    conn.Close();
    g_HqConnection = nullptr;
  }
  sim.Stop();
  g_AnswerWnd = nullptr;
  g_ConnectDlg = nullptr;
  SetUiDispatcher(nullptr);
  SetLocalClock(nullptr);
}

}  // namespace
