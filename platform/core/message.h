// Numbered messages between the program's objects: window handles, send and
// post from any thread, registered messages by name, and timers by id.
//
// Any object that takes messages derives from CMsgTarget; it receives a
// process-unique HWND at construction and loses it at destruction. Messages
// to a handle that no longer exists are dropped (Send returns 0).
//
// The user-interface thread is whatever thread the installed IUiDispatcher
// runs its work on. platform/gui installs one over the Qt event loop; tests
// without Qt can install ManualDispatcher and pump it themselves.
#pragma once
#include <functional>
#include <string>
#include "platform/core/win_types.h"

struct HWND__;
using HWND = HWND__*;   // opaque, never dereferenced

class CMsgTarget {
public:
  CMsgTarget();
  virtual ~CMsgTarget();
  CMsgTarget(const CMsgTarget&) = delete;
  CMsgTarget& operator=(const CMsgTarget&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }
  // Called on the user-interface thread for every message sent or posted here.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
  HWND m_hWnd;
};

// Runs work on the user-interface thread.
class IUiDispatcher {
public:
  virtual ~IUiDispatcher() = default;
  virtual bool IsUiThread() const = 0;
  // Runs fn on the UI thread and returns after it ran (runs it at once on the UI thread).
  virtual void RunSync(std::function<void()> fn) = 0;
  // Queues fn to run later on the UI thread, in order of queuing.
  virtual void RunAsync(std::function<void()> fn) = 0;
  // Timers: fire cb every periodMs on the UI thread until cancelled. Returns a cookie (>0).
  virtual std::uintptr_t StartTimer(unsigned periodMs, std::function<void()> cb) = 0;
  virtual void StopTimer(std::uintptr_t cookie) = 0;
};

// Installs the dispatcher (not owned). Null restores the built-in one, which
// runs everything at once on the calling thread and has no timers.
void SetUiDispatcher(IUiDispatcher* d);
IUiDispatcher* GetUiDispatcher();

// The target behind a handle, or null. Only meaningful on the UI thread.
CMsgTarget* FromHandle(HWND h);
BOOL IsWindow(HWND h);

// Synchronous: from the UI thread it calls the target at once; from another
// thread it blocks until the UI thread has handled the message. Returns the
// target's result, or 0 when the handle is dead.
LRESULT SendMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// Queued, safe from any thread; messages to one target keep their order.
// Returns FALSE when the handle is dead at the time of posting.
BOOL PostMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

// Same number for the same name (compared without case) within the process,
// in the range 0xC000..0xFFFF. Returns 0 for an empty name.
UINT RegisterWindowMessage(const char* name);

// Timers by id per window, delivered as WM_TIMER (wParam = id) on the UI
// thread. Setting an existing id restarts it; they die with their window.
// Returns the id, or 0 when the dispatcher has no timers or the handle is dead.
std::uintptr_t SetTimer(HWND h, std::uintptr_t id, UINT elapseMs);
BOOL KillTimer(HWND h, std::uintptr_t id);

// A dispatcher for tests and tools without an event loop: RunAsync queues,
// Pump() runs what is queued; RunSync from another thread waits for Pump();
// timers fire only through FireTimers().
class ManualDispatcher : public IUiDispatcher {
public:
  ManualDispatcher();   // the constructing thread is the UI thread
  ~ManualDispatcher() override;
  bool IsUiThread() const override;
  void RunSync(std::function<void()> fn) override;
  void RunAsync(std::function<void()> fn) override;
  std::uintptr_t StartTimer(unsigned periodMs, std::function<void()> cb) override;
  void StopTimer(std::uintptr_t cookie) override;
  // Runs queued work (and blocked sends) until the queue is empty; returns how many ran.
  int Pump();
  // Waits up to timeoutMs for work to arrive, then pumps. Returns how many ran.
  int PumpFor(int timeoutMs);
  // Fires every live timer once.
  void FireTimers();

private:
  struct Impl;
  Impl* m_impl;
};
