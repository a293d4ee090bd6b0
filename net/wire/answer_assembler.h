// Cuts the answer stream of a connection into whole answers: finds each
// answer by its magic, collapses the doubled magic of the byte stuffing and
// hands every complete answer (header and de-stuffed body) to a callback.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/wire/hq_frame.h"

// A pure state machine over a byte stream: feed it whatever each read
// returned, in any pieces. One object per connection, used by one thread.
//
// An answer is complete when its header's length at offset 12 (lowered by 4
// for every doubled magic collapsed) equals the bytes collected after its
// header. Bytes before the first magic, answers whose length does not match
// the bytes before the next magic, answers with an empty body, and collected
// bytes beyond the packet buffer (HQ_PACKET_BUF_SIZE) are dropped; after an
// overflow it looks for the next magic.
class CAnswerAssembler {
public:
  // Called for each complete answer. header is the collected header with the
  // lowered length at offset 12; body holds header.packed_len bytes. Both
  // point into the assembler and stay valid only during the call.
  class Sink {
  public:
    virtual ~Sink() = default;
    virtual void OnAnswer(const hq_answer_header& header, const unsigned char* body, int len) = 0;
  };

  CAnswerAssembler() = default;
  CAnswerAssembler(const CAnswerAssembler&) = delete;
  CAnswerAssembler& operator=(const CAnswerAssembler&) = delete;

  // Scans the bytes of one read in order; sink receives the answers completed by them.
  void Feed(const void* data, std::size_t len, Sink& sink);
  // Forgets everything collected (a new connection).
  void Reset();

  int Fill() const { return m_fill; }
  // Collected bytes thrown away so far (partial answers, junk, overflows).
  std::uint64_t DroppedBytes() const { return m_dropped; }
  // Answers thrown away so far: a header whose length did not match the
  // bytes before the next answer, or that grew past the packet buffer.
  std::uint64_t DroppedAnswers() const { return m_droppedAnswers; }

private:
  void Append(unsigned char b);
  std::size_t FindEvent(const unsigned char* data, std::size_t i, std::size_t len) const;
  void Dispatch(int total, Sink& sink);
  int CollectedLength() const { return LoadU16(m_packet + 12); }

  unsigned char m_packet[HQ_PACKET_BUF_SIZE] = {};
  int m_fill = 0;
  unsigned char m_window[8] = {};
  int m_windowLen = 0;
  std::uint64_t m_dropped = 0;
  std::uint64_t m_droppedAnswers = 0;
};
