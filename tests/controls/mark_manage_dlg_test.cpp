// The marked securities: the list by code with the symbols and the text
// mark's note, clearing some (mark.dat written at once) and the window: its
// lines, Delete and 取消标记 on the selection, 全部取消 after asking, a
// double click or Enter choosing a security, Esc choosing none.
#include "controls/mark_manage_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// Checks the marks of securities at two levels: the functions that list and clear them, and the
// window built on these. SetUp marks three of four sample securities, two with symbols and one
// with a text, and leaves 000568 unmarked. Tests then compare three views of the same state: the
// record in g_StockTable, the entry in mark.dat and the lines of the window. Window tests act from
// a CModalDialogHook while DoModal runs, by sending the messages that the controls would send.
class MarkManage : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    pf = market.Number("600000", 1);
    gs = market.Number("601398", 1);
    pa = market.Number("000001", 0);
    lz = market.Number("000568", 0);
    ASSERT_EQ(1, SetStockMark(Rec(gs), 1));
    ASSERT_EQ(1, SetStockMark(Rec(pf), 3));
    ASSERT_EQ(1, SetStockMarkText(Rec(pa), "年报后\r\n再看"));
    // The reply is read from answer when the box is shown, so a test can change it between two
    // questions.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      asked.push_back(text);
      return answer;
    });
  }
  void TearDown() override { SetMessageBoxBackend(nullptr); }

  security_record* Rec(int n) const { return g_StockTable->GetStockByIndex(n); }
  // Reads the mark from the file and not from the record, to show that a change was written at
  // once. The key is the market as two digits and then the code: 600000 in Shanghai is 01600000,
  // 000001 in Shenzhen is 00000001.
  std::string Stored(int n) const {
    const security_record* s = Rec(n);
    const std::string key = (s->market ? "01" : "00") + std::string(FieldText(s->code, sizeof s->code));
    return ProfileGetString("MARK", key.c_str(), "", market.Dir().Dir() + "/mark.dat");
  }
  static std::vector<std::string> Codes(const std::vector<stock_mark_line>& lines) {
    std::vector<std::string> out;
    for (const stock_mark_line& l : lines) out.push_back(l.code);
    return out;
  }
  // Joins the four columns with bars. An empty note leaves a bar at the end, as in 601398|工商银行|①|.
  static std::vector<std::string> Rows(CListCtrl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
      out.push_back(list.GetItemText(i, 0) + "|" + list.GetItemText(i, 1) + "|" + list.GetItemText(i, 2) + "|" +
                    list.GetItemText(i, 3));
    return out;
  }
  static void Notify(CMarkManageDlg& d, UINT code, int item, WORD key = 0) {
    NMITEMACTIVATE click{};
    NMLVKEYDOWN press{};
    // A key press comes with an NMLVKEYDOWN and a click with an NMITEMACTIVATE. Both are filled,
    // but only the header that fits the code is sent, because the receiver casts it back to the
    // whole structure. They may live on the stack since SendMessage returns only after the message
    // is handled.
    NMHDR* h = code == LVN_KEYDOWN ? &press.hdr : &click.hdr;
    h->idFrom = CMarkManageDlg::IDC_LIST;
    h->code = code;
    click.iItem = item;
    press.wVKey = key;
    d.SendMessage(WM_NOTIFY, CMarkManageDlg::IDC_LIST, (LPARAM)h);
  }
  static void Select(CListCtrl& list, std::vector<int> rows) {
    // Item -1 clears the whole selection first, so exactly the given rows end up selected. The
    // focus moves along and stays on the last of them.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (int r : rows) list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }

  kvtest::SampleMarket market;
  int pf = -1, gs = -1, pa = -1, lz = -1;
  std::vector<std::string> asked;
  int answer = IDYES;
};

TEST_F(MarkManage, EveryMarkedSecurityIsListedByCodeWithItsSymbolOrNote) {
  const std::vector<stock_mark_line> lines = ListStockMarks();
  // The marks were set in the order 601398, 600000, 000001, so this order comes from sorting by
  // code.
  ASSERT_EQ((std::vector<std::string>{"000001", "600000", "601398"}), Codes(lines));
  EXPECT_EQ(pa, lines[0].stock);
  EXPECT_EQ("平安银行", lines[0].name);
  // A text mark has kind 7 and the symbol T; the symbol marks show their number in a circle.
  EXPECT_EQ(7, lines[0].kind);
  EXPECT_EQ("T", lines[0].symbol);
  // The line break in the note becomes a single space, so the note fits on one line of the list.
  EXPECT_EQ("年报后 再看", lines[0].note);
  EXPECT_EQ("③", lines[1].symbol);
  EXPECT_EQ("", lines[1].note);
  EXPECT_EQ("①", lines[2].symbol);
  // A kind the file had beyond the menus' is still listed, as the views draw it.
  Rec(lz)->mark = 9;
  EXPECT_EQ((std::vector<std::string>{"000001", "000568", "600000", "601398"}), Codes(ListStockMarks()));
}

TEST_F(MarkManage, ClearingWritesEachMarkAtOnceAndSkipsWhatHasNone) {
  struct clear_case {
    std::vector<int> stocks;
    int cleared;
  };
  // Unknown numbers, an unmarked security and a repeated one count nothing.
  const std::vector<clear_case> cases = {{{pf, pf, -1, 30000, lz}, 1}, {{pf}, 0}, {{gs, pa}, 2}, {{}, 0}};
  // The cases run in order on the same marks: the second finds nothing to clear because the first
  // has already cleared 600000.
  for (const clear_case& c : cases) EXPECT_EQ(c.cleared, ClearStockMarks(c.stocks));
  for (int n : {pf, gs, pa}) {
    EXPECT_EQ(0, Rec(n)->mark) << n;
    // A cleared mark is stored as 0. The entry is not removed, or Stored would return its empty
    // default.
    EXPECT_EQ("0", Stored(n)) << n;
  }
  EXPECT_TRUE(ListStockMarks().empty());
}

TEST_F(MarkManage, TheWindowClearsTheSelectionAndAllAfterAsking) {
  int changes = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& dlg = static_cast<CMarkManageDlg&>(d);
    EXPECT_EQ("标记管理", dlg.GetWindowText());
    EXPECT_EQ("共有 3 个证券做了标记:", dlg.GetDlgItemText(CMarkManageDlg::IDC_COUNT));
    CListCtrl& list = dlg.List();
    EXPECT_EQ((std::vector<std::string>{"000001|平安银行|T|年报后 再看", "600000|浦发银行|③|", "601398|工商银行|①|"}),
              Rows(list));
    // The caller's security is selected first.
    EXPECT_EQ(1, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(1u, list.GetSelectedCount());
    // Delete on it: 浦发银行 loses its mark, the next line takes the selection.
    Notify(dlg, LVN_KEYDOWN, -1, VK_DELETE);
    EXPECT_EQ(0, Rec(pf)->mark);
    EXPECT_EQ("0", Stored(pf));
    EXPECT_EQ(1, changes);
    EXPECT_EQ((std::vector<std::string>{"000001|平安银行|T|年报后 再看", "601398|工商银行|①|"}), Rows(list));
    // Row 1 again, but now it is 601398, which moved up when 600000 went.
    EXPECT_EQ(1, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ("共有 2 个证券做了标记:", dlg.GetDlgItemText(CMarkManageDlg::IDC_COUNT));
    // 全部取消, answered no: nothing changes; yes: every mark goes.
    answer = IDNO;
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CMarkManageDlg::IDC_CLEAR_ALL, BN_CLICKED), 0);
    EXPECT_EQ((std::vector<std::string>{"确定要取消全部 2 个证券的标记吗?"}), asked);
    EXPECT_EQ(2, list.GetItemCount());
    EXPECT_EQ(1, changes);
    answer = IDYES;
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CMarkManageDlg::IDC_CLEAR_ALL, BN_CLICKED), 0);
    EXPECT_EQ(0, list.GetItemCount());
    // The callback runs once per action, not once per mark: clearing the last two securities
    // together adds one.
    EXPECT_EQ(2, changes);
    EXPECT_EQ("没有标记的证券", dlg.GetDlgItemText(CMarkManageDlg::IDC_COUNT));
    for (UINT id : {(UINT)CMarkManageDlg::IDC_OPEN, (UINT)CMarkManageDlg::IDC_CLEAR, (UINT)CMarkManageDlg::IDC_CLEAR_ALL})
      EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
    // With nothing listed, Enter and Delete do nothing and ask nothing.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    Notify(dlg, LVN_KEYDOWN, -1, VK_DELETE);
    EXPECT_EQ(2, changes);
    // The two questions are those answered no and yes above.
    EXPECT_EQ(2u, asked.size()) << "an empty list asked again";
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  CMarkManageDlg dlg;
  // The security to start on; in the order by code 600000 is row 1, which the hook finds selected.
  dlg.current = pf;
  dlg.onMarksChanged = [&] { ++changes; };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(1, hook.Count());
  EXPECT_EQ(-1, dlg.chosen);
  for (int n : {pf, gs, pa}) EXPECT_EQ("0", Stored(n)) << n;
}

TEST_F(MarkManage, ADoubleClickOrEnterChoosesTheLinesSecurity) {
  struct open_case {
    const char* how;
    int row;
    int chosen;
  };
  // A row of -1 stands for the case that selects two lines, rows 1 and 2, and presses Enter. The
  // focus is then on row 2, yet the expected choice is 600000 in row 1.
  for (const open_case& c : {open_case{"double click", 2, gs}, open_case{"enter", 0, pa}, open_case{"two selected", -1, pf}}) {
    SCOPED_TRACE(c.how);
    CModalDialogHook hook([&](CDialog& d) {
      auto& dlg = static_cast<CMarkManageDlg&>(d);
      // No caller's security: the first line is selected.
      EXPECT_EQ(0, dlg.List().GetNextItem(-1, LVNI_SELECTED));
      // Only three lines exist, so row 5 names none; the dialog must stay open with nothing
      // chosen.
      Notify(dlg, NM_DBLCLK, 5);   // below the lines: nothing
      ASSERT_TRUE(dlg.isVisible());
      if (c.row < 0) Select(dlg.List(), {1, 2});   // Enter opens the first selected
      if (std::string(c.how) == "double click") Notify(dlg, NM_DBLCLK, c.row);
      else dlg.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CMarkManageDlg dlg;
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(c.chosen, dlg.chosen);
    EXPECT_EQ(3u, ListStockMarks().size()) << "opening changed a mark";
  }
}

TEST_F(MarkManage, TheClearButtonTakesEveryLineSelected) {
  CModalDialogHook hook([&](CDialog& d) {
    auto& dlg = static_cast<CMarkManageDlg&>(d);
    // Rows 0 and 2 are not adjacent, so removing the first shifts the second; both must still go
    // and the line between them must stay.
    Select(dlg.List(), {0, 2});
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CMarkManageDlg::IDC_CLEAR, BN_CLICKED), 0);
    EXPECT_EQ((std::vector<std::string>{"600000|浦发银行|③|"}), Rows(dlg.List()));
    EXPECT_EQ(0, dlg.List().GetNextItem(-1, LVNI_SELECTED));
    // Only clearing all the marks asks first; clearing a selection happens at once.
    EXPECT_TRUE(asked.empty()) << "clearing the selection asked";
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  CMarkManageDlg dlg;
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(0, Rec(pa)->mark);
  EXPECT_EQ(0, Rec(gs)->mark);
  // The unselected security keeps its kind, 3, in the record as well as in the list.
  EXPECT_EQ(3, Rec(pf)->mark);
}

}  // namespace
