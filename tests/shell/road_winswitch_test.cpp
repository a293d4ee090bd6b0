// The road of Ctrl+Tab between the open windows: with the quote grid, a
// chart page and a custom layout open, Ctrl+Tab shows the window menu (the
// active window first, then the others) with the next window's row lit;
// Tab pressed again with Ctrl still held lights the row after it, round
// past the last; releasing Ctrl brings the lit row's window to the front.
// A quick Ctrl+Tab goes to the next window. Keys are pressed and released
// one by one, as a keyboard sends them, to the widget with the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "common/state/main_window.h"
#include "pages/com_view2.h"
#include "shell/main_frame.h"
#include "shell/view_list.h"
#include "tests/support/road_fixture.h"

namespace road_winswitch_test {

using road::RoadTest;

class RoadWinSwitchTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/one.sp",
              "[DEAFULTGP]\r\nName=One\r\nCmdNum=1\r\nUnitNum=1\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQ_UNIT\r\n");
  }
  // One key going down or up, with the modifiers the keyboard reports with it.
  void KeyDown(Qt::Key key, Qt::KeyboardModifiers mods) {
    Then([this, key, mods] { QTest::simulateEvent(FocusWidget(), true, key, mods, KeyText(key), false); });
  }
  void KeyUp(Qt::Key key, Qt::KeyboardModifiers mods) {
    Then([this, key, mods] { QTest::simulateEvent(FocusWidget(), false, key, mods, KeyText(key), false); });
  }
  static QString KeyText(Qt::Key key) { return key == Qt::Key_Tab ? QStringLiteral("\t") : QString(); }
  // Ctrl held: Tab pressed `tabs` times, then Ctrl released.
  void CtrlTab(int tabs) {
    KeyDown(Qt::Key_Control, Qt::NoModifier);
    for (int i = 0; i < tabs; ++i) {
      KeyDown(Qt::Key_Tab, Qt::ControlModifier);
      KeyUp(Qt::Key_Tab, Qt::ControlModifier);
    }
    KeyUp(Qt::Key_Control, Qt::NoModifier);
  }
  // The window menu, as the user sees it while it is up: its rows and the
  // lit row after each Tab (the menu kit's script stands in for the screen).
  void WatchTheMenu() {
    Menus().Do([this](const tracked_menu_info& info) -> UINT {
      rows.clear();
      for (const menu_item_info& it : info.items) rows.push_back(it.text);
      lit.assign(1, Frame()->m_switchRow);
      flagWhileUp = MainFrameFlag();
      // The menu stays up until Ctrl comes up; meanwhile the keys come.
      int seen = Frame()->m_switchRow;
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            if (Frame()->m_switchRow != seen) lit.push_back(seen = Frame()->m_switchRow);
            return Frame()->m_switchChoice >= 0;
          },
          road::StepLimitMs()))
          << "the window menu stayed up";
      return 0;
    });
  }
  std::string ActiveName() const { return g_Views.GetNameAt(g_Views.IndexOf(ActiveView())); }
  std::vector<std::string> rows;
  std::vector<int> lit;
  int flagWhileUp = -1;
};

TEST_F(RoadWinSwitchTest, CtrlTabLightsTheNextWindowAndReleasingCtrlGoesThere) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const std::string grid = ActiveName();
  OpenPageOf("600000");
  const std::string page = ActiveName();
  PickFromMenu("功能", "定制版面/One");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com2"; })) << "the layout did not open; kind " << ActiveKind();
  const std::string layout = ActiveName();

  // Held: the row after the current one lights, Tab lights the next; Ctrl up goes there.
  WatchTheMenu();
  CtrlTab(2);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && !Frame()->m_switchMenuOpen; }))
      << "Ctrl up did not go to the chart page; active " << ActiveKind() << ", lit rows " << lit.size();
  EXPECT_EQ((std::vector<std::string>{layout, grid, page}), rows);
  EXPECT_EQ((std::vector<int>{1, 2}), lit);
  EXPECT_EQ(1, flagWhileUp) << "the views did not see the window menu up";
  EXPECT_EQ(0, MainFrameFlag());

  // A quick Ctrl+Tab: the next window.
  WatchTheMenu();
  CtrlTab(1);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !Frame()->m_switchMenuOpen; }))
      << "a quick Ctrl+Tab did not go to the grid; active " << ActiveKind();
  EXPECT_EQ((std::vector<std::string>{page, grid, layout}), rows);
  EXPECT_EQ((std::vector<int>{1}), lit);

  // Round past the last row to the current window: nothing changes.
  WatchTheMenu();
  CtrlTab(3);
  ASSERT_TRUE(WaitFor([&] { return !Frame()->m_switchMenuOpen && Menus().Pending() == 0; }));
  EXPECT_EQ((std::vector<int>{1, 2, 0}), lit);
  EXPECT_EQ("Grid", ActiveKind());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace road_winswitch_test
