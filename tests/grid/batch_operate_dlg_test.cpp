// The batch operations dialog over a fixture market and real sector files:
// captions and the remove button's rules, adding the ticked securities
// through the choose-sector dialog, removing with one question, the marks,
// and the quote grid's 7010 opening it and reloading after a removal.
#include "grid/batch_operate_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/records.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "grid/mark_text_dlg.h"
#include "platform/core/msgbox.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "res/menus.h"
#include "tests/support/sample_market.h"

namespace {

// Runs the batch dialog on four securities of a sample market that are also written to list 0, so
// removals can be read back from the real sector file. A message box backend records every text
// and replies with the current answer, while hooks act inside each modal dialog as it opens. The
// tests tick rows, send button or mark commands, then compare the recorded messages, the lists and
// the stock records. The last test reaches the same dialog from the quote grid.
class BatchOperate : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    // The backend captures the fixture and reads the answer at the moment of each call, so a test
    // can change the reply between two clicks. TearDown has to uninstall it before the fixture
    // goes away.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return answer;
    });
    g_UserBlockCount = 0;
    g_LastBlockChoice = 0;
    g_BlockListsChanged = 0;
    for (const char* code : {"000001", "000568", "600000", "600839"}) {
      // The leading digit picks the market: 600000 is looked up in market 1, 000568 in market 0.
      const int n = market.Number(code, code[0] == '6' ? 1 : 0);
      ASSERT_GE(n, 0) << code;
      four.push_back((std::int16_t)n);
    }
    ASSERT_EQ(1, WriteBlockFile(0, four.data(), (int)four.size()));
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_UserBlockCount = 0;
    g_LastBlockChoice = 0;
    g_BlockListsChanged = 0;
  }
  std::vector<std::int16_t> List(int listNumber) {
    // The buffer has room for the longest list; only the first n entries read from the file are
    // returned.
    std::vector<std::int16_t> out(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, out.data());
    return std::vector<std::int16_t>(out.begin(), out.begin() + n);
  }
  static void Click(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Takes a position in the fixture's four securities, not a stock number: Rec(2) is 600000.
  security_record* Rec(int i) { return market.Table()->GetStockByIndex(four[(std::size_t)i]); }

  kvtest::SampleMarket market;
  std::vector<std::int16_t> four;
  std::vector<std::string> shown;
  int answer = IDOK;
};

TEST_F(BatchOperate, CaptionsRowsAndTheRemoveButton) {
  struct open_case {
    int mode, allOfReport, noRemove, listType, sectorId;
    const char* caption;
    bool removeEnabled, removeShown, ticked;
  };
  // The first two rows and the last allow removal; the others block it through the flag, the list
  // type or the sector number. Only the last, with mode 1, opens with the rows ticked and the
  // remove button hidden, though still enabled.
  const open_case cases[] = {
      {0, 0, 0, 15, -1, "批量操作本屏股票[4只]", true, true, false},
      {0, 1, 0, -1, -2, "批量操作本报表中的所有股票[4只]", true, true, false},
      {0, 0, 1, 15, -1, "批量操作本屏股票[4只]", false, true, false},
      {0, 0, 0, 6, -1, "批量操作本屏股票[4只]", false, true, false},   // a market class
      {0, 0, 0, -1, 500, "批量操作本屏股票[4只]", false, true, false},  // an industry
      {1, 0, 0, 15, -1, "从剪贴板监控到4只股票信息", true, false, true},
  };
  for (const open_case& c : cases) {
    CBatchOperateDlg dlg;
    dlg.mode = c.mode;
    dlg.allOfReport = c.allOfReport;
    dlg.noRemove = c.noRemove;
    dlg.listType = c.listType;
    dlg.sectorId = c.sectorId;
    dlg.stocks = four;
    CModalDialogHook hook([&](CDialog& d) {
      auto& b = static_cast<CBatchOperateDlg&>(d);
      EXPECT_EQ(c.caption, d.GetWindowText());
      EXPECT_EQ(c.removeEnabled, (bool)b.RemoveButton().IsWindowEnabled()) << c.caption << c.listType;
      EXPECT_EQ(c.removeShown, !b.RemoveButton().isHidden());
      ASSERT_EQ(4, b.List().GetItemCount());
      EXPECT_EQ("600000", b.List().GetItemText(2, 0));
      EXPECT_EQ("浦发银行", b.List().GetItemText(2, 1));
      EXPECT_EQ(c.ticked, (bool)b.List().GetCheck(3));
      EXPECT_EQ("股票代码", b.List().GetColumnText(0));
      // Closes the dialog directly, so no button handler runs and the next case starts from the
      // same list.
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
}

TEST_F(BatchOperate, AddsTheTickedOnesThroughTheSectorChooser) {
  CBatchOperateDlg dlg;
  dlg.stocks = four;
  int chooser = 0;
  CModalDialogHook hook([&](CDialog& d) {
    // The hook also runs for the chooser that opens on top of the batch dialog, so the template id
    // tells which of the two it was given.
    if (d.GetTemplateId() == CSelectBlockDlg::IDD) {
      auto& s = static_cast<CSelectBlockDlg&>(d);
      ++chooser;
      EXPECT_EQ("加入到自选股/板块", d.GetWindowText());
      s.SelectRow(1);   // the condition stocks
      d.SendMessage(WM_COMMAND, IDOK, 0);
      return;
    }
    auto& b = static_cast<CBatchOperateDlg&>(d);
    Click(d, CBatchOperateDlg::IDC_ADD);   // nothing ticked
    EXPECT_EQ(0, chooser);
    // Row 3 is ticked before row 1, so the order found in the list later cannot come from the
    // order of ticking.
    b.List().SetCheck(3);
    b.List().SetCheck(1);
    // Accepting the chooser ends the batch dialog as well, which is why DoModal returns IDOK
    // without a further click.
    Click(d, CBatchOperateDlg::IDC_ADD);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("请在左边勾选需要加入板块的证券.", shown[0]);
  EXPECT_EQ(1, chooser);
  EXPECT_EQ((std::vector<std::int16_t>{four[1], four[3]}), List(1));   // in row order
  EXPECT_EQ(1, g_BlockListsChanged);
  // The flag reports removals from the list shown; adding to another list leaves it at 0.
  EXPECT_EQ(0, dlg.changed);
}

TEST_F(BatchOperate, RemovesTheTickedOnesAfterOneQuestion) {
  CBatchOperateDlg dlg;
  dlg.stocks = four;
  dlg.noRemove = 0;
  dlg.listType = 15;
  CModalDialogHook hook([&](CDialog& d) {
    auto& b = static_cast<CBatchOperateDlg&>(d);
    Click(d, CBatchOperateDlg::IDC_REMOVE);   // nothing ticked: nothing asked
    EXPECT_TRUE(shown.empty());
    Click(d, CBatchOperateDlg::IDC_ALL);
    // Leaves rows 0, 1 and 3 ticked, so only four[2] should survive the removal.
    b.List().SetCheck(2, FALSE);
    // Refusing the question keeps the dialog open and the file whole, so the same ticks serve for
    // the second attempt.
    answer = IDCANCEL;
    Click(d, CBatchOperateDlg::IDC_REMOVE);
    EXPECT_EQ(4u, List(0).size());
    answer = IDOK;
    Click(d, CBatchOperateDlg::IDC_REMOVE);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  ASSERT_EQ(2u, shown.size());   // once per click, not once per security
  EXPECT_EQ("你确定从当前板块中删除这些股票吗?", shown[1]);
  EXPECT_EQ(1, dlg.changed);
  EXPECT_EQ((std::vector<std::int16_t>{four[2]}), List(0));
}

TEST_F(BatchOperate, MarksTheTickedOnes) {
  CBatchOperateDlg dlg;
  dlg.stocks = four;
  int textDialogs = 0;
  CModalDialogHook hook([&](CDialog& d) {
    // The text mark opens its own modal dialog inside the batch dialog's loop, and the hook sees
    // both.
    if (auto* t = dynamic_cast<CMarkTextDlg*>(&d)) {
      ++textDialogs;
      t->Edit().SetText("备注" + std::to_string(textDialogs));
      d.SendMessage(WM_COMMAND, IDOK, 0);
      return;
    }
    auto& b = static_cast<CBatchOperateDlg&>(d);
    // The mark is the command's distance from 33751: 33753 sets 2, 33758 sets 7, and 33751 itself
    // clears to 0. With no row ticked, setting and clearing each show their own message.
    b.OnMarkCommand(33753);   // nothing ticked
    b.OnMarkCommand(33751);
    b.List().SetCheck(0);
    b.List().SetCheck(2);
    b.OnMarkCommand(33753);   // mark ②
    EXPECT_EQ(2, Rec(0)->mark);
    EXPECT_EQ(0, Rec(1)->mark);
    EXPECT_EQ(2, Rec(2)->mark);
    b.OnMarkCommand(33758);   // the text mark: its dialog once per security
    EXPECT_EQ(2, textDialogs);
    EXPECT_EQ(7, Rec(2)->mark);
    // With row 2 unticked, the clearing command reaches row 0 alone and row 2 keeps its text mark.
    b.List().SetCheck(2, FALSE);
    b.OnMarkCommand(33751);
    EXPECT_EQ(0, Rec(0)->mark);
    EXPECT_EQ(7, Rec(2)->mark);
    Click(d, IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("请在左边勾选需要标记的证券.", shown[0]);
  EXPECT_EQ("请在左边勾选需要取消标记的证券.", shown[1]);
  std::string text;
  ASSERT_EQ(1, GetStockMarkText(&text, Rec(2), 0));
  // Rows are handled from the top, so row 2 got the second text dialog and its text.
  EXPECT_EQ("备注2", text);
}

TEST_F(BatchOperate, QuoteGridOpensItAndReloadsAfterARemoval) {
  InstallQtMenuTracker();
  RegisterProgramMenus();
  auto view = std::make_unique<CHqgridView>();
  view->resize(900, 400);
  ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
  CHqgridUnit& grid = *view->Grid();
  // List type 15 shows the four securities of list 0, and the dialog opened from it allows
  // removal.
  grid.SwitchList(-1, 15, 0, 0, 0);
  ASSERT_EQ(4, grid.rowCount);
  answer = IDYES;   // all rows of the report, then OK to the removal
  int opened = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& b = static_cast<CBatchOperateDlg&>(d);
    ++opened;
    EXPECT_EQ("批量操作本报表中的所有股票[4只]", d.GetWindowText());
    EXPECT_TRUE(b.RemoveButton().IsWindowEnabled());
    b.List().SetCheck(0);
    // The first question has been answered by now; the removal question needs IDOK instead of
    // IDYES.
    answer = IDOK;
    Click(d, CBatchOperateDlg::IDC_REMOVE);
  });
  // The call returns only after the dialog has closed and the grid has reloaded, so the row count
  // can be checked at once: 4 less the one removed is 3.
  view->SendMessage(WM_COMMAND, 7010, 0);
  EXPECT_EQ(1, opened);
  EXPECT_EQ(3, grid.rowCount);
  EXPECT_EQ(3u, List(0).size());
  view.reset();
}

}  // namespace
