// The send thread of a connection: sends the head of the send queue each
// time it is woken.
#pragma once
#include <thread>

#include "net/hq_event.h"

class CHqConnection;

// Created by CHqConnection::StartSendThread, stopped and deleted by Close.
class CReqThread {
public:
  CReqThread() = default;
  ~CReqThread();
  CReqThread(const CReqThread&) = delete;
  CReqThread& operator=(const CReqThread&) = delete;

  void Bind(CHqConnection* owner) { m_owner = owner; }
  // 1 when both events exist.
  int InitInstance() { return m_work.IsValid() && m_stop.IsValid() ? 1 : 0; }
  int ExitInstance() { return 0; }
  // Until the stop event: wait for the work event, reset it, SendNextQueued. Returns 0.
  int Run();

  bool Start();
  void Wake() { m_work.Set(); }
  // Sets the stop event, then the work event, and waits for the thread.
  void Stop();

private:
  CHqConnection* m_owner = nullptr;
  CHqEvent m_work;
  CHqEvent m_stop;
  std::thread m_thread;
};
