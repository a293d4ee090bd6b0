// The terminal's own trading from the keyboard and the menu: without a
// trading login F9 and 交易委托 open the login window in its trading form
// (the trading module of the installation has no login yet); cancelled, the
// auxiliary pane stays as it was and no refusal is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

#include "shell/login_dlg.h"
#include "net/hq_messages.h"
#include "platform/core/msgbox.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadTradingTest : public RoadTest {
protected:
  // F9 (or the menu item) with the login window cancelled.
  void AskAndCancel(const std::function<void()>& ask, const char* what) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    ASSERT_NE(nullptr, g_Wendal.TC_GetJyStatus) << "the trading module is not loaded";
    boxes.clear();
    ask();
    bool paneBefore = true;
    Await([] { return OpenWindow<CLoginDlg>() != nullptr; }, std::string(what) + " opening the trading login");
    Then([&] { paneBefore = Frame()->AuxPane().IsWindowVisible(); });
    auto cancel = [] {
      CLoginDlg* l = OpenWindow<CLoginDlg>();
      return l ? l->GetDlgItem(IDCANCEL) : nullptr;
    };
    Click(cancel, [cancel] { return cancel() ? cancel()->rect().center() : QPoint(); });
    ASSERT_TRUE(WaitFor([] { return OpenWindow<CLoginDlg>() == nullptr; })) << "取消 left the login open";
    EXPECT_FALSE(paneBefore) << "the pane came before the login";
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Frame()->TradingPageShown());
    EXPECT_FALSE(Frame()->AuxPane().IsWindowVisible());
    EXPECT_TRUE(boxes.empty()) << "a refusal came: " << boxes.back();
    EXPECT_EQ(Frame()->GetSafeHwnd(), g_AnswerWnd.load()) << "the frame lost the connection's answers";
  }
};

TEST_F(RoadTradingTest, F9WithoutATradingLoginOpensTheTradingLogin) {
  AskAndCancel([this] { Key(Qt::Key_F9); }, "F9");
}

TEST_F(RoadTradingTest, TheMenuItemOpensTheTradingLogin) {
  AskAndCancel([this] { PickFromMenu("功能", "交易委托"); }, "功能 > 交易委托");
}

}  // namespace
