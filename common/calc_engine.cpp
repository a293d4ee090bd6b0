// The formula-engine object and its set-up.
#include "common/calc_engine.h"

#include <functional>
#include <string>
#include <vector>
#include "common/globals.h"

// Owns the engine pointer, the count of runs holding it and the jobs that wait for that count to
// reach zero. The data callback is remembered apart from the engine, so it can be set before or
// after CreateCalcEngine.
CalcInterface* g_CalcInterface = nullptr;
int g_CalcBusy = 0;

namespace {
std::vector<std::function<void()>>& IdleJobs() {
  static std::vector<std::function<void()>> jobs;
  return jobs;
}
}  // namespace

CCalcBusyGuard::CCalcBusyGuard() { ++g_CalcBusy; }
CCalcBusyGuard::~CCalcBusyGuard() { Release(); }
void CCalcBusyGuard::Release() {
  // Makes an early Release followed by the destructor give back one count, not two.
  if (!m_held) return;
  m_held = false;
  if (g_CalcBusy > 0) --g_CalcBusy;
  if (g_CalcBusy == 0 && !IdleJobs().empty()) {
    std::vector<std::function<void()>> jobs;
    // The list is emptied before the first job runs, so a job that takes and releases a guard
    // cannot run the waiting jobs twice or change the vector being walked.
    jobs.swap(IdleJobs());
    for (auto& job : jobs)
      if (job) job();
  }
}

void RunWhenCalcIdle(std::function<void()> job) {
  if (!job) return;
  if (g_CalcBusy <= 0) {
    job();
    return;
  }
  IdleJobs().push_back(std::move(job));
}

namespace {
CalcDataIOFunc g_dataIO = &NoCalcData;
}  // namespace

std::int32_t NoCalcData(char*, std::int16_t, std::int16_t, void*, std::int16_t, tag_NTime, tag_NTime, std::uint8_t,
                        std::uintptr_t) {
  return 0;
}

void SetCalcDataIO(CalcDataIOFunc func) {
  g_dataIO = func ? func : &NoCalcData;
  if (g_CalcInterface) g_CalcInterface->RegisterDataIO(g_dataIO);
}

int CreateCalcEngine() {
  if (g_CalcInterface) return 1;
  g_CalcInterface = new CalcInterface();
  g_CalcInterface->SetSysLimited(0, 0, g_ListDate, 0, nullptr, nullptr);
  const std::string ini = g_HomePath + "Kivw.ini";
  if (!g_CalcInterface->Init(g_HomePath.c_str(), g_PrivatePath.c_str(), ini.c_str(), "")) return 0;
  g_CalcInterface->RegisterDataIO(g_dataIO);
  return 1;
}

void DeleteCalcEngine() {
  // Saved here, before the engine goes, not left to its destructor.
  if (g_CalcInterface) g_CalcInterface->SaveIfChanged();
  delete g_CalcInterface;
  g_CalcInterface = nullptr;
}
