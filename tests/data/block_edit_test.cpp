// Editing the user's lists on real files: adding moves a security to the end,
// removing keeps the other lines, the question about other sectors, the
// overwrite question, saving a whole list with its bounds, the key caches,
// and creating, deleting and renaming user sectors with their refusals.
#include "data/block_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/settings_file.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/support/sample_market.h"

namespace {

user_block_entry UserBlock(const char* utf8Name, const char* shortName) {
  user_block_entry e{};
  const std::string g = Utf8ToGbk(utf8Name);
  std::memcpy(e.name, g.data(), std::min<size_t>(g.size(), 8));
  std::strncpy(e.short_name, shortName, 4);
  return e;
}

class BlockEdit : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return answer;
    });
    g_UserBlockCount = 0;
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    g_AddBlockPrompt = 0;
    pf = market.Number("600000", 1);
    gs = market.Number("601398", 1);
    pa = market.Number("000001", 0);
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_UserBlockCount = 0;
    g_AddBlockPrompt = 0;
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    RebuildBlockCaches();
    BlockUiHooks() = block_ui_hooks{};
  }
  std::string File(const char* shortName) { return market.Dir().Read(std::string("blocknew/") + shortName + ".blk"); }
  void Put(const char* shortName, const std::string& text) { market.Dir().Write(std::string("blocknew/") + shortName + ".blk", text); }
  std::vector<int> List(int listNumber) {
    std::vector<std::int16_t> out(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, out.data());
    return std::vector<int>(out.begin(), out.begin() + n);
  }
  void AddUser(const char* name, const char* shortName) { g_UserBlocks[g_UserBlockCount++] = UserBlock(name, shortName); }

  kvtest::SampleMarket market;
  std::vector<std::string> shown;
  int answer = IDOK;
  int pf = -1, gs = -1, pa = -1;
};

TEST_F(BlockEdit, AddingMovesAnExistingSecurityToTheEnd) {
  ASSERT_EQ(1, AddStockToBlock(0, "600000", 1));
  ASSERT_EQ(1, AddStockToBlock(0, "000001", 0));
  EXPECT_EQ("\r\n1600000\r\n0000001", File("ZXG"));
  ASSERT_EQ(1, AddStockToBlock(0, "600000", 1));
  EXPECT_EQ((std::vector<int>{pa, pf}), List(0));
  // A file written with a line break after each key keeps its other lines.
  Put("TJG", "1600000\r\n1601398\r\n0000001\r\n");
  ASSERT_EQ(1, AddStockToBlock(1, "601398", 1));
  EXPECT_EQ("1600000\r\n0000001\r\n\r\n1601398", File("TJG"));
  EXPECT_TRUE(shown.empty());
}

TEST_F(BlockEdit, RemovingTakesOutOneLineAndNothingForComputedLists) {
  Put("ZXG", "\r\n1600000\r\n1601398\r\n0000001");
  EXPECT_EQ(0, RemoveStockFromBlock(17, 0, pf));
  EXPECT_EQ(0, RemoveStockFromBlock(20, 0, pf));
  EXPECT_EQ(0, RemoveStockFromBlock(15, 0, -1));
  ASSERT_EQ(1, RemoveStockFromBlock(15, 0, gs));
  EXPECT_EQ((std::vector<int>{pf, pa}), List(0));
  EXPECT_EQ(0, RemoveStockFromBlock(-1, -2, gs));   // not there any more
  ASSERT_EQ(1, RemoveStockFromBlock(-1, -2, pa));
  EXPECT_EQ((std::vector<int>{pf}), List(0));
  AddUser("银行", "YH");
  Put("YH", "\r\n1600000");
  EXPECT_EQ(1, RemoveStockFromBlock(-1, 0, pf));
  EXPECT_TRUE(List(2).empty());
}

TEST_F(BlockEdit, AddingToAUserSectorAsksAboutTheOthersInTheirOrder) {
  AddUser("甲", "A");
  AddUser("乙", "B");
  AddUser("丙", "C");
  Put("B", "\r\n1600000");
  Put("C", "\r\n1600000");
  Put("ZXG", "\r\n1600000");
  g_AddBlockPrompt = 1;
  answer = IDYES;
  ASSERT_EQ(1, AddStockToBlock(2, "600000", 1));
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("该股已存在于板块'乙'中,是否将股票'浦发银行'从板块'乙'中删除?", shown[0]);
  EXPECT_NE(std::string::npos, shown[1].find("'丙'"));
  EXPECT_TRUE(List(3).empty());
  EXPECT_TRUE(List(4).empty());
  EXPECT_EQ((std::vector<int>{pf}), List(0));   // the favourites are never asked about
  // Without the option nothing is asked.
  g_AddBlockPrompt = 0;
  shown.clear();
  Put("B", "\r\n1600000");
  AddStockToBlock(2, "600000", 1);
  EXPECT_TRUE(shown.empty());
}

TEST_F(BlockEdit, OverwriteAsksOnlyForAListWithStocks) {
  EXPECT_EQ(0, ConfirmBlockOverwrite(-3));
  EXPECT_EQ(1, ConfirmBlockOverwrite(-2));   // no file
  Put("ZXG", "\r\n  \r\n\r\n");
  EXPECT_EQ(1, ClearBlock(-2));
  EXPECT_TRUE(shown.empty());
  Put("ZXG", "\r\n1600000");
  answer = IDCANCEL;
  EXPECT_EQ(0, ClearBlock(-2));
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("这个板块中原来存在的股票将被清空,是否继续?", shown[0]);
  answer = IDOK;
  EXPECT_EQ(1, ClearBlock(-2));
  EXPECT_EQ("\r\n1600000", File("ZXG"));   // it changes nothing itself
  EXPECT_EQ(0, ClearBlock(5));              // no such user sector
}

TEST_F(BlockEdit, SavingReplacesTheListWithinItsBounds) {
  Put("TJG", "\r\n0000001");
  const std::int16_t stocks[] = {(std::int16_t)pf, -1, (std::int16_t)gs, 30000};
  ASSERT_EQ(1, SaveBlockStocks(stocks, 4, -1, 0));
  EXPECT_EQ("\r\n1600000\r\n1601398", File("TJG"));
  // A negative count or a missing array never empties the list.
  EXPECT_EQ(0, SaveBlockStocks(stocks, -5, -1, 0));
  EXPECT_EQ(0, SaveBlockStocks(nullptr, 3, -1, 0));
  EXPECT_EQ(0, SaveBlockStocks(stocks, 1, -3, 0));
  EXPECT_EQ(0, SaveBlockStocks(stocks, 1, 0, 0));   // no user sector 0
  EXPECT_EQ((std::vector<int>{pf, gs}), List(1));
  // At most 6,000 keys are written.
  std::vector<std::int16_t> many(7000, (std::int16_t)pf);
  ASSERT_EQ(1, SaveBlockStocks(many.data(), (int)many.size(), -2, 0));
  const std::string f = File("ZXG");
  EXPECT_EQ(6000u, f.size() / std::strlen("\r\n1600000"));
  EXPECT_TRUE(shown.empty());
}

TEST_F(BlockEdit, CachesFollowTheChanges) {
  std::memcpy(g_BlockColors[0].name, Utf8ToGbk("自选股").c_str(), 6);
  g_BlockColors[0].color = RGB(1, 2, 3);
  AddUser("银行", "YH");
  std::memcpy(g_BlockColors[1].name, Utf8ToGbk("银行").c_str(), 4);
  g_BlockColors[1].color = RGB(4, 5, 6);
  Put("YH", "\r\n1600000\r\n1601398");
  RebuildBlockCaches();
  int told = 0;
  BlockUiHooks().favouritesChanged = [&] { ++told; };
  security_record* spf = market.Table()->GetStockByIndex(pf);
  security_record* sgs = market.Table()->GetStockByIndex(gs);
  EXPECT_EQ(0, IsInFavourites(spf));
  ASSERT_EQ(1, AddToFavourites(pf, 1));
  EXPECT_EQ(1, told);
  EXPECT_EQ(1, IsInFavourites(spf));
  EXPECT_EQ(1, g_BlockListsChanged);
  // In both lists: the favourites slot wins, except in the favourites list itself.
  EXPECT_EQ(RGB(1, 2, 3), GetBlockColorOf(spf, 7, 0));
  EXPECT_EQ(RGB(4, 5, 6), GetBlockColorOf(spf, 7, 15));
  EXPECT_EQ(RGB(4, 5, 6), GetBlockColorOf(sgs, 7, 0));
  EXPECT_EQ(7u, GetBlockColorOf(market.Table()->GetStockByIndex(pa), 7, 0));
  ASSERT_EQ(1, RemoveStockFromBlock(15, 0, pf));
  EXPECT_EQ(0, IsInFavourites(spf));
  EXPECT_EQ(2, told);
  EXPECT_EQ(0, AddToFavourites(-1, 1));
}

TEST_F(BlockEdit, CreatingDeletingAndRenamingSectors) {
  const std::string yh = Utf8ToGbk("银行");
  ASSERT_EQ(0, CreateUserBlock(yh, "YH", 0));
  EXPECT_TRUE(market.Dir().Exists("blocknew/YH.blk"));
  ASSERT_EQ(1, CreateUserBlock(Utf8ToGbk("地产"), "DC", 0));
  // Refusals: a list name, a short name in any case, the favourites' name.
  EXPECT_EQ(-1, CreateUserBlock(yh, "XX", 0));
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("自选股"), "XX", 0));
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("其他"), "yh", 0));
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("其他"), "../x", 0));
  ASSERT_EQ(4u, shown.size());
  EXPECT_EQ("存在同名的板块,不能新建！", shown[0]);
  EXPECT_EQ("存在同名的板块,不能新建！", shown[1]);
  EXPECT_EQ("存在同名的板块简称,不能新建!请更换板块简称!", shown[2]);
  EXPECT_EQ("不能创建板块文件", shown[3]);
  // Row by row the first offending row speaks; the page checks all names first.
  shown.clear();
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("地产"), "YH", 0));
  EXPECT_EQ("存在同名的板块简称,不能新建!请更换板块简称!", shown.back());
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("地产"), "YH", 1));
  EXPECT_EQ("存在同名的板块,不能新建！", shown.back());
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("其他"), "YH", 1));
  EXPECT_EQ("存在同名的板块简称,不能新建！", shown.back());
  EXPECT_EQ(2, g_UserBlockCount);

  // Renaming compares with the other rows only.
  Put("YH", "\r\n1600000");
  shown.clear();
  ASSERT_EQ(1, RenameUserBlock(0, yh, "YH"));
  EXPECT_EQ(0, RenameUserBlock(0, Utf8ToGbk("地产"), "YH"));
  EXPECT_EQ(0, RenameUserBlock(0, Utf8ToGbk("条件股"), "YH"));
  EXPECT_EQ(0, RenameUserBlock(0, Utf8ToGbk("新名"), "dc"));
  ASSERT_EQ(3u, shown.size());
  EXPECT_EQ("存在同名的板块,不能改名！", shown[0]);
  EXPECT_EQ("存在同名的板块,不能改名！", shown[1]);
  EXPECT_EQ("存在同名的板块简称,不能改名！", shown[2]);
  ASSERT_EQ(1, RenameUserBlock(0, Utf8ToGbk("大银行"), "DYH"));
  EXPECT_FALSE(market.Dir().Exists("blocknew/YH.blk"));
  EXPECT_EQ("\r\n1600000", File("DYH"));
  EXPECT_EQ(Utf8ToGbk("大银行"), GetBlockName(2));

  // Deleting moves the later sectors down and removes the file.
  ASSERT_EQ(1, DeleteUserBlock(0));
  EXPECT_EQ(1, g_UserBlockCount);
  EXPECT_EQ("DC", GetBlockShortName(2));
  EXPECT_FALSE(market.Dir().Exists("blocknew/DYH.blk"));
  EXPECT_EQ(0, DeleteUserBlock(1));

  // With 400 user sectors nothing more is created.
  g_UserBlockCount = kMaxUserBlocks;
  shown.clear();
  EXPECT_EQ(-1, CreateUserBlock(Utf8ToGbk("再一个"), "ZZZ", 0));
  EXPECT_EQ("板块股太多，不能再新建！", shown.back());
}

TEST_F(BlockEdit, AddingASetWritesOnceAndFailsWithOneMessage) {
  Put("ZXG", "\r\n1600000\r\n0000001");
  const std::int16_t set[] = {(std::int16_t)gs, (std::int16_t)pf, -1, 30000};
  ASSERT_EQ(1, AddStocksToBlock(0, set, 4));
  EXPECT_EQ((std::vector<int>{pa, gs, pf}), List(0));   // as one add after the other
  EXPECT_EQ(0, AddStocksToBlock(0, set, -1));
  // A list whose file cannot be written: told once, not once per security.
  AddUser("银行", "YH");
  market.Dir().Write("blocknew/YH.blk/x", "");   // a folder in the file's place
  shown.clear();
  EXPECT_EQ(0, AddStocksToBlock(2, set, 2));
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("不能打开板块股文件!", shown[0]);
  ResetSettingsGuard();
}

}  // namespace
