// The send thread.
#include "net/req_thread.h"

#include "net/hq_connection.h"

CReqThread::~CReqThread() { Stop(); }

bool CReqThread::Start() {
  if (m_thread.joinable() || !InitInstance()) return false;
  m_stop.Reset();
  m_work.Reset();
  m_thread = std::thread([this] {
    Run();
    ExitInstance();
  });
  return true;
}

void CReqThread::Stop() {
  if (!m_thread.joinable()) return;
  m_stop.Set();
  // Run sleeps on the work event without a timeout, so setting the stop event alone would leave
  // join waiting.
  m_work.Set();
  m_thread.join();
}

int CReqThread::Run() {
  while (!m_stop.IsSet()) {
    m_work.Wait(-1);
    // Reset comes before the send, so a Wake during SendNextQueued stays set.
    m_work.Reset();
    if (m_stop.IsSet()) break;
    if (m_owner) m_owner->SendNextQueued();
  }
  return 0;
}
