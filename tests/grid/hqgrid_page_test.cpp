// Server-defined grid pages and text pages of hq_cache.
#include <gtest/gtest.h>
#include <string>
#include "common/file_crypt.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_unit.h"
#include "tests/support/sample_market.h"

namespace {

// Checks how the text of a server page becomes column definitions, rows and security numbers, and
// what happens to faulty, oversized or enciphered pages. Tests hand text straight to
// LoadServerPageText, or write files into hq_cache and call LoadServerPage. In the text, #$#
// starts a section, whose next line defines the columns and whose further lines are rows.
// PageModel replaces two virtual methods: errors are collected instead of shown, and the same
// group is returned for whatever number is asked, so a test sets the file number and enciphering
// itself.
class PageModel : public CHqgridModel {
public:
  std::vector<std::string> errors;
  grid_page_group group;
  void ShowPageError(const std::string& t) override { errors.push_back(t); }
  bool GetPageGroup(int, grid_page_group* out) override {
    *out = group;
    return true;
  }
};

TEST(GridPage, CodeColumnRowsAndUnknownCodes) {
  kvtest::SampleMarket market;
  PageModel m;
  m.m_ListType = 100;
  // Sections count from 0 at the first marker, so 1 picks the one titled second; the text before
  // the first marker does not count.
  m.m_SectorId = 1;
  std::string page =
      "ignored\n#$#first\nA&B&F&5\n1|2\n#$#second\n"
      "$ZQDM&x&C&6|名称&Name&C&8|涨幅&Up&F&0|$NOPE&x&F&119|^x&y&F&200\n"
      "000001|平安|1.5|7|8\n"
      "   \n"
      "123456|未知|2.5|1|1\n"
      "600000|浦发|-0.5|1|1\n"
      "#$#third\nX&Y&F&1\n";
  m.LoadServerPageText(page.data(), page.size());
  ASSERT_EQ(m.m_PageLoaded, 1);
  EXPECT_TRUE(m.errors.empty());
  ASSERT_EQ(m.m_PageDefs.size(), 5u);
  EXPECT_EQ(m.m_PageCodeColumn, 0);
  EXPECT_EQ(m.m_PageDefs[0].columnId, 0);
  EXPECT_EQ(m.m_PageDefs[1].columnId, 143);
  EXPECT_STREQ(m.m_PageDefs[1].caption, "Name");
  // The stored width is the given one plus one, so 0 becomes 1.
  EXPECT_EQ(m.m_PageDefs[2].width, 1);
  EXPECT_EQ(m.m_PageDefs[2].dataType, 1);
  // An unknown $ name keeps its column, with -1 as its id, so the cells after it stay in place.
  EXPECT_EQ(m.m_PageDefs[3].columnId, -1);
  EXPECT_EQ(m.m_PageDefs[3].width, 120);
  EXPECT_STREQ(m.m_PageDefs[4].caption, "NULL");
  EXPECT_EQ(m.m_PageDefs[4].width, 5);   // caption length + 1
  ASSERT_EQ(m.m_PageRows.size(), 2u);    // the unknown code is dropped
  // The stored row gains its market digit in front: 000001 becomes 0000001 and 600000 becomes
  // 1600000.
  EXPECT_EQ(m.m_PageRows[0].substr(0, 7), "0000001");
  EXPECT_EQ(m.m_PageRows[1].substr(0, 7), "1600000");
  EXPECT_EQ(m.m_Rows[0], market.Number("000001", 0));
  EXPECT_EQ(m.m_Rows[1], market.Number("600000", 1));
  // Row indexes count the kept rows only: row 1 is 600000, though it was the fourth line under the
  // header.
  EXPECT_FLOAT_EQ(m.GetPageCellValue(1, 2), -0.5f);
  EXPECT_EQ(m.GetPageCellValue(1, 9), REPORT_NO_VALUE);
  char t[8];
  m.GetPageCellText(t, sizeof t, 0, 1);
  EXPECT_STREQ(t, "平安");
}

TEST(GridPage, WithoutCodeColumnAndErrors) {
  PageModel m;
  m.m_ListType = 101;
  m.m_SectorId = 0;
  // The second definition is faulty. It ends the header, so the valid third one is not taken
  // either, but the rows below still load.
  std::string page = "#$#\nA&B&F&5|bad&def|C&D&F&3\nx|y\nz|w\n";
  m.LoadServerPageText(page.data(), page.size());
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.errors[0], "配置文件第2行数据有错误!");
  EXPECT_EQ(m.m_PageDefs.size(), 1u);
  ASSERT_EQ(m.m_Rows.size(), 2u);
  // With no code column there is no security to look up, and row k gets -(k + 1).
  EXPECT_EQ(m.m_Rows[0], -1);
  EXPECT_EQ(m.m_Rows[1], -2);
}

TEST(GridPage, EmptyHeaderAndLongLines) {
  PageModel m;
  m.m_ListType = 100;
  std::string page = "#$#\n\n1|2\n";
  m.LoadServerPageText(page.data(), page.size());
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.errors[0], "无配置信息");
  EXPECT_TRUE(m.m_PageDefs.empty());
  PageModel n;
  n.m_ListType = 100;
  // The line of 1023 characters ends the reading: row1 stays, row3 after it is not taken.
  std::string longer = "#$#\nA&B&F&5\nrow1\n" + std::string(1023, 'x') + "\nrow3\n";
  n.LoadServerPageText(longer.data(), longer.size());
  EXPECT_EQ(n.m_PageRows.size(), 1u);
}

TEST(GridPage, BoundedCaptionsDefinitionsAndRows) {
  PageModel m;
  m.m_ListType = 100;
  std::string cap(60, 'c');
  std::string def = "f&" + cap + "&F&5";
  std::string page = "#$#\n" + def + "\n";
  for (int i = 0; i < 6100; ++i) page += "r" + std::to_string(i) + "\n";
  m.LoadServerPageText(page.data(), page.size());
  ASSERT_EQ(m.m_PageDefs.size(), 1u);
  EXPECT_EQ(std::string(m.m_PageDefs[0].caption).size(), 40u);
  EXPECT_EQ(m.m_PageRows.size(), 6000u);
  EXPECT_EQ(m.m_Rows.size(), 6000u);
  // A definition is read to 127 bytes: a width beyond that is not seen.
  page_column_def d;
  // 2 + 122 + 3 = 127 bytes come before the digits, so the width reads as empty, which counts as 0
  // and gives 1.
  std::string longDef = "f&" + std::string(122, 'c') + "&F&77";
  EXPECT_EQ(m.ParseColumnDef(&d, longDef.c_str()), 1);
  EXPECT_EQ(d.width, 1);   // the width digits lie beyond byte 127
}

// Widths of any size: over 119 the caption's width, the largest numbers too.
TEST(GridPage, ColumnWidthsOfAnySize) {
  PageModel m;
  // Up to 119 the result is the number plus one: 8 gives 9, -1 gives 0. Above that the caption
  // "name" gives 4 + 1 = 5, for 2147483647 as well, where adding one would overflow. A huge
  // negative number stops at -32768.
  struct {
    const char* width;
    int expected;
  } cases[] = {{"8", 9},           {"119", 120},         {"120", 5},          {"2147483647", 5},
               {"9999999999999", 5}, {"-1", 0},           {"", 1},             {"-99999999999", -32768},
               {"99999999999999999999", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    page_column_def d;
    const std::string def = std::string("f&name&F&") + c.width;
    ASSERT_EQ(m.ParseColumnDef(&d, def.c_str()), 1);
    EXPECT_EQ(d.width, c.expected);
  }
}

TEST(GridPage, EncipheredFilesAreReadInMemory) {
  kvtest::SampleMarket market;
  PageModel m;
  m.m_ListType = 100;
  m.group.encrypted = 1;
  m.group.number = 1;
  std::string plain = "#$#\nA&B&F&5\nr1\n";
  std::string key = "mox_pe_dl";
  // The key length includes the terminating zero byte, and the reader has to use the same length
  // to get the plain text back.
  std::string enc = CFileCrypt::EncryptBuffer(plain.data(), plain.size(), key.c_str(), (int)key.size() + 1);
  market.Dir().Write("hq_cache/tend_std01.dat", enc);
  m.LoadServerPage();
  EXPECT_EQ(m.m_PageRows.size(), 1u);
  std::string text = "intro#$#first page#$#second";
  market.Dir().Write("hq_cache/tend_std01.tat",
                     CFileCrypt::EncryptBuffer(text.data(), text.size(), key.c_str(), (int)key.size() + 1));
  std::string out;
  EXPECT_EQ(m.LoadTextPage(m.PageFileName(1, ".tat"), 0, &out), 1);
  EXPECT_EQ(out, "first page");
  // A wrong key: the message, the page kept.
  std::string saved = g_GridPageKey;
  g_GridPageKey = "other";
  m.LoadServerPage();
  g_GridPageKey = saved;
  ASSERT_EQ(m.errors.size(), 1u);
  EXPECT_EQ(m.errors[0], "数据处理失败");
  // The row is still the one from the first load; a failed load must not clear the page.
  EXPECT_EQ(m.m_PageRows.size(), 1u);
}

TEST(GridPage, KeyFromTheSettingWithItsDefault) {
  kvtest::MarketCacheDir dir;
  const std::string cfg = dir.Dir() + "/connect.cfg";
  // The file does not exist yet, which gives the default key.
  LoadGridPageKey(cfg);
  EXPECT_EQ(g_GridPageKey, "mox_pe_dl");
  dir.Write("connect.cfg", "[Other]\r\nGridPageKey=other_key\r\n");
  LoadGridPageKey(cfg);
  EXPECT_EQ(g_GridPageKey, "other_key");
  g_GridPageKey = "mox_pe_dl";
}

int g_updates = 0;

TEST(GridPage, PageFilesAreBroughtUpToDateFirstExceptInDebugMode) {
  kvtest::SampleMarket market;
  market.Dir().Write("hq_cache/tend_std01.dat", "#$#\nA&B&F&5\nr1\n");
  PageModel m;
  m.m_ListType = 100;
  m.group.number = 1;
  g_updates = 0;
  SetGridPageFilesUpdater([] { ++g_updates; });
  m.LoadServerPage();
  EXPECT_EQ(g_updates, 1);
  EXPECT_EQ(m.m_PageLoaded, 1);
  // Debug mode skips the updater but still loads the page, so the count stays at 1.
  g_GridDebugMode = 1;
  m.LoadServerPage();
  EXPECT_EQ(g_updates, 1);
  g_GridDebugMode = 0;
  SetGridPageFilesUpdater(nullptr);
  m.LoadServerPage();
  EXPECT_EQ(g_updates, 1);
  // Three loads leave one row: each load replaces the rows instead of adding to them.
  EXPECT_EQ(m.m_PageRows.size(), 1u);
}

}  // namespace
