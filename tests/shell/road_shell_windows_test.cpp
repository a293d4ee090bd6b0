// The road to the shell's small windows from the main menu: 帮助/关于本系统
// shows the about dialog with the title, versions and the risk notice of
// risk.txt, closed with Enter; 资讯/每日一帖 shows the first tip of Tips.dat
// and 下一帖 the next, and the tip position stays for the next time;
// 系统/系统状态 lists the connected quote host; 资讯/滚动资讯 scrolls the
// server's notice title in its own window and Ctrl+5 closes it. A load.bmp
// in the installation shows the splash while the terminal starts, and the
// first key press takes it away without reaching the terminal.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/core/gbk.h"
#include <algorithm>

#include "controls/frame_bars.h"
#include "controls/marquee.h"
#include <QClipboard>
#include <QGuiApplication>

#include "grid/batch_operate_dlg.h"
#include "shell/about_dlg.h"
#include "shell/clipboard_watch.h"
#include "shell/main_frame.h"
#include "shell/scroll_info_bar.h"
#include "shell/splash_wnd.h"
#include "shell/system_status_dlg.h"
#include "shell/tip_dlg.h"
#include "shell/user_settings.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// The menu tests compare against the texts planted here, so a change to the risk notice, a tip or
// the title name needs the same change in the expectations below.
class RoadShellWindowsTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    // Both files are written in GBK, while the tests compare the dialogs' texts with plain
    // literals in the source, so the conversion belongs on the writing side only.
    WriteFile("risk.txt", Utf8ToGbk("股市有风险,投资需谨慎。"));
    WriteFile("Tips.dat", Utf8ToGbk("输入代码或拼音首字母即可查看行情\r\n按F10查看基本资料\r\n"));
  }
  // This title name comes back in two places: at the start of the about dialog's title text and as
  // the state in the first row of the system status list.
  std::string ConnectOtherLines() const override { return Utf8ToGbk("TitleName=苇航模拟终端\r\nRiskPost=1\r\n"); }
};

TEST_F(RoadShellWindowsTest, AboutFromTheHelpMenu) {
  std::string title, line, risk, version;
  // The handler is set before the menu is picked, and it copies the texts out while the dialog is
  // open, because the checks run only after it has closed.
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    if (auto* a = dynamic_cast<CAboutDlg*>(&d)) {
      line = a->TitleText();
      risk = a->RiskText();
      version = a->VersionText();
    }
    Key(Qt::Key_Return);   // 关闭 is the default button
  });
  PickFromMenu("帮助", "关于本系统");
  // Both halves are needed: before the dialog opens there is no modal widget either, so without
  // the count the wait could succeed too early.
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; }))
      << "帮助/关于本系统 opened no dialog, or Enter left it open";
  EXPECT_EQ("关于本系统", title);
  // A search backwards from position 0 can match only at the very start, so this tests a prefix
  // and leaves the rest of the title free.
  EXPECT_EQ(0u, line.rfind("苇航模拟终端", 0)) << line;
  EXPECT_NE(std::string::npos, version.find("行情模块:5.66 Build:")) << version;
  EXPECT_EQ("股市有风险,投资需谨慎。", risk);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(RoadShellWindowsTest, TipOfTheDayFromTheInformationMenu) {
  // The tip position is a global setting, so it is put back to 0 to make the first line of
  // Tips.dat the one shown first.
  g_UserSettings.TipFilePos = 0;
  std::string first, second;
  OnNextDialog([&](CDialog& d) {
    auto* t = dynamic_cast<CTipDlg*>(&d);
    if (!t) return;
    first = t->Tip();
    ClickMiddle(t->GetDlgItem(CTipDlg::IDC_NEXT));
    // The second tip is read as a step of its own between the click and Esc. The pointer t is
    // captured by value because the handler's local is gone once the handler returns, while second
    // belongs to the test and lives on.
    Then([&, t] { second = t->Tip(); });
    Key(Qt::Key_Escape);
  });
  PickFromMenu("资讯", "每日一帖");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; }))
      << "资讯/每日一帖 opened no dialog, or Esc left it open";
  EXPECT_EQ("输入代码或拼音首字母即可查看行情", first);
  EXPECT_EQ("按F10查看基本资料", second);
  EXPECT_EQ(1, g_UserSettings.TipFilePos);
}

TEST_F(RoadShellWindowsTest, SystemStatusFromTheSystemMenu) {
  std::vector<std::pair<std::string, std::string>> rows;
  OnNextDialog([&](CDialog& d) {
    // Another kind of dialog leaves rows empty, which the size check below reports; Enter is sent
    // in either case so that no modal dialog stays open.
    if (auto* s = dynamic_cast<CSystemStatusDlg*>(&d))
      for (int i = 0; i < s->List().GetItemCount(); ++i)
        rows.emplace_back(s->List().GetItemText(i, 0), s->List().GetItemText(i, 1));
    Key(Qt::Key_Return);
  });
  PickFromMenu("系统", "系统状态");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; }))
      << "系统/系统状态 opened no dialog, or Enter left it open";
  // This stops the test on a short list, since rows[0] is read next.
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ("程序名", rows[0].first);
  EXPECT_EQ("苇航模拟终端", rows[0].second);
  bool host = false, address = false;
  // The host rows are looked for by caption and state together, wherever they stand in the list,
  // and a match once found is kept through the later rows. The port is the running simulator's
  // own.
  for (const auto& [item, state] : rows) {
    host = host || (item == "行情主站" && state == "本机模拟主站");
    address = address || (item == "行情地址" && state == "连接127.0.0.1[" + std::to_string(sim->Port()) + "]");
  }
  EXPECT_TRUE(host) << "no row of the connected host";
  EXPECT_TRUE(address) << "no row of the host's address";
}

class RoadSplashTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    // The width of 200 is checked again below, where it shows that the splash took its size from
    // this picture.
    QImage pic(200, 120, QImage::Format_RGB32);
    pic.fill(QColor(20, 60, 140));
    pic.save(QString::fromStdString(root + "load.bmp"), "BMP");
  }
};

TEST_F(RoadSplashTest, TheSplashGoesWhenTheStartIsOverAndAtTheFirstKey) {
  // The main frame's start checks close the splash of the data load.
  ASSERT_TRUE(WaitFor([] { return CSplashWnd::Current() == nullptr; })) << "the splash outlived the start";
  // Shown as during a load, the first key takes it away and is swallowed.
  CSplashWnd::ShowSplashScreen(nullptr, root + "load.bmp");
  ASSERT_NE(nullptr, CSplashWnd::Current()) << "load.bmp shows no splash";
  EXPECT_EQ(200, CSplashWnd::Current()->width());
  Type("6");
  ASSERT_TRUE(WaitFor([&] { return CSplashWnd::Current() == nullptr; })) << "a key left the splash";
  // The terminal gets time to handle whatever is still pending; otherwise the check for no open
  // spirit could pass before a leaked key had opened one.
  Idle();
  EXPECT_EQ(nullptr, OpenSpirit()) << "the key that took the splash away reached the terminal";
}

}  // namespace

namespace {

TEST_F(RoadShellWindowsTest, ScrollingInformationFromTheMenuShowsTheServersTextsAndCtrl5ClosesIt) {
  PickFromMenu("资讯", "滚动资讯");
  // A visible window is not enough, as its texts may come later; the checks below need at least
  // one item.
  ASSERT_TRUE(WaitFor([&] {
    CScrollInfoBar* b = CScrollInfoBar::Current();
    return b && b->isVisible() && b->Marquee() && !b->Marquee()->TextItems().empty();
  })) << "资讯/滚动资讯 showed no scrolling information with the server's texts; item enabled "
         << LastMenuEnabled("滚动资讯") << ", window " << (CScrollInfoBar::Current() != nullptr) << ", items "
         << (CScrollInfoBar::Current() ? CScrollInfoBar::Current()->Marquee()->TextItems().size() : 0u) << " "
         << (CScrollInfoBar::Current() && !CScrollInfoBar::Current()->Marquee()->ShownTexts().empty()
                 ? CScrollInfoBar::Current()->Marquee()->ShownTexts()[0] : std::string());
  const std::vector<std::string> texts = CScrollInfoBar::Current()->Marquee()->ShownTexts();
  EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "主站通告")) << "the urgent notice's title is missing";
  // It scrolls by itself.
  const int offset = CScrollInfoBar::Current()->Marquee()->Offset();
  // Any change of the offset counts, in either direction, so a jump back to the start of the text
  // would pass as well.
  ASSERT_TRUE(WaitFor([&] { return CScrollInfoBar::Current()->Marquee()->Offset() != offset; })) << "it does not scroll";
  // The scrolling information is a window of its own, so the main frame is made active, and seen
  // to be, before Ctrl+5 is sent to it.
  FrameWidget()->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FrameWidget(); }));
  KeyAsKeyboard(Qt::Key_5, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return CScrollInfoBar::Current() == nullptr; })) << "Ctrl+5 left the scrolling information open";
  // Closing must leave the section in the user's settings; only its presence is checked, not the
  // values in it.
  EXPECT_NE(std::string::npos, ReadFile("Z0002/user.ini").find("[movinginfo]"));
}

TEST_F(RoadShellWindowsTest, TheScrollingInformationsCloseIconClosesIt) {
  PickFromMenu("资讯", "滚动资讯");
  ASSERT_TRUE(WaitFor([&] {
    CScrollInfoBar* b = CScrollInfoBar::Current();
    return b && b->isVisible() && b->CloseButton().isVisible();
  })) << "no scrolling information window with its close icon";
  // The point is counted from the button's own top left corner, not from the window's.
  Click(&CScrollInfoBar::Current()->CloseButton(), QPoint(9, 9));
  ASSERT_TRUE(WaitFor([&] { return CScrollInfoBar::Current() == nullptr; })) << "the close icon left the window open";
  EXPECT_NE(std::string::npos, ReadFile("Z0002/user.ini").find("[movinginfo]"));
}

}  // namespace

namespace {

// With the rows in the status bar (connect.cfg SupportStatusRoll and the slow row).
class RoadStatusRollsTest : public RoadTest {
protected:
  std::string ConnectOtherLines() const override { return "SupportStatusRoll=1\r\nSupportSlowStatusRoll=1\r\n"; }
};

TEST_F(RoadStatusRollsTest, TheStatusBarsRowsScrollTheNoticeAndCtrl5HidesThem) {
  CMyStatusBar& bar = Frame()->StatusBar();
  ASSERT_TRUE(WaitFor([&] {
    CMarquee* m = bar.FastMarquee();
    // Both rows must be visible before the height is taken below, because that height serves as
    // the measure for hidden and restored rows.
    return m && m->isVisible() && bar.SlowMarquee() && bar.SlowMarquee()->isVisible() && !m->TextItems().empty();
  })) << "the status bar shows no scrolling rows";
  const std::vector<std::string> texts = bar.FastMarquee()->ShownTexts();
  EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "主站通告"));
  const int tall = bar.height();
  // With the rows shown the bar is at least 17 + 48 = 65 pixels high.
  EXPECT_GE(tall, 17 + 48);
  KeyAsKeyboard(Qt::Key_5, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return !bar.FastMarquee()->isVisible() && bar.height() < tall; }))
      << "Ctrl+5 left the rows shown";
  EXPECT_FALSE(bar.SlowMarquee()->isVisible());
  KeyAsKeyboard(Qt::Key_5, Qt::ControlModifier);
  // The height must return to exactly the earlier value, so hiding and showing the rows leaves no
  // pixel gained or lost.
  ASSERT_TRUE(WaitFor([&] { return bar.FastMarquee()->isVisible() && bar.height() == tall; }))
      << "Ctrl+5 did not bring the rows back";
}

}  // namespace

namespace {

TEST_F(RoadShellWindowsTest, TheClipboardWatchOffersTheSecuritiesOfACopiedText) {
  PickFromMenu("系统", "监控剪贴板");
  // The watch has to be on before the text is copied, or the change of the clipboard would go
  // unnoticed.
  ASSERT_TRUE(WaitFor([] { return ClipboardWatchOn(); })) << "系统/监控剪贴板 did not switch the watch on";
  std::vector<std::int16_t> offered;
  // The starting value -1 tells a dialog that was never read from one that reported mode 1.
  int mode = -1;
  OnNextDialog([&](CDialog& d) {
    if (auto* b = dynamic_cast<CBatchOperateDlg*>(&d)) {
      offered = b->stocks;
      mode = b->mode;
    }
    Key(Qt::Key_Escape);
  });
  Then([] { QGuiApplication::clipboard()->setText(QString::fromUtf8("今日关注 600000 与 000002 两只")); });
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; }))
      << "the copied text opened no batch dialog";
  EXPECT_EQ(1, mode);
  std::vector<std::string> codes;
  // The dialog holds numbers of securities, not codes; each is turned into its code so that the
  // comparison also checks the order in the text, 600000 before 000002.
  for (std::int16_t n : offered) codes.push_back(CodeOf(n));
  EXPECT_EQ((std::vector<std::string>{"600000", "000002"}), codes);
  // The same menu item switches the watch off again, so that a later copy opens no batch dialog.
  PickFromMenu("系统", "监控剪贴板");
  ASSERT_TRUE(WaitFor([] { return !ClipboardWatchOn(); }));
  if (ClipboardWatchOn()) ToggleClipboardWatch();
}

}  // namespace

namespace {

TEST_F(RoadShellWindowsTest, ChoosingASecurityFromTheFunctionMenuOpensIt) {
  // The grid must have its list before the menu is used, so the test starts from a loaded
  // terminal.
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Type("600004");
    Key(Qt::Key_Return);
  });
  PickFromMenu("功能", "选择品种");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && QApplication::activeModalWidget() == nullptr; }))
      << "功能/选择品种 opened no dialog, or Enter left it open";
  EXPECT_EQ("选择品种", title);
  // The dialog's closing does not prove that the security is shown yet, so this is waited for
  // separately.
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600004"; })) << "the chosen security is not shown: " << ActiveCode();
}

}  // namespace
