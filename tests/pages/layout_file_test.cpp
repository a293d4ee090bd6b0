// The custom layout files: the defaults and corrections of the steps, the
// names and addresses a file may carry, and the text written back.
#include "pages/layout_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include "common/globals.h"
#include "pages/unit.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, and g_PrivatePath points to it meanwhile, so the
// user's layouts are not touched.
class LayoutFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kivw-pad-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, so dir can be taken from it just after the
    // call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    saved = g_PrivatePath;
    g_PrivatePath = dir;
    fs::create_directories(dir + "pad");
  }
  void TearDown() override {
    g_PrivatePath = saved;
    // With an error code remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir + "pad/" + name;
    // Binary mode keeps the \r\n as given. The stream is a temporary that closes at the end of the
    // statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  layout_doc Load(const std::string& text) {
    layout_doc d;
    // A fresh number gives each call its own file. The test folder is the one local place from
    // which addresses are accepted. EXPECT is used because ASSERT cannot return from a function
    // with a result.
    EXPECT_TRUE(ReadLayoutFile(Write("t" + std::to_string(++n) + ".sp", text), &d, {dir}));
    return d;
  }
  std::string dir, saved;
  int n = 0;
};

TEST_F(LayoutFile, ThreeBlankStepsWithoutSections) {
  const layout_doc d = Load("[DEAFULTGP]\r\nUnitNum=3\r\n");
  ASSERT_EQ(d.steps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.steps[(size_t)i].type, -1);
    EXPECT_EQ(d.steps[(size_t)i].style, -1);
    EXPECT_EQ(d.steps[(size_t)i].HowToSplit, 1);
    EXPECT_FLOAT_EQ(d.steps[(size_t)i].SplitRatio, 50.f);
  }
  // A step without SplitWhich divides the step before it: step 1 takes 0 and step 2 takes 1.
  EXPECT_EQ(d.steps[1].SplitWhich, 0);
  EXPECT_EQ(d.steps[2].SplitWhich, 1);
  // Group 12 without its key: "1_60080" with 11, a seven-digit code.
  EXPECT_EQ(d.groupMarketCode[11], "1_6008011");
  EXPECT_EQ(d.ShowShortCut, 1);
  EXPECT_FALSE(ReadLayoutFile(dir + "pad/missing.sp", nullptr, {}));
}

TEST_F(LayoutFile, CorrectionsOfTheSteps) {
  const layout_doc d = Load(
      "[DEAFULTGP]\r\nUnitNum=6\r\n"
      "[STEP0]\r\nUnitType=HQ_UNIT\r\n"
      "[STEP1]\r\nSplitWhich=7\r\nUnitType=ZST_UNIT\r\nHowToSplit=2\r\nSplitRatio=150\r\n"
      "[STEP2]\r\nSplitWhich=-4\r\nHowToSplit=-5\r\nSplitRatio=-3\r\nUnitType=NO_SUCH_UNIT\r\nUnitStyle=ZST_BIG\r\n"
      "[STEP3]\r\nHowToSplit=0\r\nSplitRatio=\r\nShowGpNo=\r\nUnitType=ZHSORT_UNIT\r\nSortOpt=01234567X\r\nSortNum=4\r\n"
      "[STEP4]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_AG\r\nGPType=7\r\nBlockFlag=\r\nShowGpNo=5\r\n"
      "[STEP5]\r\nShowGpNo=\r\nSplitRatio=0.5\r\nFixed_Width=120\r\nFixed_Height=\r\n");
  ASSERT_EQ(d.steps.size(), 6u);
  EXPECT_EQ(d.steps[0].style, 201);   // HQ_UNIT without a style
  EXPECT_EQ(d.steps[1].style, -1);    // ZST_UNIT without a style
  // A SplitWhich that names no earlier step becomes the step before: 7 turns into 0 here, and -4
  // into 1 in step 2.
  EXPECT_EQ(d.steps[1].SplitWhich, 0);
  EXPECT_EQ(d.steps[1].HowToSplit, 1);
  // Both 150 and -3 give way to 50, while the 0.5 of step 5 is in range and stands.
  EXPECT_FLOAT_EQ(d.steps[1].SplitRatio, 50.f);
  EXPECT_EQ(d.steps[2].SplitWhich, 1);
  EXPECT_EQ(d.steps[2].HowToSplit, 1);
  EXPECT_FLOAT_EQ(d.steps[2].SplitRatio, 50.f);
  EXPECT_EQ(d.steps[2].type, -1);     // an unknown keyword: blank type ...
  EXPECT_EQ(d.steps[2].UnitType, "NO_SUCH_UNIT");   // ... written back as it stands
  EXPECT_EQ(d.steps[3].HowToSplit, 0);
  EXPECT_FLOAT_EQ(d.steps[3].SplitRatio, 50.f);     // empty: the previous step's
  // The ninth character is not a digit and is replaced by the one for its place, 8.
  EXPECT_EQ(d.steps[3].SortOpt, "012345678");
  EXPECT_EQ(d.steps[3].SortNum, 2);
  EXPECT_EQ(d.steps[4].style, 801);
  EXPECT_EQ(d.steps[4].GPType, 7);
  EXPECT_EQ(d.steps[4].BlockFlag, -1);
  // An empty ShowGpNo takes the previous step's value, the 5 given in step 4.
  EXPECT_EQ(d.steps[5].ShowGpNo, 5);
  EXPECT_FLOAT_EQ(d.steps[5].SplitRatio, 0.5f);
  EXPECT_EQ(d.steps[5].Fixed_Width, 120);
  EXPECT_EQ(d.steps[5].Fixed_Height, -1);
}

TEST_F(LayoutFile, BaseNamesOfLayoutFiles) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"WDBM", true},  {"tmp", true},    {"abcdefghijklmn", true}, {"abcdefghijklmno", false},
               {"", false},     {"a/b", false},   {"a\\b", false},          {"c:x", false},
               {"a.b", false},  {"..", false},    {"\x01x", false},         {"\xce\xd2\xb5\xc4", true}};
  // Fourteen characters pass and fifteen do not. Separators, colons and dots are refused, so a
  // name can neither leave the folder nor bring its own extension; bytes above 0x7F are accepted.
  for (const Case& c : cases) EXPECT_EQ(IsSafeLayoutBaseName(c.name), c.ok) << c.name;
}

TEST_F(LayoutFile, AddressesOfWebUnits) {
  const std::vector<std::string> folders = {"/opt/kivw/", dir};
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"http://www.example.com/xxxxxx.html", true}, {"HTTPS://example.com/", true},
      {"javascript:alert(1)", false},               {"ftp://example.com/a", false},
      {"file:///opt/kivw/help/index.htm", true},    {"file:///etc/passwd", false},
      {"/opt/kivw/help/a.htm", true},               {"file:///opt/kivw/../../etc/passwd", false},
      {"file://" + dir + "pad/page.htm", true},     {"", false},
      {"http://", false},                           {"\\\\server\\share\\a.htm", false},
  };
  // The scheme is matched without regard to case, and http needs something after the slashes.
  // Local files must lie in one of the folders once ".." is taken into account:
  // /opt/kivw/../../etc/passwd starts with a listed folder but ends outside it.
  for (const Case& c : cases) EXPECT_EQ(IsAllowedLayoutUrl(c.url, folders), c.ok) << c.url;
  const layout_doc d = Load("[DEAFULTGP]\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=WEB_UNIT\r\nUrl=file:///etc/passwd\r\n"
                            "[STEP1]\r\nUnitType=WEB_UNIT\r\nUrl=https://example.com/x\r\n");
  // A refused address is emptied and its step stays, so the other steps keep their numbers.
  EXPECT_EQ(d.steps[0].Url, "");
  EXPECT_EQ(d.steps[1].Url, "https://example.com/x");
}

TEST_F(LayoutFile, TheTextWrittenKeepsTheHeadKeysAndDropsOldSteps) {
  const std::string path = Write("a.sp",
                                 "[DEAFULTGP]\r\nName=old\r\nShowShortCut=0\r\nIsFixed=0\r\nUnitNum=6\r\n"
                                 "[STEP5]\r\nUnitType=ZST_UNIT\r\n[Extra]\r\nk=v\r\n");
  layout_doc d;
  d.name = "我的";
  d.CmdNum = 12;
  // Groups count from 0 in memory and from 1 in the file, so this one becomes GPSetCode_Code1. The
  // empty groups write no key.
  d.groupMarketCode[0] = "1_600000";
  layout_step s0;
  s0.UnitType = "ZST_UNIT";
  s0.UnitStyle = "ZST_BIG";
  s0.type = 0;
  s0.style = 0;
  s0.SplitRatio = 100.f;
  s0.HowToSplit = 0;
  layout_step s1;
  s1.SplitWhich = 0;
  // The fraction is cut off in the file, not rounded: 37.8 is written as 37.
  s1.SplitRatio = 37.8f;
  d.steps = {s0, s1};
  // With true the old file is merged: head keys that the writer does not set keep their values
  // after the ones it writes, and [Extra] survives. UnitNum is the number of steps, 2, and the old
  // [STEP5] goes. The name is turned into GBK bytes.
  ASSERT_TRUE(WriteLayoutFile(path, d, true));
  EXPECT_EQ(Read(path),
            "[DEAFULTGP]\r\nName=\xCE\xD2\xB5\xC4\r\nGPSetCode_Code1=1_600000\r\nUnitNum=2\r\nCmdNum=12\r\n"
            "ShowShortCut=0\r\nIsFixed=0\r\n"
            "[STEP0]\r\nSplitWhich=-1\r\nUnitType=ZST_UNIT\r\nUnitStyle=ZST_BIG\r\nHowToSplit=0\r\nSplitRatio=100\r\n"
            "ShowGpNo=1\r\nIsContrallUnit=0\r\nIsLocked=0\r\nFixed_Width=0\r\nFixed_Height=0\r\n"
            "[STEP1]\r\nSplitWhich=0\r\nUnitType=\r\nUnitStyle=\r\nHowToSplit=1\r\nSplitRatio=37\r\n"
            "ShowGpNo=1\r\nIsContrallUnit=0\r\nIsLocked=0\r\nFixed_Width=0\r\nFixed_Height=0\r\n"
            "[Extra]\r\nk=v\r\n");
  // A file that starts afresh keeps nothing of the old one.
  ASSERT_TRUE(WriteLayoutFile(path, d, false));
  EXPECT_EQ(Read(path).find("ShowShortCut"), std::string::npos);
  layout_doc back;
  ASSERT_TRUE(ReadLayoutFile(path, &back, {}));
  // The GBK bytes are converted back on reading, so the name makes the round trip.
  EXPECT_EQ(back.name, "我的");
  EXPECT_EQ(back.steps.size(), 2u);
  EXPECT_EQ(back.CmdNum, 12);
}

// A layout the user made read-only is kept as it is: the save fails (the
// page then says it could not save) and the file keeps its bytes.
TEST_F(LayoutFile, AReadOnlyLayoutIsNotReplaced) {
  const std::string path = Write("mine.sp", "[DEAFULTGP]\r\nName=x\r\nUnitNum=1\r\n");
  // The folder itself stays writable, so putting a new file in place of the old one would still be
  // possible. The save has to heed the mode of the file, whether it merges or starts afresh.
  fs::permissions(path, fs::perms::owner_read);
  layout_doc d;
  d.steps.push_back(layout_step{});
  EXPECT_FALSE(WriteLayoutFile(path, d, true));
  EXPECT_FALSE(WriteLayoutFile(path, d, false));
  EXPECT_EQ(Read(path), "[DEAFULTGP]\r\nName=x\r\nUnitNum=1\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(WriteLayoutFile(path, d, true));
}

TEST_F(LayoutFile, StyleKeywords) {
  EXPECT_EQ(LayoutStyleFromKeyword("HQGRID_HKRELATE"), 822);
  EXPECT_EQ(LayoutStyleFromKeyword("hqgrid_ag"), -1);   // exact case
  EXPECT_EQ(LayoutStyleKeyword(815), "");
  SetLayoutExtendedGroups({"港股", "期货"});
  // The extended groups are numbered from 832 in the order given, so the second one is 833.
  EXPECT_EQ(LayoutStyleFromKeyword("HQGRID_期货"), 833);
  EXPECT_EQ(LayoutStyleKeyword(832), "HQGRID_港股");
  // The groups are kept outside the fixture, so they are cleared for the tests that follow.
  SetLayoutExtendedGroups({});
  // The name tmp gets the extension .spo and the other name .sp. The path is joined with a
  // backslash even though dir ends in a slash.
  EXPECT_EQ(LayoutFilePath("tmp"), dir + "pad\\tmp.spo");
  EXPECT_EQ(LayoutFilePath("ab"), dir + "pad\\ab.sp");
}

// What is at a layout's path decides whether the page may open it (and
// later write it): a file it cannot read is not a missing one.
TEST_F(LayoutFile, AFileThatCannotBeReadIsToldApartFromAMissingOne) {
  Write("good.sp", "[DEAFULTGP]\r\nUnitNum=1\r\n");
  Write("locked.sp", "[DEAFULTGP]\r\nName=Locked\r\nUnitNum=1\r\n");
  ::chmod((dir + "pad/locked.sp").c_str(), 0);
  // A folder under a layout's name counts as unreadable, not as missing. mkdtemp opens its folder
  // to the owner alone, so the modes are widened below; otherwise the other user would fail on the
  // way and not at locked.sp.
  fs::create_directories(dir + "pad/folder.sp");
  ::chmod(dir.c_str(), 0755);
  ::chmod((dir + "pad").c_str(), 0755);
  const struct {
    const char* name;
    bool unreadable;
  } cases[] = {{"good.sp", false}, {"missing.sp", false}, {"folder.sp", true}, {"locked.sp", true}};
  // As a user without rights to files of mode 000.
  const std::string seen = RunUnprivileged([&] {
    std::string r;
    // One character for each case, in table order, since the answers come back as a string: 0011
    // is expected.
    for (const auto& c : cases) r += LayoutFileUnreadable(dir + "pad/" + c.name) ? '1' : '0';
    return r;
  });
  // Stops the test on a short answer, which the loop below would read past.
  ASSERT_EQ(seen.size(), std::size(cases)) << "the unprivileged run gave " << seen;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(seen[i] == '1', cases[i].unreadable) << cases[i].name;
  EXPECT_FALSE(LayoutFileUnreadable(""));
  ::chmod((dir + "pad/locked.sp").c_str(), 0644);
  // Asking about the file has left its bytes as they were.
  EXPECT_EQ(Read(dir + "pad/locked.sp"), "[DEAFULTGP]\r\nName=Locked\r\nUnitNum=1\r\n");
}

}  // namespace
