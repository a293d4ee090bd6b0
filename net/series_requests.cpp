// Builders and readers of the intraday series, ticks, price levels, book
// snapshots and bars; today's trend and ticks go into the caches of
// hq_cache, past trends into zst_cache, day bars into the page cache.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/history.h"
#include "data/history_options.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/series_decoders.h"
#include "common/state/shell_state.h"

// While this is nonzero, ReqBars returns 0 before it looks at a cache or sends anything.
int g_DebugNameEdited = 0;

// Bars per page of the period cache, 140 when no positive size is set. ReqBars and ParseBars both
// derive page numbers from it, so a change of size between writing and reading makes them name
// different pages.
int BarsPerRequest() { return g_BarsPerPage > 0 ? g_BarsPerPage : 140; }

namespace {

// Neither this nor IsIndex tests for null; the readers refuse a null security before they call
// them.
int Decimals(const security_record* s) { return s->price_decimals; }
// A security of the extended markets: its series come from the extended-market server.
bool IsExtended(const security_record* s) { return s && g_StockTable && g_StockTable->IsDsStock(s); }
int IsIndex(const security_record* s) { return IsIndexCode(s->code, s->market); }

// Code, 16-bit market and the 6-character code at off.
void PutSecurity(unsigned char* buf, int off, const security_record* s) {
  // Fills 8 bytes from off: two of market, then six of code without a terminator, so the next
  // field starts at off + 8.
  StoreU16(buf + off, (std::uint16_t)s->market);
  std::memcpy(buf + off + 2, s->code, 6);
}

// The count at byte off of the answer: signed, negative read as 0, at most max.
int CountAt(const CAnswerReader& a, int off, int max, bool sign16 = true) {
  // The sign matters for large counts: with max 240 the bytes FF FF are -1 and give 0 when signed,
  // but 65535 and so 240 when unsigned. A max of 0 or less gives 0.
  const int n = sign16 ? a.I16(off) : a.U16(off);
  return std::max(0, std::min(n, max));
}

// Labels every point of a block of up to 240.
void Label(trend_point* out, int n) {
  for (int k = 0; k < n && k < kTrendBlockMinutes; ++k) out[k].minute = (std::int16_t)TrendPointLabel(k);
}

// The 240 points of the caller's array (at most max of them, the rest
// labelled empty minutes) as a cache block.
std::vector<trend_point> Block(const trend_point* out, int max) {
  std::vector<trend_point> block(kTrendBlockMinutes);
  std::memset(block.data(), 0, (size_t)kTrendBlockSize);
  std::memcpy(block.data(), out, sizeof(trend_point) * (size_t)std::min(max, kTrendBlockMinutes));
  // All 240 minutes get a label, so a minute without data has a time but a zero price. ReqTrend
  // relies on that when it tests the price of the last minute it wants.
  Label(block.data(), kTrendBlockMinutes);
  return block;
}

}  // namespace

// ---- Intraday series ---------------------------------------------------

int CHqProtocol::ReqTrend(const security_record* s, int quoteFlag, short* count, trend_point* cacheOut,
                          const trading_sessions* sessions) {
  // The result arrives in two ways. On a cache hit the points are copied to cacheOut, *count is
  // left as it was and 1 is returned. Otherwise *count becomes -1, which tells the caller that
  // nothing was copied and the points come with the answer.
  if (IsExtended(s)) {   // the extended-market server's own request
    if (count) *count = -1;
    return ReqDsTrend(s);
  }
  if (!s) return 0;
  if (cacheOut && count && *count > 0 && sessions) {
    const int want = std::min<int>(*count, kTrendBlockMinutes);
    std::vector<trend_point> cached(kTrendBlockMinutes);
    if (ReadTrendCache(s, cached.data(), 0, nullptr)) {
      // The cached labels may start at another minute than the session table does; d is that
      // offset. If the table's first bar ends at 571 and the cache starts at 570, d is 1, and the
      // tenth point, labelled 579, is compared with table index 8.
      const int d = BarEndMinute(0, 1, *sessions) - cached[0].minute;
      const trend_point& last = cached[(size_t)want - 1];
      // A hit needs a labelled block whose last wanted minute has a price and the expected time. A
      // block saved earlier in the session still has a zero price there and leads to a new
      // request.
      if (cached[0].minute != 0 && last.price > 0 && last.minute == BarEndMinute(want - 1 - d, 1, *sessions)) {
        std::memcpy(cacheOut, cached.data(), sizeof(trend_point) * (size_t)want);
        return 1;
      }
    }
  }
  if (count) *count = -1;
  const unsigned short code = IsEtfOrLofCode(s) ? HQ_TREND_ETF : HQ_TREND;
  // Bytes 12 and 13 are sent but not set below, so they must be cleared; m_buf is shared by the
  // requests and may hold an earlier one.
  std::memset(m_buf, 0, 14);
  StoreU16(m_buf, code);
  PutSecurity(m_buf, 2, s);
  StoreU16(m_buf + 10, quoteFlag ? 1 : 0);
  return SendBody(m_buf, 14, code);
}

// Unlike the requests built with PutSecurity, the market takes one byte here: code 0-1, date 2-5,
// market 6, security code 7-12, 13 bytes in all.
int CHqProtocol::ReqHistoryTrend(const security_record* s, int date) {
  if (IsExtended(s)) return ReqDsHistoryTrend(s, date);
  if (!s) return 0;
  const unsigned short code = IsEtfOrLofCode(s) ? HQ_HISTORY_TREND_ETF : HQ_HISTORY_TREND;
  std::memset(m_buf, 0, 13);
  StoreU16(m_buf, code);
  StoreU32(m_buf + 2, (std::uint32_t)date);
  m_buf[6] = (unsigned char)s->market;
  std::memcpy(m_buf + 7, s->code, 6);
  return SendBody(m_buf, 13, code);
}

namespace {
// The 10-byte requests of one security: code, market, code.
int SendSecurity(CHqProtocol& p, unsigned char* buf, unsigned short code, const security_record* s) {
  // The one-line requests below pass s on untested, so this is where a null security is refused.
  if (!s) return 0;
  StoreU16(buf, code);
  PutSecurity(buf, 2, s);
  return p.SendBody(buf, 10, code);
}
}  // namespace

int CHqProtocol::ReqBuySellForce(const security_record* s) { return SendSecurity(*this, m_buf, HQ_BUY_SELL_FORCE, s); }
int CHqProtocol::ReqVolumeRatio(const security_record* s) { return SendSecurity(*this, m_buf, HQ_VOLUME_RATIO, s); }
int CHqProtocol::ReqTotalBidAsk(const security_record* s) { return SendSecurity(*this, m_buf, HQ_TOTAL_BID_ASK, s); }
int CHqProtocol::ReqOrderFlow(const security_record* s) { return SendSecurity(*this, m_buf, HQ_ORDER_FLOW, s); }
int CHqProtocol::ReqBigOrderCause(const security_record* s) {
  return SendSecurity(*this, m_buf, HQ_BIG_ORDER_CAUSE, s);
}
int CHqProtocol::ReqActiveTrades(const security_record* s) { return SendSecurity(*this, m_buf, HQ_ACTIVE_TRADES, s); }
int CHqProtocol::ReqLhkpData(const security_record* s) { return SendSecurity(*this, m_buf, HQ_LHKP, s); }
int CHqProtocol::ReqPriceVolume(const security_record* s) {
  if (IsExtended(s)) return ReqDsPriceVolume(s);
  return SendSecurity(*this, m_buf, HQ_PRICE_VOLUME, s);
}

// The two arguments follow the security as 32-bit values at 10 and 14, which makes 18 bytes.
int CHqProtocol::ReqAuction(const security_record* s, int a, int b) {
  if (!s) return 0;
  StoreU16(m_buf, HQ_AUCTION);
  PutSecurity(m_buf, 2, s);
  StoreU32(m_buf + 10, (std::uint32_t)a);
  StoreU32(m_buf + 14, (std::uint32_t)b);
  return SendBody(m_buf, 18, HQ_AUCTION);
}

// Reads the count, an optional quote and the points, labels the caller's array and saves it as
// today's cache block for ReqTrend. Returns the whole points decoded, which can be fewer than the
// count in the answer.
int CHqProtocol::ParseTrend(const security_record* s, trend_point* out, quote_record* quote, int max) {
  if (IsExtended(s)) {   // raw points of the extended-market server, at most the caller's room
    // The quote comes from the stock table here, not from the answer.
    if (quote && g_StockTable) g_StockTable->GetDsQuote(s, quote);
    return out && max > 0 ? ParseDsTrend(out, max) : 0;
  }
  if (!s || !out || max <= 0) return 0;
  max = std::min(max, kTrendBlockMinutes);
  const CAnswerReader a = CAnswerReader::Quote();
  const int n = CountAt(a, 0, max, false);
  // Without a quote the points begin at byte 4; with one the quote begins there and the points
  // follow where it ends. The caller must therefore pass quote exactly when the answer carries
  // one, as asked for by quoteFlag in ReqTrend.
  int pos = 4;
  if (quote) {
    quote_record q{};
    short qp = 4;
    if (!DecodeQuote(a.Data(), a.Length(), &q, &qp, 0, 0)) return 0;   // a cut quote: nothing taken
    *quote = q;
    if (g_StockTable) g_StockTable->SetQuote(s->market, s->position, &q);
    pos = qp;
  }
  // The second line is expected by the same ETF/LOF test that chose the request code in ReqTrend;
  // the two must stay in step, or each point is read with one value too many or too few.
  const int got = DecodeTrendPoints(a.Data(), a.Length(), out, n, &pos, Decimals(s), IsIndex(s), IsEtfOrLofCode(s));
  // Labels all max points, not just the decoded ones. Block then copies the array whole, so points
  // past got enter the cache with the prices the caller had put there.
  Label(out, max);
  const std::vector<trend_point> block = Block(out, max);
  WriteTrendCache(s, block.data());
  return got;
}

// The answer holds the count at 0, a 32-bit value at 2 and the points from 6. The value is handed
// to the caller and also stored with the cached block.
int CHqProtocol::ParseHistoryTrend(const security_record* s, trend_point* out, int* value, int date, int max) {
  if (IsExtended(s)) {
    short v = 0;
    const int n = out && max > 0 ? ParseDsHistoryTrend(out, max, &v) : 0;
    if (value) *value = v;
    return n;
  }
  if (!s || !out || max <= 0) return 0;
  max = std::min(max, kTrendBlockMinutes);
  const CAnswerReader a = CAnswerReader::Quote();
  const int n = CountAt(a, 0, max, false);
  const std::int32_t v = a.I32(2);
  if (value) *value = v;
  int pos = 6;
  const int got = DecodeTrendPoints(a.Data(), a.Length(), out, n, &pos, Decimals(s), IsIndex(s), IsEtfOrLofCode(s));
  Label(out, max);
  // Without a date there is no day to file the block under, so the points are only returned.
  if (date > 0) {
    const std::vector<trend_point> block = Block(out, max);
    WriteHistTrendCache(s, date, v, block.data());
  }
  return got;
}

// Returns 1 even when nothing is decoded, and does not report how many minutes were read. Only the
// bid and ask totals of out change.
int CHqProtocol::ParseBuySellForce(int max, trend_point* out) {
  if (!out || max <= 0) return 1;
  const CAnswerReader a = CAnswerReader::Quote();
  int pos = 2;
  DecodeForceSeries(a.Data(), a.Length(), out, CountAt(a, 0, max, false), &pos);
  return 1;
}

// *count is the room in out on entry and the number of values read on return. Missing arguments
// set it to 0, so the caller does not take its own capacity for a result.
int CHqProtocol::ParseVolumeRatio(const security_record* s, short* count, float* out) {
  if (!s || !count || !out) {
    if (count) *count = 0;
    return 0;
  }
  const CAnswerReader a = CAnswerReader::Quote();
  int pos = 2;
  *count = (short)DecodeRatioSeries(a.Data(), a.Length(), out, CountAt(a, 0, *count, false), &pos, IsIndex(s));
  return 1;
}

int CHqProtocol::ParseAuction(short* count, auction_record* out) {
  if (!count) return 1;
  const CAnswerReader a = CAnswerReader::Quote();
  int c = a.I16(0);
  if (c > 99) c = kMaxAuctionRecords;
  // The room is the smaller of the caller's capacity and the fixed limit; a capacity of 0 or less
  // ends in the empty result below.
  const int cap = std::min<int>(*count, kMaxAuctionRecords);
  if (c < 1 || !out || cap <= 0) {
    *count = 0;
    return 1;
  }
  // The last bound is the whole 16-byte records that fit after the 2-byte count: a 100-byte answer
  // has room for (100 - 2) / 16 = 6, whatever its count says.
  c = std::min({c, cap, (a.Length() - 2) / (int)sizeof(auction_record)});
  if (c < 0) c = 0;
  a.Bytes(2, out, c * (int)sizeof(auction_record));
  *count = (short)c;
  return 1;
}

namespace {
// The minute-series readers: *max in is the capacity, out the minutes read.
template <class Rec, class Decode>
int ReadMinutes(short* max, Rec* out, Decode decode) {
  // The return value is 1 on every path; the outcome is in *max. An unusable array sets *max to 0,
  // so the capacity is not mistaken for minutes read.
  if (!max) return 1;
  if (!out || *max <= 0) {
    *max = 0;
    return 1;
  }
  const CAnswerReader a = CAnswerReader::Quote();
  int pos = 2;
  *max = (short)decode(a.Data(), a.Length(), out, CountAt(a, 0, *max, false), &pos);
  return 1;
}
}  // namespace

// This and the next three differ only in the decoder handed to ReadMinutes, which picks the fields
// of the shared record that are filled.
int CHqProtocol::ParseTotalBidAsk(short* max, minute_flow_record* out) {
  return ReadMinutes(max, out, DecodeTotalBidAsk);
}
int CHqProtocol::ParseOrderFlow(short* max, minute_flow_record* out) { return ReadMinutes(max, out, DecodeOrderFlow); }
int CHqProtocol::ParseBigOrderCause(short* max, minute_order_record* out) {
  return ReadMinutes(max, out, DecodeBigOrderCause);
}
int CHqProtocol::ParseActiveTrades(short* max, minute_order_record* out) {
  return ReadMinutes(max, out, DecodeActiveTrades);
}

// This answer has no count: its single record starts at byte 0. Returns 1 when it was whole,
// otherwise 0 with *out unchanged.
int CHqProtocol::GetLhkpData(minute_order_record* out) {
  if (!out) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  int pos = 0;
  return DecodeLhkp(a.Data(), a.Length(), out, &pos);
}

// ---- Ticks, price levels, book snapshots ------------------------------

int CHqProtocol::ReqTicks(const security_record* s, int start, int count, int alternative) {
  // The extended-market request has no alternative form, so that argument is dropped here.
  if (IsExtended(s)) return ReqDsTicks(s, start, count);
  if (!s) return 0;
  const unsigned short code = alternative ? HQ_TICKS_ALT : HQ_TICKS;
  StoreU16(m_buf, code);
  PutSecurity(m_buf, 2, s);
  // Start and count travel as 16 bits each; larger values lose their upper bits.
  StoreU16(m_buf + 10, (std::uint16_t)start);
  StoreU16(m_buf + 12, (std::uint16_t)count);
  return SendBody(m_buf, 14, code);
}

namespace {
// The 18-byte requests of a past day: code, date, market at 6, code at 8, start, count.
int SendOfDay(CHqProtocol& p, unsigned char* buf, unsigned short code, const security_record* s, int date,
              int start, int count, int len) {
  if (!s) return 0;
  std::memset(buf, 0, (size_t)len);
  StoreU16(buf, code);
  StoreU32(buf + 2, (std::uint32_t)date);
  PutSecurity(buf, 6, s);
  // The 14-byte form ends after the security (2 + 4 + 8 bytes) and has no range, so start and
  // count are ignored for it.
  if (len >= 18) {
    StoreU16(buf + 14, (std::uint16_t)start);
    StoreU16(buf + 16, (std::uint16_t)count);
  }
  return p.SendBody(buf, len, code);
}
}  // namespace

int CHqProtocol::ReqHistoryTicks(const security_record* s, int date, int start, int count) {
  if (IsExtended(s)) return ReqDsHistoryTicks(s, date, start, count);
  // IsEtfOrLofCode(s) is evaluated before SendOfDay can test s, so null has to be refused here.
  if (!s) return 0;
  return SendOfDay(*this, m_buf, IsEtfOrLofCode(s) ? HQ_HISTORY_TICKS_ETF : HQ_HISTORY_TICKS, s, date, start, count,
                   18);
}
int CHqProtocol::ReqPriceVolumeOfDay(const security_record* s, int date) {
  return SendOfDay(*this, m_buf, HQ_PRICE_VOLUME_OF_DAY, s, date, 0, 0, 14);
}
int CHqProtocol::ReqBidAskDetail(const security_record* s, int start, int count) {
  if (!s) return 0;
  StoreU16(m_buf, HQ_BID_ASK_DETAIL);
  PutSecurity(m_buf, 2, s);
  StoreU16(m_buf + 10, (std::uint16_t)start);
  StoreU16(m_buf + 12, (std::uint16_t)count);
  return SendBody(m_buf, 14, HQ_BID_ASK_DETAIL);
}
int CHqProtocol::ReqBidAskDetailOfDay(const security_record* s, int date, int start, int count) {
  return SendOfDay(*this, m_buf, HQ_BID_ASK_DETAIL_OF_DAY, s, date, start, count, 18);
}

namespace {
// Clears the caller's array, takes the count at byte 0 (at most max).
template <class Rec>
int Prepare(const CAnswerReader& a, Rec* out, int max) {
  // -1 means there is no usable array, which the callers turn into 0; a count of 0 is a valid
  // empty answer.
  if (!out || max <= 0) return -1;
  // The whole array is cleared, not just the announced count, so entries past the decoded ones
  // read as zero.
  std::memset(static_cast<void*>(out), 0, sizeof(Rec) * (size_t)max);
  return CountAt(a, 0, max);
}
}  // namespace

int CHqProtocol::ParseTicks(const security_record* s, tick_record* out, int max, int cache) {
  if (IsExtended(s)) return ParseDsTicks(out, max);   // no tick cache for the extended markets
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  const int n = Prepare(a, out, max);
  if (n < 0) return 0;
  int pos = 2;
  // Today's ticks are read with the third value for every security, while ParseHistoryTicks
  // expects it only for ETF and LOF codes.
  const int got = DecodeTicks(a.Data(), a.Length(), out, n, &pos, Decimals(s), 1, IsIndex(s));
  // An empty result is not saved, so it can't replace ticks already in the cache.
  if (cache && got > 0) SaveTickCache(s->market, s, g_StockTable ? g_StockTable->StockNumberOf(s) : -1, got, out);
  return got;
}

int CHqProtocol::ParseHistoryTicks(const security_record* s, tick_record* out, int max, int* value) {
  if (IsExtended(s)) {
    if (value) *value = 0;
    return ParseDsTicks(out, max);
  }
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  // Taken before the array is checked, so the caller gets the value even when out is null or max
  // is 0.
  if (value) *value = a.I32(2);
  const int n = Prepare(a, out, max);
  if (n < 0) return 0;
  // Two bytes of count and four of value come before the ticks.
  int pos = 6;
  return DecodeTicks(a.Data(), a.Length(), out, n, &pos, Decimals(s), IsEtfOrLofCode(s), IsIndex(s));
}

int CHqProtocol::SaveTickCache(int market, const security_record* s, int stockNumber, int n,
                               const tick_record* ticks) {
  (void)stockNumber;   // the file's index is by the security's position in its market
  // Only markets 0 and 1 have a tick cache here; others return 0 and nothing is written.
  if (!s || !ticks || n <= 0 || (market != 0 && market != 1)) return 0;
  // When there are more than kTickCacheTicks, the first ones of the array are kept and the rest
  // dropped.
  return WriteTickCache(s, ticks, std::min(n, kTickCacheTicks));
}

int CHqProtocol::ParsePriceVolume(const security_record* s, price_level* out, int max) {
  if (IsExtended(s)) return ParseDsPriceVolume(out, max);
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  const int n = Prepare(a, out, max);
  if (n < 0) return 0;
  // A quote lies between the count and the levels. It is decoded to find where the levels start
  // and then discarded; the stock table is not updated from it. If it is cut, the result is 0 with
  // out already cleared.
  quote_record q{};
  short qp = 2;
  if (!DecodeQuote(a.Data(), a.Length(), &q, &qp, 0, 0)) return 0;
  int pos = qp;
  return DecodePriceLevels(a.Data(), a.Length(), out, n, &pos, Decimals(s));
}

// The past-day answer has no quote: the 32-bit value at 2 is followed directly by the levels at 6.
int CHqProtocol::ParsePriceVolumeOfDay(const security_record* s, price_level* out, int max, int* value) {
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  if (value) *value = a.I32(2);
  const int n = Prepare(a, out, max);
  if (n < 0) return 0;
  int pos = 6;
  return DecodePriceLevels(a.Data(), a.Length(), out, n, &pos, Decimals(s));
}

int CHqProtocol::ParseBidAskDetail(const security_record* s, book_snapshot* out, int max) {
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  const int n = Prepare(a, out, max);
  if (n < 0) return 0;
  int pos = 2;
  return DecodeBidAskDetail(a.Data(), a.Length(), out, n, &pos, Decimals(s));
}

int CHqProtocol::ParseBidAskDetailOfDay(const security_record* s, book_snapshot* out, int max, short* value) {
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  // The value is 16 bits wide here, not 32 as in the other past-day answers, so the snapshots
  // start at 4.
  if (value) *value = (short)a.I16(2);
  const int n = Prepare(a, out, max);
  if (n < 0) return 0;
  int pos = 4;
  return DecodeBidAskDetail(a.Data(), a.Length(), out, n, &pos, Decimals(s));
}

// ---- Bars --------------------------------------------------------------

namespace {

// The outside instrument a delisted local code stands for: market and code.
bool ExternalOf(const security_record* s, int* market, char code[6]) {
  if (!g_LocalStockStore) return false;
  const local_delisted_record* r = nullptr;
  const int n = g_LocalStockStore->GetDelisted(&r);
  for (int i = 0; i < n && r; ++i) {
    // Compares the six code characters only, not the market; the first match wins.
    if (std::strncmp(r[i].code, s->code, 6) != 0) continue;
    *market = r[i].former_market;
    // Copies six characters without a terminator, so code must be used by length and not as a C
    // string.
    std::memcpy(code, r[i].former_code, 6);
    return true;
  }
  return false;
}

// Today's bar from the stored quote.
void RefreshTodayBar(const security_record* s, bar_record* b) {
  quote_record q{};
  // Without a table or a stored quote the bar stays as it came from the cache.
  if (!g_StockTable || !g_StockTable->GetQuote(s, &q)) return;
  // Prices below 0.001 count as not set. Before the first trade, with last, open, high and low at
  // 0 and a previous close of 10.5, all four prices of the bar become 10.5.
  const float close = q.last < 0.001f ? q.prev_close : q.last;
  b->close = close;
  b->open = q.open < 0.001f ? close : q.open;
  b->high = q.high < 0.001f ? close : q.high;
  b->low = q.low < 0.001f ? close : q.low;
  const bool index = IsIndexCode(s->code, s->market) != 0;
  // For securities of type 1 the quote's volume is multiplied by the volume unit: 300 with a unit
  // of 100 gives 30000. Index and other volumes are taken as they are.
  if (!index && IsIndexOrStockType(s->market, s->code) == 1) b->volume = (std::int32_t)((double)q.volume * s->volume_unit);
  else b->volume = (std::int32_t)q.volume;
  b->amount = q.amount;
  if (index) {
    // For an index the first bid and ask volumes of the quote carry the numbers of rising and
    // falling securities.
    b->up_count = (std::int16_t)q.bid_volume[0];
    b->down_count = (std::int16_t)q.ask_volume[0];
  } else {
    b->up_count = b->down_count = 0;
  }
}

}  // namespace

// A positive result is the number of bars already in out. On the server path below, 0 means the
// request was sent and -1 that sending failed; 0 also comes back when the request is refused.
// Extended securities return what ReqDsBars gives.
int CHqProtocol::ReqBars(const security_record* s, int skip, int count, int period, int multiplier, bar_record* out) {
  if (!s || g_DebugNameEdited) return 0;
  const bool external = IsSzPrefix394(s) != 0;
  // These codes are served for day bars only, and only when the server has the stamp_quotes
  // option.
  if (external && !(g_ServerOptions.stamp_quotes && period == kPeriodDay)) return 0;
  if (out && count > 0) {
    // Offline the answer comes from local data alone and nothing is sent; a negative result is
    // raised to 0 so that it isn't read as a failed send.
    if (!g_Online) {
      if (!g_StockTable) return 0;
      return std::max(0, g_StockTable->ReadRecentBars(s, out, count, period, skip, GetPeriodMultiplier(period)));
    }
    if (period == kPeriodDay) {
      // The page to start from, counted from 1. With 140 bars a page, skip 140 and count 140 give
      // page 2, the number ParseBars writes for skip 140; skip 0 and count 100 give 0, raised to
      // 1.
      const int first = std::max(1, (skip + count) / BarsPerRequest());
      const int n = ReadPeriodCache(s, s->market, out, count, kPeriodDay, first);
      if (n > 0) {
        // The last cached bar may be that of the current day and older than the quote, so it is
        // brought up to date before it is returned.
        if (out[n - 1].date == g_ListDate) RefreshTodayBar(s, &out[n - 1]);
        return n;
      }
    }
  }
  if (IsExtended(s)) return ReqDsBars(s, period, multiplier, skip, count);
  // Quarter and year bars depend on the server's etf_quotes option; without it they are refused.
  // Local data and the extended markets were handled above and are not affected.
  if (!g_ServerOptions.etf_quotes && (period == kPeriodQuarter || period == kPeriodYear)) return 0;
  int len = 18;
  unsigned short code = IsFundCodeForEtf(s) ? HQ_BARS_ETF : HQ_BARS;
  std::memset(m_buf, 0, 18);
  if (external) {
    int market = 0;
    char ext[6];
    if (!ExternalOf(s, &market, ext)) return 0;
    code = HQ_BARS_EXTERNAL;
    // The external form has no period or multiplier, so skip and count move up to 10 and 12 and
    // the body ends at 14.
    len = 14;
    StoreU16(m_buf + 2, (std::uint16_t)market);
    std::memcpy(m_buf + 4, ext, 6);
    StoreU16(m_buf + 10, (std::uint16_t)skip);
    StoreU16(m_buf + 12, (std::uint16_t)count);
  } else {
    PutSecurity(m_buf, 2, s);
    StoreU16(m_buf + 10, (std::uint16_t)period);
    StoreU16(m_buf + 12, (std::uint16_t)multiplier);
    StoreU16(m_buf + 14, (std::uint16_t)skip);
    StoreU16(m_buf + 16, (std::uint16_t)count);
  }
  // Stored after the branch because the external case replaces the code.
  StoreU16(m_buf, code);
  // SendBody's result is turned round: success becomes 0, since a positive number would be read as
  // a count of bars.
  return SendBody(m_buf, len, code) ? 0 : -1;
}

int CHqProtocol::ParseBars(const security_record* s, bar_record* out, int period, int skip, int max) {
  // The skip is passed in 15 bits, and a negative one becomes the mark 0x8000: 140 stays 140, -1
  // becomes 32768.
  if (IsExtended(s)) return ParseDsBars(s, out, max, period, skip >= 0 ? (skip & 0x7FFF) : 0x8000);
  if (!s || !out || max <= 0) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  // The count is signed, so a negative one passes through min and is caught by the next test.
  const int n = std::min(a.I16(0), max);
  if (n <= 0) return 0;
  int pos = 2;
  // The same test chose HQ_BARS_ETF in ReqBars. It decides whether each bar has the extra 32-bit
  // value, so the two must agree.
  const int etf = IsFundCodeForEtf(s);
  const int got = DecodeBars(a.Data(), a.Length(), out, n, &pos, IsIndex(s), etf);
  // Only day to month bars are cached, and a negative skip turns caching off. The page counts from
  // 1: with 140 bars a page, skip 280 is page 3.
  if (got > 0 && skip >= 0 && period >= kPeriodDay && period <= kPeriodMonth)
    WritePeriodCache(s, s->market, out, got, period, skip / BarsPerRequest() + 1);
  return got;
}
