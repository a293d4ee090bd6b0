// The user sector page and the sector colour page driven offscreen: members
// loaded, added, removed, moved and saved; sectors moved and deleted with
// their member edits; .EBK import and export; the import from text; the
// colour slots.
#include "controls/block_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "controls/block_color_page.h"
#include "controls/block_name_dlg.h"
#include "platform/gui/dialog.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "data/stock_text_parser.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include <sys/stat.h>
#include <unistd.h>
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

class BlockPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return answer;
    });
    ResetStockTextParser();
    g_UserBlockCount = 0;
    AddUser("银行", "YH");
    AddUser("地产", "DC");
    AddUser("科技", "KJ");
    pf = market.Number("600000", 1);
    ch = market.Number("600839", 1);
    pa = market.Number("000001", 0);
    lz = market.Number("000568", 0);
    Write(2, {pf, ch});
    Write(3, {pa});
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ResetStockTextParser();
    g_UserBlockCount = 0;
  }
  void AddUser(const char* name, const char* shortName) {
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk(name));
    std::strncpy(e.short_name, shortName, 4);
    g_UserBlocks[g_UserBlockCount++] = e;
  }
  static void Write(int listNumber, const std::vector<int>& stocks) {
    std::vector<std::int16_t> s(stocks.begin(), stocks.end());
    ASSERT_EQ(1, WriteBlockFile(listNumber, s.data(), (int)s.size()));
  }
  static std::vector<int> List(int listNumber) {
    std::vector<std::int16_t> out(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, out.data());
    return std::vector<int>(out.begin(), out.begin() + n);
  }
  static std::vector<int> Members(const CBlockPage& p) { return std::vector<int>(p.members.begin(), p.members.end()); }
  void Open(CBlockPage& p) { ASSERT_TRUE(p.Create(CBlockPage::IDD, nullptr)); }
  static void SelectMembers(CBlockPage& p, const std::vector<int>& rows) {
    p.MemberList().SetItemState(-1, 0, LVIS_SELECTED);
    for (int r : rows) p.MemberList().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  }

  kvtest::SampleMarket market;
  std::vector<std::string> shown;
  int answer = IDOK;
  int pf = -1, ch = -1, pa = -1, lz = -1;
};

TEST_F(BlockPageTest, ChoosingARowLoadsItsMembersAndSavesTheEditsOfTheLastOne) {
  CBlockPage p;
  Open(p);
  EXPECT_EQ((std::vector<std::string>{"自选股", "条件股", "银行", "地产", "科技"}), p.RowNames());
  EXPECT_EQ(-1, p.current);
  EXPECT_FALSE(p.Button(CBlockPage::IDC_ADD)->IsWindowEnabled());
  p.SelectSector(2);
  EXPECT_EQ(2, p.current);
  EXPECT_EQ((std::vector<int>{pf, ch}), Members(p));
  EXPECT_EQ("银行(2)", p.Label().GetWindowText());
  EXPECT_TRUE(p.Button(CBlockPage::IDC_ADD)->IsWindowEnabled());
  EXPECT_TRUE(p.Button(CBlockPage::IDC_DELETE_BLOCK)->IsWindowEnabled());
  // Adding a member already there changes nothing.
  EXPECT_EQ(0, p.AddChoice(0, "1600000"));
  EXPECT_EQ(0, p.membersModified);
  EXPECT_EQ(1, p.AddChoice(0, "0000568"));
  EXPECT_EQ(1, p.membersModified);
  EXPECT_EQ((std::vector<int>{pf, ch, lz}), Members(p));
  EXPECT_EQ((std::vector<int>{pf, ch}), List(2));   // not written yet
  p.SelectSector(0);   // the edits of 银行 are written
  EXPECT_EQ((std::vector<int>{pf, ch, lz}), List(2));
  EXPECT_EQ(0, p.membersModified);
  EXPECT_FALSE(p.Button(CBlockPage::IDC_DELETE_BLOCK)->IsWindowEnabled());
}

TEST_F(BlockPageTest, RemovingAndMovingMembers) {
  Write(2, {pf, ch, pa, lz});
  CBlockPage p;
  Open(p);
  p.SelectSector(2);
  SelectMembers(p, {1, 3});
  p.OnRemove();   // several at once, the rest in their order
  EXPECT_EQ((std::vector<int>{pf, pa}), Members(p));
  EXPECT_EQ(1, p.membersModified);
  // Up on the first exchanges it with the last; the selection follows.
  SelectMembers(p, {0});
  p.MoveStock(1);
  EXPECT_EQ((std::vector<int>{pa, pf}), Members(p));
  EXPECT_EQ(1, p.MemberList().GetNextItem(-1, LVNI_SELECTED));
  p.MoveStock(0);   // down on the last: with the first
  EXPECT_EQ((std::vector<int>{pf, pa}), Members(p));
  SelectMembers(p, {});
  p.MoveStock(0);
  EXPECT_EQ("请选中股票", shown.back());
  answer = IDCANCEL;
  p.OnClear();
  EXPECT_EQ(2u, p.members.size());
  answer = IDOK;
  p.OnClear();
  EXPECT_TRUE(p.members.empty());
}

TEST_F(BlockPageTest, MovingSectorsKeepsTheShownOneAndItsEdits) {
  CBlockPage p;
  Open(p);
  p.SelectSector(1);
  p.MoveBlock(1);
  EXPECT_EQ("自选股和条件股板块不能移动位置!", shown.back());
  p.SelectSector(2);
  p.MoveBlock(1);   // the first user sector up: nothing
  EXPECT_EQ("银行", GbkToUtf8(FieldText(g_UserBlocks[0].name, sizeof g_UserBlocks[0].name)));
  EXPECT_EQ(0, p.sectorsChanged);
  p.AddChoice(0, "0000568");
  p.MoveBlock(0);   // 银行 down, still shown, its edits unsaved
  EXPECT_EQ("地产", GbkToUtf8(FieldText(g_UserBlocks[0].name, sizeof g_UserBlocks[0].name)));
  EXPECT_EQ("银行", GbkToUtf8(FieldText(g_UserBlocks[1].name, sizeof g_UserBlocks[1].name)));
  EXPECT_EQ(3, p.current);
  EXPECT_EQ(3, p.SelectedSector());
  EXPECT_EQ(1, p.sectorsChanged);
  EXPECT_EQ((std::vector<std::string>{"自选股", "条件股", "地产", "银行", "科技"}), p.RowNames());
  p.SelectSector(4);   // the edits go to 银行's own file (YH.blk), not to 地产's
  EXPECT_EQ((std::vector<int>{pf, ch, lz}), List(3));
  EXPECT_EQ((std::vector<int>{pa}), List(2));
}

TEST_F(BlockPageTest, DeletingTheShownSectorDropsItsEdits) {
  CBlockPage p;
  Open(p);
  p.SelectSector(2);
  p.AddChoice(0, "0000568");
  p.OnDeleteBlock();
  EXPECT_EQ(2, g_UserBlockCount);
  EXPECT_EQ(-1, p.current);
  EXPECT_EQ(0, p.membersModified);
  EXPECT_EQ(-1, p.SelectedSector());
  EXPECT_EQ("", p.Label().GetWindowText());
  EXPECT_FALSE(p.Button(CBlockPage::IDC_ADD)->IsWindowEnabled());
  p.SelectSector(2);   // now 地产
  EXPECT_EQ((std::vector<int>{pa}), Members(p));
  EXPECT_EQ((std::vector<int>{pa}), List(2));
}

// Renaming the shown sector leaves its member edits pending: the renamed
// file holds what was saved, so that 取消 of the sheet still drops them,
// and choosing another list writes them under the new name.
TEST_F(BlockPageTest, RenamingTheShownSectorKeepsItsEditsPending) {
  CBlockPage p;
  Open(p);
  p.SelectSector(2);
  p.AddChoice(0, "0000568");
  ASSERT_EQ(1, p.membersModified);
  {
    CModalDialogHook hook([](CDialog& d) {
      auto* names = dynamic_cast<CBlockNameDlg*>(&d);
      ASSERT_NE(nullptr, names);
      names->name = "银行二";
      names->shortName = "YH2";
      d.EndDialog(IDOK);
    });
    p.OnRenameBlock();
    EXPECT_EQ(1, hook.Count());
  }
  EXPECT_EQ("YH2", std::string(FieldText(g_UserBlocks[0].short_name, sizeof g_UserBlocks[0].short_name)));
  EXPECT_EQ(1, p.sectorsChanged);
  EXPECT_EQ(1, p.membersModified);
  EXPECT_EQ((std::vector<int>{pf, ch, lz}), Members(p));
  EXPECT_EQ((std::vector<int>{pf, ch}), List(2));   // the file as saved, now under its new name
  p.SelectSector(3);
  EXPECT_EQ((std::vector<int>{pf, ch, lz}), List(2));
}

TEST_F(BlockPageTest, ImportWithNoReplacesTheFileAndYesAppends) {
  const std::string ebk = g_PrivatePath + "mine.EBK";
  ASSERT_TRUE(WriteFileAtomic(ebk, "\r\n0000568\r\n0999999\r\n1600000\r\n"));
  CCommonDialogHook files([&](common_dialog_request& r) {
    r.path = ebk;
    return IDOK;
  });
  CBlockPage p;
  Open(p);
  p.SelectSector(2);
  answer = IDNO;
  p.OnImport();
  EXPECT_EQ("导入板块成功!", shown.back());
  // The list's file is the imported one, unknown security and all.
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(BlockFilePath(2), &bytes));
  EXPECT_EQ("\r\n0000568\r\n0999999\r\n1600000\r\n", bytes);
  EXPECT_EQ((std::vector<int>{lz, pf}), Members(p));
  EXPECT_EQ(1, p.membersModified);
  // Yes keeps the members and appends the new ones.
  p.SelectSector(3);
  answer = IDYES;
  p.OnImport();
  EXPECT_EQ((std::vector<int>{pa, lz, pf}), Members(p));
  // An import file that cannot be read replaces nothing.
  CCommonDialogHook missing([&](common_dialog_request& r) {
    r.path = g_PrivatePath + "none.EBK";
    return IDOK;
  });
  p.SelectSector(4);
  answer = IDNO;
  p.OnImport();
  EXPECT_EQ("导入失败!请检查文件路径和权限", shown.back());
}

TEST_F(BlockPageTest, ExportCopiesTheSavedList) {
  const std::string out = g_PrivatePath + "out.EBK";
  CCommonDialogHook files([&](common_dialog_request& r) {
    EXPECT_EQ("银行.EBK", r.initialName);
    r.path = out;
    return IDOK;
  });
  CBlockPage p;
  Open(p);
  p.SelectSector(2);
  p.AddChoice(0, "0000568");
  p.OnExport();
  EXPECT_EQ("导出板块成功!", shown.back());
  std::string a, b;
  ASSERT_TRUE(ReadWholeFile(out, &a));
  ASSERT_TRUE(ReadWholeFile(BlockFilePath(2), &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ((std::vector<int>{pf, ch, lz}), List(2));
}

TEST_F(BlockPageTest, ImportFromTextFindsCodesAndNamesOnce) {
  CBlockPage p;
  Open(p);
  p.SelectSector(4);
  // Codes, a name with a blank in it, a repeat, a member already there, an index code.
  const std::string text = Utf8ToGbk("买 000568 和 600000,泸州 老窖 再来 000568; 指数 999999 ") + "1234567890123456789012345";
  EXPECT_EQ(2, p.ImportFromText(text));
  EXPECT_EQ((std::vector<int>{lz, pf}), Members(p));
  EXPECT_EQ(0, p.ImportFromText(text));
}

TEST_F(BlockPageTest, ColourSlotsTakeAListAndAreFreedByTheRightButton) {
  for (block_color_entry& e : g_BlockColors) e = block_color_entry{};
  g_BlockColors[2].color = RGB(1, 2, 3);
  CBlockColorPage c;
  ASSERT_TRUE(c.Create(CBlockColorPage::IDD, nullptr));
  CModalDialogHook chooser([](CDialog& d) {
    auto& s = static_cast<CSelectBlockDlg&>(d);
    s.SelectRow(3);   // 地产
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  c.OnName(2);
  EXPECT_EQ("地产", c.NameText(2));
  EXPECT_EQ("地产", c.NameCtrl(2).GetWindowText());
  COLORREF colour = g_BlockColors[2].color;   // (the record is packed)
  EXPECT_EQ(RGB(1, 2, 3), colour);            // the slot's colour stays
  // A swatch takes the colour chosen in the colour dialog, which starts at the slot's.
  CCommonDialogHook colours([](common_dialog_request& r) {
    EXPECT_EQ(RGB(1, 2, 3), r.color);
    r.color = RGB(9, 8, 7);
    return IDOK;
  });
  c.OnSwatch(2);
  colour = g_BlockColors[2].color;
  EXPECT_EQ(RGB(9, 8, 7), colour);
  c.ClearSlot(2);
  EXPECT_EQ("", c.NameText(2));
  colour = g_BlockColors[2].color;
  EXPECT_EQ(RGB(9, 8, 7), colour);   // freeing the slot keeps its colour
}

}  // namespace

namespace {

// A list file that is there but cannot be read is not written over by the page.
TEST_F(BlockPageTest, AnUnreadableListIsNeverWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "the file permissions do not hold for root";
  const std::string path = ResolvePath(BlockFilePath(2));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0));
  CBlockPage p;
  Open(p);
  p.SelectSector(2);
  p.AddChoice(0, "0000568");
  EXPECT_EQ(0, p.SaveMembers(2));
  EXPECT_EQ("不能打开板块股文件!不能将选股结果存盘!", shown.back());
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ((std::vector<int>{pf, ch}), List(2));
}

}  // namespace
