// The one formula-engine object of the terminal, g_CalcInterface, and its
// set-up. The engine computes indicators, screening formulas and trading
// systems; it pulls market data through the data callback registered here.
// UI thread only.
#pragma once
#include <functional>
#include "libs/zeltar/calc_interface.h"

// Null before CreateCalcEngine; the application deletes it at exit.
extern CalcInterface* g_CalcInterface;

// Creates g_CalcInterface once (later calls return 1 and change nothing):
// the host limits with g_ListDate as "today", the built-in and user formulas
// from g_HomePath / g_PrivatePath with g_HomePath + "Kivw.ini", then the data
// callback. 1 on success; 0 when the engine's Init fails (the object then
// stays, without a data callback).
int CreateCalcEngine();
// Deletes g_CalcInterface (the engine stores a changed formula library) and
// sets it to null.
void DeleteCalcEngine();

// The number of long formula computations (reports, screening runs, tests,
// the signal engine) that hold the engine right now; 0 when none. Such a run
// pumps the message queue between its steps, so anything else that would
// load input into the engine or compute with it (the alert pass of the watch
// list) must wait while this is above 0. Never written directly: hold a
// CCalcBusyGuard for the span of the run.
extern int g_CalcBusy;
// Counts one user of g_CalcBusy for its own life and takes back only its own
// count, so nested and overlapping runs leave the flag set until the last one
// ends. Release() ends the hold early (once). UI thread only.
class CCalcBusyGuard {
public:
  CCalcBusyGuard();
  ~CCalcBusyGuard();
  CCalcBusyGuard(const CCalcBusyGuard&) = delete;
  CCalcBusyGuard& operator=(const CCalcBusyGuard&) = delete;
  void Release();

private:
  bool m_held = true;
};

// Runs job now when no long computation holds the engine, else as soon as
// the last one ends (a change of the securities table, which the
// computations' workers read, waits so). UI thread only.
void RunWhenCalcIdle(std::function<void()> job);

// The data callback registered by CreateCalcEngine until the formula bridge
// installs its own with SetCalcDataIO: it answers every request with no data
// (0 bars, also for the size query).
std::int32_t NoCalcData(char* code, std::int16_t market, std::int16_t dataType, void* buffer, std::int16_t count,
                        tag_NTime from, tag_NTime to, std::uint8_t adjust, std::uintptr_t extra);
// The callback CreateCalcEngine registers (null restores NoCalcData). Also
// registers it at once with an engine that exists.
void SetCalcDataIO(CalcDataIOFunc func);
