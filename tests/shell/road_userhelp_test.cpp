// The help and the installation's own files as a first user meets them:
// 帮助说明书 shows the HTML help in the program's web page window, 每日一帖
// and 关于本系统 read the demo's files, 系统备忘录 says when nothing can open
// the memo, 辅助区 shows its configured web page, and the paths and texts the
// user reads are this system's (no drive letters, no backslashes).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/tab_control_bar.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "platform/gui/dialog.h"
#include "platform/gui/web_view.h"
#include "shell/about_dlg.h"
#include "shell/assis_wnd.h"
#include "shell/comm_settings_dlg.h"
#include "shell/main_frame.h"
#include "shell/system_status_dlg.h"
#include "shell/tip_dlg.h"
#include "shell/web_page_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

std::vector<std::vector<std::string>> g_userhelpStarted;
bool g_userhelpNoOpener = false;
long RecordUserhelpStart(const std::vector<std::string>& argv, const std::string&) {
  g_userhelpStarted.push_back(argv);
  return g_userhelpNoOpener ? -1 : 4343;   // -1: no program to start (no desktop opener)
}

// A file of the demo's installation files kept in the sources (res/demo).
std::string DemoFile(const std::string& rel) {
  const char* src = std::getenv("KIVW_SOURCE_DIR");
  std::ifstream f(std::string(src ? src : ".") + "/res/demo/" + rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class RoadUserHelpTest : public RoadTest {
protected:
  void SetUp() override {
    g_userhelpStarted.clear();
    g_userhelpNoOpener = false;
    SetProcessLauncher(&RecordUserhelpStart);
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetProcessLauncher(nullptr);
  }
  // The installation as scripts/demo prepares it from res/demo.
  void PrepareInstallation() override {
    if (!demoFiles) return;
    WriteFile("help/index.html", DemoFile("help/index.html"));
    WriteFile("help/assist.html", DemoFile("assist.html"));
    WriteFile("Tips.dat", Utf8ToGbk(DemoFile("tips.txt")));
    WriteFile("risk.txt", Utf8ToGbk(DemoFile("risk.txt")));
  }
  std::string ConnectOtherLines() const override {
    if (!demoFiles) return "";
    // The pane's page, as the demo's connect.cfg names it.
    return "[Integrity]\r\nChatAreaNum=1\r\nChatAreaStr01=" + Utf8ToGbk("辅助区") + "\r\nAreaType01=0\r\nChatURL01=file://" +
           root.substr(0, root.size() - 1) + "/help/assist.html\r\n";
  }
  bool Started(const std::string& fileEnd) const {
    for (const auto& argv : g_userhelpStarted)
      if (argv.size() == 2 && argv[0] == "xdg-open" && argv[1].size() >= fileEnd.size() &&
          argv[1].compare(argv[1].size() - fileEnd.size(), fileEnd.size(), fileEnd) == 0)
        return true;
    return false;
  }
  CAssisWnd* ShownAuxPage() const {
    for (QWidget* c : FrameWidget()->findChildren<QWidget*>())
      if (auto* w = dynamic_cast<CAssisWnd*>(c); w && w->isVisible()) return w;
    return nullptr;
  }
  bool demoFiles = true;
};

TEST_F(RoadUserHelpTest, TheHelpManualShowsTheHtmlHelpInTheProgramsWebWindow) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_TRUE(WebEngineAvailable()) << "this build has no web engine";
  PickFromMenu("帮助", "帮助说明书");
  ASSERT_TRUE(WaitFor([&] {
    CWebPageDlg* d = OpenWindow<CWebPageDlg>();
    return d && d->Browser() && d->Browser()->LoadsFinished() > 0;
  })) << "帮助说明书 showed no help window; boxes: " << (boxes.empty() ? "" : boxes.back());
  CWebPageDlg* d = OpenWindow<CWebPageDlg>();
  EXPECT_EQ("帮助说明书", d->GetWindowText());
  EXPECT_TRUE(d->Browser()->LoadedOk()) << d->Browser()->Url();
  EXPECT_EQ("帮助说明书", d->Browser()->Title());
  const std::string url = d->Browser()->Url();
  EXPECT_NE(std::string::npos, url.find("/help/index.html")) << url;
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  EXPECT_TRUE(g_userhelpStarted.empty()) << "the help was handed to a desktop program";
  // Centred on the main window, at its size (it kept the small window's corner and ran off the screen).
  const QRect frame = FrameWidget()->frameGeometry(), help = d->geometry();
  EXPECT_EQ(820, help.width());
  EXPECT_NEAR(frame.center().x(), help.center().x(), 12) << "the help window is not centred on the main window";
  EXPECT_NEAR(frame.center().y(), help.center().y(), 40) << "the help window is not centred on the main window";
}

TEST_F(RoadUserHelpTest, TheTipOfTheDayAndTheAboutBoxReadTheInstallationsFiles) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  std::string tip, risk, disk;
  bool diskFits = false;
  OnNextDialog([&](CDialog& d) {
    if (auto* t = dynamic_cast<CTipDlg*>(&d)) tip = t->ShownText();
    d.EndDialog(IDOK);
  });
  PickFromMenu("资讯", "每日一帖");
  ASSERT_TRUE(WaitFor([&] { return !tip.empty(); })) << "每日一帖 showed no tip";
  EXPECT_EQ(std::string::npos, tip.find("不存在")) << tip;
  EXPECT_NE(std::string::npos, tip.find("键盘精灵")) << tip;   // the first line of the demo's tips

  OnNextDialog([&](CDialog& d) {
    if (auto* a = dynamic_cast<CAboutDlg*>(&d)) {
      risk = a->RiskText();
      disk = a->DiskText();
      // The line fits its label (its figure was cut off).
      if (CWnd* label = a->GetDlgItem(CAboutDlg::IDC_DISK))
        diskFits = label->fontMetrics().horizontalAdvance(QString::fromStdString(disk)) <= label->width();
    }
    d.EndDialog(IDOK);
  });
  PickFromMenu("帮助", "关于本系统");
  ASSERT_TRUE(WaitFor([&] { return !disk.empty(); })) << "关于本系统 did not open";
  EXPECT_NE(std::string::npos, risk.find("风险")) << "the about box's notice is empty";
  // No drive letters on this system: the free space of the installation's disk.
  EXPECT_EQ(std::string::npos, disk.find("C盘")) << disk;
  EXPECT_EQ(0u, disk.find("磁盘上可用硬盘空间: ")) << disk;
  EXPECT_TRUE(diskFits) << disk << " does not fit its line";
}

TEST_F(RoadUserHelpTest, PathsAndProtocolNamesAreThisSystems) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  // 系统状态's start folder, as the file system names it.
  std::string folder;
  for (const status_row& r : CollectSystemStatus())
    if (r.item == "程序启动路径") folder = r.state;
  EXPECT_EQ(std::string::npos, folder.find('\\')) << folder;
  EXPECT_EQ(root, folder);
  // The proxy kinds of 通讯设置.
  std::vector<std::string> kinds;
  OnNextDialog([&](CDialog& d) {
    for (UINT id : {CCommSettingsDlg::IDC_SOCKS4, CCommSettingsDlg::IDC_SOCKS5})
      if (CWnd* w = d.GetDlgItem(id)) kinds.push_back(w->GetWindowText());
    d.EndDialog(IDCANCEL);
  });
  PickFromMenu("系统", "通讯设置");
  ASSERT_TRUE(WaitFor([&] { return kinds.size() == 2; })) << "通讯设置 did not open";
  EXPECT_EQ("SOCKS4协议", kinds[0]);
  EXPECT_EQ("SOCKS5协议", kinds[1]);
}

// Without a help of any kind, the box names the missing file by its real path.
class RoadNoHelpTest : public RoadUserHelpTest {
protected:
  void PrepareInstallation() override { demoFiles = false; }
};

TEST_F(RoadNoHelpTest, AMissingHelpAndAMemoNothingOpensAreTold) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  PickFromMenu("帮助", "帮助说明书");
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); })) << "帮助说明书 said nothing";
  EXPECT_NE(std::string::npos, boxes.back().find("找不到帮助文件")) << boxes.back();
  EXPECT_EQ(std::string::npos, boxes.back().find('\\')) << boxes.back();
  EXPECT_NE(std::string::npos, boxes.back().find(root)) << boxes.back();

  // 系统备忘录 with a desktop opener: the memo file, made, is handed to it.
  boxes.clear();
  PickFromMenu("工具", "系统备忘录");
  ASSERT_TRUE(WaitFor([&] { return Started("Coolinfo.Txt"); })) << "the memo was not opened";
  EXPECT_TRUE(std::filesystem::exists(root + "Z0002/Coolinfo.Txt"));
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  // Without one, the user is told.
  g_userhelpNoOpener = true;
  PickFromMenu("工具", "系统备忘录");
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); })) << "系统备忘录 said nothing when nothing could open the memo";
  EXPECT_NE(std::string::npos, boxes.back().find("无法打开系统备忘录")) << boxes.back();
  EXPECT_NE(std::string::npos, boxes.back().find("Coolinfo.Txt")) << boxes.back();
}

TEST_F(RoadUserHelpTest, TheAuxiliaryPaneShowsItsConfiguredWebPage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  // The pane is hidden at the first start.
  ASSERT_TRUE(Idle());
  ASSERT_EQ(nullptr, ShownAuxPage());
  PickFromMenu("工具", "辅助区");
  ASSERT_TRUE(WaitFor([&] {
    CAssisWnd* w = ShownAuxPage();
    return w && w->Browser() && w->Browser()->LoadsFinished() > 0;
  })) << "辅助区 showed no web page";
  CAssisWnd* w = ShownAuxPage();
  EXPECT_EQ("辅助区", w->Caption());
  EXPECT_TRUE(w->Browser()->LoadedOk());
  EXPECT_NE(std::string::npos, w->Browser()->Url().find("/help/assist.html")) << w->Browser()->Url();
  EXPECT_TRUE(w->Notice().empty()) << w->Notice();
  EXPECT_GT(w->Browser()->width(), 100);
  EXPECT_GT(w->Browser()->height(), 40);
}

// A page without an address says so instead of a blank pane.
class RoadAuxNoAddressTest : public RoadUserHelpTest {
protected:
  std::string ConnectOtherLines() const override {
    return "[Integrity]\r\nChatAreaNum=1\r\nChatAreaStr01=" + Utf8ToGbk("资讯") + "\r\nAreaType01=0\r\n";
  }
};

TEST_F(RoadAuxNoAddressTest, APageWithoutAnAddressSaysSo) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  PickFromMenu("工具", "辅助区");
  ASSERT_TRUE(WaitFor([&] { return ShownAuxPage() != nullptr; })) << "辅助区 showed no page";
  EXPECT_EQ(nullptr, ShownAuxPage()->Browser());
  EXPECT_EQ("此页没有设置网址", ShownAuxPage()->Notice());
}

}  // namespace
