#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "temp_dir_fixture.h"

namespace {

// Names in the folder other than the given ones (left-over temporaries).
std::vector<std::string> Others(const std::string& dir, std::vector<std::string> known) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

TEST(FileUtil, ReadWholeFile) {
  TempDir tmp;
  std::string bytes("a\0b\xFF\r\n", 6);
  tmp.Put("Data.bin", bytes);
  std::string out;
  ASSERT_TRUE(ReadWholeFile(WithTrailingBackslash(tmp.path()) + "DATA.BIN", &out));
  EXPECT_EQ(out, bytes);
  ASSERT_TRUE(ReadWholeFile(tmp / "data.bin", &out, 3));   // capped
  EXPECT_EQ(out, bytes.substr(0, 3));
  EXPECT_FALSE(ReadWholeFile(tmp / "missing", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadWholeFile(tmp.path(), &out));   // a folder
  tmp.Put("empty", "");
  ASSERT_TRUE(ReadWholeFile(tmp / "empty", &out));
  EXPECT_TRUE(out.empty());
}

TEST(FileUtil, WriteFileAtomicReplacesAndCreates) {
  TempDir tmp;
  tmp.Put("user.ini", "old");
  chmod((tmp / "user.ini").c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(WithTrailingBackslash(tmp.path()) + "USER.INI", "new contents"));
  EXPECT_EQ(tmp.Get("user.ini"), "new contents");
  struct stat st;
  ASSERT_EQ(stat((tmp / "user.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);   // permissions kept
  ASSERT_TRUE(WriteFileAtomic(tmp / "a\\b\\c.dat", std::string_view("x\0y", 3)));   // folders created
  EXPECT_EQ(tmp.Get("a/b/c.dat"), std::string("x\0y", 3));
  ASSERT_TRUE(WriteFileAtomic(tmp / "zero.dat", ""));
  EXPECT_EQ(FileSize(tmp / "zero.dat"), 0);
  EXPECT_TRUE(Others(tmp.path(), {"user.ini", "a", "zero.dat"}).empty());
}

TEST(FileUtil, FailedWriteLeavesTheOldFile) {
  TempDir tmp;
  // The target is a folder: the rename cannot happen, nothing is left behind.
  tmp.Put("target/keep", "k");
  EXPECT_FALSE(WriteFileAtomic(tmp / "target", "data"));
  EXPECT_EQ(tmp.Get("target/keep"), "k");
  // A file stands where a folder would have to be.
  tmp.Put("file", "f");
  EXPECT_FALSE(WriteFileAtomic(tmp / "file/inner.ini", "data"));
  EXPECT_EQ(tmp.Get("file"), "f");
  EXPECT_FALSE(WriteFileAtomic("", "data"));
  EXPECT_TRUE(Others(tmp.path(), {"target", "file"}).empty());
}

TEST(FileUtil, AtomicFileAbortAndDestruction) {
  TempDir tmp;
  tmp.Put("line.dat", "old");
  {
    CAtomicFile f;
    ASSERT_TRUE(f.Open(tmp / "line.dat"));
    EXPECT_TRUE(f.IsOpen());
    ASSERT_TRUE(f.Write("new", 3));
    EXPECT_EQ(tmp.Get("line.dat"), "old");   // nothing replaced before Commit
    f.Abort();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Commit());
  }
  EXPECT_EQ(tmp.Get("line.dat"), "old");
  {
    CAtomicFile f;
    ASSERT_TRUE(f.Open(tmp / "line.dat"));
    ASSERT_TRUE(f.Write("half", 4));
  }   // dies uncommitted
  EXPECT_EQ(tmp.Get("line.dat"), "old");
  EXPECT_TRUE(Others(tmp.path(), {"line.dat"}).empty());
  {
    CAtomicFile f;
    ASSERT_TRUE(f.Open(tmp / "line.dat"));
    ASSERT_TRUE(f.Write("ab", 2));
    ASSERT_TRUE(f.Write("cd", 2));
    ASSERT_TRUE(f.Commit());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Commit());
  }
  EXPECT_EQ(tmp.Get("line.dat"), "abcd");
  EXPECT_TRUE(Others(tmp.path(), {"line.dat"}).empty());
}

}  // namespace

TEST(FileUtil, LaterWriteIsReadAtOnceAndLandsWhole) {
  TempDir tmp;
  tmp.Put("gbbq", "old");
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "gbbq", "first"));
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "gbbq", "second"));   // replaces the queued one
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "sub\\new.dat", std::string_view("a\0b", 3)));
  std::string out;
  ASSERT_TRUE(ReadWholeFile(tmp / "gbbq", &out));
  EXPECT_EQ(out, "second");   // this process reads the newest content before it is on disk
  ASSERT_TRUE(ReadWholeFile(tmp / "sub\\new.dat", &out));
  EXPECT_EQ(out, std::string("a\0b", 3));
  const std::string disk = tmp.Get("gbbq");
  EXPECT_TRUE(disk == "old" || disk == "first" || disk == "second") << disk;   // one whole version at any time
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(PendingAtomicWrites(), 0);
  EXPECT_EQ(tmp.Get("gbbq"), "second");
  EXPECT_EQ(tmp.Get("sub/new.dat"), std::string("a\0b", 3));
  EXPECT_TRUE(Others(tmp.path(), {"gbbq", "sub"}).empty());   // no temporaries left
}

TEST(FileUtil, SyncedWriteAfterLaterWriteWins) {
  TempDir tmp;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(WriteFileAtomicLater(tmp / "base.map", "later " + std::to_string(i)));
    ASSERT_TRUE(WriteFileAtomic(tmp / "base.map", "now " + std::to_string(i)));
    std::string out;
    ASSERT_TRUE(ReadWholeFile(tmp / "base.map", &out));
    EXPECT_EQ(out, "now " + std::to_string(i));
  }
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(tmp.Get("base.map"), "now 19");
  EXPECT_TRUE(Others(tmp.path(), {"base.map"}).empty());
}

TEST(FileUtil, FailedLaterWriteKeepsTheOldFileAndIsReported) {
  TempDir tmp;
  ASSERT_TRUE(FlushAtomicWrites());   // nothing failed before
  // A file where the folder would have to be: refused at once.
  tmp.Put("file", "f");
  EXPECT_FALSE(WriteFileAtomicLater(tmp / "file/inner.ini", "data"));
  EXPECT_FALSE(WriteFileAtomicLater("", "data"));
  // A folder in place of the target: the rename fails on the writer thread.
  tmp.Put("target/keep", "k");
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "target", "data"));
  EXPECT_FALSE(FlushAtomicWrites());
  EXPECT_TRUE(FlushAtomicWrites());   // reported once
  EXPECT_EQ(tmp.Get("target/keep"), "k");
  EXPECT_EQ(tmp.Get("file"), "f");
  EXPECT_TRUE(Others(tmp.path(), {"target", "file"}).empty());
}

// The flush names each write that failed, once, and keeps the others.
TEST(FileUtil, AFailedLaterWriteIsNamedByTheFlush) {
  TempDir tmp;
  ASSERT_TRUE(FlushAtomicWrites());
  tmp.Put("a.zip/keep", "k");
  tmp.Put("b.zip/keep", "k");
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "a.zip", "1"));
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "good.ini", "g"));
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "b.zip", "2"));
  std::vector<std::string> failed{"left over"};
  EXPECT_FALSE(FlushAtomicWrites(&failed));
  EXPECT_EQ((std::vector<std::string>{ResolvePath(tmp / "a.zip"), ResolvePath(tmp / "b.zip")}), failed);
  EXPECT_EQ("g", tmp.Get("good.ini"));
  EXPECT_TRUE(FlushAtomicWrites(&failed));
  EXPECT_TRUE(failed.empty());
}

// A write handed to the writer thread syncs nothing on the calling thread; a
// synced write syncs the file and its folder there.
TEST(FileUtil, OnlyTheSyncedWriteSyncsOnTheCallingThread) {
  TempDir tmp;
  const unsigned before = FileSyncsOfThisThread();
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "later.ini", "l"));
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(before, FileSyncsOfThisThread());
  ASSERT_TRUE(WriteFileAtomic(tmp / "now.ini", "n"));
  EXPECT_EQ(before + 2, FileSyncsOfThisThread());
}

TEST(FileUtil, TheNamesOfOurTemporaries) {
  struct {
    const char* name;
    bool ours;
  } const cases[] = {
      {".sh600000.day.tmp-AbC123", true}, {".user.ini.tmp-000000", true},  {".x.tmp-zzzzzz", true},
      {"sh600000.day.tmp-AbC123", false}, {".sh600000.day.tmp-AbC12", false}, {".sh600000.day.tmp-AbC1234", false},
      {".sh600000.day.tmp-AbC_23", false}, {".tmp-AbC123", false},            {".user.ini.tmp", false},
      {".user.ini.bak-AbC123", false},    {"user.ini", false},               {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ours, IsAtomicWriteTemporary(c.name)) << c.name;
  // The names the writes really use.
  TempDir tmp;
  CAtomicFile f;
  ASSERT_TRUE(f.Open(tmp / "sh600000.day"));
  EXPECT_TRUE(IsAtomicWriteTemporary(f.TempPath().substr(f.TempPath().rfind('/') + 1))) << f.TempPath();
}

// Left-over temporaries go, in the folder and below it to the given depth;
// every other file, a link and what it points to stay.
TEST(FileUtil, StaleTemporariesAreRemovedAndNothingElse) {
  TempDir tmp;
  TempDir outside;
  const std::vector<std::string> stale = {".a.day.tmp-AAAAAA", "sh/lday/.sh600000.day.tmp-b1C2d3",
                                          "sh/fzline/.sh600000.lc5.tmp-xyzXYZ"};
  const std::vector<std::string> kept = {"sh/lday/sh600000.day", "sh/lday/.notes.tmp", "sh/lday/x.tmp-AAAAAA",
                                         "sh/a/b/c/d/e/.deep.day.tmp-AAAAAA"};
  for (const std::string& n : stale) tmp.Put(n, "");
  for (const std::string& n : kept) tmp.Put(n, "keep");
  outside.Put(".linked.day.tmp-AAAAAA", "theirs");
  std::filesystem::create_symlink(outside.path(), tmp / "sh/link");
  EXPECT_EQ(3, RemoveStaleAtomicTemporaries(tmp.path(), 3));
  for (const std::string& n : stale) EXPECT_FALSE(std::filesystem::exists(tmp / n)) << n;
  for (const std::string& n : kept) EXPECT_EQ("keep", tmp.Get(n)) << n;
  EXPECT_EQ("theirs", outside.Get(".linked.day.tmp-AAAAAA"));
  EXPECT_EQ(0, RemoveStaleAtomicTemporaries(tmp.path(), 3));
}

TEST(FileUtil, AtomicFileCommitLater) {
  TempDir tmp;
  tmp.Put("szex.tnf", "old");
  {
    CAtomicFile f;
    ASSERT_TRUE(f.Open(tmp / "szex.tnf"));
    ASSERT_TRUE(f.Write("head", 4));
    ASSERT_TRUE(f.Write("records", 7));
    ASSERT_TRUE(f.CommitLater());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.CommitLater());   // nothing left to hand over
  }
  std::string out;
  ASSERT_TRUE(ReadWholeFile(tmp / "szex.tnf", &out));
  EXPECT_EQ(out, "headrecords");
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(tmp.Get("szex.tnf"), "headrecords");
  EXPECT_TRUE(Others(tmp.path(), {"szex.tnf"}).empty());
}

TEST(FileUtil, WaitAndDiscardPendingWrites) {
  TempDir tmp;
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "zhb.zip", "archive"));
  WaitForAtomicWrite(tmp / "zhb.zip");
  EXPECT_EQ(tmp.Get("zhb.zip"), "archive");   // on disk for a reader that opens it itself
  WaitForAtomicWrite(tmp / "none.dat");         // nothing pending: returns at once
  // A file extracted and moved on: its queued write must not bring it back.
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "tend_std.cfg", "moved"));
  DiscardAtomicWrite(tmp / "tend_std.cfg");
  RemoveFile(tmp / "tend_std.cfg");
  std::string out;
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_FALSE(ReadWholeFile(tmp / "tend_std.cfg", &out));
  EXPECT_FALSE(FileExists(tmp / "tend_std.cfg"));
  // The permissions given before the hand-over.
  CAtomicFile f;
  ASSERT_TRUE(f.Open(tmp / "ro.txt"));
  ASSERT_TRUE(f.Write("r", 1));
  ASSERT_TRUE(f.SetMode(0444));
  ASSERT_TRUE(f.CommitLater());
  EXPECT_FALSE(f.SetMode(0644));   // nothing open any more
  ASSERT_TRUE(FlushAtomicWrites());
  struct stat st;
  ASSERT_EQ(stat((tmp / "ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(Others(tmp.path(), {"zhb.zip", "ro.txt"}).empty());
}

// A child made by fork (the parent's writer thread is not in it) writes
// through a writer of its own, and its writes land.
TEST(FileUtil, ForkedChildWritesThroughAWriterOfItsOwn) {
  TempDir tmp;
  ASSERT_TRUE(WriteFileAtomicLater(tmp / "parent.ini", "p"));   // the writer thread runs
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = WriteFileAtomicLater(tmp / "child.ini", "c") && FlushAtomicWrites();
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child's write never landed";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tmp.Get("child.ini"), "c");
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(tmp.Get("parent.ini"), "p");
}
