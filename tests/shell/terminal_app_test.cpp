// The start-up and exit on fixture installation folders, in process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/core/module.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "shell/outside_modules.h"
#include "shell/services/shell_state.h"
#include "shell/terminal_app.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_messages;
int g_answer = IDOK;
std::vector<std::string> g_launched;

long RecordLaunch(const std::vector<std::string>& argv, const std::string&) {
  g_launched = argv;
  return 4242;
}

std::string BinDir() {
  const char* v = std::getenv("KIVW_BIN_DIR");
  return v ? v : "";
}

class StartupTest : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    fs::remove_all(m_private);   // the start makes it
    m_cwd = fs::current_path();
    PrepareFolder(m_root);
    fs::current_path(m_root);
    g_messages.clear();
    g_answer = IDOK;
    SetMessageBoxBackend([](const std::string& text, const std::string&, UINT) {
      g_messages.push_back(text);
      return g_answer;
    });
    SetModuleDir(BinDir());
  }
  void TearDown() override {
    fs::current_path(m_cwd);
    SetMessageBoxBackend(nullptr);
    SetModuleDir("");
    SetProcessLauncher(nullptr);
    ShellFolderTest::TearDown();
  }
  // An installation folder: connect.cfg and the edition's resource bundle.
  static void PrepareFolder(const std::string& dir, const std::string& other = "") {
    WriteFileBytes(dir + "connect.cfg", "[Other]\r\n" + other);
    fs::copy_file(BinDir() + "/res_pelm.rcc", dir + "res_pelm.rcc", fs::copy_options::overwrite_existing);
  }
  static void Configure(const std::string& dir, const std::string& other) {
    WriteFileBytes(dir + "connect.cfg", "[Other]\r\n" + other);
  }
  // An app whose login succeeds offline and whose main frame is a no-op.
  static void LoggedIn(CTerminalApp* app) {
    app->m_hooks.runLoginDialog = [app] {
      app->m_offline = 1;
      return IDOK;
    };
    app->m_hooks.createMainFrame = [] { return TRUE; };
  }
  fs::path m_cwd;
};

TEST_F(StartupTest, CancelledLoginStopsAfterMakingThePerUserFolder) {
  CTerminalApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.m_lastStep, 24);
  EXPECT_EQ(app.m_quitPosted, 1);
  EXPECT_EQ(fs::path(ResolvePathForTest(g_HomePath)), fs::path(m_root));
  for (const char* sub : {"blocknew", "invest", "tmp", "cache", "hq_cache", "zst_cache", "info_cache", "export", "pad",
                          "lc", "gs_bak", "diy"})
    EXPECT_TRUE(fs::is_directory(m_private + sub)) << sub;
  for (const char* sub : {"RemoteSH", "RemoteSZ", "Vipdoc/sz/lday", "Vipdoc/sh/fzline", "Vipdoc/ds/lday"})
    EXPECT_TRUE(fs::is_directory(m_root + sub)) << sub;
  EXPECT_NE(g_Wendal.handle, nullptr);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(g_Wendal.handle, nullptr);
  EXPECT_EQ(app.ExitInstance(), 0);   // a second exit does nothing
}

TEST_F(StartupTest, LoggedInStartReachesTheMainFrame) {
  CTerminalApp app;
  LoggedIn(&app);
  EXPECT_TRUE(app.InitInstance());
  EXPECT_EQ(app.m_lastStep, 35);
  EXPECT_EQ(g_Offline, 1);
  EXPECT_EQ(g_Online, 0);
  app.ExitInstance();
  EXPECT_TRUE(fs::exists(m_private + "overlap.dat"));
}

TEST_F(StartupTest, SecondStartInTheSameFolder) {
  CTerminalApp first;
  LoggedIn(&first);
  ASSERT_TRUE(first.InitInstance());

  Configure(m_root, "OnlyOne=1\r\n");
  {
    CTerminalApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.m_earlyExit, 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "一个目录下只能运行一个本系统!");
    second.ExitInstance();
  }
  Configure(m_root, "");
  g_messages.clear();
  g_answer = IDCANCEL;
  {
    CTerminalApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.m_earlyExit, 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("是否继续"), std::string::npos);
    second.ExitInstance();
  }
  g_messages.clear();
  g_answer = IDOK;
  {
    CTerminalApp second;
    LoggedIn(&second);
    EXPECT_TRUE(second.InitInstance());   // the user chose to go on
    EXPECT_EQ(g_messages.size(), 1u);
    second.ExitInstance();
  }
  Configure(m_root, "OnlyOne=1\r\n");
  g_messages.clear();
  {
    CTerminalApp second;
    LoggedIn(&second);
    second.SetCommandLine("nodetect");
    EXPECT_TRUE(second.InitInstance());
    EXPECT_TRUE(g_messages.empty());
    second.ExitInstance();
  }
  first.ExitInstance();
  // With the first copy gone the folder is free again.
  CTerminalApp third;
  LoggedIn(&third);
  EXPECT_TRUE(third.InitInstance());
  EXPECT_TRUE(g_messages.empty());
  third.ExitInstance();
}

TEST_F(StartupTest, TwoFoldersRunSideBySide) {
  std::string other = m_root + "second_install/";
  fs::create_directories(other);
  PrepareFolder(other, "OnlyOne=1\r\n");
  Configure(m_root, "OnlyOne=1\r\n");
  CTerminalApp first;
  LoggedIn(&first);
  ASSERT_TRUE(first.InitInstance());
  fs::current_path(other);
  CTerminalApp second;
  LoggedIn(&second);
  EXPECT_TRUE(second.InitInstance());
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(ResolvePathForTest(g_PrivatePath), ResolvePathForTest(other + "Z0002"));
  second.ExitInstance();
  first.ExitInstance();
}

TEST_F(StartupTest, MissingTradingModuleStopsTheStart) {
  fs::path empty = fs::path(m_root) / "no_modules";
  fs::create_directories(empty);
  SetModuleDir(empty.string());
  CTerminalApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.m_lastStep, 23);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "交易模块装载失败!请检查运行环境是否完整.");
  EXPECT_EQ(app.m_quitPosted, 1);
  app.ExitInstance();
}

TEST_F(StartupTest, MissingResourceBundleStopsTheStart) {
  fs::remove(m_root + "res_pelm.rcc");
  WriteHome("connect.cfg", "[Version]\r\nNewJy=13\r\n");   // sapo: its bundle is beside the program only
  fs::path prog = BinDir();
  CTerminalApp app;
  bool started = app.InitInstance();
  if (fs::exists(prog / "res_sapo.rcc") && fs::path(ProgramDir()) == prog) {
    EXPECT_TRUE(g_messages.empty());
  } else {
    EXPECT_FALSE(started);
    EXPECT_EQ(app.m_lastStep, 15);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "加载资源文件失败!");
  }
  app.ExitInstance();
}

TEST_F(StartupTest, FailingLoginStepIsCaught) {
  CTerminalApp app;
  app.m_hooks.runLoginDialog = []() -> int { throw 1; };
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "未知错误，请重新连接!");
  app.ExitInstance();
}

TEST_F(StartupTest, RestartStartsTheProgramAgainAfterTheLockIsFree) {
  SetProcessLauncher(RecordLaunch);
  g_launched.clear();
  CTerminalApp app;
  LoggedIn(&app);
  ASSERT_TRUE(app.InitInstance());
  app.m_restart = 1;
  app.ExitInstance();
  ASSERT_EQ(g_launched.size(), 1u);
  EXPECT_EQ(g_launched[0], ProgramFilePath());
  CTerminalApp next;   // the new copy passes the single-instance check
  LoggedIn(&next);
  Configure(m_root, "OnlyOne=1\r\n");
  EXPECT_TRUE(next.InitInstance());
  next.ExitInstance();
}

TEST_F(StartupTest, WithoutConnectCfgTheProgramFolderIsHome) {
  fs::path elsewhere = fs::path(m_root) / "elsewhere";
  fs::create_directories(elsewhere);
  fs::current_path(elsewhere);
  CTerminalApp app;
  app.InitInstance();
  EXPECT_EQ(ResolvePathForTest(g_HomePath), ResolvePathForTest(ProgramDir()));
  app.ExitInstance();
}

TEST_F(StartupTest, ShareModeTwoUsesTheHabitFolderItself) {
  Configure(m_root, "ShareMode=2\r\nHabitPath=" + m_root + "habit\r\n");
  CTerminalApp app;
  app.InitInstance();
  EXPECT_EQ(ResolvePathForTest(g_PrivatePath), ResolvePathForTest(m_root + "habit/"));
  EXPECT_TRUE(fs::is_directory(m_root + "habit/blocknew"));
  app.ExitInstance();
}

}  // namespace
