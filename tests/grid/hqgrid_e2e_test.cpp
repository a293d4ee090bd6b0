// The quote grid against the simulator over loopback: a market list sorted
// by 涨幅% comes back from the server one page at a time, in the server's
// order, and the visible rows of an unsorted list get their quotes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "shell/services/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

class GridE2e : public ::testing::Test {
protected:
  void SetUp() override {
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = 20260105;
    o.seed = 5;
    o.clockMinute = 10 * 60 + 30;
    o.szCount = o.shCount = 60;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    int accepted = -1;
    ASSERT_TRUE(Ask(116, [&] { return m_proto.ReqLogin("newjy", ""); }, [&] { accepted = m_proto.IsLoginAccepted(); }));
    ASSERT_EQ(1, accepted);
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    m_online = g_Online;
    g_Online = 1;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_online;
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
  }
  bool Ask(int tag, const std::function<int()>& build, const std::function<void()>& read) {
    g_ReqId = MakeRequestId(&m_counter, 1);
    g_ReqTag = (unsigned short)tag;
    bool seen = false;
    m_wnd.onAnswer = [&, tag](const AnswerSeen& a) {
      if (a.tag != tag) return;
      read();
      seen = true;
    };
    if (build() != 1) return false;
    if (GetTagClass((short)tag) == 0) m_conn->WakeSender();
    const bool ok = PumpUntil(m_ui, [&] { return seen; });
    m_wnd.onAnswer = nullptr;
    return ok;
  }
  // One page request of the grid and its answer taken in.
  // The grid makes its own request id, as its view does.
  bool Page(CHqgridUnit& grid) {
    return Ask(10, [&] {
      const int before = grid.m_RequestsSent;
      grid.RequestPage(0);
      return grid.m_RequestsSent > before ? 1 : 0;
    }, [&] { grid.OnHqAnswer(g_ReqId, 0); });
  }
  float Change(int stock) {
    security_record* s = g_StockTable->GetStockByIndex(stock);
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    return q.prev_close > 0 ? (q.last - q.prev_close) / q.prev_close : 0;
  }

  CTempDataFolder m_folder;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  int m_online = 0;
  short m_counter = 0;
};

TEST_F(GridE2e, SortedPagesComeFromTheServer) {
  CHqgridUnit grid(nullptr);
  grid.m_HostActive = 0;   // no paint-time request: the test asks itself
  grid.SwitchList(-1, 6, 1, 14, 1);
  grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 20 * 22 + 60));
  ASSERT_GT(grid.rowCount, 100);
  ASSERT_TRUE(Page(grid));
  EXPECT_EQ(grid.m_LastRequestKind, 1);
  EXPECT_EQ(grid.m_LastRequestOrder, 1);
  EXPECT_LE(grid.m_LastRequestCount, 80);
  const int n = grid.m_LastRequestCount;
  ASSERT_GT(n, 3);
  for (int i = 1; i < n; ++i) EXPECT_GE(Change(grid.rows[i - 1]) + 1e-6f, Change(grid.rows[i])) << i;
  // The same header again: ascending, a second request with the other order.
  grid.OnHeaderClick(2);
  ASSERT_TRUE(Page(grid));
  EXPECT_EQ(grid.m_LastRequestOrder, 2);
  for (int i = 1; i < grid.m_LastRequestCount; ++i)
    EXPECT_LE(Change(grid.rows[i - 1]) - 1e-6f, Change(grid.rows[i])) << i;
}

TEST_F(GridE2e, UnsortedListAsksForTheVisibleRowsOnly) {
  CHqgridUnit grid(nullptr);
  grid.m_HostActive = 0;
  grid.SwitchList(-1, 6, 0, 0, 0);
  grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 10 * 22 + 60));
  ASSERT_TRUE(Page(grid));
  EXPECT_EQ(grid.m_LastRequestKind, 2);
  EXPECT_LE(grid.m_LastRequestCount, 80);
  EXPECT_LT(grid.m_LastRequestCount, grid.rowCount);
  quote_record q{};
  ASSERT_TRUE(g_StockTable->GetQuote(g_StockTable->GetStockByIndex(grid.rows[0]), &q));
  EXPECT_GT(q.last, 0);
}

}  // namespace
