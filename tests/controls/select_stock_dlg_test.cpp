// The security chooser: the filter by code, initials and name, the current
// security preselected, OK with the chosen stock number and double clicks.
#include "controls/select_stock_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/stock_table.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// The cases run the chooser against a sample market, first through the static Matches and then as
// a modal dialog. A CModalDialogHook has to be in place before DoModal: its callback receives the
// running dialog, changes the filter or the list and sends the command that ends it. What was
// chosen is read from the dialog object once DoModal has returned. SetUp installs the dispatcher
// before a case opens a dialog.
struct SelectStock : ::testing::Test {
  void SetUp() override { InstallQtDispatcher(); }
  kvtest::SampleMarket market;
};

TEST_F(SelectStock, FiltersByCodeInitialsAndName) {
  const int pf = market.Number("600000", 1), gs = market.Number("601398", 1);
  ASSERT_GE(pf, 0);
  auto has = [](const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); };
  const std::vector<int> by60 = CSelectStockDlg::Matches("60", 100);
  EXPECT_TRUE(has(by60, pf));
  EXPECT_TRUE(has(by60, gs));
  EXPECT_FALSE(has(by60, market.Number("999999", 1)));
  EXPECT_EQ(std::vector<int>{pf}, CSelectStockDlg::Matches("pfyh", 100));   // initials, any case
  const std::vector<int> banks = CSelectStockDlg::Matches("银行", 100);
  EXPECT_TRUE(has(banks, pf));
  EXPECT_TRUE(has(banks, gs));
  EXPECT_TRUE(CSelectStockDlg::Matches("XYZXYZ", 100).empty());
  // An empty filter excludes nothing, so the second argument alone decides the size: 2 entries
  // come back.
  EXPECT_EQ(2u, CSelectStockDlg::Matches("", 2).size());
}

TEST_F(SelectStock, OkHandsTheChosenSecurityBack) {
  const int gs = market.Number("601398", 1);
  CSelectStockDlg dlg;
  dlg.current = gs;
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CSelectStockDlg&>(d);
    // The item data of a row holds the stock number, so the check doesn't depend on where the
    // security stands in the list.
    EXPECT_EQ(gs, (int)s.List().GetItemData(s.List().GetCurSel()));   // preselected
    s.Filter().SetWindowText("600000");
    // The change notification is sent by hand, so the list is filtered again whether or not
    // setting the text raises it.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectStockDlg::IDC_FILTER, EN_CHANGE), 0);
    EXPECT_EQ(1, s.List().GetCount());
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(1, dlg.m_count);
  EXPECT_EQ(market.Number("600000", 1), dlg.FirstChosen());
  // Nothing matching: OK chooses nothing.
  CSelectStockDlg none;
  CModalDialogHook hook2([&](CDialog& d) {
    auto& s = static_cast<CSelectStockDlg&>(d);
    s.Filter().SetWindowText("nothing like it");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectStockDlg::IDC_FILTER, EN_CHANGE), 0);
    // The double click ends the dialog with IDOK even though the list is empty, so the caller must
    // look at FirstChosen, which is -1 here.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectStockDlg::IDC_LIST, LBN_DBLCLK), 0);
  });
  ASSERT_EQ(IDOK, none.DoModal());
  EXPECT_EQ(-1, none.FirstChosen());
}

// With several rows allowed, every selected row is handed back in list
// order; without, only the current one.
TEST_F(SelectStock, SeveralRowsWhenAllowed) {
  const int pf = market.Number("600000", 1), gs = market.Number("601398", 1);
  for (int multiple : {1, 0}) {
    CSelectStockDlg dlg;
    dlg.multiple = multiple;
    CModalDialogHook hook([&](CDialog& d) {
      auto& s = static_cast<CSelectStockDlg&>(d);
      // Drops the preselected row, so that only the rows picked below can count.
      s.List().SetCurSel(-1);
      for (int i = 0; i < s.List().GetCount(); ++i) {
        const int n = (int)s.List().GetItemData(i);
        if (n == pf || n == gs) s.List().SetSel(i, TRUE);
      }
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    if (multiple) {
      ASSERT_EQ(2, dlg.m_count);
      // List order is ascending stock number here, so the smaller number comes first whichever
      // exchange code it belongs to.
      EXPECT_EQ(std::min(pf, gs), dlg.m_stocks[0]);
      EXPECT_EQ(std::max(pf, gs), dlg.m_stocks[1]);
    } else {
      EXPECT_EQ(1, dlg.m_count);
    }
  }
}

}  // namespace
