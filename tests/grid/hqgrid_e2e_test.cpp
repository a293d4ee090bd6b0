// The quote grid against the simulator over loopback: a market list sorted
// by 涨幅% comes back from the server one page at a time, in the server's
// order, and the visible rows of an unsorted list get their quotes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/sim_login_fixture.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

class GridE2e : public SimLoginTest {
protected:
  GridE2e() { m_options.seed = 5; }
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
  // The A-share list's page holds no index.
  for (int i = 0; i < n; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(grid.rows[i]);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(IsIndexSecurity(s)) << i << " " << std::string(s->code, 6);
  }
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
