// The session thread, the notice thread and the rights letters.
#include "net/session_thread.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/hq_socket.h"
#include "net/host_list.h"
#include "net/proxy_handshake.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include <algorithm>
#include <memory>

// Keeps a user session going on a background thread beside the quote link, fetches notices and
// version news on a second thread, and turns rights letters into global flags. CSessionThread::Run
// works in cycles: it publishes a waiting text, polls or logs in through IUserComm, and reports to
// the frame by posted messages. Callers hand it texts and stop requests under m_lock.
// CNoticeThread runs BackgroundNoticeThread once per start, over a connection of its own.
// ParseUserRights sets the flags that Run passes on before a login, so it has to run before the
// thread logs in.
IUserComm* g_UserComm = nullptr;
int g_RightShPremium = 0, g_RightSzPremium = 0, g_RightH = 0, g_RightS = 0, g_RightM = 0, g_RightK = 0,
    g_RightE = 0, g_RightE2 = 0;

// ---- user communication module ----------------------------------------------

namespace {

// The settings copy a connector holds; wiped when the last holder goes.
struct held_proxy {
  proxy_settings settings;
  ~held_proxy() { WipeProxyPassword(&settings); }
};

}  // namespace

void ConfigureUserComm(IUserComm* comm, const proxy_settings& proxy, const service_host* hosts) {
  if (!comm) return;
  auto held = std::make_shared<held_proxy>();
  held->settings = proxy;
  UserCommConnector connect = [held](const std::string& host, int port, int timeoutMs) -> int {
    const SOCKET s = DirectConnect(held->settings, host.c_str(), port, timeoutMs);
    return s == INVALID_SOCKET ? -1 : (int)s;
  };
  usercomm_host list[3];
  int n = 0;
  for (int i = 0; hosts && i < 3; ++i) {
    const std::string address(FieldText(hosts[i].address, sizeof hosts[i].address));
    // Blank entries are skipped and the rest moved up: with entries 0 and 2 filled, the module
    // gets two hosts, in list[0] and list[1].
    if (address.empty()) continue;
    list[n].address = address;
    list[n].port = hosts[i].port;
    ++n;
  }
  comm->SetServers(connect, list, n);
}

// ---- session thread ---------------------------------------------------------

CSessionThread::CSessionThread() {
  isOnline = [] { return g_HqConnection && g_HqConnection->IsConnected() ? 1 : 0; };
}

CSessionThread::~CSessionThread() {
  Stop();
  // The thread's own waits end on the stop request, so this join is short.
  if (m_thread.joinable()) m_thread.join();
}

bool CSessionThread::Start(HWND frame, IUserComm* comm, const session_account& account) {
  if (m_running.load()) return false;
  // Assigning to a std::thread that is still joinable would end the program.
  if (m_thread.joinable()) m_thread.join();   // ended, not yet joined
  if (!comm || account.user.empty()) return false;
  m_stop = false;
  m_questionPending = 0;
  // Set before the thread exists, so a Start or Join right after this one already sees it running.
  m_running = true;
  m_thread = std::thread([this, frame, comm, account] { Run(frame, comm, account); });
  return true;
}

void CSessionThread::Stop() {
  {
    // Under the lock, so the change cannot fall between Pause testing m_stop and going to sleep,
    // which would lose the wake-up.
    std::lock_guard<std::mutex> lk(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
}

// Waits for Run to clear m_running and then joins. It does not ask the thread to stop, so call
// Stop first. False means the time ran out with the thread still running; a negative timeout
// counts as 0.
bool CSessionThread::Join(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lk(m_lock);
    if (!m_ended.wait_for(lk, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                          [this] { return !m_running.load(); }))
      return false;
  }
  if (m_thread.joinable()) m_thread.join();
  return true;
}

void CSessionThread::SetPendingNotice(const std::string& text) {
  std::lock_guard<std::mutex> lk(m_lock);
  // A text still waiting is replaced, not queued.
  m_pendingNotice = text;
  m_hasNotice = true;
}

void CSessionThread::ClearPendingNotice() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_pendingNotice.clear();
  m_hasNotice = false;
}

bool CSessionThread::HasPendingNotice() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_hasNotice;
}

std::string CSessionThread::GetPublishError() const {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_publishError;
}

// Clearing g_AnswerWnd ends the thread just as Stop does.
bool CSessionThread::KeepRunning() const { return !m_stop.load() && g_AnswerWnd.load() != nullptr; }

bool CSessionThread::Pause() {
  std::unique_lock<std::mutex> lk(m_lock);
  m_wake.wait_for(lk, std::chrono::milliseconds(cycleMs), [this] { return m_stop.load(); });
  return !m_stop.load();
}

bool CSessionThread::PostNotice(HWND frame, WPARAM kind, bool dropLink) {
  // One question at a time: while the frame has not shown the last one the
  // thread neither drops the link again nor asks again.
  if (kind == SESSION_NOTICE_LINK_LOST || kind == SESSION_NOTICE_ELSEWHERE || kind == SESSION_NOTICE_REFUSED) {
    // exchange sets the mark and returns the old value in one step; Start resets it.
    if (m_questionPending.exchange(1)) return false;
  }
  // Posted first, so the frame takes the drop before the notice.
  if (dropLink) PostMessage(frame, WM_COMMAND, ID_DROP_HQ, 0);
  PostMessage(frame, UM_SESSION_NOTICE, kind, 0);
  return true;
}

// Passes are normally cycleMs apart. Those whose counter is a multiple of 20 poll or log in; the
// 19 between them may publish one text. The counter goes on while the link is down, so a link that
// returns at 5 waits until 20 for its login. A link or refusal notice that was really posted skips
// the pause and leaves the counter alone, so the next pass can log in again.
void CSessionThread::Run(HWND frame, IUserComm* comm, session_account account) {
  int counter = 0;
  bool first = true;
  while (KeepRunning()) {
    m_watchdog = 1;
    ++m_cycles;
    bool sleep = true;
    if (!(isOnline && isOnline()) || !premiumMode) {
      if (m_moduleSession.load()) {
        comm->EndSession();
        m_moduleSession = 0;
      }
    } else if (counter % 20 != 0) {
      std::string notice;
      bool has = false;
      {
        std::lock_guard<std::mutex> lk(m_lock);
        // Without a module session the text stays pending. It is swapped out here so that Publish
        // runs without the lock; a failed Publish does not put it back.
        if (m_hasNotice && m_moduleSession.load()) {
          notice.swap(m_pendingNotice);
          m_hasNotice = false;
          has = true;
        }
      }
      if (has) {
        if (comm->Publish(account.user.c_str(), account.password.c_str(), notice.c_str())) {
          PostNotice(frame, SESSION_NOTICE_PUBLISHED, false);
        } else {
          {
            std::lock_guard<std::mutex> lk(m_lock);
            // Stored before the message goes out, so the frame finds the text through
            // GetPublishError.
            m_publishError = comm->GetErrorText();
          }
          PostNotice(frame, SESSION_NOTICE_PUBLISH_FAILED, false);
        }
      }
    } else {
      bool doLogin = true;
      if (m_moduleSession.load()) {
        int v1 = 0, v2 = 0, elsewhere = 0;
        if (!comm->Poll(&v1, &v2, &elsewhere)) {
          m_moduleSession = 0;   // a new login below
        } else if (elsewhere == 1) {
          m_moduleSession = 0;
          comm->EndSession();
          sleep = !PostNotice(frame, SESSION_NOTICE_ELSEWHERE, true);
          doLogin = false;
        } else {
          doLogin = false;   // still on
        }
      }
      if (doLogin) {
        comm->SetRights(account.branch.c_str(), g_RightShPremium, g_RightSzPremium);
        int code = 0, v2 = 0, v3 = 0;
        const int ok =
            comm->Login(account.user.c_str(), account.password.c_str(), "5.66", &code, &v2, &v3, account.firstLogin);
        // Three outcomes: code 1 opens the session, another code is a refusal that also drops the
        // link, and a failed call is reported as a lost link unless this is the very first pass.
        if (ok && code == 1) {
          m_moduleSession = 1;
        } else if (ok) {
          comm->EndSession();
          sleep = !PostNotice(frame, SESSION_NOTICE_REFUSED, true);
        } else if (!m_moduleSession.load() && !first) {
          // The frame drops the link, asks the user and reconnects on OK.
          sleep = !PostNotice(frame, SESSION_NOTICE_LINK_LOST, false);
        }
      }
    }
    first = false;
    if (sleep) {
      if (!Pause()) break;
      // 60000 is a multiple of 20, so the step from 59999 to 0 keeps the rhythm of login passes.
      counter = (counter + 1) % 60000;
    } else if (m_stop.load()) {
      break;
    }
  }
  {
    // Join tests m_running under this lock; an unlocked change could slip in between its test and
    // its wait.
    std::lock_guard<std::mutex> lk(m_lock);
    m_running = false;
  }
  m_ended.notify_all();
}

// ---- notice thread ----------------------------------------------------------

CNoticeThread::~CNoticeThread() { Join(); }

bool CNoticeThread::Start(HWND frame, const notice_request& request) {
  if (m_running.load()) return false;
  if (m_thread.joinable()) m_thread.join();
  m_running = true;
  // The thread owns a mutable copy of the request, so it can wipe the password in it once the work
  // is done.
  m_thread = std::thread([this, frame, req = notice_request(request)]() mutable {
    BackgroundNoticeThread(frame, req);
    WipeProxyPassword(&req.proxy);
    m_running = false;
  });
  return true;
}

void CNoticeThread::Join() {
  if (m_thread.joinable()) m_thread.join();
}

namespace {

// A request with its 10-byte header of kind 0, id 0, tag 0, mode 0.
std::vector<unsigned char> Framed(const unsigned char* body, int len) {
  // A 56-byte body gives 66 bytes, with 56 stored at both offset 6 and offset 8.
  std::vector<unsigned char> out(HQ_REQUEST_HEADER_SIZE + (size_t)len, 0);
  StoreU16(&out[6], (unsigned short)len);
  StoreU16(&out[8], (unsigned short)len);
  std::memcpy(&out[HQ_REQUEST_HEADER_SIZE], body, (size_t)len);
  return out;
}

std::string TextAt(const unsigned char* p, int avail, int max) {
  std::string s;
  for (int i = 0; i < avail && i < max && p[i]; ++i) s.push_back((char)p[i]);
  return s;
}

}  // namespace

// Tries primary host 0, then 1, and asks both questions in turn over one connection. Returns 1
// when the enabled parts were gone through, even with no urgent notice found, and 0 after a failed
// connection, a failed send or a short version answer.
int BackgroundNoticeThread(HWND frame, const notice_request& request) {
  std::string host;
  int port = CHqConnection::kDefaultPort;
  if (!GetPrimaryQuoteHost(&host, &port, 0)) return 0;
  // Through the proxy and the relay as the settings copy says.
  SOCKET s = DirectConnect(request.proxy, host.c_str(), port, 5000);
  if (s == INVALID_SOCKET) {
    if (!GetPrimaryQuoteHost(&host, &port, 1)) return 0;
    s = DirectConnect(request.proxy, host.c_str(), port, 5000);
    if (s == INVALID_SOCKET) return 0;
  }
  std::vector<char> buf(HQ_PACKET_BUF_SIZE);
  if (!request.noUrgent) {
    unsigned char body[56] = {};
    StoreU16(body, HQ_URGENT_NOTICE);
    // Four digits: 37 is sent as 0037, and so is 120037. A negative number leaves the field zero.
    if (request.brokerNumber >= 0) std::snprintf((char*)body + 2, 10, "%04d", request.brokerNumber % 10000);
    const std::vector<unsigned char> req = Framed(body, sizeof body);
    if (SendAll(s, req.data(), (int)req.size()) != 0) {
      CloseSocket(s);
      return 0;
    }
    const int n = RecvAnswerFrame(s, buf.data());
    const unsigned char* a = reinterpret_cast<const unsigned char*>(buf.data());
    if (n >= 12 && a[0] == 1) {
      urgent_notice rec;
      std::memset(&rec, 0, sizeof rec);
      rec.end_date = LoadI32(a + 1);
      const int l1 = LoadU16(a + 5), l2 = LoadU16(a + 7), l3 = LoadU16(a + 9);
      // The first part is skipped. With lengths 4, 10 and 50 the title starts at 15 and the text
      // at 25; min keeps both reads inside the n bytes received.
      int off = 11 + l1;
      const std::string title = off < n ? TextAt(a + off, std::min(l2, n - off), 30) : std::string();
      off += l2;
      const std::string text = off < n ? TextAt(a + off, std::min(l3, n - off), 2048) : std::string();
      std::memcpy(rec.title, title.data(), title.size());
      std::memcpy(rec.text, text.data(), text.size());
      if (WriteFileAtomic(g_HomePath + "tmp\\bg_urgent.dat", std::string_view((const char*)&rec, sizeof rec)))
        PostMessage(frame, UM_NOTICE_READY, 2, 0);
    }
  }
  if (request.autoUpdate) {
    unsigned char body[32] = {};
    StoreU16(body, HQ_CLIENT_VERSION);
    std::memcpy(body + 2, request.productId.data(), std::min<size_t>(request.productId.size(), 10));
    StoreF32(body + 13, 5.66f);
    body[17] = (unsigned char)(request.whichAutoUpInfo - 1);
    if (request.pelmVersion) {
      const std::string t = Utf8ToGbk("禾川翠玺");
      std::memcpy(body + 20, t.data(), std::min<size_t>(t.size(), 11));
    }
    const std::vector<unsigned char> req = Framed(body, sizeof body);
    if (SendAll(s, req.data(), (int)req.size()) != 0) {
      CloseSocket(s);
      return 0;
    }
    const int n = RecvAnswerFrame(s, buf.data());
    // The change text starts at offset 178, so 179 bytes are the least that can be parsed.
    if (n < 179) {
      CloseSocket(s);
      return 0;
    }
    const unsigned char* a = reinterpret_cast<const unsigned char*>(buf.data());
    new_version_record rec;
    std::memset(&rec, 0, sizeof rec);
    // With a first byte of 0 the record stays zeroed but is still passed on below.
    if (a[0] != 0) {
      rec.mode = a[53];
      rec.version = LoadF32(a + 54);
      if (rec.version < 0.001f) rec.mode = 0;
      const std::string t = TextAt(a + 58, n - 58, 119);
      std::memcpy(rec.text, t.data(), t.size());
      const std::string c = TextAt(a + 178, n - 178, 2046);
      std::memcpy(rec.changes, c.data(), c.size());
      rec.flag = a[1];
    }
    WriteAutoUpFlag(&rec);
    PostMessage(frame, UM_SAVE_LAST_TIME, 0, 0);
  }
  CloseSocket(s);
  return 1;
}

// ---- rights -----------------------------------------------------------------

int ParseUserRights(const char* accountType, const char* rights) {
  g_RightShPremium = g_RightSzPremium = g_RightH = g_RightS = g_RightM = g_RightK = g_RightE = g_RightE2 = 0;
  g_L2PermSh = g_L2PermSz = 0;
  g_HkL2Perm = 0;
  if (accountType && std::strstr(accountType, "SDS")) g_RightS = 1;
  if (!rights || !*rights) {
    g_RightShPremium = 1;
    g_L2PermSh = 'A';
    return 1;
  }
  for (const char* p = rights; *p; ++p) {
    switch (*p) {
      case 'A': case 'B': g_RightShPremium = 1; g_L2PermSh = *p; break;
      case 'C': case 'D': g_RightSzPremium = 1; g_L2PermSz = *p; break;
      case 'H': g_RightH = 1; g_HkL2Perm = 1; break;
      case 'S': g_RightS = 1; break;
      case 'M': g_RightM = 1; break;
      case 'K': g_RightK = 1; break;
      case 'E': g_RightE = 1; g_RightE2 = 1; break;
      default: break;
    }
  }
  return 1;
}

int TakeServerPremiumRights(int granted, int hkRight) {
  // With neither granted the present rights stay; otherwise the parse replaces them all, so "H"
  // alone clears the premium flags.
  if (!granted && !hkRight) return 0;
  // Both exchanges' premium quotes and the premium order book (S); the Hong
  // Kong right (H) alone or beside them.
  return ParseUserRights("", granted && hkRight ? "ACSH" : granted ? "ACS" : "H");
}
