// The grid base on a fixture table of 1,000 securities: the paging wrap
// table, row and column keys, frozen columns under horizontal scrolling, the
// visible range after a resize, the scroll throttle, the domain and its
// clamping, cell placement, the XOR highlight and the text export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/draw_kit.h"
#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "data/kbd_wizard.h"
#include "data/stock_table.h"
#include "grid_test_grid.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/msgbox.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

using kvtest::TestGrid;

std::uint64_t g_now = 1000000;
std::uint64_t TestClock() { return g_now; }

class GridBase : public ::testing::Test {
protected:
  void SetUp() override {
    CGridBase::SetClock(&TestClock);
    g_now += 1000;
    grid.rowCount = 1000;
    for (int i = 0; i < 1000; ++i) grid.rows[i] = (std::int16_t)i;
    // 10 whole rows: 22 header + 10 x 20 + 5 pixels + the 17-pixel bottom strip.
    SetGridRect(RECT{0, 0, 800, 22 + 200 + 5 + 17});
  }
  void TearDown() override { CGridBase::SetClock(nullptr); }
  void SetGridRect(RECT r) {
    grid.SetRect(r, 0);
    grid.ProcessMsg(WM_PAINT, 0, 0);
  }
  void Key(UINT key, int ctrl = 0) {
    grid.OnKeyDown(key, ctrl, 0);
    grid.ProcessMsg(WM_PAINT, 0, 0);
  }
  TestGrid grid;
};

TEST_F(GridBase, VisibleRangeFollowsTheSize) {
  EXPECT_EQ(grid.visibleRows, 10);
  EXPECT_EQ(grid.noPartialRow, 1);   // 5 pixels left: no partial row
  EXPECT_EQ(grid.lastRow, 9);
  EXPECT_EQ(grid.rowsToDraw, 10);
  SetGridRect(RECT{0, 0, 800, 22 + 300 + 19 + 17});   // 15 rows and 19 pixels
  EXPECT_EQ(grid.visibleRows, 15);
  EXPECT_EQ(grid.noPartialRow, 0);
  EXPECT_EQ(grid.rowsToDraw, 16);
  EXPECT_EQ(grid.lastRow, 14);
  // Columns: (800 - 36 - 120) / 50 = 12 scrollable ones of 23.
  EXPECT_EQ(grid.visibleColumns, 12);
  EXPECT_EQ(grid.lastColumn, 11);
  // Near the end the visible rows shrink to what is left.
  grid.topRow = 995;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  EXPECT_EQ(grid.visibleRows, 5);
  EXPECT_EQ(grid.lastRow, 999);
  // The partly visible row has no stock at its y.
  grid.topRow = 0;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  EXPECT_EQ(grid.RowAtY(10, 22 + 14 * 20 + 5), 14);
  EXPECT_EQ(grid.RowAtY(10, 22 + 15 * 20 + 5), -1);
  EXPECT_EQ(grid.RowAtY(10, 10), -1);   // the header
}

TEST_F(GridBase, PagedWrapTable) {
  struct Case {
    int top, cur;
    UINT key;
    int ctrl;
    int top2, cur2;
  };
  const Case cases[] = {
      {0, 9, VK_DOWN, 0, 0, 0},        // last visible row: the first row of the page
      {0, 0, VK_UP, 0, 0, 9},          // the top row: the last visible row
      {20, 20, VK_UP, 0, 20, 29},
      {0, 3, VK_DOWN, 0, 0, 4},
      {0, 3, VK_NEXT, 0, 10, 13},      // page down
      {990, 995, VK_NEXT, 0, 0, 0},    // the last page wraps to the first row
      {0, 4, VK_PRIOR, 0, 990, 990},   // the first page wraps to the last page
      {20, 25, VK_PRIOR, 0, 10, 15},
      {5, 7, VK_PRIOR, 0, 0, 0},
      {0, 4, VK_END, 1, 999, 999},     // the last row alone at the top
      {500, 504, VK_HOME, 1, 0, 0},
      {0, 4, VK_HOME, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.cur) + " key " + std::to_string(c.key));
    grid.topRow = c.top;
    grid.curRow = c.cur;
    grid.ProcessMsg(WM_PAINT, 0, 0);
    Key(c.key, c.ctrl);
    EXPECT_EQ(grid.topRow, c.top2);
    EXPECT_EQ(grid.curRow, c.cur2);
  }
  // Turning a page of a paged grid redraws with reason 0 and clears the compare flag.
  grid.topRow = grid.curRow = 0;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  grid.compareFlag = 1;
  grid.reasons.clear();
  grid.OnKeyDown(VK_NEXT, 0, 0);
  EXPECT_EQ(grid.reasons, std::vector<int>{0});
  EXPECT_EQ(grid.compareFlag, 0);
}

TEST_F(GridBase, ScrolledRowsMoveTheTop) {
  grid.SetNoVScroll(0);
  grid.ProcessMsg(WM_PAINT, 0, 0);
  grid.topRow = 0;
  grid.curRow = 9;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  grid.reasons.clear();
  Key(VK_DOWN);
  EXPECT_EQ(grid.topRow, 1);
  EXPECT_EQ(grid.curRow, 10);
  EXPECT_EQ(grid.reasons.front(), 1);
  grid.topRow = grid.curRow = 0;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  Key(VK_UP);   // at the very top of a scrolled grid nothing moves
  EXPECT_EQ(grid.curRow, 0);
  grid.curRow = 999;
  grid.topRow = 990;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  Key(VK_DOWN);
  EXPECT_EQ(grid.curRow, 999);
}

TEST_F(GridBase, ColumnKeysAndFrozenColumns) {
  kvtest::MemDC before(800, 300, RGB(0, 0, 0)), after(800, 300, RGB(0, 0, 0));
  before.dc.SetBkMode(TRANSPARENT);
  after.dc.SetBkMode(TRANSPARENT);
  grid.dc = &before.dc;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  grid.dc = nullptr;
  grid.reasons.clear();
  Key(VK_RIGHT);
  EXPECT_EQ(grid.firstColumn, 1);
  EXPECT_EQ(grid.reasons.front(), 2);
  grid.dc = &after.dc;
  grid.ProcessMsg(WM_PAINT, 0, 0);
  grid.dc = nullptr;
  // The frozen columns (36 .. 156) are drawn alike; the scrolled ones moved.
  int frozenDiff = 0, scrolledDiff = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) {
      if (before.at(x, y) == after.at(x, y)) continue;
      if (x < 156) ++frozenDiff;
      else ++scrolledDiff;
    }
  EXPECT_EQ(frozenDiff, 0);
  EXPECT_GT(scrolledDiff, 0);
  Key(VK_LEFT);
  EXPECT_EQ(grid.firstColumn, 0);
  Key(VK_LEFT);
  EXPECT_EQ(grid.firstColumn, 0);
  Key(VK_END);
  EXPECT_EQ(grid.firstColumn, 22);
  Key(VK_HOME);
  EXPECT_EQ(grid.firstColumn, 0);
  Key(VK_RIGHT, 1);   // one screen of columns
  EXPECT_EQ(grid.firstColumn, 12);
  Key(VK_RIGHT, 1);
  EXPECT_EQ(grid.firstColumn, 22);
  Key(VK_RIGHT);      // the last column: no further
  EXPECT_EQ(grid.firstColumn, 22);
}

TEST_F(GridBase, ScrollMessagesAreThinned) {
  grid.topRow = 0;
  grid.curRow = 3;
  grid.OnVScroll(100, 0);
  EXPECT_EQ(grid.topRow, 100);
  EXPECT_EQ(grid.curRow, 103);
  g_now += 10;
  grid.OnVScroll(200, 0);   // 10 ms later: ignored
  EXPECT_EQ(grid.topRow, 100);
  g_now += 30;
  grid.OnHScroll(4, 0);
  EXPECT_EQ(grid.firstColumn, 4);
  g_now += 30;
  grid.OnVScroll(999, 0);
  EXPECT_EQ(grid.curRow, 999);   // kept within the rows
}

TEST_F(GridBase, CellsAndTheHighlight) {
  scheme_record scheme{};
  for (int i = 0; i < 36; ++i) scheme.colors[i] = RGB(i * 7 + 1, 200 - i, 40 + i);
  ApplyColorScheme(scheme);
  g_DrawKit.CreateSchemeObjects();
  kvtest::MemDC m(800, 300, RGB(0, 0, 0));
  m.dc.SetBkMode(TRANSPARENT);
  // A cell whose right edge lies 3 or more pixels past the data area is not drawn.
  grid.DrawCellText(&m.dc, 0, 2 + 13, 0, "X", RGB(255, 255, 255), 0, 0, nullptr);   // 156 + 650 = 806
  EXPECT_TRUE(m.Not(RGB(0, 0, 0)).empty());
  grid.DrawCellText(&m.dc, 0, 2, 0, "5%%", RGB(255, 255, 255), 1, 0, nullptr);
  EXPECT_FALSE(m.Not(RGB(0, 0, 0)).empty());
  // A formatted text longer than the 80-byte buffer is cut, never written past it.
  const std::string longText(300, '9');
  grid.DrawCellTextF(&m.dc, 1, 2, 0, RGB(255, 255, 255), "%s%s", longText.c_str(), longText.c_str());
  // The highlight band of row 2 lies between its lines; drawing it twice restores the picture.
  kvtest::MemDC h(800, 300, RGB(0, 0, 0));
  grid.curRow = 2;
  grid.DrawRowHighlight(&h.dc);
  const COLORREF band = SchemeColor(10) ^ SchemeColor(21);
  EXPECT_EQ(h.at(100, 22 + 2 * 20 + 10), band);
  EXPECT_EQ(h.at(100, 22 + 1 * 20 + 10), RGB(0, 0, 0));
  EXPECT_EQ(h.at(100, 22 + 3 * 20 + 10), RGB(0, 0, 0));
  grid.DrawRowHighlight(&h.dc);
  EXPECT_TRUE(h.Not(RGB(0, 0, 0)).empty());
  g_DrawKit.DeleteSchemeObjects();
}

TEST(ClampDomainTest, Table) {
  g_UserBlockCount = 3;
  struct Case {
    int lt, sid, lt2, sid2;
  };
  const Case cases[] = {
      {19, -1, 6, -1}, {12, 405, 12, -1}, {-1, 450, -1, 431}, {-1, 560, -1, 551}, {-1, 1200, 6, -1},
      {-1, -5, -1, 0}, {-1, 7, -1, 2}, {-1, 650, 6, -1},   // no system sectors loaded
  };
  for (const Case& c : cases) {
    int lt = 0, sid = 0;
    ClampDomain(&lt, &sid, c.lt, c.sid);
    EXPECT_EQ(lt, c.lt2) << c.lt << "," << c.sid;
    EXPECT_EQ(sid, c.sid2) << c.lt << "," << c.sid;
  }
  g_KbdOnlyHk = 1;
  int lt = 0, sid = 0;
  ClampDomain(&lt, &sid, 6, -1);
  EXPECT_EQ(lt, 15);
  EXPECT_EQ(sid, -1);
  g_KbdOnlyHk = 0;
  g_UserBlockCount = 0;
}

TEST(GridDomain, ExtendedListWhileOffKeepsTheDomain) {
  kvtest::SampleMarket market(980);
  TestGrid grid;
  g_DsEnabled = 0;
  grid.SetDomain(-1, 7);   // list type 7
  const int before = grid.rowCount;
  grid.rowCount = 0;
  grid.SetDomain(-1, 60);  // an extended market while they are off
  int lt = 0, sid = 0;
  grid.GetDomain(&lt, &sid);
  EXPECT_EQ(lt, 7);
  EXPECT_EQ(grid.rowCount, before);   // refilled from the old domain
  grid.SetDomain(-1, -1);  // (-1, -1) is never taken
  grid.GetDomain(&lt, &sid);
  EXPECT_EQ(lt, 7);
  grid.SetDomain(3, 150);  // a server page: every slot empty
  EXPECT_EQ(grid.rowCount, 0);
  EXPECT_EQ(grid.rows[0], -1);
  EXPECT_EQ(grid.GetCurStock(), -1);
}

TEST_F(GridBase, ExportWritesEveryLineOrSaysWhy) {
  std::vector<std::string> shown;
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    shown.push_back(t);
    return IDOK;
  });
  grid.rowCount = 3;
  const std::string path = testing::TempDir() + "grid_export.txt";
  EXPECT_EQ(grid.ExportToFile(path.c_str(), 0), 1);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_EQ(text.substr(0, 14), "r0c0\tr0c1\tr0c2");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(grid.ExportToFile(path.c_str(), 1), 1);
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_EQ(text.substr(0, 7), "=\"r0c0\"");
  EXPECT_FALSE(grid.IsExporting());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(grid.ExportToFile("/proc/no/such/dir/x.txt", 0), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, std::strlen("文件创建错误!\n")), "文件创建错误!\n");
  SetMessageBoxBackend(nullptr);
}

}  // namespace

namespace {

// The children in a host window and the tab that belongs to a domain.
TEST(GridChildren, CreateLayoutAndTabSelection) {
  kvtest::SampleMarket market(50);
  CWnd host;
  ASSERT_TRUE(host.Create("host", WS_OVERLAPPED, RECT{0, 0, 900, 400}, nullptr));
  TestGrid grid;
  ASSERT_EQ(grid.Create(&host, 0, 0, 900, 400, 0, 7), 1);
  ASSERT_NE(grid.TabBar(), nullptr);
  EXPECT_EQ(host.GetDlgItem(kGridHScrollId), (CWnd*)grid.HScroll());
  EXPECT_EQ(host.GetDlgItem(kGridVScrollId), (CWnd*)grid.VScroll());
  EXPECT_EQ(host.GetDlgItem(kGridTabBarId), (CWnd*)grid.TabBar());
  g_GridTabs.clear();
  AddDefaultGridTabs(g_GridTabs, 0);
  for (std::size_t i = 0; i < g_GridTabs.size(); ++i)
    grid.TabBar()->InsertItem((int)i, GbkToUtf8(g_GridTabs[i].caption).c_str(), WM_COMMAND, g_GridTabs[i].command, 0, 0, 0);
  grid.SetRect(RECT{0, 0, 900, 400}, 0);
  RECT tab, hs, vs;
  grid.TabBar()->GetWindowRect(&tab);
  grid.HScroll()->GetWindowRect(&hs);
  grid.VScroll()->GetWindowRect(&vs);
  host.ScreenToClient(&tab);
  host.ScreenToClient(&hs);
  host.ScreenToClient(&vs);
  EXPECT_EQ(tab.top, 400 - 17);
  EXPECT_EQ(tab.bottom - tab.top, 17);
  EXPECT_EQ(hs.left, tab.right);   // the horizontal bar takes the rest of the strip
  EXPECT_EQ(hs.right, 900);
  EXPECT_EQ(vs.right - vs.left, 0);   // paged: no vertical bar
  grid.SetDomain(-1, 12);             // 中小
  EXPECT_EQ(grid.TabBar()->GetCurSel(), 1);
  g_ChiNextOffered = 0;               // 创业 unavailable: the later tabs move one place left
  grid.SetDomain(-1, 7);              // Ｂ股, index 3
  EXPECT_EQ(grid.TabBar()->GetCurSel(), 2);
  g_ChiNextOffered = 1;
  grid.SetDomain(-1, 7);
  EXPECT_EQ(grid.TabBar()->GetCurSel(), 3);
  grid.SetDomain(405, -1);            // a sector: the bar keeps its tab
  EXPECT_EQ(grid.TabBar()->GetCurSel(), 3);
  g_GridTabs.clear();
}

}  // namespace
