// The main frame's creation: caption, bars and panes with their tab tables,
// the auxiliary pane's start state, the timers with their ids and periods,
// the messages it registers and sends, and the session thread it starts.
#include <gtest/gtest.h>

#include "shell/login_dlg.h"

#include <QMdiArea>
#include <mutex>

#include "frame_test_util.h"
#include "libs/pomrane/pomrane.h"
#include "shell/frame_info.h"
#include "shell/interface_options.h"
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
  // The frame's own timers: the skinned buttons of the caption bar and the
  // panes keep their 50 ms repeat timers besides.
  std::vector<unsigned> FrameTimers() const {
    std::vector<unsigned> v;
    for (unsigned p : recording.periods)
      if (p != 50) v.push_back(p);
    return v;
  }
  RecordingDispatcher recording;
};

TEST_F(CreateTest, TimersStartInTheirOrderWithTheirPeriods) {
  g_UserSettings.StatusRefreshTime = 8;
  CreateFrame();
  // 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 27, then 30 at the end of the creation,
  // and last the batch requester's take timer.
  const std::vector<unsigned> expected = {8000, 4000, 3000, 100, 20000, 12000, 5000, 1000, 6000, 8000, 200, 5000, 1000};
  EXPECT_EQ(expected, FrameTimers());
}

TEST_F(CreateTest, TheStatusRefreshTimeIsClampedToItsRange) {
  g_UserSettings.StatusRefreshTime = 1;
  CreateFrame();
  ASSERT_FALSE(FrameTimers().empty());
  EXPECT_EQ(5000u, FrameTimers()[0]);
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
  // The tips over the stock marks live as long as the frame.
  EXPECT_NE(nullptr, g_MarkTips);
  frame.reset();
  EXPECT_EQ(nullptr, g_MarkTips);
}

// The layout runs before the frame is shown: the bars take their places by
// their own show state, and the views get only what is left.
TEST_F(CreateTest, TheBarsHaveTheirPlacesBeforeTheFrameIsShown) {
  g_UserSettings.bStatusBarShow = 1;
  g_UserSettings.bToolBarShow = 1;
  g_UserSettings.bTreeShow = 1;
  g_UserSettings.ToolBarPos = 0;
  CreateFrame();
  ASSERT_FALSE(frame->IsWindowVisible());
  frame->MoveWindow(0, 0, 1000, 700);
  frame->SendMessage(WM_SIZE, 0, MAKELPARAM(1000, 700));   // as the hidden frame's size comes in
  RECT client, status, tool, tree;
  frame->GetClientRect(&client);
  frame->StatusBar().GetWindowRect(&status);
  frame->ToolBar().GetWindowRect(&tool);
  frame->TreePane().GetWindowRect(&tree);
  frame->ScreenToClient(&status);
  frame->ScreenToClient(&tool);
  frame->ScreenToClient(&tree);
  EXPECT_EQ(client.bottom, status.bottom);
  EXPECT_EQ(17, status.bottom - status.top);
  EXPECT_EQ(client.right - client.left, status.right - status.left);
  EXPECT_EQ(0, tool.left);
  EXPECT_GT(tool.right - tool.left, 0);
  EXPECT_EQ(CCaptionBar::kHeight, tool.top);
  EXPECT_EQ(tool.right, tree.left);
  EXPECT_GT(tree.right - tree.left, 0);
  const QRect views = frame->MdiArea()->geometry();
  EXPECT_EQ(tree.right, views.left());
  EXPECT_EQ(status.top, views.bottom() + 1);
  EXPECT_EQ(CCaptionBar::kHeight, views.top());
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

TEST_F(CreateTest, OutsideTheTradingOnlyModeTheLoginModeDecidesThePane) {
  g_FrameConfig.auxPages = {{"交易", 9}};
  for (int mode : {0, 1}) {
    g_FrameConfig.embedTabSel = mode;
    g_UserSettings.bRestShow = 1;   // left open at the last close
    CreateFrame();
    EXPECT_FALSE(frame->AuxPane().IsFullSize());
    EXPECT_FALSE(frame->AuxPane().IsWindowVisible()) << mode;   // no trading login
    EXPECT_EQ(0, g_UserSettings.bRestShow);
    frame.reset();
  }
}

TEST_F(CreateTest, TheBrokersInformationTreeTakesItsPlaceInTheFunctionTree) {
  const interface_options saved = g_InterfaceOptions;
  struct Case {
    int second, meta;
    std::vector<std::string> titles;
    int brokerKind, brokerTab;
  };
  const Case cases[] = {{0, 0, {"研究资讯", "市场信息", "技术指标"}, 6, 0},
                        {0, 1, {"研究资讯", "市场信息", "技术指标"}, 7, 0},
                        {1, 1, {"市场信息", "研究资讯", "技术指标"}, 6, 1}};
  for (const Case& c : cases) {
    g_InterfaceOptions.CustomQsZXTree = 1;
    g_InterfaceOptions.CustomQsZxPosSecond = c.second;
    g_InterfaceOptions.HasMetaCJZX = c.meta;
    CreateFrame();
    CTabControlBar& tree = frame->TreePane();
    ASSERT_EQ(3, tree.GetPageCount());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.titles[(size_t)i], tree.GetPageTitle(i));
    EXPECT_EQ(c.brokerTab, tree.TabOfKind(c.brokerKind));
    EXPECT_EQ(2, tree.TabOfKind(2));
    EXPECT_EQ(-1, tree.TabOfKind(0));
    frame.reset();
  }
  g_InterfaceOptions = saved;
}

TEST_F(CreateTest, TheBossKeyIsRegisteredWithTheStoredModifiersAndLeftAtTheClose) {
  struct Case {
    int stored;
    UINT modifiers;
  };
  const Case cases[] = {{5, HOTKEY_MOD_ALT | HOTKEY_MOD_SHIFT}, {2, HOTKEY_MOD_CONTROL}, {7, 7}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.modifiers, HotKeyModifiers(c.stored)) << c.stored;
  std::vector<std::string> calls;
  configure = [&](CMainFrame& f) {
    f.m_hooks.registerHotKey = [&](int id, UINT mods, UINT vk) {
      calls.push_back("reg " + std::to_string(id) + " " + std::to_string(mods) + " " + std::to_string(vk));
    };
    f.m_hooks.unregisterHotKey = [&](int id) { calls.push_back("unreg " + std::to_string(id)); };
  };
  g_UserSettings.BOSSKEY = 1;
  g_UserSettings.COMBOKEY = 5;
  g_UserSettings.VIRTKEY = 88;
  g_UserSettings.HasPopTip = 0;
  CreateFrame();
  frame->SendMessage(WM_CLOSE, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"reg 1001 5 88", "unreg 1001"}), calls);
}

TEST_F(CreateTest, TheStatusCaptionNamesTheBrokerWhenTheEditionWantsIt) {
  const interface_options saved = g_InterfaceOptions;
  const std::string savedName = g_LoginConfig.PreName;
  g_InterfaceOptions.ShowPreNameInTopCenter = 1;
  g_LoginConfig.PreName = "测试";
  CreateFrame();
  EXPECT_EQ("测试 - 交易未登录", frame->CaptionBar().GetTitle());
  g_InterfaceOptions = saved;
  g_LoginConfig.PreName = savedName;
}

TEST_F(CreateTest, TheStatusCaptionNamesTheKindOfTradingLogin) {
  const int savedMode = g_LoginConfig.CXMode;
  struct Case {
    int jy, queryOnly, fast;
    const char* title;
  };
  const Case cases[] = {
      {0, 1, 1, "交易未登录"},     {3, 1, 1, "交易已锁定"},       {1, 1, 1, "查询已登录"},
      {1, 0, 1, "闪电交易已登录"}, {1, 0, 0, "交易已登录"},       {9, 0, 1, "闪电交易已登录(线路重连)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    g_LoginConfig.CXMode = c.queryOnly;
    g_FastTradeLogin = c.fast;
    configure = [&](CMainFrame& f) { f.m_hooks.tradeStatus = [&] { return c.jy; }; };
    CreateFrame();
    EXPECT_EQ(c.title, frame->CaptionBar().GetTitle());
    frame.reset();
  }
  configure = nullptr;
  g_LoginConfig.CXMode = savedMode;
  g_FastTradeLogin = 0;
}

TEST_F(CreateTest, TheInformationModuleStartsWithTheFrameInItsOrder) {
  INFO_ResetModuleState();
  WriteHome("connect.cfg",
                "[INFOHOST]\nHostNum=2\nPrimaryHost=1\nIPAddress01=127.0.0.9\nIPAddress02=127.0.0.1\nPort02=7722\n");
  g_GuestUser = 0;
  g_LoginUserName = "zhang";
  g_SessionAccount.branch = "12";
  g_SessionAccount.user = "zhang";
  g_ListDate = 20240105;
  CreateFrame();
  const info_module_state& s = INFO_GetModuleState();
  const std::vector<std::string> order = {"INFO_RegisterCallBack", "INFO_Init", "INFO_SetLoginName", "INFO_Scheme"};
  ASSERT_GE(s.calls.size(), order.size());
  EXPECT_EQ(order, std::vector<std::string>(s.calls.begin(), s.calls.begin() + 4));
  EXPECT_TRUE(s.calc != nullptr);
  EXPECT_TRUE(s.command != nullptr);
  EXPECT_EQ(Frame(), s.frame);
  EXPECT_EQ(6419u, s.eventMessage);
  EXPECT_EQ(1, s.tradeModule);
  EXPECT_EQ(20240105, s.tradeDate);
  EXPECT_EQ(g_HomePath + "connect.cfg", s.connectCfg);
  EXPECT_EQ(g_PrivatePath, s.privatePath);
  EXPECT_EQ("zhang|0012", s.loginName);
  EXPECT_EQ("127.0.0.1", s.hostAddress);
  EXPECT_EQ(7722, s.hostPort);
  EXPECT_EQ(1, s.hasScheme);
  // The menu record's first two colours are the scheme background.
  const std::uint32_t background = s.colors.colors[0], menu0 = s.menu.colors[0], menu1 = s.menu.colors[1];
  EXPECT_EQ(background, menu0);
  EXPECT_EQ(background, menu1);
}

TEST_F(CreateTest, AGuestLoginIsNamedGuest) {
  g_GuestUser = 1;
  g_LoginUserName = "zhang";
  g_SessionAccount.branch = "";
  EXPECT_EQ("GUEST|0000", InfoLoginName());
  g_GuestUser = 0;
  g_SessionAccount.branch = "7";
  EXPECT_EQ("zhang|0007", InfoLoginName());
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
