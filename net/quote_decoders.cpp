// The packed quote decoders.
#include "net/quote_decoders.h"

#include <cstring>

#include "common/code_rules.h"
#include "data/stock_table.h"
#include "net/packed_cursor.h"
#include "common/state/shell_state.h"

namespace {

using Cursor = PackedCursor;

// Market, code and terminator of a caller's entry from the item at pos.
template <class Entry>
void EntryKey(const unsigned char* body, int len, short pos, Entry* e) {
  char code[7];
  Cursor(body, len, pos).Key(&e->market, code);
  std::memcpy(e->code, code, 6);
  e->terminator = 0;
}

double Divisor(int decimals) { return PriceDivisorOf(decimals); }
std::uint32_t Int(double v) { return PackedInt(v); }

// Positions are 16-bit: an item that ends beyond 32,767 cannot be followed.
int Finish(const Cursor& c, short* pos) {
  *pos = (short)(c.at > 32767 ? 32767 : c.at);
  return c.cut || c.at > 32767 ? 0 : 1;
}

// What an item's key decides: the decimals' divisor and the index rule.
struct ItemKey {
  std::uint8_t market;
  char code[7];
  double div;
  bool index;
};

// Reads the key of the item at the cursor and steps over it.
ItemKey BeginItem(Cursor& c) {
  ItemKey k;
  c.Key(&k.market, k.code);
  k.div = Divisor(GetStockDecimals(k.code, k.market));
  k.index = IsIndexCode(k.code, k.market) != 0;
  c.Skip(7);
  return k;
}

// Trades, last price, then previous close, open, high and low from the last.
void Prices(Cursor& c, quote_record* q, double div) {
  std::uint16_t trades = 0;
  c.Raw(&trades, 2);
  q->trade_count = trades;
  q->last = (float)(c.P() / div);
  const double last = q->last;
  q->prev_close = (float)(c.P() / div + last);
  q->open = (float)(c.P() / div + last);
  q->high = (float)(c.P() / div + last);
  q->low = (float)(c.P() / div + last);
}

// Volume, last-trade volume, amount, inner and outer volume, tick change.
void Volumes(Cursor& c, quote_record* q, double div) {
  q->volume = Int(c.P());
  q->last_volume = Int(c.P());
  c.Raw(&q->amount, 4);
  q->inner_volume = Int(c.P());
  q->outer_volume = Int(c.P());
  q->tick_change = (float)(c.P() / div);
}

// Bid and ask prices and volumes of `levels` levels with the index rule.
void Levels(Cursor& c, quote_record* q, int levels, bool index, double div) {
  for (int i = 0; i < levels; ++i) {
    const double bid = c.P(), ask = c.P();
    q->bid_price[i] = (float)(index ? bid * 10000.0 : bid / div + q->last);
    if (index) q->ask_price[i] = (float)(i == 2 ? ask / div : ask * 10000.0);
    else q->ask_price[i] = (float)(ask / div + q->last);
    q->bid_volume[i] = Int(c.P());
    q->ask_volume[i] = Int(c.P());
  }
}

// The flags and, with the tail, the two 32-bit extension fields.
void Tail(Cursor& c, quote_record* q, bool withTail) {
  c.Raw(&q->flags, 2);
  if (!withTail) return;
  c.Raw(&q->ext1, 4);
  c.Raw(&q->ext2, 4);
}

}  // namespace

int GetStockDecimals(const char* code, int market) {
  if (!code || !g_StockTable) return 2;
  const security_record* s = g_StockTable->FindStock(code, market);
  return s ? s->price_decimals : 2;
}

int DecodeQuote(const unsigned char* body, int len, quote_record* out, short* pos, int fiveLevels, int withTail) {
  Cursor c(body, len, *pos);
  const ItemKey k = BeginItem(c);
  const double div = k.div;
  Prices(c, out, div);
  const double last = out->last;
  c.P();   // not kept
  const double s = c.P();
  out->stamp = (float)(k.index ? s * 0.01 : s / div + last);
  Volumes(c, out, div);
  if ((unsigned char)k.code[0] < 'A') {
    const double v = c.P();
    out->index_average = (float)(k.index ? v / div + last : v * 0.01);
    Levels(c, out, fiveLevels ? 5 : 3, k.index, div);
    for (int i = fiveLevels ? 5 : 3; i < 5; ++i) {
      out->bid_price[i] = out->ask_price[i] = 0;
      out->bid_volume[i] = out->ask_volume[i] = 0;
    }
  } else {
    const std::uint32_t v56 = Int(c.P());
    std::memcpy(&out->index_average, &v56, 4);
    out->bid_price[0] = (float)(c.P() / div + last);
    out->ask_price[0] = (float)(c.P() / div + last);
    out->ask_price[1] = (float)c.P();                             // byte 104
    out->ask_price[2] = (float)(c.P() / div + out->prev_close);   // byte 108
    for (int i = 0; i < 3; ++i) {
      out->bid_volume[i] = Int(c.P());
      out->ask_volume[i] = Int(c.P());
    }
  }
  Tail(c, out, withTail != 0);
  return Finish(c, pos);
}

int DecodeQuoteEntry(const unsigned char* body, int len, quote_entry* out, short* pos, int fiveLevels,
                     int withTail) {
  EntryKey(body, len, *pos, out);
  return DecodeQuote(body, len, &out->quote, pos, fiveLevels, withTail);
}

int DecodeQuoteSinceEntry(const unsigned char* body, int len, quote_entry* out, short* pos) {
  std::memset(out, 0, sizeof *out);
  if (!g_Online) return 1;   // not logged in: nothing consumed
  Cursor c(body, len, *pos);
  const ItemKey k = BeginItem(c);
  out->market = k.market;
  std::memcpy(out->code, k.code, 6);
  const double div = k.div;
  quote_record* q = &out->quote;
  Prices(c, q, div);
  const double last = q->last;
  c.Raw(&q->stamp_raw, 4);
  q->stamp = (float)(c.P() * 0.001);
  Volumes(c, q, div);
  q->index_average = (float)(c.P() * 0.001);
  Levels(c, q, 5, k.index, div);
  Tail(c, q, true);
  quote_aux_record* a = &out->aux;
  for (int i = 0; i < 5; ++i) {
    a->bid_price[i] = (float)(c.P() / div + last);
    a->ask_price[i] = (float)(c.P() / div + last);
    a->bid_volume[i] = Int(c.P());
    a->ask_volume[i] = Int(c.P());
  }
  a->bid_average = (float)(c.P() / div + last);
  a->ask_average = (float)(c.P() / div + last);
  a->bid_total = Int(c.P());
  a->ask_total = Int(c.P());
  return Finish(c, pos);
}

int DecodeGridQuoteEntry(const unsigned char* body, int len, grid_quote_entry* out, short* pos, int fiveLevels) {
  EntryKey(body, len, *pos, out);
  int ok = DecodeQuote(body, len, &out->quote, pos, fiveLevels, 0);
  Cursor c(body, len, *pos);
  const double div = Divisor(GetStockDecimals(out->code, out->market));
  c.Raw(&out->flag, 1);
  for (int i = 0; i < 3; ++i) out->prices[i] = (float)(c.P() / div + out->quote.last);
  std::int16_t rate = 0;
  c.Raw(&rate, 2);
  out->rate = (float)(rate * 0.01);
  c.Raw(&out->value, 2);
  if (!Finish(c, pos)) ok = 0;
  return ok;
}

int DecodeOrderQueueEntry(const unsigned char* body, int len, order_queue_entry* out, short* pos) {
  std::memset(out, 0, sizeof *out);
  EntryKey(body, len, *pos, out);
  if (!g_Online) return 1;
  Cursor c(body, len, *pos);
  const ItemKey k = BeginItem(c);
  order_queue_record* q = &out->queue;
  c.Raw(&q->stamp, 4);
  q->bid_price = (float)(c.P() / k.div);
  q->ask_price = (float)(c.P() / k.div);
  q->bid_count = (std::uint16_t)Int(c.P());
  q->ask_count = (std::uint16_t)Int(c.P());
  // At most 50 volumes a side are stored; more are read past (a sender sends no more).
  for (unsigned i = 0; i < q->bid_count && !c.cut; ++i) {
    const std::int16_t v = (std::int16_t)Int(c.P());
    if (i < 50) q->bid_volumes[i] = (std::uint16_t)v;
  }
  for (unsigned i = 0; i < q->ask_count && !c.cut; ++i) {
    const std::int16_t v = (std::int16_t)Int(c.P());
    if (i < 50) q->ask_volumes[i] = (std::uint16_t)v;
  }
  return Finish(c, pos);
}
