// Builders and readers of the quote requests: one security, a list, the
// incremental form, grid pages and the premium order queues. The readers
// store what they decode into g_StockTable.
#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"

trade_follow g_TradeFollow;
unsigned char g_AnswerKeys[4] = {};

HqQuoteHooks& HqQuoteHooksRef() {
  static HqQuoteHooks hooks;
  return hooks;
}

void SetAnswerKeys() { std::memcpy(g_AnswerKeys, kHqAnswerKeys, sizeof g_AnswerKeys); }

namespace {

bool SameKey(int market, const char* a, const char* b) {
  return g_TradeFollow.market == market && std::strncmp(a, b, 6) == 0;
}

// The quote hooks of one answer: each decoded quote of a known security is
// stored and, when followed, handed to the trade window; a fund-holding
// security or one of the status bar refreshes the status window once at the end.
class CQuoteStore {
public:
  ~CQuoteStore() {
    const HqQuoteHooks& h = HqQuoteHooksRef();
    if (m_fundSeen && h.refreshStatusWnd) h.refreshStatusWnd();
  }
  // The table's record of the security, null when it is unknown.
  static security_record* Find(int market, const char* code) {
    if (!g_StockTable || !code || !code[0]) return nullptr;
    return g_StockTable->FindStock(code, market);
  }
  security_record* Store(int market, const char* code, const quote_record& q, const quote_aux_record* aux) {
    security_record* s = Find(market, code);
    if (!s) return nullptr;
    g_StockTable->SetQuote(s->market, s->position, &q, aux);
    const HqQuoteHooks& h = HqQuoteHooksRef();
    if (SameKey(market, code, g_TradeFollow.code)) {
      if (g_TradeFollow.target && h.sendToTradeWindow) h.sendToTradeWindow(g_TradeFollow.target, s, &q);
      g_TradeFollow.sent = 1;
    }
    if ((h.isFundHolding && h.isFundHolding(s)) || (h.isStatusBarSecurity && h.isStatusBarSecurity(s)))
      m_fundSeen = true;
    return s;
  }

private:
  bool m_fundSeen = false;
};

// The count of an answer, at most max (and never negative).
int CountOf(const CAnswerReader& a, int off, int max) { return std::max(0, std::min(a.U16(off), max)); }

// Decodes up to n items from pos into out with decode(body, len, entry,
// &pos) and hands each whole one to take(entry); stops at a cut item.
// Returns the number of entries filled.
template <class Entry, class Decode, class Take>
int ReadItems(Entry* out, int n, short pos, Decode decode, Take take) {
  const CAnswerReader a = CAnswerReader::Quote();
  int done = 0;
  for (; done < n; ++done) {
    if (!decode(a.Data(), a.Length(), &out[done], &pos)) break;
    take(out[done]);
  }
  return done;
}

// XORs the body of the newest quote answer with a one-byte key.
void Unscramble(unsigned char key) {
  const CAnswerReader a = CAnswerReader::Quote();
  for (int i = 0; i < a.Length(); ++i) g_HqAnswerBuf[i] ^= key;
}

// The key with the stamp of the quote the table holds (0 for a fresh one).
stock_key11 Key11Of(int market, const char* code6) {
  stock_key11 k{};
  k.market = (std::uint8_t)market;
  std::memcpy(k.code, code6, 6);
  char code[7] = {};
  std::memcpy(code, code6, 6);
  quote_record q;
  if (const security_record* s = CQuoteStore::Find(market, code); s && g_StockTable->GetQuote(s, &q))
    k.stamp = q.stamp_raw;
  return k;
}

}  // namespace

// ---- Builders --------------------------------------------------------------

int CHqProtocol::ReqStockQuote(const security_record* s) {
  if (!s) return 0;
  if (g_ServerOptions.stamp_quotes) {
    m_scratch[0] = Key11Of(s->market, s->code);
    return ReqQuotesSince(m_scratch, 1);
  }
  const unsigned short code = g_ServerOptions.etf_quotes ? HQ_STOCK_QUOTE_ETF : HQ_STOCK_QUOTE;
  StoreU16(m_buf, code);
  StoreU16(m_buf + 2, (std::uint16_t)s->market);
  std::memcpy(m_buf + 4, s->code, 6);
  return SendBody(m_buf, 10, code);
}

int CHqProtocol::ReqStockQuotes(const stock_key7* items, int n) {
  if (!items || n < 0) n = 0;
  if (g_ServerOptions.stamp_quotes) {
    n = std::min(n, (int)(sizeof m_scratch / sizeof m_scratch[0]));
    for (int i = 0; i < n; ++i) m_scratch[i] = Key11Of(items[i].market, items[i].code);
    return ReqQuotesSince(m_scratch, n);
  }
  return SendKeyList(g_ServerOptions.etf_quotes ? HQ_STOCK_QUOTES_ETF : HQ_STOCK_QUOTES, 4, items,
                     (int)sizeof *items, n);
}

int CHqProtocol::ReqQuotesSince(const stock_key11* items, int n) {
  return SendKeyList(IsLevel2Enabled() ? HQ_QUOTES_SINCE_L2 : HQ_QUOTES_SINCE, 4, items, (int)sizeof *items, n);
}

int CHqProtocol::ReqGridQuotes(const stock_key7* items, int n) {
  if (!g_ServerOptions.wide_sorting) return SendKeyList(HQ_GRID_QUOTES, 4, items, (int)sizeof *items, n);
  std::memset(m_buf, 0, 12);
  StoreU16(m_buf + 2, (std::uint16_t)g_SpeedMinutes);
  return SendKeyList(HQ_GRID_QUOTES_WIDE, 12, items, (int)sizeof *items, n);
}

int CHqProtocol::ReqSortedPage(int category, int column, int start, int count, int order) {
  const int wide = g_ServerOptions.wide_sorting;
  const unsigned short code = wide ? HQ_SORTED_PAGE_WIDE : HQ_SORTED_PAGE;
  const int len = wide ? 20 : 12;
  std::memset(m_buf, 0, (size_t)len);
  StoreU16(m_buf, code);
  const int args[5] = {category, column, start, count, order};
  for (int i = 0; i < 5; ++i) StoreU16(m_buf + 2 + 2 * i, (std::uint16_t)args[i]);
  if (wide) StoreU16(m_buf + 12, (std::uint16_t)g_SpeedMinutes);
  return SendBody(m_buf, len, code);
}

int CHqProtocol::ReqOrderQueue(const stock_key11* items, int n) {
  if (!IsLevel2Enabled()) return 0;
  return SendKeyList(HQ_ORDER_QUEUE, 4, items, (int)sizeof *items, n);
}

// ---- Readers ---------------------------------------------------------------

int CHqProtocol::ParseStockQuote(const security_record* s, quote_record* out, quote_aux_record* out2) {
  if (!s) return 0;
  if (g_ServerOptions.stamp_quotes) {
    quote_entry one;
    ParseQuotesSince(&one, 1);
    quote_record q;
    if (g_StockTable) g_StockTable->GetQuote(s, &q, out2);
    else q = quote_record{};
    if (out) *out = q;
    return 1;
  }
  quote_record q{};
  q.prev_close = 0.0001f;
  const CAnswerReader a = CAnswerReader::Quote();
  short pos = 0;
  std::uint8_t market = 0;
  char code[7] = {};
  if (a.Length() >= 7) {
    market = (std::uint8_t)a.U8(0);
    a.Bytes(1, code, 6);
  }
  {
    CQuoteStore store;
    if (DecodeQuote(a.Data(), a.Length(), &q, &pos, 1, g_ServerOptions.etf_quotes)) {
      store.Store(market, code, q, nullptr);
    } else {   // a cut answer is not taken
      q = quote_record{};
      q.prev_close = 0.0001f;
    }
  }
  if (!SameKey(market, code, g_TradeFollow.code)) g_TradeFollow.target = nullptr;
  if (out) *out = q;
  return 1;
}

int CHqProtocol::ParseStockQuotes(quote_entry* out, int max) {
  if (g_ServerOptions.stamp_quotes) return ParseQuotesSince(out, max);
  if (!out) return 0;
  const int n = CountOf(CAnswerReader::Quote(), 2, max);
  const int tail = g_ServerOptions.etf_quotes;
  CQuoteStore store;
  return ReadItems(
      out, n, 4,
      [tail](const unsigned char* b, int len, quote_entry* e, short* pos) {
        return DecodeQuoteEntry(b, len, e, pos, 1, tail);
      },
      [&](const quote_entry& e) { store.Store(e.market, e.code, e.quote, nullptr); });
}

int CHqProtocol::ParseQuotesSince(quote_entry* out, int max) {
  if (!out) return 0;
  Unscramble(g_AnswerKeys[IsLevel2Enabled() ? 3 : 2]);
  const int n = CountOf(CAnswerReader::Quote(), 0, max);
  CQuoteStore store;
  return ReadItems(out, n, 2, DecodeQuoteSinceEntry,
                   [&](const quote_entry& e) { store.Store(e.market, e.code, e.quote, &e.aux); });
}

int CHqProtocol::ParseGridQuotes(grid_quote_entry* out, int max) {
  if (!out) return 0;
  const int n = CountOf(CAnswerReader::Quote(), 2, max);
  return ReadItems(
      out, n, 4,
      [](const unsigned char* b, int len, grid_quote_entry* e, short* pos) {
        return DecodeGridQuoteEntry(b, len, e, pos, 1);
      },
      [](const grid_quote_entry& e) {
        security_record* s = CQuoteStore::Find(e.market, e.code);
        if (!s) return;
        g_StockTable->SetQuote(s->market, s->position, &e.quote);
        s->long_short_state = e.flag;
        s->balance_price = e.prices[0];
        s->stop_price = e.prices[1];
        s->target_price = e.prices[2];
        s->rise_speed = e.rate;
        s->activity = e.value;
      });
}

int CHqProtocol::ParseOrderQueue(order_queue_entry* out, int max) {
  if (!out) return 0;
  Unscramble(g_AnswerKeys[0]);
  const int n = CountOf(CAnswerReader::Quote(), 0, max);
  return ReadItems(out, n, 2, DecodeOrderQueueEntry, [](const order_queue_entry& e) {
    if (security_record* s = CQuoteStore::Find(e.market, e.code))
      g_StockTable->SetOrderQueue(s->market, s->position, &e.queue);
  });
}
