// Builders and readers of the premium tick-by-tick trades and rankings, the
// main-force monitor events and the online popularity lists.
#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/series_decoders.h"

namespace {
// Code, market, code, a 32-bit value at 10 and a 16-bit one at 14.
int SendTickByTick(CHqProtocol& p, unsigned char* buf, unsigned short code, const security_record* s, int value,
                   int last) {
  // Without a security or without Level 2 nothing is built or sent, and the caller gets 0.
  if (!s || !IsLevel2Enabled()) return 0;
  StoreU16(buf, code);
  StoreU16(buf + 2, (std::uint16_t)s->market);
  // Six characters without a terminator, so the next field starts at 10 and the body ends at 16.
  std::memcpy(buf + 4, s->code, 6);
  StoreU32(buf + 10, (std::uint32_t)value);
  StoreU16(buf + 14, (std::uint16_t)last);
  return p.SendBody(buf, 16, code);
}
int SendPair(CHqProtocol& p, unsigned char* buf, unsigned short code, int a, int b) {
  if (!IsLevel2Enabled()) return 0;
  StoreU16(buf, code);
  StoreU16(buf + 2, (std::uint16_t)a);
  StoreU16(buf + 4, (std::uint16_t)b);
  StoreU32(buf + 6, 0);
  return p.SendBody(buf, 10, code);
}
}  // namespace

int CHqProtocol::ReqTickByTick(const security_record* s, int value) {
  // The same 16-byte body as the follow-up request, with 0 in the count field.
  return SendTickByTick(*this, m_buf, HQ_TICK_BY_TICK, s, value, 0);
}
int CHqProtocol::ReqTickByTickMore(const security_record* s, int value, int count, int forward) {
  // The direction is carried by the request code alone; the body is laid out the same both ways.
  return SendTickByTick(*this, m_buf, forward ? HQ_TICK_BY_TICK_FORWARD : HQ_TICK_BY_TICK_BACK, s, value, count);
}
int CHqProtocol::ReqOrderRanking(int a, int b) { return SendPair(*this, m_buf, HQ_ORDER_RANKING, a, b); }
int CHqProtocol::ReqCancelRanking(int a, int b) { return SendPair(*this, m_buf, HQ_CANCEL_RANKING, a, b); }
int CHqProtocol::ReqCancelRanking2(int a, int b) { return SendPair(*this, m_buf, HQ_CANCEL_RANKING2, a, b); }

int CHqProtocol::ReqIndustryRanking(int a) {
  if (!IsLevel2Enabled()) return 0;
  StoreU16(m_buf, HQ_INDUSTRY_RANKING);
  StoreU16(m_buf + 2, (std::uint16_t)a);
  StoreU32(m_buf + 4, 0);
  return SendBody(m_buf, 8, HQ_INDUSTRY_RANKING);
}

// Unlike the ranking requests, this one goes out without asking for Level 2.
int CHqProtocol::ReqMonitorEvents(int kind, int start, int count) {
  StoreU16(m_buf, HQ_MONITOR_EVENTS);
  StoreU16(m_buf + 2, (std::uint16_t)kind);
  StoreU32(m_buf + 4, (std::uint32_t)start);
  StoreU32(m_buf + 8, (std::uint32_t)count);
  return SendBody(m_buf, 12, HQ_MONITOR_EVENTS);
}

int CHqProtocol::ReqMonitorEventsBasic(int start) {
  StoreU16(m_buf, HQ_MONITOR_EVENTS_BASIC);
  StoreU32(m_buf + 2, (std::uint32_t)start);
  StoreU32(m_buf + 6, 500);
  StoreU32(m_buf + 10, 0);
  return SendBody(m_buf, 14, HQ_MONITOR_EVENTS_BASIC);
}

int CHqProtocol::ReqOnlineCount() {
  StoreU16(m_buf, HQ_ONLINE_COUNT);
  StoreU16(m_buf + 2, 0);
  return SendBody(m_buf, 4, HQ_ONLINE_COUNT);
}

int CHqProtocol::ParseTickByTick(const security_record* s, int* value) {
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  char code[7] = {};
  a.Bytes(2, code, 6);
  // The answer must be for the security asked about: market at 0, code at 2, then the value at 8,
  // which makes 12 bytes the least length. A mismatch leaves *value untouched.
  if (a.Length() < 12 || a.U16(0) != (int)(std::uint8_t)s->market || std::strncmp(code, s->code, 6) != 0) return 0;
  if (value) *value = a.I32(8);
  return 1;
}

int CHqProtocol::ParseTickByTickMore(const security_record* s, tick_by_tick_record* out, int max, int* value) {
  (void)s;
  const CAnswerReader a = CAnswerReader::Quote();
  // Unmasks the body in place in the shared answer buffer, so it has to come before the first
  // field is read. XOR undoes itself: parsing the same answer a second time would mask it again.
  for (int i = 0; i < a.Length(); ++i) g_HqAnswerBuf[i] ^= g_AnswerKeys[1];
  if (!out || max <= 0) return 0;
  // All max records are cleared, not only the ones decoded, so the unused tail reads as zero.
  std::memset(static_cast<void*>(out), 0, sizeof *out * (size_t)max);
  // The count from the wire is forced into 0..max: with max 100, 250 gives 100 and -1 gives 0.
  const int n = std::max(0, std::min(a.I16(0), max));
  if (value) *value = a.I32(2);
  // The records follow the 2-byte count and the 4-byte value.
  int pos = 6;
  return DecodeTickByTick(a.Data(), a.Length(), out, n, &pos);
}

namespace {
// A ranking block is taken only whole: a shorter answer leaves out as it was.
int TakeRankingBlock(unsigned char* out, int size) {
  const CAnswerReader a = CAnswerReader::Quote();
  if (!out || a.Length() < size) return 0;
  a.Bytes(0, out, size);
  return 1;
}
}  // namespace

int CHqProtocol::ParseOrderRanking(unsigned char out[kOrderRankingSize]) {
  return TakeRankingBlock(out, kOrderRankingSize);
}
int CHqProtocol::ParseCancelRanking(unsigned char out[kCancelRankingSize]) {
  return TakeRankingBlock(out, kCancelRankingSize);
}
int CHqProtocol::ParseCancelRanking2(unsigned char out[kCancelRanking2Size]) {
  return TakeRankingBlock(out, kCancelRanking2Size);
}

int CHqProtocol::ParseIndustryRanking(float* total, unsigned char out1[120], unsigned char out2[500]) {
  const CAnswerReader a = CAnswerReader::Quote();
  // The three parts lie back to back: the total at 0, 120 bytes from 4 and 500 bytes from 124. A
  // null output skips its part.
  if (total) *total = a.F32(0);
  if (out1) a.Bytes(4, out1, 120);
  if (out2) a.Bytes(124, out2, 500);
  return 1;
}

int CHqProtocol::ParseMonitorEvents(void* out, int max) {
  const CAnswerReader a = CAnswerReader::Quote();
  // Counts the whole events behind the 2-byte count; a partial last one is dropped.
  const int held = std::max(0, (a.Length() - 2) / kMonitorEventSize);
  // The announced count is believed only as far as the body and kMaxMonitorEvents allow.
  const int n = std::min({a.I16(0), kMaxMonitorEvents, held});
  if (n <= 0) return 0;
  if (!out) return n;   // the counting call: what the answer holds
  const int k = std::min(n, max);
  if (k <= 0) return 0;
  a.Bytes(2, out, k * kMonitorEventSize);
  return k;
}

int CHqProtocol::ParseMonitorEventsBasic(unsigned char* out, int max, int* next) {
  const CAnswerReader a = CAnswerReader::Quote();
  const int held = std::max(0, (a.Length() - 8) / kMonitorEventBasicSize);
  // The header here is 8 bytes: the next position at 0, the count at 4. There is no counting call
  // in this form; a null out gives 0.
  const int k = std::min({a.I32(4), max, held});
  if (k <= 0 || !out) return 0;
  a.Bytes(8, out, k * kMonitorEventBasicSize);
  // Written only when events were copied, so after a 0 the caller still has its old position.
  if (next) *next = a.I32(0);
  return k;
}

int CHqProtocol::ParseOnlineCount(online_count_answer* out) {
  if (!out) return 0;
  *out = online_count_answer{};
  const CAnswerReader a = CAnswerReader::Quote();
  for (int i = 0; i < 3; ++i) out->values[i] = a.I32(4 * i);
  a.Text(12, out->server, 20);
  for (int list = 0; list < kPopularityLists; ++list) {
    const int n = std::clamp(a.I16(33 + 2 * list), 0, kPopularityItems);
    out->counts[list] = (std::int16_t)n;
    for (int i = 0; i < n; ++i) {
      // Each list has a fixed 880 bytes, room for 80 items of 11: market byte, 6-character code,
      // 32-bit popularity. Item 2 of list 1 starts at 41 + 880 + 22 = 943.
      const int off = 41 + list * 880 + i * 11;
      char code[7] = {};
      a.Bytes(off + 1, code, 6);
      const int number = a.Has(off, 11) && g_StockTable ? g_StockTable->FindIndex(code, a.U8(off)) : -1;
      // One item that is cut off or not in the stock table ends the parse: this list is emptied,
      // earlier lists stay filled, and later lists and the text keep their reset values.
      if (number < 0) {
        out->counts[list] = 0;
        return 0;
      }
      out->numbers[list][i] = (std::int16_t)number;
      out->popularity[list][i] = a.I32(off + 7);
    }
  }
  // The text length follows the lists: 41 + 4 * 880 = 3561. A length that is not positive or runs
  // past the body leaves the text as reset, and the answer still counts as good.
  const std::int32_t len = a.I32(3561);
  if (len > 0 && a.Has(3565, len)) out->text.assign(reinterpret_cast<const char*>(a.Data()) + 3565, (size_t)len);
  return 1;
}
