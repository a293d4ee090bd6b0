// The worker threads around a running quote connection: the session thread,
// which keeps the premium account's session with the user communication
// module alive, publishes notices through it and drops the quote link when
// the account is used elsewhere or refused; the notice thread, which in
// local-data mode fetches the urgent notice and the newest client version
// over a short blocking connection of its own; and the rights letters of the
// premium account.
//
// Neither thread ever waits for the user-interface thread: everything the
// user must see or the frame must do is posted to the frame's window.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "libs/pardew/user_comm.h"
#include "net/proxy_settings.h"
#include "platform/core/message.h"

// What the threads post to the frame.
enum : UINT {
  UM_NOTICE_READY = 7172,       // wParam 2: the notice thread wrote tmp\bg_urgent.dat
  UM_SAVE_LAST_TIME = 2185,     // the notice thread stored the new-version record
  // The session thread's notices, shown by the frame on the user-interface
  // thread (wParam: one of the SESSION_NOTICE_ kinds).
  UM_SESSION_NOTICE = 6920,
};
enum : WPARAM {
  SESSION_NOTICE_ELSEWHERE = 1,      // the premium account logged in elsewhere
  SESSION_NOTICE_REFUSED = 2,        // the premium account failed verification
  SESSION_NOTICE_LINK_LOST = 3,      // the module session could not log in: ask to reconnect
  SESSION_NOTICE_PUBLISHED = 4,      // a notice was published
  SESSION_NOTICE_PUBLISH_FAILED = 5, // a notice could not be published (error text kept by the thread)
};
// Commands the session thread posts (WM_COMMAND wParam).
enum : UINT {
  ID_DROP_HQ = 9273,            // drop the quote link without a message
  ID_RECONNECT_HQ = 33301,      // reconnect after a network loss
};

// The user communication module (libs/pardew): the terminal calls its
// object's operations by their places (1 init, 2 servers, 3 end, 6 rights,
// 7 log in, 13 poll, 18 publish, 29 error text, and its level and rights
// queries). The start-up creates it; null means none.
extern IUserComm* g_UserComm;

struct service_host;
// Hands the module the user servers (g_ServiceHosts entries 0-2, those with
// an address) and a connector that goes through a copy of the proxy and
// fast-channel settings (its password wiped when the module drops it).
// Nothing when comm is null. UI thread.
void ConfigureUserComm(IUserComm* comm, const proxy_settings& proxy, const service_host* hosts);

// The account of the premium session.
struct session_account {
  std::string user;
  std::string password;
  std::string branch;
  int firstLogin = 0;   // the first-login flag of the login call
};

// The session thread. One object per frame; Start runs one thread at a time.
class CSessionThread {
public:
  CSessionThread();
  // Stops the thread and waits for it (see Stop and Join).
  ~CSessionThread();
  CSessionThread(const CSessionThread&) = delete;
  CSessionThread& operator=(const CSessionThread&) = delete;

  // What the thread reads each cycle: whether the quote link is up (it must
  // be safe to call from the worker; the default asks g_HqConnection's
  // connected flag) and whether the terminal runs in the premium login mode.
  std::function<int()> isOnline;
  int premiumMode = 1;
  // Cycle length in milliseconds (1,000; tests shorten it).
  int cycleMs = 1000;

  // Starts the thread, which posts to frame. False when a thread still runs,
  // when comm is null, or when the account has no user name (the thread then
  // ends at once, never setting the watchdog flag).
  bool Start(HWND frame, IUserComm* comm, const session_account& account);
  // Asks the thread to leave its loop (it also leaves when g_AnswerWnd is
  // cleared); returns at once. Any thread.
  void Stop();
  // Waits at most timeoutMs for the thread to end; true when it has ended
  // (it is then joined). A thread that has not ended keeps running.
  bool Join(int timeoutMs);
  bool IsRunning() const { return m_running.load(); }

  // The watchdog flag: set every cycle by the thread, read and cleared by the
  // frame's 20-second timer.
  int TakeWatchdog() { return m_watchdog.exchange(0); }
  int PeekWatchdog() const { return m_watchdog.load(); }
  // 1 while the module session is on.
  int ModuleSessionOn() const { return m_moduleSession.load(); }
  // A notice to publish through the module (the frame prepares it); a
  // pending one is replaced.
  void SetPendingNotice(const std::string& text);
  bool HasPendingNotice() const;
  // Drops a notice that was not published (the frame's close).
  void ClearPendingNotice();
  // The module's error text of the last failed publication.
  std::string GetPublishError() const;
  // The frame has shown the question the thread posted; the thread may post again.
  void AcknowledgeNotice() { m_questionPending = 0; }
  // Cycles run so far (for tests).
  int Cycles() const { return m_cycles.load(); }

private:
  void Run(HWND frame, IUserComm* comm, session_account account);
  // Sleeps one cycle; false when asked to stop.
  bool Pause();
  bool KeepRunning() const;
  // Posts a notice (with the drop command first when dropLink); false when
  // a question is still waiting for the frame.
  bool PostNotice(HWND frame, WPARAM kind, bool dropLink);

  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_watchdog{0};
  std::atomic<int> m_moduleSession{0};
  std::atomic<int> m_questionPending{0};
  std::atomic<int> m_cycles{0};
  mutable std::mutex m_lock;           // the pending notice, the error text, the wake-up
  std::condition_variable m_wake;
  std::condition_variable m_ended;
  std::string m_pendingNotice;
  bool m_hasNotice = false;
  std::string m_publishError;
};

// The notice thread of local-data mode. posts UM_NOTICE_READY (wParam 2)
// after tmp\bg_urgent.dat was written and UM_SAVE_LAST_TIME after the
// new-version record was stored. Every failure ends it silently.
struct notice_request {
  int noUrgent = 0;          // connect.cfg [Other] NoUrgent
  int brokerNumber = -1;     // "%04d" into the urgent request; -1 off
  int autoUpdate = 0;        // l2plugin.cfg [Version] AutoupFromLevel1
  std::string productId;     // the client-version request
  int whichAutoUpInfo = 1;   // connect.cfg [Other] WhichAutoUpInfo
  int pelmVersion = 0;       // connect.cfg [Version] PelmVkVersion
  // The thread's own copy of the proxy and fast-channel settings, taken by
  // the caller on the user-interface thread (g_ProxySettings changes there);
  // the password in it is wiped when the thread is done with it.
  proxy_settings proxy;
};
class CNoticeThread {
public:
  ~CNoticeThread();
  // false while one still runs.
  bool Start(HWND frame, const notice_request& request);
  // Waits for the thread to end; it ends by itself after at most two requests.
  void Join();
  bool IsRunning() const { return m_running.load(); }

private:
  std::thread m_thread;
  std::atomic<bool> m_running{false};
};

// The body of the notice thread (also run directly by tests): connects to
// the primary quote host (then the next one), asks, writes, posts to frame.
// Returns 1 when it got through to the end.
int BackgroundNoticeThread(HWND frame, const notice_request& request);

// Rights flags of the premium account (cleared by ParseUserRights).
extern int g_RightShPremium, g_RightSzPremium, g_RightH, g_RightS, g_RightM, g_RightK, g_RightE, g_RightE2;
// accountType: the account type text of the user check ("SDS" sets the S
// right); rights: its rights letters (empty: Shanghai premium only). Also
// sets g_L2PermSh / g_L2PermSz to the granting letter. Always 1.
int ParseUserRights(const char* accountType, const char* rights);
// A login without the premium user check has no rights letters of its own:
// when the server grants premium quotes (its server information), the
// premium quotes of both exchanges are taken (the letters "AC"), and with
// hkRight the Hong Kong right ("H", also alone); otherwise nothing changes.
// Returns 1 when rights were taken.
int TakeServerPremiumRights(int granted, int hkRight = 0);
