// The tree-structured key file: paths, type filters, text values and
// damaged files.
#include "common/registry_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tests/support/key_file_builder.h"

namespace fs = std::filesystem;

namespace {

using kvtest::TreeBuilder;
constexpr const char* kBanner = kvtest::kRegistryBanner;

// Builds one small tree for the tests that read a file. Add takes a name, a type, the data and the
// parent's index, with 0 as the root, and returns the new node's index for use as a parent.
class RegistryFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("regfile_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    int block = tree_.Add("Block", 0, "", 0);
    // Type 0 marks a key and the others here are values: 68 holds a number in raw bytes, low byte
    // first, and 67 a text stored without a terminator.
    tree_.Add("Count", 64 + 4, std::string("\x05\x00\x00\x00", 4), block);
    tree_.Add("Name", 67, "ABCDE", block);
    // A key and a value may share a name under one parent; the path's ending decides which one is
    // found.
    tree_.Add("Same", 0, "", block);
    tree_.Add("Same", 67, "value", block);
    int sub = tree_.Add("Sub", 0, "", block);
    tree_.Add("Deep", 67, "x", sub);
    // Differs from the key Block in case alone, which shows that names are matched
    // case-sensitively.
    tree_.Add("block", 67, "lower", 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& bytes) {
    std::string p = (dir_ / "block.dat").string();
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p;
  }
  fs::path dir_;
  TreeBuilder tree_;
};

TEST_F(RegistryFileTest, PathsFindKeysAndValues) {
  CRegistryFile f(kBanner);
  ASSERT_EQ(f.Load(Write(tree_.Build()).c_str(), 0), 0);
  struct Case {
    const char* path;
    bool found;
    const char* nodeName;
    // A trailing backslash asks for a key, and a path without one asks for a value. So Block alone
    // finds nothing, while Same gives type 67 or 0 depending on the ending. Leading and doubled
    // backslashes are skipped, and an empty path finds nothing.
    int type;
  } cases[] = {
      {"Block\\", true, "Block", 0},     {"Block", false, "", 0},           {"Block\\Count", true, "Count", 68},
      {"Block\\Same", true, "Same", 67}, {"Block\\Same\\", true, "Same", 0}, {"\\Block\\\\Name", true, "Name", 67},
      {"Block\\Sub\\Deep", true, "Deep", 67}, {"block", true, "block", 67}, {"BLOCK\\Name", false, "", 0},
      {"", false, "", 0},               {"Block\\Missing", false, "", 0},
  };
  for (const Case& c : cases) {
    int i = f.FindPath(c.path);
    EXPECT_EQ(i >= 0, c.found) << c.path;
    if (i >= 0 && c.found) {
      EXPECT_STREQ(f.Node(i)->name, c.nodeName) << c.path;
      EXPECT_EQ(f.Node(i)->type, c.type) << c.path;
    }
  }
  EXPECT_EQ(f.FindPath("a\\b\\c\\d\\e\\f\\g"), -1);   // more than six components
  EXPECT_EQ(f.FindPath((std::string(64, 'a')).c_str()), -1);
}

TEST_F(RegistryFileTest, GetValueCopiesDataAndTerminatesTexts) {
  CRegistryFile f(kBanner);
  ASSERT_EQ(f.Load(Write(tree_.Build()).c_str(), 0), 0);
  int count = 0;
  // Number data is copied as raw bytes, so the target must have the stored size and byte order.
  EXPECT_EQ(f.GetValue("Block\\Count", (char*)&count, sizeof count), 0);
  EXPECT_EQ(count, 5);
  char buf[16];
  EXPECT_EQ(f.GetValue("Block\\Name", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "ABCDE");
  // The text needs six bytes with its terminator. Five still count as success, so a caller can't
  // tell from the result that the text was cut.
  char five[5];
  EXPECT_EQ(f.GetValue("Block\\Name", five, sizeof five), 0);
  EXPECT_STREQ(five, "ABCD");   // the terminator takes the last byte
  EXPECT_EQ(f.GetValue("Block\\", buf, sizeof buf), -1);   // a key carries no data
  EXPECT_EQ(f.GetValue("Nothing", buf, sizeof buf), -1);
}

TEST_F(RegistryFileTest, DamagedFilesAreRefused) {
  std::string good = tree_.Build();
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string wrongBanner = tree_.Build("Registry ver:1.0 (1999-9-29)");
  // Ends the file 150 bytes after the header, inside the node table.
  std::string shortTable = good.substr(0, sizeof(registry_header) + 150);
  // Lacks just the last byte, so the header and nodes are complete but some data reaches past the
  // end.
  std::string dataPastEnd = good.substr(0, good.size() - 1);
  std::string hugeCount = good;
  // Over a million nodes claimed by a file that holds a handful; the count has to be checked
  // before it is used to size or read the table.
  std::int32_t big = 1 << 20;
  std::memcpy(&hugeCount[72], &big, 4);
  std::string negOffset = good;
  std::int32_t neg = -100;
  std::memcpy(&negOffset[64], &neg, 4);
  Case cases[] = {{"banner", wrongBanner}, {"short", shortTable}, {"data", dataPastEnd},
                  {"count", hugeCount},    {"offset", negOffset},  {"tiny", "Registry"}};
  for (const Case& c : cases) {
    CRegistryFile f(kBanner);
    EXPECT_EQ(f.Load(Write(c.bytes).c_str(), 0), -1) << c.name;
    char buf[8];
    // After a refused load no part of the file may be reachable, so even a path that was valid in
    // the undamaged tree fails.
    EXPECT_EQ(f.GetValue("Block\\Name", buf, sizeof buf), -1) << c.name;
  }
}

TEST_F(RegistryFileTest, LoopingLinksDoNotHang) {
  std::string bytes = tree_.Build();
  // Make the last node's next sibling point back at the root.
  std::int32_t zero = 0;
  // Finds the last record in the node table; its sibling link lies 84 bytes into the record.
  std::size_t last = sizeof(registry_header) + (tree_.nodes.size() - 1) * sizeof(registry_node);
  std::memcpy(&bytes[last + 84], &zero, 4);
  CRegistryFile f(kBanner);
  EXPECT_EQ(f.Load(Write(bytes).c_str(), 0), 0);
  // The damaged link passes Load, so the search itself has to end on a circular list. A name that
  // does not exist forces it to walk the whole chain.
  EXPECT_EQ(f.FindPath("Nothing"), -1);
}

TEST_F(RegistryFileTest, MissingFileGivesAnEmptyTree) {
  CRegistryFile f(kBanner);
  // A missing file is no error, unlike a damaged one: Load returns 0 and leaves a tree with just
  // its root.
  EXPECT_EQ(f.Load((dir_ / "none.dat").string().c_str(), 0), 0);
  EXPECT_EQ(f.NodesInUse(), 1);
  EXPECT_STREQ(f.Node(0)->name, "Root");
  char buf[4];
  EXPECT_EQ(f.GetValue("Block\\Name", buf, sizeof buf), -1);
}

TEST_F(RegistryFileTest, AddNodeLinksAsFirstChildUntilFull) {
  CRegistryFile f(kBanner);
  // Starts an empty tree without any file, ready for AddNode.
  ASSERT_EQ(f.Load(nullptr, 1), 0);
  int a = f.AddNode("A", 0, nullptr, 0, 0);
  int v1 = f.AddNode("V", 67, "one", 3, a);
  int v2 = f.AddNode("W", 67, "two", 3, a);
  // A new node goes to the front of its parent's list. W was added after V, so the key points to
  // W, W's next is V and V's prev is W.
  EXPECT_EQ(f.Node(a)->child, v2);
  EXPECT_EQ(f.Node(v2)->next, v1);
  EXPECT_EQ(f.Node(v1)->prev, v2);
  char buf[8];
  EXPECT_EQ(f.GetValue("A\\V", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "one");
  EXPECT_EQ(f.FindChild("V", a, 67), v1);
  // The name matches but the type does not, so the node is not returned.
  EXPECT_EQ(f.FindChild("V", a, 68), -1);
  // An index beyond the nodes in use is refused, not followed.
  EXPECT_EQ(f.FindChild("V", 999, 64), -1);
  while (f.NodesInUse() < CRegistryFile::kMaxNodes) ASSERT_GE(f.AddNode("n", 0, nullptr, 0, 0), 0);
  // The table has a fixed capacity; once it is full, AddNode returns -1, which callers must check
  // before using the result as a parent.
  EXPECT_EQ(f.AddNode("n", 0, nullptr, 0, 0), -1);
}

}  // namespace
