// Host probes and the server speed test.
#include "net/host_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/hq_event.h"
#include "net/host_list.h"
#include "net/proxy_handshake.h"
#include "net/proxy_settings.h"
#include "net/wire/hq_frame.h"

// Measures how busy and how quick servers are and picks the best of a list. Probe does the work
// for one host: connect, send one small request, read one answer through RecvFrame and take load,
// capacity and delay from it. CProbeBatch runs many such probes on threads of their own; Start,
// Wait and Finish are meant to be called in that order, and Finish alone copies batch results into
// g_ProbeResults and rates them with RateProbe. Cancelling goes through one event per position in
// g_slotStop, which CloseProbeSocket sets and the probe's waits watch. Threads and batch share
// state by shared_ptr, so a detached thread can outlive its batch.
host_probe_result g_ProbeResults[kProbeSlots];

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_textLock;
// One text for all probes: with several running in parallel, the last one to report wins.
std::string g_probeText;
std::mutex g_slotLock;
std::shared_ptr<CHqEvent> g_slotStop[kProbeSlots];

void SetProbeText(const std::string& t) {
  std::lock_guard<std::mutex> lk(g_textLock);
  g_probeText = t;
}

// A fresh cancel event for the probe of a position.
std::shared_ptr<CHqEvent> NewSlotStop(int index) {
  auto ev = std::make_shared<CHqEvent>();
  std::lock_guard<std::mutex> lk(g_slotLock);
  // Replaces the event of an earlier probe at this position; that probe keeps its own alive
  // through its shared_ptr, but CloseProbeSocket now reaches only the new one.
  g_slotStop[index] = ev;
  return ev;
}

// Null for an index out of range or a position never probed, so ProbeRecvFrame with its default
// index -1 reads without a cancel event.
std::shared_ptr<CHqEvent> SlotStop(int index) {
  if (index < 0 || index >= kProbeSlots) return nullptr;
  std::lock_guard<std::mutex> lk(g_slotLock);
  return g_slotStop[index];
}

int ElapsedMs(Clock::time_point since) {
  return (int)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// One answer: each wait at most waitMs, all of it within totalMs (< 0: no
// overall limit); ends at once when stop is set.
int RecvFrame(SOCKET s, char* buf, int waitMs, int totalMs, const CHqEvent* stop) {
  if (s == INVALID_SOCKET || !buf) return 0;
  const Clock::time_point start = Clock::now();
  int have = 0;
  for (;;) {
    // The header must be complete before the packed length at offset 12 can be read; the loop then
    // goes on until header and body are both there.
    if (have >= HQ_ANSWER_HEADER_SIZE) {
      const int packed = LoadU16(buf + 12);
      // Refuses a length that would overrun buf. It also keeps the size passed to recv above zero,
      // since the loop ends before the buffer can be full and still wanted.
      if (HQ_ANSWER_HEADER_SIZE + packed > HQ_PACKET_BUF_SIZE) return 0;
      if (have >= HQ_ANSWER_HEADER_SIZE + packed) break;
    }
    int wait = waitMs;
    if (totalMs >= 0) {
      const int left = totalMs - ElapsedMs(start);
      if (left <= 0) return 0;
      // The last wait shrinks to what is left of the total: with 5000 ms a wait and 10000 ms in
      // all, a wait that begins after 7000 ms gets 3000 ms.
      if (left < wait) wait = left;
    }
    if (WaitSocketOrStop(s, POLLIN, stop, wait) != 1) return 0;
    const ssize_t n = recv(s, buf + have, (size_t)(HQ_PACKET_BUF_SIZE - have), MSG_DONTWAIT);
    // A peer that closes in mid-answer ends here as well; a partial answer is never unpacked.
    if (n <= 0) return 0;
    have += (int)n;
  }
  return UnpackAnswerFrame(buf);
}

// kind, code, bytes sent, accepted answer length, whether the read is timed.
struct ProbeKind {
  unsigned char kind;
  unsigned short code;
  int sent;
  int answer;
  bool timed;
};
// The answer length must match exactly, so an answer of another length counts as a failure even if
// it unpacked well.
constexpr ProbeKind kQuoteProbe{HQ_KIND_QUOTE, 21, 12, 427, false};
constexpr ProbeKind kDsProbe{HQ_KIND_DS, 9301, 12, 362, false};
constexpr ProbeKind kTradeProbe{0x0E, 3000, 14, 12, true};

// Fills out and returns 1 only on success; on failure out stays untouched, so a caller's earlier
// values survive.
int Probe(const proxy_settings& ps, const ProbeKind& k, const char* address, int port, host_probe_result* out,
          int index) {
  if (index < 0 || index >= kProbeSlots || !address || !out) return 0;
  const std::shared_ptr<CHqEvent> stop = NewSlotStop(index);
  std::string status;
  const SOCKET s = DirectConnect(ps, address, port, 5000, &status);
  if (s == INVALID_SOCKET) {
    SetProbeText(status.empty() ? "不能连接到主站!" : status);
    return 0;
  }
  // The clock starts after the connect, so delay covers sending, the server's work and receiving,
  // but not the connect or a proxy handshake.
  const Clock::time_point start = Clock::now();
  unsigned char req[14] = {};
  hq_request_header h{k.kind, 0, 0, 0, 2, 2};
  std::memcpy(req, &h, sizeof h);
  // The code goes out low byte first: 9301 is 0x2455, sent as 0x55, 0x24. In the 14-byte trade
  // request the two bytes after it stay zero.
  req[10] = (unsigned char)(k.code & 0xFF);
  req[11] = (unsigned char)(k.code >> 8);
  if (SendAll(s, req, k.sent, 5000, stop.get()) != 0) {
    SetProbeText("发送数据失败!");
    CloseSocket(s);
    return 0;
  }
  std::unique_ptr<char[]> buf(new char[HQ_PACKET_BUF_SIZE]);
  const int len = RecvFrame(s, buf.get(), 5000, k.timed ? 10000 : -1, stop.get());
  CloseSocket(s);
  if (len == k.answer) {
    // Load and capacity are the first eight bytes of the unpacked body; the shortest accepted
    // answer has 12, so the copy stays inside it.
    std::int32_t v[2];
    std::memcpy(v, buf.get(), sizeof v);
    out->load = v[0];
    out->capacity = v[1];
    out->delay = ElapsedMs(start);
    SetProbeText("处理成功!");
    return 1;
  }
  SetProbeText("接收数据失败!");
  stop->Wait(1000);   // a pause before the caller tries again; cancelling ends it
  return 0;
}

// Chooses the list and, through ds, the probe that suits it: kinds 2 and 4 need the
// extended-market request, the others the quote request.
const host_list* ListOfKind(int kind, int* ds) {
  *ds = 0;
  switch (kind) {
    case 1: return &g_L2HostList;
    case 2: *ds = 1; return &g_DsHostList;
    case 3: return &g_VipHostList;
    case 4: *ds = 1; return &g_DsProtectedHostList;
    default: return &g_HqHostList;
  }
}

// The outcome of one probe, owned jointly by its thread and its Job. done is set after code and
// result are stored, so Finish can poll it without the lock.
struct ProbeJob {
  std::mutex lock;
  std::atomic<bool> done{false};
  int code = 0;
  host_probe_result result;
};

}  // namespace

std::string GetProbeText() {
  std::lock_guard<std::mutex> lk(g_textLock);
  return g_probeText;
}

int ProbeHost(const char* address, int port, host_probe_result* out, int index, int ds) {
  const proxy_settings ps = g_ProxySettings;
  return Probe(ps, ds ? kDsProbe : kQuoteProbe, address, port, out, index);
}

int ProbeTradeHost(const char* address, int port, host_probe_result* out, int index) {
  const proxy_settings ps = g_ProxySettings;
  return Probe(ps, kTradeProbe, address, port, out, index);
}

void CloseProbeSocket(int index) {
  if (const std::shared_ptr<CHqEvent> ev = SlotStop(index)) ev->Set();
}

int ProbeRecvFrame(SOCKET s, char* buf, int index) {
  const std::shared_ptr<CHqEvent> stop = SlotStop(index);
  return RecvFrame(s, buf, 5000, -1, stop.get());
}

int ProbeRecvFrameTimed(SOCKET s, char* buf, int index) {
  const std::shared_ptr<CHqEvent> stop = SlotStop(index);
  return RecvFrame(s, buf, 5000, 10000, stop.get());
}

// The busier the server, the less its delay counts and the more its load does; weight then takes
// off a percentage. Load 50 of 100 with delay 100 gives 90 + 50 = 140, and weight 20 makes it 112;
// load 95 gives 70 + 285 = 355 before the weight. Exactly 80 percent still falls in the lowest
// band.
int RateProbe(int load, int capacity, int delay, int weight) {
  if (capacity <= 0) return kProbeUnrated;
  const long long pct = (long long)load * 100 / capacity;
  double value;
  if (pct > 90) value = delay * 0.7 + (double)pct * 3;
  else if (pct > 80) value = delay * 0.8 + (double)pct * 2;
  else value = delay * 0.9 + (double)pct;
  const long long v = (long long)value;
  return (int)((double)((100 - weight) * v) * 0.01);
}

// Shared with the threads so that one left behind never touches freed state.
struct CProbeBatch::Shared {
  std::mutex lock;
  std::condition_variable cv;
  int started = 0;
  int finished = 0;
  // Probes that returned 1 with a load of 0 or more; Finish applies the same test.
  int answered = 0;
};

struct CProbeBatch::Job {
  int position = 0;
  std::thread thread;
  std::shared_ptr<ProbeJob> state = std::make_shared<ProbeJob>();
};

CProbeBatch::CProbeBatch(const host_list& list, int kind)
    : m_list(list), m_kind(kind), m_proxy(g_ProxySettings), m_shared(std::make_shared<Shared>()) {}

CProbeBatch::~CProbeBatch() { Finish(); }

// The cap keeps each position a valid index into g_ProbeResults and g_slotStop.
int CProbeBatch::Count() const { return m_list.count < 0 ? 0 : m_list.count > kProbeSlots ? kProbeSlots : m_list.count; }

void CProbeBatch::Start(int position) {
  if (position < 0 || position >= Count() || m_finished) return;
  auto job = std::make_unique<Job>();
  job->position = position;
  // strnlen bounds the copy to the array, in case an address fills it without a terminator.
  const std::string address(m_list.address[position], strnlen(m_list.address[position], sizeof m_list.address[position]));
  const int port = m_list.port[position];
  // These kinds are not those of ListOfKind: 1 means extended markets here, but the premium quote
  // list there.
  const ProbeKind kind = m_kind == 1 ? kDsProbe : m_kind == 2 ? kTradeProbe : kQuoteProbe;
  std::shared_ptr<ProbeJob> state = job->state;
  std::shared_ptr<Shared> shared = m_shared;
  const proxy_settings ps = m_proxy;
  {
    std::lock_guard<std::mutex> lk(shared->lock);
    // Counted before the thread exists; otherwise finished could equal started while this probe
    // had yet to report, and Wait would stop too early.
    ++shared->started;
  }
  // Everything is captured by value or shared_ptr, nothing through this, because Finish may detach
  // the thread and the batch may then be destroyed.
  job->thread = std::thread([state, shared, ps, kind, address, port, position] {
    host_probe_result r;
    const int code = Probe(ps, kind, address.c_str(), port, &r, position);
    {
      std::lock_guard<std::mutex> lk(state->lock);
      state->result = r;
      state->code = code;
    }
    state->done = true;
    std::lock_guard<std::mutex> lk(shared->lock);
    ++shared->finished;
    if (code == 1 && r.load >= 0) ++shared->answered;
    shared->cv.notify_all();
  });
  m_jobs.push_back(std::move(job));
}

// The deadline starts afresh for each of the n probes, so n = 5 with 6000 ms can take up to 30 s.
// With no probe started it returns at once, as finished equals started.
void CProbeBatch::Wait(int n, int waitMs, bool answeredOnly, const std::function<void()>& pump) {
  std::unique_lock<std::mutex> lk(m_shared->lock);
  for (int w = 1; w <= n; ++w) {
    auto reached = [&] {
      return (answeredOnly ? m_shared->answered : m_shared->finished) >= w || m_shared->finished == m_shared->started;
    };
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    bool ok = reached();
    while (!ok && Clock::now() < end) {
      if (pump) {
        // The caller's window keeps handling its messages while it waits.
        lk.unlock();
        pump();
        lk.lock();
      }
      // With a pump the sleep is cut to 20 ms so that messages keep flowing; without one it lasts
      // up to the deadline, and cv wakes it earlier.
      const auto slice = std::min<Clock::duration>(std::chrono::milliseconds(pump ? 20 : waitMs), end - Clock::now());
      ok = m_shared->cv.wait_for(lk, slice, reached);
    }
    if (!ok || m_shared->finished == m_shared->started) break;
  }
}

int CProbeBatch::Finish() {
  if (m_finished) return m_best;
  // Set before the work, so a second call, such as the destructor's, returns the stored position,
  // and Start takes no more probes.
  m_finished = true;
  // Every probe still running is cancelled and given 300 ms more.
  for (const auto& job : m_jobs) CloseProbeSocket(job->position);
  int bound = 99999999;
  int unrated = -1;   // the first answered host without a capacity, when no other answered
  for (const auto& job : m_jobs) {
    ProbeJob& st = *job->state;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(300);
    while (!st.done && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!st.done) {
      // Still in a name look-up or a connect: it ends by its own time-outs
      // and touches only what it shares.
      job->thread.detach();
      continue;
    }
    // done is set before the thread updates Shared, so the join waits for that last step too; a
    // std::thread destroyed while joinable would end the program.
    job->thread.join();
    std::lock_guard<std::mutex> lk(st.lock);
    if (st.code != 1 || st.result.load < 0) continue;
    host_probe_result& out = g_ProbeResults[job->position];
    out.load = st.result.load;
    out.capacity = st.result.capacity;
    out.delay = st.result.delay;
    const int rating = RateProbe(st.result.load, st.result.capacity, st.result.delay, m_list.weight[job->position]);
    if (rating == kProbeUnrated) {
      // Remembered apart from the rating contest, so a host without a capacity wins only if no
      // answered host could be rated.
      if (unrated < 0) unrated = job->position;
      continue;
    }
    if (rating < bound) {
      bound = rating;
      m_best = job->position;
    }
  }
  if (m_best < 0) m_best = unrated;
  return m_best;
}

int SpeedTestList(const host_list& list, int ds) {
  CProbeBatch batch(list, ds ? 1 : 0);
  const int count = batch.Count();
  if (count == 0) return -1;
  for (int i = 0; i < count; ++i) {
    // Finish writes only answered positions, so without this reset a silent host would keep the
    // load of an earlier test.
    g_ProbeResults[i].load = -1;
    batch.Start(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The first hosts that answer, each wait at most 6 s. A probe that failed
  // does not end the waiting (a refused connect fails at once), but when
  // every probe has ended there is nothing more to wait for.
  batch.Wait(std::min(5, (count + 1) / 2), 6000, true);
  // Among the answered the smallest rating, the first one on a tie (the
  // batch rates in the order the probes were started).
  return batch.Finish();
}

int SpeedTestHosts(int listKind) {
  int ds = 0;
  const host_list* list = ListOfKind(listKind, &ds);
  return SpeedTestList(*list, ds);
}
