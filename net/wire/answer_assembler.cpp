// The answer reassembler: an 8-byte window over the newest stream bytes
// tells a header's magic from a doubled magic inside a body.
#include "net/wire/answer_assembler.h"

#include <cstring>

void CAnswerAssembler::Reset() {
  m_fill = 0;
  m_windowLen = 0;
}

void CAnswerAssembler::Append(unsigned char b) {
  if (m_fill >= HQ_PACKET_BUF_SIZE) {
    // No answer is this long: drop what was collected but keep the newest
    // bytes (the window, b being its last), so a magic that is arriving is
    // still found. The packet always ends with the window's older bytes.
    m_dropped += (std::uint64_t)(m_fill - (m_windowLen - 1));
    std::memcpy(m_packet, m_window, (std::size_t)m_windowLen);
    m_fill = m_windowLen;
    return;
  }
  m_packet[m_fill++] = b;
}

void CAnswerAssembler::Dispatch(int total, Sink& sink) {
  hq_answer_header h;
  std::memcpy(&h, m_packet, sizeof h);
  sink.OnAnswer(h, m_packet + HQ_ANSWER_HEADER_SIZE, total - HQ_ANSWER_HEADER_SIZE);
}

void CAnswerAssembler::Feed(const void* data, std::size_t len, Sink& sink) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < len; ++i) {
    const unsigned char b = p[i];
    if (m_windowLen < 7) {
      m_window[m_windowLen++] = b;
      Append(b);
      continue;
    }
    if (m_windowLen == 7) {
      m_window[7] = b;
      m_windowLen = 8;
    } else {
      std::memmove(m_window, m_window + 1, 7);
      m_window[7] = b;
    }
    if (!IsAnswerMagic(m_window)) {
      Append(b);
    } else if (IsAnswerMagic(m_window + 4)) {
      // A doubled magic inside a body: keep one copy.
      m_fill = m_fill >= 3 ? m_fill - 3 : 0;
      if (m_fill >= 14) StoreU16(m_packet + 12, (std::uint16_t)(CollectedLength() - 4));
      m_windowLen = 0;
    } else {
      // A new answer starts: the packet holds the previous answer and the
      // first 7 bytes of the new header.
      const int prev = m_fill - 7;
      if (prev > HQ_ANSWER_HEADER_SIZE && IsAnswerMagic(m_packet) && CollectedLength() == prev - HQ_ANSWER_HEADER_SIZE) {
        Dispatch(prev, sink);
      } else {
        m_dropped += (std::uint64_t)(prev > 0 ? prev : 0);
      }
      std::memcpy(m_packet, m_window, 8);
      m_fill = 8;
    }
  }
  if (m_fill > HQ_ANSWER_HEADER_SIZE && IsAnswerMagic(m_packet) && CollectedLength() == m_fill - HQ_ANSWER_HEADER_SIZE) {
    Dispatch(m_fill, sink);
    m_fill = 0;
    m_windowLen = 0;
  }
}
