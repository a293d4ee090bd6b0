// Host probes and the server speed test: each probe opens a short blocking
// connection of its own (through the proxy and relay of g_ProxySettings),
// sends one small request and notes the server's load, its capacity and the
// time the answer took; SpeedTestHosts probes a whole host list at once and
// returns the best host by rating.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/hq_socket.h"
#include "net/proxy_settings.h"

#include "net/host_list.h"

constexpr int kProbeSlots = 150;
constexpr int kProbeNoDelay = 2147483647;

struct host_probe_result {
  std::int32_t tested = 0;     // 1 once a probe was started (the dialog)
  std::int32_t load = -1;      // first 32-bit value of the answer; -1 until a probe succeeded
  std::int32_t capacity = 0;   // second 32-bit value of the answer
  std::int32_t delay = kProbeNoDelay;   // ms from the end of the connect to the end of the answer
};

// One entry per host position; each probe writes only its own.
extern host_probe_result g_ProbeResults[kProbeSlots];
// The outcome text of the last probe ("处理成功!", "发送数据失败!",
// "接收数据失败!" or the connect's error text). Any thread.
std::string GetProbeText();

// Probes a quote host (ds 0: kind 0x0C, code 21, a 427-byte answer) or an
// extended-market host (ds 1: kind 0x01, code 9301, a 362-byte answer).
// 1 when the host answered as expected (out filled). index 0..149. Blocks
// for at most the connect and answer time-outs; ends early when the probe
// of that position is cancelled (CloseProbeSocket). Any thread.
int ProbeHost(const char* address, int port, host_probe_result* out, int index, int ds);
// The same for a trading centre (kind 0x0E, code 3000, a 12-byte answer).
int ProbeTradeHost(const char* address, int port, host_probe_result* out, int index);
// Cancels the probe of a position: its waits end and it closes its socket.
void CloseProbeSocket(int index);

// One answer read blocking: each wait at most 5 s (Timed: and 10 s in all);
// the body length at buf's start as RecvAnswerFrame, 0 on any shortfall.
int ProbeRecvFrame(SOCKET s, char* buf, int index = -1);
int ProbeRecvFrameTimed(SOCKET s, char* buf, int index = -1);

// The rating of a probed host (smaller is better). A host that reports a
// capacity of 0 or less has no load share and cannot be rated: kProbeUnrated,
// after every rated host and before the hosts that did not answer.
constexpr int kProbeUnrated = 2147483646;
int RateProbe(int load, int capacity, int delay, int weight);

// Probes every host of the list of kind (0 quote, 1 premium, 2 extended
// markets, 3 VIP, 4 protected extended markets; others as 0) in parallel and
// returns the position of the best host, or -1 when none answered. Probe
// threads are stopped cooperatively and joined; one that is still blocked
// (a name look-up) after the bound is left to end on its own. UI thread.
int SpeedTestHosts(int listKind);
// The same over a list of the caller's (tests); ds picks the probe.
int SpeedTestList(const host_list& list, int ds);

// Probes running at the same time over positions of one host list (kind 0
// quote hosts, 1 extended-market hosts, 2 trading centres), each on a thread
// of its own through a copy of the proxy settings taken at construction.
// Finish (or the destructor) cancels what still runs and joins it. UI thread.
class CProbeBatch {
public:
  CProbeBatch(const host_list& list, int kind);
  ~CProbeBatch();
  CProbeBatch(const CProbeBatch&) = delete;
  CProbeBatch& operator=(const CProbeBatch&) = delete;

  int Count() const;   // the list's positions, at most kProbeSlots
  // Starts the probe of a position (ignored outside the list or after Finish).
  void Start(int position);
  // Waits for n probes to finish (to answer, when answeredOnly), each of the
  // n waits at most waitMs; a wait that runs out ends the waiting, and so
  // does the end of every started probe. pump, when given, runs about every
  // 20 ms meanwhile (a dialog handles its messages).
  void Wait(int n, int waitMs, bool answeredOnly, const std::function<void()>& pump = {});
  // Cancels the probes still running (300 ms each to end, else left to end on
  // their own time-outs), writes load, capacity and delay of every answered
  // position into g_ProbeResults and returns the answered position with the
  // smallest rating (the first started on a tie), or -1.
  int Finish();

private:
  struct Shared;
  struct Job;
  host_list m_list;
  int m_kind;
  proxy_settings m_proxy;
  std::shared_ptr<Shared> m_shared;
  std::vector<std::unique_ptr<Job>> m_jobs;
  bool m_finished = false;
  int m_best = -1;
};
