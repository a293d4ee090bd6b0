// The company and branch lists and the information trees of the
// information configuration file.
#include "net/info_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/core/gbk.h"

namespace {

// Each test writes a short INI text to a temporary file named after the process id, has a reader
// parse it and checks what came out. The text is given in UTF-8 and stored as GBK, so names are
// converted back before they are compared. ReadCompanyConfig fills the global g_CompanyLists,
// while ReadInfoTreeConfig fills the tree it is handed. A second Write in a test truncates the
// file and so replaces the first text.
class InfoConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_file = (std::filesystem::temp_directory_path() / ("kv_info_" + std::to_string(::getpid()) + ".ini")).string();
  }
  void TearDown() override { std::filesystem::remove(m_file); }
  void Write(const std::string& utf8) { std::ofstream(m_file, std::ios::binary) << Utf8ToGbk(utf8); }
  std::string m_file;
};

TEST_F(InfoConfigTest, CompanyCountsAndDefaults) {
  Write("[company]\r\ncompanyid_01=7\r\n[branch]\r\nbranch_num=2\r\nbranchstr_02=营业部二\r\n");
  ReadCompanyConfig(m_file);
  ASSERT_EQ(1, g_CompanyLists.companyCount);   // company_num missing: one
  EXPECT_EQ(7, g_CompanyLists.companyId[0]);
  EXPECT_STREQ("***", g_CompanyLists.companyName[0]);
  ASSERT_EQ(2, g_CompanyLists.branchCount);
  EXPECT_STREQ("***", g_CompanyLists.branchName[0]);
  EXPECT_EQ("营业部二", GbkToUtf8(g_CompanyLists.branchName[1]));
  EXPECT_EQ(1, g_CompanyLists.expandAllTree);

  // Counts are clamped: 40 companies become 30 and -3 branches become 0, so key _30 fills the last
  // slot, index 29. Speeds and the status text are found under both spellings of the section.
  Write("[company]\r\ncompany_num=40\r\ncompanystr_30=" + std::string(40, 'x') + "\r\nismeta_30=1\r\n"
        "[branch]\r\nbranch_num=-3\r\n[Gn]\r\nExpandAllTree=0\r\nrollinfo_slow=3\r\nrollinfo_slow5=9\r\n"
        "[gn]\r\nstatusbar_show=abc\r\n");
  ReadCompanyConfig(m_file);
  EXPECT_EQ(30, g_CompanyLists.companyCount);
  EXPECT_EQ(std::string(27, 'x'), g_CompanyLists.companyName[29]);   // a 28-byte read
  EXPECT_EQ(1, g_CompanyLists.companyMeta[29]);
  EXPECT_EQ(0, g_CompanyLists.branchCount);
  EXPECT_EQ(0, g_CompanyLists.expandAllTree);
  EXPECT_EQ(3, g_CompanyLists.rollSpeed[0]);
  EXPECT_EQ(9, g_CompanyLists.rollSpeed[4]);
  EXPECT_STREQ("abc", g_CompanyLists.statusBarText);
}

TEST_F(InfoConfigTest, TreeNodesByTheUsersLevel) {
  Write("[infotree_2]\r\nnode_num=3\r\nnoderid_01=11\r\nnodestr_01=要闻\r\nnodeurl_01=http://a/1\r\n"
        "nodeqx_02=3\r\nnodestr_02=专家\r\nnoderid_02=12\r\nnodeopenie_02=1\r\n"
        "nodeqx_03=1\r\nnodestr_03=公告\r\nnodefile_03=gg.txt\r\n");
  info_tree t;
  ReadInfoTreeConfig(m_file, 2, &t, 1);
  ASSERT_EQ(2, t.count);
  EXPECT_EQ("要闻", GbkToUtf8(t.name[0]));
  EXPECT_STREQ("http://a/1", t.url[0]);
  EXPECT_EQ("公告", GbkToUtf8(t.name[1]));   // took the dropped node's slot, no "*" at level 1
  EXPECT_STREQ("gg.txt", t.file[1]);
  // At level 3 the node with nodeqx_02=3 is kept, so the same file now gives three nodes.
  ReadInfoTreeConfig(m_file, 2, &t, 3);
  ASSERT_EQ(3, t.count);
  EXPECT_EQ("专家*", GbkToUtf8(t.name[1]));
  EXPECT_EQ(12, t.id[1]);
  EXPECT_EQ(1, t.openInBrowser[1]);
  EXPECT_EQ(3, t.level[1]);
  // The tree still holds three nodes from the call before, so a zero count shows that it is reset.
  ReadInfoTreeConfig(m_file, 5, &t, 9);   // no such tree
  EXPECT_EQ(0, t.count);
  Write("[infotree_1]\r\nnode_num=500\r\n");
  ReadInfoTreeConfig(m_file, 1, &t, 0);
  EXPECT_EQ(100, t.count);
  EXPECT_STREQ("***", t.name[99]);
  ReadInfoTreeConfig(m_file, 1, nullptr, 0);
}

}  // namespace
