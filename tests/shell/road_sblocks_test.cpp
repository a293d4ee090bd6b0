// The road to a security's sectors (所属板块): Ctrl+R on 600000 in the quote
// grid lists the sectors holding it by kind (its region and industry from the
// simulator's records, the favourites and a user sector of the
// installation); a double click on a line shows that sector in the grid with
// 600000 selected; Ctrl+R reaches the window from the analysis and intraday
// charts and the quote panel too, and Esc closes it with the keyboard back
// on the page; the server pages that list a security are lines too, and
// Enter on one shows that page in the grid at the security's row.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTableView>
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/stock_blocks_dlg.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "units/zst/zst_unit.h"
#include "pages/com_view.h"
#include "pages/unit.h"
#include "platform/core/gbk.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_pages.h"

namespace {

using road::RoadTest;

class RoadSblocksTest : public RoadTest {
protected:
  // The user's lists: 600000 in the favourites and in the user sector 银行.
  void PrepareInstallation() override {
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk("银行"));
    std::strncpy(e.short_name, "YH", 4);
    WriteFile("Z0002/block.cfg", std::string((const char*)&e, sizeof e));
    WriteFile("Z0002/blocknew/YH.blk", "\r\n1600000\r\n0000001");
    WriteFile("Z0002/blocknew/ZXG.blk", "\r\n1600000");
  }
  CStockBlocksDlg* Window() const { return OpenWindow<CStockBlocksDlg>(); }
  // The row of the window's line of this sector (-1 when none).
  int RowOf(int sectorId) const {
    CStockBlocksDlg* w = Window();
    if (!w) return -1;
    for (int i = 0; i < (int)w->Lines().size(); ++i)
      if (w->Lines()[(std::size_t)i].sectorId == sectorId) return i;
    return -1;
  }
  bool HasLine(const std::string& kind, const std::string& name, int sectorId) const {
    const int row = RowOf(sectorId);
    return row >= 0 && Window()->Lines()[(std::size_t)row].kind == kind && Window()->Lines()[(std::size_t)row].name == name;
  }
  // Ctrl+R on what has the keyboard: the window comes up for 600000, active.
  void OpenWindowOf600000() {
    Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return Window() && Window()->stock == StockNo("600000", 1) && !Window()->Lines().empty(); }))
        << "Ctrl+R showed no sectors of 600000";
    AwaitActive(Window());
    ASSERT_TRUE(Idle());
  }
  // The grid on 上证Ａ股 with 600000 current.
  void GridOn600000() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    PickFromMenu("报价", "上证Ａ股");
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !ActiveList().empty() && ActiveList()[0] == "600000"; }))
        << "上证Ａ股 did not start with 600000";
    for (int i = 0; i < 50 && ActiveCode() != "600000"; ++i) {
      Key(Qt::Key_Up);
      ASSERT_TRUE(Idle());
    }
    ASSERT_EQ("600000", ActiveCode());
  }
  // Esc in the window: it closes and the keys go to the page again.
  void EscapeBackTo(QWidget* page) {
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !Window(); })) << "Esc left the window open";
    ASSERT_TRUE(WaitFor([&] {
      QWidget* f = QApplication::focusWidget();
      return f && (f == page || page->isAncestorOf(f));
    })) << "the keyboard did not come back to the page";
  }
};

TEST_F(RoadSblocksTest, CtrlROnAGridRowListsItsSectorsAndADoubleClickOpensOne) {
  ASSERT_NO_FATAL_FAILURE(GridOn600000());
  const security_record* s = g_StockTable->GetStockByIndex(StockNo("600000", 1));
  ASSERT_TRUE(s && s->region >= 1 && s->region <= 32) << "600000 has no region";
  ASSERT_NO_FATAL_FAILURE(OpenWindowOf600000());
  CStockBlocksDlg* w = Window();
  EXPECT_EQ("所属板块", w->windowTitle().toStdString());
  const std::string name = GbkToUtf8(FieldText(s->name, sizeof s->name));
  EXPECT_EQ("600000 " + name, w->SecurityText());
  EXPECT_EQ(0u, w->GetDlgItemText(CStockBlocksDlg::IDC_SECURITY).rfind("600000 " + name, 0));
  // Its own region, its industry when the table has one, the favourites and 银行.
  const int region = 400 + s->region - 1;
  EXPECT_TRUE(HasLine("地区板块", g_RegionNames[s->region - 1].name, region));
  if (s->industry >= 1 && s->industry <= 52) {
    EXPECT_TRUE(HasLine("行业板块", g_IndustryNames[s->industry - 1].name, 500 + s->industry - 1));
  }
  EXPECT_TRUE(HasLine("自选股", "自选股", -2));
  EXPECT_TRUE(HasLine("用户板块", "银行", 0));
  EXPECT_EQ(-1, RowOf(-1)) << "600000 is not among the condition stocks";
  EXPECT_EQ((int)w->Lines().size(), w->List().GetItemCount());
  // A double click on the region's line: the grid shows the region, 600000 current.
  QTableView* table = w->List().GetView();
  ASSERT_NE(nullptr, table);
  const QRect cell = table->visualRect(table->model()->index(RowOf(region), 1));
  DoubleClick(table->viewport(), cell.center());
  ASSERT_TRUE(WaitFor([&] { return !Window(); })) << "the window stayed open";
  ASSERT_TRUE(WaitFor([&] {
    CHqgridView* g = ActiveGrid();
    int type = 0, sector = 0;
    if (g) g->Grid()->GetDomain(&type, &sector);
    return g && type == -1 && sector == region && ActiveCode() == "600000";
  })) << "the grid does not show the region with 600000 current";
  // Every row of the region is a security of that region.
  for (const std::string& code : ActiveList()) {
    const security_record* r = g_StockTable->GetStockByIndex(g_StockTable->FindIndexAnyMarket(code.c_str()));
    ASSERT_TRUE(r) << code;
    EXPECT_EQ(s->region, r->region) << code;
  }
  // The keyboard is the grid's: an arrow moves its row.
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == ActiveWidget(); }))
      << "the grid did not get the keyboard back";
  const std::vector<std::string> rows = ActiveList();
  ASSERT_GT(rows.size(), 1u);
  Key(rows.back() == "600000" ? Qt::Key_Up : Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() != "600000"; })) << "the arrow after the window did not reach the grid";
}

TEST_F(RoadSblocksTest, EnterOnTheUserSectorOpensItAndEscKeepsTheGridsRow) {
  ASSERT_NO_FATAL_FAILURE(GridOn600000());
  ASSERT_NO_FATAL_FAILURE(OpenWindowOf600000());
  const int row = RowOf(0);   // 银行
  ASSERT_GE(row, 0);
  for (int i = 0; i < row; ++i) Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    CHqgridView* g = ActiveGrid();
    int type = 0, sector = 0;
    if (g) g->Grid()->GetDomain(&type, &sector);
    return !Window() && g && type == -1 && sector == 0 && ActiveCode() == "600000";
  })) << "Enter did not open 银行 with 600000 current";
  EXPECT_EQ((std::vector<std::string>{"600000", "000001"}), ActiveList());
  // The grid has the keyboard: Down and Up move its row.
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == ActiveWidget(); }))
      << "the grid did not get the keyboard back";
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "000001"; })) << "the grid did not get Down after Enter";
  Key(Qt::Key_Up);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600000"; }));
  // Esc in the window: it closes and the grid keeps its row and the keyboard.
  ASSERT_NO_FATAL_FAILURE(OpenWindowOf600000());
  ASSERT_NO_FATAL_FAILURE(EscapeBackTo(ActiveWidget()));
  EXPECT_EQ("600000", ActiveCode());
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "000001"; })) << "the grid did not get Down after Esc";
}

TEST_F(RoadSblocksTest, CtrlRFromTheChartsAndTheQuotePanel) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  QWidget* page = ActiveWidget();
  const int mode = ActivePageMode();
  // The chart page's first chart, then F5 for the other one.
  for (int chart = 0; chart < 2; ++chart) {
    SCOPED_TRACE(chart);
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf600000());
    EXPECT_TRUE(HasLine("用户板块", "银行", 0));
    ASSERT_NO_FATAL_FAILURE(EscapeBackTo(page));
    EXPECT_EQ("600000", ActiveCode());
    if (chart == 0) {
      Key(Qt::Key_F5);
      ASSERT_TRUE(WaitFor([&] { return ActivePageMode() != mode; })) << "F5 after Esc did not reach the page";
    }
  }
  EXPECT_TRUE(ActiveIntradayChart() != nullptr || ActiveAnalysisChart() != nullptr);
  // The quote panel: a click on it, Ctrl+R.
  CUnit* panel = ActivePageUnit(HQ_UNIT);
  ASSERT_NE(nullptr, panel) << "the page has no quote panel";
  const RECT r = panel->rect;
  Click(page, QPoint((r.left + r.right) / 2, r.top + 40));
  ASSERT_NO_FATAL_FAILURE(OpenWindowOf600000());
  ASSERT_NO_FATAL_FAILURE(EscapeBackTo(page));
  EXPECT_EQ("600000", ActiveCode());
}

// The right-button menus: the grid row's and the intraday chart's 所属板块
// are enabled and open the window, and so does the main window's command
// that the quote panel's menu sends.
TEST_F(RoadSblocksTest, TheMenusOfTheGridTheIntradayChartAndThePanelOpenIt) {
  ASSERT_NO_FATAL_FAILURE(GridOn600000());
  CHqgridUnit* unit = ActiveGrid()->Grid();
  const RECT g = unit->GetRect();
  const QPoint row(g.left + 200, g.top + unit->headerHeight + unit->rowHeight * (unit->curRow - unit->topRow) + unit->rowHeight / 2);
  auto fromMenu = [&](QWidget* w, QPoint p, const char* where) {
    SCOPED_TRACE(where);
    Menus().ChoosePath("所属板块");
    Click(w, p, Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return Window() && Window()->stock == StockNo("600000", 1); })) << "所属板块 showed nothing";
    EXPECT_TRUE(LastMenuEnabled("所属板块"));
    AwaitActive(Window());
    ASSERT_NO_FATAL_FAILURE(EscapeBackTo(w));
  };
  ASSERT_NO_FATAL_FAILURE(fromMenu(ActiveWidget(), row, "grid"));
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  QWidget* page = ActiveWidget();
  if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY && ActiveIntradayChart(); })) << "no intraday chart";
  const RECT z = ActiveIntradayChart()->rect;
  ASSERT_NO_FATAL_FAILURE(fromMenu(page, QPoint((z.left + z.right) / 2, (z.top + z.bottom) / 2), "intraday chart"));
  // The quote panel's own menu (in the layouts) sends its items to the main
  // window: the frame's 所属板块 takes the page's security.
  Then([this] { Frame()->SendMessage(WM_COMMAND, 559, 0); });
  ASSERT_TRUE(WaitFor([&] { return Window() && Window()->stock == StockNo("600000", 1); })) << "the frame's 所属板块 showed nothing";
  AwaitActive(Window());
  ASSERT_NO_FATAL_FAILURE(EscapeBackTo(page));
}

// The server's trend navigation under the edition's name (its pages in the grid).
// (The navigation's groups as an earlier update left them.)
class RoadSblocksPagesTest : public RoadSblocksTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.tendName = "tend_qv"; }
  void PrepareInstallation() override {
    RoadSblocksTest::PrepareInstallation();
    WriteFile("Z0002/tend_qv.cfg", SimGroupConfig());
  }
};

// The server's 涨幅排行 page lists the day's Shanghai leader first: its
// window names that page, and Enter shows it in the grid on its row.
TEST_F(RoadSblocksPagesTest, AServerPageThatListsTheSecurityIsALineThatOpensIt) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  // The first code of the first section of page 01, as the server sent it.
  const std::string page = ReadFile("Z0002/hq_cache/tend_qv01.dat");
  const std::size_t section = page.find("#$#");
  ASSERT_NE(std::string::npos, section) << "no page file came down";
  std::size_t line = page.find('\n', page.find('\n', section) + 1) + 1;   // past the name and the header
  const std::string code = page.substr(line, 6);
  ASSERT_NO_FATAL_FAILURE(OpenPageOf(code));
  Key(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return Window() && Window()->stock == StockNo(code.c_str(), 1); })) << "Ctrl+R showed nothing";
  AwaitActive(Window());
  int row = -1;
  for (int i = 0; i < (int)Window()->Lines().size(); ++i)
    if (row < 0 && Window()->Lines()[(std::size_t)i].page == 0) row = i;
  ASSERT_GE(row, 0) << "the window names no server page of " << code;
  const stock_block_line l = Window()->Lines()[(std::size_t)row];
  EXPECT_EQ("涨幅排行", l.kind);
  EXPECT_EQ("沪市涨幅", l.name);
  EXPECT_EQ(0, l.subPage);
  EXPECT_EQ(1, l.row);
  EXPECT_EQ(20, l.members);
  // The pages come after the sectors.
  const std::vector<stock_block_line>& all = Window()->Lines();
  const auto firstPage = std::find_if(all.begin(), all.end(), [](const stock_block_line& x) { return x.page >= 0; });
  EXPECT_TRUE(std::all_of(firstPage, all.end(), [](const stock_block_line& x) { return x.page >= 0; }));
  for (int i = 0; i < row; ++i) Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    CHqgridView* g = ActiveGrid();
    int type = 0, sector = 0;
    if (g) g->Grid()->GetDomain(&type, &sector);
    return !Window() && g && type == 100 && sector == 0 && ActiveCode() == code;
  })) << "Enter did not show 沪市涨幅 with " << code << " current";
}

TEST_F(RoadSblocksTest, AStockNumberWithoutASecurityShowsNothing) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  EXPECT_EQ(0, Frame()->SendMessage(UM_SHOW_STOCK_BLOCKS, (WPARAM)30000, 0));
  EXPECT_EQ(0, Frame()->SendMessage(UM_SHOW_STOCK_BLOCKS, (WPARAM)(std::intptr_t)-1, 0));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(nullptr, Window());
}

}  // namespace
