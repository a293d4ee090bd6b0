/*
 * Starts real child processes and checks their arguments, working folder and clean-up, then swaps
 * in a recording launcher to see what ShellOpen would run. Children run on their own, so the tests
 * learn of their results through files that appear in a temporary folder. The launcher is global
 * and is put back at the end of its test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/core/path.h"
#include "platform/core/process.h"
#include "temp_dir_fixture.h"

namespace {

// Waits (generously) for a file the child writes last; "" if it never came.
std::string WaitForFile(const TempDir& tmp, const std::string& name) {
  // Up to 3000 waits of 10 ms, about 30 seconds, so a slow machine does not fail the test.
  for (int i = 0; i < 3000 && !FileExists(tmp / name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return tmp.Get(name);
}

TEST(Process, ArgumentsArriveVerbatim) {
  TempDir tmp;
  // Nearly every character here means something to a shell. If the arguments were joined into a
  // command line on the way, the text would come back split or expanded.
  const std::string tricky = "a b;rm x $(echo no) `id` \"q\" 'z' *";
  // The child writes to a temporary and renames, so the file appears whole.
  long pid = StartProcess({"/bin/sh", "-c", "printf %s \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"", "sh", tricky,
                           tmp / "out"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForFile(tmp, "out"), tricky);
  // Once it has ended nothing of it stays behind (no zombie).
  const std::string proc = "/proc/" + std::to_string(pid);
  // A zombie keeps its /proc entry until its parent collects it, so the folder disappears only
  // after the child has been reaped.
  for (int i = 0; i < 3000 && DirExists(proc); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(DirExists(proc));
}

TEST(Process, WorkDirAndPathSearch) {
  TempDir tmp;
  // "sh" without a slash has to be found through PATH, and the relative file names land in the
  // working folder.
  long pid = StartProcess({"sh", "-c", "pwd > cwd.tmp && mv cwd.tmp cwd"}, WithTrailingBackslash(tmp.path()));
  ASSERT_GT(pid, 0);
  std::string cwd = WaitForFile(tmp, "cwd");
  char real[4096];
  // The child may print the path with symbolic links resolved, so the expected one is resolved
  // too; pwd adds the line end.
  ASSERT_TRUE(realpath(tmp.path().c_str(), real));
  EXPECT_EQ(cwd, std::string(real) + "\n");
}

TEST(Process, FailuresGiveMinusOne) {
  TempDir tmp;
  EXPECT_EQ(StartProcess({}), -1);
  EXPECT_EQ(StartProcess({""}), -1);
  // The caller must learn that the program could not be run, and not receive the pid of a child
  // that failed to become it.
  EXPECT_EQ(StartProcess({tmp / "no-such-program"}), -1);
  EXPECT_EQ(StartProcess({"kivw-no-such-program-on-path"}), -1);
  EXPECT_EQ(StartProcess({"/bin/true"}, tmp / "no-such-folder"), -1);
}

std::vector<std::string> g_seenArgv;
std::string g_seenDir;
// Starts nothing: it keeps what it was given and returns a made-up pid, which StartProcess must
// hand back unchanged.
long RecordLaunch(const std::vector<std::string>& argv, const std::string& workDir) {
  g_seenArgv = argv;
  g_seenDir = workDir;
  return 4242;
}

TEST(Process, LauncherHookAndShellOpen) {
  SetProcessLauncher(&RecordLaunch);
  EXPECT_EQ(StartProcess({"Tembrix", "-x"}, "dir"), 4242);
  EXPECT_EQ(g_seenArgv, (std::vector<std::string>{"Tembrix", "-x"}));
  EXPECT_EQ(g_seenDir, "dir");
  EXPECT_TRUE(ShellOpen("http://example.com/a b?c=1&d=2"));
  // The address stays one argument, blank and ampersand included, as no shell takes part.
  EXPECT_EQ(g_seenArgv, (std::vector<std::string>{"xdg-open", "http://example.com/a b?c=1&d=2"}));
  EXPECT_TRUE(ShellOpen("-help.pdf"));   // never read as an option
  EXPECT_EQ(g_seenArgv, (std::vector<std::string>{"xdg-open", "./-help.pdf"}));
  EXPECT_FALSE(ShellOpen(""));
  // Later tests in this program need real processes again.
  SetProcessLauncher(nullptr);
}

}  // namespace
