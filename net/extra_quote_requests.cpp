// Builders and readers of the premium extra records, the ranking lists and
// the market statistics of one security.
#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/shared_readers.h"
#include "net/series_decoders.h"

// Builds the request bodies for premium quotes, rankings and market statistics, and turns the
// answers into stored records. A premium request without level 2 rights and a statistics request
// without a security return 0 and send nothing. The parsers take the current answer from
// CAnswerReader::Quote(), so they run after it has arrived and before another replaces it. Premium
// records go into g_StockTable, statistics into the given security and rankings into the caller's
// blocks.
int CHqProtocol::ReqL2Quotes(const stock_key11* items, int n, int brief) {
  if (!IsLevel2Enabled()) return 0;
  return SendKeyList(brief ? HQ_L2_BRIEF : HQ_L2_STAT, 4, items, (int)sizeof *items, n);
}

int CHqProtocol::ReqRanking(int category, int count) {
  if (g_ServerOptions.wide_sorting) {
    // Bytes 7 to 10 are not set below, so without this they would carry leftovers of an earlier
    // request in m_buf.
    std::memset(m_buf, 0, 12);
    StoreU16(m_buf, HQ_RANKING_WIDE);
    m_buf[2] = (unsigned char)category;
    StoreU16(m_buf + 3, (std::uint16_t)g_SpeedMinutes);
    StoreU16(m_buf + 5, IsLevel2Enabled() ? 1 : 0);
    m_buf[11] = (unsigned char)count;
    return SendBody(m_buf, 12, HQ_RANKING_WIDE);
  }
  StoreU16(m_buf, HQ_RANKING);
  m_buf[2] = (unsigned char)category;
  m_buf[3] = (unsigned char)count;
  return SendBody(m_buf, 4, HQ_RANKING);
}

int CHqProtocol::ReqMarketStats(const security_record* s) {
  if (!s) return 0;
  StoreU16(m_buf, HQ_MARKET_STATS);
  StoreU16(m_buf + 2, (std::uint16_t)s->market);
  std::memcpy(m_buf + 4, s->code, 6);
  return SendBody(m_buf, 10, HQ_MARKET_STATS);
}

int CHqProtocol::ParseL2Quotes(int brief, short* numbers, int max) {
  const CAnswerReader a = CAnswerReader::Quote();
  // The XOR works in place and must come before any field is read; a second pass over the same
  // bytes would scramble them again.
  for (int i = 0; i < a.Length(); ++i) g_HqAnswerBuf[i] ^= kHqL2AnswerKey;
  const int itemSize = 7 + (brief ? (int)sizeof(extra_brief_record) : (int)sizeof(extra_stat_record));
  // The announced count is cut to the whole records present: 10 announced with bytes for 7 gives n
  // = 7.
  const int n = std::min(a.U16(0), std::max(0, (a.Length() - 2) / itemSize));
  const int now = NowSeconds() - 21600;
  // Negative differences become 0 first, since narrowing them to 16 bits would give large values.
  const std::uint16_t arrival = (std::uint16_t)(now < 0 ? 0 : now);
  int stored = 0;
  for (int i = 0; i < n; ++i) {
    const int off = 2 + i * itemSize;
    char code[7] = {};
    a.Bytes(off + 1, code, 6);
    security_record* s = g_StockTable ? g_StockTable->FindStock(code, a.U8(off)) : nullptr;
    // Also covers a missing table, so the g_StockTable uses below need no test of their own.
    if (!s) continue;
    if (brief) {
      extra_brief_record r;
      a.Bytes(off + 7, &r, (int)sizeof r);
      s->brief_arrival = arrival;
      g_StockTable->SetExtraRecords(s->market, s->position, &r, nullptr);
    } else {
      extra_stat_record r;
      a.Bytes(off + 7, &r, (int)sizeof r);
      s->stat_arrival = arrival;
      g_StockTable->SetExtraRecords(s->market, s->position, nullptr, &r);
    }
    if (numbers && stored < max) {
      const int number = g_StockTable->FindIndex(code, a.U8(off));
      if (number != -1) numbers[stored++] = (short)number;
    }
  }
  // With numbers the result counts the entries written; without it, n also includes records whose
  // security was not found.
  return numbers ? stored : n;
}

int CHqProtocol::ParseRanking(ranking_block* out, int maxBlocks) {
  return ReadRankingBlocks(CAnswerReader::Quote(), out, maxBlocks, false);
}

int CHqProtocol::ParseMarketStats(security_record* s) {
  if (!s) return 0;
  const CAnswerReader a = CAnswerReader::Quote();
  market_stats m;
  int pos = 0;
  // Decoding goes into a local, so a failed answer leaves the security's old values untouched.
  if (!DecodeMarketStats(a.Data(), a.Length(), &m, &pos, s->price_decimals)) return 0;
  std::memcpy(s->cdp_prices, m.cdp, sizeof m.cdp);
  s->long_short_state = m.flag;
  s->balance_price = m.prices[0];
  s->stop_price = m.prices[1];
  s->target_price = m.prices[2];
  return 1;
}
