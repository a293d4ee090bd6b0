// Bounded answer reads.
#include "net/answer_reader.h"

#include "net/hq_messages.h"

// Builds readers over the two global answer buffers, with the header's unpacked length cut to the
// buffer size. The copying reads check each offset against that length, so a short answer gives
// zeros or a shorter text.
CAnswerReader CAnswerReader::Quote() {
  int len = g_HqAnswerHeader.unpacked_len;
  if (len > HQ_ANSWER_BUF_SIZE) len = HQ_ANSWER_BUF_SIZE;
  return CAnswerReader(g_HqAnswerBuf, len);
}

CAnswerReader CAnswerReader::Ds() {
  int len = g_DsAnswerHeader.unpacked_len;
  if (len > HQ_ANSWER_BUF_SIZE) len = HQ_ANSWER_BUF_SIZE;
  return CAnswerReader(g_DsAnswerBuf, len);
}

void CAnswerReader::Bytes(int off, void* out, int n) const {
  if (n <= 0) return;
  int have = 0;
  // With m_len 10, off 8 and n 4, have is 2: two bytes are copied and two zeroed.
  if (off >= 0 && off < m_len) have = m_len - off < n ? m_len - off : n;
  if (have > 0) std::memcpy(out, m_p + off, (size_t)have);
  std::memset(static_cast<unsigned char*>(out) + have, 0, (size_t)(n - have));
}

void CAnswerReader::Text(int off, char* out, int maxChars) const {
  int i = 0;
  for (; i < maxChars && off >= 0 && off + i < m_len; ++i) {
    const char c = (char)m_p[off + i];
    if (!c) break;
    out[i] = c;
  }
  out[i] = 0;
}
