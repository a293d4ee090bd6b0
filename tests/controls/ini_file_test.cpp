// The INI accessor: default and given sections, negative values, the
// 999-byte cut of GetString, and the window places kept in user.ini.
#include "controls/ini_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/profile.h"

namespace {
// Checks the INI accessor and the window place functions against a real file in a temporary
// directory. SetUp makes the directory but not user.ini, so a test starts with no file and the
// first write creates it. Some values are written or read through the Profile functions directly,
// which shows what is really in the file, apart from what CIniFile makes of it.
class IniFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's name is part of the directory name, so two tests of this fixture never share a
    // user.ini.
    dir = std::filesystem::temp_directory_path() /
          ("kivw_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    path = (dir / "user.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string path;
};
}  // namespace

TEST_F(IniFile, DefaultSectionAndGivenSection) {
  CIniFile ini;
  ini.SetFileName(path);
  ini.SetSection("KQSDlg");
  EXPECT_EQ(ini.GetInt("left", 77), 77);   // no file yet
  EXPECT_TRUE(ini.WriteInt(120, "left"));
  EXPECT_TRUE(ini.WriteInt(-35, "top"));
  // The third argument replaces the section for this call only: the later read of left without it
  // still gives 120, not 9.
  EXPECT_TRUE(ini.WriteInt(9, "left", "WarnGPDlg"));
  EXPECT_EQ(ini.GetInt("left", 0), 120);
  EXPECT_EQ(ini.GetInt("top", 0), -35);
  EXPECT_EQ(ini.GetInt("left", 0, "WarnGPDlg"), 9);
  EXPECT_EQ(ProfileGetString("KQSDlg", "top", "", path), "-35");   // the minus sign is written
  std::string s;
  ini.GetString(s, "missing");
  EXPECT_EQ(s, "");
  ini.GetString(s, "missing", "dflt");
  EXPECT_EQ(s, "dflt");
}

TEST_F(IniFile, GetStringCutsAt999Bytes) {
  const std::string longValue(1500, 'x');
  // Written past CIniFile, so all 1500 bytes are in the file and the cut to 999 happens on
  // reading.
  ASSERT_TRUE(ProfileWriteString("root", "text1", longValue.c_str(), path));
  CIniFile ini;
  ini.SetFileName(path);
  ini.SetSection("root");
  std::string s;
  ini.GetString(s, "text1");
  EXPECT_EQ(s.size(), 999u);
}

TEST_F(IniFile, WindowPlacesRoundTripPerWindow) {
  struct Case {
    const char* section;
    bool width;
    window_place place;
  } cases[] = {{"DeepWarnDlg", false, {10, 20, 0}},   {"KQSDlg", false, {-5, 300, 0}},
               {"KQS2Dlg", false, {640, 480, 0}},     {"WarnGPDlg", false, {1, 2, 0}},
               {"TJWarnGPDlg", false, {3, 4, 0}},     {"movinginfo", true, {100, 900, 1280}}};
  // All the windows are saved before the first is loaded, so a section that overwrote another
  // would show up below.
  for (const Case& c : cases) ASSERT_TRUE(SaveWindowPlace(path, c.section, c.place, c.width));
  for (const Case& c : cases) {
    // The -1 marks a field that loading left alone, which is what width must stay when c.width is
    // false.
    window_place p{-1, -1, -1};
    LoadWindowPlace(path, c.section, &p, c.width);
    EXPECT_EQ(p.left, c.place.left) << c.section;
    EXPECT_EQ(p.top, c.place.top) << c.section;
    EXPECT_EQ(p.width, c.width ? c.place.width : -1) << c.section;
  }
  EXPECT_EQ(ProfileGetInt("movinginfo", "width", 0, path), 1280);
  EXPECT_EQ(ProfileGetString("KQSDlg", "width", "none", path), "none");
  // A window never saved keeps the place it was given.
  window_place p{50, 60, 0};
  LoadWindowPlace(path, "Other", &p, true);
  EXPECT_EQ(p.left, 50);
  EXPECT_EQ(p.top, 60);
}
