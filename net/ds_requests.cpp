// Builders and readers of the extended-market server (codes 9200-9420). The
// builders write the second connection's bodies; the readers read its newest
// answer (g_DsAnswerBuf) within its length and within the caller's array:
// a count is never taken beyond the records the body holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/blowfish.h"
#include "common/trading_time.h"
#include "data/history.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/shared_readers.h"
#include "net/ds_market_tables.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"

// Both globals change only in ParseDsServerInfo, which stores the whole answer in g_DsServerInfo
// and its first 31 bytes in g_DsTableHeader. LoadDsCaches compares the cached code table with that
// header and WriteDsCodes stamps it into the file, so the server record has to be parsed before
// either of them runs.
ds_code_header g_DsTableHeader;
ds_server_info g_DsServerInfo;
// ReqDsQuotes and ReqDsSortedPage set this to 0 as they send; the single-security ReqDsQuote
// leaves it running.
std::atomic<int> g_DsIdleCounter{0};

namespace {

// Copies at most n bytes of a GBK text (never half a character); the field's
// rest stays as the caller cleared it.
void PutText(unsigned char* p, const char* text, int n) {
  // A null text leaves the field as the caller cleared it, which the server reads as an empty
  // text.
  if (!text) return;
  // No terminator is written. A caller that needs one clears the buffer first and passes a length
  // below the field size, as with 8 code characters in a 9-byte field.
  const std::size_t len = GbkSafeLength(text, (std::size_t)n);
  std::memcpy(p, text, len);
}

// The market byte at off and the code text (at most 8 characters) after it.
void PutSecurity(unsigned char* buf, int off, const security_record* s) {
  // Fills 10 bytes in the layout of ds_key10. The ninth code byte is not touched, so the buffer
  // must be cleared beforehand, and the next field of a body starts at off + 10.
  buf[off] = (unsigned char)s->market;
  PutText(buf + off + 1, s->code, kDsCodeChars);
}

// The count at off: 16-bit (signed when asked), negative read as 0, at most
// max and at most the whole records of size `size` from `first` on.
int CountAt(const CAnswerReader& a, int off, int first, int size, int max, bool sign = false) {
  // Read unsigned, 0xFFFF is 65535 and gets cut to the other two limits; read signed it is -1 and
  // gives 0. Example: a count of 5 with 64-byte records from byte 6 in a body of 150 bytes gives
  // held = 144 / 64 = 2, so 2 is returned and the partial third record is ignored.
  int n = sign ? a.I16(off) : a.U16(off);
  const int held = a.Length() > first ? (a.Length() - first) / size : 0;
  return std::max(0, std::min({n, max, held}));
}

// Stores the quote; 1 when the security is one of the status bar's.
int StoreQuote(security_record* s, const quote_record& q, const ds_quote_record* ext) {
  // Callers pass a null ext when there is no extended part or it is not wanted. The two fields
  // below are then not written here.
  g_StockTable->SetDsQuote(s, &q, ext);
  if (ext) {
    // The four bytes are copied as they are, with no numeric conversion between the record's field
    // and the security's.
    std::memcpy(&s->rise_speed, &ext->value105, 4);
    std::memcpy(&s->avg_minute_volume, &ext->value109, 4);
  }
  const HqQuoteHooks& h = HqQuoteHooksRef();
  // The quote is passed on only while a trade window is registered as target and its hook is set.
  // The market is compared as an unsigned byte, the same form in which it travels in the requests.
  if (g_TradeFollow.target && h.sendToTradeWindow && g_TradeFollow.market == (std::uint8_t)s->market &&
      std::strncmp(g_TradeFollow.code, s->code, 6) == 0) {
    h.sendToTradeWindow(g_TradeFollow.target, s, &q);
    g_TradeFollow.sent = 1;
  }
  // The result lets a reader of many quotes note that a status bar security was among them and
  // refresh the window once at the end.
  return h.isStatusBarSecurity && h.isStatusBarSecurity(s) ? 1 : 0;
}

// The status window shows the new quote of one of its securities.
void RefreshStatusIf(bool seen) {
  const HqQuoteHooks& h = HqQuoteHooksRef();
  if (seen && h.refreshStatusWnd) h.refreshStatusWnd();
}

// One quote entry at off: 1 and its length in *len when whole.
int ReadEntry(const CAnswerReader& a, int off, ds_key10* key, quote_record* q, ds_quote_record* ext, bool* hasExt,
              int* len) {
  // The flag that tells a long entry from a short one lies inside the quote, so the 160 bytes of
  // the short form must be there before the real length can be known.
  if (!a.Has(off, kDsQuoteEntryShort)) return 0;
  a.Bytes(off, key, sizeof *key);
  // The ninth code byte comes from the server and is overwritten, so that key.code can be used as
  // a C string in the table lookup.
  key->code[8] = 0;
  a.Bytes(off + 10, q, sizeof *q);
  *hasExt = q->ext2 != 0;
  *len = *hasExt ? kDsQuoteEntryLong : kDsQuoteEntryShort;
  // An entry flagged as long with fewer than 300 bytes left is refused whole, even though its
  // plain quote has been read by now. On 0 the output arguments may be partly filled and must not
  // be used.
  if (*hasExt && !a.Has(off, kDsQuoteEntryLong)) return 0;
  if (*hasExt) a.Bytes(off + kDsQuoteEntryShort, ext, sizeof *ext);
  return 1;
}

}  // namespace

std::int32_t ds_info_entry::TimeValue() const {
  std::int32_t v;
  // Copied byte by byte because offset 134 is not aligned for a 32-bit read.
  std::memcpy(&v, item.head + 134, 4);
  return v;
}
std::string ds_info_entry::Text1() const {
  // The field runs from byte 2 to 65. The limit of 63 ends the text even when the server sent no
  // terminator.
  return std::string((const char*)item.head + 2, strnlen((const char*)item.head + 2, 63));
}
std::string ds_info_entry::Text2() const {
  return std::string((const char*)item.head + 66, strnlen((const char*)item.head + 66, 9));
}

void CHqProtocol::SetDsLoginKey(const std::string& key) {
  // Blowfish takes keys of at most 56 bytes, so a longer setting is cut there. ReqDsLogin uses
  // whatever is stored here, so the key has to be set before the login is sent.
  m_dsLoginKey = key.empty() ? std::string(kDsDefaultLoginKey) : key.substr(0, 56);
}

// ---- Session and tables ------------------------------------------------

int CHqProtocol::ReqDsLogin(const char* user, const char* password, int a, int b) {
  // Clearing first gives the texts their terminators and zeroes the unused bytes, since PutText
  // writes only the characters themselves.
  std::memset(m_buf, 0, 2 + kDsLoginBlock);
  StoreU16(m_buf, DS_LOGIN);
  // Offsets from here on count within the block, which starts after the 2-byte request code. The
  // code stays outside the encryption.
  unsigned char* blk = m_buf + 2;
  PutText(blk, user, 49);
  PutText(blk + 50, password, 19);
  blk[70] = 0;
  const float version = 1.02f;
  std::memcpy(blk + 71, &version, 4);
  blk[75] = (unsigned char)m_dsTradingLogin;
  blk[76] = (unsigned char)a;
  blk[77] = (unsigned char)b;
  StoreU16(blk + 78, (std::uint16_t)m_dsUserLevel);
  CBlowfish cipher;
  cipher.SetKey(m_dsLoginKey.c_str(), (short)m_dsLoginKey.size());
  // The 80 bytes are ten whole Blowfish blocks of 8, so no padding is needed. Every field must be
  // in place before this call, and a change of kDsLoginBlock has to stay a multiple of 8.
  cipher.Encrypt(blk, kDsLoginBlock);
  const int sent = SendBody(m_buf, 2 + kDsLoginBlock, DS_LOGIN);
  std::memset(m_buf, 0, 2 + kDsLoginBlock);   // no copy of the password stays behind
  return sent;
}

// Returns 1 only for an accepted login with a complete clock. On 0 the message holds the server's
// reason or the text for an incomplete answer; on 1 it is empty. The clock offset and the session
// key change only on acceptance.
int CHqProtocol::ParseDsLogin(char* message, int messageSize) {
  const CAnswerReader a = CAnswerReader::Ds();
  if (message && messageSize > 0) message[0] = 0;
  // A zero first byte is a refusal, and its reason starts at byte 3.
  if (a.Length() < 1 || a.U8(0) == 0) {
    if (message && messageSize > 0) a.Text(3, message, messageSize - 1);
    return 0;
  }
  // Byte 60 is the last one the clock needs, hence 61 bytes.
  if (!a.Has(0, 61)) {   // an acceptance without the server clock is no acceptance
    if (message && messageSize > 0) std::snprintf(message, (size_t)messageSize, "%s", "扩展行情登录应答不完整!");
    return 0;
  }
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // Seconds the server's clock is ahead of the local one, with its minute at byte 57, hour at 58
  // and second at 60. Example: server 09:30:05 and local 09:29:50 give ((9 - 9) * 60 + 30 - 29) *
  // 60 + 5 - 50 = 15.
  g_DsClockOffset = ((a.U8(58) - t.tm_hour) * 60 + a.U8(57) - t.tm_min) * 60 + a.U8(60) - t.tm_sec;
  char key[40];
  a.Text(143, key, 39);
  if (g_DsConnection) g_DsConnection->SetSessionKey(key);
  return 1;
}

int CHqProtocol::ReqDsServerInfo() {
  StoreU16(m_buf, DS_SERVER_INFO);
  return SendBody(m_buf, 2, DS_SERVER_INFO);
}

int CHqProtocol::ParseDsServerInfo(ds_server_info* out) {
  const CAnswerReader a = CAnswerReader::Ds();
  // A short answer leaves both globals and *out as they were.
  if (!a.Has(0, (int)sizeof(ds_server_info))) return 0;
  ds_server_info info;
  a.Bytes(0, &info, sizeof info);
  // The name is terminated before the copies are made, so both globals and the caller's record get
  // a name that ends within its field.
  info.head.server_name[sizeof info.head.server_name - 1] = 0;
  g_DsServerInfo = info;
  g_DsTableHeader = info.head;
  if (out) *out = info;
  return 1;
}

int CHqProtocol::ReqDsMarkets() {
  StoreU16(m_buf, DS_MARKETS);
  return SendBody(m_buf, 2, DS_MARKETS);
}

// Writes only the file ds_mrk.dat. The market table in memory follows when LoadDsMarkets reads
// that file, so it has to be called afterwards.
int CHqProtocol::ParseDsMarkets() {
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 0, 2, (int)sizeof(ds_market_record), kMaxDsMarkets, true);
  // An empty or negative count returns before the write, so the existing market file is kept.
  if (n <= 0) return 0;
  std::vector<ds_market_record> list((size_t)n);
  a.Bytes(2, list.data(), n * (int)sizeof(ds_market_record));
  return WriteDsMarkets(list.data(), n);
}

namespace {
// Shared body of the code and time requests: the first record's index as 32 bits at 2, the number
// of records at 6. With parts of 500, the second part asks for start 500 and count 500.
int TablePart(CHqProtocol& p, unsigned char* buf, unsigned short code, int start, int count) {
  std::memset(buf, 0, 8);
  StoreU16(buf, code);
  StoreU32(buf + 2, (std::uint32_t)start);
  StoreU16(buf + 6, (std::uint16_t)count);
  return p.SendBody(buf, 8, code);
}
}  // namespace

int CHqProtocol::ReqDsCodes(int start, int count) { return TablePart(*this, m_buf, DS_CODES, start, count); }
int CHqProtocol::ReqDsTimes(int start, int count) { return TablePart(*this, m_buf, DS_TIMES, start, count); }

// max counts records, not bytes. The result is the number actually stored, which is smaller than
// the count in the answer when the body is cut or the array is smaller. ParseDsTimes works the
// same way with its own record size.
int CHqProtocol::ParseDsCodes(ds_code_record* out, int max) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 4, 6, (int)sizeof(ds_code_record), max);
  a.Bytes(6, out, n * (int)sizeof(ds_code_record));
  return n;
}

int CHqProtocol::ParseDsTimes(ds_time_record* out, int max) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 4, 6, (int)sizeof(ds_time_record), max);
  a.Bytes(6, out, n * (int)sizeof(ds_time_record));
  return n;
}

// ---- Quotes ------------------------------------------------------------

int CHqProtocol::ReqDsQuote(const security_record* s) {
  if (!s) return 0;
  std::memset(m_buf, 0, 12);
  StoreU16(m_buf, DS_QUOTE);
  PutSecurity(m_buf, 2, s);
  return SendBody(m_buf, 12, DS_QUOTE);
}

int CHqProtocol::ReqDsQuotes(const ds_key10* items, int n) {
  if (!items || n <= 0) return 0;
  // Both limits leave 4 bytes for the request code and the count. Items beyond the smaller limit
  // are dropped, and the result does not tell the caller, so long lists must be split beforehand.
  n = std::min(n, (int)((HQ_MAX_REQUEST_BODY - 4) / sizeof(ds_key10)));
  n = std::min(n, (int)((sizeof m_buf - 4) / sizeof(ds_key10)));
  std::memset(m_buf, 0, 4 + (size_t)n * sizeof(ds_key10));
  StoreU16(m_buf, DS_QUOTES);
  StoreU16(m_buf + 2, (std::uint16_t)n);
  for (int i = 0; i < n; ++i) {
    unsigned char* p = m_buf + 4 + i * (int)sizeof(ds_key10);
    p[0] = items[i].market;
    PutText(p + 1, items[i].code, kDsCodeChars);   // the ninth byte stays the terminator
  }
  g_DsIdleCounter.exchange(0);
  return SendBody(m_buf, 4 + n * (int)sizeof(ds_key10), DS_QUOTES);
}

int CHqProtocol::ReqDsSortedPage(int category, int column, int start, int count, int order) {
  std::memset(m_buf, 0, 11);
  StoreU16(m_buf, DS_SORTED_PAGE);
  m_buf[2] = (unsigned char)category;
  StoreU16(m_buf + 3, (std::uint16_t)column);
  StoreU16(m_buf + 5, (std::uint16_t)start);
  StoreU16(m_buf + 7, (std::uint16_t)count);
  StoreU16(m_buf + 9, (std::uint16_t)order);
  g_DsIdleCounter.exchange(0);
  return SendBody(m_buf, 11, DS_SORTED_PAGE);
}

int CHqProtocol::ParseDsQuote(quote_record* out, ds_quote_record* out2) {
  const CAnswerReader a = CAnswerReader::Ds();
  ds_key10 key;
  quote_record q{};
  ds_quote_record ext{};
  bool hasExt = false;
  int len = 0;
  // A missing or cut entry returns here, before the outputs or the stock table are touched.
  if (!ReadEntry(a, 0, &key, &q, &ext, &hasExt, &len)) return 0;
  if (out) *out = q;
  if (out2) {
    if (hasExt) *out2 = ext;
    else std::memset(out2, 0, sizeof *out2);
  }
  security_record* s = g_StockTable ? g_StockTable->FindDsStock(key.market, key.code) : nullptr;
  // The extended part reaches the stock table only when the caller asked for it with out2;
  // ParseDsQuotes passes it on whenever it was sent. A security not in the table still returns 1
  // with the outputs filled.
  if (s) RefreshStatusIf(StoreQuote(s, q, hasExt && out2 ? &ext : nullptr) != 0);
  return 1;
}

// Stores every whole quote whose security is in the table and lists the keys read. The result
// counts the keys written, not the quotes stored: with a null keys array it is 0 although the
// table was updated.
int CHqProtocol::ParseDsQuotes(ds_key10* keys, int max) {
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = std::max(0, a.U16(0));
  int off = 2, written = 0;
  bool statusSeen = false;
  for (int i = 0; i < n; ++i) {
    ds_key10 key;
    quote_record q{};
    ds_quote_record ext{};
    bool hasExt = false;
    int len = 0;
    if (!ReadEntry(a, off, &key, &q, &ext, &hasExt, &len)) break;   // a cut entry ends the list
    // Entries differ in length, so each one's position depends on those before it. A long entry
    // followed by a short one puts the third at 2 + 300 + 160 = 462.
    off += len;
    // Entries beyond max are no longer listed, but their quotes are still stored below.
    if (keys && written < max) keys[written++] = key;
    security_record* s = g_StockTable ? g_StockTable->FindDsStock(key.market, key.code) : nullptr;
    if (s && StoreQuote(s, q, hasExt ? &ext : nullptr)) statusSeen = true;
  }
  RefreshStatusIf(statusSeen);
  return written;
}

// ---- Series --------------------------------------------------------------

namespace {
// Code, market, code text from byte 3: 12 bytes.
int SendSecurity(CHqProtocol& p, unsigned char* buf, unsigned short code, const security_record* s) {
  if (!s) return 0;
  std::memset(buf, 0, 12);
  StoreU16(buf, code);
  PutSecurity(buf, 2, s);
  return p.SendBody(buf, 12, code);
}
// Code, date, market at 6, code from 7, start at 16, count at 20: 22 bytes.
int SendDated(CHqProtocol& p, unsigned char* buf, unsigned short code, const security_record* s, int date, int start,
              int count) {
  if (!s) return 0;
  std::memset(buf, 0, 22);
  StoreU16(buf, code);
  StoreU32(buf + 2, (std::uint32_t)date);
  // Market and code take bytes 6 to 15, which is why the start follows at 16.
  PutSecurity(buf, 6, s);
  StoreU32(buf + 16, (std::uint32_t)start);
  StoreU16(buf + 20, (std::uint16_t)count);
  return p.SendBody(buf, 22, code);
}
}  // namespace

int CHqProtocol::ReqDsTicks(const security_record* s, int start, int count) {
  if (!s) return 0;
  std::memset(m_buf, 0, 18);
  StoreU16(m_buf, DS_TICKS);
  PutSecurity(m_buf, 2, s);
  StoreU32(m_buf + 12, (std::uint32_t)start);
  StoreU16(m_buf + 16, (std::uint16_t)count);
  return SendBody(m_buf, 18, DS_TICKS);
}
int CHqProtocol::ReqDsHistoryTicks(const security_record* s, int date, int start, int count) {
  return SendDated(*this, m_buf, DS_HISTORY_TICKS, s, date, start, count);
}
int CHqProtocol::ReqDsTickChart(const security_record* s, int date, int start, int count) {
  return SendDated(*this, m_buf, DS_TICK_CHART, s, date, start, count);
}
int CHqProtocol::ReqDsTrend(const security_record* s) { return SendSecurity(*this, m_buf, DS_TREND, s); }
int CHqProtocol::ReqDsPriceVolume(const security_record* s) { return SendSecurity(*this, m_buf, DS_PRICE_VOLUME, s); }

int CHqProtocol::ReqDsHistoryTrend(const security_record* s, int date) {
  if (!s) return 0;
  std::memset(m_buf, 0, 16);
  StoreU16(m_buf, DS_HISTORY_TREND);
  StoreU32(m_buf + 2, (std::uint32_t)date);
  PutSecurity(m_buf, 6, s);
  return SendBody(m_buf, 16, DS_HISTORY_TREND);
}

int CHqProtocol::ReqDsBars(const security_record* s, int period, int multiplier, int skip, int count) {
  // Unlike the other builders here, this one returns 0 when sent and -1 on failure.
  if (!s) return -1;
  std::memset(m_buf, 0, 22);
  StoreU16(m_buf, DS_BARS);
  PutSecurity(m_buf, 2, s);
  StoreU16(m_buf + 12, (std::uint16_t)period);
  StoreU16(m_buf + 14, (std::uint16_t)multiplier);
  StoreU32(m_buf + 16, (std::uint32_t)skip);
  StoreU16(m_buf + 20, (std::uint16_t)count);
  return SendBody(m_buf, 22, DS_BARS) ? 0 : -1;
}

int CHqProtocol::ReqDsBrokerQueue(const security_record* s, int a, int b) {
  if (!s) return 0;
  std::memset(m_buf, 0, 14);
  StoreU16(m_buf, DS_BROKER_QUEUE);
  m_buf[2] = (unsigned char)a;
  m_buf[3] = (unsigned char)b;
  PutSecurity(m_buf, 4, s);
  return SendBody(m_buf, 14, DS_BROKER_QUEUE);
}

int CHqProtocol::ReqDsBrokerTrack(int a) {
  std::memset(m_buf, 0, 8);
  StoreU16(m_buf, DS_BROKER_TRACK);
  StoreU32(m_buf + 2, 1);
  StoreU16(m_buf + 6, (std::uint16_t)a);
  return SendBody(m_buf, 8, DS_BROKER_TRACK);
}

int CHqProtocol::ParseDsTicks(tick_record* out, int max) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 14, 16, (int)sizeof(tick_record), max);
  a.Bytes(16, out, n * (int)sizeof(tick_record));
  return n;
}

int CHqProtocol::ParseDsTickChart(tick_record* out, int max, short* va, int* vb) {
  const CAnswerReader a = CAnswerReader::Ds();
  // The two head values are read before the array is checked, so a caller may pass a null out to
  // get them alone. ParseDsHistoryTrend does the same with its value.
  if (va) *va = (short)a.I16(14);
  if (vb) *vb = a.I32(18);
  if (!out || max <= 0) return 0;
  const int n = CountAt(a, 26, 28, (int)sizeof(tick_record), max);
  a.Bytes(28, out, n * (int)sizeof(tick_record));
  return n;
}

int CHqProtocol::ParseDsTrend(trend_point* out, int max) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 10, 12, (int)sizeof(trend_point), max);
  a.Bytes(12, out, n * (int)sizeof(trend_point));
  return n;
}

int CHqProtocol::ParseDsHistoryTrend(trend_point* out, int max, short* value) {
  const CAnswerReader a = CAnswerReader::Ds();
  if (value) *value = (short)a.I16(14);
  if (!out || max <= 0) return 0;
  const int n = CountAt(a, 18, 20, (int)sizeof(trend_point), max);
  a.Bytes(20, out, n * (int)sizeof(trend_point));
  return n;
}

// Copies the bars, repairs their prices in place and, for day bars with a security, feeds the page
// cache and the day file. The repairs come first so that the caches get the same bars as the
// caller.
int CHqProtocol::ParseDsBars(const security_record* s, bar_record* out, int max, int period, int flags) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 18, 20, (int)sizeof(bar_record), max);
  if (n <= 0) return 0;
  a.Bytes(20, out, n * (int)sizeof(bar_record));
  for (int i = 0; i < n; ++i) {
    bar_record& b = out[i];
    // A bar with any price near zero becomes a flat bar at the previous close: after a close of
    // 12.5 all four prices are 12.5. The previous bar has already been repaired, so a run of such
    // bars carries the same close on. The first two bars are left as sent.
    if (i >= 2 && (b.open < 0.0001f || b.high < 0.0001f || b.low < 0.0001f || b.close < 0.0001f)) {
      const float c = out[i - 1].close;
      std::memset(&b.open, 0, sizeof(float) * 4);
      b.open = b.high = b.low = b.close = c;
    }
    // Widens the range to include the close, beyond a tolerance of 0.0001: high 10.00 with close
    // 10.02 becomes high 10.02. The open is not compared.
    if (b.close - b.high > 0.0001f) b.high = b.close;
    if (b.low - b.close > 0.0001f) b.low = b.close;
  }
  if (period == kPeriodDay && s) {
    // Bit 0x8000 of flags turns the page cache off. The low 15 bits are divided by the bars per
    // request to give a page number from 1: if a request held 800 bars, 1600 would give page 3.
    if (!(flags & 0x8000)) {
      // The page cache alone: the day file is merged below by this market's date.
      const int saved = g_DayWriteDisk;
      g_DayWriteDisk = 0;
      WritePeriodCache(s, s->market, out, n, kPeriodDay, (flags & 0x7FFF) / BarsPerRequest() + 1);
      // The switch must be restored before the test below, which would otherwise never reach the
      // day file.
      g_DayWriteDisk = saved;
    }
    if (g_DayWriteDisk) {
      const ds_time_record* slot = g_StockTable ? g_StockTable->GetDsMarketSlot(s->ds_time_slot) : nullptr;
      const int today = TodayTradeDate(slot);
      const int last = out[n - 1].date;
      // Today's bar can still change, so it is not merged into the day file. Of 100 bars, all 100
      // are kept when the last is older than today, 99 when it is today's, and none when it is
      // dated later.
      const int keep = last < today ? n : last == today ? n - 1 : 0;
      if (keep > 0) MergeDayBars(s, out, keep, kPeriodDay);
    }
  }
  return n;
}

int CHqProtocol::ParseDsPriceVolume(price_level* out, int max) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = CountAt(a, 10, 12, (int)sizeof(price_level), max, true);
  a.Bytes(12, out, n * (int)sizeof(price_level));
  return n;
}

int CHqProtocol::ParseDsBrokerQueue(ds_broker_item* out1, ds_broker_item* out2, int max) {
  const CAnswerReader a = CAnswerReader::Ds();
  max = std::max(0, max);
  // The two list lengths are single bytes at 11 and 12; the items start at 13. Only the total of
  // both lists is returned.
  const int sent1 = a.U8(11), sent2 = a.U8(12);
  auto take = [&](int off, int sent, ds_broker_item* out) {
    const int held = a.Length() > off ? (a.Length() - off) / kDsBrokerItemSize : 0;
    const int n = out ? std::min({sent, max, held}) : 0;
    if (n > 0) a.Bytes(off, out, n * kDsBrokerItemSize);
    return n;
  };
  const int n1 = take(13, sent1, out1);
  // The second list follows every item of the first as the server sent them.
  const int n2 = take(13 + sent1 * kDsBrokerItemSize, sent2, out2);
  return n1 + n2;
}

int CHqProtocol::ParseDsBrokerTrack(unsigned char* out, int max) {
  if (!out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  // The count is 32 bits wide here, so CountAt does not fit and the same limits are applied by
  // hand.
  const int held = a.Length() > 4 ? (a.Length() - 4) / kDsBrokerTrackSize : 0;
  const int n = std::max(0, std::min({a.I32(0), max, held}));
  a.Bytes(4, out, n * kDsBrokerTrackSize);
  return n;
}

// ---- F10, rankings, files and information ------------------------------

int CHqProtocol::ReqDsF10Titles(const char* code, int kind, int value) {
  if (!code) return 0;
  std::memset(m_buf, 0, 14);
  StoreU16(m_buf, DS_F10_TITLES);
  StoreU16(m_buf + 2, (std::uint16_t)kind);
  // The code fills the six bytes up to the value at 10, so a six-character code has no terminator
  // in the body.
  PutText(m_buf + 4, code, 6);
  StoreU16(m_buf + 10, (std::uint16_t)value);
  return SendBody(m_buf, 14, DS_F10_TITLES);
}

int CHqProtocol::ReqDsF10Search(const security_record* s, int kind, int value, const char* text, int a, int b,
                                int c) {
  if (!s) return 0;
  std::memset(m_buf, 0, 104);
  StoreU16(m_buf, DS_F10_SEARCH);
  StoreU16(m_buf + 2, (std::uint16_t)kind);
  PutText(m_buf + 4, s->code, 6);
  StoreU16(m_buf + 10, (std::uint16_t)value);
  PutText(m_buf + 12, text, 78);
  StoreU32(m_buf + 92, (std::uint32_t)a);
  StoreU32(m_buf + 96, (std::uint32_t)b);
  StoreU16(m_buf + 100, (std::uint16_t)c);
  return SendBody(m_buf, 104, DS_F10_SEARCH);
}

// The titles go into the shared g_F10Index, not into an array of the caller's.
int CHqProtocol::ParseDsF10Titles() { return ReadF10Table(CAnswerReader::Ds(), &g_F10Index[0][0], kF10IndexSize); }

int CHqProtocol::ParseDsF10Search(char* out, int outSize) {
  return ReadF10SearchText(CAnswerReader::Ds(), out, outSize);
}

int CHqProtocol::ReqDsRanking(int category, int count) {
  std::memset(m_buf, 0, 12);
  StoreU16(m_buf, DS_RANKING);
  m_buf[2] = (unsigned char)category;
  // The count travels as one byte, so values above 255 cannot be asked for.
  m_buf[11] = (unsigned char)count;
  return SendBody(m_buf, 12, DS_RANKING);
}

int CHqProtocol::ParseDsRanking(ranking_block* out, int maxBlocks) {
  return ReadRankingBlocks(CAnswerReader::Ds(), out, maxBlocks, true);
}

int CHqProtocol::ReqDsFileInfo(const char* name) {
  std::memset(m_buf, 0, 42);
  StoreU16(m_buf, DS_FILE_INFO);
  PutText(m_buf + 2, name, 39);
  return SendBody(m_buf, 42, DS_FILE_INFO);
}

int CHqProtocol::ReqDsFileChunk(const char* name, int length, int offset) {
  std::memset(m_buf, 0, 50);
  StoreU16(m_buf, DS_FILE_CHUNK);
  // In the body the offset comes before the length, the reverse of the parameter order.
  StoreU32(m_buf + 2, (std::uint32_t)offset);
  StoreU32(m_buf + 6, (std::uint32_t)length);
  PutText(m_buf + 10, name, 39);
  return SendBody(m_buf, 50, DS_FILE_CHUNK);
}

int CHqProtocol::ParseDsFileInfo(char* status, char* text) {
  return ReadFlagText(CAnswerReader::Ds(), status, text);
}

// Returns the length the server states, while *have gets the bytes copied. The two differ when the
// answer is cut or out is too small: a stated 1000 in a body of 906 bytes returns 1000 with *have
// 900. A caller must compare them before moving on to the next offset.
int CHqProtocol::ParseDsFileChunk(unsigned char* out, int outSize, int* have, int* value) {
  const CAnswerReader a = CAnswerReader::Ds();
  if (value) *value = a.I32(0);
  if (have) *have = 0;
  const int len = a.U16(4);
  if (len > kFileChunkBytes) return -1;   // no chunk is longer than asked
  const int n = std::min({len, std::max(0, a.Length() - 6), out ? std::max(0, outSize) : 0});
  if (n > 0) std::memcpy(out, a.Data() + 6, (size_t)n);
  if (have) *have = n;
  return len;
}

int CHqProtocol::ReqDsInfoList(const char* text1, const char* text2, int a, int b, int c, int d) {
  std::memset(m_buf, 0, 92);
  StoreU16(m_buf, DS_INFO_LIST);
  // The two texts sit at 2 and 66, the same places as in the head of a ds_info_item.
  PutText(m_buf + 2, text1, 63);
  PutText(m_buf + 66, text2, 9);
  StoreU32(m_buf + 76, (std::uint32_t)a);
  StoreU32(m_buf + 80, (std::uint32_t)b);
  StoreU32(m_buf + 84, (std::uint32_t)c);
  StoreU32(m_buf + 88, (std::uint32_t)d);
  return SendBody(m_buf, 92, DS_INFO_LIST);
}

int CHqProtocol::ReqDsInfoText(const ds_info_entry& item, int value) {
  std::memset(m_buf, 0, 74);
  StoreU16(m_buf, DS_INFO_TEXT);
  StoreU32(m_buf + 2, (std::uint32_t)item.TimeValue());
  // The item is named to the server by its time value and its two texts joined with an underscore,
  // all taken from the entry ParseDsInfoList built.
  const std::string name = item.Text1() + "_" + item.Text2();
  PutText(m_buf + 6, name.c_str(), 63);
  StoreU32(m_buf + 70, (std::uint32_t)value);
  return SendBody(m_buf, 74, DS_INFO_TEXT);
}

int CHqProtocol::ParseDsInfoList(std::vector<ds_info_entry>* items, int max) {
  if (!items || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Ds();
  const int n = std::max(0, a.I32(4));
  int off = 8, added = 0;
  // The stated count only bounds the loop; the checks below end it at the first item the body does
  // not hold whole. Entries are appended, so a caller wanting a fresh list clears the vector
  // first.
  for (int i = 0; i < n && added < max; ++i) {
    if (!a.Has(off, kDsInfoItemHead + 2)) break;
    const int len = a.I16(off + kDsInfoItemHead);
    if (len < 0 || !a.Has(off + kDsInfoItemHead + 2, len + 1)) break;   // text and terminator must be there
    ds_info_entry e;
    a.Bytes(off, e.item.head, kDsInfoItemHead);
    e.item.textLength = (std::int16_t)len;
    const char* text = (const char*)a.Data() + off + kDsInfoItemHead + 2;
    e.item.firstText = len > 0 ? text[0] : 0;
    // The text ends at its first zero byte, so display can be shorter than textLength says.
    e.display = std::to_string(e.TimeValue()) + " - " + std::string(text, strnlen(text, (size_t)len));
    items->push_back(std::move(e));
    ++added;
    // The step uses the sent length, including the terminator: a text of 10 bytes advances by 152
    // + 2 + 10 + 1 = 165.
    off += kDsInfoItemHead + 2 + len + 1;
  }
  return added;
}

int CHqProtocol::ParseDsInfoText(char* out, int outSize, std::int32_t* value) {
  const CAnswerReader a = CAnswerReader::Ds();
  if (value) *value = a.I32(0);
  if (!out || outSize <= 0) return 0;
  // The smallest of the stated length, the room before the terminator and the bytes after the
  // 8-byte head; a negative length counts as 0.
  const int len = std::max(0, std::min({a.I32(4), outSize - 1, std::max(0, a.Length() - 8)}));
  // The text stops at an embedded zero, so the result is the length of the C string in out and may
  // be less than the server stated.
  const int n = (int)strnlen((const char*)a.Data() + 8, (size_t)len);
  std::memcpy(out, a.Data() + 8, (size_t)n);
  out[n] = 0;
  return n;
}
