// The parser entry points that the fuzzers drive and the corpus replay test
// runs: any bytes in, no crash, no read or write out of bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/quote_decoders.h"
#include "net/wire/answer_assembler.h"

namespace fuzz {

struct UnpackSink : CAnswerAssembler::Sink {
  std::vector<unsigned char> out = std::vector<unsigned char>(HQ_ANSWER_BUF_SIZE);
  int answers = 0;
  void OnAnswer(const hq_answer_header& h, const unsigned char* body, int len) override {
    if (UnpackAnswerBody(h, body, len, out.data(), (int)out.size()) >= 0) ++answers;
  }
};

// The stream in pieces: the first byte chooses the piece length.
inline int FeedAssembler(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CAnswerAssembler a;
  UnpackSink sink;
  const std::size_t step = 1 + data[0] * 37u;
  for (std::size_t at = 1; at < size; at += step) a.Feed(data + at, std::min(step, size - at), sink);
  return sink.answers;
}

// Every reader of the quote connection over the bytes as an answer body.
inline void RunReaders(const std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::min<std::size_t>(size, HQ_ANSWER_BUF_SIZE);
  std::memset(g_HqAnswerBuf, 0, sizeof g_HqAnswerBuf);
  if (n) std::memcpy(g_HqAnswerBuf, data, n);
  g_HqAnswerHeader = hq_answer_header{};
  g_HqAnswerHeader.unpacked_len = (std::uint16_t)n;
  CHqProtocol p;
  int d1, d2, s1, s2;
  char refused, result, flag, message[128];
  p.IsLoginAccepted();
  p.GetUserLoginAnswer(&result, message, &flag);
  p.ParseServerInfo(&d1, &d2, &s1, &s2, &refused);
  p.ParseMessageConfig();
  p.ParseStatusMessage();
  p.CheckNoticeSerial(&d1, &d2);
  p.GetStockCountAnswer();
  static security_list_entry entries[400];
  p.GetStockListAnswer(entries, 400);
  static security_record sz[4], sh[4];
  p.ParseFinanceData(4, 4, sz, sh);
  for (int i = 0; i < 4; ++i) DecodeSecurityEntry(&entries[i], &sz[i]);
  const int len = (int)n;
  for (int start : {0, 4}) {
    quote_entry q;
    grid_quote_entry g;
    order_queue_entry o;
    for (short pos = (short)start, i = 0; pos < len && i < 80; ++i)
      if (!DecodeQuoteEntry(g_HqAnswerBuf, len, &q, &pos, 1, 1)) break;
    short pos = (short)start;
    DecodeQuoteSinceEntry(g_HqAnswerBuf, len, &q, &pos);
    pos = (short)start;
    DecodeGridQuoteEntry(g_HqAnswerBuf, len, &g, &pos, 1);
    pos = (short)start;
    DecodeOrderQueueEntry(g_HqAnswerBuf, len, &o, &pos);
  }
}

}  // namespace fuzz
