// The Qt dispatcher: worker sends, post order and timers on a real event loop.
#include "platform/gui/ui_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Checks message delivery across threads and timers while a Qt event loop runs on the test's own
// thread. Target logs each message with the thread that handled it, and RunUntil turns the loop
// until a condition holds or its time is up. Sends and RunSync block the worker until the UI
// thread has served them, so those tests run the loop before they join the worker. The log sits
// behind a shared pointer so that it can outlive its window.
struct Got {
  UINT message;
  WPARAM wParam;
  bool onUiThread;
};
using Log = std::shared_ptr<std::vector<Got>>;

class Target : public CMsgTarget {
public:
  explicit Target(Log log = std::make_shared<std::vector<Got>>()) : log(std::move(log)) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    log->push_back({message, wParam, QThread::currentThread() == qApp->thread()});
    if (onMessage) onMessage(message, wParam);
    // The answer depends on wParam, so a sender can tell that its own message was handled: 5 gives
    // 105.
    return (LRESULT)wParam + 100;
  }
  Log log;
  std::function<void(UINT, WPARAM)> onMessage;
};

// Runs the event loop until done() is true or two seconds passed.
template <class Pred>
bool RunUntil(Pred done) {
  QEventLoop loop;
  QTimer bound;
  // The time limit keeps a message that never comes from hanging the test run.
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  bound.start(2000);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  // The loop is entered only if the condition does not hold yet; testing it again at the end tells
  // success from a timeout.
  if (!done()) loop.exec();
  return done();
}

class QtDispatcherTest : public ::testing::Test {
protected:
  void SetUp() override { disp = InstallQtDispatcher(); }
  CQtDispatcher* disp = nullptr;
};

TEST_F(QtDispatcherTest, InstallsOnce) {
  EXPECT_EQ(GetUiDispatcher(), disp);
  EXPECT_EQ(InstallQtDispatcher(), disp);
  EXPECT_TRUE(disp->IsUiThread());
}

TEST_F(QtDispatcherTest, WorkerSendReturnsAfterUiThreadHandledIt) {
  Target t;
  HWND h = t.GetSafeHwnd();
  std::atomic<bool> returned{false};
  LRESULT result = 0;
  size_t seenWhenReturned = 0;
  std::thread worker([&] {
    result = SendMessage(h, WM_USER, 5, 0);
    seenWhenReturned = t.log->size();
    // Set last, so that once the main thread sees it, the result and the log size are already
    // written.
    returned = true;
  });
  EXPECT_TRUE(RunUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(result, 105);
  EXPECT_EQ(seenWhenReturned, 1u);
  ASSERT_EQ(t.log->size(), 1u);
  EXPECT_TRUE((*t.log)[0].onUiThread);
}

TEST_F(QtDispatcherTest, PostsFromWorkerKeepOrder) {
  Target t;
  HWND h = t.GetSafeHwnd();
  std::thread worker([&] {
    for (WPARAM i = 0; i < 100; ++i) PostMessage(h, WM_USER, i, 0);
  });
  // Posting does not wait for the handler, so the worker can be joined before the loop runs; the
  // messages are handled in RunUntil.
  worker.join();
  EXPECT_TRUE(RunUntil([&] { return t.log->size() == 100; }));
  for (WPARAM i = 0; i < t.log->size(); ++i) EXPECT_EQ((*t.log)[i].wParam, i);
}

TEST_F(QtDispatcherTest, RunSyncFromWorkerRunsOnUiThread) {
  std::atomic<bool> done{false};
  bool onUi = false;
  std::thread worker([&] {
    disp->RunSync([&] { onUi = disp->IsUiThread(); });
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(onUi);
}

TEST_F(QtDispatcherTest, TimerFiresWithItsId) {
  Target t;
  HWND h = t.GetSafeHwnd();
  t.onMessage = [h](UINT m, WPARAM id) {
    // Killing the timer inside its first tick makes the KillTimer at the end find nothing.
    if (m == WM_TIMER) KillTimer(h, id);
  };
  EXPECT_EQ(SetTimer(h, 42, 10), 42u);
  EXPECT_TRUE(RunUntil([&] { return !t.log->empty(); }));
  ASSERT_FALSE(t.log->empty());
  EXPECT_EQ((*t.log)[0].message, (UINT)WM_TIMER);
  EXPECT_EQ((*t.log)[0].wParam, 42u);
  EXPECT_FALSE(KillTimer(h, 42));   // killed in its own tick
}

TEST_F(QtDispatcherTest, TimersDieWithTheirWindow) {
  auto deadLog = std::make_shared<std::vector<Got>>();
  auto dying = std::make_unique<Target>(deadLog);
  Target living;
  EXPECT_EQ(SetTimer(dying->GetSafeHwnd(), 1, 10), 1u);
  EXPECT_EQ(SetTimer(living.GetSafeHwnd(), 2, 10), 2u);
  dying.reset();
  // Both timers have a 10 ms period, so three ticks of the living one leave the dead one ample
  // time to show up in its log.
  EXPECT_TRUE(RunUntil([&] { return living.log->size() >= 3; }));
  EXPECT_TRUE(deadLog->empty());
  KillTimer(living.GetSafeHwnd(), 2);
}

}  // namespace
