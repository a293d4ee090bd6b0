// Shared helpers of the connection tests: a dispatcher on the test thread, a
// window that records connection messages, and a silent peer that takes
// requests and never answers.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "net/hq_connection.h"
#include "platform/core/message.h"

struct AnswerSeen {
  int index;
  unsigned short tag;
  unsigned short reqId;
  std::vector<unsigned char> body;
};

class CRecorderWnd : public CMsgTarget {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  std::vector<int> connectResults;
  std::vector<AnswerSeen> answers;
  std::function<void(const AnswerSeen&)> onAnswer;   // runs inside UM_HQ_ANSWER
};

// Pumps the dispatcher until done() or about 10 seconds passed.
bool PumpUntil(ManualDispatcher& d, const std::function<bool()>& done);

// Connects c to 127.0.0.1:port through the UM_HQ_CONNECT_RESULT path and
// starts its threads; the recorder is g_ConnectDlg and g_AnswerWnd.
bool ConnectForTest(ManualDispatcher& d, CRecorderWnd& wnd, CHqConnection& c, int port);

// A listening socket that accepts one connection and reads what it gets.
class CSilentPeer {
public:
  CSilentPeer();
  ~CSilentPeer();
  int Port() const { return m_port; }
  // Accepts the connection (once) and returns the bytes that arrived within
  // waitMs, without waiting for more.
  std::vector<unsigned char> Take(int waitMs = 200);

private:
  int m_listen = -1;
  int m_conn = -1;
  int m_port = 0;
};
