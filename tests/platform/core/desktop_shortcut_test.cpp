// Desktop shortcuts as desktop entries: the entry written, deleting one that
// is not there, and names that are not plain file names.
#include "platform/core/desktop_shortcut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the shortcut functions against a private folder in place of the real desktop. SetUp points
// XDG_DESKTOP_DIR at an empty folder named after the process id before a path is asked for, and
// TearDown puts the variable back and removes the folder. Creation takes the full path from
// DesktopShortcutPath, while deletion takes the bare name.
class DesktopShortcut : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() / ("kivw_desktop_" + std::to_string(getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    const char* old = std::getenv("XDG_DESKTOP_DIR");
    m_had = old != nullptr;
    // Copied, because the setenv below may invalidate the pointer from getenv.
    if (old) m_old = old;
    setenv("XDG_DESKTOP_DIR", m_dir.c_str(), 1);
  }
  void TearDown() override {
    if (m_had) setenv("XDG_DESKTOP_DIR", m_old.c_str(), 1);
    else unsetenv("XDG_DESKTOP_DIR");
    std::filesystem::remove_all(m_dir);
  }
  std::filesystem::path m_dir;
  bool m_had = false;
  std::string m_old;
};

TEST_F(DesktopShortcut, CreateAndDelete) {
  const std::string link = DesktopShortcutPath("行情终端");
  ASSERT_EQ(m_dir.string() + "/行情终端.desktop", link);
  ASSERT_EQ(1, CreateDesktopShortcut("/opt/kiv w/kivw", link));
  std::ifstream f(link);
  std::stringstream ss;
  ss << f.rdbuf();
  // The program path has a space, so Exec is quoted; Path, its folder, is written without quotes.
  EXPECT_EQ("[Desktop Entry]\nType=Application\nVersion=1.0\nName=行情终端\nExec=\"/opt/kiv w/kivw\"\n"
            "Path=/opt/kiv w\nTerminal=false\n",
            ss.str());
  struct stat st {};
  ASSERT_EQ(0, stat(link.c_str(), &st));
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(1, DeleteDesktopShortcut("行情终端"));
  EXPECT_FALSE(std::filesystem::exists(link));
  EXPECT_EQ(1, DeleteDesktopShortcut("行情终端"));   // not there: still 1
}

TEST_F(DesktopShortcut, NamesThatAreNoPlainFileNames) {
  std::ofstream(m_dir / "keep.desktop") << "x";
  for (const char* name : {"", ".", "..", "../keep", "a/b", "a\\b"}) EXPECT_EQ("", DesktopShortcutPath(name)) << name;
  // Joined unchecked, this name would lead back to keep.desktop. The result is 1 even so, so only
  // the file's survival shows the refusal.
  EXPECT_EQ(1, DeleteDesktopShortcut("../" + m_dir.filename().string() + "/keep"));
  EXPECT_TRUE(std::filesystem::exists(m_dir / "keep.desktop"));
}

}  // namespace
