/*
 * Copies fields out of received answer bodies at fixed offsets into buffers the caller owns,
 * cutting the counts and lengths it reads to what the body and the destination hold. A short body
 * therefore gives fewer entries or a shorter text, not an error. The F10 table reader also sets a
 * global count, and the ranking reader depends on g_StockTable being loaded, because entries it
 * cannot look up are dropped.
 */
#include "net/shared_readers.h"

#include <algorithm>
#include <cstring>

#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/series_records.h"
#include "net/series_requests.h"
#include "net/text_requests.h"

int ReadFlagText(const CAnswerReader& a, char* status, char* text) {
  const int st = a.U8(4);
  if (status) *status = (char)st;
  if (text) {
    std::memset(text, 0, 33);
    if (st == 1) a.Bytes(5, text, 32);
    text[32] = 0;
  }
  return a.I32(0);
}

int ReadF10SearchText(const CAnswerReader& a, char* out, int outSize) {
  const int len = a.I16(10);
  if (len < 1 || len > kF10SearchMax || !out || outSize <= 0) return 0;
  // The return value can exceed what was copied: with a length of 500, outSize 101 and a 312-byte
  // body, 100 bytes are copied and 500 is returned.
  const int n = std::min({len, outSize - 1, std::max(0, a.Length() - 12)});
  if (n > 0) std::memcpy(out, a.Data() + 12, (size_t)n);
  out[n] = 0;
  return len;
}

int ReadF10Table(const CAnswerReader& a, unsigned char* table, int entrySize) {
  // With 152-byte entries a 1,000-byte body holds 998 / 152 = 6, so a count of 10 is cut to 6.
  const int held = std::max(0, (a.Length() - 2) / entrySize);
  const int n = std::min({std::max(0, a.I8(0)), kF10MaxEntries, held});
  std::memset(table, 0, (size_t)kF10MaxEntries * (size_t)entrySize);
  a.Bytes(2, table, n * entrySize);
  g_F10Count = n;
  return n;
}

int ReadRankingBlocks(const CAnswerReader& a, ranking_block* out, int maxBlocks, bool extendedMarket) {
  if (!out) return 0;
  maxBlocks = std::clamp(maxBlocks, 0, kRankingLists);
  std::memset(static_cast<void*>(out), 0, sizeof(ranking_block) * (size_t)maxBlocks);
  const int c = std::max(0, a.I8(0));
  for (int list = 0; list < maxBlocks; ++list) {
    ranking_block& b = out[list];
    for (int k = 0; k < c && b.count < kRankingKept; ++k) {
      // The offset follows k, not b.count, so a skipped security leaves no gap in the block: with
      // c = 10, list 2 and k = 3 it is 1 + 23 * 15 = 346.
      const int off = 1 + (list * c + k) * 15;
      if (!a.Has(off, 15)) break;
      char code[7] = {};
      a.Bytes(off + 1, code, 6);
      const security_record* s = nullptr;
      if (g_StockTable) s = extendedMarket ? g_StockTable->FindDsStock(a.U8(off), code) : g_StockTable->FindStock(code, a.U8(off));
      if (!s) continue;
      // The extended markets keep every known security, whatever its previous close.
      if (!extendedMarket && !(s->prev_close >= 0.0001f)) continue;
      const int i = b.count++;
      b.market[i] = (std::uint8_t)a.U8(off);
      std::memcpy(b.code[i], code, 7);
      b.first[i] = a.I32(off + 7);
      b.second[i] = a.I32(off + 11);
    }
  }
  return 1;
}
