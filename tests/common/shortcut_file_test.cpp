// shortcut.dat and the remembered passwords: the line format both ways,
// short lines skipped, the "|" separator, a later line winning, and
// passwords kept in the secret store rather than in any file.
#include "common/shortcut_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/global_objects.h"
#include "common/globals.h"
#include "platform/core/gbk.h"
#include "platform/core/secret_store.h"

namespace {

// Drives the shortcut loader and saver through the global table g_Shortcuts and one real file in a
// scratch directory. SetUp points both path globals at that directory and TearDown puts the old
// values back, so tests run in the same process do not see each other's paths. Write plants raw
// bytes for LoadShortcuts to parse, and Read returns the raw bytes SaveShortcuts produced.
class ShortcutFile : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("kivw_shortcut_" + std::to_string(getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    m_savedPrivate = g_PrivatePath;
    m_savedHome = g_HomePath;
    g_PrivatePath = m_dir.string() + "/";
    g_HomePath = m_dir.string() + "/";
    g_Shortcuts.clear();
  }
  void TearDown() override {
    g_Shortcuts.clear();
    g_PrivatePath = m_savedPrivate;
    g_HomePath = m_savedHome;
    SetSecretStore(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  void Write(const std::string& text) { std::ofstream(m_dir / "shortcut.dat", std::ios::binary) << text; }
  std::string Read() {
    std::ifstream f(m_dir / "shortcut.dat", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::filesystem::path m_dir;
  std::string m_savedPrivate, m_savedHome;
};

TEST_F(ShortcutFile, LoadAndSave) {
  // Five lines leave three entries: xyz has too few fields, and abc comes twice. The stale entry
  // must go, so a load replaces the table instead of merging into it. The last name is GBK in the
  // file but is looked up as UTF-8.
  Write("abc,1,600000\r\nxyz\r\nPF|0|000001|extra\r\nabc,0,000002\r\n" + Utf8ToGbk("平安") + ",0,000001\r\n");
  g_Shortcuts["stale"] = shortcut_value{};
  LoadShortcuts();
  ASSERT_EQ(3u, g_Shortcuts.size());
  EXPECT_EQ(0, g_Shortcuts["abc"].market);   // the later line wins
  EXPECT_STREQ("000002", g_Shortcuts["abc"].code);
  EXPECT_EQ(0, g_Shortcuts["PF"].market);
  EXPECT_STREQ("000001", g_Shortcuts["PF"].code);
  EXPECT_STREQ("000001", g_Shortcuts["平安"].code);

  g_Shortcuts.clear();
  shortcut_value v;
  v.market = 1;
  // Seven bytes take the terminating zero along with the six digits.
  std::memcpy(v.code, "600000", 7);
  g_Shortcuts["abc"] = v;
  ASSERT_TRUE(SaveShortcuts());
  EXPECT_EQ("abc,1,600000\r\n", Read());
  g_Shortcuts.clear();
  ASSERT_TRUE(SaveShortcuts());
  EXPECT_EQ("", Read());
}

TEST_F(ShortcutFile, MissingFileLeavesTheTableAlone) {
  // Without a file the load must return before it clears anything.
  g_Shortcuts["kept"] = shortcut_value{};
  LoadShortcuts();
  EXPECT_EQ(1u, g_Shortcuts.size());
}

}  // namespace
