// The receive thread of a connection: reads the socket, cuts the stream into
// answers, unpacks each into the connection's answer buffers and announces
// it with UM_HQ_ANSWER, waiting until the receiver has handled it.
#pragma once
#include <atomic>
#include <thread>

#include "net/hq_event.h"
#include "net/wire/answer_assembler.h"
#include "platform/core/message.h"

class CHqSocket;
class CHqConnection;

// Created by CHqSocket::StartReceiveThread, stopped and deleted by Close.
// The receive thread writes only its own connection's buffers and flags.
class CReceiveThread : public CAnswerAssembler::Sink {
public:
  CReceiveThread() = default;
  ~CReceiveThread() override;
  CReceiveThread(const CReceiveThread&) = delete;
  CReceiveThread& operator=(const CReceiveThread&) = delete;

  // Stores the six values and checks the stop event; 1 when it exists.
  int Bind(CHqSocket* socket, CHqConnection* owner, int index, void* bodyBuffer, int bodySize, void* headerCopy);
  int InitInstance() { return 1; }
  int ExitInstance() { return 0; }
  // The thread's body: until the stop event, wait for the socket, read at most
  // HQ_PACKET_BUF_SIZE bytes, feed them to the reassembler. 0 when stopped.
  int Run();

  bool Start();
  // Sets the stop event and waits for the thread to end. Every wait of the
  // thread (the socket, the receiver of an answer) watches the stop event,
  // so this returns promptly, also when called from the handler of an answer.
  void Stop();

  // Answers completed by the reassembler (receive thread).
  void OnAnswer(const hq_answer_header& header, const unsigned char* body, int len) override;
  // Bytes as read from the socket; Run calls it, tests may feed it directly.
  // An answer that could not be read (it does not unpack, or its length did
  // not match) is told to the answers' receiver (UM_HQ_BAD_ANSWER); after
  // kUnreadableAnswerLimit in a row the link is closed as lost.
  void FeedBytes(const unsigned char* data, int len);

private:
  void Unreadable();
  HWND AnswerTarget() const;

  CHqSocket* m_socket = nullptr;
  bool m_broken = false;   // closed for unreadable answers: the rest is not read
  std::uint64_t m_droppedSeen = 0;
  CHqConnection* m_owner = nullptr;
  int m_index = 0;
  unsigned char* m_body = nullptr;
  int m_bodySize = 0;
  hq_answer_header* m_header = nullptr;
  CHqEvent m_stop;
  std::thread m_thread;
  CAnswerAssembler m_assembler;
  unsigned char m_read[HQ_PACKET_BUF_SIZE];
};

// Sends message to target on the UI thread and waits until it was handled,
// or until stop is set (then the message is not delivered if it has not
// started yet). True when it was delivered. From the UI thread it calls the
// target at once.
bool SendMessageUnlessStopped(HWND target, UINT message, WPARAM wParam, LPARAM lParam, const CHqEvent& stop);
