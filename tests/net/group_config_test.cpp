// The trend-navigation groups: two levels from the ParentName values, the
// items of each group, the selection.
#include "net/group_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/core/gbk.h"

namespace {

// The file name holds the process id, so test processes running side by side do not overwrite each
// other's file. The group tables are globals, so TearDown clears them for the next test.
class GroupConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_file = (std::filesystem::temp_directory_path() / ("kv_tend_" + std::to_string(::getpid()) + ".cfg")).string();
  }
  void TearDown() override {
    std::filesystem::remove(m_file);
    ClearGroupConfig();
  }
  // The literals are UTF-8 and the file is GBK, so the names compared below have also passed
  // through the reader's conversion. The temporary stream closes at the end of the statement,
  // before the file is read.
  void Write(const std::string& utf8) { std::ofstream(m_file, std::ios::binary) << Utf8ToGbk(utf8); }
  std::string m_file;
};

// Group A has no parent and takes index 0. B names P, so P is made at 1 and B follows at 2; C
// finds P again and takes 3. The fourth group makes Q at 4 and, having no name, becomes 未知 at 5.
TEST_F(GroupConfigTest, ParentsAreMadeFromParentName) {
  Write("[GROUP]\r\nNum=4\r\nName01=A\r\nName02=B\r\nName03=C\r\n"
        "[GROUP01]\r\nNum=2\r\nName01=甲\r\nTitle01=甲标题\r\nName02=乙\r\nType=3\r\n"
        "[GROUP02]\r\nParentName=P\r\nBENCRYPTED=1\r\nNum=1\r\n"
        "[GROUP03]\r\nParentName=P\r\nNum=1\r\nName01=丙\r\n"
        "[GROUP04]\r\nParentName=Q\r\n");
  ReadGroupConfig(m_file, 1);
  ASSERT_EQ(6u, g_Groups.size());   // A, P, B, C, Q, 未知
  EXPECT_EQ("A", g_Groups[0].name);
  EXPECT_EQ("P", g_Groups[1].name);
  EXPECT_EQ("B", g_Groups[2].name);
  EXPECT_EQ("C", g_Groups[3].name);
  EXPECT_EQ("Q", g_Groups[4].name);
  EXPECT_EQ("未知", g_Groups[5].name);
  // Children and parents are indexes into g_Groups, not section numbers.
  EXPECT_EQ((std::vector<std::int32_t>{2, 3}), g_Groups[1].children);
  // A parent made from ParentName has number 0, while C keeps 3 from its section GROUP03.
  EXPECT_EQ(0, g_Groups[1].number);
  EXPECT_EQ(-1, g_Groups[1].parent);
  EXPECT_EQ(1, g_Groups[2].parent);
  EXPECT_EQ(1, g_Groups[3].parent);
  EXPECT_EQ(3, g_Groups[3].number);
  EXPECT_EQ(4, g_Groups[5].parent);
  // One link for each of the four numbered groups, none for P and Q. The third is C's: parent at
  // index 1, second child there.
  ASSERT_EQ(4u, g_GroupLinks.size());
  EXPECT_EQ(1, g_GroupLinks[2].groupIndex);
  EXPECT_EQ(1, g_GroupLinks[2].childPosition);
  // The items and options of each named group.
  EXPECT_EQ((std::vector<std::string>{"甲", "乙"}), g_Groups[0].itemNames);
  // The second item has no Title02, so its name stands in.
  EXPECT_EQ((std::vector<std::string>{"甲标题", "乙"}), g_Groups[0].itemTitles);
  EXPECT_EQ(3, g_Groups[0].type);
  EXPECT_EQ(1, g_Groups[2].encrypted);
  // B announces one item but names none; the item is kept under the placeholder name.
  EXPECT_EQ((std::vector<std::string>{"未知"}), g_Groups[2].itemNames);
  EXPECT_EQ((std::vector<std::string>{"丙"}), g_Groups[3].itemNames);
  EXPECT_TRUE(g_Groups[1].itemNames.empty());

  EXPECT_EQ(2, SelectGroup(2));
  EXPECT_EQ(1, IsGroupSelected(2));
  EXPECT_EQ(0, IsGroupSelected(0));
  // An index outside the table is returned as given, and it still ends the selection of group 2.
  EXPECT_EQ(9, SelectGroup(9));
  EXPECT_EQ(0, IsGroupSelected(2));
  EXPECT_EQ(0, IsGroupSelected(100));

  // An item's record; null outside the table. A new group remembers sub-page 0 and no tab.
  ASSERT_NE(nullptr, GetGroupItem(3));
  EXPECT_EQ("C", GetGroupItem(3)->name);
  EXPECT_EQ(0, GetGroupItem(3)->curItem);
  EXPECT_EQ(-1, GetGroupItem(3)->tabPos);
  EXPECT_EQ(nullptr, GetGroupItem(6));
  EXPECT_EQ(nullptr, GetGroupItem(-1));
}

// The first file is valid, so only the 0 argument keeps the tables empty. IsGroupSelected must
// also answer 0 on an empty table.
TEST_F(GroupConfigTest, OffOrMissingGivesNoGroups) {
  Write("[GROUP]\r\nNum=1\r\nName01=A\r\n");
  ReadGroupConfig(m_file, 0);
  EXPECT_TRUE(g_Groups.empty());
  EXPECT_TRUE(g_GroupLinks.empty());
  EXPECT_EQ(0, IsGroupSelected(0));
  ReadGroupConfig(m_file + ".none", 1);
  EXPECT_TRUE(g_Groups.empty());
  Write("[GROUP]\r\nNum=2000000000\r\n");
  ReadGroupConfig(m_file, 1);
  // No section exists for these groups, yet each number from 1 to 99 gets an entry; the count
  // alone decides.
  EXPECT_EQ(99u, g_Groups.size());   // two-digit sections only
}

}  // namespace
