// Indicator and information titles of the function menu and the keyboard
// spirit's indicator commands, with an engine that lacks one indicator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "data/kbd_commands.h"
#include "data/menu_titles.h"

namespace {

// Checks the menu rows and keyboard command lines that the title builders write into global
// tables. Row skips a three-character prefix of a menu row, and Kbd finds a command by its key.
// The builders read the global engine pointer and the information titles and switches, so a test
// sets these first and resets them at the end.
std::string Row(int n) { return g_FuncMenuRows[n] + 3; }
std::string Kbd(const char *key) {
  return g_KbdCommands[FindKbdCommand(key)].line;
}

TEST(MenuTitles, IndicatorRowsFromTheEngine) {
  const std::string dir =
      (std::filesystem::current_path() / "menu_titles_engine").string() + "/";
  std::filesystem::create_directories(dir);
  {
    CalcInterface engine;
    ASSERT_EQ(
        engine.Init(dir.c_str(), dir.c_str(), (dir + "Kivw.ini").c_str(), ""),
        1);
    tag_INDEXINFO *fsl = engine.GetIndexInfo(0, "FSL");
    ASSERT_NE(fsl, nullptr);
    // Must happen before the titles are built, because the builder then treats the indicator as
    // unknown.
    fsl->state |= ZELTAR_STATE_DELETED; // an engine that knows no FSL
    g_CalcInterface = &engine;
    BuildIndicatorTitles();
    BuildIndicatorMenu();
    // The missing indicator keeps its place in the count, so the rows after it do not shift: row
    // 56 goes with .301 and row 59 with .304.
    EXPECT_EQ(g_FuncMenuIndicatorCount, 22);
    EXPECT_EQ(Row(56).substr(0, 4), "MACD");
    EXPECT_EQ(Row(59), "未知指标");
    EXPECT_EQ(Kbd(".304"), "未知指标");
    EXPECT_EQ(Kbd(".301").substr(0, 9), ".301 MACD");
    EXPECT_EQ(Kbd(".322").substr(0, 9), ".322 MCST");
    EXPECT_EQ(g_KbdCommands[FindKbdCommand(".301")].command,
              301); // keys and commands stay
    // Without an engine the rebuilt lines fall back to the unknown title; the pointer must also be
    // cleared before the local engine is destroyed.
    g_CalcInterface = nullptr;
    BuildIndicatorMenu();
    EXPECT_EQ(Kbd(".301"), "未知指标");
  }
  std::filesystem::remove_all(dir);
}

TEST(MenuTitles, InformationRows) {
  g_InfoTitleCount = 3;
  g_InfoTitles[0] = "公告";
  g_InfoTitles[1] = "研究";
  g_InfoTitles[2] = "要闻";
  g_InfoMenuSwitches = info_menu_switches{1, 1, 1};
  BuildInfoMenuTitles();
  const char *expected[] = {"公告",     "研究",     "要闻",
                            "财经资讯", "服务资讯", "外挂资讯"};
  // Rows 110 to 112 show the three titles, and 113 to 115 the entries turned on by the three
  // switches.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Row(110 + i), expected[i]) << i;
  g_InfoTitleCount = 0;
  g_InfoMenuSwitches = info_menu_switches{};
}

} // namespace
