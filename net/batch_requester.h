// Background batch requests: a queue of at most 10 jobs of stock numbers
// whose quotes are fetched in slices (80 a request, 50 for premium records)
// by a hidden window that waits for each answer and posts the job's message
// to the asking window when the job is done; and the whole-market refresh
// triggers. UI thread, except AddJob and TakeJob, which hold the queue lock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "net/hq_protocol.h"
#include "platform/core/message.h"

inline constexpr int kBatchMaxJobs = 10;
inline constexpr int kBatchQuoteSlice = 80;
inline constexpr int kBatchPremiumSlice = 50;
inline constexpr int kBatchOwner = 11;
inline constexpr unsigned short kBatchTag = 136;
inline constexpr unsigned kBatchTakeTimer = 7;      // 1,000 ms: take the next job
inline constexpr unsigned kBatchAnswerTimer = 8;    // 20,000 ms: the answer did not come
inline constexpr unsigned kBatchNextTimer = 9;      // 5 ms: the next step of a job

struct batch_job {
  HWND window = nullptr;
  int message = 0;
  int param1 = 0;
  int param2 = 0;
  int kind = 0;                            // 0 quotes (home, then extended markets); 2, 3 premium records
  std::unique_ptr<std::int16_t[]> items;   // owned by the job
  std::int16_t count = 0;
  int replaceable = 0;                     // dropped when another job is added
};

// An extended-market item of the quote requests: market byte and 9 code bytes.
#pragma pack(push, 1)
struct batch_ds_key10 {
  std::uint8_t market;
  char code[9];
};
#pragma pack(pop)
static_assert(sizeof(batch_ds_key10) == 10);

// What the requester asks of the layers around it. Every member may be empty.
struct BatchRequesterHooks {
  // The extended-market quote request and its reader (connection 1).
  std::function<int(const batch_ds_key10* items, int n)> reqDsQuotes;
  std::function<int(int max)> parseDsQuotes;
  // The boss key has hidden the windows.
  std::function<int()> windowsHidden;
  // The time of day in seconds (null: the local clock).
  std::function<int()> secondsOfDay;
};
BatchRequesterHooks& BatchRequesterHooksRef();

class CBatchRequestDlg;

class CBatchRequester {
public:
  CBatchRequester();
  ~CBatchRequester();
  // Creates the hidden window that works the jobs and starts its take timer; 1.
  int Create(HWND parent);
  // 1 when queued: refused for count <= 0, a full queue or offline. Drops the
  // queued replaceable jobs first; copies the items.
  int AddJob(HWND window, int message, int param1, int param2, int kind, const short* items, int count,
             int replaceable);
  // Moves the first job to out; 0 when the queue is empty or out is null.
  int TakeJob(batch_job* out);
  int JobCount() const;
  CBatchRequestDlg* Dialog() const { return m_dlg.get(); }

private:
  mutable std::mutex m_lock;
  batch_job m_jobs[kBatchMaxJobs];
  int m_count = 0;
  std::unique_ptr<CBatchRequestDlg> m_dlg;
};

// The hidden window of the requester (never shown): its timers and the
// answers of owner 11 that the main frame forwards (UM_HQ_ANSWER).
class CBatchRequestDlg : public CMsgTarget {
public:
  explicit CBatchRequestDlg(CBatchRequester* owner);
  ~CBatchRequestDlg() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(unsigned id);
  void OnAnswer(int connection);
  bool Busy() const { return m_busy; }
  int Pass() const { return m_pass; }
  int Position() const { return m_position; }
  unsigned short LastRequestId() const { return m_lastReqId; }

private:
  void Step();
  void Complete();
  void Abandon();
  void Wait();
  bool AtEnd() const { return m_position >= m_job.count; }
  int StepQuotes();    // kind 0; returns the items sent in this step
  int StepPremium();   // kinds 2 and 3

  CBatchRequester* m_owner;
  bool m_busy = false;
  batch_job m_job;
  short m_reqCounter = 0;
  unsigned short m_lastReqId = 0;
  int m_pass = 0;
  std::int16_t m_position = 0;
  bool m_lastWasDs = false;
};

extern CBatchRequester* g_BatchRequester;
extern CBatchRequestDlg* g_BatchRequestDlg;

// One premium-record request for the given stock numbers at once (the caller
// set the request id and tag): stamps of the brief records when useStat is
// 0, of the stat records otherwise; at most 186 items. 1 when sent.
int ReqL2QuotesForIndexes(const short* stockNumbers, int count, int useStat);

// Whole-market refresh state: seconds of the day of the last full refresh
// (0 at start and after a full reconnect), and the list that the command
// announcing a full refresh hands to the main frame.
extern std::int32_t g_LastFullQuoteRefresh;
extern std::int32_t g_LastFullStatRefresh;
extern const std::int16_t* g_FullRefreshList;
extern int g_FullRefreshCount;
inline constexpr int kCmdRefreshAllQuotes = 33303;
inline constexpr UINT UM_REFRESH_ALL_STATS = 4059;

// maxAge in seconds; 1 when a refresh was started (or a job queued).
int RefreshAllQuotesIfStale(int maxAge);
int RequestAllQuotesIfStale(int maxAge, HWND window, int message, int param1, int param2);
int RefreshAllStatsIfStale(int maxAge);
int RequestAllStatsIfStale(int maxAge, HWND window, int message2, int message3, int param1, int param2);
