/*
 * Checks how Windows-style paths are mapped onto a case-sensitive file system, and the file
 * helpers that accept such paths. Most tests work in a temporary tree with mixed-case names and
 * ask for it in other spellings. The last one checks which folder is accepted for runtime files
 * and when the private fallback is used.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/path.h"
#include "temp_dir_fixture.h"

namespace {

struct PathTest : ::testing::Test {
  TempDir tmp;
  void SetUp() override {
    // The five bytes are what FileHelpers expects as the size.
    tmp.Put("Hq_Cache/SZex.tnf", "12345");
    tmp.Put("vipdoc/sh/lday/sh600000.day", "");
    tmp.Put("connect.cfg", "x");
  }
};

TEST_F(PathTest, ResolveTable) {
  const std::string d = tmp.path();
  // The temp folder itself, written Windows-style with a trailing backslash.
  std::string home = WithTrailingBackslash(d);
  ASSERT_EQ(home.back(), '\\');
  struct Case {
    std::string in, out;
  };
  // Each existing part takes the spelling on disk, while a missing part keeps the one given:
  // "hq_cache\\new.dat" becomes "Hq_Cache/new.dat". A ".." is passed through, not folded away.
  const Case cases[] = {
      {home + "hq_cache\\szex.tnf", d + "Hq_Cache/SZex.tnf"},
      {home + "HQ_CACHE\\SZEX.TNF", d + "Hq_Cache/SZex.tnf"},
      {home + "Hq_Cache/SZex.tnf", d + "Hq_Cache/SZex.tnf"},   // exact, fast path
      {home + "VIPDOC\\SH\\LDAY\\SH600000.DAY", d + "vipdoc/sh/lday/sh600000.day"},
      {home + "hq_cache\\new.dat", d + "Hq_Cache/new.dat"},    // missing file: name kept
      {home + "NoDir\\Sub\\x.txt", d + "NoDir/Sub/x.txt"},     // missing folders kept as given
      {home + "hq_cache\\\\szex.tnf", d + "Hq_Cache/SZex.tnf"},   // doubled separator
      {home + "HQ_CACHE\\", d + "Hq_Cache/"},                   // trailing separator kept
      {home + "vipdoc\\..\\CONNECT.CFG", d + "vipdoc/../connect.cfg"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.in), c.out) << c.in;
  EXPECT_EQ(ResolvePath(""), "");
  EXPECT_EQ(ResolvePath("\\"), "/");
  EXPECT_EQ(ResolvePath("C:\\"), "/");
}

TEST_F(PathTest, RelativePathsResolveAgainstTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is saved here and restored before the
  // fixture's temporary folder goes away.
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  // A relative path stays relative; only its spelling is corrected.
  EXPECT_EQ(ResolvePath("HQ_CACHE\\szex.TNF"), "Hq_Cache/SZex.tnf");
  EXPECT_EQ(ResolvePath("blocknew\\zxg.blk"), "blocknew/zxg.blk");
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(PathTest, FileHelpers) {
  const std::string home = WithTrailingBackslash(tmp.path());
  EXPECT_TRUE(FileExists(home + "HQ_CACHE\\SZEX.TNF"));
  EXPECT_FALSE(FileExists(home + "HQ_CACHE"));
  EXPECT_TRUE(DirExists(home + "hq_cache\\"));
  EXPECT_FALSE(DirExists(home + "connect.cfg"));
  EXPECT_EQ(FileSize(home + "hq_cache\\szex.tnf"), 5);
  EXPECT_EQ(FileSize(home + "nothing"), -1);
  // Folders give -1 like missing files, so 0 is left to mean an empty file.
  EXPECT_EQ(FileSize(home + "vipdoc"), -1);

  EXPECT_TRUE(MakeDirs(home + "blocknew\\a\\b\\"));
  EXPECT_TRUE(DirExists(tmp / "blocknew/a/b"));
  // Must find the existing "blocknew" and not create a second folder that differs only in case.
  EXPECT_TRUE(MakeDirs(home + "BLOCKNEW"));   // exists already
  EXPECT_FALSE(MakeDirs(home + "connect.cfg\\sub"));   // a file is in the way

  // The steps from here to RemoveFile build on each other: the file moved here is replaced,
  // measured and then deleted.
  EXPECT_TRUE(RenameFile(home + "CONNECT.CFG", home + "blocknew\\moved.cfg"));
  EXPECT_TRUE(FileExists(tmp / "blocknew/moved.cfg"));
  EXPECT_FALSE(FileExists(tmp / "connect.cfg"));
  tmp.Put("other.cfg", "yz");
  EXPECT_TRUE(RenameFile(tmp / "other.cfg", home + "BLOCKNEW\\MOVED.CFG"));   // replaces
  // The replaced file held one byte and the new one holds two, so the size shows which content
  // survived.
  EXPECT_EQ(FileSize(tmp / "blocknew/moved.cfg"), 2);
  EXPECT_TRUE(RemoveFile(home + "blocknew\\moved.CFG"));
  EXPECT_FALSE(RemoveFile(home + "blocknew\\moved.CFG"));
  EXPECT_FALSE(RemoveFile(home + "blocknew"));   // not a file

  EXPECT_EQ(JoinPath("a\\", "b"), "a\\b");
  // The separator already on the left part is kept and the leading one of the right part is
  // dropped; a slash is added only if neither has one.
  EXPECT_EQ(JoinPath("a/", "\\b"), "a/b");
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  // A trailing slash is exchanged for the backslash, not followed by it.
  EXPECT_EQ(WithTrailingBackslash("/x/y/"), "/x/y\\");
  EXPECT_EQ(WithTrailingBackslash("/x/y\\"), "/x/y\\");
}

TEST(Path, ProgramAndRuntimeDirs) {
  std::string p = ProgramDir();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), '/');
  EXPECT_TRUE(DirExists(p));
  std::string r = RuntimeDir();
  EXPECT_EQ(r.back(), '/');
  EXPECT_TRUE(DirExists(r));
  EXPECT_EQ(RuntimeDir(), r);
}

// The session's runtime folder is taken only when it is ours alone; any
// other value falls back to the checked private folder.
TEST_F(PathTest, TheRuntimeFolderIsTakenOnlyWhenPrivate) {
  const std::string fallback = ChooseRuntimeDir(nullptr);
  ASSERT_FALSE(fallback.empty());
  struct stat st {};
  // The trailing slash is cut off because lstat would otherwise follow a symbolic link, and a link
  // in place of the folder would pass as a directory.
  ASSERT_EQ(0, ::lstat(fallback.substr(0, fallback.size() - 1).c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(::getuid(), st.st_uid);
  // The mask 077 covers all rights of group and others, none of which may be set.
  EXPECT_EQ(0u, (unsigned)(st.st_mode & 077));

  const std::string base = tmp.path();
  // The mode is set again with chmod because mkdir applies the umask: with a umask of 022, a
  // requested 0777 would end up as 0755 and test the wrong case.
  auto folder = [&](const char* name, mode_t mode) {
    const std::string d = base + name;
    ::mkdir(d.c_str(), 0700);
    ::chmod(d.c_str(), mode);
    return d;
  };
  const std::string ours = folder("ours", 0700);
  const std::string linked = base + "link";
  // The link points to a folder that is accepted under its own name, so its row can fail only for
  // being a link.
  ASSERT_EQ(0, ::symlink(ours.c_str(), linked.c_str()));
  struct row {
    std::string xdg;
    bool taken;
  };
  std::vector<row> rows = {
      {ours, true},
      {ours + "/", true},
      {folder("group", 0750), false},
      {folder("world", 0777), false},
      {folder("sticky", 01777), false},
      {folder("readable", 0755), false},
      {linked, false},
      {base + "missing", false},
      {base + "file", false},
      {"relative/dir", false},
      {"", false},
  };
  // The rows hold just the path, so the file needs to exist only by the time the loop below runs.
  tmp.Put("file", "x");
  // Giving a folder to another user takes root rights, so this row is added only when the tests
  // run as root.
  if (::getuid() == 0) {
    // Another user's private folder.
    const std::string theirs = folder("theirs", 0700);
    ASSERT_EQ(0, ::chown(theirs.c_str(), 65534, 65534));
    rows.push_back({theirs, false});
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.xdg);
    const std::string got = ChooseRuntimeDir(r.xdg.c_str());
    if (r.taken) {
      // With or without a trailing slash in the input, the result ends in exactly one.
      EXPECT_EQ(ours + "/", got);
    } else {
      EXPECT_EQ(fallback, got);
    }
  }
}

}  // namespace
