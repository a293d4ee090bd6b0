// The lists of one security: the ticked rows of the lists that hold it, the
// removal from the ticked ones with the refresh of the active view, and the
// message for a security in none of them.
#include "controls/stock_user_blocks_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/controls/user_sectors_fixture.h"
#include "tests/support/sample_market.h"

namespace {

// Runs the dialog calls against list files that the fixture writes before each test, then judges
// them from outside: by the files read back, the message texts collected and g_BlockListsChanged.
// The dialogs are modal, so a CModalDialogHook must exist before the call; its callback plays the
// user by sending WM_COMMAND to the dialog. Setup and teardown both reset the change value,
// because it is a global shared between tests.
class StockUserBlocks : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    // The backend captures this fixture, so TearDown must unset it before the fixture is
    // destroyed. It answers IDOK at once, and no message waits for a user.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return IDOK;
    });
    g_BlockListsChanged = 0;
    kvtest::SetUserSectors({{"银行", "YH"}, {"地产", "DC"}, {"汽车", "QC"}});
    pf = (std::int16_t)market.Number("600000", 1);
    gs = (std::int16_t)market.Number("601398", 1);
    const std::int16_t both[] = {gs, pf};
    WriteBlockFile(0, both, 2);    // 自选股
    // List numbers run two ahead of the sector table: 银行 is entry 0 and list 2, 汽车 is entry 2 and
    // list 4. So pf is in lists 0, 2 and 4.
    WriteBlockFile(2, &pf, 1);     // 银行
    WriteBlockFile(3, &gs, 1);     // 地产
    WriteBlockFile(4, both, 2);    // 汽车
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_UserBlockCount = 0;
    g_BlockListsChanged = 0;
  }
  std::vector<std::int16_t> List(int listNumber) {
    std::vector<std::int16_t> out(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, out.data());
    return std::vector<std::int16_t>(out.begin(), out.begin() + n);
  }

  kvtest::SampleMarket market;
  std::vector<std::string> shown;
  std::int16_t pf = -1, gs = -1;
};

TEST_F(StockUserBlocks, ListsTheHoldingListsAndRemovesFromTheTickedOnes) {
  int seen = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& u = static_cast<CStockUserBlocksDlg&>(d);
    ++seen;
    EXPECT_EQ("该股票包括在下列自定义板块中", d.GetWindowText());
    // A failed ASSERT leaves only this lambda, not the test. The count of rows is asserted because
    // the lines below index rows 0 to 2.
    ASSERT_EQ(3, u.List().GetItemCount());
    EXPECT_EQ("ZXG", u.List().GetItemText(0, 0));
    EXPECT_EQ("自选股", u.List().GetItemText(0, 1));
    EXPECT_EQ("YH", u.List().GetItemText(1, 0));
    EXPECT_EQ("汽车", u.List().GetItemText(2, 1));
    EXPECT_EQ(4u, u.List().GetItemData(2));   // the list number
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(u.List().GetCheck(i));
    EXPECT_TRUE(u.RemoveButton().IsWindowEnabled());
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CStockUserBlocksDlg::IDC_NONE, BN_CLICKED), 0);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CStockUserBlocksDlg::IDC_REMOVE, BN_CLICKED), 0);   // none ticked
    EXPECT_EQ(0, g_BlockListsChanged);
    // Rows 0 and 2 stand for lists 0 and 4, so list 2 on the middle row must keep pf.
    u.List().SetCheck(0);
    u.List().SetCheck(2);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CStockUserBlocksDlg::IDC_REMOVE, BN_CLICKED), 0);
  });
  ShowStockBlocksDlg(pf, 1);
  EXPECT_EQ(1, seen);
  EXPECT_EQ(1, g_BlockListsChanged);
  EXPECT_EQ((std::vector<std::int16_t>{gs}), List(0));
  EXPECT_EQ((std::vector<std::int16_t>{pf}), List(2));   // not ticked: kept
  EXPECT_EQ((std::vector<std::int16_t>{gs}), List(4));
  EXPECT_TRUE(shown.empty());
}

TEST_F(StockUserBlocks, ASecurityInNoListIsToldAndNeverShown) {
  int seen = 0;
  CModalDialogHook hook([&](CDialog&) { ++seen; });
  ShowStockBlocksDlg(market.Number("000001", 0), 1);
  EXPECT_EQ(0, seen);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("该股票不属于任何自定义板块", shown[0]);
  ShowStockBlocksDlg(-1, 1);   // nothing for no security
  EXPECT_EQ(1u, shown.size());
}

TEST_F(StockUserBlocks, AddingOneSecurityFromTheCommand) {
  CModalDialogHook hook([&](CDialog& d) {
    static_cast<CSelectBlockDlg&>(d).SelectRow(3);   // 地产
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(IDOK, ShowSelectBlockDlg(market.Number("000001", 0), 1));
  EXPECT_EQ(1, g_BlockListsChanged);
  EXPECT_EQ((std::vector<std::int16_t>{gs, (std::int16_t)market.Number("000001", 0)}), List(3));
  // The hook still confirms any dialog with IDOK, so a result of 0 shows that -1 was turned away.
  EXPECT_EQ(0, ShowSelectBlockDlg(-1, 1));
}

}  // namespace
