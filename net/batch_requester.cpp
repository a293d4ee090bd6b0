// The batch requester, its hidden window and the whole-market refresh triggers.
#include "net/batch_requester.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/session_thread.h"
#include "common/state/shell_state.h"

// Works lists of stock numbers off in slices, waiting for the answer to one slice before the next
// is sent. AddJob queues a job under the lock; the take timer moves the first one into the window,
// and Step sends a slice and starts the answer timer. OnAnswer recognizes the reply by request id
// and tag, has it parsed, and either completes the job or sets the short timer that leads back to
// Step. The refresh triggers at the end check the time of the last full refresh, then either lend
// the whole list to the main frame or queue it as jobs.
CBatchRequester* g_BatchRequester = nullptr;
CBatchRequestDlg* g_BatchRequestDlg = nullptr;
std::int32_t g_LastFullQuoteRefresh = 0;
std::int32_t g_LastFullStatRefresh = 0;
const std::int16_t* g_FullRefreshList = nullptr;
int g_FullRefreshCount = 0;

BatchRequesterHooks& BatchRequesterHooksRef() {
  static BatchRequesterHooks hooks;
  return hooks;
}

namespace {

constexpr unsigned kTakeMs = 1000;
constexpr unsigned kAnswerMs = 20000;
constexpr unsigned kNextMs = 5;

int SecondsOfDay() {
  const BatchRequesterHooks& h = BatchRequesterHooksRef();
  return h.secondsOfDay ? h.secondsOfDay() : NowSeconds();
}

// Seconds since 06:00, the clock of the premium arrival stamps.
int PremiumClock() { return std::max(0, SecondsOfDay() - 21600); }

// The stamp a premium-record request sends back for a security.
std::uint32_t PremiumStamp(const security_record* s, bool stat) {
  extra_brief_record brief{};
  extra_stat_record st{};
  // Without a table or extra records the security is requested with stamp 0.
  if (!g_StockTable || !g_StockTable->GetExtraRecords(s, &brief, &st)) return 0;
  return stat ? st.trade_count : brief.stamp;
}

stock_key11 Key11(const security_record* s, std::uint32_t stamp) {
  stock_key11 k{};
  k.market = (std::uint8_t)s->market;
  std::memcpy(k.code, s->code, 6);
  k.stamp = stamp;
  return k;
}

}  // namespace

// ---- The queue ---------------------------------------------------------

CBatchRequester::CBatchRequester() = default;

CBatchRequester::~CBatchRequester() {
  // The window is destroyed after this body, together with the members, so the global pointer is
  // cleared while it still points to a live object.
  if (g_BatchRequestDlg == m_dlg.get()) g_BatchRequestDlg = nullptr;
}

int CBatchRequester::Create(HWND parent) {
  (void)parent;   // the window is never shown; it lives as long as the requester
  m_dlg = std::make_unique<CBatchRequestDlg>(this);
  g_BatchRequestDlg = m_dlg.get();
  SetTimer(m_dlg->GetSafeHwnd(), kBatchTakeTimer, kTakeMs);
  return 1;
}

int CBatchRequester::AddJob(HWND window, int message, int param1, int param2, int kind, const short* items,
                            int count, int replaceable) {
  if (count <= 0 || !items || !g_Online) return 0;
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_count >= kBatchMaxJobs) return 0;
  // Compacts in place and keeps the order. With jobs A, R, B and R replaceable, B moves from slot
  // 2 to slot 1 and m_count becomes 2.
  int kept = 0;
  for (int i = 0; i < m_count; ++i) {
    if (m_jobs[i].replaceable) {
      m_jobs[i] = batch_job{};
      continue;
    }
    if (kept != i) m_jobs[kept] = std::move(m_jobs[i]);
    ++kept;
  }
  m_count = kept;
  // The job's count and the window's position are 16-bit, so a longer list is cut to 32,767 items.
  count = std::min(count, 0x7FFF);
  // The slot may still hold plain fields of a job that was moved away, so each field is assigned
  // here.
  batch_job& j = m_jobs[m_count];
  j.window = window;
  j.message = message;
  j.param1 = param1;
  j.param2 = param2;
  j.kind = kind;
  // The job is worked after this call has returned, when a list such as the local vector of
  // RequestAllQuotesIfStale is gone.
  j.items.reset(new std::int16_t[(size_t)count]);
  std::memcpy(j.items.get(), items, sizeof(std::int16_t) * (size_t)count);
  j.count = (std::int16_t)count;
  j.replaceable = replaceable;
  ++m_count;
  return 1;
}

int CBatchRequester::TakeJob(batch_job* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_count == 0) return 0;
  *out = std::move(m_jobs[0]);
  for (int i = 1; i < m_count; ++i) m_jobs[i - 1] = std::move(m_jobs[i]);
  // Moving empties only the items pointer, so the vacated last slot is reset as a whole. With one
  // job queued the loop does not run and this clears slot 0.
  m_jobs[--m_count] = batch_job{};
  return 1;
}

int CBatchRequester::JobCount() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_count;
}

// ---- The working window --------------------------------------------------

CBatchRequestDlg::CBatchRequestDlg(CBatchRequester* owner) : m_owner(owner) {}

CBatchRequestDlg::~CBatchRequestDlg() {
  if (g_BatchRequestDlg == this) g_BatchRequestDlg = nullptr;
}

// wParam carries the timer id for WM_TIMER and the connection number for UM_HQ_ANSWER.
LRESULT CBatchRequestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER) OnTimer((unsigned)wParam);
  else if (message == UM_HQ_ANSWER) OnAnswer((int)wParam);
  return 0;
}

void CBatchRequestDlg::OnTimer(unsigned id) {
  const HWND h = GetSafeHwnd();
  if (id == kBatchTakeTimer) {
    if (m_busy && !g_Online) return Abandon();
    // TakeJob comes last in the condition, so a job leaves the queue only when the window is free
    // and online to work it.
    if (m_busy || !g_Online || !m_owner || !m_owner->TakeJob(&m_job)) return;
    m_busy = true;
    m_position = 0;
    m_pass = 0;
    Step();
  } else if (id == kBatchAnswerTimer) {
    // Timers repeat until they are killed, so the two one-shot timers are stopped before their
    // work is done.
    KillTimer(h, kBatchAnswerTimer);
    Abandon();
  } else if (id == kBatchNextTimer) {
    KillTimer(h, kBatchNextTimer);
    // Abandon does not stop the next timer, so it can still fire once after its job has been
    // dropped.
    if (m_busy) Step();
  }
}

void CBatchRequestDlg::Complete() {
  KillTimer(GetSafeHwnd(), kBatchAnswerTimer);
  // Posted before m_job is reset, since the target and the parameters are read from it. A job
  // without a window ends silently.
  if (m_job.window) PostMessage(m_job.window, (UINT)m_job.message, (WPARAM)m_job.param1, (LPARAM)m_job.param2);
  m_busy = false;
  m_job = batch_job{};
}

// Unlike Complete, this posts nothing to the asking window. The rest of the job is lost, and a
// later take tick can start another one.
void CBatchRequestDlg::Abandon() {
  KillTimer(GetSafeHwnd(), kBatchAnswerTimer);
  m_busy = false;
  m_job = batch_job{};
}

void CBatchRequestDlg::Wait() { SetTimer(GetSafeHwnd(), kBatchAnswerTimer, kAnswerMs); }

void CBatchRequestDlg::Step() {
  if (!m_busy) return;
  // Each step takes its own id, and OnAnswer accepts only the latest. Id and tag must be in the
  // globals before the request is made, because the request calls do not get them as arguments.
  m_lastReqId = MakeRequestId(&m_reqCounter, kBatchOwner);
  g_ReqId = m_lastReqId;
  g_ReqTag = kBatchTag;
  if (m_job.kind == 0) {
    // The list is walked twice, for home and then for extended markets. 100 home items go out as
    // 80 and 20; the following step finds the end in pass 0 and starts over at item 0 in pass 1,
    // where nothing is collected and the job completes.
    if (AtEnd()) {
      m_pass = m_pass == 0 ? 1 : 0;
      m_position = 0;
    }
    // When nothing was sent, no answer will come to carry the job on, so it ends here.
    if (StepQuotes() == 0) Complete();
  } else if (StepPremium() == 0) {
    Complete();
  }
}

// Returns the items collected; sent ones wait for their answer.
int CBatchRequestDlg::StepQuotes() {
  if (m_pass == 0) {
    std::vector<stock_key7> items;
    // The position counts entries looked at, not items sent: skipped entries do not use up room in
    // the slice and are not looked at again in this pass.
    while (!AtEnd() && (int)items.size() < kBatchQuoteSlice) {
      const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(m_job.items[m_position]) : nullptr;
      ++m_position;
      if (!s || IsSzSpecialIndex(s) || IsDsStock(s)) continue;
      stock_key7 k{};
      k.market = (std::uint8_t)s->market;
      std::memcpy(k.code, s->code, 6);
      items.push_back(k);
    }
    if (!items.empty() && g_Online && g_HqProtocol) {
      m_lastWasDs = false;
      g_HqProtocol->ReqGridQuotes(items.data(), (int)items.size());
      Wait();
      return (int)items.size();
    }
    // Without a home slice to send, because none is left or the connection is gone, the same step
    // goes on with the extended markets.
    m_pass = 1;
    m_position = 0;
  }
  std::vector<batch_ds_key10> items;
  while (!AtEnd() && (int)items.size() < kBatchQuoteSlice) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(m_job.items[m_position]) : nullptr;
    ++m_position;
    if (!s || !IsDsStock(s)) continue;
    batch_ds_key10 k{};
    k.market = (std::uint8_t)s->market;
    std::memcpy(k.code, s->code, sizeof k.code);
    items.push_back(k);
  }
  const BatchRequesterHooks& h = BatchRequesterHooksRef();
  // Extended items that cannot be sent end the job: the home part is done.
  if (items.empty() || !g_DsOnline || !h.reqDsQuotes) return 0;
  m_lastWasDs = true;
  h.reqDsQuotes(items.data(), (int)items.size());
  Wait();
  return (int)items.size();
}

int CBatchRequestDlg::StepPremium() {
  const bool stat = m_job.kind == 3;
  const int clock = PremiumClock();
  std::vector<stock_key11> items;
  while (!AtEnd() && (int)items.size() < kBatchPremiumSlice) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(m_job.items[m_position]) : nullptr;
    ++m_position;
    if (!s || (s->market != 0 && s->market != 1)) continue;
    if (!(s->market == 1 ? g_RightShPremium : g_RightSzPremium)) continue;
    // A record that arrived at most 30 seconds ago is left out. At clock 3600 an arrival of 3575
    // is skipped and one of 3560 is requested. Before 06:00 the clock stands at 0, so an arrival
    // of 0 is skipped too.
    if (clock - (stat ? s->stat_arrival : s->brief_arrival) <= 30) continue;
    items.push_back(Key11(s, PremiumStamp(s, stat)));
  }
  if (items.empty() || !g_Online || !g_HqProtocol) return 0;
  g_HqProtocol->ReqL2Quotes(items.data(), (int)items.size(), stat ? 0 : 1);
  Wait();
  return (int)items.size();
}

void CBatchRequestDlg::OnAnswer(int connection) {
  if (!m_busy) return;
  // The header globals are compared by both id and tag, so a late answer to an earlier step is
  // ignored. The extended header counts only when the message names connection 1.
  const bool hq = g_HqAnswerHeader.req_id == m_lastReqId && g_HqAnswerHeader.tag == kBatchTag;
  const bool ds = connection == 1 && g_DsAnswerHeader.req_id == m_lastReqId && g_DsAnswerHeader.tag == kBatchTag;
  if (!hq && !ds) return;
  // Stopped only after the match: an answer to somebody else's request leaves the time limit
  // running.
  KillTimer(GetSafeHwnd(), kBatchAnswerTimer);
  if (m_job.count <= 0) return Complete();
  if (m_job.kind == 0) {
    if (ds) {
      if (BatchRequesterHooksRef().parseDsQuotes) BatchRequesterHooksRef().parseDsQuotes(kBatchQuoteSlice);
    } else if (g_HqProtocol) {
      // The parsed entries are not used here; the vector gives the parser room for one full slice.
      std::vector<grid_quote_entry> out(kBatchQuoteSlice);
      g_HqProtocol->ParseGridQuotes(out.data(), kBatchQuoteSlice);
    }
    // The end of the home pass does not complete the job, since the next step still has to look
    // for extended items.
    if (AtEnd() && m_pass == 1) return Complete();
  } else {
    if (g_HqProtocol) g_HqProtocol->ParseL2Quotes(m_job.kind == 2, nullptr, 0);
    if (AtEnd()) return Complete();
  }
  // The next slice is sent from a timer message, not from within the handling of this answer.
  SetTimer(GetSafeHwnd(), kBatchNextTimer, kNextMs);
}

// ---- Direct premium request and the refresh triggers ---------------------

int ReqL2QuotesForIndexes(const short* stockNumbers, int count, int useStat) {
  if (!stockNumbers || count <= 0 || !g_StockTable || !g_HqProtocol) return 0;
  constexpr int kMaxItems = 186;   // what the 2,048-byte request holds
  std::vector<stock_key11> items;
  // Numbers the table does not know take no place in the request. Unlike StepPremium, this loop
  // filters neither by market or rights nor by the age of the records.
  for (int i = 0; i < count && (int)items.size() < kMaxItems; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(stockNumbers[i]);
    if (s) items.push_back(Key11(s, PremiumStamp(s, useStat != 0)));
  }
  if (items.empty()) return 0;
  return g_HqProtocol->ReqL2Quotes(items.data(), (int)items.size(), useStat == 0);
}

namespace {

// Steps 1, 2, 3 and 5 of the triggers: online, a current list (or no full
// refresh yet), no refresh after today's close, and the last one old enough.
bool Due(std::int32_t last, int maxAge) {
  if (!g_Online) return false;
  if (g_ListNotCurrent && last != 0) return false;
  // close2 is in minutes and last in seconds: a close of 900 becomes 54,000, so a refresh at
  // 54,060 blocks further ones.
  if (last > g_Sessions.close2 * 60 && last < 86400) return false;
  if (last == 0) return true;   // never refreshed: due at any hour, also just after midnight
  return SecondsOfDay() - last > maxAge;
}

// The list is simply the stock numbers 0 to count - 1, and empty without a table.
std::vector<std::int16_t> AllHomeStocks() {
  const int n = g_StockTable ? g_StockTable->GetCount(10) : 0;
  std::vector<std::int16_t> all((size_t)std::max(0, n));
  for (int i = 0; i < n; ++i) all[(size_t)i] = (std::int16_t)i;
  return all;
}

bool Hidden() {
  const BatchRequesterHooks& h = BatchRequesterHooksRef();
  return h.windowsHidden && h.windowsHidden();
}

}  // namespace

int RefreshAllQuotesIfStale(int maxAge) {
  if (!Due(g_LastFullQuoteRefresh, maxAge) || Hidden()) return 0;
  const std::vector<std::int16_t> all = AllHomeStocks();
  g_FullRefreshList = all.data();
  g_FullRefreshCount = (int)all.size();
  // Set before the message goes out, so a trigger reached while the frame handles it finds the
  // refresh recent.
  g_LastFullQuoteRefresh = SecondsOfDay();
  // SendMessage returns only after the frame has handled the command, so the local vector can back
  // the global list until then.
  SendMessage(g_MainFrameWnd.load(), WM_COMMAND, kCmdRefreshAllQuotes, 0);
  g_FullRefreshList = nullptr;
  g_FullRefreshCount = 0;
  return 1;
}

int RequestAllQuotesIfStale(int maxAge, HWND window, int message, int param1, int param2) {
  // There is no Hidden check here, so a job is queued even while the windows are hidden.
  if (!Due(g_LastFullQuoteRefresh, maxAge) || !g_BatchRequester) return 0;
  const std::vector<std::int16_t> all = AllHomeStocks();
  const int ok = g_BatchRequester->AddJob(window, message, param1, param2, 0, all.data(), (int)all.size(), 0);
  // The time is that of queueing, not of the last answer. A refused job leaves it alone, and the
  // next call can try again.
  if (ok) g_LastFullQuoteRefresh = SecondsOfDay();
  return ok;
}

int RefreshAllStatsIfStale(int maxAge) {
  if (!Due(g_LastFullStatRefresh, maxAge) || Hidden()) return 0;
  g_LastFullStatRefresh = SecondsOfDay();
  const std::vector<std::int16_t> all = AllHomeStocks();
  g_FullRefreshList = all.data();
  g_FullRefreshCount = (int)all.size();
  const HWND frame = g_MainFrameWnd.load();
  SendMessage(frame, UM_REFRESH_ALL_STATS, 0, 0);
  SendMessage(frame, UM_REFRESH_ALL_STATS, 1, 0);
  // Both messages are handled with the same list, so it is withdrawn only after the second.
  g_FullRefreshList = nullptr;
  g_FullRefreshCount = 0;
  return 1;
}

int RequestAllStatsIfStale(int maxAge, HWND window, int message2, int message3, int param1, int param2) {
  if (!Due(g_LastFullStatRefresh, maxAge) || !g_BatchRequester) return 0;
  const std::vector<std::int16_t> all = AllHomeStocks();
  const int a = g_BatchRequester->AddJob(window, message2, param1, param2, 2, all.data(), (int)all.size(), 0);
  const int b = g_BatchRequester->AddJob(window, message3, param1, param2, 3, all.data(), (int)all.size(), 0);
  // Only a queued pair counts as a refresh; otherwise the old time stays and a later call tries
  // again.
  if (!(a && b)) return 0;
  g_LastFullStatRefresh = SecondsOfDay();
  return 1;
}
