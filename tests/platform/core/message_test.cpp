// Handle registry, send/post across threads, registered messages and timers
// over the manual dispatcher and the built-in immediate one.
#include "platform/core/message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One delivered message as WindowProc saw it. The thread id lets a test prove on which thread the
// delivery ran, not just that it happened.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::thread::id thread;
};

// Keeps its log outside the target so that a test can look after the target died.
using Log = std::shared_ptr<std::vector<Received>>;

class Target : public CMsgTarget {
public:
  // By default each target gets a log of its own. A test that destroys its target passes in a log
  // and keeps a second reference to it.
  explicit Target(Log log = std::make_shared<std::vector<Received>>()) : m_log(std::move(log)) {}
  // The answer depends on wParam, so a test can tell whose reply it got: wParam 7 gives 71. Even
  // wParam 0 gives 1, which keeps a handled message apart from the 0 that a dropped send returns.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    m_log->push_back({message, wParam, lParam, std::this_thread::get_id()});
    if (onMessage) onMessage(message);
    LRESULT r = (LRESULT)wParam * 10 + 1;
    // The result is already in a local, because no member may be touched once the object is gone.
    if (deleteSelf) delete this;
    return r;
  }
  // Set this only on a target made with new that nobody else owns, otherwise it would be destroyed
  // twice.
  bool deleteSelf = false;
  const Log& log() const { return m_log; }
  std::function<void(UINT)> onMessage;

private:
  Log m_log;
};

// Tells the test when work has been queued, without running it.
class WatchedDispatcher : public ManualDispatcher {
public:
  // The work is queued before the count goes up, so a test woken by WaitQueued finds something for
  // Pump to run. Calls may come from any thread, hence the lock around the count.
  void RunAsync(std::function<void()> fn) override {
    ManualDispatcher::RunAsync(std::move(fn));
    std::lock_guard<std::mutex> lk(m);
    ++queued;
    cv.notify_all();
  }
  // The count only grows and Pump does not lower it, so n means items queued since the dispatcher
  // was made. Work queued before the wait began satisfies the condition too, so no wake-up is
  // missed.
  void WaitQueued(int n) {
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return queued >= n; });
  }
  std::mutex m;
  std::condition_variable cv;
  int queued = 0;
};

class MessageTest : public ::testing::Test {
protected:
  void SetUp() override { SetUiDispatcher(&disp); }
  // Uninstalls the dispatcher while disp still exists; the fixture destroys it only after
  // TearDown.
  void TearDown() override { SetUiDispatcher(nullptr); }
  WatchedDispatcher disp;
};

TEST_F(MessageTest, HandlesAreUniqueAndLookUp) {
  Target a, b;
  EXPECT_NE(a.GetSafeHwnd(), nullptr);
  EXPECT_NE(a.GetSafeHwnd(), b.GetSafeHwnd());
  EXPECT_EQ(FromHandle(a.GetSafeHwnd()), &a);
  EXPECT_TRUE(IsWindow(b.GetSafeHwnd()));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(FromHandle(nullptr), nullptr);
}

TEST_F(MessageTest, SendFromUiThreadCallsAtOnce) {
  Target t;
  // No Pump is called here, so a send that was queued would never be answered. The result is 4 *
  // 10 + 1 = 41.
  EXPECT_EQ(SendMessage(t.GetSafeHwnd(), WM_USER + 1, 4, 9), 41);
  ASSERT_EQ(t.log()->size(), 1u);
  EXPECT_EQ((*t.log())[0].message, WM_USER + 1u);
  EXPECT_EQ((*t.log())[0].lParam, 9);
}

TEST_F(MessageTest, WorkerSendReturnsOnlyAfterUiThreadHandledIt) {
  Target t;
  std::atomic<bool> handled{false};
  t.onMessage = [&](UINT) { handled = true; };
  HWND h = t.GetSafeHwnd();
  LRESULT result = -1;
  bool handledWhenReturned = false;
  // The test thread plays the UI thread, and the worker stays blocked inside SendMessage until the
  // pump below. The handled flag is copied right after the return, which shows that the handler
  // ran first.
  std::thread worker([&] {
    result = SendMessage(h, WM_USER, 7, 0);
    handledWhenReturned = handled.load();
  });
  disp.WaitQueued(1);
  EXPECT_TRUE(t.log()->empty());   // nothing runs until the UI thread pumps
  EXPECT_EQ(disp.Pump(), 1);
  // Joining comes after the pump, since the worker cannot finish before it. It also makes the
  // plain variables result and handledWhenReturned readable here without a lock.
  worker.join();
  EXPECT_EQ(result, 71);
  EXPECT_TRUE(handledWhenReturned);
  ASSERT_EQ(t.log()->size(), 1u);
  EXPECT_EQ((*t.log())[0].thread, std::this_thread::get_id());
}

TEST_F(MessageTest, PostsKeepTheirOrderAndSendsQueueBehindThem) {
  Target t;
  HWND h = t.GetSafeHwnd();
  // Each wParam carries its place in the sequence, 0 to 49 for the posts and 50 for the send, so
  // the log index must equal wParam if the order was kept.
  std::thread worker([&] {
    for (WPARAM i = 0; i < 50; ++i) EXPECT_TRUE(PostMessage(h, WM_USER, i, 0));
    SendMessage(h, WM_USER + 1, 50, 0);
  });
  // The worker may still be posting while this loop runs, so one call can return fewer than 51
  // items; the loop adds them up until the send has run as well.
  int ran = 0;
  while (ran < 51) ran += disp.PumpFor(1000);
  worker.join();
  ASSERT_EQ(t.log()->size(), 51u);
  for (WPARAM i = 0; i <= 50; ++i) EXPECT_EQ((*t.log())[i].wParam, i);
  EXPECT_EQ((*t.log())[50].message, WM_USER + 1u);
}

TEST_F(MessageTest, DeadHandleDropsMessages) {
  auto log = std::make_shared<std::vector<Received>>();
  auto t = std::make_unique<Target>(log);
  HWND h = t->GetSafeHwnd();
  // A true result says only that the message was accepted, not that it will be delivered: this one
  // is dropped once the target is gone.
  EXPECT_TRUE(PostMessage(h, WM_USER, 1, 0));   // queued while alive
  t.reset();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FromHandle(h), nullptr);
  EXPECT_EQ(SendMessage(h, WM_USER, 2, 0), 0);
  EXPECT_FALSE(PostMessage(h, WM_USER, 3, 0));
  disp.Pump();                                   // delivery finds the handle dead
  EXPECT_TRUE(log->empty());
  LRESULT fromWorker = -1;
  // Nobody pumps during this join, so a send to a dead handle has to answer 0 from the worker
  // itself instead of waiting for the UI thread.
  std::thread([&] { fromWorker = SendMessage(h, WM_USER, 4, 0); }).join();
  EXPECT_EQ(fromWorker, 0);
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(MessageTest, BlockedSenderIsReleasedWhenTargetDies) {
  auto log = std::make_shared<std::vector<Received>>();
  auto t = std::make_unique<Target>(log);
  HWND h = t->GetSafeHwnd();
  LRESULT result = -1;
  // The worker uses only the handle, never the target pointer, so destroying the target under it
  // is allowed.
  std::thread worker([&] { result = SendMessage(h, WM_USER, 5, 0); });
  disp.WaitQueued(1);
  t.reset();        // the UI thread destroys the window while the worker waits
  worker.join();    // would hang if the worker were not released
  EXPECT_EQ(result, 0);
  // Runs whatever the abandoned send may have left in the queue; it must not reach the destroyed
  // target.
  disp.Pump();
  EXPECT_TRUE(log->empty());
}

TEST_F(MessageTest, TargetDestroyedInsideAWorkersSendStillAnswers) {
  auto log = std::make_shared<std::vector<Received>>();
  // A raw pointer, because the target deletes itself inside WindowProc and an owner would delete
  // it again.
  auto* t = new Target(log);
  t->deleteSelf = true;
  HWND h = t->GetSafeHwnd();
  LRESULT result = -1;
  std::thread worker([&] { result = SendMessage(h, WM_CLOSE, 3, 0); });
  disp.WaitQueued(1);
  disp.Pump();
  worker.join();
  // 3 * 10 + 1 = 31: the handler did run, so its answer must get back to the worker although the
  // target died in the same call. A send whose target dies before delivery gets 0 instead.
  EXPECT_EQ(result, 31);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(MessageTest, BlockedSenderIsReleasedWhenDispatcherGoesAway) {
  Target t;
  HWND h = t.GetSafeHwnd();
  LRESULT result = -1;
  {
    // Replaces the fixture's dispatcher for this block, so that it can be destroyed while a send
    // is still waiting in it.
    auto other = std::make_unique<WatchedDispatcher>();
    SetUiDispatcher(other.get());
    std::thread worker([&] { result = SendMessage(h, WM_USER, 5, 0); });
    other->WaitQueued(1);
    other.reset();   // uninstalls itself and drops the queued send
    worker.join();
  }
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(t.log()->empty());
  // The built-in dispatcher has no timers and answers 0, which is how the test recognises it.
  EXPECT_EQ(GetUiDispatcher()->StartTimer(10, [] {}), 0u);   // back to the built-in one
}

TEST_F(MessageTest, RunSyncFromWorkerWaitsForPump) {
  std::atomic<bool> ran{false};
  bool ranWhenReturned = false;
  std::thread worker([&] {
    disp.RunSync([&] { ran = true; });
    ranWhenReturned = ran.load();
  });
  disp.WaitQueued(1);
  disp.Pump();
  worker.join();
  EXPECT_TRUE(ranWhenReturned);
  // No pump follows, so a queued call would leave ran at true, or block for good.
  disp.RunSync([&] { ran = false; });   // on the UI thread it runs at once
  EXPECT_FALSE(ran);
}

TEST(RegisterWindowMessageTest, SameNumberForSameNameIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Stock", "STOCK", true},
      {"Kiv_Refresh_AllHQ", "kiv_refresh_allhq", true},
      {"_CLOSECLIENT", "_closeClient", true},
      {"SendMineMessage", "SendCjzxMessage", false},
      {"Stock", "Stock ", false},
  };
  for (const Case& c : cases) {
    // Results must lie in 0xC000 to 0xFFFF, the range Win32 keeps for registered messages. That
    // leaves 0 free to report a name that was refused. Case is ignored, but a trailing blank still
    // makes a different name.
    UINT a = RegisterWindowMessage(c.a), b = RegisterWindowMessage(c.b);
    EXPECT_GE(a, 0xC000u) << c.a;
    EXPECT_LE(a, 0xFFFFu) << c.a;
    EXPECT_EQ(a == b, c.same) << c.a << " / " << c.b;
  }
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(MessageTest, TimersFireWithTheirIdAndCanBeRestartedAndKilled) {
  Target t;
  HWND h = t.GetSafeHwnd();
  EXPECT_EQ(SetTimer(h, 7, 100), 7u);
  EXPECT_EQ(SetTimer(h, 8, 100), 8u);
  EXPECT_EQ(SetTimer(h, 7, 50), 7u);   // restart: still one timer 7
  disp.FireTimers();
  ASSERT_EQ(t.log()->size(), 2u);
  // Sorted first, because the test does not rely on which of the two timers fires first.
  std::vector<WPARAM> ids{(*t.log())[0].wParam, (*t.log())[1].wParam};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<WPARAM>{7, 8}));
  for (auto& r : *t.log()) EXPECT_EQ(r.message, (UINT)WM_TIMER);
  EXPECT_TRUE(KillTimer(h, 7));
  // The first kill removed the timer, so the second finds nothing. The restart above therefore
  // left no hidden second timer 7.
  EXPECT_FALSE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 99));
  t.log()->clear();
  disp.FireTimers();
  ASSERT_EQ(t.log()->size(), 1u);
  EXPECT_EQ((*t.log())[0].wParam, 8u);
}

TEST_F(MessageTest, TimerKilledFromItsOwnTickStopsAtOnce) {
  Target t;
  HWND h = t.GetSafeHwnd();
  // The tick is logged before this callback runs, so the killing tick itself counts as the one
  // entry expected after two rounds.
  t.onMessage = [h](UINT m) {
    if (m == WM_TIMER) KillTimer(h, 1);
  };
  SetTimer(h, 1, 10);
  disp.FireTimers();
  disp.FireTimers();
  EXPECT_EQ(t.log()->size(), 1u);
}

TEST_F(MessageTest, TimersDieWithTheirWindow) {
  auto log = std::make_shared<std::vector<Received>>();
  auto dying = std::make_unique<Target>(log);
  HWND h = dying->GetSafeHwnd();
  EXPECT_EQ(SetTimer(h, 3, 10), 3u);
  dying.reset();
  disp.FireTimers();
  EXPECT_TRUE(log->empty());
  EXPECT_FALSE(KillTimer(h, 3));
  // A live window would return the id 3; 0 means that no timer was started.
  EXPECT_EQ(SetTimer(h, 3, 10), 0u);   // dead handle
}

TEST(ImmediateDispatcherTest, RunsAtOnceAndHasNoTimers) {
  // This test has no fixture, so it selects the built-in dispatcher itself.
  SetUiDispatcher(nullptr);
  Target t;
  EXPECT_TRUE(PostMessage(t.GetSafeHwnd(), WM_USER, 2, 0));
  EXPECT_EQ(t.log()->size(), 1u);   // delivered during the post
  LRESULT r = -1;
  // Nobody pumps while the test thread sits in join, so the send must complete without help from
  // it. The answer is 3 * 10 + 1 = 31.
  std::thread([&] { r = SendMessage(t.GetSafeHwnd(), WM_USER, 3, 0); }).join();
  EXPECT_EQ(r, 31);
  EXPECT_EQ(SetTimer(t.GetSafeHwnd(), 1, 100), 0u);
}

}  // namespace
