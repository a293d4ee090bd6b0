// The sector calculation dialog: both groups chosen in the scope dialog's
// single-choice mode, union, difference and intersection of the Shanghai
// and Shenzhen A shares with a user sector, the message without a second
// group, saving into a list after the overwrite question, and opening a
// security from the result.
#include "controls/block_calc_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "controls/change_scope_dlg.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/block_list.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/msgbox.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

class BlockCalc : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    InstallSectorHooks();
    // The backend answers at once with the fixture's answer and keeps the text, so no box waits
    // for a user. It captures this, so TearDown has to remove it before the fixture goes away.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return answer;
    });
    g_UserBlockCount = 1;
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk("精选"));
    std::strncpy(e.short_name, "JX", 4);
    g_UserBlocks[0] = e;
    // The first three are A shares; 399001 is not. That one member is what makes union and
    // difference reach beyond the A share group. The order matters too, because results are
    // compared element by element.
    sector = {N("600839", 1), N("000001", 0), N("601398", 1), N("399001", 0)};
    // List 2 is the file behind the first user sector, which Choose(…, 5, 0) selects. List 0 holds
    // the favourites.
    WriteBlockFile(2, sector.data(), (int)sector.size());
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    CBlockCalcDlg::SetOpener(nullptr);
    g_UserBlockCount = 0;
  }
  std::int16_t N(const char* code, int market) { return (std::int16_t)market_.Number(code, market); }
  // Chooses a group through the scope dialog: the row of (kind, index).
  void Choose(int which, int kind, int index) {
    // The hook has to exist before the button message is sent, because the scope dialog opens and
    // finishes inside that SendMessage call.
    CModalDialogHook hook([&](CDialog& d) {
      auto& s = static_cast<CChangeScopeDlg&>(d);
      EXPECT_EQ(s.GetWindowText(), "选择分类或板块");
      // The rows must be filled before FindScopeRow can search them for the wanted kind and index.
      s.FillRows();
      scope_entry e{};
      e.kind = (std::int16_t)kind;
      e.index = (std::int16_t)index;
      s.List().SetItemState(FindScopeRow(s.Rows(), e), LVIS_SELECTED, LVIS_SELECTED);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(which ? CBlockCalcDlg::IDC_GROUP2 : CBlockCalcDlg::IDC_GROUP1, BN_CLICKED), 0);
  }
  std::vector<std::int16_t> Result() { return {dlg.Result(), dlg.Result() + dlg.ResultCount()}; }
  std::vector<std::int16_t> AShares() {
    std::vector<std::int16_t> a(6000);
    // The list type goes in the upper 16 bits, so type 6 is passed as 0x60000. It matches
    // Choose(0, 0, 6), so the expected values come from the same class of securities.
    a.resize((std::size_t)ListSecuritiesByClass(6u << 16, a.data(), 6000));   // list type 6
    return a;
  }
  std::vector<std::int16_t> List(int listNumber) {
    std::vector<std::int16_t> out(6000);
    // A negative result from reading is clamped to 0; cast to size_t unclamped it would ask for an
    // enormous vector.
    out.resize((std::size_t)std::max(ReadBlockFile(listNumber, out.data()), 0));
    return out;
  }
  // The operation is the row of the combo box: 0 is union, 1 difference and 2 intersection.
  void Calculate(int op) {
    dlg.Operation().SetCurSel(op);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CBlockCalcDlg::IDC_CALC, BN_CLICKED), 0);
  }

  // Declared before dlg, so the sample market is built first and is still there while the dialog
  // is destroyed.
  kvtest::SampleMarket market_;
  std::vector<std::int16_t> sector;
  std::vector<std::string> shown;
  int answer = IDOK;
  CBlockCalcDlg dlg;
};

TEST_F(BlockCalc, OpensWithNothingChosen) {
  EXPECT_EQ(dlg.GetWindowText(), "股票组合计算");
  EXPECT_EQ(dlg.Operation().GetCount(), 3);
  EXPECT_EQ(dlg.Operation().GetCurSel(), 0);
  EXPECT_EQ(dlg.Operation().GetLBText(1), "差集 (-)");
  EXPECT_EQ(dlg.GroupLabel(0).GetWindowText(), "请选择...");
  EXPECT_EQ(dlg.GroupLabel(1).GetTextColor(), (COLORREF)0xFF0000);
  EXPECT_EQ(dlg.Group(0).kind, -1);
  EXPECT_EQ(dlg.ResultLabel().GetWindowText(), "计算结果");
}

TEST_F(BlockCalc, UnionDifferenceAndIntersection) {
  Choose(0, 0, 6);   // 深沪Ａ股
  EXPECT_EQ(dlg.GroupLabel(0).GetWindowText(), "深沪Ａ股");
  // Only one group: the message, nothing computed.
  Calculate(0);
  EXPECT_EQ(shown, std::vector<std::string>{"请选择两个股票组合!"});
  EXPECT_EQ(dlg.ResultCount(), 0);
  Choose(1, 5, 0);   // the user sector
  EXPECT_EQ(dlg.GroupLabel(1).GetWindowText(), "精选");
  const std::vector<std::int16_t> a = AShares();
  ASSERT_GE(a.size(), 5u);
  const std::vector<std::int16_t> inSector = {sector[0], sector[1], sector[2]};
  auto without = [&](std::vector<std::int16_t> v) {
    std::erase_if(v, [&](std::int16_t s) { return std::find(inSector.begin(), inSector.end(), s) != inSector.end(); });
    return v;
  };
  // The first group keeps its order and members found just in the second are appended. The
  // difference works both ways: the three shared securities drop out and 399001 is added, which
  // gives a.size() - 2 entries. The intersection is expected in the sector's order.
  struct Case {
    int op;
    std::vector<std::int16_t> want;
  } cases[] = {
      {0, [&] { auto v = a; v.push_back(sector[3]); return v; }()},
      {1, [&] { auto v = without(a); v.push_back(sector[3]); return v; }()},
      {2, inSector},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Calculate(c.op);
    EXPECT_EQ(Result(), c.want);
    ASSERT_EQ(dlg.ResultList().GetItemCount(), (int)c.want.size());
    EXPECT_EQ(dlg.ResultLabel().GetWindowText(), "计算结果,共" + std::to_string(c.want.size()) + "只");
  }
  // The rows: code and name.
  EXPECT_EQ(dlg.ResultList().GetItemText(0, 0), "600839  四川长虹");
  EXPECT_EQ((std::int16_t)dlg.ResultList().GetItemData(1), sector[1]);
  // A group unchosen again keeps the last result.
  dlg.SetGroup(1, scope_entry{-1, 0, {}});
  shown.clear();
  Calculate(0);
  EXPECT_EQ(shown, std::vector<std::string>{"请选择两个股票组合!"});
  EXPECT_EQ(Result(), inSector);
}

TEST_F(BlockCalc, SavingAsksBeforeReplacingAList) {
  // Nothing to save: no chooser.
  int choosers = 0;
  {
    CModalDialogHook hook([&](CDialog& d) {
      ++choosers;
      d.EndDialog(IDCANCEL);
    });
    dlg.OnSave();
  }
  EXPECT_EQ(choosers, 0);
  Choose(0, 0, 6);
  Choose(1, 5, 0);
  Calculate(2);
  // 600000 is not in the result about to be saved, so it shows clearly whether the old list was
  // kept or replaced.
  const std::vector<std::int16_t> fav = {N("600000", 1)};
  WriteBlockFile(0, fav.data(), 1);
  auto saveTo = [&](int row) {
    CModalDialogHook hook([&](CDialog& d) {
      static_cast<CSelectBlockDlg&>(d).SelectRow(row);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CBlockCalcDlg::IDC_SAVE, BN_CLICKED), 0);
  };
  // Cancelling the question must leave the file as it was; the same save is then repeated with OK.
  answer = IDCANCEL;
  saveTo(0);
  EXPECT_EQ(shown, std::vector<std::string>{"这个板块中原来存在的股票将被清空,是否继续?"});
  EXPECT_EQ(List(0), fav);
  answer = IDOK;
  saveTo(0);
  EXPECT_EQ(List(0), (std::vector<std::int16_t>{sector[0], sector[1], sector[2]}));
  // The favourites marks follow at once.
  EXPECT_TRUE(IsInFavourites(g_StockTable->GetStockByIndex(sector[0])));
  EXPECT_FALSE(IsInFavourites(g_StockTable->GetStockByIndex(fav[0])));
  EXPECT_TRUE(dlg.IsWindowVisible());   // the dialog stays open
}

TEST_F(BlockCalc, AListThatCannotBeWrittenIsReportedAndKept) {
  Choose(0, 5, 0);
  // Both groups are the same sector, so the union is not empty and there is something to save.
  Choose(1, 5, 0);
  Calculate(0);
  const std::string path = ResolvePath(BlockFilePath(0));
  std::filesystem::remove(path);
  // A folder with a child now stands where the list file belongs, so the path can be neither
  // opened as a file nor simply replaced. No old list can be read there, so the error is the one
  // message expected.
  std::filesystem::create_directories(path + "/x");
  CModalDialogHook hook([&](CDialog& d) {
    static_cast<CSelectBlockDlg&>(d).SelectRow(0);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  dlg.OnSave();
  EXPECT_EQ(shown, std::vector<std::string>{"存盘错误,不能将结果存盘!可能无写权限或系统资源不足!"});
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // The folder is removed again so that later tests can write list 0.
  std::filesystem::remove_all(path);
}

TEST_F(BlockCalc, DoubleClickOpensTheSecurity) {
  Choose(0, 5, 0);
  Choose(1, 5, 0);
  // A sector intersected with itself keeps its four members in order, so row 1 is 000001 in market
  // 0.
  Calculate(2);
  std::string opened;
  int openedMarket = -1;
  // The opener is set on the class, not on this dialog, and refers to local variables. TearDown
  // clears it so that no later double click calls it.
  CBlockCalcDlg::SetOpener([&](const char* code, int m) {
    opened = code;
    openedMarket = m;
  });
  NMITEMACTIVATE n;
  n.hdr.idFrom = CBlockCalcDlg::IDC_RESULT;
  n.hdr.code = NM_DBLCLK;
  n.iItem = 1;
  // SendMessage returns after the notification has been handled, so passing the address of a local
  // structure is enough.
  dlg.SendMessage(WM_NOTIFY, CBlockCalcDlg::IDC_RESULT, (LPARAM)&n);
  EXPECT_EQ(opened, "000001");
  EXPECT_EQ(openedMarket, 0);
}

}  // namespace
