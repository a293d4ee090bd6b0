// The program kivw itself on a fixture installation folder: a cancelled
// login exits cleanly (the leak checker of this build fails the exit code on
// any leak), a second copy in terminal mode makes the running one close, and
// so does a termination signal (the session's end, a kill).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/local_link.h"
#include "shell/single_instance.h"
#include "shell_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_market.h"

namespace fs = std::filesystem;

namespace {

std::string BinDir() {
  const char* v = std::getenv("KIVW_BIN_DIR");
  return v ? v : "";
}

// Starts kivw in dir with extra environment entries; returns the pid.
pid_t StartKivw(const std::string& dir, const std::vector<std::string>& env, const std::vector<std::string>& args = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string prog = BinDir() + "/kivw";
    std::vector<char*> argv{const_cast<char*>(prog.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(121);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class KivwProcessTest : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    fs::remove_all(m_private);
  }
};

TEST_F(KivwProcessTest, CancelledLoginExitsCleanly) {
  WriteHome("connect.cfg", "[Other]\r\n");
  pid_t pid = StartKivw(m_root, {"KIVW_LOGIN=cancel"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_TRUE(fs::is_directory(m_private + "blocknew"));
  EXPECT_TRUE(fs::is_directory(m_root + "Vipdoc/sh/lday"));
}

// The temporaries a killed download or save left are gone after the next
// start; files of other names stay.
TEST_F(KivwProcessTest, AStartRemovesTheTemporariesOfAKilledRun) {
  WriteHome("connect.cfg", "[Other]\r\n");
  const std::vector<std::string> stale = {"Vipdoc/sh/lday/.sh600000.day.tmp-Ab12Cd", "Vipdoc/sz/fzline/.sz000001.lc5.tmp-000000",
                                          ".connect.cfg.tmp-zZ9yY8", "Z0002/.user.ini.tmp-q1w2e3",
                                          "Z0002/blocknew/.ZXG.blk.tmp-AAAAAA"};
  const std::vector<std::string> kept = {"Vipdoc/sh/lday/sh600000.day", "Vipdoc/sh/lday/.sh600001.day.tmp",
                                         "Z0002/notes.tmp-AAAAAA"};
  for (const std::string& n : stale) WriteHome(n, "");
  for (const std::string& n : kept) WriteHome(n, "keep");
  pid_t pid = StartKivw(m_root, {"KIVW_LOGIN=cancel"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid), 0);
  for (const std::string& n : stale) EXPECT_FALSE(fs::exists(m_root + n)) << n << " was left";
  for (const std::string& n : kept) EXPECT_EQ("keep", ReadHome(n)) << n;
}

TEST_F(KivwProcessTest, TerminalModeClosesTheRunningCopy) {
  WriteHome("connect.cfg", "[Other]\r\n");
  WriteSecurityLists(m_private);
  pid_t first = StartKivw(m_root, {"KIVW_OFFLINE_START=1"});
  ASSERT_GT(first, 0);
  // Wait until the first copy listens for close requests (it holds the lock then).
  const std::string sock = CInstanceLock::BaseName(m_root) + ".sock";
  bool running = false;
  for (int i = 0; i < 1200 && !running; ++i) {
    running = fs::exists(sock);
    if (!running) ::usleep(50 * 1000);
    int status;
    if (::waitpid(first, &status, WNOHANG) == first) FAIL() << "first copy ended early";
  }
  ASSERT_TRUE(running);
  WriteHome("connect.cfg", "[Other]\r\nTerminalMode=1\r\n");
  pid_t second = StartKivw(m_root, {"KIVW_LOGIN=cancel"});
  EXPECT_EQ(WaitExit(second), 0);   // its own login is cancelled
  EXPECT_EQ(WaitExit(first), 0);    // closed on request, settings written
  EXPECT_TRUE(fs::exists(m_private + "col_other.dat"));
}

// SIGTERM once the program runs: it closes as 退出系统 does, writing what it
// keeps on exit, and ends with 0.
TEST_F(KivwProcessTest, ATerminationSignalClosesTheProgramAsItsExitDoes) {
  WriteHome("connect.cfg", "[Other]\r\n");
  WriteSecurityLists(m_private);
  pid_t pid = StartKivw(m_root, {"KIVW_OFFLINE_START=1"});
  ASSERT_GT(pid, 0);
  // The local channel opens after the main window: the signal is watched by then.
  const std::string channel = LocalLinkSocketPath(m_root);
  ASSERT_FALSE(channel.empty());
  bool running = false;
  for (int i = 0; i < 1200 && !running; ++i) {
    running = fs::exists(channel);
    if (!running) ::usleep(50 * 1000);
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "the program ended early";
  }
  ASSERT_TRUE(running);
  EXPECT_FALSE(fs::exists(m_private + "col_other.dat"));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_TRUE(fs::exists(m_private + "col_other.dat")) << "the close wrote no settings";
}

// A real login against the simulator, and a termination signal as soon as
// the program runs: the login's choices, which its end hands to the writer
// thread, are in connect.cfg, user.ini and syscomm.ini after the exit.
TEST_F(KivwProcessTest, TheLoginsFilesAreOnDiskAfterATerminationRightAfterTheStart) {
  SimOptions o;
  o.seed = 1;
  o.szCount = o.shCount = 100;
  auto sim = std::make_unique<CQuoteSim>(o);
  ASSERT_TRUE(sim->Start());
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=sim\r\nIPAddress01=127.0.0.1\r\nPort01=" +
                               std::to_string(sim->Port()) +
                               "\r\n[Other]\r\nEmbedTabSel=1\r\nAutoLogo=1\r\nLogoTimeOut=8\r\nNoUrgent=1\r\nHintSwitch=0\r\n");
  WriteHome("Z0002/user.ini", "[Other]\r\nbTreeShow=1\r\n");
  ASSERT_EQ(0, WriteBaseTable(sim->Market(), o.seed, m_root + "base.dbf"));
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(BinDir(), ec))
    if (e.path().extension() == ".rcc") fs::copy_file(e.path(), m_root + e.path().filename().string(), ec);
  pid_t pid = StartKivw(m_root, {});
  ASSERT_GT(pid, 0);
  const std::string channel = LocalLinkSocketPath(m_root);
  bool running = false, ended = false;
  for (int i = 0; i < 1200 && !running && !ended; ++i) {
    running = fs::exists(channel);
    if (!running) ::usleep(50 * 1000);
    int status;
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!running && !ended) {
    ::kill(pid, SIGKILL);
    WaitExit(pid);
  }
  ASSERT_TRUE(running) << (ended ? "the program ended early" : "the program did not come up");
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid), 0);
  const std::string cfg = ReadHome("connect.cfg");
  for (const char* line : {"PrimaryHost=0", "L2PrimaryHost=0", "UserName=", "SavePass=0"})
    EXPECT_NE(std::string::npos, cfg.find(line)) << line << " not in connect.cfg:\n" << cfg;
  EXPECT_NE(std::string::npos, ReadHome("Z0002/user.ini").find("SimpleMode=")) << ReadHome("Z0002/user.ini");
  EXPECT_NE(std::string::npos, ReadHome("Z0002/syscomm.ini").find("NLB=")) << ReadHome("Z0002/syscomm.ini");
  for (const auto& e : fs::recursive_directory_iterator(m_root)) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(std::string::npos, n.find(".tmp-")) << "a temporary was left: " << n;
  }
}

}  // namespace
