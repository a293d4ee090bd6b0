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
    if (IsAnswerMagic(m_packet)) ++m_droppedAnswers;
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

// With a full window, the first index k >= i of data whose byte completes a
// window that starts with the magic (the magic begins 7 bytes earlier), or len.
std::size_t CAnswerAssembler::FindEvent(const unsigned char* data, std::size_t i, std::size_t len) const {
  // Magics that begin in the window: window[1..7] followed by data[i..].
  unsigned char joint[10];
  std::memcpy(joint, m_window + 1, 7);
  const std::size_t more = len - i < 3 ? len - i : 3;
  std::memcpy(joint + 7, data + i, more);
  for (std::size_t p = 0; p < 7 && p + 4 <= 7 + more; ++p) {
    if (IsAnswerMagic(joint + p)) return i + p < len ? i + p : len;   // its event byte is data[i + p]
  }
  // Magics that begin in data, with their event byte in data too.
  for (std::size_t p = i; p + 8 <= len;) {
    const void* hit = std::memchr(data + p, 0xB1, len - 7 - p);
    if (!hit) break;
    p = (std::size_t)(static_cast<const unsigned char*>(hit) - data);
    if (IsAnswerMagic(data + p)) return p + 7;
    ++p;
  }
  return len;
}

void CAnswerAssembler::Feed(const void* data, std::size_t len, Sink& sink) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < len;) {
    if (m_windowLen == 8) {
      // Bytes up to the next event are plain appends: copy them at once.
      const std::size_t j = FindEvent(p, i, len);
      const std::size_t n = j - i;
      if (n > 0 && (std::size_t)m_fill + n <= (std::size_t)HQ_PACKET_BUF_SIZE) {
        std::memcpy(m_packet + m_fill, p + i, n);
        m_fill += (int)n;
        if (n >= 8) {
          std::memcpy(m_window, p + j - 8, 8);
        } else {
          std::memmove(m_window, m_window + n, 8 - n);
          std::memcpy(m_window + 8 - n, p + i, n);
        }
        i = j;
        continue;
      }
    }
    const unsigned char b = p[i++];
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
        if (prev >= HQ_ANSWER_HEADER_SIZE && IsAnswerMagic(m_packet)) ++m_droppedAnswers;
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
