// Outside programs: the order-entry programs' arguments chosen by a file name
// compared without regard to case (the program started by the path as
// configured), the working folder, and the F9 entry that starts the
// configured order program or asks for its path when it cannot start.
#include "shell/trading_launch.h"

#include <gtest/gtest.h>

#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "tests/shell/shell_fixture.h"

namespace {

TEST(TradingLaunch, ArgumentsByProgram) {
  struct Case {
    const char* path;
    const char* args;
    int trading, noOwner;
    std::vector<std::string> tail;
  } cases[] = {
      {"C:\\Kiv\\DOBEL.exe", nullptr, 1, 0, {"onlyone"}},
      {"C:\\Kiv\\Pellor.exe", nullptr, 1, 0, {"1a2b"}},
      {"C:\\Kiv\\Pellor.exe", nullptr, 1, 1, {}},
      {"C:\\Kiv\\dobel.exe", "x y", 0, 0, {"x y"}},   // not as trading client: its arguments
      {"C:\\Kiv\\Other.exe", nullptr, 1, 0, {}},
  };
  for (const Case& c : cases) {
    const launch_plan p = PlanLaunch(c.path, 0x1a2b, c.args, c.trading, c.noOwner);
    ASSERT_FALSE(p.argv.empty());
    EXPECT_EQ(ResolvePath(c.path), p.argv[0]) << c.path;   // the case as configured
    EXPECT_EQ(c.tail, std::vector<std::string>(p.argv.begin() + 1, p.argv.end())) << c.path;
    EXPECT_EQ(ResolvePath("C:\\Kiv"), p.workDir);
  }
  EXPECT_EQ(ResolvePath("."), PlanLaunch("Zu.exe", 0, nullptr, 0).workDir);
}

std::vector<std::vector<std::string>> g_started;
long g_answer = 100;
long FakeLaunch(const std::vector<std::string>& argv, const std::string&) {
  g_started.push_back(argv);
  return g_answer;
}

class F9Program : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    SetProcessLauncher(FakeLaunch);
    g_started.clear();
  }
  void TearDown() override {
    SetProcessLauncher(nullptr);
    ShellFolderTest::TearDown();
  }
};

TEST_F(F9Program, StartsTheConfiguredProgramOrAsksForItsPath) {
  const std::string cfg = m_root + "connect.cfg";
  EXPECT_EQ(0, RunF9OrderProgram(nullptr));   // none configured
  WriteHome("connect.cfg", "[EXTERN]\r\nF9WTPATH=C:\\Order\\Dobel.exe\r\n");
  g_answer = 100;
  EXPECT_EQ(1, RunF9OrderProgram(nullptr));
  ASSERT_EQ(1u, g_started.size());
  EXPECT_EQ("onlyone", g_started[0].back());
  // It cannot start: the path dialog, whose new path is kept for the next F9.
  g_answer = -1;
  CModalDialogHook hook([](CDialog& d) {
    auto* p = dynamic_cast<CProgramPathDlg*>(&d);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("外部交易委托程序", d.windowTitle().toStdString());
    p->PathEdit().SetText("C:\\Order\\Pellor.exe");
    p->OnOK();
  });
  EXPECT_EQ(1, RunF9OrderProgram(nullptr));
  EXPECT_EQ(1, hook.Count());
  char buf[256] = {};
  GetPrivateProfileString("EXTERN", "F9WTPATH", "", buf, sizeof buf, cfg.c_str());
  EXPECT_STREQ("C:\\Order\\Pellor.exe", buf);
}

}  // namespace

namespace {

TEST_F(F9Program, OutsideNewsProgramAsksForItsPathAndTriesTheNewOne) {
  EXPECT_EQ(0, HasOutsideNewsProgram());   // "*****": none
  WriteHome("connect.cfg", "[EXTERN]\r\nINFOPATH=C:\\News\\old.exe\r\n");
  ASSERT_EQ(1, HasOutsideNewsProgram());
  g_answer = -1;   // nothing starts
  int asked = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto* p = dynamic_cast<CProgramPathDlg*>(&d);
    ASSERT_NE(nullptr, p);
    ++asked;
    if (asked == 1) {
      g_answer = 100;   // the new path starts
      p->PathEdit().SetText("C:\\News\\new.exe");
      p->OnOK();
    } else {
      p->OnCancel();
    }
  });
  EXPECT_EQ(1, RunOutsideNewsProgram(nullptr, 0));
  EXPECT_EQ(1, asked);
  ASSERT_EQ(2u, g_started.size());
  EXPECT_EQ(ResolvePath("C:\\News\\new.exe"), g_started[1][0]);
  char buf[256] = {};
  GetPrivateProfileString("EXTERN", "INFOPATH", "", buf, sizeof buf, (m_root + "connect.cfg").c_str());
  EXPECT_STREQ("C:\\News\\new.exe", buf);
}

}  // namespace

namespace {

// 个人理财's outside program: a configured one that cannot start asks for
// another; a cancel gives up and leaves the kept path alone.
TEST_F(F9Program, InvestProgramThatCannotStartAsksAndACancelKeepsThePath) {
  WritePrivate("user.ini", "[OTHER]\r\nINVESTPATH=C:\\Invest\\old.exe\r\n");
  g_answer = -1;
  int asked = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto* p = dynamic_cast<CProgramPathDlg*>(&d);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("个人理财", d.windowTitle().toStdString());
    EXPECT_EQ("C:\\Invest\\old.exe", p->PathEdit().GetText());
    ++asked;
    p->OnCancel();
  });
  EXPECT_EQ(0, RunInvestProgram(nullptr));
  EXPECT_EQ(1, asked);
  ASSERT_EQ(1u, g_started.size());
  EXPECT_EQ(ResolvePath("C:\\Invest\\old.exe"), g_started[0][0]);
  EXPECT_NE(ReadPrivate("user.ini").find("INVESTPATH=C:\\Invest\\old.exe"), std::string::npos);
  g_answer = 100;
  EXPECT_EQ(1, RunInvestProgram(nullptr));
  EXPECT_EQ(1, asked);
}

}  // namespace
