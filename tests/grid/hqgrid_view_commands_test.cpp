// The quote view's own commands: marks on the current security, the
// statistics rows and dialog 667, auto paging's question, printing with its
// pagination, and the grid's timers 4 and 5.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <string>
#include <vector>

#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/grid_stat_dlg.h"
#include "grid/hqgrid_view.h"
#include "grid/mark_text_dlg.h"
#include "controls/switch_ex.h"
#include "data/kbd_wizard.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "pages/page_services.h"
#include "platform/core/file_util.h"
#include "platform/core/menu.h"
#include "platform/core/msgbox.h"
#include "platform/gui/dialog.h"
#include "platform/gui/printing.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

// Whether the window has the timer (it is set again when it had).
bool HasTimer(HWND h, std::uintptr_t id) {
  // KillTimer's result is what tells whether the timer existed, so the probe has to remove it. It
  // comes back with an interval of 40000 whatever it had before, so a test can check presence
  // afterwards but not timing.
  if (!::KillTimer(h, id)) return false;
  ::SetTimer(h, id, 40000);
  return true;
}

// Each test gets its own market and one view showing list 6. The statistics settings and the page
// services are process-wide, so they are put back around every test. The view is declared after
// the market and is also reset first in TearDown, so it never outlives the data it shows.
class GridViewCommands : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  void SetUp() override {
    InstallQtDispatcher();
    for (int& s : g_GridStatRows) s = 0;
    g_GridStatWeighting = 0;
    view = std::make_unique<CHqgridView>();
    view->resize(900, 400);
    ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    grid().SwitchList(-1, 6, 0, 0, 0);
    view->UpdateWindow();
  }
  void TearDown() override {
    view.reset();
    for (int& s : g_GridStatRows) s = 0;
    g_GridStatWeighting = 0;
    // Tests install lambdas that capture their own locals by reference. Assigning a fresh
    // page_services drops them all before a later test could call one whose locals are gone.
    PageServices() = page_services{};
  }
  CHqgridUnit& grid() { return *view->Grid(); }
  // Goes from the grid's current row to a stock number and from there to the table's record, so it
  // follows curRow and is looked up anew on each call.
  security_record* Current() { return g_StockTable->GetStockByIndex(grid().GetCurStock()); }
  // Runs the view's update handler with a probe in place of a real menu item and returns the check
  // state. A result of -1 means the handler set neither a check nor a radio mark, which differs
  // from 0, explicitly unchecked. The enabled state goes to lastEnabled.
  int Checked(UINT id) {
    CCmdUI ui;
    struct probe : CCmdUI {
      int check = -1, enabled = -1;
      void SetCheck(int c) override { check = c; }
      void Enable(BOOL on) override { enabled = on ? 1 : 0; }
      void SetRadio(BOOL on) override { check = on ? 1 : 0; }
    } p;
    p.m_nID = id;
    EXPECT_EQ(view->OnUpdateCommand(&p), 1) << id;
    lastEnabled = p.enabled;
    return p.check;
  }
  // Overwritten by every Checked call, so read it right after the call it belongs to. It is -1
  // when the handler never called Enable.
  int lastEnabled = -1;
};

// 所属板块 (Ctrl+R) is greyed while nothing shows a security's sectors, and
// goes to that window once there is one.
TEST_F(GridViewCommands, TheSectorsOfTheRowAreGreyedWithoutTheirWindow) {
  grid().curRow = 1;
  Checked(559);
  EXPECT_EQ(lastEnabled, 0);
  std::vector<int> shown;
  // Installing the callback is all that changes between the two checks, so the greying hangs on
  // whether the service is set and not on the row.
  PageServices().showStockBlocks = [&](int s) { shown.push_back(s); };
  Checked(559);
  EXPECT_EQ(lastEnabled, 1);
  view->SendMessage(WM_COMMAND, 559, 0);
  EXPECT_EQ(shown, (std::vector<int>{grid().GetCurStock()}));
}

// The command ids run parallel to the mark values: 33751 is mark 0 (none), so 33753 gives 33753 -
// 33751 = 2.
TEST_F(GridViewCommands, MarkCommandsSetClearAndCheckTheMark) {
  grid().curRow = 1;
  view->SendMessage(WM_COMMAND, 33753, 0);   // 标记②
  EXPECT_EQ(Current()->mark, 2);
  EXPECT_EQ(Checked(33753), 1);
  EXPECT_EQ(Checked(33752), 0);
  view->SendMessage(WM_COMMAND, 33751, 0);   // 取消标记
  EXPECT_EQ(Current()->mark, 0);
  EXPECT_EQ(Checked(33753), 0);
}

// Two id ranges are tested against the shown list: 32845 + n for list type n, and 9201 + n for
// industry n, whose sector id is 500 + n. Sector 503 therefore answers to 9204.
TEST_F(GridViewCommands, ListCommandsCarryTheRadioMarkOfTheShownList) {
  EXPECT_EQ(Checked(32845 + 6), 1);   // 深沪Ａ股
  EXPECT_EQ(Checked(32845 + 0), 0);
  EXPECT_EQ(Checked(9201 + 3), 0);
  grid().SwitchList(503, -1, 0, 0, 0);   // industry 3
  // A sector list has type -1, which matches no id of the 32845 range. That is why the mark must
  // leave 32845 + 6 below.
  ASSERT_EQ(grid().listType, -1);
  EXPECT_EQ(Checked(9201 + 3), 1);
  EXPECT_EQ(Checked(32845 + 6), 0);
}

TEST_F(GridViewCommands, MarkTextIsStoredOnOkOnly) {
  grid().curRow = 0;
  {
    // The hook handles the dialog while SendMessage is still running, so the results can be
    // checked as soon as it returns. The enclosing block removes this hook before the next one is
    // installed.
    CModalDialogHook hook([](CDialog& d) {
      static_cast<CMarkTextDlg&>(d).Edit().SetText("看好\r\n第二行");
      d.EndDialog(IDCANCEL);
    });
    view->SendMessage(WM_COMMAND, 33758, 0);
    // Proves that the dialog really opened. Without it, the unchanged mark below would also be
    // found if the command did nothing.
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_EQ(Current()->mark, 0);
  {
    CModalDialogHook hook([](CDialog& d) {
      static_cast<CMarkTextDlg&>(d).Edit().SetText("看好");
      static_cast<CMarkTextDlg&>(d).OnOK();
    });
    view->SendMessage(WM_COMMAND, 33758, 0);
  }
  // Saving a text also sets the mark itself: 33758 - 33751 = 7, in line with the other mark
  // commands.
  EXPECT_EQ(Current()->mark, 7);
  std::string text;
  ASSERT_EQ(GetStockMarkText(&text, Current(), 0), 1);
  EXPECT_EQ(text, "看好");
  view->SendMessage(WM_COMMAND, 33751, 0);
}

// Command 33746 toggles entry 2 of g_GridStatRows, and switching it on also asks the service for
// fresh quotes. Command 33749 opens the weighting dialog, which starts from g_GridStatWeighting
// and writes it back on OK.
TEST_F(GridViewCommands, StatisticsRowsAndTheirWeightingDialog) {
  int refreshed = 0;
  PageServices().refreshAllQuotesIfStale = [&](int age) {
    EXPECT_EQ(age, 120);
    return ++refreshed;
  };
  view->SendMessage(WM_COMMAND, 33746, 0);   // 最大值
  EXPECT_EQ(g_GridStatRows[2], 1);
  EXPECT_EQ(Checked(33746), 1);
  EXPECT_EQ(refreshed, 1);
  view->SendMessage(WM_COMMAND, 33746, 0);
  EXPECT_EQ(g_GridStatRows[2], 0);
  EXPECT_EQ(refreshed, 1);   // taking a row away asks for nothing
  {
    // SetUp left the weighting at 0, which the dialog shows as IDC_EQUAL. Choosing IDC_TOTAL and
    // confirming stores 2.
    CModalDialogHook hook([](CDialog& d) {
      EXPECT_EQ(d.IsDlgButtonChecked(CGridStatDlg::IDC_EQUAL), 1u);
      d.CheckRadioButton(CGridStatDlg::IDC_EQUAL, CGridStatDlg::IDC_TOTAL, CGridStatDlg::IDC_TOTAL);
      d.OnOK();
    });
    view->SendMessage(WM_COMMAND, 33749, 0);
  }
  EXPECT_EQ(g_GridStatWeighting, 2);
  {
    // The second opening must show the stored 2 as IDC_TOTAL. A different button is then chosen
    // before cancelling, so a dialog that saved on cancel would change the value and be caught.
    CModalDialogHook hook([](CDialog& d) {
      EXPECT_EQ(d.IsDlgButtonChecked(CGridStatDlg::IDC_TOTAL), 1u);
      d.CheckRadioButton(CGridStatDlg::IDC_EQUAL, CGridStatDlg::IDC_TOTAL, CGridStatDlg::IDC_FLOAT);
      d.OnCancel();
    });
    view->SendMessage(WM_COMMAND, 33749, 0);
  }
  EXPECT_EQ(g_GridStatWeighting, 2);
}

// The '-' key and command 115 work the same switch. The lambda reads answer by reference, so one
// callback first refuses and later agrees. The count goes 1, 2 and then stays at 2, because
// switching off skips the question.
TEST_F(GridViewCommands, AutoPagingAsksBeforeItStarts) {
  int asked = 0, answer = 0;
  PageServices().confirmAutoPage = [&] {
    ++asked;
    return answer;
  };
  view->SendMessage(WM_CHAR, '-', 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(grid().m_AutoPage, 0);
  answer = 1;
  view->SendMessage(WM_COMMAND, 115, 0);
  EXPECT_EQ(grid().m_AutoPage, 1);
  EXPECT_EQ(Checked(115), 1);
  view->SendMessage(WM_CHAR, '-', 0);   // switching off asks nothing
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(grid().m_AutoPage, 0);
}

TEST(GridPrintLayout, PagesAlwaysAdvance) {
  struct row {
    int fixed;
    std::vector<int> widths;
    int pageWidth;
    std::vector<int> counts;
  };
  // Columns share what the fixed part leaves over. With 100 fixed on a page of 200, two columns of
  // 50 fill the remaining 100 exactly; at 199 only 99 is left and each column needs its own page.
  // Without scrolling columns there is still one page, holding 0 of them, so the rows get printed.
  const row table[] = {
      {100, {50, 50, 50, 50}, 200, {2, 2}},       // a column ending at the edge stays on the page
      {100, {50, 50, 50, 50}, 199, {1, 1, 1, 1}},
      {100, {300, 50}, 200, {1, 1}},              // wider than the page: a page of its own
      {250, {50, 50}, 200, {1, 1}},               // fixed columns wider than the page
      {100, {}, 200, {0}},
  };
  for (const row& r : table) {
    // Ten rows fit within the (500 - 20 - 40) / 20 = 22 rows of a page, so the total here equals
    // the number of column pages alone.
    const grid_print_layout l = MakeGridPrintLayout(r.fixed, r.widths, r.pageWidth, 10, 500, 20, 40, 20);
    EXPECT_EQ(l.pageCount, r.counts) << r.pageWidth;
    EXPECT_EQ(l.rowsPerPage, 22);
    EXPECT_EQ(l.pages, (int)r.counts.size());
  }
  // Rows: (height - margin - first data row) / row height, at least one.
  EXPECT_EQ(MakeGridPrintLayout(0, {10}, 100, 45, 500, 20, 40, 20).pages, 3);   // 22 + 22 + 1
  // Here (30 - 20 - 40) is negative, so the minimum of one row applies and 5 rows take 5 pages.
  const grid_print_layout tiny = MakeGridPrintLayout(0, {10}, 100, 5, 30, 20, 40, 20);
  EXPECT_EQ(tiny.rowsPerPage, 1);
  EXPECT_EQ(tiny.pages, 5);
  // A row height of 0 must not be used as a divisor; it too falls back to one row per page.
  EXPECT_EQ(MakeGridPrintLayout(0, {10}, 100, 5, 500, 20, 40, 0).rowsPerPage, 1);
}

TEST_F(GridViewCommands, PrintedPagesShowTheGridAndNothingBeyondTheCount) {
  const SIZE page{800, 600};
  const grid_print_layout l = grid().PreparePrint(page);
  ASSERT_GE(l.pages, 1);
  // The page is filled with a colour that serves as a marker: where it is still found nothing was
  // drawn, and where it is gone the grid painted.
  kvtest::MemDC mem(page.cx, page.cy, RGB(1, 2, 3));
  CDC& dc = mem.dc;
  // Page numbers start at 1, so l.pages is the last valid one. The number after it returns 0 and
  // must leave the page untouched.
  EXPECT_EQ(grid().PrintPage(&dc, page, l.pages + 1), 0);
  EXPECT_EQ(dc.GetPixel(100, 100), RGB(1, 2, 3));
  // Printing page 1 uses the live grid, so its scroll position and current row are noted here and
  // must be the same afterwards.
  const int top = grid().topRow, first = grid().firstColumn, cur = grid().curRow;
  EXPECT_EQ(grid().PrintPage(&dc, page, 1), 1);
  // The header band lies below the top margin, drawn over the page.
  EXPECT_NE(dc.GetPixel(grid().numberColumnWidth + 5, grid().rowHeight + 2), RGB(1, 2, 3));
  EXPECT_EQ(grid().topRow, top);
  EXPECT_EQ(grid().firstColumn, first);
  EXPECT_EQ(grid().curRow, cur);
}

TEST_F(GridViewCommands, PrintingToAFileWritesEveryPage) {
  const std::string path = market.Dir().Dir() + "/grid.pdf";
  CPrintJob job;
  ASSERT_TRUE(job.StartPdf(path, "行情报价", true, 72));
  const int pages = view->PrintPages(&job);
  EXPECT_GE(pages, 1);
  EXPECT_EQ(job.GetPageCount(), pages);
  // The document has to be ended before the file is read back, since a PDF is complete only then.
  ASSERT_TRUE(job.EndDoc());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the PDF signature as a prefix.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
}

TEST_F(GridViewCommands, TimersFourAndFiveFollowTheColumnKind) {
  grid().m_ColumnKind = 11;
  grid().ArmTimers();
  EXPECT_TRUE(HasTimer(view->GetSafeHwnd(), 4));
  EXPECT_FALSE(HasTimer(view->GetSafeHwnd(), 5));
  grid().m_ColumnKind = 9;
  // HasTimer set timer 4 again when it probed it above, so finding it gone now shows that
  // ArmTimers stops the timer of the previous kind as well as starting the new one.
  grid().ArmTimers();
  EXPECT_FALSE(HasTimer(view->GetSafeHwnd(), 4));
  EXPECT_TRUE(HasTimer(view->GetSafeHwnd(), 5));
  grid().m_ColumnKind = 1;
  grid().ArmTimers();
  EXPECT_FALSE(HasTimer(view->GetSafeHwnd(), 4));
  EXPECT_FALSE(HasTimer(view->GetSafeHwnd(), 5));
}

TEST_F(GridViewCommands, HSharesWaitWhileTheDownloadRuns) {
  grid().m_AhMode = 1;
  PageServices().isDownloading = [] { return 1; };
  EXPECT_EQ(grid().RequestHShares(1), 0);
  // With no callback set the download counts as not running, so the next request gets past the
  // wait.
  PageServices().isDownloading = nullptr;
  // No extended market: no H shares behind the rows.
  grid().RequestHShares(1);
  EXPECT_EQ(grid().m_HShareCount, 0);
  grid().m_AhMode = 0;
}

}  // namespace

namespace {

TEST_F(GridViewCommands, PictureExportSavesOrSaysWhy) {
  std::vector<std::string> texts;
  // The message box and export callbacks capture nothing, so they reach the test's data through
  // statics.
  static std::vector<std::string>* seen;
  seen = &texts;
  SetMessageBoxBackend([](const std::string& text, const std::string&, UINT) {
    seen->push_back(text);
    // The success text asks whether to open the file; answering with cancel keeps the test from
    // launching a viewer.
    return IDCANCEL;
  });
  static std::string target;
  target = market.Dir().Dir() + "/grid.bmp";
  PageServices().runExportDialog = [](const std::string&, int* kind, std::string* path) {
    *kind = 2;
    *path = target;
    return IDOK;
  };
  view->SendMessage(WM_COMMAND, 33233, 0);
  QImage saved(QString::fromStdString(target));
  ASSERT_FALSE(saved.isNull());
  // The picture is as wide as the view, which SetUp made 900.
  EXPECT_EQ(saved.width(), 900);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "导出成功,是否打开此文件?");
  // A folder that does not exist: the failure is told, not a success.
  target = market.Dir().Dir() + "/missing/grid.bmp";
  view->SendMessage(WM_COMMAND, 33233, 0);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "文件创建错误!");
  SetMessageBoxBackend(nullptr);
}

}  // namespace

namespace {

TEST(GridViewTopTabs, PremiumQuotesShowTheModeTabsAboveTheGrid) {
  kvtest::SampleMarket market;
  InstallQtDispatcher();
  {
    CHqgridView plain;
    plain.resize(900, 400);
    ASSERT_TRUE(plain.Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    EXPECT_FALSE(plain.TopBarShown());
    EXPECT_EQ(plain.TopBar()->GetItemCount(), 1);
  }
  const int granted = g_ServerL2Granted, sh = g_L2PermSh;
  // The permissions are set before the second view is created, because its tabs are expected right
  // after Create. The first view, made without them, has one tab and hides the bar.
  g_ServerL2Granted = 1;
  g_L2PermSh = 1;
  {
    CHqgridView view;
    view.resize(900, 400);
    ASSERT_TRUE(view.Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
    ASSERT_TRUE(view.TopBarShown());
    CSwitchEx* bar = view.TopBar();
    ASSERT_EQ(bar->GetItemCount(), 4);
    EXPECT_EQ(bar->GetItemText(0), "行情报价");
    EXPECT_EQ(bar->GetItemText(3), "多空阵线");
    EXPECT_EQ(bar->GetCurSel(), 0);
    view.SendMessage(WM_SIZE, 0, MAKELPARAM(900, 400));
    // The grid starts below the bar.
    view.Grid()->SwitchList(-1, 6, 0, 0, 0);
    view.UpdateWindow();
    EXPECT_EQ(view.Grid()->rect.top, 19);
    // The mode travels in wParam and picks the tab with the same index.
    view.SendMessage(UM_GRID_MODE_CHANGED, 2, 0);
    EXPECT_EQ(bar->GetCurSel(), 2);
    // Hong Kong only: no bar.
    g_KbdOnlyHk = 1;
    // Changing the flag alone is not enough: this message makes the view look at it again, hide
    // the bar and move the grid back up from 19 to 0.
    view.SendMessage(2132, 0, 0);
    EXPECT_FALSE(view.TopBarShown());
    EXPECT_EQ(view.Grid()->rect.top, 0);
    g_KbdOnlyHk = 0;
  }
  g_ServerL2Granted = granted;
  g_L2PermSh = sh;
}

}  // namespace

namespace {

TEST_F(GridViewCommands, PageCommandsAndTheDownloadPause) {
  grid().SwitchList(-1, 6, 0, 0, 0);
  // A height of 120 leaves room for fewer rows than the list has. Otherwise paging could not move
  // topRow, which the two assertions below guard against.
  view->resize(900, 120);
  view->SendMessage(WM_SIZE, 0, MAKELPARAM(900, 120));
  view->UpdateWindow();
  ASSERT_GT(grid().rowCount, grid().visibleRows);
  ASSERT_GT(grid().visibleRows, 0);
  view->SendMessage(WM_COMMAND, 6002, 0);   // 向后翻页
  const int paged = grid().topRow;
  EXPECT_GT(paged, 0);
  view->SendMessage(WM_COMMAND, 6001, 0);   // 向前翻页
  EXPECT_EQ(grid().topRow, 0);
  // Auto paging stands still while the after-hours download runs.
  grid().m_AutoPage = 1;
  PageServices().isDownloading = [] { return 1; };
  // Timer 2 is delivered by hand, so the test waits for no real interval and decides exactly when
  // a paging step is due.
  view->SendMessage(WM_TIMER, 2, 0);
  EXPECT_EQ(grid().topRow, 0);
  PageServices().isDownloading = nullptr;
  view->SendMessage(WM_TIMER, 2, 0);
  EXPECT_GT(grid().topRow, 0);
  grid().m_AutoPage = 0;
}

// An extended-market list (a Hong Kong sector here) opened while the
// extended link is down: the link is opened first, or the user told that the
// quote server must be connected; a link opened just now starts the grid's
// lists afresh.
TEST_F(GridViewCommands, ExtendedListsConnectTheExtendedLinkFirst) {
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  std::vector<int> connects;
  int answer = 1;
  PageServices().connectDsMarket = [&](int mode) {
    connects.push_back(mode);
    return answer;
  };
  const int keepOnline = g_Online, keepDs = g_DsConnected, keepStop = g_DsAutoStopTicks;
  g_DsAutoStopTicks = 0;
  const struct {
    int online, connected, answer;
    std::vector<int> connects;
    bool opened;
    const char* box;
  } cases[] = {
      {0, 0, 1, {}, false, "请先连接到行情主站!"},   // neither link: told, nothing opened
      {1, 0, 0, {0}, false, nullptr},                   // the link could not be opened
      {1, 0, 1, {0}, true, nullptr},                    // opened, then the list
      {1, 1, 1, {}, true, nullptr},                     // already up
  };
  for (const auto& c : cases) {
    // Every case starts from list 6, so sector 1000 can be showing afterwards only if command
    // 30001 opened it.
    grid().SwitchList(-1, 6, 0, 0, 0);
    boxes.clear();
    connects.clear();
    g_Online = c.online;
    g_DsConnected = c.connected;
    answer = c.answer;
    view->SendMessage(WM_COMMAND, 30001, 0);
    EXPECT_EQ(connects, c.connects) << c.online << c.connected << c.answer;
    EXPECT_EQ(grid().sectorId == 1000, c.opened) << c.online << c.connected << c.answer;
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  // Opened on demand (DSAutoStopMinute): connected without asking.
  g_DsAutoStopTicks = 180;
  // The link is down again while g_Online and answer are still 1 from the last case. With
  // auto-stop ticks set the service is called with mode 1, where the table cases expect mode 0.
  g_DsConnected = 0;
  connects.clear();
  grid().SwitchList(-1, 6, 0, 0, 0);
  view->SendMessage(WM_COMMAND, 30001, 0);
  EXPECT_EQ(connects, std::vector<int>{1});
  EXPECT_EQ(grid().sectorId, 1000);
  g_Online = keepOnline;
  g_DsConnected = keepDs;
  g_DsAutoStopTicks = keepStop;
  SetMessageBoxBackend(nullptr);
}

}  // namespace
