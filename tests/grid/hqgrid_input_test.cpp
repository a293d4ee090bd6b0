// The quote grid's input on sectors and columns: Shift+Up/Down and dragging
// in a block list, Delete and the sector commands, column resizing, the
// header column chooser, the 代码 header with CodeCanSort, LockHQSort and the
// batch operations.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "data/block.h"
#include "grid/hqgrid_view.h"
#include "pages/page_services.h"
#include "platform/core/msgbox.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "res/menus.h"
#include "common/state/look_settings.h"
#include "tests/support/sample_market.h"

namespace {

// Handlers can post further events while they run, so several passes are made.
// HeaderRightClickChoosesAColumn needs this before it looks at the changed columns.
void PumpPosted() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Each test starts from block file 0 holding four favourites and a grid showing that block as list
// 15. Rows() is the order in memory and File() the order on disk, so comparing both with fav tells
// whether a command changed the screen, the file or both.
class GridInput : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  std::vector<std::int16_t> fav;
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    RegisterProgramMenus();
    for (const char* code : {"000001", "000568", "600000", "600839"}) {
      // The market follows from the first digit: 600000 is looked up in market 1, 000568 in market
      // 0. The numbers in fav keep this order, which is also the file's order.
      const int n = market.Number(code, code[0] == '6' ? 1 : 0);
      ASSERT_GE(n, 0) << code;
      fav.push_back((std::int16_t)n);
    }
    // The file has to be written before SwitchList below, because the tests expect the rows of
    // list 15 to equal fav.
    ASSERT_EQ(WriteBlockFile(0, fav.data(), (int)fav.size()), 1);
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    grid().SwitchList(-1, 15, 0, 0, 0);
    view->UpdateWindow();
  }
  // The switches, hooks and backends are global and outlive the fixture. Several hooks hold
  // references or pointers to a test's local vectors, which are gone by now, so they must be
  // removed before another test can trigger them.
  void TearDown() override {
    view.reset();
    g_GridLockSort = 0;
    g_GridCodeCanSort = 0;
    SetGridBatchDialog(nullptr);
    SetMessageBoxBackend(nullptr);
    PageServices() = page_services{};
  }
  CHqgridUnit& grid() { return *view->Grid(); }
  std::vector<std::int16_t> Rows() { return std::vector<std::int16_t>(grid().rows, grid().rows + grid().rowCount); }
  std::vector<std::int16_t> File() {
    // ReadBlockFile gets no buffer size, so the buffer is made for the longest list and then cut
    // to the count returned.
    std::vector<std::int16_t> out(kMaxListStocks);
    out.resize((size_t)ReadBlockFile(0, out.data()));
    return out;
  }
  // Gives the middle of a row counted from the top of the screen: row 1 lies one and a half row
  // heights below the header. It matches the list index only while topRow is 0.
  int RowY(int row) { return grid().headerHeight + row * grid().rowHeight + grid().rowHeight / 2; }
  int HeaderY() { return 3; }
  int ColumnMid(int c) {
    int w = 0;
    const int x = grid().GetColumnX(c, &w);
    return x + w / 2;
  }
  // wParam is 0, so a mouse move carries no button flag; a drag is recognised by the state the
  // grid kept from the button press.
  void Send(UINT m, int x, int y) { view->SendMessage(m, 0, MAKELPARAM((unsigned)x, (unsigned)y)); }
};

TEST_F(GridInput, ShiftUpAndDownMoveTheFavouriteAndWrap) {
  ASSERT_EQ(Rows(), fav);
  grid().curRow = 0;
  // The last argument stands for Shift. Wrapping rotates the list instead of swapping its ends:
  // the other three rows each move up one, and the current row follows the security to row 3.
  grid().OnKey(VK_UP, 0, 1);   // the first row goes to the end
  const std::vector<std::int16_t> wrapped = {fav[1], fav[2], fav[3], fav[0]};
  EXPECT_EQ(Rows(), wrapped);
  EXPECT_EQ(File(), wrapped);
  EXPECT_EQ(grid().curRow, 3);
  grid().OnKey(VK_DOWN, 0, 1);   // and from the end back to the top
  EXPECT_EQ(Rows(), fav);
  EXPECT_EQ(File(), fav);
  EXPECT_EQ(grid().curRow, 0);
  // Away from the ends the move is a plain swap with the neighbour, here rows 0 and 1.
  grid().OnKey(VK_DOWN, 0, 1);
  EXPECT_EQ(Rows(), (std::vector<std::int16_t>{fav[1], fav[0], fav[2], fav[3]}));
  EXPECT_EQ(grid().curRow, 1);
}

TEST_F(GridInput, ShiftUpLeavesMarketListsAndSortedSectorsAlone) {
  grid().ResetView(1, 14, 1);   // sorted by 涨幅
  const std::vector<std::int16_t> before = Rows();
  grid().curRow = 1;
  grid().OnKey(VK_UP, 0, 1);
  // The rows of a sorted sector are not in file order, so moving one there must not be written
  // back to the file.
  EXPECT_EQ(File(), fav);
  grid().SwitchList(-1, 6, 0, 0, 0);
  const std::vector<std::int16_t> market6 = Rows();
  grid().curRow = 1;
  grid().OnKey(VK_UP, 0, 1);
  EXPECT_EQ(Rows(), market6);
}

TEST_F(GridInput, DraggingAFavouriteTwoRowsDownPutsItBeforeTheRowThere) {
  const int x = ColumnMid(1);
  // A drag has three stages: the press arms it, a move far enough starts it and the release drops
  // the row.
  Send(WM_LBUTTONDOWN, x, RowY(0));
  EXPECT_EQ(grid().m_DragArmed, 1);
  Send(WM_MOUSEMOVE, x, RowY(1));
  EXPECT_EQ(grid().m_Dragging, 1);
  Send(WM_LBUTTONUP, x, RowY(2));
  // Dropped on the third row: before the security there, the rows between shifted.
  const std::vector<std::int16_t> moved = {fav[1], fav[0], fav[2], fav[3]};
  EXPECT_EQ(Rows(), moved);
  EXPECT_EQ(File(), moved);
  // Taking fav[0] out shifts fav[2] up to row 1, so inserting before it lands on row 1, not on the
  // drop row 2. The current row goes along with the dragged security.
  EXPECT_EQ(grid().curRow, 1);
  EXPECT_EQ(grid().m_Dragging, 0);
  // Upwards: the last row before the first.
  Send(WM_LBUTTONDOWN, x, RowY(3));
  Send(WM_MOUSEMOVE, x, RowY(2));
  Send(WM_LBUTTONUP, x, RowY(0));
  // This starts from the order left by the first drag, 1 0 2 3; its last entry moves to the front
  // and gives 3 1 0 2.
  EXPECT_EQ(File(), (std::vector<std::int16_t>{fav[3], fav[1], fav[0], fav[2]}));
}

TEST_F(GridInput, ShortDropsAndOtherListsMoveNothing) {
  const int x = ColumnMid(1);
  Send(WM_LBUTTONDOWN, x, RowY(0));
  Send(WM_MOUSEMOVE, x, RowY(0) + 1);
  Send(WM_LBUTTONUP, x, RowY(0) + 2);   // within 3 pixels
  EXPECT_EQ(File(), fav);
  Send(WM_LBUTTONDOWN, x, RowY(0));
  Send(WM_MOUSEMOVE, x, RowY(1));
  // The sector has rows 0 to 3 only, so row 6 is empty space even though the drag itself has
  // started.
  Send(WM_LBUTTONUP, x, RowY(6));   // below the last row: no security there
  EXPECT_EQ(File(), fav);
  grid().SwitchList(-1, 6, 0, 0, 0);
  Send(WM_LBUTTONDOWN, x, RowY(0));
  EXPECT_EQ(grid().m_DragArmed, 0);
}

TEST_F(GridInput, DeleteTakesTheSecurityOutOfTheSector) {
  grid().curRow = 1;
  grid().OnKey(VK_DELETE, 0, 0);
  const std::vector<std::int16_t> left = {fav[0], fav[2], fav[3]};
  EXPECT_EQ(Rows(), left);
  EXPECT_EQ(File(), left);
  // The index stays while the rows close up, so the current row is now the security that followed
  // the deleted one.
  EXPECT_EQ(grid().curRow, 1);
  grid().curRow = 2;   // the last row: the current row stays the last
  // The menu command takes the same path as the key. Row 2 was the last of three, so the index has
  // to drop to 1 to stay inside the list.
  view->SendMessage(WM_COMMAND, 32798, 0);
  EXPECT_EQ(Rows(), (std::vector<std::int16_t>{fav[0], fav[2]}));
  EXPECT_EQ(grid().curRow, 1);
  // Not a sector: nothing.
  grid().SwitchList(-1, 6, 0, 0, 0);
  const int count = grid().rowCount;
  grid().OnKey(VK_DELETE, 0, 0);
  EXPECT_EQ(grid().rowCount, count);
}

TEST_F(GridInput, DeleteKeepsTheLinesOfSecuritiesNotListedToday) {
  // A key of a security the table does not hold today (delisted, or of an
  // extended market that is off) stays in the file.
  market.Dir().Write("blocknew/ZXG.blk", "\r\n1600000\r\n0999990\r\n0000001");
  grid().SwitchList(-1, 15, 0, 0, 0);
  ASSERT_EQ(grid().rowCount, 2);
  grid().curRow = 0;
  grid().OnKey(VK_DELETE, 0, 0);
  // The rewritten file has no leading blank line and ends each key with a line break, unlike the
  // text it was read from.
  EXPECT_EQ(market.Dir().Read("blocknew/ZXG.blk"), "0999990\r\n0000001\r\n");
  EXPECT_EQ(grid().rowCount, 1);
}

TEST_F(GridInput, SectorCommandsGoToTheirDialogsWithTheCurrentSecurity) {
  std::vector<std::pair<std::string, int>> calls;
  // Each hook records its own tag with the security it was given, so one comparison at the end
  // checks the target, the argument and the order of all four calls.
  PageServices().showSelectBlockDlg = [&](int s, int) { calls.push_back({"select", s}); };
  PageServices().showStockBlocksDlg = [&](int s, int) { calls.push_back({"blocks", s}); };
  PageServices().addToFavourites = [&](int s, int) { calls.push_back({"fav", s}); };
  PageServices().showStockBlocks = [&](int s) { calls.push_back({"owned", s}); };
  grid().curRow = 2;
  grid().OnKey('Z', 1, 0);
  grid().OnKey('Z', 1, 1);
  view->SendMessage(WM_COMMAND, 32796, 0);
  view->SendMessage(WM_COMMAND, 559, 0);
  const int s = fav[2];
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"select", s}, {"blocks", s}, {"fav", s}, {"owned", s}}));
}

TEST_F(GridInput, ResizingAColumnKeepsFourCharactersAtLeast) {
  // Borders are found only where grid lines are seen.
  const COLORREF savedLine = g_ColorsExt[1];
  // The line colour must differ from g_ColorsExt[0] or no border can be grabbed. Black is used
  // unless that colour is itself black.
  g_ColorsExt[1] = g_ColorsExt[0] == RGB(0, 0, 0) ? RGB(128, 0, 0) : RGB(0, 0, 0);
  const int c = 3;
  const int id = grid().ColumnIdAt(c);
  int w = 0;
  const int x = grid().GetColumnX(c, &w);
  ASSERT_GT(w, 0);
  // The border is grabbed one pixel inside the column's right edge; hovering there must set
  // m_ResizeHover before a press can start resizing.
  Send(WM_MOUSEMOVE, x + w - 1, HeaderY());
  ASSERT_EQ(grid().m_ResizeHover, 1);
  EXPECT_EQ(grid().m_ResizeColumn, c);
  Send(WM_LBUTTONDOWN, x + w - 1, HeaderY());
  EXPECT_EQ(grid().m_Resizing, 1);
  const int cw = grid().charWidth;
  Send(WM_MOUSEMOVE, x + 12 * cw - 5, HeaderY());
  // The pointer is 5 pixels short of 12 character widths from the column's left edge, yet the
  // stored width is exactly 12. Widths are kept by column id, not by position, both in the grid
  // and in the global table.
  EXPECT_EQ(grid().m_Widths[id], 12.0f);
  EXPECT_EQ(g_ColumnWidths[id], 12.0f);
  Send(WM_MOUSEMOVE, x + 1, HeaderY());   // narrower than 4 characters
  EXPECT_EQ(grid().m_Widths[id], 4.0f);
  Send(WM_LBUTTONUP, x + 1, HeaderY());
  EXPECT_EQ(grid().m_Resizing, 0);
  // The header is a plain click again: the column becomes the sort column.
  Send(WM_MOUSEMOVE, ColumnMid(5), HeaderY());
  EXPECT_EQ(grid().m_ResizeHover, 0);
  // The global width table outlives this grid, so the default is put back for later tests.
  g_ColumnWidths[id] = g_DefaultColumnWidths[id];
  g_ColorsExt[1] = g_ColorsExt[0];   // no lines: no border to grab
  Send(WM_MOUSEMOVE, x + w - 1, HeaderY());
  EXPECT_EQ(grid().m_ResizeHover, 0);
  g_ColorsExt[1] = savedLine;
}

TEST_F(GridInput, HeaderRightClickChoosesAColumn) {
  grid().SwitchList(-1, 6, 0, 0, 0);
  CMenuScript script;
  Send(WM_RBUTTONUP, ColumnMid(0), HeaderY());   // a fixed column: no chooser
  EXPECT_TRUE(script.Tracked().empty());
  // GridColumnSet gives access to the set shared by grids of this kind, so a copy is kept and
  // written back at the end.
  const std::vector<int> saved = GridColumnSet(1);
  const int c = 4;
  const int clickedId = grid().ColumnIdAt(c);
  // Choosing a column already in the set swaps the two, so the old position of column 10 is noted
  // to check that the clicked column ends up there.
  const auto at10 = std::find(grid().m_Columns.begin(), grid().m_Columns.end(), 10) - grid().m_Columns.begin();
  // The choice is queued before the click because the menu is tracked during it. Column 10 has
  // command 32100 + 10 - 2 = 32108.
  script.Choose(32100 + 10 - 2);   // column 10
  Send(WM_RBUTTONUP, ColumnMid(c), HeaderY());
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(32100));
  // The item of the clicked column itself is disabled, as choosing it would change nothing.
  EXPECT_FALSE(script.Tracked()[0].IsEnabled(grid().ChooserCommandOf(clickedId)));
  PumpPosted();
  EXPECT_EQ(grid().ColumnIdAt(c), 10);
  EXPECT_EQ(grid().ColumnIdAt((int)at10), clickedId);
  EXPECT_EQ(GridColumnSet(1)[c], 10);   // the shared set of the kind
  // A column the set does not hold does nothing.
  grid().m_Columns = {0, 1, 14, 6, 12};
  grid().ChooseColumn(32100 + 10 - 2);
  EXPECT_EQ(grid().m_Columns, (std::vector<int>{0, 1, 14, 6, 12}));
  GridColumnSet(1) = saved;
}

TEST_F(GridInput, FuturesChooserItemSelectsItsColumn) {
  EXPECT_EQ(grid().ChooserCommandOf(17), 32115u);   // kind 1: 32100 + id - 2
  EXPECT_EQ(grid().ChooserCommandOf(84), 0u);
  // Commands depend on the column kind: column 17 is 32115 in kind 1 but 34082 in kind 3. The kind
  // and its set are assigned directly, without switching lists.
  grid().m_ColumnKind = 3;
  grid().m_Columns = GridColumnSet(3);
  EXPECT_EQ(grid().ChooserCommandOf(17), 34082u);
  const std::vector<int> saved = GridColumnSet(3);
  // ChooseColumn puts the chosen column at the position held here, which is why index 2 is checked
  // afterwards.
  grid().subclassWord1 = 2;
  grid().ChooseColumn(34082);
  EXPECT_EQ(grid().m_Columns[2], 17);
  GridColumnSet(3) = saved;
}

TEST_F(GridInput, CodeHeaderSortsSpecialListsByStockNumberWithTheSwitch) {
  // Without the switch an unsorted list stays as it is.
  Send(WM_LBUTTONDOWN, ColumnMid(0), HeaderY());
  EXPECT_EQ(Rows(), fav);
  g_GridCodeCanSort = 1;
  std::vector<std::int16_t> sorted = fav;
  std::sort(sorted.begin(), sorted.end());
  Send(WM_LBUTTONDOWN, ColumnMid(0), HeaderY());
  const std::vector<std::int16_t> first = Rows();
  Send(WM_LBUTTONDOWN, ColumnMid(0), HeaderY());
  const std::vector<std::int16_t> second = Rows();
  std::vector<std::int16_t> desc(sorted.rbegin(), sorted.rend());
  // The test leaves open which direction comes first; it requires only that the second click
  // reverses the first.
  EXPECT_TRUE((first == sorted && second == desc) || (first == desc && second == sorted));
  EXPECT_EQ(grid().curRow, 0);
  // Rows in code order are not dragged into the file.
  Send(WM_LBUTTONDOWN, ColumnMid(1), RowY(0));
  EXPECT_EQ(grid().m_DragArmed, 0);
  EXPECT_EQ(File(), fav);
}

TEST_F(GridInput, LockHQSortKeepsTheSortColumnAcrossLists) {
  grid().SwitchList(-1, 0, 1, 14, 1);
  ASSERT_EQ(grid().SortColumnId(), 14);
  // This call asks for no sort column. Without the lock that is obeyed and the id becomes 0; with
  // it, the same call further down keeps column 14.
  grid().SwitchList(-1, 2, 0, 0, 0);
  EXPECT_EQ(grid().SortColumnId(), 0);
  g_GridLockSort = 1;
  grid().SwitchList(-1, 0, 1, 14, 1);
  grid().SwitchList(-1, 2, 0, 0, 0);
  EXPECT_EQ(grid().SortColumnId(), 14);
  // The 代码 header still removes it.
  Send(WM_LBUTTONDOWN, ColumnMid(0), HeaderY());
  EXPECT_EQ(grid().SortColumnId(), 0);
}

TEST_F(GridInput, BatchOperationsTakeAllRowsOrThePage) {
  // The callbacks capture nothing, so they reach the test's data through static variables, pointed
  // at this run's local vectors.
  static std::vector<std::int16_t>* got;
  std::vector<std::int16_t> seen;
  got = &seen;
  static int all;
  SetGridBatchDialog([](const std::int16_t* s, int n, int type, int, int allOfReport) {
    got->assign(s, s + n);
    all = allOfReport;
    return type == 6 ? 0 : 0;
  });
  grid().SwitchList(-1, 6, 0, 0, 0);
  ASSERT_GE(grid().rowCount, 8);
  // The bounds are inclusive, so this page has four rows. They are set by hand before each command
  // because the page is taken from them.
  auto page = [&] {   // a screen of rows 2..5
    grid().topRow = 2;
    grid().lastRow = 5;
  };
  page();
  static UINT answer;
  // IDYES stands for all rows and IDNO for the visible page; the flag passed to the dialog is 1
  // and 0 to match.
  answer = IDYES;
  std::vector<std::string> asked;
  static std::vector<std::string>* texts;
  texts = &asked;
  SetMessageBoxBackend([](const std::string& text, const std::string&, UINT) {
    texts->push_back(text);
    return (int)answer;
  });
  view->SendMessage(WM_COMMAND, 7010, 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("选择批量操作方式"), std::string::npos);
  EXPECT_EQ((int)seen.size(), grid().rowCount);
  EXPECT_EQ(1, all);
  answer = IDNO;
  page();
  view->SendMessage(WM_COMMAND, 7010, 0);
  EXPECT_EQ(seen, std::vector<std::int16_t>(grid().rows + 2, grid().rows + 6));
  EXPECT_EQ(0, all);
  // A sorted ordinary list takes the page without asking.
  grid().ResetView(1, 14, 1);
  // Emptied first, so that the four entries found below can only come from the third command.
  seen.clear();
  page();
  view->SendMessage(WM_COMMAND, 7010, 0);
  // Still two questions, one from each earlier command: the sorted list did not ask.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
