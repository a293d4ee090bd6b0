// The fund view: printing asks first on a dark scheme (Cancel prints
// nothing), the preview shows the view's one page; Tab switches the kind and
// UM_VIEW_COMMAND 0 rebuilds the current one.
#include "grid/jj_view.h"

#include <gtest/gtest.h>

#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "data/fund_holdings.h"
#include "platform/core/msgbox.h"
#include "platform/gui/printing.h"
#include "platform/gui/window.h"

namespace {

// A fund view with no funds loaded and message boxes answered by the test. The background colour
// is saved when the fixture is built, before a test changes it.
class JjViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The answer is read at each call, so a test can change it between two prints. The callback
    // captures the fixture and has to be removed in TearDown.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return answer;
    });
    FreeFundHoldings();
    ASSERT_TRUE(view.Create("基金分析", WS_CHILD, RECT{0, 0, 640, 400}, nullptr, 1));
    view.OnInitialUpdate();
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_ColorsExt[0] = saved;
  }
  CJJView view;
  std::vector<std::string> boxes;
  int answer = IDCANCEL;
  COLORREF saved = g_ColorsExt[0];
};

TEST_F(JjViewTest, PrintingOnADarkSchemeAsksFirst) {
  g_ColorsExt[0] = RGB(0, 0, 0);
  int previews = 0;
  // Only "preview" is counted, so the test can tell a shown preview from one stopped by the
  // question.
  CPrintDialogHook hook([&](const std::string& kind) {
    if (kind == "preview") ++previews;
    return IDOK;
  });
  EXPECT_EQ(0, view.Print(true));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("背景太暗"));
  EXPECT_EQ(0, previews) << "Cancel: nothing shown";
  answer = IDOK;
  // The question comes up again on each print, and OK lets this one through.
  EXPECT_EQ(1, view.Print(true));
  EXPECT_EQ(1, previews);
  g_ColorsExt[0] = RGB(255, 255, 255);
  boxes.clear();
  EXPECT_EQ(1, view.Print(true));
  EXPECT_TRUE(boxes.empty()) << "a light scheme prints at once";
}

TEST_F(JjViewTest, TabSwitchesTheKindAndTheViewCommandRebuildsIt) {
  EXPECT_EQ(0, view.Grid()->Kind());
  view.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(1, view.Grid()->Kind());
  EXPECT_EQ(0, view.SendMessage(UM_VIEW_COMMAND, 0, 0));
  EXPECT_EQ(1, view.Grid()->Kind()) << "0 keeps the kind";
  EXPECT_EQ(7, view.SendMessage(UM_VIEW_COMMAND, 7, 0)) << "another code comes back as it is";
  EXPECT_EQ(-1, view.GetCurrentStock()) << "no funds loaded";
}

// The flag is kept for the main window, so a window is created and registered before the flag is
// set.
TEST_F(JjViewTest, TabIsLeftAloneWhileTheWindowSwitchMenuIsUp) {
  CWnd main;
  ASSERT_TRUE(main.Create("main", 0, RECT{0, 0, 100, 100}, nullptr));
  SetMainWindowHandle(main.GetSafeHwnd());
  SetMainFrameFlag(1);
  EXPECT_EQ(1, MainFrameFlag());
  // While the flag is 1 the key must not reach the kind switch, so the kind stays 0.
  view.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(0, view.Grid()->Kind());
  SetMainFrameFlag(0);
  view.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(1, view.Grid()->Kind());
  // Without a main window the flag reads 0 whatever was set.
  SetMainFrameFlag(1);
  // The handle is taken back before the local window goes out of scope.
  SetMainWindowHandle(nullptr);
  EXPECT_EQ(0, MainFrameFlag());
  SetMainFrameFlag(0);
}

}  // namespace
