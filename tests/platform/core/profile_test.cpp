#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "temp_dir_fixture.h"

namespace {

const char kSample[] =
    "; connection settings\r\n"
    "[HQHOST]\r\n"
    "HostNum=2\r\n"
    "HostName01 = 主站一 \r\n"
    "Empty=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "# a hash comment\r\n"
    "no equals sign here\r\n"
    "\r\n"
    "[Other]\r\n"
    "TerminalMode=0x10\r\n"
    "Neg=-5\r\n"
    "Lead=42abc\r\n"
    "Text=abc\r\n";

// A literal with NULs inside, without its own final NUL.
template <std::size_t N>
std::string Lit(const char (&s)[N]) {
  return std::string(s, N - 1);
}

struct Fixture : ::testing::Test {
  TempDir tmp;
  std::string file;
  void SetUp() override { file = tmp.Put("connect.cfg", Utf8ToGbk(kSample)); }
  std::string Get(const char* s, const char* k, const char* def = "DEF") {
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    GetPrivateProfileString(s, k, def, buf, sizeof buf, file.c_str());
    return GbkToUtf8(buf);
  }
  std::string Text() { return GbkToUtf8(tmp.Get("connect.cfg")); }
};

using Profile = Fixture;

TEST_F(Profile, ReadTable) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  };
  const Case cases[] = {
      {"HQHOST", "HostNum", "DEF", "2"},
      {"hqhost", "HOSTNUM", "DEF", "2"},            // names compare without case
      {" HqHost ", " hostnum ", "DEF", "2"},
      {"HQHOST", "HostName01", "DEF", "主站一"},      // blanks around the value removed
      {"HQHOST", "Empty", "DEF", ""},               // present but empty: not the default
      {"HQHOST", "Missing", "DEF", "DEF"},
      {"HQHOST", "Missing", "DEF  ", "DEF"},        // trailing blanks of the default removed
      {"HQHOST", "Missing", nullptr, ""},
      {"NoSuch", "HostNum", "DEF", "DEF"},
      {"HQHOST", "Quoted", "DEF", "  padded  "},    // one pair of quotes removed
      {"HQHOST", "no equals sign here", "DEF", "DEF"},
      {"HQHOST", "TerminalMode", "DEF", "DEF"},     // belongs to [Other]
      {"Other", "Text", "DEF", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(GbkToUtf8(ProfileGetString("HQHOST", "HostName01", "x", file)), "主站一");
  EXPECT_EQ(ProfileGetString("HQHOST", "Missing", "x", file), "x");
  EXPECT_EQ(ProfileGetString("HQHOST", "Key", "x", tmp / "missing.cfg"), "x");
}

TEST_F(Profile, IntTable) {
  struct Case {
    const char* section;
    const char* key;
    int def;
    UINT expected;
  };
  const Case cases[] = {
      {"HQHOST", "HostNum", 7, 2},   {"Other", "TerminalMode", 7, 16}, {"Other", "Neg", 7, (UINT)-5},
      {"Other", "Lead", 7, 42},      {"Other", "Text", 7, 0},          {"HQHOST", "Empty", 7, 7},
      {"HQHOST", "Missing", -1, (UINT)-1}, {"Nothing", "x", 3, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, c.def, file.c_str()), c.expected) << c.key;
  EXPECT_EQ(ProfileGetInt("Other", "Neg", 0, file), -5);
}

TEST_F(Profile, TruncationAndReturnValues) {
  char buf[4];
  EXPECT_EQ(GetPrivateProfileString("Other", "Text", "", buf, 4, file.c_str()), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(GetPrivateProfileString("Other", "Text", "", buf, 3, file.c_str()), 2u);   // size-1
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(GetPrivateProfileString("Other", "Text", "", buf, 1, file.c_str()), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetPrivateProfileString("Other", "Text", "", buf, 0, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileString("Other", "No", "longdefault", buf, 4, file.c_str()), 3u);
  EXPECT_STREQ(buf, "lon");
}

TEST_F(Profile, NameLists) {
  char buf[256];
  DWORD n = GetPrivateProfileString(nullptr, "ignored", "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), Lit("HQHOST\0Other\0\0"));
  n = GetPrivateProfileString("other", nullptr, "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), Lit("TerminalMode\0Neg\0Lead\0Text\0\0"));
  // Too small: the last name is cut, two NULs end the list, size-2 comes back.
  n = GetPrivateProfileString(nullptr, nullptr, "", buf, 10, file.c_str());
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(buf, 10), Lit("HQHOST\0O\0\0"));
  n = GetPrivateProfileString("NoSuch", nullptr, "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);

  n = GetPrivateProfileSection("Other", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), Lit("TerminalMode=0x10\0Neg=-5\0Lead=42abc\0Text=abc\0\0"));

  EXPECT_EQ(ProfileSectionNames(file), (std::vector<std::string>{"HQHOST", "Other"}));
  EXPECT_EQ(ProfileKeyNames("HQHOST", file),
            (std::vector<std::string>{"HostNum", "HostName01", "Empty", "Quoted"}));
  EXPECT_TRUE(ProfileSectionNames(tmp / "missing.cfg").empty());
}

TEST_F(Profile, WriteKeepsEveryOtherLine) {
  ASSERT_TRUE(WritePrivateProfileString("hqhost", "HOSTNUM", "3", file.c_str()));
  std::string expected = kSample;
  expected.replace(expected.find("HostNum=2"), 9, "HostNum=3");   // the file's spelling stays
  EXPECT_EQ(Text(), expected);

  ASSERT_TRUE(WritePrivateProfileString("HQHOST", "HostName02", Utf8ToGbk("主站二").c_str(), file.c_str()));
  expected.insert(expected.find("# a hash"), "HostName02=主站二\r\n");   // after the section's last key
  EXPECT_EQ(Text(), expected);
  EXPECT_EQ(Get("HQHOST", "HostName02"), "主站二");
}

TEST_F(Profile, FailedWritesAreCounted) {
  const unsigned before = ProfileWriteFailures();
  ASSERT_TRUE(WritePrivateProfileString("HQHOST", "HostNum", "4", file.c_str()));
  ASSERT_FALSE(WritePrivateProfileString("HQHOST", "Bad=Key", "1", file.c_str()));   // refused text: not a file failure
  EXPECT_EQ(ProfileWriteFailures(), before);
  tmp.Put("folder.ini/keep", "k");   // a folder where the file must be
  EXPECT_FALSE(ProfileWriteString("A", "B", "1", tmp / "folder.ini"));
  tmp.Put("file", "f");   // a file where its folder must be
  EXPECT_FALSE(ProfileWriteString("A", "B", "1", tmp / "file/inner.ini"));
  EXPECT_EQ(ProfileWriteFailures(), before + 2);
  EXPECT_EQ(tmp.Get("folder.ini/keep"), "k");
  EXPECT_EQ(tmp.Get("file"), "f");
}

TEST_F(Profile, NewSectionGoesToTheEnd) {
  ASSERT_TRUE(ProfileWriteInt("New", "Count", -12, file));
  EXPECT_EQ(Text(), std::string(kSample) + "\r\n[New]\r\nCount=-12\r\n");
  EXPECT_EQ(ProfileGetInt("new", "count", 0, file), -12);
}

TEST_F(Profile, DeleteKeyAndSection) {
  ASSERT_TRUE(WritePrivateProfileString("Other", "neg", nullptr, file.c_str()));
  EXPECT_EQ(Get("Other", "Neg"), "DEF");
  EXPECT_EQ(Get("Other", "Lead"), "42abc");
  ASSERT_TRUE(WritePrivateProfileString("HQHOST", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(Text(), "; connection settings\r\n[Other]\r\nTerminalMode=0x10\r\nLead=42abc\r\nText=abc\r\n");
  // Deleting what is not there succeeds and changes nothing.
  EXPECT_TRUE(WritePrivateProfileString("Gone", nullptr, nullptr, file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Other", "Gone", nullptr, file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("x", "y", nullptr, (tmp / "none.ini").c_str()));
  EXPECT_EQ(tmp.Get("none.ini"), "");
}

TEST_F(Profile, CreatesFileAndFolders) {
  std::string f = tmp / "sub\\DIR\\user.ini";   // Windows-style path
  ASSERT_TRUE(WritePrivateProfileString("Window", "Left", "10", f.c_str()));
  EXPECT_EQ(tmp.Get("sub/DIR/user.ini"), "[Window]\r\nLeft=10\r\n");
  EXPECT_EQ(GetPrivateProfileInt("WINDOW", "left", 0, (tmp / "SUB/dir/USER.INI").c_str()), 10u);
}

TEST_F(Profile, LineEndsAndBom) {
  std::string f = tmp.Put("lf.ini", "\xEF\xBB\xBF[A]\nx=1\ny=2");
  EXPECT_EQ(ProfileGetString("A", "x", "", f), "1");
  EXPECT_EQ(ProfileGetString("A", "y", "", f), "2");
  ASSERT_TRUE(ProfileWriteString("A", "z", "3", f));
  EXPECT_EQ(tmp.Get("lf.ini"), "\xEF\xBB\xBF[A]\nx=1\ny=2\nz=3\n");
}

TEST_F(Profile, RefusesTextThatWouldBreakTheFile) {
  EXPECT_FALSE(ProfileWriteString("A", "k", "1\r\n[Injected]\r\nx=1", file));
  EXPECT_FALSE(ProfileWriteString("A", "k=v", "1", file));
  EXPECT_FALSE(ProfileWriteString("A]", "k", "1", file));
  EXPECT_FALSE(ProfileWriteString("A", "", "1", file));
  EXPECT_FALSE(ProfileWriteString(nullptr, "k", "1", file));
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "1", nullptr));
  EXPECT_EQ(Text(), kSample);
}

TEST_F(Profile, GbkNamesCompareOnWholeCharacters) {
  // 乙 is B8 D2, 襓 is D2 61 ... the trail byte 0x61 ('a') must not fold to 'A'.
  std::string lower = "\xD2\x61", upper = "\xD2\x41";
  std::string f = tmp.Put("gbk.ini", "[" + lower + "]\r\nk=1\r\n");
  EXPECT_EQ(ProfileGetString(lower.c_str(), "K", "miss", f), "1");
  EXPECT_EQ(ProfileGetString(upper.c_str(), "k", "miss", f), "miss");
  // A ']' as second byte does not end a section name.
  std::string name = "A\x81]B";
  ASSERT_TRUE(ProfileWriteString(name.c_str(), "k", "2", f));
  EXPECT_EQ(ProfileGetString(name.c_str(), "k", "", f), "2");
}

TEST_F(Profile, GarbageFileNeverBreaks) {
  std::string junk;
  unsigned x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    junk += (char)((x >> 16) & 0xFF);
    if (i % 97 == 0) junk += "\n[S]\r\n=\n[\n]]\nk=v\n";
  }
  std::string f = tmp.Put("junk.ini", junk);
  char buf[64];
  GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, f.c_str());
  GetPrivateProfileString("S", nullptr, "", buf, sizeof buf, f.c_str());
  EXPECT_EQ(ProfileGetString("S", "k", "", f), "v");
  ASSERT_TRUE(ProfileWriteString("S", "k", "w", f));
  EXPECT_EQ(ProfileGetString("S", "k", "", f), "w");
  // Every other byte of the file is still there.
  std::string after = tmp.Get("junk.ini");
  std::size_t at = junk.find("k=v");
  EXPECT_EQ(after.substr(0, at), junk.substr(0, at));
  EXPECT_EQ(after.substr(at + 3), junk.substr(at + 3));
}

TEST_F(Profile, UnreadableTargetIsNotReplaced) {
  std::string dir = tmp / "folder.ini";
  tmp.Put("folder.ini/inner", "x");
  EXPECT_FALSE(ProfileWriteString("A", "k", "1", dir));
  EXPECT_EQ(tmp.Get("folder.ini/inner"), "x");
}

// A file the user made read-only (to keep its settings) refuses every write,
// the delayed one too, and counts as a failed write; its bytes stay.
TEST_F(Profile, AReadOnlyFileIsNotReplaced) {
  const std::string before = tmp.Get("connect.cfg");
  ::chmod(file.c_str(), 0444);
  const unsigned failures = ProfileWriteFailures();
  EXPECT_FALSE(ProfileWriteString("HQHOST", "HostNum", "9", file));
  EXPECT_FALSE(ProfileWriteStringLater("HQHOST", "HostNum", "9", file));
  EXPECT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(ProfileWriteFailures(), failures + 2);
  EXPECT_EQ(tmp.Get("connect.cfg"), before);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ::chmod(file.c_str(), 0644);
  EXPECT_TRUE(ProfileWriteString("HQHOST", "HostNum", "9", file));
}

}  // namespace

namespace {

void Age(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// A start looks up hundreds of keys: a settings file is read from disk once
// while it stays as it was, and read again after any change.
TEST_F(Profile, AFileIsReadOnceWhileItStaysTheSame) {
  Age(file);
  const unsigned first = ProfileFileReads();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(2u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
    ASSERT_EQ("abc", Get("Other", "Text"));
  }
  ProfileSectionNames(file);
  EXPECT_EQ(1u, ProfileFileReads() - first);
  // Changed by someone else: read again, and the new value comes back.
  tmp.Put("connect.cfg", "[HQHOST]\r\nHostNum=7\r\n");
  EXPECT_EQ(7u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  // Written through the profile: the next look-up sees the write.
  Age(file);
  EXPECT_EQ(7u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  ASSERT_TRUE(ProfileWriteInt("HQHOST", "HostNum", 9, file));
  EXPECT_EQ(9u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
}

// A connect.cfg grown to 3 GiB is read once, not once per key.
TEST_F(Profile, AHugeFileIsReadOnce) {
  std::filesystem::resize_file(file, 3ull << 30);
  Age(file);
  const unsigned first = ProfileFileReads();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(2u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  EXPECT_EQ(1u, ProfileFileReads() - first);
  // Still never rewritten: it could not be read whole.
  EXPECT_FALSE(ProfileWriteInt("Other", "Neg", 1, file));
  EXPECT_EQ(3ull << 30, std::filesystem::file_size(file));
}

}  // namespace

// A write synced by the writer thread: the look-ups see it at once, also
// while the file is kept from an earlier read, and a second write made before
// the first is in place keeps the first one's value.
TEST_F(Profile, LaterWritesAreSeenAtOnceAndLandWhole) {
  Age(file);
  ASSERT_EQ(2u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));   // kept
  ASSERT_TRUE(ProfileWriteStringLater("HQHOST", "HostNum", "5", file));
  ASSERT_TRUE(ProfileWriteStringLater("Other", "Text", "xyz", file));
  ASSERT_TRUE(ProfileWriteStringLater("NEW", "Key", "1", file));
  EXPECT_EQ(5u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  EXPECT_EQ("xyz", Get("Other", "Text"));
  EXPECT_EQ(1u, GetPrivateProfileInt("NEW", "Key", 0, file.c_str()));
  ASSERT_TRUE(FlushAtomicWrites());
  std::string want = kSample;
  want.replace(want.find("HostNum=2"), 9, "HostNum=5");
  want.replace(want.find("Text=abc"), 8, "Text=xyz");
  want += "\r\n[NEW]\r\nKey=1\r\n";
  EXPECT_EQ(want, Text());
  EXPECT_EQ(5u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  // The same value again changes nothing.
  ASSERT_TRUE(ProfileWriteStringLater("HQHOST", "HostNum", "5", file));
  EXPECT_EQ(0, PendingAtomicWrites());
  // A file replaced through the writer thread by other means is read again
  // once the profile forgets its lines.
  Age(file);
  ASSERT_EQ(5u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  ASSERT_TRUE(WriteFileAtomicLater(file, "[HQHOST]\r\nHostNum=8\r\n"));
  ProfileForget(file);
  EXPECT_EQ(8u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ("[HQHOST]\r\nHostNum=8\r\n", tmp.Get("connect.cfg"));
}

// Several keys of one file as one change: applied in order, seen at once,
// on disk after the flush; one key that would break the file refuses them all.
TEST_F(Profile, ASetOfKeysIsOneChange) {
  ASSERT_TRUE(ProfileWriteEntriesLater({{"HQHOST", "HostNum", "7"},
                                        {"NEW", "A", "1"},
                                        {"NEW", "A", "2"},
                                        {"Other", "Text", nullptr}},
                                       file));
  EXPECT_EQ(7u, GetPrivateProfileInt("HQHOST", "HostNum", 0, file.c_str()));
  ASSERT_TRUE(FlushAtomicWrites());
  std::string want = kSample;
  want.replace(want.find("HostNum=2"), 9, "HostNum=7");
  want.erase(want.find("Text=abc\r\n"), 10);
  want += "\r\n[NEW]\r\nA=2\r\n";
  EXPECT_EQ(want, Text());
  EXPECT_FALSE(ProfileWriteEntriesLater({{"HQHOST", "HostNum", "8"}, {"Other", "Bad", "a\nb"}}, file));
  EXPECT_FALSE(ProfileWriteEntriesLater({{"HQHOST", "HostNum", "8"}, {nullptr, "K", "1"}}, file));
  ASSERT_TRUE(FlushAtomicWrites());
  EXPECT_EQ(want, Text());
}

