// The in-memory INI reader: parsing, case rules, comments and pass-through.
#include "common/ini_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder, named after the process id and the test, so parallel runs don't
// overwrite each other's file.
class IniCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("inicache_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode keeps the line ends exactly as given, which these tests depend on. The path is the
  // same on each call, so a second Write replaces the first text. The temporary stream closes at
  // the end of its statement, before the path is returned.
  std::string Write(const std::string& text) {
    std::string p = (dir_ / "mark.dat").string();
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    return p;
  }
  fs::path dir_;
};

const char* kFile =
    "early=5\r\n"
    "[Mark]\r\n"
    "  0600000 = 12 // first mark\r\n"
    "1000001=3\r\n"
    "empty=\r\n"
    "Mixed=Value//x\r\n"
    "dup=1\r\n"
    "dup=2\r\n"
    "=7\r\n"
    "[]\r\n"
    "after=4\r\n"
    "[other]\r\n"
    "neg=-8\r\n"
    "cr=9\rtail\r\n"
    "[MARK]x\r\n";

TEST_F(IniCacheTest, LookupsTable) {
  for (const char* eol : {"\r\n", "\n"}) {
    std::string text = kFile;
    if (std::string(eol) == "\n")
      for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    CIniCache ini(1);
    ASSERT_EQ(ini.Load(Write(text).c_str()), 1);
    struct Case {
      const char* section;
      const char* key;
      // Section and key names ignore case. A key with an empty value gives the caller's default,
      // but one without digits, like Mixed, gives 0. The later of two dup lines wins, a key before
      // the first section is not found, and neither the line without a name nor the empty brackets
      // end the section, so after still belongs to Mark.
      int expect;
    } cases[] = {
        {"MARK", "0600000", 12}, {"mark", "1000001", 3}, {"Mark", "empty", -1}, {"MARK", "mixed", 0},
        {"MARK", "DUP", 2},      {"MARK", "early", -1},  {"MARK", "after", 4},   {"OTHER", "neg", -8},
        {"other", "missing", -1}, {"nosection", "neg", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ini.GetInt(c.section, c.key, -1, nullptr), c.expect) << c.section << "/" << c.key << " eol " << (int)eol[0];
  }
}

TEST_F(IniCacheTest, LoneCarriageReturnStaysInTheLine) {
  CIniCache ini(1);
  ASSERT_EQ(ini.Load(Write("[s]\r\na=1\rb=2\r\n").c_str()), 1);
  EXPECT_EQ(ini.GetInt("s", "a", -1, nullptr), 1);   // "1\rb=2" reads 1
  EXPECT_EQ(ini.GetInt("s", "b", -1, nullptr), -1);
}

TEST_F(IniCacheTest, ParseIntRules) {
  struct Case {
    const char* text;
    // Reading stops at the first character that is no digit, so text after a number is ignored and
    // text without one gives 0. Numbers beyond 32 bits stop at the int limits and do not wrap.
    int expect;
  } cases[] = {{"12 // c", 12}, {"//5", 0}, {"/ /7", 0}, {"  42", 42}, {"-3x", -3},
               {"", 0},         {"99999999999999", 2147483647}, {"-99999999999999", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(CIniCache::ParseInt(c.text), c.expect) << c.text;
}

TEST_F(IniCacheTest, MissingFileGivesDefaults) {
  CIniCache ini(1);
  EXPECT_EQ(ini.Load((dir_ / "none").string().c_str()), 0);
  // A failed load leaves the object usable: lookups return the default passed with each call,
  // hence 77 here and 78 after Clear.
  EXPECT_EQ(ini.GetInt("MARK", "x", 77, nullptr), 77);
  ini.Clear();
  EXPECT_EQ(ini.GetInt("MARK", "x", 78, nullptr), 78);
}

TEST_F(IniCacheTest, PassThroughUsesTheProfileFunctions) {
  std::string p = Write("[MARK]\r\nk=21\r\n");
  CIniCache ini(0);
  // With caching off, Load returns 0 even though the file exists. GetInt then reads from the path
  // given as its last argument, which the cached lookups leave null.
  EXPECT_EQ(ini.Load(p.c_str()), 0);
  EXPECT_EQ(ini.GetInt("MARK", "k", -1, p.c_str()), 21);
  EXPECT_EQ(ini.GetInt("MARK", "none", -1, p.c_str()), -1);
}

TEST_F(IniCacheTest, ReloadDiscardsEarlierContent) {
  CIniCache ini(1);
  ASSERT_EQ(ini.Load(Write("[a]\nk=1\n").c_str()), 1);
  ASSERT_EQ(ini.Load(Write("[b]\nk=2\n").c_str()), 1);
  EXPECT_EQ(ini.GetInt("a", "k", -1, nullptr), -1);
  EXPECT_EQ(ini.GetInt("b", "k", -1, nullptr), 2);
}

}  // namespace
