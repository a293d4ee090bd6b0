// The user's files through a start and an exit of the whole program, each one
// damaged before the start: a folder in its place (a file that cannot be
// read), bytes of garbage, a file cut short, a file made read-only. A file
// that could not be read is named at the start and never written over; a
// damaged one is checked before use and left as it was unless the user
// changed what it holds; a read-only one the close would write is named as
// not saved and keeps its bytes; the formula library that cannot be parsed
// is kept under another name and the user told where. A full disk at the
// exit: the exit names what it could not save and the old files stay whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "shell/download_dlg.h"
#include "shell/main_frame.h"
#include "shell/view_list.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

enum ufx_damage { kUfxFolder, kUfxGarbage, kUfxTruncated, kUfxReadOnly, kUfxHuge };

struct ufx_case {
  const char* file;      // relative to the installation folder
  ufx_damage damage;
  // The start names the file as one it could not read (a folder; bytes its
  // reader cannot take). Else: read only when a feature needs it, or bytes the
  // reader checks and takes what it can of.
  bool toldAtStart;
  // The close names the file as one it could not save (a read-only file the
  // close writes).
  bool toldAtExit = false;
  // Bytes its reader's checks refuse: the start keeps the file as name.bad
  // and says so; the run has the defaults.
  bool setAside = false;
};

void PrintTo(const ufx_case& c, std::ostream* os) { *os << c.file << " damage " << (int)c.damage; }

std::string UfxName(const std::string& rel) { return rel.substr(rel.find_last_of('/') + 1); }

bool UfxNames(const std::string& text, const std::string& name) {
  auto lower = [](std::string s) {
    for (char& ch : s) ch = (char)std::tolower((unsigned char)ch);
    return s;
  };
  return lower(text).find(lower(name)) != std::string::npos;
}

class RoadUserFilesBase : public RoadTest {
protected:
  // The main frame's close as the user's close runs it (without the
  // question): the settings are written, the pages close, the window goes.
  void CloseTheProgram() {
    const int was = g_SilentClose;
    g_SilentClose = 1;
    Then([] {
      if (CMainFrame* f = g_MainFrame) f->SendMessage(WM_CLOSE, 0, 0);
    });
    Idle();
    g_SilentClose = was;
  }
  // A start after the close in the same process: the registry of views the
  // close froze takes views again, and the close's messages are looked at.
  void StartAgain() {
    g_Views.m_frozen = 0;
    boxes.clear();
    SetUp();
  }
};

class RoadUserFilesTest : public RoadUserFilesBase, public ::testing::WithParamInterface<ufx_case> {
protected:
  void PrepareInstallation() override {
    const ufx_case c = GetParam();
    const std::string path = root + c.file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (c.damage == kUfxFolder) {
      std::filesystem::remove(path);
      std::filesystem::create_directories(path + "/inside");
      return;
    }
    std::string bytes = ReadFile(c.file);
    if (bytes.empty() && UfxName(c.file) == "line.dat") bytes = TwoLines();
    if (bytes.empty()) bytes.assign(600, 'x');
    if (c.damage == kUfxHuge) {
      // Text an INI reader would take, but larger than any settings file.
      std::string line = "; " + std::string(78, 'h') + "\r\n";
      bytes = "[Other]\r\nbTreeShow=1\r\n";
      while (bytes.size() <= (17u << 20)) bytes += line;
    }
    if (c.damage == kUfxGarbage) {
      std::mt19937 r(7);
      for (char& ch : bytes) ch = (char)(r() & 0xFF);
    } else if (c.damage == kUfxTruncated) {
      bytes.resize(bytes.size() / 2 + 1);
    }
    WriteFile(c.file, bytes);
    if (c.damage == kUfxReadOnly) std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    seeded = bytes;
  }
  bool StartMessageExpected(const std::string& text) const override {
    return UfxNames(text, UfxName(GetParam().file));
  }
  // Two lines as the chart stores them (a day-chart line on 600000).
  static std::string TwoLines() {
    std::string out;
    for (int i = 0; i < 2; ++i) {
      std::string r(298, '\0');
      r[0] = 1;
      r.replace(1, 6, "600000");
      r.replace(9, 4, "Main");
      out += r;
    }
    return out;
  }
  // The exit as the program's close runs it, keeping the folder to look at.
  void ExitKeepingTheFolder() {
    CloseTheProgram();
    kept = root;
    root.clear();
    TearDown();
    root = kept;
  }
  void TearDownTheFolder() {
    std::error_code ec;
    std::filesystem::permissions(kept + GetParam().file, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(kept, ec);
  }
  std::string seeded;
  std::string kept;
};

TEST_P(RoadUserFilesTest, TheStartAndTheExitKeepTheFile) {
  const ufx_case c = GetParam();
  const std::string name = UfxName(c.file);
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  if (c.toldAtStart) {
    ASSERT_EQ(1u, startMessages.size()) << "the start did not name " << name;
    EXPECT_NE(std::string::npos, startMessages[0].find("无法读取")) << startMessages[0];
    if (c.setAside) {
      EXPECT_NE(std::string::npos, startMessages[0].find("已损坏")) << startMessages[0];
      EXPECT_TRUE(UfxNames(startMessages[0], name + ".bad")) << startMessages[0];
    }
  } else {
    EXPECT_TRUE(startMessages.empty()) << startMessages[0];
  }
  ExitKeepingTheFolder();
  int named = 0;
  for (const std::string& b : boxes) {
    if (c.toldAtExit && UfxNames(b, name) && b.find("无法保存") != std::string::npos) ++named;
    else ADD_FAILURE() << "the exit showed \"" << b << "\"";
  }
  if (c.toldAtExit) EXPECT_EQ(1, named) << "the close did not name " << name << " as not saved";
  const std::string path = kept + c.file;
  if (c.damage == kUfxFolder)
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside")) << name << " was replaced";
  else if (c.setAside)
    EXPECT_TRUE(ReadFile(std::string(c.file) + ".bad") == seeded) << name << ".bad does not hold the damaged file: "
                                                      << ReadFile(std::string(c.file) + ".bad").size() << " bytes";
  else
    EXPECT_TRUE(ReadFile(c.file) == seeded) << name << " was rewritten: " << ReadFile(c.file).size() << " bytes, "
                                            << seeded.size() << " before";
  TearDownTheFolder();
  StartAgain();
}

const ufx_case kUfxCases[] = {
    {"Z0002/user.ini", kUfxFolder, true},          {"Z0002/scheme.dat", kUfxFolder, true},
    {"Z0002/scheme.dat", kUfxGarbage, false},      {"Z0002/scheme.dat", kUfxTruncated, false},
    {"Z0002/mark.dat", kUfxFolder, true},          {"Z0002/mark.dat", kUfxGarbage, false},
    {"Z0002/line.dat", kUfxFolder, true},          {"Z0002/line.dat", kUfxGarbage, true, false, true},
    {"Z0002/line.dat", kUfxTruncated, false},      {"Z0002/block.cfg", kUfxFolder, true},
    {"Z0002/block.cfg", kUfxGarbage, false},       {"Z0002/block.cfg", kUfxTruncated, false},
    {"Z0002/block.clr", kUfxFolder, true},         {"Z0002/block.clr", kUfxGarbage, false},
    {"Z0002/blocknew/ZXG.blk", kUfxFolder, true}, {"Z0002/blocknew/ZXG.blk", kUfxGarbage, false},
    {"Z0002/gridtab.dat", kUfxGarbage, false},     {"Z0002/gridtab.dat", kUfxTruncated, false},
    {"Z0002/overlap.dat", kUfxFolder, true},       {"Z0002/colwidth.dat", kUfxFolder, true},
    {"Z0002/colwidth.dat", kUfxGarbage, true},     {"Z0002/col_other.dat", kUfxGarbage, true},
    {"Z0002/col_warn3.dat", kUfxFolder, true},     {"Z0002/col_warn3.dat", kUfxTruncated, true},
    {"Z0002/col_tjwarn.dat", kUfxGarbage, true},   {"Z0002/col_tjwarn.dat", kUfxTruncated, true},
    {"Z0002/user_fx.dat", kUfxFolder, true},       {"Z0002/PriPack.dat", kUfxFolder, true},
    {"Z0002/PriPack.dat", kUfxGarbage, false},     {"Z0002/PriBand.dat", kUfxFolder, true},
    {"Z0002/PriBand.dat", kUfxGarbage, false},     {"Z0002/usercomm.ini", kUfxFolder, true},
    {"Z0002/syscomm.ini", kUfxFolder, true},       {"Z0002/zeltar.fml", kUfxFolder, true},
    {"Z0002/cbset.dat", kUfxGarbage, false},       {"Z0002/lcext.lei", kUfxGarbage, false},
    {"Z0002/lcidx.lii", kUfxGarbage, false},       {"Z0002/user_fx.dat", kUfxReadOnly, false, true},
    {"Z0002/col_warn2.dat", kUfxReadOnly, false, true}, {"Z0002/user.ini", kUfxReadOnly, false, true},
    {"Z0002/scheme.dat", kUfxReadOnly, false},
    {"Z0002/user.ini", kUfxGarbage, true, false, true},      {"Z0002/user.ini", kUfxHuge, true, false, true},
    {"Z0002/syscomm.ini", kUfxGarbage, true, false, true},   {"Z0002/col_warn3.dat", kUfxGarbage, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Damaged, RoadUserFilesTest, ::testing::ValuesIn(kUfxCases));

// A formula library that cannot be parsed: the start says it is damaged and
// where the user's file now is; the file is there whole under that name and
// the run has the system's formulas.
class RoadUserFilesLibraryTest : public RoadUserFilesBase {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/zeltar.fml", damaged); }
  bool StartMessageExpected(const std::string& text) const override {
    return text.find("zeltar.fml") != std::string::npos;
  }
  const std::string damaged = std::string("#FORMULA MYMA\r\n") + std::string(300, '\x07');
};

TEST_F(RoadUserFilesLibraryTest, ADamagedLibraryIsKeptAndTheUserToldWhere) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_EQ(1u, startMessages.size()) << "the start said nothing of the damaged library";
  EXPECT_NE(std::string::npos, startMessages[0].find("已损坏")) << startMessages[0];
  EXPECT_NE(std::string::npos, startMessages[0].find("zeltar.fml.bad")) << startMessages[0];
  EXPECT_EQ(damaged, ReadFile("Z0002/zeltar.fml.bad"));
}

// A folder where the login stores a file from the server (the broker's
// configuration package): the start names the path it could not write, skips
// the file and goes on; the folder stays as it was.
class RoadUserFilesUnwritableTest : public RoadUserFilesBase {
protected:
  void PrepareInstallation() override { std::filesystem::create_directories(root + "Z0002/customcfg_kiv.zip/inside"); }
  bool StartMessageExpected(const std::string& text) const override {
    return text.find("customcfg_kiv.zip") != std::string::npos;
  }
};

TEST_F(RoadUserFilesUnwritableTest, AFolderInPlaceOfAServerFileIsNamedAndTheStartGoesOn) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_EQ(1u, startMessages.size()) << "the start did not name customcfg_kiv.zip";
  EXPECT_NE(std::string::npos, startMessages[0].find("无法写入")) << startMessages[0];
  EXPECT_NE(std::string::npos, startMessages[0].find(root + "Z0002/customcfg_kiv.zip")) << startMessages[0];
  EXPECT_TRUE(std::filesystem::is_directory(root + "Z0002/customcfg_kiv.zip/inside"));
  for (const auto& e : std::filesystem::directory_iterator(root + "Z0002")) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(std::string::npos, n.find(".tmp")) << "a temporary was left: " << n;
  }
}

// A full disk at the exit (no file may grow): the exit names the settings
// it could not save, and the files written before stay whole.
class RoadUserFilesFullDiskTest : public RoadUserFilesBase {};

TEST_F(RoadUserFilesFullDiskTest, TheExitNamesWhatItCouldNotSaveAndKeepsTheOldFiles) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const std::string userIni = ReadFile("Z0002/user.ini");
  ASSERT_FALSE(userIni.empty());
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  rlimit none = was;
  none.rlim_cur = 0;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &none));
  CloseTheProgram();
  const std::string keep = root;
  root.clear();
  TearDown();
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::sigaction(SIGXFSZ, &before, nullptr);
  root = keep;
  std::string told;
  for (const std::string& b : boxes) told += b + "\n";
  EXPECT_NE(std::string::npos, told.find("无法保存")) << "the exit said nothing of the files it could not save: " << told;
  EXPECT_EQ(userIni, ReadFile("Z0002/user.ini")) << "user.ini was cut";
  for (const auto& e : std::filesystem::recursive_directory_iterator(root + "Z0002")) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(std::string::npos, n.find(".tmp")) << "a temporary was left: " << n;
  }
  std::error_code ec;
  std::filesystem::remove_all(keep, ec);
  StartAgain();
}

// The disk fills during 盘后数据下载 (no file may grow): the download ends
// saying the disk is full and in which folder, the message names the file,
// and no temporary is left in the download folder.
TEST_F(RoadUserFilesFullDiskTest, AFullDiskDuringTheDownloadSaysSoAndWhere) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  rlimit none = was;
  none.rlim_cur = 0;
  std::string status;
  OnNextDialog([&](CDialog& d) {
    CDownloadDlg* dl = StartDayLinesDownload(d);
    ASSERT_NE(nullptr, dl);
    Then([&] { ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &none)); });
    Await([dl] { return !dl->Running(); }, "the download ends");
    Then([&, dl] {
      ::setrlimit(RLIMIT_FSIZE, &was);
      status = dl->GetDlgItemText(IDC_DL_STATUS);
      ClickMiddle(dl->GetDlgItem(IDCANCEL));
    });
  });
  openWindowLimitMs = 3 * road::StepLimitMs();
  PickFromMenu("系统", "盘后数据下载");
  const bool ended = WaitFor([&] { return !status.empty(); });
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::sigaction(SIGXFSZ, &before, nullptr);
  ASSERT_TRUE(ended) << "the download did not end";
  EXPECT_NE(std::string::npos, status.find("磁盘空间已满")) << status;
  EXPECT_TRUE(UfxNames(status, root + "vipdoc/s")) << status;
  int named = 0;
  for (const std::string& b : boxes) {
    if (b.find("磁盘空间已满") != std::string::npos && UfxNames(b, root + "vipdoc/") && UfxNames(b, ".day")) ++named;
    else ADD_FAILURE() << "the download showed \"" << b << "\"";
  }
  EXPECT_EQ(1, named) << "no message named the file that could not be written";
  boxes.clear();
  for (const auto& e : std::filesystem::recursive_directory_iterator(root + "Vipdoc")) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(std::string::npos, n.find(".tmp")) << "a temporary was left: " << n;
  }
}

}  // namespace

namespace {

// The day file of a share in the download folder, damaged: its chart opens
// and draws, and the file is not cut.
class RoadUserFilesDayTest : public RoadUserFilesBase, public ::testing::WithParamInterface<int> {
protected:
  void PrepareInstallation() override {
    const std::string rel = "vipdoc/sh/lday/sh600000.day";
    std::filesystem::create_directories(root + "vipdoc/sh/lday");
    if (GetParam() == kUfxFolder) {
      std::filesystem::create_directories(root + rel + "/inside");
      return;
    }
    std::string bytes(32 * 40 + (GetParam() == kUfxTruncated ? 13 : 0), '\0');
    std::mt19937 r(11);
    if (GetParam() == kUfxGarbage)
      for (char& ch : bytes) ch = (char)(r() & 0xFF);
    WriteFile(rel, bytes);
    seeded = bytes;
  }
  std::string seeded;
};

TEST_P(RoadUserFilesDayTest, TheChartOfADamagedDayFileOpens) {
  OpenAnalysis("600000");
  EXPECT_TRUE(WaitFor([&] { return AnalysisChartDrawn(); })) << "the day chart of 600000 shows no bars";
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  const std::string path = root + "vipdoc/sh/lday/sh600000.day";
  if (GetParam() == kUfxFolder) {
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
  } else {
    const std::string now = ReadFile("vipdoc/sh/lday/sh600000.day");
    EXPECT_EQ(0, now.compare(0, seeded.size(), seeded)) << "the day file lost its bars";
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, RoadUserFilesDayTest, ::testing::Values(kUfxFolder, kUfxGarbage, kUfxTruncated));

}  // namespace
