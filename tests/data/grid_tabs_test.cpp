// The quote grid's tabs (gridtab.dat, built-in tables, generated extended
// tabs, re-binding and renaming of user-sector tabs) and the custom page list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/settings_file.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/support/unprivileged.h"

#include <sys/stat.h>

namespace {

std::string Caption(const grid_tab& t) { return GbkToUtf8(t.caption); }

class GridTabs : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return IDOK;
    });
    g_GridTabs.clear();
    g_PadPages.clear();
    ResetGridTabsLoaded();
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_DsEnabled = 0;
    g_HasHkMarket = 0;
    g_DsTabFirst = 0;
    g_GuiMarketCount = 0;
    g_UserBlockCount = 0;
    g_GridTabs.clear();
    g_PadPages.clear();
    ResetGridTabsLoaded();
  }
  // The list of this run loaded (no file: the defaults), then replaced by tabs.
  void Loaded(const std::vector<grid_tab>& tabs) {
    LoadGridTabs(0);
    g_GridTabs = tabs;
  }
  void SetGroups() {
    std::memset(g_GuiMarkets, 0, sizeof g_GuiMarkets);
    std::strcpy(g_GuiMarkets[0].name, "\xB8\xDB\xB9\xC9");   // 港股
    g_GuiMarkets[0].marketId[0] = 31;
    g_GuiMarkets[0].marketId[1] = 48;
    std::strcpy(g_GuiMarkets[1].name, "FUT");
    g_GuiMarkets[1].marketId[3] = 28;
    g_GuiMarketCount = 2;
  }
  kvtest::MarketCacheDir dir;
  std::vector<std::string> shown;
};

TEST_F(GridTabs, BuiltInTables) {
  std::vector<grid_tab> tabs;
  EXPECT_EQ(AddDefaultGridTabs(tabs, 0), 12);
  EXPECT_EQ(Caption(tabs[0]), "Ａ股");
  EXPECT_EQ(+tabs[0].command, 32851);
  EXPECT_EQ(+tabs[0].list_type, 6);
  EXPECT_EQ(+tabs[0].message, 273);
  EXPECT_EQ(Caption(tabs[10]), "板块");
  EXPECT_EQ(+tabs[10].param, -4);
  EXPECT_EQ(+tabs[10].dropdown, 1);
  EXPECT_EQ(+tabs[10].list_type, -1);
  EXPECT_EQ(AddDefaultGridTabs(tabs, 1), 30);
  EXPECT_EQ(Caption(tabs[12 + 14]), "证监会行业");
  EXPECT_EQ(+tabs[12 + 14].param, -5);
  EXPECT_EQ(Caption(tabs.back()), "自定");
}

TEST_F(GridTabs, FileOfWrongLengthGivesTheDefaults) {
  dir.Write("gridtab.dat", std::string(39, 'x'));
  LoadGridTabs(1);
  ASSERT_EQ(g_GridTabs.size(), 12u);
  EXPECT_EQ(Caption(g_GridTabs[11]), "自定");
}

TEST_F(GridTabs, SavedListsHoldNoGeneratedTabs) {
  g_DsEnabled = 1;
  g_HasHkMarket = 1;
  SetGroups();
  std::vector<grid_tab> mine;
  AddDefaultGridTabs(mine, 1);
  mine.resize(3);
  Loaded(mine);
  ASSERT_EQ(SaveGridTabs(), 1);
  EXPECT_EQ(dir.Read("gridtab.dat").size(), 3 * sizeof(grid_tab));
  LoadGridTabs(1);   // extended tabs after the user's
  ASSERT_EQ(g_GridTabs.size(), 6u);
  EXPECT_EQ(Caption(g_GridTabs[3]), "港板块");
  EXPECT_EQ(+g_GridTabs[3].generated, 1);
  EXPECT_EQ(+g_GridTabs[3].list_type, 0);
  EXPECT_EQ(Caption(g_GridTabs[4]), "港股");   // two markets: a drop-down
  EXPECT_EQ(+g_GridTabs[4].command, 455);
  EXPECT_EQ(+g_GridTabs[4].param, -6);
  EXPECT_EQ(+g_GridTabs[4].list_type, 1);
  EXPECT_EQ(+g_GridTabs[5].command, 9300 + 28);   // one market: a plain tab
  EXPECT_EQ(+g_GridTabs[5].dropdown, 0);
  EXPECT_EQ(+g_GridTabs[5].list_type, 2);
  ASSERT_EQ(SaveGridTabs(), 1);
  EXPECT_EQ(dir.Read("gridtab.dat").size(), 3 * sizeof(grid_tab));
  g_DsTabFirst = 1;
  LoadGridTabs(1);
  EXPECT_EQ(Caption(g_GridTabs[0]), "港板块");
  LoadGridTabs(0);
  EXPECT_EQ(g_GridTabs.size(), 3u);
}

TEST_F(GridTabs, FailedSaveIsReportedAndKeepsTheFile) {
  LoadGridTabs(0);
  dir.Write("gridtab.dat/blocker", "x");   // a folder where the file must go
  EXPECT_EQ(SaveGridTabs(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "不能将栏目标签配置存盘!");
}

// A tab file that is there but cannot be read (mode 000 for a user without
// rights to it): the run shows the default tabs and never saves over it.
TEST_F(GridTabs, AnUnreadableFileIsNeverReplaced) {
  LoadGridTabs(0);
  g_GridTabs.resize(2);
  ASSERT_EQ(SaveGridTabs(), 1);
  const std::string before = dir.Read("gridtab.dat");
  const std::string file = dir.File("gridtab.dat");
  ::chmod(dir.Dir().c_str(), 0777);
  ::chmod(file.c_str(), 0);
  const std::string r = RunUnprivileged([] {
    ResetSettingsGuard();
    LoadGridTabs(0);
    std::string out = std::to_string(g_GridTabs.size() > 2);   // the defaults
    return out + std::to_string(SaveGridTabs());
  });
  ::chmod(file.c_str(), 0644);
  ::chmod(dir.Dir().c_str(), 0755);
  EXPECT_EQ(r, "10");
  EXPECT_EQ(dir.Read("gridtab.dat"), before);
}

TEST_F(GridTabs, UserSectorTabsFollowTheirSectors) {
  g_UserBlockCount = 2;
  std::memset(g_UserBlocks, 0, sizeof(user_block_entry) * 2);
  std::strcpy(g_UserBlocks[0].name, "Tech");
  std::strcpy(g_UserBlocks[1].name, "Bank");
  grid_tab t{};
  t.command = kUserSectorTabFirst + 3;
  std::strcpy(t.caption, "BANK");
  std::vector<grid_tab> tabs{t};
  std::strcpy(t.caption, "Gone");
  tabs.push_back(t);
  Loaded(tabs);
  FixSectorTabIds();
  EXPECT_EQ(+g_GridTabs[0].command, kUserSectorTabFirst + 1);
  EXPECT_EQ(+g_GridTabs[1].command, kUserSectorTabNone);
  EXPECT_EQ(dir.Read("gridtab.dat").size(), 2 * sizeof(grid_tab));
  g_GridTabs[0].command = kUserSectorTabFirst;
  RenameSectorTab(0, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(g_GridTabs[0].caption, "ABCDEFGHIJKL");
  EXPECT_STREQ(g_GridTabs[1].caption, "Gone");
}

// A user's gridtab.dat of 18 tabs (684 bytes) while the list of this run was
// never loaded: re-binding the sector tabs after a sector was created, renamed
// or deleted, and a plain save, leave the file byte for byte as it was.
TEST_F(GridTabs, ATabListThatWasNeverLoadedIsNeverSaved) {
  std::vector<grid_tab> mine;
  AddDefaultGridTabs(mine, 1);
  std::string bytes(reinterpret_cast<const char*>(mine.data()), mine.size() * sizeof(grid_tab));
  ASSERT_EQ(bytes.size(), 684u);
  dir.Write("gridtab.dat", bytes);
  g_UserBlockCount = 1;
  std::memset(g_UserBlocks, 0, sizeof(user_block_entry));
  std::strcpy(g_UserBlocks[0].name, "Mine");
  RenameSectorTab(0, "Other");
  FixSectorTabIds();
  EXPECT_EQ(SaveGridTabs(), 0);
  EXPECT_EQ(dir.Read("gridtab.dat"), bytes);
  EXPECT_TRUE(shown.empty());
  // Once loaded, the user's 18 tabs are the list and a save keeps them.
  LoadGridTabs(0);
  EXPECT_EQ(g_GridTabs.size(), 18u);
  EXPECT_EQ(SaveGridTabs(), 1);
  EXPECT_EQ(dir.Read("gridtab.dat"), bytes);
}

TEST_F(GridTabs, PadPages) {
  dir.Write("pad/alpha.sp", "[DEAFULTGP]\r\nName=\xCE\xD2\xB5\xC4\r\nCmdNum=5\r\n");   // 我的
  dir.Write("pad/beta.sp", "[DEAFULTGP]\r\nCmdNum=5\r\nShowShortCut=0\r\n");
  dir.Write("pad/gamma.SP", "[DEAFULTGP]\r\nName=G\r\nCmdNum=101\r\n");   // .101 is a fixed command
  dir.Write("pad/delta.sp", "[DEAFULTGP]\r\nName=D\r\nCmdNum=2\r\n");
  dir.Write("pad/notes.txt", "x");
  LoadPadPages();
  ASSERT_EQ(g_PadPages.size(), 3u);
  // Sorted by number: beta (its CmdNum 5 is taken: the first free number),
  // delta (2), alpha (5).
  EXPECT_EQ(g_PadPages[0].name, "beta");   // no Name: the file title
  EXPECT_EQ(g_PadPages[0].number, 1);
  EXPECT_STREQ(g_PadPages[0].entry.key, ".001");
  EXPECT_EQ(g_PadPages[0].entry.command, 2000);
  EXPECT_EQ(g_PadPages[0].show_shortcut, 0);
  EXPECT_EQ(g_PadPages[1].name, "D");
  EXPECT_EQ(g_PadPages[1].number, 2);
  EXPECT_EQ(g_PadPages[1].show_shortcut, 1);
  EXPECT_EQ(g_PadPages[2].name, "我的");
  EXPECT_STREQ(g_PadPages[2].entry.line, "我的");
  EXPECT_EQ(g_PadPages[2].entry.command, 2002);
  EXPECT_EQ(FindPadPage("我的"), 2);
  EXPECT_EQ(FindPadPage("我"), -1);
  EXPECT_EQ(FreePageSlot(), 3);
}

TEST(FormatCode3, Digits) {
  char out[8] = "x";
  FormatCode3(out, 7);
  EXPECT_STREQ(out, "007");
  FormatCode3(out, 999);
  EXPECT_STREQ(out, "999");
  FormatCode3(out, 1000);
  EXPECT_STREQ(out, "");
}

}  // namespace
