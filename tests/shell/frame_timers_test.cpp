// The main frame's timers on a clock the test sets, with WM_TIMER delivered
// directly: index quotes and keep-alives, quiet time, the day rollover, the
// idle limit, the background reconnect ladder and its offline message, the
// extended-market stop, the watch list and the premium quotes of the page.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "common/code_rules.h"
#include "common/trading_time.h"
#include "frame_test_util.h"
#include "shell/link_loss.h"

namespace {

using namespace kvframe;


struct Sent {
  std::string what;
  unsigned short tag;
  int mode;
  int owner;
};

class TimerTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseTestClock(10 * 60);
    hq = std::make_unique<CHqConnection>(0);
    ds = std::make_unique<CHqConnection>(1);
    g_HqConnection = hq.get();
    g_DsConnection = ds.get();
    g_DsIdleCounter = 0;
    configure = [this](CMainFrame& f) {
      f.m_hooks.runReconnectLogin = [this](int) {
        ++logins;
        return (int)IDCANCEL;
      };
    };
    CreateFrame();
    g_ListNotCurrent = 0;   // the loaded list is today's: the sessions count
    auto record = [this](const char* what) {
      sent.push_back({what, g_ReqTag, g_ProtocolMode, GetRequestIdOwner(g_ReqId)});
      return 1;
    };
    g_FrameProtocol.ReqNoticeSerial = [record] { return record("keepalive"); };
    g_FrameProtocol.ReqStockQuotes = [this, record](const stock_key7* items, int n) {
      lastItems.assign(items, items + n);
      return record("quotes");
    };
    g_FrameProtocol.ReqGridQuotes = [this, record](const stock_key7*, int n) {
      chunks.push_back(n);
      return record("grid");
    };
    g_FrameProtocol.ReqDsServerInfo = [record] { return record("ds-keepalive"); };
    g_FrameProtocol.ReqL2QuotesForIndexes = [this, record](const std::int16_t*, int n, int flag) {
      l2Flag = flag;
      chunks.push_back(n);
      return record("l2");
    };
    ui.Pump();
    sent.clear();
  }
  void TearDown() override {
    frame.reset();
    g_HqConnection = nullptr;
    g_DsConnection = nullptr;
    hq.reset();
    ds.reset();
    FrameTest::TearDown();
  }
  void Tick(UINT id, int times = 1) {
    for (int i = 0; i < times; ++i) frame->SendMessage(WM_TIMER, id, 0);
  }
  int CountSent(const std::string& what) const {
    int n = 0;
    for (const Sent& s : sent) n += s.what == what;
    return n;
  }

  std::unique_ptr<CHqConnection> hq, ds;
  std::vector<Sent> sent;
  std::vector<stock_key7> lastItems;
  std::vector<int> chunks;
  int logins = 0;
  int l2Flag = -1;
};

TEST_F(TimerTest, IndexQuotesAndOneKeepAliveInSixTicksDuringTheSessions) {
  g_Online = 1;
  Tick(TIMER_INDEX_QUOTES, 6);
  ASSERT_EQ(6u, sent.size());
  // n = 1: the fixed indexes; n = 2: the keep-alive; the others: the status indexes.
  EXPECT_EQ("quotes", sent[0].what);
  EXPECT_EQ("keepalive", sent[1].what);
  EXPECT_EQ(40, sent[1].tag);
  EXPECT_EQ(2, sent[1].mode);   // mode 2 around the keep-alive
  EXPECT_EQ(1, g_ProtocolMode);  // and back to 1 after it
  EXPECT_EQ(1, CountSent("keepalive"));
  EXPECT_EQ(5, CountSent("quotes"));
  for (const Sent& s : sent) EXPECT_EQ(0, s.owner);
  for (const Sent& s : sent)
    if (s.what == "quotes") {
      EXPECT_EQ(42, s.tag);
    }
  EXPECT_EQ(6, frame->GetTick(1));
}

TEST_F(TimerTest, QuietTimeSendsOnlyKeepAlives) {
  g_Online = 1;
  g_NetCondition = 0;
  g_testMinute = 20 * 60;   // long after the close
  Tick(TIMER_INDEX_QUOTES, 6);
  EXPECT_EQ(6, CountSent("keepalive"));
  EXPECT_EQ(0, CountSent("quotes"));
  // The sessions widened by 18 minutes are not quiet: 15:17 still asks for quotes.
  sent.clear();
  g_testMinute = 15 * 60 + 17;
  Tick(TIMER_INDEX_QUOTES, 6);
  EXPECT_EQ(5, CountSent("quotes"));
}

TEST_F(TimerTest, NothingIsRequestedOfflineOrWhileDownloading) {
  Tick(TIMER_INDEX_QUOTES, 3);
  g_Online = 1;
  g_Downloading = 1;
  Tick(TIMER_INDEX_QUOTES, 3);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(0, frame->GetTick(1));
}

TEST_F(TimerTest, TheDayRolloverReconnectsOnce) {
  g_Online = 1;
  g_testMinute = 23 * 60 + 59;
  Tick(TIMER_CLOCK);
  ui.Pump();
  EXPECT_EQ(0, logins);
  g_testMinute = 0;   // midnight
  Tick(TIMER_CLOCK);
  EXPECT_EQ(0, g_Online);
  ui.Pump();
  EXPECT_EQ(1, logins);   // the reconnect (command 33297) ran once
  Tick(TIMER_CLOCK);
  g_testMinute = 1;
  Tick(TIMER_CLOCK);
  ui.Pump();
  EXPECT_EQ(1, logins);
}

TEST_F(TimerTest, AQuietLinkIsDroppedAfterFiftyIdleSeconds) {
  g_Online = 1;
  hq->SetIdleTicks(50);
  Tick(TIMER_IDLE);   // exactly 50: kept
  EXPECT_EQ(1, g_Online);
  EXPECT_EQ(51, hq->GetIdleTicks());
  g_ReconnectCount = 9;
  Tick(TIMER_IDLE);   // 51: dropped, the link loss starts the background reconnect
  EXPECT_EQ(0, g_Online);
  EXPECT_EQ(0, g_ReconnectCount);
  // The extended connection is dropped when its incremented count exceeds 50.
  g_DsOnline = 1;
  ds->SetIdleTicks(49);
  Tick(TIMER_IDLE);
  EXPECT_EQ(1, g_DsOnline.load());
  Tick(TIMER_IDLE);
  EXPECT_EQ(0, g_DsOnline.load());
}

TEST_F(TimerTest, BackgroundReconnectLadderEndsOffline) {
  g_LoginSequenceDone = 1;
  g_UserSettings.UseAutoConnect = 1;
  // The link is lost: the background reconnect starts at attempt 1.
  FrameLinkLost(0);
  EXPECT_EQ(0, g_ReconnectCount);
  ui.Pump();   // UM_RECONNECT(0): attempt 1 fails at once (no host), state 2
  EXPECT_EQ(1, g_ReconnectCount);
  EXPECT_EQ(2, g_HqReconnectState.load());
  EXPECT_EQ("系统正在自动重连...", frame->StatusBar().StatusWnd().GetStateText());
  for (int attempt = 2; attempt <= 4; ++attempt) {
    Tick(TIMER_WATCHDOG);   // state 2: the next attempt
    ui.Pump();
    EXPECT_EQ(attempt, g_ReconnectCount);
    EXPECT_EQ(2, g_HqReconnectState.load());
  }
  EXPECT_TRUE(boxes.empty());
  Tick(TIMER_WATCHDOG);
  ui.Pump();
  EXPECT_EQ(5, g_ReconnectCount);
  EXPECT_EQ(0, g_HqReconnectState.load());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("行情连接被断开,进入脱机运行状态!", boxes[0]);
  EXPECT_EQ("已断开,点击此处连接行情主站", frame->StatusBar().StatusWnd().GetStateText());
  // Offline: the timer makes no further attempt.
  Tick(TIMER_WATCHDOG, 3);
  ui.Pump();
  EXPECT_EQ(5, g_ReconnectCount);
  EXPECT_EQ(0, logins);
}

TEST_F(TimerTest, ThePendingConnectIsClosedAndRetriedByTheWatchdog) {
  g_LoginSequenceDone = 1;
  g_HqReconnectState = 1;   // a background connect that did not finish
  Tick(TIMER_WATCHDOG);
  EXPECT_EQ(2, g_HqReconnectState.load());
  Tick(TIMER_WATCHDOG);
  ui.Pump();
  EXPECT_EQ(1, g_ReconnectCount);
  g_HqReconnectState = 0;   // offline on purpose: nothing happens
  Tick(TIMER_WATCHDOG);
  ui.Pump();
  EXPECT_EQ(1, g_ReconnectCount);
}

TEST_F(TimerTest, WithoutHintSwitchTheFourthAttemptIsTheManualReconnect) {
  g_LoginSequenceDone = 1;
  g_FrameConfig.hintSwitch = 0;
  g_ReconnectCount = 3;
  frame->SendMessage(UM_RECONNECT, 0, 0);
  EXPECT_EQ(4, g_ReconnectCount);
  EXPECT_EQ(0, g_HqReconnectState.load());
  ui.Pump();
  EXPECT_EQ(1, logins);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TimerTest, ReconnectBeforeTheLoginCompletedDoesNothing) {
  frame->SendMessage(UM_RECONNECT, 0, 0);
  EXPECT_EQ(0, g_ReconnectCount);
  frame->SendMessage(UM_RECONNECT, 0, 7);
  EXPECT_EQ(0, g_ReconnectCount);
}

TEST_F(TimerTest, TheExtendedConnectionStopsAfterItsIdleLimit) {
  g_Online = 1;
  g_DsOnline = 1;
  g_FrameConfig.dsAutoStopTicks = 30;   // DSAutoStopMinute 10
  Tick(TIMER_WATCHDOG, 30);
  EXPECT_EQ(1, g_DsOnline.load());
  EXPECT_EQ(30, CountSent("ds-keepalive"));
  Tick(TIMER_WATCHDOG);   // the 31st tick without an extended quote request
  EXPECT_EQ(0, g_DsOnline.load());
  EXPECT_EQ(30, CountSent("ds-keepalive"));
}

TEST_F(TimerTest, TheWatchListGoesOutInChunksOfEighty) {
  g_Online = 1;
  g_RadarOn = 1;
  frame->m_hooks.buildWatchList = [](std::vector<int>* out) { out->clear(); };
  Tick(TIMER_WATCH_LIST);   // an empty list sends nothing
  EXPECT_TRUE(chunks.empty());
  std::vector<int> list;
  for (int i = 0; i < 200; ++i) list.push_back(i % 7);   // seven securities in the table
  frame->m_hooks.buildWatchList = [&](std::vector<int>* out) { *out = list; };
  frame->m_alertRound = 0;
  Tick(TIMER_WATCH_LIST, 3);
  EXPECT_EQ((std::vector<int>{80, 80, 40}), chunks);
  EXPECT_EQ(1, frame->m_alertRound);
  EXPECT_EQ(0, frame->m_alertPos);
  for (const Sent& s : sent) {
    EXPECT_EQ(43, s.tag);
    EXPECT_EQ(2, s.mode);
  }
}

// A chunk the connection does not take (in mode 2 it waits for the answer
// in flight) is not skipped: the position stays, the chunk is tried again
// shortly after and the round goes on from there.
TEST_F(TimerTest, AWatchListChunkTheConnectionRefusedIsSentAgain) {
  g_Online = 1;
  g_RadarOn = 1;
  std::vector<int> list;
  for (int i = 0; i < 100; ++i) list.push_back(i % 7);
  frame->m_hooks.buildWatchList = [&](std::vector<int>* out) { *out = list; };
  int refuse = 2;   // the first two tries find the connection busy
  g_FrameProtocol.ReqGridQuotes = [&](const stock_key7*, int n) {
    chunks.push_back(n);
    if (refuse > 0) {
      --refuse;
      return 0;
    }
    return 1;
  };
  frame->m_alertRound = frame->m_alertPos = 0;
  Tick(TIMER_WATCH_LIST);
  EXPECT_EQ((std::vector<int>{80}), chunks);
  EXPECT_EQ(0, frame->m_alertPos);   // still the first chunk
  Tick(TIMER_WATCH_RETRY);   // the retry comes 100 ms later: still busy
  EXPECT_EQ(0, frame->m_alertPos);
  Tick(TIMER_WATCH_RETRY);
  EXPECT_EQ(80, frame->m_alertPos);
  EXPECT_EQ((std::vector<int>{80, 80, 80}), chunks);   // the same chunk until taken
  Tick(TIMER_WATCH_RETRY);   // none is waiting: nothing more before the next tick
  EXPECT_EQ(3u, chunks.size());
  Tick(TIMER_WATCH_LIST);
  EXPECT_EQ((std::vector<int>{80, 80, 80, 20}), chunks);
  EXPECT_EQ(0, frame->m_alertPos);
  EXPECT_EQ(1, frame->m_alertRound);
}

TEST_F(TimerTest, PremiumQuotesOfTheActivePagesStaleStocks) {
  FakeView page({"Com"}), other({"Grid"});
  page.stale = {1, 2, 3};
  g_Views.Add("行情报价", &other);
  g_Views.Add("行情图", &page);
  g_Online = 1;
  Tick(TIMER_L2_LIST0);   // premium quotes off
  EXPECT_TRUE(chunks.empty());
  g_ServerL2Granted = 1;
  g_L2PermSh = 'A';
  ASSERT_EQ(1, IsLevel2Enabled());
  Tick(TIMER_L2_LIST1);
  ASSERT_EQ(1u, chunks.size());
  EXPECT_EQ(3, chunks[0]);
  EXPECT_EQ(1, page.lastWhich);
  EXPECT_EQ(1, l2Flag);
  EXPECT_EQ(49, sent.back().tag);
  g_Views.SetActive(1, &other);   // a quote grid is no chart page
  Tick(TIMER_L2_LIST0);
  EXPECT_EQ(1u, chunks.size());
  g_ServerL2Granted = 0;
  g_L2PermSh = 0;
  g_Views.Remove(&page);
  g_Views.Remove(&other);
}

}  // namespace

namespace {

TEST_F(TimerTest, TheInformationServerIsTriedFourTimesOnceTheAttemptsAreReset) {
  int connects = 0;
  frame->m_hooks.infoIsConnected = [] { return 0; };
  frame->m_hooks.infoConnect = [&](int) { ++connects; };
  frame->show();
  g_Online = 1;
  g_FrameConfig.info = 1;
  g_FrameConfig.infoAutoConnect = 1;
  Tick(TIMER_WATCHDOG, 3);
  EXPECT_EQ(0, connects);   // the count starts at 100: no automatic attempt
  frame->m_infoConnectAttempts = 0;
  Tick(TIMER_WATCHDOG, 6);
  EXPECT_EQ(4, connects);
  frame->m_infoConnectAttempts = 0;
  g_FrameConfig.info = 0;   // no information server in use
  Tick(TIMER_WATCHDOG);
  EXPECT_EQ(4, connects);
}

TEST_F(TimerTest, ADroppedInformationLinkIsConnectedAgainAfterAPauseTenTimesARun) {
  int connects = 0;
  frame->m_hooks.infoConnect = [&](int quiet) {
    EXPECT_EQ(1, quiet);
    ++connects;
  };
  const UINT lost = RegisterWindowMessage("InfoDisconnect");
  // Offline or hidden: nothing.
  g_Online = 0;
  frame->show();
  frame->SendMessage(lost, 0, 0);
  frame->hide();
  g_Online = 1;
  frame->SendMessage(lost, 0, 0);
  Tick(TIMER_INFO_RECONNECT);
  EXPECT_EQ(1, connects);   // the timer's own tick connects; no pause was started
  EXPECT_EQ(0, frame->m_infoReconnects);
  frame->show();
  for (int i = 0; i < 12; ++i) {
    frame->m_infoConnectAttempts = 100;
    frame->SendMessage(lost, 0, 0);
    EXPECT_EQ(i < 10 ? 0 : 100, frame->m_infoConnectAttempts) << i;
  }
  EXPECT_EQ(10, frame->m_infoReconnects);
  // The pause's end connects (online only).
  Tick(TIMER_INFO_RECONNECT);
  EXPECT_EQ(2, connects);
  g_Online = 0;
  Tick(TIMER_INFO_RECONNECT);
  EXPECT_EQ(2, connects);
}

TEST_F(TimerTest, TheMinePollAsksForTheSecuritiesWithoutMarks) {
  std::vector<int> asked;
  frame->m_hooks.infoIsConnected = [] { return 1; };
  frame->m_hooks.mineCount = [](int n) { return n == 1 ? 3 : 0; };
  frame->m_hooks.infoAskMineInfo = [&](const stock_key7*, int n) { asked.push_back(n); };
  const int home = table->GetCount(10);
  ASSERT_GT(home, 1);
  ASSERT_LE(home, 80);
  Tick(TIMER_WATCHDOG);
  EXPECT_EQ((std::vector<int>{home - 1}), asked);   // one window to the end, stock 1 marked
  EXPECT_EQ(0, frame->m_mineScanPos);
  EXPECT_EQ(20, frame->m_mineScanStep);
  frame->m_hooks.infoIsConnected = [] { return 0; };
  Tick(TIMER_WATCHDOG);
  EXPECT_EQ(1u, asked.size());
}

}  // namespace
