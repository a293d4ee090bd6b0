// Settings files that are there but cannot be read are never written, and
// the user hears of them once.
#include "common/settings_file.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/file_util.h"
#include "platform/core/msgbox.h"

namespace fs = std::filesystem;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("kv_settings_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    ResetSettingsGuard();
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      m_boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ResetSettingsGuard();
    fs::remove_all(m_dir);
  }
  std::string P(const char* name) const { return (m_dir / name).string(); }
  fs::path m_dir;
  std::vector<std::string> m_boxes;
};

// A folder of the file's name cannot be read as the file: it is guarded (and
// stays a folder); a missing file is no settings file yet and may be made.
TEST_F(SettingsFileTest, ThereButUnreadableIsGuardedMissingIsNot) {
  fs::create_directories(P("user.ini"));
  std::string bytes = "x";
  EXPECT_FALSE(ReadSettingsFile(P("user.ini"), &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(IsSettingsFileGuarded(P("user.ini")));
  EXPECT_FALSE(WriteSettingsFile(P("user.ini"), "[Other]\r\n"));
  EXPECT_TRUE(fs::is_directory(P("user.ini")));

  EXPECT_FALSE(ReadSettingsFile(P("syscomm.ini"), &bytes));
  EXPECT_FALSE(IsSettingsFileGuarded(P("syscomm.ini")));
  EXPECT_TRUE(WriteSettingsFile(P("syscomm.ini"), "[Other]\r\nNLB=1\r\n"));
  EXPECT_TRUE(ReadSettingsFile(P("syscomm.ini"), &bytes));
  EXPECT_EQ(bytes, "[Other]\r\nNLB=1\r\n");
  EXPECT_EQ(UnreadableSettingsFiles(), std::vector<std::string>{P("user.ini")});
}

// A file found unreadable stays guarded for the run even when it can be read
// again later: writing the defaults the run started with would lose it.
TEST_F(SettingsFileTest, GuardHoldsForTheRun) {
  fs::create_directories(P("scheme.dat"));
  std::string bytes;
  EXPECT_FALSE(ReadSettingsFile(P("scheme.dat"), &bytes));
  fs::remove(P("scheme.dat"));
  EXPECT_FALSE(WriteSettingsFile(P("scheme.dat"), "defaults"));
  EXPECT_FALSE(fs::exists(P("scheme.dat")));
  ResetSettingsGuard();
  EXPECT_TRUE(WriteSettingsFile(P("scheme.dat"), "defaults"));
}

TEST_F(SettingsFileTest, TheUserIsToldOnceWithEveryFile) {
  EXPECT_EQ(TellUnreadableSettings(), 0);   // nothing noted: nothing said
  fs::create_directories(P("user.ini"));
  fs::create_directories(P("block.cfg"));
  std::string bytes;
  ReadSettingsFile(P("user.ini"), &bytes);
  ReadSettingsFile(P("user.ini"), &bytes);
  ReadSettingsFile(P("block.cfg"), &bytes);
  EXPECT_EQ(TellUnreadableSettings(), 1);
  EXPECT_EQ(TellUnreadableSettings(), 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].find("user.ini"), std::string::npos);
  EXPECT_NE(m_boxes[0].find("block.cfg"), std::string::npos);
  EXPECT_EQ(UnreadableSettingsFiles().size(), 2u);
}

// A file found unreadable after the start's message (one read on demand, the
// formula files the engine reads later) is told in a message of its own,
// which names only the files not told before.
TEST_F(SettingsFileTest, AFileFoundLaterIsToldOnItsOwn) {
  fs::create_directories(P("user.ini"));
  std::string bytes;
  ReadSettingsFile(P("user.ini"), &bytes);
  EXPECT_EQ(TellUnreadableSettings(), 1);
  fs::create_directories(P("mark.dat"));
  EXPECT_TRUE(IsSettingsFileGuarded(P("mark.dat")));
  EXPECT_EQ(TellUnreadableSettings(), 1);
  EXPECT_EQ(TellUnreadableSettings(), 0);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_NE(m_boxes[1].find("mark.dat"), std::string::npos) << m_boxes[1];
  EXPECT_EQ(m_boxes[1].find("user.ini"), std::string::npos) << m_boxes[1];
}

// A file whose bytes its reader refused is kept under the first free .bad
// name, named with it at the start, and a save afterwards writes a new file.
TEST_F(SettingsFileTest, ADamagedFileIsSetAsideAndTold) {
  for (const char* n : {"user.ini", "user.ini.bad"}) std::ofstream(P(n), std::ios::binary) << n << "\x01junk";
  EXPECT_EQ(P("user.ini.bad1"), SetDamagedSettingsFileAside(P("user.ini")));
  EXPECT_FALSE(fs::exists(P("user.ini")));
  std::string bytes;
  ASSERT_TRUE(ReadSettingsFile(P("user.ini.bad1"), &bytes));
  EXPECT_EQ("user.ini\x01junk", bytes);
  EXPECT_FALSE(IsSettingsFileGuarded(P("user.ini")));
  EXPECT_TRUE(WriteSettingsFile(P("user.ini"), "[Other]\r\n"));
  EXPECT_EQ(SettingsFilesMovedAside(), std::vector<std::string>{P("user.ini.bad1")});
  // One that cannot be moved (a folder) is guarded where it is instead.
  fs::create_directories(P("line.dat/inside"));
  EXPECT_EQ("", SetDamagedSettingsFileAside(P("line.dat")));
  EXPECT_TRUE(IsSettingsFileGuarded(P("line.dat")));
  EXPECT_EQ(TellUnreadableSettings(), 1);
  EXPECT_EQ(TellUnreadableSettings(), 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].find("已损坏"), std::string::npos) << m_boxes[0];
  EXPECT_NE(m_boxes[0].find("user.ini -> user.ini.bad1"), std::string::npos) << m_boxes[0];
  EXPECT_NE(m_boxes[0].find("line.dat"), std::string::npos) << m_boxes[0];
}

// A settings file the user made read-only is left as it is: the write says it
// failed and the exit's save names it.
TEST_F(SettingsFileTest, AReadOnlyFileIsNotReplaced) {
  {
    std::ofstream f(P("colwidth.dat"), std::ios::binary);
    f << "mine";
  }
  fs::permissions(P("colwidth.dat"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WriteSettingsFile(P("colwidth.dat"), "defaults"));
  EXPECT_FALSE(WriteSettingsFileLater(P("colwidth.dat"), "defaults"));
  std::vector<std::string> failed;
  EXPECT_FALSE(SaveSettingsFile(P("colwidth.dat"), "defaults", &failed));
  EXPECT_EQ(failed, std::vector<std::string>{"colwidth.dat"});
  std::ifstream in(P("colwidth.dat"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "mine");
  fs::permissions(P("colwidth.dat"), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(WriteSettingsFile(P("colwidth.dat"), "defaults"));
}

}  // namespace
