// Numbered messages: the handle registry, send and post across threads,
// registered message numbers, window timers and the manual dispatcher.
//
// Lifetime rules: a target registers its handle in its constructor and drops
// it in its destructor, which runs on the user-interface thread (or on any
// thread while no message for it is in flight). Dropping the handle also
// releases every worker still waiting in SendMessage for it and stops its
// timers, so a window can be destroyed while a receive thread is blocked on
// it and that thread can then be joined.
#include "platform/core/message.h"
#include "platform/core/message_depth.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Runs everything at once on the calling thread; no timers.
class ImmediateDispatcher : public IUiDispatcher {
public:
  bool IsUiThread() const override { return true; }
  void RunSync(std::function<void()> fn) override { if (fn) fn(); }
  void RunAsync(std::function<void()> fn) override { if (fn) fn(); }
  std::uintptr_t StartTimer(unsigned, std::function<void()>) override { return 0; }
  void StopTimer(std::uintptr_t) override {}
};

ImmediateDispatcher g_immediate;
std::atomic<IUiDispatcher*> g_dispatcher{&g_immediate};

// A worker's pending SendMessage. Finished exactly once: by the UI thread
// after the target handled it, by the target's destructor, or when the
// queued work is thrown away unrun.
struct SendState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool running = false;   // the UI thread is inside WindowProc for it
  LRESULT result = 0;

  void Finish(LRESULT r) {
    {
      std::lock_guard<std::mutex> lk(m);
      if (done) return;
      done = true;
      result = r;
    }
    cv.notify_all();
  }
  // Marks the send as being handled; false when it was already finished.
  bool Begin() {
    std::lock_guard<std::mutex> lk(m);
    if (done) return false;
    running = true;
    return true;
  }
  // Finishes it unless the UI thread is handling it right now (then the
  // handler finishes it itself when WindowProc returns).
  void Cancel() {
    {
      std::lock_guard<std::mutex> lk(m);
      if (done || running) return;
      done = true;
      result = 0;
    }
    cv.notify_all();
  }
  LRESULT Wait() {
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [this] { return done; });
    return result;
  }
};

// Travels inside the queued work; releases the waiter if the work dies unrun.
struct SendTicket {
  std::shared_ptr<SendState> state;
  explicit SendTicket(std::shared_ptr<SendState> s) : state(std::move(s)) {}
  ~SendTicket() { state->Finish(0); }
  SendTicket(const SendTicket&) = delete;
  SendTicket& operator=(const SendTicket&) = delete;
};

struct TimerEntry {
  std::uintptr_t cookie = 0;
  IUiDispatcher* dispatcher = nullptr;
  std::uint64_t serial = 0;   // tells a restarted timer from the one it replaced
};

struct Registry {
  std::mutex m;
  std::unordered_map<HWND, CMsgTarget*> targets;
  std::uintptr_t nextHandle = 0x10000;
  std::unordered_multimap<HWND, std::shared_ptr<SendState>> pendingSends;
  std::map<std::pair<HWND, std::uintptr_t>, TimerEntry> timers;
  std::uint64_t nextTimerSerial = 1;
  std::unordered_map<std::string, UINT> registered;
  UINT nextRegistered = 0xC000;
};

Registry& Reg() {
  static Registry* r = new Registry;   // never destroyed: targets may outlive static destruction order
  return *r;
}

CMsgTarget* Lookup(HWND h) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.m);
  auto it = r.targets.find(h);
  return it == r.targets.end() ? nullptr : it->second;
}

// The messages each target is handling now, by handle (UI thread only).
std::unordered_map<HWND, int>& Handling() {
  static auto* m = new std::unordered_map<HWND, int>;
  return *m;
}

LRESULT Deliver(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  CMsgTarget* t = Lookup(h);
  if (!t) return 0;
  ++Handling()[h];
  const LRESULT r = t->WindowProc(message, wParam, lParam);
  // By handle, never by the target: the handler may have destroyed it (a
  // handle is never given out again).
  if (auto it = Handling().find(h); it != Handling().end() && --it->second <= 0) Handling().erase(it);
  return r;
}

void RemovePending(HWND h, const std::shared_ptr<SendState>& st) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.m);
  auto range = r.pendingSends.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == st) {
      r.pendingSends.erase(it);
      return;
    }
  }
}

// Stops timers outside the registry lock: a dispatcher may need the UI thread for it.
void StopTimers(const std::vector<TimerEntry>& list) {
  for (const TimerEntry& e : list)
    if (e.dispatcher) e.dispatcher->StopTimer(e.cookie);
}

}  // namespace

CMsgTarget::CMsgTarget() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.m);
  m_hWnd = reinterpret_cast<HWND>(r.nextHandle);
  r.nextHandle += 4;   // handles are never reused within a run
  r.targets.emplace(m_hWnd, this);
}

CMsgTarget::~CMsgTarget() {
  Registry& r = Reg();
  std::vector<std::shared_ptr<SendState>> waiting;
  std::vector<TimerEntry> timers;
  {
    std::lock_guard<std::mutex> lk(r.m);
    r.targets.erase(m_hWnd);
    auto range = r.pendingSends.equal_range(m_hWnd);
    for (auto it = range.first; it != range.second; ++it) waiting.push_back(it->second);
    for (auto it = r.timers.begin(); it != r.timers.end();) {
      if (it->first.first == m_hWnd) {
        timers.push_back(it->second);
        it = r.timers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& st : waiting) st->Cancel();
  StopTimers(timers);
}

void SetUiDispatcher(IUiDispatcher* d) {
  IUiDispatcher* next = d ? d : &g_immediate;
  IUiDispatcher* old = g_dispatcher.exchange(next);
  if (old == next) return;
  // Timers run on the dispatcher that started them; they do not move over.
  Registry& r = Reg();
  std::vector<TimerEntry> timers;
  {
    std::lock_guard<std::mutex> lk(r.m);
    for (auto it = r.timers.begin(); it != r.timers.end();) {
      if (it->second.dispatcher == old) {
        timers.push_back(it->second);
        it = r.timers.erase(it);
      } else {
        ++it;
      }
    }
  }
  StopTimers(timers);
}

IUiDispatcher* GetUiDispatcher() { return g_dispatcher.load(); }

CMsgTarget* FromHandle(HWND h) { return h ? Lookup(h) : nullptr; }

BOOL IsWindow(HWND h) { return FromHandle(h) != nullptr ? TRUE : FALSE; }

LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!h) return 0;
  IUiDispatcher* d = GetUiDispatcher();
  if (d->IsUiThread()) return Deliver(h, message, wParam, lParam);

  // From a worker: queue the call behind earlier posts and wait for it. The
  // wait ends when the UI thread handled it, when the target dies, or when
  // the queued work is discarded (dispatcher gone).
  auto st = std::make_shared<SendState>();
  {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lk(r.m);
    if (!r.targets.count(h)) return 0;
    r.pendingSends.emplace(h, st);
  }
  auto ticket = std::make_shared<SendTicket>(st);
  d->RunAsync([ticket, h, message, wParam, lParam] {
    SendState& s = *ticket->state;
    CMsgTarget* t = Lookup(h);
    if (!t || !s.Begin()) return;   // the ticket's destructor finishes with 0
    s.Finish(t->WindowProc(message, wParam, lParam));
  });
  ticket.reset();
  LRESULT res = st->Wait();
  RemovePending(h, st);
  return res;
}

BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!h || !Lookup(h)) return FALSE;
  GetUiDispatcher()->RunAsync([h, message, wParam, lParam] { Deliver(h, message, wParam, lParam); });
  return TRUE;
}

UINT RegisterWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  Registry& r = Reg();
  std::lock_guard<std::mutex> lk(r.m);
  auto it = r.registered.find(key);
  if (it != r.registered.end()) return it->second;
  if (r.nextRegistered > 0xFFFF) return 0;
  UINT id = r.nextRegistered++;
  r.registered.emplace(std::move(key), id);
  return id;
}

std::uintptr_t SetTimer(HWND h, std::uintptr_t id, UINT elapseMs) {
  if (!h || !Lookup(h)) return 0;
  IUiDispatcher* d = GetUiDispatcher();
  Registry& r = Reg();
  std::uint64_t serial;
  {
    std::lock_guard<std::mutex> lk(r.m);
    serial = r.nextTimerSerial++;
  }
  auto key = std::make_pair(h, id);
  // The callback checks that its entry is still the live one, so a tick
  // already queued for a killed or restarted timer is ignored.
  std::uintptr_t cookie = d->StartTimer(std::max<UINT>(elapseMs, 10), [key, serial] {
    {
      Registry& reg = Reg();
      std::lock_guard<std::mutex> lk(reg.m);
      auto it = reg.timers.find(key);
      if (it == reg.timers.end() || it->second.serial != serial) return;
    }
    Deliver(key.first, WM_TIMER, key.second, 0);
  });
  if (!cookie) return 0;
  std::vector<TimerEntry> old;
  bool alive;
  {
    std::lock_guard<std::mutex> lk(r.m);
    alive = r.targets.count(h) != 0;
    auto it = r.timers.find(key);
    if (it != r.timers.end()) {
      old.push_back(it->second);
      r.timers.erase(it);
    }
    if (alive) r.timers.emplace(key, TimerEntry{cookie, d, serial});
  }
  StopTimers(old);
  if (!alive) {
    d->StopTimer(cookie);
    return 0;
  }
  return id;
}

BOOL KillTimer(HWND h, std::uintptr_t id) {
  Registry& r = Reg();
  std::vector<TimerEntry> old;
  {
    std::lock_guard<std::mutex> lk(r.m);
    auto it = r.timers.find(std::make_pair(h, id));
    if (it == r.timers.end()) return FALSE;
    old.push_back(it->second);
    r.timers.erase(it);
  }
  StopTimers(old);
  return TRUE;
}

// ---------------------------------------------------------------------------
// ManualDispatcher

namespace {
// Releases a RunSync waiter when the queued work has run, or is dropped unrun.
struct SyncDone {
  std::mutex* m;
  std::condition_variable* cv;
  bool* done;
  SyncDone(std::mutex* m_, std::condition_variable* cv_, bool* done_) : m(m_), cv(cv_), done(done_) {}
  SyncDone(const SyncDone&) = delete;
  SyncDone& operator=(const SyncDone&) = delete;
  ~SyncDone() {
    {
      std::lock_guard<std::mutex> lk(*m);
      *done = true;
    }
    cv->notify_all();
  }
};
}  // namespace

struct ManualDispatcher::Impl {
  std::thread::id uiThread;
  std::mutex m;
  std::condition_variable cv;   // work arrived
  std::deque<std::function<void()>> queue;
  std::map<std::uintptr_t, std::shared_ptr<std::function<void()>>> timers;
  std::uintptr_t nextCookie = 1;
};

ManualDispatcher::ManualDispatcher() : m_impl(new Impl) { m_impl->uiThread = std::this_thread::get_id(); }

ManualDispatcher::~ManualDispatcher() {
  if (GetUiDispatcher() == this) SetUiDispatcher(nullptr);
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lk(m_impl->m);
    dropped.swap(m_impl->queue);
  }
  dropped.clear();   // releases waiting senders with 0
  delete m_impl;
}

bool ManualDispatcher::IsUiThread() const { return std::this_thread::get_id() == m_impl->uiThread; }

void ManualDispatcher::RunSync(std::function<void()> fn) {
  if (!fn) return;
  if (IsUiThread()) {
    fn();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  {
    auto guard = std::make_shared<SyncDone>(&m, &cv, &done);
    RunAsync([guard, f = std::move(fn)] { f(); });
  }
  std::unique_lock<std::mutex> lk(m);
  cv.wait(lk, [&] { return done; });
}

void ManualDispatcher::RunAsync(std::function<void()> fn) {
  if (!fn) return;
  {
    std::lock_guard<std::mutex> lk(m_impl->m);
    m_impl->queue.push_back(std::move(fn));
  }
  m_impl->cv.notify_all();
}

std::uintptr_t ManualDispatcher::StartTimer(unsigned, std::function<void()> cb) {
  if (!cb) return 0;
  std::lock_guard<std::mutex> lk(m_impl->m);
  std::uintptr_t c = m_impl->nextCookie++;
  m_impl->timers.emplace(c, std::make_shared<std::function<void()>>(std::move(cb)));
  return c;
}

void ManualDispatcher::StopTimer(std::uintptr_t cookie) {
  std::shared_ptr<std::function<void()>> victim;   // destroyed outside the lock
  std::lock_guard<std::mutex> lk(m_impl->m);
  auto it = m_impl->timers.find(cookie);
  if (it == m_impl->timers.end()) return;
  victim = std::move(it->second);
  m_impl->timers.erase(it);
}

int ManualDispatcher::Pump() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lk(m_impl->m);
      if (m_impl->queue.empty()) break;
      fn = std::move(m_impl->queue.front());
      m_impl->queue.pop_front();
    }
    fn();
    fn = nullptr;   // let a RunSync waiter go only after the work is done
    ++ran;
  }
  return ran;
}

int ManualDispatcher::PumpFor(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lk(m_impl->m);
    m_impl->cv.wait_for(lk, std::chrono::milliseconds(std::max(0, timeoutMs)),
                        [this] { return !m_impl->queue.empty(); });
  }
  return Pump();
}

void ManualDispatcher::FireTimers() {
  std::vector<std::pair<std::uintptr_t, std::shared_ptr<std::function<void()>>>> list;
  {
    std::lock_guard<std::mutex> lk(m_impl->m);
    list.assign(m_impl->timers.begin(), m_impl->timers.end());
  }
  for (auto& [cookie, cb] : list) {
    bool live;
    {
      std::lock_guard<std::mutex> lk(m_impl->m);
      live = m_impl->timers.count(cookie) != 0;   // an earlier tick may have stopped it
    }
    if (live) (*cb)();
  }
}

bool IsHandlingMessage(HWND h) {
  auto it = Handling().find(h);
  return it != Handling().end() && it->second > 0;
}
