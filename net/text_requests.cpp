// Builders and readers of the announcement lists and texts, the F10 texts,
// server files in chunks and the after-hours day data, statistics and quotes.
#include "net/text_requests.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/bar_record.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/shared_readers.h"
#include "net/packed_cursor.h"
#include "platform/core/gbk.h"

unsigned char g_F10Titles[kF10MaxEntries][kF10TitleSize];
unsigned char g_F10Index[kF10MaxEntries][kF10IndexSize];
int g_F10Count = 0;

namespace {

// A text cut to at most n bytes (never inside a double-byte character).
void PutName(unsigned char* p, const char* text, int n) {
  // A null text leaves the field as it is and no terminator is written, so callers zero the field
  // first and keep room after the n bytes.
  if (!text) return;
  std::memcpy(p, text, (size_t)GbkSafeLength(text, n));
}

// Copies the body from off to its end into out (outSize bytes with the terminator).
void CopyText(const CAnswerReader& a, int off, char* out, int outSize) {
  if (!out || outSize <= 0) return;
  // The body's own length decides how much is copied, not a length field. A body ending before off
  // gives a negative difference, clamped to 0, and out becomes an empty string.
  const int n = std::clamp(a.Length() - off, 0, outSize - 1);
  if (n > 0) std::memcpy(out, a.Data() + off, (size_t)n);
  out[n] = 0;
}

}  // namespace

int CHqProtocol::ReqNewsList(int category, int start) {
  StoreU16(m_buf, HQ_NEWS_LIST);
  StoreU16(m_buf + 2, (std::uint16_t)category);
  StoreU16(m_buf + 4, (std::uint16_t)start);
  return SendBody(m_buf, 6, HQ_NEWS_LIST);
}

int CHqProtocol::ReqNewsText(int category, int item) {
  StoreU16(m_buf, HQ_NEWS_TEXT);
  StoreU16(m_buf + 2, (std::uint16_t)category);
  StoreU16(m_buf + 4, (std::uint16_t)item);
  return SendBody(m_buf, 6, HQ_NEWS_TEXT);
}

int CHqProtocol::ReqNewsTextPart(int category, int item, int offset) {
  StoreU16(m_buf, HQ_NEWS_TEXT_PART);
  StoreU16(m_buf + 2, (std::uint16_t)category);
  StoreU16(m_buf + 4, (std::uint16_t)item);
  // Unlike category and item, the offset has 32 bits, so parts beyond 65,535 can still be asked
  // for.
  StoreU32(m_buf + 6, (std::uint32_t)offset);
  return SendBody(m_buf, 10, HQ_NEWS_TEXT_PART);
}

int CHqProtocol::ReqFileInfo(const char* name) {
  std::memset(m_buf, 0, 42);
  StoreU16(m_buf, HQ_FILE_INFO);
  // The name fills at most bytes 2 to 40, which leaves the zeroed byte 41 as its terminator.
  PutName(m_buf + 2, name, 39);
  return SendBody(m_buf, 42, HQ_FILE_INFO);
}

int CHqProtocol::ReqFileChunk(const char* name, int offset) {
  std::memset(m_buf, 0, 110);
  StoreU16(m_buf, HQ_FILE_CHUNK);
  StoreU32(m_buf + 2, (std::uint32_t)offset);
  // The size asked for is the same in each request, so a caller moves through the file by offset
  // alone.
  StoreU32(m_buf + 6, (std::uint32_t)kFileChunkBytes);
  PutName(m_buf + 10, name, 99);
  return SendBody(m_buf, 110, HQ_FILE_CHUNK);
}

namespace {
// Code, a 16-bit kind and the 6-character code at 4; len bytes in all.
void KindAndCode(unsigned char* buf, unsigned short code, int kind, const char* stock, int len) {
  // This clears the whole request, so callers must add their own fields afterwards. len must be at
  // least 10; a code shorter than six characters is padded by these zeros.
  std::memset(buf, 0, (size_t)len);
  StoreU16(buf, code);
  StoreU16(buf + 2, (std::uint16_t)kind);
  if (stock) std::memcpy(buf + 4, stock, std::min<size_t>(6, std::strlen(stock)));
}
}  // namespace

int CHqProtocol::ReqF10Catalog(const char* code, int kind) {
  if (!code) return 0;
  KindAndCode(m_buf, HQ_F10_CATALOG, kind, code, 10);
  return SendBody(m_buf, 10, HQ_F10_CATALOG);
}

int CHqProtocol::ReqF10Text(const char* code, int length, int offset, int alternative) {
  if (!code) return 0;
  const unsigned short c = alternative ? HQ_F10_TEXT_ALT : HQ_F10_TEXT;
  std::memset(m_buf, 0, 14);
  StoreU16(m_buf, c);
  StoreU32(m_buf + 2, (std::uint32_t)offset);
  // Here the offset and length come before the code, so KindAndCode does not fit. The length keeps
  // only its low 16 bits: 70,000 would go out as 4,464.
  StoreU16(m_buf + 6, (std::uint16_t)length);
  std::memcpy(m_buf + 8, code, std::min<size_t>(6, std::strlen(code)));
  return SendBody(m_buf, 14, c);
}

int CHqProtocol::ReqF10Titles(const char* code, int kind) {
  if (!code) return 0;
  KindAndCode(m_buf, HQ_F10_TITLES, kind, code, 10);
  return SendBody(m_buf, 10, HQ_F10_TITLES);
}

int CHqProtocol::ReqF10Index(const char* code, int kind, int value) {
  if (!code) return 0;
  KindAndCode(m_buf, HQ_F10_INDEX, kind, code, 14);
  StoreU16(m_buf + 10, (std::uint16_t)value);
  return SendBody(m_buf, 14, HQ_F10_INDEX);
}

int CHqProtocol::ReqF10Search(const security_record* s, int kind, int value, const char* text, int a, int b, int c) {
  if (!s) return 0;
  KindAndCode(m_buf, HQ_F10_SEARCH, kind, s->code, 104);
  StoreU16(m_buf + 10, (std::uint16_t)value);
  // The field runs from 12 to 91 and takes at most 78 bytes, so bytes 90 and 91 stay zero ahead of
  // the number at 92.
  PutName(m_buf + 12, text, 78);
  StoreU32(m_buf + 92, (std::uint32_t)a);
  StoreU32(m_buf + 96, (std::uint32_t)b);
  StoreU16(m_buf + 100, (std::uint16_t)c);
  return SendBody(m_buf, 104, HQ_F10_SEARCH);
}

int CHqProtocol::ReqDayData(const security_record* s, int from, int to, int n) {
  if (!s) return 0;
  std::memset(m_buf, 0, 20);
  StoreU16(m_buf, HQ_DAY_DATA);
  StoreU16(m_buf + 2, (std::uint16_t)s->market);
  std::memcpy(m_buf + 4, s->code, 6);
  StoreU32(m_buf + 10, (std::uint32_t)from);
  StoreU32(m_buf + 14, (std::uint32_t)to);
  StoreU16(m_buf + 18, (std::uint16_t)n);
  return SendBody(m_buf, 20, HQ_DAY_DATA);
}

int CHqProtocol::ReqDayStats(int a, int b, int c, int d) {
  StoreU16(m_buf, HQ_DAY_STATS);
  // The last parameter is sent first, as the 16-bit field; a, b and c follow it in 32 bits each.
  StoreU16(m_buf + 2, (std::uint16_t)d);
  StoreU32(m_buf + 4, (std::uint32_t)a);
  StoreU32(m_buf + 8, (std::uint32_t)b);
  StoreU32(m_buf + 12, (std::uint32_t)c);
  return SendBody(m_buf, 16, HQ_DAY_STATS);
}

int CHqProtocol::ReqDownloadList(const stock_key7* items, int n) {
  return SendKeyList(HQ_DOWNLOAD_LIST, 4, items, (int)sizeof *items, n);
}

// ---- Readers ---------------------------------------------------------------

int CHqProtocol::GetAnswerFlagText(char* status, char* text) {
  return ReadFlagText(CAnswerReader::Quote(), status, text);
}

int CHqProtocol::GetAnswerText(char* out, int outSize) {
  const CAnswerReader a = CAnswerReader::Quote();
  CopyText(a, 2, out, outSize);
  // This is the leading number as the server sent it, not the count of bytes copied, which
  // CopyText takes from the body and outSize.
  return a.U16(0);
}

int CHqProtocol::GetAnswerTextAfterDword(char* out, int outSize) {
  const CAnswerReader a = CAnswerReader::Quote();
  CopyText(a, 4, out, outSize);
  return a.I32(0);
}

// Titles and index have separate tables but share g_F10Count, so reading one leaves the other's
// entries in memory with a count that no longer belongs to them.
int CHqProtocol::ParseF10Titles() { return ReadF10Table(CAnswerReader::Quote(), &g_F10Titles[0][0], kF10TitleSize); }
int CHqProtocol::ParseF10Index() { return ReadF10Table(CAnswerReader::Quote(), &g_F10Index[0][0], kF10IndexSize); }

int CHqProtocol::GetF10SearchText(char* out, int outSize) {
  return ReadF10SearchText(CAnswerReader::Quote(), out, outSize);
}

int CHqProtocol::ParseDayData(const security_record* s) {
  if (!s) return 1;
  const CAnswerReader a = CAnswerReader::Quote();
  const int kind = a.U16(0);
  const std::int32_t length = std::min(a.I32(2), a.Length() - 6);
  // The casts keep the comparison signed. Without them a negative length would turn into a huge
  // unsigned value and pass; as written it gives n = 0. A partial record at the end is dropped by
  // the division.
  const int n = length >= (int)sizeof(bar_record) ? length / (int)sizeof(bar_record) : 0;
  if (n == 0 || (kind != 4 && kind != 0)) return 1;
  std::vector<bar_record> bars((size_t)n);
  a.Bytes(6, bars.data(), n * (int)sizeof(bar_record));
  // Kind 4 merges into the day bars and kind 0 into the 5-minute bars. An answer with nothing to
  // merge has already returned 1, so 1 does not prove that bars were stored.
  return kind == 4 ? MergeDayBars(s, bars.data(), n, kind) : MergeMin5Bars(s, bars.data(), n, 0);
}

int CHqProtocol::ParseDayStats(short* kind, int* value, int* length, void* out, int outSize) {
  const CAnswerReader a = CAnswerReader::Quote();
  const std::int32_t len = a.I32(6);
  // value and length are filled before the checks and are set even when 0 is returned; kind and
  // out are written only on success.
  if (value) *value = a.I32(2);
  if (length) *length = len;
  const int k = a.U16(0);
  // Data longer than outSize is refused, not cut, so out holds either the whole block or nothing
  // new.
  if ((k != 0 && k != 1) || !out || len < 0 || len > outSize || !a.Has(10, len)) return 0;
  a.Bytes(10, out, len);
  if (kind) *kind = (short)k;
  return 1;
}

int CHqProtocol::ParseDownloadList() {
  const CAnswerReader a = CAnswerReader::Quote();
  const int n = a.U16(0);
  PackedCursor c(a.Data(), a.Length(), 2);
  int read = 0;
  for (; read < n; ++read) {
    std::uint8_t market = 0;
    char code[7];
    c.Key(&market, code);
    c.Skip(7);
    // The divisor depends on the security, so the key must be read before the prices can be
    // scaled.
    const double div = PriceDivisorOf(GetStockDecimals(code, market));
    const double close = c.P() / div;
    // Open, high and low are sent as differences from the close, and the declarators run left to
    // right, which keeps the reads in wire order. With a divisor of 100, a close of 1050 and an
    // open of -5 give 10.50 and 10.45.
    const double open = c.P() / div + close, high = c.P() / div + close, low = c.P() / div + close;
    const std::uint32_t volume = PackedInt(c.P());
    float amount = 0;
    c.Raw(&amount, 4);
    // Tested once the whole record has been read and before anything is stored, so a record cut
    // off by the end of the body never reaches the table.
    if (c.cut) break;
    security_record* s = g_StockTable ? g_StockTable->FindStock(code, market) : nullptr;
    quote_record q;
    // The current quote is loaded first so that fields this answer does not carry keep their
    // values when it is written back. An unknown security is skipped but still counted in read.
    if (!s || !g_StockTable->GetQuote(s, &q)) continue;
    q.open = (float)open;
    q.high = (float)high;
    q.low = (float)low;
    q.last = (float)close;
    q.volume = volume;
    q.amount = amount;
    g_StockTable->SetQuote(s->market, s->position, &q);
  }
  return read;
}
