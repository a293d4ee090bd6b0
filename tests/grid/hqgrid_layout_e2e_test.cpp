// The quote grid as a unit of a custom layout, against the simulator: it
// asks under its own unit tag (sub 99 on the quote connection), and the
// answer the page routes to it by that tag fills its rows; the grid view's
// tag 10 path leaves such an answer alone.
#include <gtest/gtest.h>

#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/unit.h"
#include "tests/net/sim_login_fixture.h"

namespace {

class LayoutGridE2e : public SimLoginTest {
protected:
  LayoutGridE2e() { m_options.seed = 5; }
  static unit_create_info LayoutInfo(int slot) {
    unit_create_info info;
    info.unitIndex = slot;
    info.unitType = HQGRID_UNIT;
    info.style = 800;
    info.inLayout = 1;
    return info;
  }
  // One page request of the grid, its answer handed over as the layout page does.
  bool Page(CHqgridUnit& grid, int slot, int* tagSeen) {
    return Ask(MakeUnitTag(slot, 99), [&] {
      const int before = grid.m_RequestsSent;
      g_ReqTag = 0;
      grid.RequestPage(0);
      *tagSeen = g_ReqTag;
      return grid.m_RequestsSent > before ? 1 : 0;
    }, [&] { grid.ProcessMsg(UM_HQ_ANSWER, 99, 0); });
  }
  float Change(int stock) {
    security_record* s = g_StockTable->GetStockByIndex(stock);
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    return q.prev_close > 0 ? (q.last - q.prev_close) / q.prev_close : 0;
  }
};

struct layout_case {
  const char* name;
  int slot;
  int sorted;       // 涨幅% descending: the server's sorted page
  int requestKind;  // 1 sorted page, 2 the visible rows' quotes
};

TEST_F(LayoutGridE2e, TheGridOfALayoutReceivesItsRowsUnderItsUnitTag) {
  const layout_case cases[] = {
      {"unsorted rows of slot 0", 0, 0, 2},
      {"unsorted rows of slot 3", 3, 0, 2},
      {"sorted page of slot 5", 5, 1, 1},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.name);
    const unit_create_info info = LayoutInfo(c.slot);
    CHqgridUnit grid(&info);
    grid.m_HostActive = 0;   // the test asks itself
    grid.SwitchList(-1, 6, c.sorted, 14, 1);
    grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 12 * 22 + 60));
    ASSERT_GT(grid.rowCount, 20);
    int tag = 0;
    ASSERT_TRUE(Page(grid, c.slot, &tag)) << "no answer under the unit's tag";
    EXPECT_EQ(tag, MakeUnitTag(c.slot, 99));
    EXPECT_EQ(grid.m_LastRequestKind, c.requestKind);
    EXPECT_EQ(grid.m_AnswersTaken, 1);
    // The rows hold the simulator's securities with their quotes.
    quote_record q{};
    ASSERT_GE(grid.rows[0], 0);
    ASSERT_TRUE(g_StockTable->GetQuote(g_StockTable->GetStockByIndex(grid.rows[0]), &q));
    EXPECT_GT(q.last, 0);
    if (c.sorted) {
      for (int i = 1; i < grid.m_LastRequestCount; ++i)
        EXPECT_GE(Change(grid.rows[i - 1]) + 1e-6f, Change(grid.rows[i])) << i;
    }
    // The grid view's path takes only its own tag.
    EXPECT_EQ(grid.OnHqAnswer(g_ReqId, 0), 0);
    EXPECT_EQ(grid.m_AnswersTaken, 1);
  }
}

TEST_F(LayoutGridE2e, TheGridViewKeepsItsOwnTagAndIgnoresUnitAnswers) {
  CHqgridUnit grid(nullptr);
  grid.m_HostActive = 0;
  grid.SwitchList(-1, 6, 0, 0, 0);
  grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 10 * 22 + 60));
  int tag = 0;
  ASSERT_TRUE(Ask(10, [&] {
    grid.RequestPage(0);
    tag = g_ReqTag;
    return 1;
  }, [&] { grid.OnHqAnswer(g_ReqId, 0); }));
  EXPECT_EQ(tag, 10);
  EXPECT_EQ(grid.m_AnswersTaken, 1);
  grid.ProcessMsg(UM_HQ_ANSWER, 99, 0);   // not in a layout: no unit answers
  EXPECT_EQ(grid.m_AnswersTaken, 1);
}

}  // namespace
