// The message box with the program caption, the restriction test, the beeps,
// the message pump, and the string, path and file helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "common/app_msgbox.h"
#include "common/text_util.h"
#include "common/state/shell_state.h"

namespace {

namespace fs = std::filesystem;

// Tests the text, file and feedback helpers by swapping their outside effects for recorders or
// scratch files. Message boxes, beeps and the message pump go through replaceable backends, which
// the tests install first and remove again with nullptr. String helpers work on writable local
// buffers, and the file helpers on a temporary tree that is removed at the end.
struct Shown {
  std::string text, caption;
  UINT type;
};

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& t, const std::string& c, UINT type) {
      shown.push_back({t, c, type});
      // The unusual answer IDYES shows that AppMessageBox hands back the backend's result, even
      // for a plain MB_OK box.
      return IDYES;
    });
  }
  // The backend captures this, so it must be removed before the fixture is destroyed. The mode and
  // title are globals that later tests would otherwise inherit.
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_TerminalMode = 0;
    std::strcpy(g_AppTitle, "KivW");
  }
  std::vector<Shown> shown;
};

TEST_F(MessageBoxTest, CaptionIsTheProgramTitleOrTheBrand) {
  std::strcpy(g_AppTitle, "某某证券");
  EXPECT_EQ(AppMessageBox(nullptr, "确定吗?", MB_YESNO | MB_ICONQUESTION, 0), IDYES);
  // A last argument of 1 picks the fixed brand caption instead of g_AppTitle. A null text, as in
  // the next call, reaches the backend as an empty string.
  EXPECT_EQ(AppMessageBox(nullptr, "x", MB_OK, 1), IDYES);
  EXPECT_EQ(AppMessageBox(nullptr, nullptr, MB_OK), IDYES);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "确定吗?");
  EXPECT_EQ(shown[0].caption, "某某证券");
  EXPECT_EQ(shown[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(shown[1].caption, "Kiv");
  EXPECT_EQ(shown[2].text, "");
}

TEST_F(MessageBoxTest, RestrictedTerminalRefusesWithOneText) {
  // An unrestricted terminal gets 0 and no box; the box appears just when the answer is 1.
  EXPECT_EQ(IsFeatureRestricted(), 0);
  EXPECT_TRUE(shown.empty());
  g_TerminalMode = 1;
  EXPECT_EQ(IsFeatureRestricted(), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "此功能使用被限制!");
  EXPECT_EQ(shown[0].type, (UINT)MB_ICONWARNING);
}

// These live at namespace scope so that the backend lambdas can reach them without captures.
std::vector<UINT> g_beeps;
int g_queued = 0, g_dispatched = 0;

TEST(FeedbackTest, BeepsAndPump) {
  SetBeepBackend([](UINT t) { g_beeps.push_back(t); });
  PlayBeep(1);
  PlayBeep(0);
  SetBeepBackend(nullptr);
  // Two PlayBeep calls give four beeps, checked as one joined sequence, so the order matters.
  const std::vector<UINT> expect = {MB_ICONQUESTION, 0xFFFFFFFFu, 0xFFFFFFFFu, MB_ICONINFORMATION};
  EXPECT_EQ(g_beeps, expect);

  EXPECT_EQ(PumpMessages(), 1);   // no pump installed
  SetMessagePump([](bool dispatch) {
    if (g_queued == 0) return false;
    --g_queued;
    if (dispatch) ++g_dispatched;
    return true;
  });
  // With the main frame ready, the pump is called until it runs dry: three queued, three
  // dispatched, result 1.
  g_MainFrameReady = 1;
  g_queued = 3;
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(g_dispatched, 3);
  // Before the frame is ready one message is taken without being dispatched and the result is 0,
  // so one of the two stays queued.
  g_MainFrameReady = 0;
  g_queued = 2;
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(g_dispatched, 3);
  EXPECT_EQ(g_queued, 1);
  SetMessagePump(nullptr);
}

TEST(TextTest, Trimming) {
  struct Case { const char* in; const char* out; int len; };
  const Case ws[] = {{"  ab c \r\n", "ab c", 4}, {"   ", "", 0}, {"\t", "", 0}, {"a", "a", 1}, {"", "", 0},
                     {" a", "a", 1}};
  for (const Case& c : ws) {
    char buf[32];
    std::strcpy(buf, c.in);
    // The text is trimmed in place and the new length returned, 0 when nothing but whitespace was
    // there.
    EXPECT_EQ(TrimWhitespace(buf), c.len) << "[" << c.in << "]";
    EXPECT_STREQ(buf, c.out);
  }
  char b1[] = "  a\tb  ";
  // TrimBlanks returns 0 even when it trimmed something, so the result is no length.
  EXPECT_EQ(TrimBlanks(b1), 0);
  EXPECT_STREQ(b1, "a\tb");
  // Only spaces are trimmed here, so the outer tabs stop it at once and shield the spaces inside.
  char b2[] = "\t x \t";
  TrimBlanks(b2);
  EXPECT_STREQ(b2, "\t x \t");
  EXPECT_EQ(TrimBlanks(nullptr), 0);
  char s1[] = " \r\n in ner \t";
  EXPECT_STREQ(StripWhitespace(s1), "in ner");
  char s2[] = " \t ";
  // Text of whitespace alone gives a null pointer, yet the buffer is emptied as well. Callers must
  // check the result before using it.
  EXPECT_EQ(StripWhitespace(s2), nullptr);
  EXPECT_STREQ(s2, "");
  // A long input with 200 blanks before the x and 199 after it.
  std::string longText(400, ' ');
  longText[200] = 'x';
  std::vector<char> lt(longText.begin(), longText.end());
  lt.push_back(0);
  EXPECT_STREQ(StripWhitespace(lt.data()), "x");
  std::string cs = "\t value \n";
  TrimCString(cs);
  EXPECT_EQ(cs, "value");
}

TEST(TextTest, SplittingFields) {
  struct Case { const char* line; const char* delims; int max; std::vector<std::string> fields; };
  // Empty fields are kept, blanks around a field are dropped, and each character of delims
  // separates by itself. At the maximum the rest is discarded, so a,b,c,d with 2 gives a and b,
  // not b,c,d.
  const Case cases[] = {
      {"a|b||c", "|", 10, {"a", "b", "", "c"}},
      {"plain", "|", 10, {"plain"}},
      {" a , b ,c ", ",", 10, {"a", "b", "c"}},
      {"a,b;c", ",;", 10, {"a", "b", "c"}},
      {"a,b,c,d", ",", 2, {"a", "b"}},
      {"a,", ",", 10, {"a", ""}},
      {"a,  ,b", ",", 10, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
    char* f[16];
    int n = SplitFields(line.data(), f, (std::int16_t)c.max, c.delims);
    std::vector<std::string> got(f, f + n);
    EXPECT_EQ(got, c.fields) << c.line;
  }
  // One byte more than the largest signed 16-bit value, 32767; a line this long yields no fields.
  std::string huge(32768, 'a');
  char* f[4];
  EXPECT_EQ(SplitFields(huge.data(), f, 4, ","), 0);
}

TEST(TextTest, DelimitedAndTaggedFields) {
  char out[8];
  // Fields are counted from 1, and a number past the last field gives an empty string.
  GetDelimitedField("a,b,c", out, sizeof out, 2, ',');
  EXPECT_STREQ(out, "b");
  GetDelimitedField("a,b,c", out, sizeof out, 4, ',');
  EXPECT_STREQ(out, "");
  // The buffer holds 8 bytes, so seven characters and the terminator fit and the rest is cut.
  GetDelimitedField("a,bcdefghijk,c", out, sizeof out, 2, ',');
  EXPECT_STREQ(out, "bcdefgh");
  // Here the separator is the whole string, so :: splits once and leaves no empty field between
  // its two colons.
  GetDelimitedField2("x::y::z", out, "::", 3, sizeof out);
  EXPECT_STREQ(out, "z");
  EXPECT_EQ(GetDelimitedField2("x::y::z", "::", 4), "");
  EXPECT_EQ(GetDelimitedField2("x::y::z", "::", 2), "y");

  char val[16];
  EXPECT_STREQ(GetTaggedText("Command=ChangeCode;Stock=600000", "Command", val, sizeof val, ";"), "ChangeCode");
  EXPECT_STREQ(GetTaggedText("Command=ChangeCode;Stock=600000", "Stock", val, sizeof val, ";"), "600000");
  // A colon after the tag works like the equals sign, and a null delimiter lets the value run to
  // the end of the text.
  EXPECT_STREQ(GetTaggedText("Stock:600000", "Stock", val, sizeof val, nullptr), "600000");
  EXPECT_EQ(GetTaggedText("CodeList=1", "Missing", val, sizeof val, ";"), nullptr);
  // A missing tag also empties the buffer, so no value from an earlier call remains in it.
  EXPECT_STREQ(val, "");
  EXPECT_STREQ(GetTaggedText("CodeList=12345678901234567890", "CodeList", val, 6, ";"), "12345");
}

TEST(TextTest, PathsAndFiles) {
  char p1[300] = "C:\\kivw";
  AppendBackslash(p1, sizeof p1);
  EXPECT_STREQ(p1, "C:\\kivw\\");
  // A second call adds nothing, and an empty path stays empty instead of becoming a root.
  AppendBackslash(p1, sizeof p1);
  EXPECT_STREQ(p1, "C:\\kivw\\");
  char p2[4] = "";
  AppendBackslash(p2, sizeof p2);
  EXPECT_STREQ(p2, "");
  char dir[256];
  EXPECT_GT(std::strlen(GetProgramDir(dir, sizeof dir)), 0u);

  std::string tmpl = (fs::temp_directory_path() / "kivw-text-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable, terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  ASSERT_NE(mkdtemp(buf.data()), nullptr);
  const std::string root = buf.data();
  auto touch = [](const std::string& p, const std::string& body) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << body;
  };
  touch(root + "/a.TMP", "12345");
  touch(root + "/b.tmp", "");
  touch(root + "/keep.dat", "x");
  touch(root + "/sub/deep/c.txt", "y");
  touch(root + "/hidden sub/d.txt", "z");
  touch(root + "/.dot/e.txt", "w");
  EXPECT_EQ(PathExists((root + "/a.TMP").c_str()), 1);
  EXPECT_EQ(PathExists((root + "/sub").c_str()), 1);
  EXPECT_EQ(PathExists((root + "/none").c_str()), 0);
  EXPECT_EQ(CanOpenFile(root + "/a.TMP"), 1);
  EXPECT_EQ(CanOpenFile(root + "/none"), 0);
  EXPECT_EQ(GetFileSize((root + "/a.TMP").c_str()), 5);
  // A missing file reports 0, the same as an empty one; PathExists tells them apart.
  EXPECT_EQ(GetFileSize((root + "/none").c_str()), 0);
  std::FILE* f = std::fopen((root + "/a.TMP").c_str(), "rb");
  // Measuring the length must put the read position back, so it starts from 2 instead of 0.
  std::fseek(f, 2, SEEK_SET);
  EXPECT_EQ(FileLength(f), 5);
  EXPECT_EQ(std::ftell(f), 2);
  std::fclose(f);

  // A file changed 25 hours ago: its hour part is 1.
  const std::string old = root + "/keep.dat";
  timeval tv[2];
  tv[0].tv_sec = tv[1].tv_sec = std::time(nullptr) - 25 * 3600;
  tv[0].tv_usec = tv[1].tv_usec = 0;
  ASSERT_EQ(utimes(old.c_str(), tv), 0);
  // Only the hour part is compared with the limit: 1 is below 2 but not below 1. The full day of
  // age does not count.
  EXPECT_EQ(IsFileRecent(old.c_str(), 2), 1);
  EXPECT_EQ(IsFileRecent(old.c_str(), 1), 0);
  EXPECT_EQ(IsFileRecent((root + "/none").c_str(), 24), 0);

  // The pattern ignores case, so a.TMP goes together with b.tmp.
  DeleteFiles(root, "*.tmp");
  EXPECT_FALSE(fs::exists(root + "/a.TMP"));
  EXPECT_FALSE(fs::exists(root + "/b.tmp"));
  EXPECT_TRUE(fs::exists(root + "/keep.dat"));

  // The contents go but the root itself stays, and so does the directory whose name starts with a
  // dot.
  DeleteDirectoryTree(root.c_str());
  EXPECT_TRUE(fs::exists(root));
  EXPECT_FALSE(fs::exists(root + "/keep.dat"));
  EXPECT_FALSE(fs::exists(root + "/sub"));
  EXPECT_FALSE(fs::exists(root + "/hidden sub"));
  EXPECT_TRUE(fs::exists(root + "/.dot/e.txt"));
  fs::remove_all(root);
}

TEST(TextTest, SortComparators) {
  std::int32_t ints[] = {3, -1, 7, 0};
  std::qsort(ints, 4, sizeof ints[0], CompareIntsDescending);
  EXPECT_EQ(ints[0], 7);
  EXPECT_EQ(ints[3], -1);

#pragma pack(push, 1)
  struct FloatKey { float v; std::int16_t i; };
  struct TextKey { char t[21]; std::int16_t i; };
#pragma pack(pop)
  // Packing removes the padding: 4 + 2 and 21 + 2 bytes. The element size given to qsort and the
  // comparators must agree on this layout.
  static_assert(sizeof(FloatKey) == 6 && sizeof(TextKey) == 23);
  FloatKey fk[] = {{2.f, 1}, {1.f, 5}, {2.f, 0}};
  std::qsort(fk, 3, sizeof fk[0], CompareFloatKey);
  // Equal keys are ordered by rising i, which qsort alone would not guarantee. The unary plus
  // makes a copy, since a reference cannot bind to a packed field.
  EXPECT_EQ(+fk[0].i, 5);
  EXPECT_EQ(+fk[1].i, 0);
  EXPECT_EQ(+fk[2].i, 1);
  TextKey tk[3] = {};
  std::strcpy(tk[0].t, "\xD6\xD0");   // high bytes sort after ASCII
  tk[0].i = 0;
  std::strcpy(tk[1].t, "abc");
  tk[1].i = 2;
  std::strcpy(tk[2].t, "abc");
  tk[2].i = 1;
  std::qsort(tk, 3, sizeof tk[0], CompareTextKey);
  EXPECT_EQ(+tk[0].i, 1);
  EXPECT_EQ(+tk[1].i, 2);
  EXPECT_EQ(+tk[2].i, 0);
}

}  // namespace
