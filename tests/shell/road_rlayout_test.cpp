// The user's road through his own things: the sector settings sheet (its
// name dialog, the codes typed into its page), the sectors' files and the
// grid's tabs, kept from one start of the terminal to the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "controls/block_page.h"
#include "controls/frame_bars.h"
#include "controls/kbd_wizard_wnd.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "pages/page_services.h"
#include "platform/core/message.h"
#include "platform/gui/property_sheet.h"
#include "shell/main_frame.h"
#include "shell/user_settings.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// Without a window manager the X server gives the keyboard to nobody when the
// focused window goes away; the program must hand it on itself. This filter
// does to a dialog what that server does as the dialog hides.
class CDropFocusOnHide : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide && watched == parent()) QApplication::setActiveWindow(nullptr);
    return false;
  }
};

// Forwards to the program's dispatcher and notes the period of every timer
// started through it (it outlives the windows whose timers it started).
class CTimerLog : public IUiDispatcher {
public:
  bool IsUiThread() const override { return inner->IsUiThread(); }
  void RunSync(std::function<void()> fn) override { inner->RunSync(std::move(fn)); }
  void RunAsync(std::function<void()> fn) override { inner->RunAsync(std::move(fn)); }
  std::uintptr_t StartTimer(unsigned periodMs, std::function<void()> cb) override {
    periods.push_back(periodMs);
    return inner->StartTimer(periodMs, std::move(cb));
  }
  void StopTimer(std::uintptr_t cookie) override { inner->StopTimer(cookie); }
  IUiDispatcher* inner = nullptr;
  std::vector<unsigned> periods;
};

class RoadRlayoutTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    std::vector<grid_tab> tabs;
    AddDefaultGridTabs(tabs, 0);
    WriteFile("Z0002/gridtab.dat", std::string((const char*)tabs.data(), tabs.size() * sizeof(grid_tab)));
  }
  std::vector<std::string> BlockCodes(int listNumber) const {
    std::vector<std::int16_t> stocks(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, stocks.data());
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(CodeOf(stocks[(std::size_t)i]));
    return out;
  }
  // 工具/用户板块设置, 新建板块 in its page with the name typed and Enter (the
  // name dialog leaving the keyboard to nobody as it closes, as the window
  // system does), then fill(page) queues what the user does; the sheet's OK last.
  void MakeSector(const QString& name, std::function<void(CBlockPage*, CPropertySheet*)> fill) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    OnNextDialog([&](CDialog& d) {
      sheet = dynamic_cast<CPropertySheet*>(&d);
      page = sheet ? dynamic_cast<CBlockPage*>(sheet->GetPage(0)) : nullptr;
      if (page) ClickMiddle(page->Button(CBlockPage::IDC_NEW));
    });
    OnNextDialog([&, name, fill](CDialog& d) {
      d.installEventFilter(new CDropFocusOnHide(&d));
      Type(name);
      Key(Qt::Key_Return);   // the name dialog's OK
      fill(page, sheet);
      Then([&] {
        if (sheet) ClickMiddle(sheet->GetDlgItem(IDOK));
      });
    });
    PickFromMenu("工具", "用户板块设置");
    ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 2 && !OpenWindow<CPropertySheet>(); }))
        << "dialogs seen " << DialogsSeen() << " (last \"" << (dialogTitles.empty() ? "" : dialogTitles.back())
        << "\"), messages: " << (boxes.empty() ? "none" : boxes.back());
  }

  CPropertySheet* sheet = nullptr;
  CBlockPage* page = nullptr;
};

// After the name dialog the sheet has the keyboard again: a digit typed at
// once opens the keyboard spirit over the page (it went to no window, and a
// Return then pressed the main frame's keys or nothing).
TEST_F(RoadRlayoutTest, AfterTheNameDialogTheSheetHasTheKeyboard) {
  bool sheetActive = false;
  std::string first;
  MakeSector("KEYS", [&](CBlockPage*, CPropertySheet* s) {
    Await([s] { return QApplication::activeWindow() == s; }, "the sheet active after the name dialog");
    Then([&, s] { sheetActive = QApplication::activeWindow() == s; });
    TypeAsKeyboard("6");
    AwaitSpirit();
    Then([&] { first = SpiritText(); });
    Key(Qt::Key_Escape);
    AwaitActive(s);
  });
  EXPECT_TRUE(sheetActive) << "the sheet did not get the keyboard back";
  EXPECT_EQ("6", first);
  EXPECT_EQ(1, g_UserBlockCount);
}

// The code typed on after the first digit reaches the spirit the page opened
// (the spirit was a window the modal sheet blocked: the window system gave
// its keys back to the sheet, so the spirit kept the first digit and Enter
// added its first candidate, 600000, instead of the code typed).
TEST_F(RoadRlayoutTest, ACodeTypedInThePageReachesTheSpirit) {
  std::string typed;
  MakeSector("CODE", [&](CBlockPage* p, CPropertySheet* s) {
    AwaitActive(s);
    TypeAsKeyboard("6");
    AwaitSpirit();
    TypeAsKeyboard("00004");
    Await([this] { return SpiritText() == "600004" || !OpenSpirit(); }, "the code in the spirit");
    Then([&] { typed = SpiritText(); });
    KeyAsKeyboard(Qt::Key_Return);
    Await([p] { return !p->members.empty(); }, "the chosen security in the members");
    AwaitActive(s);
  });
  EXPECT_EQ("600004", typed);
  EXPECT_EQ((std::vector<std::string>{"600004"}), BlockCodes(2));
}

// 工具/定制切换标签 opens the options sheet on its tabs page (切换标签), and
// 系统设置 beside it opens the sheet on its first page.
TEST_F(RoadRlayoutTest, TheTabsCommandOpensTheSheetOnItsTabsPage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  std::string title, page;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    if (auto* sheet = dynamic_cast<CPropertySheet*>(&d); sheet && sheet->GetActivePage())
      page = sheet->GetActivePage()->GetCaption();
    Key(Qt::Key_Escape);
  });
  PickFromMenu("工具", "系统设置");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CPropertySheet>(); }));
  EXPECT_EQ("系统设置", title);
  EXPECT_EQ("配色", page);
  EXPECT_TRUE(LastMenuEnabled("定制切换标签")) << "定制切换标签 is greyed";
  OnNextDialog([&](CDialog& d) {
    if (auto* sheet = dynamic_cast<CPropertySheet*>(&d); sheet && sheet->GetActivePage())
      page = sheet->GetActivePage()->GetCaption();
    Key(Qt::Key_Escape);
  });
  PickFromMenu("工具", "定制切换标签");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 2 && !OpenWindow<CPropertySheet>(); })) << "定制切换标签 opened nothing";
  EXPECT_EQ("切换标签", page);
}

// 系统设置's 大字状态栏 takes effect on OK: the status line is taller at once
// (it kept its height and its small figures until the next start).
TEST_F(RoadRlayoutTest, TheBigStatusLineShowsOnOk) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_EQ(0, g_UserSettings.BigStatusBar);
  CMyStatusBar& bar = Frame()->StatusBar();
  const int before = bar.height();
  ASSERT_TRUE(TickBigStatusLineInOptions());
  EXPECT_EQ(1, g_UserSettings.BigStatusBar);
  EXPECT_TRUE(WaitFor([&] { return bar.height() == before + 3; }))
      << "the status line is " << bar.height() << " pixels high, was " << before;
}

// 自动翻页间隔 takes effect on OK: the grid turns its pages at the new pace
// (the grid kept 8 seconds whatever the setting, and the pages the pace of
// the start); 4 seconds are accepted, as the setting is read back.
TEST_F(RoadRlayoutTest, TheAutoPagingIntervalTakesEffectOnOk) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  static CTimerLog log;
  log.periods.clear();
  OnNextDialog([&](CDialog& d) {
    auto* options = dynamic_cast<CPropertySheet*>(&d);
    CPropertyPage* other = ShowSheetPage(options, "其他选项");
    if (!other) return;
    ClickMiddle(other->GetDlgItem(1005));   // the interval's edit
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("4");
    Then([this, options] {
      log.inner = GetUiDispatcher();
      SetUiDispatcher(&log);
      ClickMiddle(options->GetDlgItem(IDOK));
    });
  });
  PickFromMenu("工具", "系统设置");
  const bool closed = WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CPropertySheet>(); });
  if (log.inner) SetUiDispatcher(log.inner);
  ASSERT_TRUE(closed) << (boxes.empty() ? "" : boxes.back());
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  EXPECT_EQ(4, g_UserSettings.AutoPageTime);
  EXPECT_EQ(4, g_AutoPageTime);
  EXPECT_NE(std::find(log.periods.begin(), log.periods.end(), 4000u), log.periods.end())
      << "no timer was started at 4 seconds";
}

}  // namespace
