// The main frame's creation: caption, bars and panes with their tab tables,
// the auxiliary pane's start state, the timers with their ids and periods,
// the messages it registers and sends, and the session thread it starts.
#include <gtest/gtest.h>

#include <mutex>

#include "frame_test_util.h"
#include "shell/terminal_app.h"

namespace {

using namespace kvframe;

// A manual dispatcher that also records the periods of the timers started.
class RecordingDispatcher : public ManualDispatcher {
public:
  std::uintptr_t StartTimer(unsigned periodMs, std::function<void()> cb) override {
    periods.push_back(periodMs);
    return ManualDispatcher::StartTimer(periodMs, std::move(cb));
  }
  std::vector<unsigned> periods;
};

class FakeComm : public IUserComm {
public:
  void EndSession() override {}
  void SetRights(const char*, int, int) override {}
  int Login(const char*, const char*, const char*, int* code, int*, int*, int) override {
    *code = 1;
    return 1;
  }
  int Poll(int*, int*, int* e) override {
    *e = 0;
    return 1;
  }
  int Publish(const char*, const char*, const char*) override { return 1; }
  std::string GetErrorText() override { return std::string(); }
};

class CreateTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetUiDispatcher(&recording);
  }
  void TearDown() override {
    frame.reset();
    recording.Pump();
    SetUiDispatcher(&ui);
    g_UserComm = nullptr;
    FrameTest::TearDown();
  }
  RecordingDispatcher recording;
};

TEST_F(CreateTest, TimersStartInTheirOrderWithTheirPeriods) {
  g_UserSettings.StatusRefreshTime = 8;
  CreateFrame();
  // 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 27, then 30 at the end of the creation.
  const std::vector<unsigned> expected = {8000, 4000, 3000, 100, 20000, 12000, 5000, 1000, 6000, 8000, 200, 5000};
  EXPECT_EQ(expected, recording.periods);
}

TEST_F(CreateTest, TheStatusRefreshTimeIsClampedToItsRange) {
  g_UserSettings.StatusRefreshTime = 1;
  CreateFrame();
  ASSERT_FALSE(recording.periods.empty());
  EXPECT_EQ(5000u, recording.periods[0]);
}

TEST_F(CreateTest, CaptionBarsPanesAndTheReadyFrame) {
  int indexRequests = 0;
  std::vector<int> tags;
  g_FrameProtocol.ReqStockQuotes = [&](const stock_key7*, int) {
    ++indexRequests;
    tags.push_back(g_ReqTag);
    return 1;
  };
  CreateFrame();
  EXPECT_EQ("测试证券分析交易系统V5.66", frame->GetCaptionText());
  EXPECT_EQ("交易未登录", frame->CaptionBar().GetTitle());
  EXPECT_EQ(1, g_MainFrameReady);
  EXPECT_EQ(frame->GetSafeHwnd(), g_AnswerWnd.load());
  EXPECT_EQ(frame.get(), g_MainFrame);
  EXPECT_EQ(2, indexRequests);   // the status indexes and the fixed ones
  EXPECT_EQ((std::vector<int>{42, 42}), tags);
  // The bars and panes with their ids.
  EXPECT_EQ((UINT)CCaptionBar::kBarId, frame->CaptionBar().GetDlgCtrlID());
  EXPECT_EQ(59392u, frame->ToolBar().GetDlgCtrlID());
  EXPECT_EQ((UINT)CMyStatusBar::kBarId, frame->StatusBar().GetDlgCtrlID());
  EXPECT_EQ(246u, frame->TreePane().GetDlgCtrlID());
  EXPECT_EQ(245u, frame->AuxPane().GetDlgCtrlID());
  EXPECT_EQ(4104u, frame->DrawToolBar().GetDlgCtrlID());
  EXPECT_EQ((UINT)CMyStatusWnd::kControlId, frame->StatusBar().StatusWnd().GetDlgCtrlID());
  EXPECT_EQ(17, frame->StatusBar().GetMinHeight());
  EXPECT_EQ(28u, frame->DrawToolBar().GetButtons().size());
  EXPECT_EQ(3, frame->DrawToolBar().GetColumns());
  EXPECT_FALSE(frame->DrawToolBar().IsWindowVisible());
  // The function tree: four tabs, mapped by kind.
  CTabControlBar& tree = frame->TreePane();
  EXPECT_EQ("功能树", tree.GetCaption());
  ASSERT_EQ(4, tree.GetPageCount());
  EXPECT_EQ("功能", tree.GetPageTitle(0));
  EXPECT_EQ(0, tree.TabOfKind(0));
  EXPECT_EQ(2, tree.TabOfKind(1));
  EXPECT_EQ(3, tree.TabOfKind(2));
  EXPECT_EQ(1, tree.TabOfKind(4));
  EXPECT_EQ(-1, tree.TabOfKind(6));
  EXPECT_EQ("辅助区", frame->AuxPane().GetCaption());
}

TEST_F(CreateTest, WithoutVersionTheCaptionIsTheTitle) {
  g_FrameConfig.showVersion = 0;
  CreateFrame();
  EXPECT_EQ("测试证券分析交易系统", frame->GetCaptionText());
}

TEST_F(CreateTest, TheAuxiliaryPaneStartFlagNeedsAPageOfKindZeroOneOrEight) {
  struct Case {
    std::vector<int> kinds;
    bool started;
  };
  const Case cases[] = {{{}, false}, {{4, 9}, false}, {{4, 1}, true}, {{8}, true}, {{0, 12}, true}};
  for (const Case& c : cases) {
    g_FrameConfig.auxPages.clear();
    for (int k : c.kinds) g_FrameConfig.auxPages.push_back({"页" + std::to_string(k), k});
    CreateFrame();
    EXPECT_EQ(c.started, frame->AuxPane().GetStartFlag()) << c.kinds.size();
    EXPECT_EQ((int)c.kinds.size(), frame->AuxPane().GetPageCount());
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ((int)i, frame->AuxPane().TabOfKind(c.kinds[i]));
    frame.reset();
  }
}

TEST_F(CreateTest, TheTradingOnlyModeOpensTheAuxiliaryPaneOnItsTradingPage) {
  g_FrameConfig.embedTabSel = 2;
  g_FrameConfig.auxPages = {{"资讯", 4}, {"交易", 9}};
  CreateFrame();
  EXPECT_TRUE(frame->AuxPane().IsFullSize());
  EXPECT_EQ(1, frame->AuxPane().GetActiveTab());
  EXPECT_EQ(1, g_UserSettings.bRestShow);
}

TEST_F(CreateTest, QuotesModeKeepsThePaneAsTheUserLeftIt) {
  g_FrameConfig.embedTabSel = 1;
  g_FrameConfig.auxPages = {{"交易", 9}};
  g_UserSettings.bRestShow = 0;
  CreateFrame();
  EXPECT_FALSE(frame->AuxPane().IsFullSize());
  EXPECT_EQ(0, g_UserSettings.bRestShow);
}

TEST_F(CreateTest, TheExitMessageHasAFolderBoundVariant) {
  CreateFrame();
  std::string text = g_HomePath + "Exit_Getmsg";
  std::replace(text.begin(), text.end(), '\\', ' ');
  EXPECT_EQ(RegisterWindowMessage(text.c_str()), frame->GetExitMessage(1));
  EXPECT_EQ(RegisterWindowMessage("Exit_Getmsg"), frame->GetExitMessage(0));
}

TEST_F(CreateTest, ThePremiumModeStartsTheSessionThread) {
  FakeComm comm;
  g_UserComm = &comm;
  g_PremiumLoginMode = 1;
  g_SessionAccount = session_account{"l2user", "pw", "", 0};
  CreateFrame();
  EXPECT_TRUE(frame->Session().IsRunning());
  EXPECT_TRUE(frame->StopSessionThread(5000));
  g_SessionAccount = session_account{};
}

TEST_F(CreateTest, ALaterCopysCloseRequestClosesSilently) {
  CreateFrame();
  int questions = 0;
  frame->m_hooks.exitConfirm = [&] { return ++questions, 1; };
  g_CloseClientMessage = RegisterWindowMessage("_CLOSECLIENT");
  frame->SendMessage(g_CloseClientMessage, 0, 0);
  recording.Pump();
  EXPECT_EQ(0, questions);
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_EQ(1, g_FrameClosing);
  EXPECT_TRUE(ExistsPrivate("user.ini"));
}

}  // namespace
