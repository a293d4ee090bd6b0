// The start-up and exit on fixture installation folders, in process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/resource.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/block_edit.h"
#include "data/grid_tabs.h"
#include "data/history_options.h"
#include "data/industry_table.h"
#include "data/pkday_store.h"
#include "data/stock_table.h"
#include "net/quote_decoders.h"
#include "net/session_thread.h"
#include "platform/gui/window.h"
#include "platform/core/gbk.h"
#include "platform/core/module.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "shell/color_schemes.h"
#include "shell/user_settings.h"
#include "shell/outside_modules.h"
#include "common/state/shell_state.h"
#include "shell/module_callbacks.h"
#include "shell/terminal_app.h"
#include "shell_fixture.h"
#include "tests/support/unprivileged.h"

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
  // An installation folder: connect.cfg, the edition's resource bundle and
  // the security lists the login would have stored.
  static void PrepareFolder(const std::string& dir, const std::string& other = "") {
    WriteFileBytes(dir + "connect.cfg", "[Other]\r\n" + other);
    WriteSecurityLists(dir + "Z0002/");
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

// The start connects the subsystems: scheme, sectors, draw objects, user
// options, session times, the table's load steps, decimals, engine and skin.
TEST_F(StartupTest, StartWiresTheSubsystems) {
  static int argc = 1;
  static char name[] = "shell_terminal_app_test";
  static char* argv[] = {name, nullptr};
  QApplication qapp(argc, argv);   // the draw kit's fonts need it

  ReadColorSchemes();   // the built-ins, then a current scheme 1 of our own colours
  g_SchemeTable.current = 1;
  scheme_record& mine = g_SchemeTable.schemes[1];
  for (int i = 0; i < kSchemeColors; ++i) mine.colors[i] = 0x010203u * (COLORREF)(i + 1);
  ASSERT_TRUE(WriteColorSchemes());
  g_SchemeTable = scheme_table();
  user_block_entry sector{};
  const std::string sectorName = Utf8ToGbk("我的");
  std::memcpy(sector.name, sectorName.data(), sectorName.size());
  std::memcpy(sector.short_name, "MY", 2);
  WritePrivate("block.cfg", std::string((const char*)&sector, sizeof sector));
  WritePrivate("blocknew/MY.blk", "\r\n0000001\r\n1510050\r\n1999999");
  WritePrivate("user.ini", "[Other]\r\nDayNNum=30\r\nMinNNum=7\r\nDay_WriteDisk=1\r\nTqStart=20100104\r\n"
               "TQType=3\r\nPartTQ=1\r\nVOLTQ=1\r\nNetCondition=2\r\n[RATE]\r\nDOLLAR_RATE=7.0\r\n"
               "HONKONG_RATE=0.9\r\n");
  WriteHome("KivW.Ini", "[TIME]\r\nSZQSK=555\r\nSHQSS=2000\r\n");
  g_Sessions2.close1 = 690;

  CTerminalApp app;
  LoggedIn(&app);
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(g_messages.empty()) << g_messages[0];

  EXPECT_EQ(std::memcmp(g_Colors.colors, mine.colors, sizeof g_Colors.colors), 0);
  const COLORREF favourites = g_BlockColors[0].color, free = g_BlockColors[3].color;   // packed fields
  EXPECT_EQ(favourites, mine.colors[31]);
  EXPECT_EQ(free, mine.colors[29]);
  ASSERT_NE(g_DrawKit.GetPen(0), nullptr);
  EXPECT_EQ(g_DrawKit.GetPen(0)->GetColor(), mine.colors[1]);
  LOGFONT lf;
  EXPECT_TRUE(g_DrawKit.GetFont(0)->GetLogFont(&lf));

  EXPECT_EQ(g_DayNNum, 30);
  EXPECT_EQ(g_MinNNum, 7);
  EXPECT_EQ(g_DayWriteDisk, 1);
  EXPECT_EQ(g_TqStart, 20100104);
  EXPECT_EQ(g_ZuType, 3);
  EXPECT_EQ(g_PartZu, 20100104);   // the partial adjustment starts at TqStart; PartTQ is not used
  EXPECT_EQ(g_VolZu, 1);
  EXPECT_EQ(g_BarsPerPage, 420);
  EXPECT_FLOAT_EQ(g_DollarRate, 7.0f);
  EXPECT_FLOAT_EQ(g_HongKongRate, 0.9f);
  EXPECT_EQ(g_Sessions.open1, 555);
  EXPECT_EQ(g_Sessions2.close1, 690);   // not a minute of the day: kept

  ASSERT_NE(g_StockTable, nullptr);
  std::vector<std::int16_t> list(kMaxListStocks);
  ASSERT_EQ(GetStockList(0, -1, list.data()), 2);   // the unknown 999999 is left out
  EXPECT_EQ(list[0], g_StockTable->FindIndex("000001", 0));
  EXPECT_EQ(list[1], g_StockTable->FindIndex("510050", 1));
  const security_record* bank = g_StockTable->FindStock("600000", 1);
  ASSERT_NE(bank, nullptr);
  const float amountFactor = bank->amount_factor, floatShares = bank->float_shares;
  EXPECT_FLOAT_EQ(amountFactor, 1.0f);   // base data reset and read after the lists
  EXPECT_GT(floatShares, 0.f);
  EXPECT_EQ(GetStockDecimals("510050", 1), 3);
  EXPECT_EQ(GetStockDecimals("000001", 0), 2);
  EXPECT_NE(g_IndustryTable, nullptr);
  EXPECT_NE(g_PkDayStore, nullptr);
  ASSERT_NE(g_CalcInterface, nullptr);
  EXPECT_GT(g_CalcInterface->GetIndexNum(0), 0);
  EXPECT_NE(g_SkinModule, nullptr);

  // The trading module got the terminal's own callbacks: its data requests
  // reach the securities table, its commands act.
  using RegisteredFn = void (*)(KV_CALC_DATA_IO*, KV_PLUGIN_COMMAND*);
  auto registered = reinterpret_cast<RegisteredFn>(GetProcAddress(g_Wendal.handle, "TC_KvRegisteredCallBacks"));
  ASSERT_NE(registered, nullptr);
  KV_CALC_DATA_IO calc = nullptr;
  KV_PLUGIN_COMMAND command = nullptr;
  registered(&calc, &command);
  ASSERT_NE(calc, nullptr);
  ASSERT_NE(command, nullptr);
  EXPECT_NE(calc, GetModuleCalcCallback());   // the trading module's own: it alone reads the account
  unsigned char account[223];
  EXPECT_EQ(calc("", 0, 127, account, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(GetModuleCalcCallback()("", 0, 127, account, 1, 0, 0, 0, 0), 0);
  const int bankNo = g_StockTable->FindIndex("600000", 1);
  EXPECT_EQ(calc("600000", 1, 125, nullptr, 0, 0, 0, 0, 0), bankNo);
  unsigned char info[78] = {};
  ASSERT_EQ(calc("600000", 1, 126, info, 1, 0, 0, 0, (std::uint32_t)bankNo), 1);
  EXPECT_EQ(std::string((const char*)info, 6), "600000");
  const unsigned char picks[] = {1, '6', '0', '0', '0', '0', '0', 1, '6', '9', '9', '9', '9', '9'};
  EXPECT_EQ(command("600000", 1, (void*)picks, (int)sizeof picks, 39, 0, 0), 1);
  ASSERT_EQ(g_ModulePickCount, 1);   // the unknown 699999 is left out
  EXPECT_EQ(g_ModulePickList[0], bankNo);
  EXPECT_EQ(command("600000", 1, (void*)picks, (int)sizeof picks, 14, 0, 0), 1);
  EXPECT_EQ(g_ModuleStockCount, 1);
  EXPECT_EQ(command("600000", 1, nullptr, 0, 14, 0, 0), 0);   // 14 and 39 need data
  EXPECT_EQ(command("600000", 1, (void*)picks, 6, 39, 0, 0), 0);
  EXPECT_EQ(command("699999", 1, nullptr, 0, 31, 0, 0), 1);   // an unknown security counts as held

  app.ExitInstance();
  EXPECT_EQ(g_StockTable, nullptr);
  EXPECT_EQ(g_CalcInterface, nullptr);
  EXPECT_EQ(g_SkinModule, nullptr);
  EXPECT_FALSE(g_DrawKit.GetFont(0)->GetLogFont(&lf));
}

// A start that stops before the look files were read leaves overlap.dat alone.
TEST_F(StartupTest, EarlyStopKeepsTheOverlaySettings) {
  const std::string stored(898, 'A');
  WritePrivate("overlap.dat", stored);
  WriteHome("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\nEverKivLevel2=1\r\nAutoupFromLevel1=1\r\n");
  CTerminalApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.m_lastStep, 16);
  app.ExitInstance();
  EXPECT_EQ(ReadPrivate("overlap.dat"), stored);
}

// A filled user.ini that cannot be read (mode 000) survives a start and an
// exit byte for byte; the start goes on with the defaults and says so once.
TEST_F(StartupTest, UnreadableUserIniIsNeverWritten) {
  const std::string filled =
      "[Other]\r\nNetCondition=3\r\nHQRefreshTime=9\r\nMulNum=16\r\nUserDef_CudPad=pad1\r\n"
      "[LevelUp]\r\nLastTime=0\r\n[MyWindow]\r\nLeft=12\r\n";
  WritePrivate("user.ini", filled);
  WritePrivate("syscomm.ini", "[Other]\r\nNLB=1\r\n");
  for (const auto& e : fs::recursive_directory_iterator(m_root))
    ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
  ::chmod(m_root.c_str(), 0777);
  ::chmod((m_private + "user.ini").c_str(), 0);
  ::chmod((m_private + "syscomm.ini").c_str(), 0);

  const std::string result = RunUnprivileged([] {
    std::string r;
    FILE* probe = std::fopen("Z0002/user.ini", "rb");   // the read really fails for this user
    r += probe ? "readable;" : "unreadable;";
    if (probe) std::fclose(probe);
    CTerminalApp app;
    LoggedIn(&app);
    r += app.InitInstance() ? "started;" : "stopped;";
    r += "NetCondition=" + std::to_string(g_UserSettings.NetCondition) + ";";
    WriteUserSettings();   // what the main frame's close does
    app.ExitInstance();
    // (The child cannot take the instance lock in the parent's runtime
    // folder, so the start also asks whether to go on; it does.)
    int told = 0;
    for (const std::string& m : g_messages)
      if (m.find("设置文件") != std::string::npos) {
        ++told;
        r += m + ";";
      }
    return "told=" + std::to_string(told) + ";" + r;
  });
  ::chmod((m_private + "user.ini").c_str(), 0644);
  ::chmod((m_private + "syscomm.ini").c_str(), 0644);
  EXPECT_EQ(ReadPrivate("user.ini"), filled);
  EXPECT_EQ(ReadPrivate("syscomm.ini"), "[Other]\r\nNLB=1\r\n");
  EXPECT_EQ(result.rfind("told=1;unreadable;started;NetCondition=1;", 0), 0u) << result;
  EXPECT_NE(result.find("user.ini"), std::string::npos) << result;
  EXPECT_NE(result.find("syscomm.ini"), std::string::npos) << result;
}

// A user with the top-function right but no top-function module loses the right.
TEST_F(StartupTest, MissingTopFunctionModuleTakesTheRightAway) {
  CTerminalApp app;
  LoggedIn(&app);
  auto login = app.m_hooks.runLoginDialog;
  app.m_hooks.runLoginDialog = [login] {
    g_RightE = 1;   // as the login's rights letters "E" set it
    return login();
  };
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(g_RightE, 0);
  EXPECT_EQ(g_Glimra.handle, nullptr);
  app.ExitInstance();
}

// The start loads the quote grid's tabs: the user's gridtab.dat (18 tabs,
// 684 bytes) or, without one, the twelve defaults. A user sector created and
// the sector list changed afterwards re-bind and save the user's own tabs.
TEST_F(StartupTest, StartLoadsTheGridTabs) {
  std::vector<grid_tab> mine;
  AddDefaultGridTabs(mine, 1);
  const std::string bytes(reinterpret_cast<const char*>(mine.data()), mine.size() * sizeof(grid_tab));
  ASSERT_EQ(bytes.size(), 684u);
  for (int withFile = 0; withFile < 2; ++withFile) {
    fs::remove(m_private + "gridtab.dat");
    if (withFile) WritePrivate("gridtab.dat", bytes);
    ResetGridTabsLoaded();
    g_GridTabs.clear();
    CTerminalApp app;
    LoggedIn(&app);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(GridTabsLoaded(), 1);
    ASSERT_EQ(g_GridTabs.size(), withFile ? 18u : 12u);
    EXPECT_EQ(GbkToUtf8(g_GridTabs[0].caption), "Ａ股");
    if (withFile) {
      ASSERT_GE(CreateUserBlock("New", "NEW", 0), 0);
      OnSectorListChanged();
      EXPECT_EQ(ReadPrivate("gridtab.dat"), bytes);
    }
    app.ExitInstance();
  }
}

// The main frame is shown maximised unless the login chose trading only, and
// without the system caption unless the simple mode keeps it.
TEST(MainFrameWindow, CaptionAndSizeFollowTheModes) {
  static int argc = 1;
  static char name[] = "shell_terminal_app_test";
  static char* argv[] = {name, nullptr};
  QApplication qapp(argc, argv);
  struct { int simpleMode, loginMode; bool frameless, maximised; } cases[] = {
      {0, 0, true, true}, {0, 1, true, true}, {0, 2, true, false}, {1, 0, false, true}, {1, 2, false, false}};
  for (const auto& c : cases) {
    CWnd frame;
    ASSERT_TRUE(frame.Create("", 0, RECT{0, 0, 400, 300}, nullptr, 0));
    ShowMainFrameWindow(&frame, c.simpleMode, c.loginMode);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << c.simpleMode << c.loginMode;
    EXPECT_EQ(frame.isMaximized(), c.maximised) << c.simpleMode << c.loginMode;
  }
  ShowMainFrameWindow(nullptr, 0, 0);   // no frame: nothing happens
}

}  // namespace
