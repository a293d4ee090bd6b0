// The session thread with a scripted user communication module, the notice
// thread against the quote simulator, and the rights letters.
#include "net/session_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "common/globals.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "tests/net/net_fixture.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

// A module whose answers the test scripts; it counts every call.
class FakeComm : public IUserComm {
public:
  void EndSession() override { ++ends; }
  void SetRights(const char*, int, int) override { ++rights; }
  int Login(const char*, const char*, const char* version, int* code, int*, int*, int) override {
    ++logins;
    versionSeen = version;
    *code = loginCode;
    return loginCallOk.load();
  }
  // The exchange hands the flag to one poll and clears it in the same step, so a test that sets it
  // once gets exactly one report.
  int Poll(int*, int*, int* elsewhere) override {
    ++polls;
    *elsewhere = elsewhereOnce.exchange(0);
    return 1;
  }
  int Publish(const char*, const char*, const char* text) override {
    ++publishes;
    std::lock_guard<std::mutex> lk(m);
    published = text;
    return publishOk.load();
  }
  std::string GetErrorText() override { return "服务器忙"; }

  // The session thread calls the module while the test reads the counters and changes the scripted
  // answers, so these are atomic. `published` is a string and is guarded by the mutex instead.
  std::atomic<int> ends{0}, rights{0}, logins{0}, polls{0}, publishes{0};
  std::atomic<int> loginCode{1}, loginCallOk{1}, elsewhereOnce{0}, publishOk{1};
  std::mutex m;
  std::string published, versionSeen;
};

// Records the commands and session notices that reach the window, so that a test can count them by
// id or kind. Other messages are ignored.
class Frame : public CMsgTarget {
public:
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
    std::lock_guard<std::mutex> lk(lock);
    if (m == WM_COMMAND) commands.push_back((UINT)wp);
    if (m == UM_SESSION_NOTICE) notices.push_back((int)wp);
    return 0;
  }
  int Commands(UINT id) {
    std::lock_guard<std::mutex> lk(lock);
    int n = 0;
    for (UINT c : commands) n += c == id;
    return n;
  }
  int Notices(int kind) {
    std::lock_guard<std::mutex> lk(lock);
    int n = 0;
    for (int k : notices) n += k == kind;
    return n;
  }
  std::mutex lock;
  std::vector<UINT> commands;
  std::vector<int> notices;
};

class SessionThreadTest : public ::testing::Test {
protected:
  // A cycle of 1 ms lets the tests wait for many cycles in little time. The link state is read
  // through `online`, which is atomic because the session thread calls the lambda. g_AnswerWnd has
  // to be set before a start, as clearing it ends the thread.
  void SetUp() override {
    SetUiDispatcher(&ui);
    g_AnswerWnd = frame.GetSafeHwnd();
    session.cycleMs = 1;
    session.isOnline = [this] { return online.load(); };
    account.user = "l2user";
    account.password = "secret";
  }
  void TearDown() override {
    // The thread holds pointers to `comm` and reads `online`, so it must be joined before the
    // fixture is destroyed. Messages it left behind are then pumped while the dispatcher is still
    // installed.
    session.Stop();
    EXPECT_TRUE(session.Join(5000));
    ui.Pump();
    g_AnswerWnd = nullptr;
    SetUiDispatcher(nullptr);
  }
  // Waits by pumping, because posted messages reach the frame when the dispatcher runs them; a
  // plain sleep would never see a notice. Gives up with false after ten seconds.
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ui.PumpFor(2);
    }
    return true;
  }

  ManualDispatcher ui;
  Frame frame;
  FakeComm comm;
  CSessionThread session;
  session_account account;
  std::atomic<int> online{1};
};

TEST_F(SessionThreadTest, AnEmptyUserNameEndsAtOnce) {
  account.user.clear();
  EXPECT_FALSE(session.Start(frame.GetSafeHwnd(), &comm, account));
  EXPECT_FALSE(session.IsRunning());
  EXPECT_EQ(0, session.PeekWatchdog());
  // A missing module is refused as well, even with a user name given.
  EXPECT_FALSE(session.Start(frame.GetSafeHwnd(), nullptr, session_account{"u", "p", "", 0}));
}

TEST_F(SessionThreadTest, LogsInSetsTheWatchdogAndStopsWithinTheBound) {
  ASSERT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
  EXPECT_FALSE(session.Start(frame.GetSafeHwnd(), &comm, account));   // one at a time
  ASSERT_TRUE(WaitFor([&] { return session.ModuleSessionOn() == 1; }));
  EXPECT_EQ("5.66", comm.versionSeen);
  EXPECT_GE(comm.rights.load(), 1);
  ASSERT_TRUE(WaitFor([&] { return session.PeekWatchdog() == 1; }));
  EXPECT_EQ(1, session.TakeWatchdog());
  // After the mark has been taken it must be seen up again, which takes a thread that keeps
  // setting it.
  ASSERT_TRUE(WaitFor([&] { return session.PeekWatchdog() == 1; }));
  session.Stop();
  EXPECT_TRUE(session.Join(2000));
  EXPECT_FALSE(session.IsRunning());
  // Another may start after the first was joined.
  EXPECT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
}

TEST_F(SessionThreadTest, ClearingTheAnswerWindowEndsTheThread) {
  ASSERT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
  // Waits until the loop has gone round a few times, so that the test ends a thread at work and
  // not one still starting. Stop is not called here; the cleared window alone ends it.
  ASSERT_TRUE(WaitFor([&] { return session.Cycles() > 2; }));
  g_AnswerWnd = nullptr;
  EXPECT_TRUE(session.Join(2000));
}

TEST_F(SessionThreadTest, LoggedInElsewhereDropsTheLinkOnce) {
  ASSERT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
  ASSERT_TRUE(WaitFor([&] { return session.ModuleSessionOn() == 1; }));
  comm.elsewhereOnce = 1;   // the poll of cycle 20 reports it
  // The command and the notice are awaited together, since one may be delivered before the other.
  ASSERT_TRUE(WaitFor([&] { return frame.Commands(ID_DROP_HQ) == 1 && frame.Notices(SESSION_NOTICE_ELSEWHERE) == 1; }));
  EXPECT_GE(comm.ends.load(), 1);
  // Later cycles log in again and do not report it again.
  const int polls = comm.polls.load();
  ASSERT_TRUE(WaitFor([&] { return comm.polls.load() > polls; }));
  EXPECT_EQ(1, frame.Commands(ID_DROP_HQ));
  EXPECT_EQ(1, frame.Notices(SESSION_NOTICE_ELSEWHERE));
}

TEST_F(SessionThreadTest, ARefusedAccountDropsTheLink) {
  // The login call itself succeeds and the code it returns is a refusal. That differs from
  // loginCallOk = 0, where the call fails, which a later test covers.
  comm.loginCode = 5;
  ASSERT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
  ASSERT_TRUE(WaitFor([&] { return frame.Notices(SESSION_NOTICE_REFUSED) >= 1; }));
  EXPECT_GE(frame.Commands(ID_DROP_HQ), 1);
  EXPECT_EQ(0, session.ModuleSessionOn());
  // Until the frame has shown it, the question is not posted again.
  const int logins = comm.logins.load();
  // More than three further logins give the thread several chances to post the notice again. The
  // pump after them delivers whatever is queued before the counts are checked.
  ASSERT_TRUE(WaitFor([&] { return comm.logins.load() > logins + 3; }));
  ui.Pump();
  EXPECT_EQ(1, frame.Notices(SESSION_NOTICE_REFUSED));
  EXPECT_EQ(1, frame.Commands(ID_DROP_HQ));
  // Acknowledging allows the next refusal to be posted, so the count goes from 1 to 2.
  session.AcknowledgeNotice();
  ASSERT_TRUE(WaitFor([&] { return frame.Notices(SESSION_NOTICE_REFUSED) == 2; }));
}

TEST_F(SessionThreadTest, AFailingLoginAfterTheFirstCycleAsksToReconnect) {
  ASSERT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
  ASSERT_TRUE(WaitFor([&] { return session.ModuleSessionOn() == 1; }));
  // Set while the session is still on, so that the next login, made once the link is back, is the
  // one that fails.
  comm.loginCallOk = 0;
  online = 0;   // the link goes: the module session ends
  // The test waits for the session to be seen off before restoring the link. Switching `online`
  // off and on at once could fall between two cycles and go unnoticed.
  ASSERT_TRUE(WaitFor([&] { return session.ModuleSessionOn() == 0; }));
  EXPECT_GE(comm.ends.load(), 1);
  online = 1;   // back: the login call fails now
  ASSERT_TRUE(WaitFor([&] { return frame.Notices(SESSION_NOTICE_LINK_LOST) == 1; }));
  // The thread posts; the frame shows the question and does the reconnect.
  EXPECT_EQ(0, frame.Commands(ID_DROP_HQ));
}

TEST_F(SessionThreadTest, APendingNoticeIsPublishedThroughTheModule) {
  ASSERT_TRUE(session.Start(frame.GetSafeHwnd(), &comm, account));
  ASSERT_TRUE(WaitFor([&] { return session.ModuleSessionOn() == 1; }));
  session.SetPendingNotice("今日公告");
  ASSERT_TRUE(WaitFor([&] { return frame.Notices(SESSION_NOTICE_PUBLISHED) == 1; }));
  EXPECT_FALSE(session.HasPendingNotice());
  {
    std::lock_guard<std::mutex> lk(comm.m);
    EXPECT_EQ("今日公告", comm.published);
  }
  comm.publishOk = 0;
  session.SetPendingNotice("第二条");
  ASSERT_TRUE(WaitFor([&] { return frame.Notices(SESSION_NOTICE_PUBLISH_FAILED) == 1; }));
  // The text comes from the module's GetErrorText and is kept by the session for the frame to
  // show.
  EXPECT_EQ("服务器忙", session.GetPublishError());
}

TEST(UserRights, LettersSetTheirFlags) {
  struct Case {
    const char* type;
    const char* rights;
    int sh, sz, h, s, e;
  };
  // Empty rights set sh by themselves, while "D" and "xESk" leave it at 0. The type can add a
  // right too: "SDS" sets s. The order of rows matters as well, since "D" after "A" checks that a
  // flag from the previous call is cleared.
  const Case cases[] = {
      {"", "", 1, 0, 0, 0, 0},      {"", "A", 1, 0, 0, 0, 0},   {"", "D", 0, 1, 0, 0, 0},
      {"", "BCH", 1, 1, 1, 0, 0},   {"SDS", "", 1, 0, 0, 1, 0}, {"", "xESk", 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, ParseUserRights(c.type, c.rights));
    EXPECT_EQ(c.sh, g_RightShPremium) << c.rights;
    EXPECT_EQ(c.sz, g_RightSzPremium) << c.rights;
    EXPECT_EQ(c.h, g_RightH) << c.rights;
    EXPECT_EQ(c.s, g_RightS) << c.rights;
    EXPECT_EQ(c.e, g_RightE) << c.rights;
    EXPECT_EQ(c.e, g_RightE2);
    EXPECT_EQ(c.sh != 0, g_L2PermSh != 0);
  }
  ParseUserRights("", "");
  // Has to come after the parse above, which turns the Shanghai permission on for empty rights.
  // The other way round, the permission would leak into later tests.
  g_L2PermSh = g_L2PermSz = 0;
}

TEST(UserRights, TheServersGrantBringsBothExchangesAndHongKongComesWithH) {
  g_L2PermSh = g_L2PermSz = 0;
  EXPECT_EQ(0, TakeServerPremiumRights(0));
  EXPECT_EQ(0, g_L2PermSh);
  EXPECT_EQ(0, g_L2PermSz);
  EXPECT_EQ(1, TakeServerPremiumRights(1));
  EXPECT_NE(0, g_L2PermSh);
  EXPECT_NE(0, g_L2PermSz);
  EXPECT_EQ(1, g_RightS);   // the premium order book comes with the grant
  EXPECT_EQ(0, g_HkL2Perm);
  ParseUserRights("", "H");
  EXPECT_EQ(1, g_HkL2Perm);
  // Parsing rights without H takes the Hong Kong permission away again, so it follows the latest
  // letters and does not accumulate.
  ParseUserRights("", "A");
  EXPECT_EQ(0, g_HkL2Perm);
  ParseUserRights("", "");
  g_L2PermSh = g_L2PermSz = 0;
}

TEST(NoticeThread, FetchesTheUrgentNoticeAndTheVersion) {
  namespace fs = std::filesystem;
  ManualDispatcher ui;
  SetUiDispatcher(&ui);
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path home = fs::temp_directory_path() / ("kv_notice_" + std::to_string(::getpid()));
  fs::create_directories(home);
  g_HomePath = home.string() + "/";
  SimOptions o;
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  {
    // The simulator is started first because its port goes into this file. The enclosing block
    // closes the stream, so the text is on disk before the thread reads it.
    std::ofstream cfg(home / "connect.cfg");
    cfg << "[HQHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=sim\r\nIPAddress01=127.0.0.1\r\nPort01="
        << sim.Port() << "\r\n";
  }
  // Keeps the messages in order of arrival. It needs no lock, as they are delivered by the pump on
  // the test's own thread after the join.
  struct Posted : public CMsgTarget {
    LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
      got.push_back({m, wp});
      return 0;
    }
    std::vector<std::pair<UINT, WPARAM>> got;
  } posted;
  notice_request req;
  req.autoUpdate = 1;
  req.productId = "kivw";
  CNoticeThread t;
  ASSERT_TRUE(t.Start(posted.GetSafeHwnd(), req));
  t.Join();
  ui.Pump();
  ASSERT_EQ(2u, posted.got.size());
  EXPECT_EQ((UINT)UM_NOTICE_READY, posted.got[0].first);
  EXPECT_EQ(2u, posted.got[0].second);
  EXPECT_EQ((UINT)UM_SAVE_LAST_TIME, posted.got[1].first);
  // The file must be exactly one record long, since it is read back below straight into the
  // structure.
  const auto size = fs::file_size(home / "tmp" / "bg_urgent.dat");
  EXPECT_EQ(sizeof(urgent_notice), size);
  std::ifstream f(home / "tmp" / "bg_urgent.dat", std::ios::binary);
  urgent_notice rec;
  f.read(reinterpret_cast<char*>(&rec), sizeof rec);
  // The title is stored with two bytes per character, unlike the UTF-8 text in the comment, so the
  // expected value is spelled out byte by byte.
  EXPECT_EQ(std::string("\xD6\xF7\xD5\xBE\xCD\xA8\xB8\xE6"), std::string(rec.title));   // 主站通告
  EXPECT_EQ(1, sim.RequestCount(10));
  EXPECT_EQ(1, sim.RequestCount(4059));
  // No host: the thread ends at once and posts nothing.
  sim.Stop();
  // The temporary stream truncates the old file and closes at the end of the statement, so the
  // empty host list is in place before the call below.
  std::ofstream(home / "connect.cfg") << "[HQHOST]\r\nHostNum=0\r\n";
  posted.got.clear();
  // Called directly on the test's thread, so there is nothing to join, and `posted` must still be
  // empty after the pump.
  EXPECT_EQ(0, BackgroundNoticeThread(posted.GetSafeHwnd(), req));
  ui.Pump();
  EXPECT_TRUE(posted.got.empty());
  g_HomePath.clear();
  fs::remove_all(home);
  SetUiDispatcher(nullptr);
}

}  // namespace
