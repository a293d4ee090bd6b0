// The shell's small windows: the about dialog's lines (installation modes,
// versions, risk notice, memory and disk) and its change to the credits;
// the credits' styles and wrap after the last entry; the tip of the day
// (positions beyond the end, 上一帖 on the first tip, a missing file); the
// system status rows and the local day span; the risk disclosure's 同意
// only while ticked; the splash that goes at a key press; the top-function
// page without its module.
#include <gtest/gtest.h>

#include <cstring>

#include "common/global_objects.h"
#include "platform/core/gbk.h"
#include "shell/about_dlg.h"
#include "shell/credits_dlg.h"
#include "shell/risk_disclosure_dlg.h"
#include "shell/splash_wnd.h"
#include "shell/system_status_dlg.h"
#include "shell/tip_dlg.h"
#include "shell/top_func_view.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"
#include "tests/shell/shell_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

namespace {

// Drives the shell's small windows without a user: a test creates the window, calls its handlers
// or sends it messages, and reads back the texts and states it exposes. Tests that need files
// write them to the temporary home folder first. ShellWindows adds a copy of g_UserSettings to the
// folder fixture, taken in SetUp and put back in TearDown, so its tests may change settings
// freely. Chinese file contents are converted to GBK before they are written, while the expected
// texts are compared as UTF-8.
class ShellWindows : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    saved = g_UserSettings;
  }
  void TearDown() override {
    g_UserSettings = saved;
    ShellFolderTest::TearDown();
  }
  user_settings saved;
};

// The mode's suffix comes right after the title, and showVersion then appends "V", the main
// version and a space. The terminal suffix appears only in the row whose share mode is 0.
TEST(AboutText, TitleLineByInstallationMode) {
  struct Case {
    int share, terminal, showVersion;
    const char* expected;
  } cases[] = {
      {0, 0, 1, "苇航证券分析交易系统V6.10 "},
      {1, 1, 1, "苇航证券分析交易系统(无盘版-网卡个人目录)V6.10 "},   // the shared mode wins
      {2, 0, 0, "苇航证券分析交易系统(无盘版-单独个人目录)"},
      {0, 1, 0, "苇航证券分析交易系统(特制终端版)"},
  };
  for (const Case& c : cases) {
    about_inputs in;
    in.titleName = "苇航证券分析交易系统";
    in.shareMode = c.share;
    in.terminalMode = c.terminal;
    in.showVersion = c.showVersion;
    in.mainVersion = "6.10";
    EXPECT_EQ(c.expected, AboutTitleText(in)) << c.share << c.terminal;
  }
}

TEST(AboutText, VersionBuildMemoryAndDisk) {
  // The number is two digits each of year, month, day and hour: Jan 22 2010 at 09:39:37 gives 10,
  // 01, 22, 09. Minutes and seconds are dropped, and an unknown month gives "0".
  EXPECT_EQ("10012209", MakeBuildNo("Jan 22 2010", "09:39:37"));
  EXPECT_EQ("0", MakeBuildNo("Foo 22 2010", "09:39:37"));
  EXPECT_EQ("0", MakeBuildNo("Jan", nullptr));
  about_inputs in;
  // Default inputs give only the quote module's part, with its leading space; the two fields set
  // below add a prefix and the trade part.
  EXPECT_EQ(" 行情模块:5.66 Build:10012209", AboutVersionText(in));
  in.pelmVkVersion = 1;
  in.tradeBuild = "20100105";
  EXPECT_EQ("翠玺  行情模块:5.66 Build:10012209 交易V6 Build:20100105", AboutVersionText(in));
  EXPECT_EQ("最大可用内存:      2048 MB", AboutMemoryText(2048ull << 20));
  // The five bytes above 3 MB vanish because the figure is in whole megabytes.
  EXPECT_EQ("D盘上可用硬盘空间: 3 MB", AboutDiskText('D', 3 * 1048576LL + 5));
  // A negative size gives the "not enough space" text in place of a figure, without the drive
  // letter.
  EXPECT_EQ("硬盘空间不够", AboutDiskText('C', -1));
}

TEST_F(ShellWindows, AboutShowsTheRiskNoticeAndChangesToTheCredits) {
  WriteHome("risk.txt", Utf8ToGbk("投资有风险,入市需谨慎。"));
  CAboutDlg dlg;
  dlg.riskPost = 1;
  dlg.riskFile = m_root + "risk.txt";
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ("投资有风险,入市需谨慎。", dlg.RiskText());
  EXPECT_TRUE(dlg.RiskShown());
  // The amounts depend on the machine running the test, so only the fixed wording is looked for.
  EXPECT_NE(std::string::npos, dlg.MemoryText().find("最大可用内存:"));
  EXPECT_NE(std::string::npos, dlg.DiskText().find("盘上可用硬盘空间:"));
  // The half-hour timer changes to the credits, and the switch back restores the view.
  dlg.SendMessage(WM_TIMER, CAboutDlg::kTimerCredits, 0);
  ASSERT_TRUE(dlg.CreditsShown());
  EXPECT_EQ("版权信息", dlg.CreditsButtonText());
  EXPECT_FALSE(dlg.RiskShown());
  dlg.ToggleCredits();
  EXPECT_FALSE(dlg.CreditsShown());
  EXPECT_EQ("协作团队", dlg.CreditsButtonText());
  EXPECT_TRUE(dlg.RiskShown());
}

TEST_F(ShellWindows, AboutWithoutRiskPostHidesTheNoticeAndAMissingFileLeavesItEmpty) {
  {
    // The inner block destroys this dialog before the second one is created.
    CAboutDlg dlg;
    dlg.riskPost = 0;
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
    EXPECT_FALSE(dlg.RiskShown());
  }
  CAboutDlg dlg;
  dlg.riskPost = 1;
  dlg.riskFile = m_root + "risk.txt";   // not there
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  // Whether the notice is shown follows riskPost and not the file: a missing file leaves it
  // visible but empty.
  EXPECT_TRUE(dlg.RiskShown());
  EXPECT_EQ("", dlg.RiskText());
}

TEST(Credits, LinesComeInTurnAndStartAgainAfterTheLast) {
  CWnd parent;
  parent.Create("about", 0, RECT{0, 0, 400, 260}, nullptr);
  CCreditsDlg c;
  ASSERT_TRUE(c.CreateIn(&parent, RECT{8, 8, 344, 188}));
  // A line every line-height ticks: run until entry 67 was taken, then once more.
  int guard = 0;
  // Index 0 alone can't mean "wrapped", because it is also the index before the first entry is
  // taken. The empty current line tells that start apart from the state after entry 67.
  while (c.NextIndex() != 0 || c.CurrentLine().empty()) {
    c.Tick();
    // Allows 20 ticks for each of the 68 entries, 1360 in all, so a list that never wraps fails
    // here instead of looping forever.
    ASSERT_LT(++guard, 68 * 20) << "the credits never wrapped";
  }
  // NextIndex already stands at 0 while the last entry is still the current line; the loop below
  // ticks on until entry 0 has been taken.
  EXPECT_EQ(std::string(CCreditsDlg::Entry(67)), c.CurrentLine());
  while (c.NextIndex() == 0) c.Tick();
  EXPECT_EQ(std::string(CCreditsDlg::Entry(0)), c.CurrentLine());
  EXPECT_EQ(1, c.NextIndex());
}

TEST(Credits, AHeadingScrollsUpInRedOnBlack) {
  CWnd parent;
  parent.Create("about", 0, RECT{0, 0, 400, 260}, nullptr);
  CCreditsDlg c;
  ASSERT_TRUE(c.CreateIn(&parent, RECT{0, 0, 300, 160}));
  // Entry 2 is a heading (line feed): red, 16 pixels.
  while (c.NextIndex() != 3) c.Tick();
  // NextIndex is one ahead of the current line, so stopping at 3 leaves entry 2 current.
  ASSERT_EQ('\n', c.CurrentLine().back());
  // Twelve ticks are fewer than the heading's 16 pixel rows, so it is still scrolling in and
  // remains the current line.
  for (int i = 0; i < 12; ++i) c.Tick();
  EXPECT_EQ(16, c.LineHeight());
  const QImage& img = c.Canvas();
  int red = 0;
  // Only the lowest 20 rows are searched, as new text enters from the bottom. The colour limits
  // are loose so that smoothed glyph edges don't matter.
  for (int y = img.height() - 20; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)).red() > 200 && QColor(img.pixel(x, y)).green() < 60) ++red;
  EXPECT_GT(red, 10);
  EXPECT_EQ(QColor(Qt::black), QColor(img.pixel(2, img.height() - 1)));   // the new bottom row
}

// TipAtLine takes the position by pointer and corrects it: 7 in a three-line text and -2 both come
// back as 0 with the first tip. Lines may end in CR LF or LF alone, and the last needs no line
// end.
TEST_F(ShellWindows, TipOfTheDayPositions) {
  struct Case {
    const char* text;
    int pos, expectedPos;
    const char* tip;
  } cases[] = {
      {"一\r\n二\r\n三\r\n", 1, 1, "二"},
      {"一\n二\n三", 7, 0, "一"},           // beyond the last line: the first
      {"", 3, 0, "Tips文件中没有内容。"},   // an empty file
      {"一\n", -2, 0, "一"},
  };
  for (const Case& c : cases) {
    int pos = c.pos;
    EXPECT_EQ(c.tip, TipAtLine(Utf8ToGbk(c.text), &pos)) << c.text;
    EXPECT_EQ(c.expectedPos, pos) << c.text;
  }
}

TEST_F(ShellWindows, TipDialogBrowsesAndStoresTheStartupBox) {
  WriteHome("Tips.dat", Utf8ToGbk("按F10看基本资料\r\n输入代码即可查看行情\r\n"));
  g_UserSettings.TipFilePos = 0;
  g_UserSettings.StartTips = 0;
  CTipDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  // The shown text adds a line feed and three spaces in front of the tip, whereas Tip() returns
  // the bare line.
  EXPECT_EQ("\n   按F10看基本资料", dlg.ShownText());
  dlg.OnPrev();   // the first tip stays
  EXPECT_EQ(0, g_UserSettings.TipFilePos);
  dlg.OnNext();
  EXPECT_EQ("输入代码即可查看行情", dlg.Tip());
  dlg.OnNext();   // past the last: back to the first
  EXPECT_EQ(0, g_UserSettings.TipFilePos);
  EXPECT_EQ("按F10看基本资料", dlg.Tip());
  // StartTips was 0, so the box starts unticked; this click ticks it, and after OK the setting
  // reads 1.
  dlg.StartupBox().Click();
  dlg.OnOK();
  EXPECT_EQ(1, g_UserSettings.StartTips);
}

TEST_F(ShellWindows, TipDialogWithoutTheFile) {
  // The home folder is new for this test and no tip file was written to it.
  CTipDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_TRUE(dlg.FileMissing());
  EXPECT_FALSE(dlg.BrowseEnabled());
  EXPECT_EQ("每日一帖文件Tips.txt不存在!", dlg.ShownText());
}

// Builds day-file contents with one 32-byte record per date: the date as an int in the first four
// bytes, the rest zero.
std::string DayRecords(std::initializer_list<int> dates) {
  std::string out;
  for (int d : dates) {
    char rec[32] = {};
    std::memcpy(rec, &d, 4);
    out.append(rec, 32);
  }
  return out;
}

TEST_F(ShellWindows, LocalDayFileDatesAndSpan) {
  // Starting from -1 shows that the call itself sets first to 0 when there is no file.
  int first = -1;
  EXPECT_EQ(0, GetDayFileLastDate(1, "000001", &first));
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, GetLocalDayDataSpan());
  WriteHome("vipdoc/sh/lday/sh000001.day", std::string(31, 'x'));   // shorter than a record
  EXPECT_EQ(0, GetDayFileLastDate(1, "000001", &first));
  // Three records and four stray bytes make 100 bytes. The incomplete fourth record is ignored, so
  // the last date comes from the third one.
  WriteHome("vipdoc/sh/lday/sh000001.day", DayRecords({20240102, 20240103, 20240412}) + "tail");
  EXPECT_EQ(20240412, GetDayFileLastDate(1, "000001", &first));
  EXPECT_EQ(20240102, first);
  // Calendar days from 2 January to 12 April 2024: 29 to the end of January, 29 for February, 31
  // for March and 12 for April.
  EXPECT_EQ(101, GetLocalDayDataSpan());
  EXPECT_EQ(0, GetDayFileLastDate(1, "..\\x", &first));   // never a path out of the folder
}

TEST_F(ShellWindows, SystemStatusRowsWithoutConnections) {
  g_UserSettings.NetCondition = 0;
  g_UserSettings.TQType = 2;
  std::vector<status_row> rows = CollectSystemStatus();
  // Stops the test before rows[0] to rows[3] are read from a list that is too short.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ("程序名", rows[0].item);
  EXPECT_EQ("程序启动时间", rows[1].item);
  EXPECT_EQ("程序启动路径", rows[2].item);
  EXPECT_EQ(m_root, rows[2].state);
  EXPECT_EQ("行情地址", rows[3].item);
  EXPECT_EQ("没有连接主站", rows[3].state);
  // This row is checked as the last one because the number of rows before it isn't fixed here; the
  // two settings rows are searched by name for the same reason.
  EXPECT_EQ("本地完整日线数据", rows.back().item);
  EXPECT_EQ("无本地日线", rows.back().state);
  bool net = false, restore = false;
  for (const status_row& r : rows) {
    net = net || r.item == "上网环境设置";
    restore = restore || r.item == "当前复权处理";
  }
  EXPECT_TRUE(net);
  EXPECT_TRUE(restore);

  CSystemStatusDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  // The dialog holds its own rows, so its list is compared with those and not with the ones
  // collected above.
  ASSERT_EQ((int)dlg.rows.size(), dlg.List().GetItemCount());
  EXPECT_EQ("栏目", dlg.List().GetColumnText(0));
  EXPECT_EQ("状态", dlg.List().GetColumnText(1));
  EXPECT_EQ("没有连接主站", dlg.List().GetItemText(3, 1));
}

TEST(RiskDisclosure, AgreeOnlyWhileTicked) {
  // The last argument is the stored agreement: false opens with the box unticked, and true, as
  // used further down, opens with it ticked.
  CRiskDisclosureDlg dlg(nullptr, "证券投资有风险", false);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ("证券投资有风险", dlg.Text());
  EXPECT_FALSE(dlg.AgreeEnabled());
  dlg.OnOK();   // Enter while off: nothing
  EXPECT_FALSE(dlg.Agreed());
  dlg.AgreeBox().Click();
  EXPECT_TRUE(dlg.AgreeEnabled());
  // A second click unticks the box, and the agree button must go off again with it.
  dlg.AgreeBox().Click();
  EXPECT_FALSE(dlg.AgreeEnabled());
  dlg.AgreeBox().Click();
  dlg.OnOK();
  EXPECT_TRUE(dlg.Agreed());
  CRiskDisclosureDlg again(nullptr, "", true);   // the stored agreement ticks the box
  ASSERT_TRUE(again.CreateModeless(nullptr));
  EXPECT_TRUE(again.AgreeEnabled());
}

TEST_F(ShellWindows, SplashGoesAtAKeyPressAndNeedsItsPicture) {
  CSplashWnd::ShowSplashScreen(nullptr, m_root + "load.bmp");   // no picture: no splash
  EXPECT_EQ(nullptr, CSplashWnd::Current());
  QImage pic(120, 80, QImage::Format_RGB32);
  pic.fill(QColor(10, 80, 160));
  ASSERT_TRUE(pic.save(QString::fromStdString(m_root + "load.bmp"), "BMP"));
  CSplashWnd::ShowSplashScreen(nullptr, m_root + "load.bmp");
  CSplashWnd* s = CSplashWnd::Current();
  ASSERT_NE(nullptr, s);
  // The window takes its size from the picture, 120 by 80 pixels.
  EXPECT_EQ(120, s->width());
  EXPECT_EQ(80, s->height());
  CSplashWnd::ShowSplashScreen(nullptr, m_root + "load.bmp");   // at most one
  EXPECT_EQ(s, CSplashWnd::Current());
  // A mouse move is passed on and leaves the splash up, which is why the key press after it still
  // finds one to close.
  EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(WM_MOUSEMOVE));
  EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(WM_KEYDOWN));   // swallowed
  EXPECT_EQ(nullptr, CSplashWnd::Current());
  EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(WM_KEYDOWN));   // gone: keys go on
  // No event loop runs in this test, so deletions posted with deleteLater are carried out here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TopFunc, WithoutTheModuleTheViewShowsNothingAndTakesNoSecurity) {
  // The module table is global and this test has no fixture to restore it, so it keeps a copy and
  // puts it back at the end.
  const glimra_module saved = g_Glimra;
  g_Glimra = glimra_module();
  CTopFuncView v;
  ASSERT_TRUE(v.Create("深度分析功能", 0, RECT{0, 0, 200, 100}, nullptr));
  EXPECT_TRUE(v.IsKindOf("TopFunc"));
  // -1 stands for no security, while the two calls below report 0 because there is no module to
  // take the request.
  EXPECT_EQ(-1, v.GetModuleStock());
  EXPECT_EQ(0, v.CallModule("600000", 1));
  EXPECT_EQ(0, v.SetStock("600000", 1));
  g_Glimra = saved;
}

}  // namespace
