// The frame's connection events: the link-loss choices (extended link with
// its dialog, before the open, automatic, asked, login in progress), failed
// connect results, disconnect and drop, closing the page windows, the
// session thread's notices, and the full reconnect with its data reload.
#include <gtest/gtest.h>

#include "common/trading_time.h"
#include "formula/warn_engine.h"
#include "frame_test_util.h"
#include "shell/link_loss.h"

namespace {

using namespace kvframe;


// Each test runs against a real frame whose login, question and wait dialog are replaced by hooks.
// The hooks record each call and read askAnswer, tick and loginResult at the moment they are
// called, so a test can change its answers between two losses without building a new frame.
class ConnectionTest : public FrameTest {
protected:
  // The hooks are stored in configure before CreateFrame, because they have to be in place when
  // the frame is built. The clock is pinned to minute 600, which is 10:00, so the losses do not
  // depend on the time of day the test runs. The last pump and clear leave the recorder empty for
  // the test's own counts.
  void SetUp() override {
    FrameTest::SetUp();
    UseTestClock(10 * 60);
    hq = std::make_unique<CHqConnection>(0);
    g_HqConnection = hq.get();
    configure = [this](CMainFrame& f) {
      f.m_hooks.runReconnectLogin = [this](int) {
        ++logins;
        return loginResult;
      };
      f.m_hooks.askReconnect = [this](const char* text, const char* check, int* checked) {
        asked.push_back(text);
        EXPECT_STREQ("掉线不提示,在后台自动重连几次", check);
        if (tick) *checked = 1;
        return askAnswer;
      };
      f.m_hooks.showWaitDialog = [this](const char* text, int seconds) {
        waits.push_back(text);
        waitSeconds = seconds;
      };
    };
    CreateFrame();
    frame->resize(900, 600);
    frame->show();
    ui.Pump();
    frameMessages.got.clear();
  }
  // The frame goes first, while the connection and the members its hooks write to still exist. The
  // global pointer is cleared before the connection it refers to is freed, and g_LoginConnecting
  // is reset because a global would carry over into the next test.
  void TearDown() override {
    frame.reset();
    g_HqConnection = nullptr;
    hq.reset();
    g_LoginConnecting = 0;
    FrameTest::TearDown();
  }
  // The frame's posted messages, seen through a window that takes its place
  // as the answer window.
  RecorderWnd frameMessages;
  std::unique_ptr<CHqConnection> hq;
  // The defaults refuse everything: a test that sets nothing gets a cancelled login and a declined
  // question. logins counts attempts, so it rises even when the login returns IDCANCEL.
  int logins = 0, loginResult = IDCANCEL, askAnswer = IDCANCEL, waitSeconds = 0;
  bool tick = false;
  std::vector<std::string> asked, waits;
};

TEST_F(ConnectionTest, ALostExtendedLinkGoesToItsOpenDialogOrReconnects) {
  RecorderWnd dialog;
  // With the recorder as the answer window, a posted UM_RECONNECT is counted here and no login is
  // started by the frame.
  g_AnswerWnd = frameMessages.GetSafeHwnd();
  g_DsConnectDlg = dialog.GetSafeHwnd();
  g_DsOnline = 1;
  FrameLinkLost(1);
  ui.Pump();
  EXPECT_EQ(0, g_DsOnline.load());
  EXPECT_EQ(1, dialog.Count(UM_DS_LINK_LOST));
  EXPECT_EQ(0, frameMessages.Count(UM_RECONNECT));
  g_DsConnectDlg = nullptr;
  FrameLinkLost(1);
  ui.Pump();
  ASSERT_EQ(1, frameMessages.Count(UM_RECONNECT));
  g_DsReconnectState = 2;   // a failed background connect: the timer retries, not the loss
  FrameLinkLost(1);
  ui.Pump();
  // The count is cumulative, so a value still at 1 means the third loss posted nothing new; the
  // state has gone from 2 back to 0.
  EXPECT_EQ(1, frameMessages.Count(UM_RECONNECT));
  EXPECT_EQ(0, g_DsReconnectState.load());
}

TEST_F(ConnectionTest, BeforeTheOpenTheFrameWaitsFiveMinutes) {
  // 8 * 60 + 50 is minute 530, ten to nine, which replaces the 10:00 set by the fixture.
  g_testMinute = 8 * 60 + 50;
  g_Online = 1;
  FrameLinkLost(0);
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(1u, waits.size());
  EXPECT_EQ(300, waitSeconds);
  EXPECT_NE(std::string::npos, waits[0].find("主站正在初始化今天数据"));
  ui.Pump();   // UM_RECONNECT_LATER: the one-shot reconnect timer runs
  // The timer message is sent by hand so that the test need not wait the 300 seconds.
  frame->SendMessage(WM_TIMER, TIMER_RECONNECT_ONCE, 0);
  ui.Pump();
  EXPECT_EQ(1, logins);
}

TEST_F(ConnectionTest, WithAutomaticReconnectNothingIsAsked) {
  g_UserSettings.UseAutoConnect = 1;
  g_AnswerWnd = frameMessages.GetSafeHwnd();
  // Starts above zero so that the later check for 0 proves a reset.
  g_ReconnectCount = 3;
  FrameLinkLost(0);
  ui.Pump();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(0, g_ReconnectCount);
  EXPECT_EQ(1, frameMessages.Count(UM_RECONNECT));
  ASSERT_FALSE(frameMessages.got.empty());
}

TEST_F(ConnectionTest, TheQuestionDecidesAndItsCheckBoxIsKept) {
  g_UserSettings.UseAutoConnect = 0;
  FrameLinkLost(0);   // Cancel: offline
  ui.Pump();
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("行情连接被断开,是否尝试重新连接主站?", asked[0]);
  EXPECT_EQ(0, logins);
  EXPECT_EQ(0, g_UserSettings.UseAutoConnect);
  // OK with the box ticked: automatic from now on, the background reconnect starts.
  askAnswer = IDOK;
  tick = true;
  g_ReconnectCount = 2;
  FrameLinkLost(0);
  // Checked without a pump, so the setting and the counter must have changed before FrameLinkLost
  // returned.
  EXPECT_EQ(1, g_UserSettings.UseAutoConnect);
  EXPECT_EQ(0, g_ReconnectCount);
  // OK without the box: the reconnect command.
  g_UserSettings.UseAutoConnect = 0;
  tick = false;
  FrameLinkLost(0);
  ui.Pump();
  // This pump also delivers whatever the ticked answer left queued, so a total of 1 means only the
  // unticked OK went through the login hook.
  EXPECT_EQ(1, logins);
}

TEST_F(ConnectionTest, ADownloadThatLosesItsLinkIsTold) {
  g_UserSettings.UseAutoConnect = 1;
  g_Downloading = 1;
  FrameLinkLost(0);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("行情连接被断开,下载失败,请重新连接行情主站后进行下载!", boxes[0]);
  EXPECT_EQ(0, g_Downloading);   // the reconnect clears it
  g_Downloading = 1;
  g_DownloadStoring = 1;   // storing: no reconnect, nothing shown
  boxes.clear();
  FrameLinkLost(0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(1, g_Downloading);
}

TEST_F(ConnectionTest, ALinkLostWhileTheLoginConnectsGoesBackToTheDialog) {
  RecorderWnd login;
  // The recorder stands in for the login dialog. It is local to the test, so the global handle is
  // cleared again at the end.
  g_ConnectDlg = login.GetSafeHwnd();
  g_LoginConnecting = 1;
  FrameLinkLost(0);
  ui.Pump();
  EXPECT_EQ(1, login.Count(UM_LOGIN_CONNECT_FAILED));
  EXPECT_EQ(1, login.Count(UM_LOGIN_TRY_NEXT_HOST));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("连接失败!"));
  EXPECT_TRUE(asked.empty());
  g_ConnectDlg = nullptr;
}

TEST_F(ConnectionTest, AFailedConnectResultRecordsStateTwo) {
  g_HqReconnectState = 1;
  // A wParam of 0 reports the failure. The state moves from 1 to 2, and the text goes to the
  // connection's status with no message box.
  frame->SendMessage(UM_HQ_CONNECT_RESULT, 0, 0);
  EXPECT_EQ(2, g_HqReconnectState.load());
  EXPECT_EQ(0, g_Online);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ("不能连接到主站!", hq->GetStatusText());
}

TEST_F(ConnectionTest, DisconnectTellsTheUserAndDropDoesNot) {
  g_Online = 1;
  g_HqReconnectState = 2;
  frame->SendMessage(WM_COMMAND, ID_DROP_HQ, 0);
  EXPECT_EQ(0, g_Online);
  EXPECT_EQ(0, g_HqReconnectState.load());
  EXPECT_TRUE(boxes.empty());
  frame->SendMessage(WM_COMMAND, ID_DISCONNECT_HQ, 0);   // offline already: nothing
  EXPECT_TRUE(boxes.empty());
  g_Online = 1;
  frame->SendMessage(WM_COMMAND, ID_DISCONNECT_HQ, 0);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("行情连接被断开!", boxes[0]);
  EXPECT_EQ(0, g_Online);
}

TEST_F(ConnectionTest, CloseAllWindowsKeepsTheFirstPageTheBigMenuAndTheBrowser) {
  FakeView first({"Com"}), grid({"Grid"}), menu({"BigMenu"}), web({"WebInfo"}), layout({"Com2"});
  for (FakeView* v : {&first, &grid, &menu, &web, &layout}) g_Views.Add("v", v);
  // Both first and layout are ordinary pages to this test; being registered as the first page is
  // what spares the former.
  frame->SetFirstPage(&first);
  frame->SendMessage(WM_COMMAND, ID_CLOSE_ALL_WINDOWS, 0);
  EXPECT_EQ(0, first.closes);
  EXPECT_EQ(1, grid.closes);
  EXPECT_EQ(0, menu.closes);
  EXPECT_EQ(0, web.closes);
  EXPECT_EQ(1, layout.closes);
  // The views live on the stack, so they must leave the global list before the test returns.
  for (FakeView* v : {&first, &grid, &menu, &web, &layout}) g_Views.Remove(v);
}

TEST_F(ConnectionTest, TheFullReconnectStopsRoutingWhileTheTableIsRebuilt) {
  FakeView page({"Com"});
  g_Views.Add("行情图", &page);
  loginResult = IDOK;
  // -1 and 99 cannot be mistaken for the expected zeros, so the checks also fail if the reload
  // hook never runs.
  int readyDuringReload = -1;
  size_t answersDuringReload = 99;
  frame->m_hooks.reloadDataObjects = [&] {
    readyDuringReload = g_MainFrameReady;
    // An answer that arrives now must not reach the page (its table is gone).
    page.got.clear();
    Answer(0, 2, 300);
    answersDuringReload = page.got.size();
    return 1;
  };
  frame->SendMessage(WM_COMMAND, ID_CONNECT_HQ, 0);
  EXPECT_EQ(1, logins);
  EXPECT_EQ(0, readyDuringReload);
  EXPECT_EQ(0u, answersDuringReload);
  EXPECT_EQ(1, g_MainFrameReady);
  EXPECT_EQ(1, g_Online);
  EXPECT_EQ(1, page.Count(UM_RELOAD_LIST));   // the active view reloads its list
  // The same answer that was held back during the reload now arrives, which shows that routing has
  // resumed.
  Answer(0, 2, 300);
  EXPECT_EQ(1, page.Count(UM_HQ_ANSWER));
  frame->SendMessage(WM_COMMAND, ID_CONNECT_HQ, 0);   // online: nothing
  EXPECT_EQ(1, logins);
  g_Views.Remove(&page);
}

TEST_F(ConnectionTest, TheDataReloadEmptiesTheAlertLogsAndTheRecentBigVolumes) {
  loginResult = IDOK;
  // All three stores start non-empty, so finding them empty afterwards proves the reload cleared
  // them.
  g_RadarEventCount = 3;
  g_ConditionEventCount = 2;
  g_RecentBigVolumes.push_back(warn_event{});
  frame->m_hooks.reloadDataObjects = [] { return 1; };
  frame->SendMessage(WM_COMMAND, ID_CONNECT_HQ, 0);
  EXPECT_EQ(1, logins);
  EXPECT_EQ(0, g_RadarEventCount);
  EXPECT_EQ(0, g_ConditionEventCount);
  EXPECT_TRUE(g_RecentBigVolumes.empty());
}

TEST_F(ConnectionTest, AFailedReloadEndsTheProgramWithoutAQuestion) {
  struct Case {
    int result;
    const char* text;
  };
  // The case with 0 must come last because it closes the frame. The pass with -1 does not pump, so
  // the frame is still there for the second one.
  for (const Case& c : {Case{-1, "数据初始化错误，程序退出!"}, Case{0, "内存申请出错!"}}) {
    g_Online = 0;
    g_MemoryErrorClose = 0;
    boxes.clear();
    loginResult = IDOK;
    frame->m_hooks.reloadDataObjects = [&] { return c.result; };
    frame->m_hooks.exitConfirm = [] {
      ADD_FAILURE() << "no question after a failed reload";
      return 0;
    };
    frame->onDestroyed = [] {};
    frame->SendMessage(WM_COMMAND, ID_CONNECT_HQ, 0);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.text, boxes[0]);
    EXPECT_EQ(1, g_MemoryErrorClose);
    if (c.result == 0) {
      frame->m_hooks.closeStep = [](int) {};
      ui.Pump();   // the posted WM_CLOSE closes the frame
      EXPECT_FALSE(frame->IsWindowVisible());
      break;
    }
  }
}

TEST_F(ConnectionTest, SessionNoticesAreShownByTheFrame) {
  struct Case {
    WPARAM kind;
    const char* start;
  };
  const Case cases[] = {{SESSION_NOTICE_ELSEWHERE, "提示：您已经在其它地方登录行情了!"},
                        {SESSION_NOTICE_REFUSED, "用户验证失败!"},
                        {SESSION_NOTICE_PUBLISHED, "发布通告成功!"}};
  for (const Case& c : cases) {
    boxes.clear();
    frame->SendMessage(UM_SESSION_NOTICE, c.kind, 0);
    ASSERT_EQ(1u, boxes.size());
    // A find result of 0 means the box begins with this text; whatever follows it is left open.
    EXPECT_EQ(0u, boxes[0].find(c.start));
  }
  // The link question: Cancel drops and asks again; OK reconnects.
  g_Online = 1;
  int n = 0;
  // Calls one and two return Cancel and the third returns OK, so n ends at 3 only if the question
  // comes back after each Cancel and stops at OK.
  SetMessageBoxBackend([&](const std::string&, const std::string&, UINT) { return ++n < 3 ? IDCANCEL : IDOK; });
  frame->SendMessage(UM_SESSION_NOTICE, SESSION_NOTICE_LINK_LOST, 0);
  EXPECT_EQ(3, n);
  EXPECT_EQ(0, g_Online);
  ui.Pump();   // 33301, then 33297
  ui.Pump();
  EXPECT_EQ(1, logins);
}

}  // namespace
