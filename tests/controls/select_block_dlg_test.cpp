// The choose-sector dialog and the sector name dialog driven offscreen: the
// rows, the buttons per row, OK in chooser and adding mode, the remembered
// row, and sectors created, renamed and deleted on the spot with the refusals.
#include "controls/select_block_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/block_name_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// The dialogs run modally, so each test drives them from a CModalDialogHook while DoModal blocks.
// Message boxes are answered by a backend and recorded in shown. The user sectors live in globals,
// which both SetUp and TearDown reset so that no test sees another's sectors or remembered row.
class SelectBlock : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    // The backend reads answer when a box is shown, so a test can change the reply while a dialog
    // is open.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return answer;
    });
    g_UserBlockCount = 0;
    g_LastBlockChoice = 0;
    AddUser("银行", "YH");
    AddUser("地产", "DC");
  }
  void TearDown() override {
    // The backend captures this fixture and must be removed before the fixture is destroyed.
    SetMessageBoxBackend(nullptr);
    g_UserBlockCount = 0;
    g_LastBlockChoice = 0;
  }
  void AddUser(const char* name, const char* shortName) {
    // The entry is zeroed first, so the bytes after a short name are zero. It goes straight into
    // the table; no sector file or block.cfg is written here.
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk(name));
    std::strncpy(e.short_name, shortName, 4);
    g_UserBlocks[g_UserBlockCount++] = e;
  }
  std::vector<int> List(int listNumber) {
    // The buffer has room for the largest list; only the n numbers actually read are returned.
    std::vector<std::int16_t> out(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, out.data());
    return std::vector<int>(out.begin(), out.begin() + n);
  }
  static bool Enabled(CSelectBlockDlg& d, UINT id) { return d.Button(id)->IsWindowEnabled(); }
  // The command goes to the dialog, not through the button, so whether the button is enabled has
  // to be checked separately with Enabled.
  static void Click(CDialog& d, UINT id) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Answers the name dialog with the texts, else runs onSelect on the chooser.
  std::function<void(CDialog&)> Driver(std::function<void(CSelectBlockDlg&)> onSelect,
                                       std::vector<std::pair<std::string, std::string>> names = {}) {
    // One hook serves both dialogs, because the chooser opens the name dialog while its own
    // DoModal is still running. The template id tells them apart, and the casts rely on that.
    return [this, onSelect, names](CDialog& d) {
      if (d.GetTemplateId() == CBlockNameDlg::IDD) {
        auto& n = static_cast<CBlockNameDlg&>(d);
        nameCaptions.push_back(n.GetWindowText());
        // The texts are recorded before they are overwritten, which shows what the dialog started
        // with.
        nameSeen.push_back({n.NameEdit().GetText(), n.ShortEdit().GetText()});
        // A name dialog beyond the prepared pairs is cancelled, so it cannot block the test.
        if (nameIndex >= names.size()) return d.EndDialog(IDCANCEL);
        n.NameEdit().SetText(names[nameIndex].first);
        n.ShortEdit().SetText(names[nameIndex].second);
        ++nameIndex;
        d.SendMessage(WM_COMMAND, IDOK, 0);
        return;
      }
      onSelect(static_cast<CSelectBlockDlg&>(d));
    };
  }

  kvtest::SampleMarket market;
  std::vector<std::string> shown, nameCaptions;
  std::vector<std::pair<std::string, std::string>> nameSeen;
  // Index of the next pair to type; each opening of the name dialog uses one, whether or not the
  // name is accepted later.
  std::size_t nameIndex = 0;
  int answer = IDOK;
};

TEST_F(SelectBlock, ChooserReturnsTheSectorIdOfTheRow) {
  // The id is the row minus 2: the two fixed lists give -2 and -1, and user sectors count from 0,
  // so row 3 is user sector 1.
  for (auto [row, id] : std::vector<std::pair<int, int>>{{0, -2}, {1, -1}, {2, 0}, {3, 1}}) {
    CSelectBlockDlg dlg;
    // row is a structured binding, so it is copied by an init capture instead of being captured by
    // reference.
    CModalDialogHook hook(Driver([&, row = row](CSelectBlockDlg& d) {
      EXPECT_EQ("请选择板块", d.GetWindowText());
      EXPECT_EQ((std::vector<std::string>{"自选股", "条件股", "银行", "地产"}), d.RowNames());
      ASSERT_EQ(4, d.List().GetItemCount());
      EXPECT_EQ("地产", d.List().GetItemText(3, 0));
      EXPECT_EQ(-1, d.SelectedRow());   // nothing selected in chooser mode
      EXPECT_FALSE(Enabled(d, IDOK));
      d.SelectRow(row);
      EXPECT_TRUE(Enabled(d, IDOK));
      // Delete and rename only for the user sectors.
      EXPECT_EQ(row >= 2, Enabled(d, CSelectBlockDlg::IDC_DELETE));
      EXPECT_EQ(row >= 2, Enabled(d, CSelectBlockDlg::IDC_RENAME));
      d.SendMessage(WM_COMMAND, IDOK, 0);
    }));
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(id, dlg.result) << row;
  }
  // OK with no row chosen gives -3; Cancel leaves the result alone.
  CSelectBlockDlg none;
  // The command reaches the dialog although the OK button is disabled without a row. DoModal still
  // returns IDOK, so a caller must also check the result for -3.
  CModalDialogHook hook(Driver([](CSelectBlockDlg& d) { d.SendMessage(WM_COMMAND, IDOK, 0); }));
  ASSERT_EQ(IDOK, none.DoModal());
  EXPECT_EQ(-3, none.result);
}

TEST_F(SelectBlock, AddingModeAddsAndRemembersTheRow) {
  // Lists store a security's number in the market table, so the codes are looked up first.
  const int pf = market.Number("600000", 1), gs = market.Number("601398", 1);
  CSelectBlockDlg dlg;
  dlg.chooserMode = 0;
  dlg.stocks = {(std::int16_t)pf, (std::int16_t)gs};
  CModalDialogHook hook(Driver([&](CSelectBlockDlg& d) {
    EXPECT_EQ("加入到自选股/板块", d.GetWindowText());
    EXPECT_EQ(0, d.SelectedRow());   // the remembered row, 0 at first
    d.SelectRow(3);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  }));
  ASSERT_EQ(IDOK, dlg.DoModal());
  // List number 3 is the list of row 3, the second user sector, and it keeps the order of stocks.
  EXPECT_EQ((std::vector<int>{pf, gs}), List(3));
  EXPECT_EQ(3, g_LastBlockChoice);
  // The next adding dialog starts on that row; one security by code and market.
  CSelectBlockDlg again;
  again.chooserMode = 0;
  // With stocks left empty, code and market name the security; it is appended behind the two
  // already stored.
  again.code = "000001";
  again.market = 0;
  CModalDialogHook hook2(Driver([&](CSelectBlockDlg& d) {
    EXPECT_EQ(3, d.SelectedRow());
    d.SendMessage(WM_COMMAND, IDOK, 0);
  }));
  ASSERT_EQ(IDOK, again.DoModal());
  EXPECT_EQ((std::vector<int>{pf, gs, market.Number("000001", 0)}), List(3));
  // With the sector gone the first row is taken.
  g_UserBlockCount = 1;
  // One user sector leaves rows 0 to 2, so the remembered row 3 no longer exists.
  CSelectBlockDlg third;
  third.chooserMode = 0;
  CModalDialogHook hook3(Driver([&](CSelectBlockDlg& d) {
    EXPECT_EQ(0, d.SelectedRow());
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  }));
  ASSERT_EQ(IDCANCEL, third.DoModal());
  // The fallback to row 0 is stored even though the dialog was cancelled.
  EXPECT_EQ(0, g_LastBlockChoice);
}

TEST_F(SelectBlock, NewRenameAndDeleteOnTheSpot) {
  CSelectBlockDlg dlg;
  // The name pairs at the end are used in order: the new sector, the refused duplicate, then the
  // rename.
  CModalDialogHook hook(Driver(
      [&](CSelectBlockDlg& d) {
        Click(d, CSelectBlockDlg::IDC_NEW);   // name dialog: 汽车 QC
        ASSERT_EQ(5, d.List().GetItemCount());
        EXPECT_EQ("汽车", d.List().GetItemText(4, 0));
        // The new row becomes the selected one. The rename below depends on this, and on the
        // refused duplicate leaving the selection alone.
        EXPECT_EQ(4, d.SelectedRow());
        Click(d, CSelectBlockDlg::IDC_NEW);   // a duplicate name: refused
        EXPECT_EQ(5, d.List().GetItemCount());
        Click(d, CSelectBlockDlg::IDC_RENAME);   // 汽车 -> 整车 ZC
        EXPECT_EQ("整车", d.List().GetItemText(4, 0));
        d.SelectRow(2);
        answer = IDCANCEL;
        Click(d, CSelectBlockDlg::IDC_DELETE);   // asked, refused
        EXPECT_EQ(5, d.List().GetItemCount());
        answer = IDOK;
        Click(d, CSelectBlockDlg::IDC_DELETE);
        // Deleting row 2 moves the later sectors up, so 整车 goes from row 4 to row 3 and its id
        // from 2 to 1.
        EXPECT_EQ((std::vector<std::string>{"自选股", "条件股", "地产", "整车"}), d.RowNames());
        d.SelectRow(3);
        d.SendMessage(WM_COMMAND, IDOK, 0);
      },
      {{"汽车", "QC"}, {"地产", "XY"}, {"整车", "ZC"}}));
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(1, dlg.sectorsChanged);
  EXPECT_EQ(1, dlg.result);   // 整车 is user sector 1 after the delete
  EXPECT_EQ((std::vector<std::string>{"新建板块", "新建板块", "板块改名"}), nameCaptions);
  EXPECT_EQ((std::pair<std::string, std::string>{"汽车", "QC"}), nameSeen[2]);   // the rename starts from the sector
  // One box for the duplicate name and two for the delete, which was asked twice.
  ASSERT_EQ(3u, shown.size());
  EXPECT_EQ("存在同名的板块,不能新建！", shown[0]);
  // The question names the sector by its short name, not by 银行.
  EXPECT_EQ("你确定删除板块\"YH\"吗？", shown[1]);
  EXPECT_EQ(2, g_UserBlockCount);
  EXPECT_FALSE(market.Dir().Exists("blocknew/YH.blk"));
  // The list file is named after the short name, so the rename has to carry through to the file.
  EXPECT_TRUE(market.Dir().Exists("blocknew/ZC.blk"));
  // block.cfg was written when the dialog closed.
  const std::string cfg = market.Dir().Read("block.cfg");
  // The file is the bare records one after another: two sectors, no header.
  ASSERT_EQ(2 * sizeof(user_block_entry), cfg.size());
  // The second record's short name starts at byte 14; comparing 3 bytes includes the terminating
  // zero.
  EXPECT_EQ(0, std::memcmp(cfg.data() + sizeof(user_block_entry) + 14, "ZC", 3));
}

TEST_F(SelectBlock, FullListRefusesBeforeTheNameDialog) {
  // Only the count is raised to reach the limit; the added entries are not filled in.
  g_UserBlockCount = kMaxUserBlocks;
  CSelectBlockDlg dlg;
  CModalDialogHook hook(Driver([&](CSelectBlockDlg& d) {
    Click(d, CSelectBlockDlg::IDC_NEW);
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  }));
  ASSERT_EQ(IDCANCEL, dlg.DoModal());
  // No caption was recorded, so the name dialog never opened.
  EXPECT_TRUE(nameCaptions.empty());
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("板块股太多，不能再新建！", shown[0]);
  EXPECT_EQ(0, dlg.sectorsChanged);
}

TEST_F(SelectBlock, NameDialogChecksAndProposesTheShortName) {
  // focus is the field that needs correcting, or 0 when both texts are accepted; message is then
  // empty.
  struct check {
    const char* name;
    const char* shortName;
    int focus;
    const char* message;
  };
  // Blanks count as empty, and short names are compared without regard to case. ZXG and tjg are
  // refused although no user sector has them, while YH passes although one does: this check does
  // not look at the user sectors.
  const check cases[] = {
      {"", "AB", CBlockNameDlg::IDC_NAME, "请输入板块名称!"},
      {"  ", "AB", CBlockNameDlg::IDC_NAME, "请输入板块名称!"},
      {"银行", "", CBlockNameDlg::IDC_SHORT, "请输入板块简称!建议用英文字母"},
      {"银行", "ZXG", CBlockNameDlg::IDC_SHORT, "存在相同的板块简称,请重新输入!"},
      {"银行", "tjg", CBlockNameDlg::IDC_SHORT, "存在相同的板块简称,请重新输入!"},
      {"银行", "a.b", CBlockNameDlg::IDC_SHORT, "请输入板块简称!建议用英文字母"},
      {"银行", "YH", 0, ""},
      {" 银行 ", " YH ", 0, ""},
  };
  for (const check& c : cases) {
    std::string message;
    EXPECT_EQ(c.focus, CBlockNameDlg::CheckNames(c.name, c.shortName, &message)) << c.name << "/" << c.shortName;
    EXPECT_EQ(c.message, message);
  }
  EXPECT_EQ("YH", CBlockNameDlg::ProposedShortName("银行"));
  // At most four letters are proposed, so the last two of the six characters add nothing.
  EXPECT_EQ("ZGYH", CBlockNameDlg::ProposedShortName("中国银行股份"));
  EXPECT_EQ("中国银行", CBlockNameDlg::CutToGbkBytes("中国银行股份", 8));
  // The cut never splits a character: "ab中" takes 4 bytes, and 国 would need bytes 5 and 6, so the
  // fifth byte stays unused.
  EXPECT_EQ("ab中", CBlockNameDlg::CutToGbkBytes("ab中国", 5));

  // Typing the name fills the short name and cuts at 8 bytes; OK trims.
  CBlockNameDlg dlg;
  dlg.isNew = 0;
  dlg.name = "旧名";
  CModalDialogHook hook([&](CDialog& d) {
    auto& n = static_cast<CBlockNameDlg&>(d);
    EXPECT_EQ("板块改名", n.GetWindowText());
    EXPECT_EQ("旧名", n.NameEdit().GetText());
    n.NameEdit().SetText("中国银行股份");
    // The change notification is sent by hand; its handler cuts the name and fills in the short
    // name.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CBlockNameDlg::IDC_NAME, EN_CHANGE), 0);
    EXPECT_EQ("中国银行", n.NameEdit().GetText());
    EXPECT_EQ("ZGYH", n.ShortEdit().GetText());
    n.ShortEdit().SetText("zxg");
    d.SendMessage(WM_COMMAND, IDOK, 0);   // refused, stays open
    n.ShortEdit().SetText(" ZG ");
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ("中国银行", dlg.name);
  EXPECT_EQ("ZG", dlg.shortName);
  // Only the first OK was refused; the second closed the dialog without a message.
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("存在相同的板块简称,请重新输入!", shown[0]);
}

}  // namespace
