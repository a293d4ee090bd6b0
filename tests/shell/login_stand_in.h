// Shared pieces of the frame tests that run against the quote simulator: a
// pump that waits for a condition, and a stand-in for the login dialog that
// connects g_HqConnection and logs in as a guest.
#pragma once
#include <chrono>
#include <functional>
#include <vector>

#include "frame_test_util.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"

namespace kvframe {

// Pumps the dispatcher until done() holds; false when the seconds ran out first.
inline bool PumpUntil(ManualDispatcher& d, const std::function<bool()>& done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    d.PumpFor(10);
  }
  return true;
}

// Stands in for the login dialog: it is the connecting dialog and the answer
// window while it connects and logs in.
class LoginStandIn : public CMsgTarget {
public:
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
    if (m == UM_HQ_CONNECT_RESULT) results.push_back((int)wp);
    if (m == UM_HQ_ANSWER && g_HqAnswerHeader.tag == 116) {
      accepted = g_HqProtocol->IsLoginAccepted();
      answered = true;
    }
    if (m == UM_HQ_ANSWER && g_HqAnswerHeader.tag == 117) serverInfo = g_HqProtocol->ParseServerInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  // After Run: the server information (its clock, dates and options), read
  // as the login dialog reads it; true when it was read.
  bool AskServerInfo(ManualDispatcher& ui) {
    const HWND previous = g_AnswerWnd.load();
    g_AnswerWnd = GetSafeHwnd();
    serverInfo = -1;
    g_ReqId = MakeRequestId(&counter, 6);
    g_ReqTag = 117;
    const bool ok = g_HqProtocol->ReqServerInfo() == 1 && PumpUntil(ui, [&] { return serverInfo >= 0; }) && serverInfo == 1;
    g_AnswerWnd = previous;
    return ok;
  }
  int serverInfo = -1;
  // Connects g_HqConnection to the port and logs in; true when logged in.
  bool Run(ManualDispatcher& ui, int port) {
    const HWND previous = g_AnswerWnd.load();
    g_ConnectDlg = GetSafeHwnd();
    g_AnswerWnd = GetSafeHwnd();
    results.clear();
    answered = false;
    accepted = 0;
    g_HqConnection->SetHost("127.0.0.1", port);
    bool ok = g_HqConnection->Connect() && PumpUntil(ui, [&] { return !results.empty(); }) &&
              OnHqConnectResult(0, (unsigned)results.back()) && g_HqConnection->StartSendThread() == 1;
    if (ok) {
      g_ReqId = MakeRequestId(&counter, 6);
      g_ReqTag = 116;
      ok = g_HqProtocol->ReqLogin("guest", "") == 1 && PumpUntil(ui, [&] { return answered; }) && accepted == 1;
    }
    g_ConnectDlg = nullptr;
    g_AnswerWnd = previous;
    if (ok) g_Online = 1;
    return ok;
  }
  std::vector<int> results;
  bool answered = false;
  int accepted = 0;
  short counter = 0;
};

}  // namespace kvframe
