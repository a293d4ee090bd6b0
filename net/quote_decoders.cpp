// The packed quote decoders.
#include "net/quote_decoders.h"

#include <cstring>

#include "common/code_rules.h"
#include "net/wire/packed_number.h"
#include "shell/services/shell_state.h"

namespace {

int (*g_decimalsLookup)(const char*, int) = nullptr;

// A cursor over one answer body that stops at its end.
struct Cursor {
  const unsigned char* p;
  int len;
  int at;
  bool cut = false;

  double P() {
    double v = 0;
    const int n = at < len ? BufToDouble(&v, p + at, len - at) : 0;
    if (n == 0) {
      cut = true;
      at = len;
      return 0;
    }
    at += n;
    return v;
  }
  void Raw(void* out, int n) {
    if (at + n > len) {
      cut = true;
      at = len;
      return;
    }
    std::memcpy(out, p + at, (size_t)n);
    at += n;
  }
};

double Divisor(int decimals) {
  if (decimals <= 2) return 100.0;
  if (decimals > 6) decimals = 6;
  double d = 1;
  while (decimals-- > 0) d *= 10;
  return d;
}

// The packed value as a 32-bit integer, truncated toward zero; values no
// 64-bit integer holds give 0.
std::uint32_t Int(double v) {
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return (std::uint32_t)(std::int64_t)v;
}

int Finish(const Cursor& c, short* pos) {
  *pos = (short)(c.at > 32767 ? 32767 : c.at);
  return c.cut ? 0 : 1;
}

void KeyOf(const Cursor& c, char code[7], int* market) {
  std::memset(code, 0, 7);
  *market = c.at < c.len ? c.p[c.at] : 0;
  for (int i = 0; i < 6 && c.at + 1 + i < c.len; ++i) code[i] = (char)c.p[c.at + 1 + i];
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

}  // namespace

void SetStockDecimalsLookup(int (*lookup)(const char* code, int market)) { g_decimalsLookup = lookup; }

int GetStockDecimals(const char* code, int market) {
  if (!g_decimalsLookup || !code) return 2;
  return g_decimalsLookup(code, market);
}

int DecodeQuote(const unsigned char* body, int len, quote_record* out, short* pos, int fiveLevels, int withTail) {
  Cursor c{body, len, *pos};
  char code[7];
  int market = 0;
  KeyOf(c, code, &market);
  const double div = Divisor(GetStockDecimals(code, market));
  const bool index = IsIndexCode(code, market) != 0;
  c.at += 7;
  if (c.at > len) {
    c.at = len;
    c.cut = true;
  }
  std::uint16_t trades = 0;
  c.Raw(&trades, 2);
  out->trade_count = trades;
  out->last = (float)(c.P() / div);
  const double last = out->last;
  out->prev_close = (float)(c.P() / div + last);
  out->open = (float)(c.P() / div + last);
  out->high = (float)(c.P() / div + last);
  out->low = (float)(c.P() / div + last);
  c.P();
  const double s = c.P();
  out->stamp = (float)(index ? s * 0.01 : s / div + last);
  out->volume = Int(c.P());
  out->last_volume = Int(c.P());
  c.Raw(&out->amount, 4);
  out->inner_volume = Int(c.P());
  out->outer_volume = Int(c.P());
  out->tick_change = (float)(c.P() / div);
  if ((unsigned char)code[0] < 'A') {
    const double v = c.P();
    out->index_average = (float)(index ? v / div + last : v * 0.01);
    Levels(c, out, fiveLevels ? 5 : 3, index, div);
    if (!fiveLevels) {
      for (int i = 3; i < 5; ++i) out->bid_price[i] = out->ask_price[i] = 0, out->bid_volume[i] = out->ask_volume[i] = 0;
    }
  } else {
    const std::uint32_t v56 = Int(c.P());
    std::memcpy(&out->index_average, &v56, 4);
    out->bid_price[0] = (float)(c.P() / div + last);
    out->ask_price[0] = (float)(c.P() / div + last);
    out->ask_price[1] = (float)c.P();                        // byte 104
    out->ask_price[2] = (float)(c.P() / div + out->prev_close);   // byte 108
    for (int i = 0; i < 3; ++i) {
      out->bid_volume[i] = Int(c.P());
      out->ask_volume[i] = Int(c.P());
    }
  }
  c.Raw(&out->flags, 2);
  if (withTail) {
    c.Raw(&out->ext1, 4);
    c.Raw(&out->ext2, 4);
  }
  return Finish(c, pos);
}

int DecodeQuoteEntry(const unsigned char* body, int len, quote_entry* out, short* pos, int fiveLevels,
                     int withTail) {
  const int at = *pos;
  out->market = at < len ? body[at] : 0;
  std::memset(out->code, 0, 7);
  for (int i = 0; i < 6 && at + 1 + i < len; ++i) out->code[i] = (char)body[at + 1 + i];
  return DecodeQuote(body, len, &out->quote, pos, fiveLevels, withTail);
}

int DecodeQuoteSinceEntry(const unsigned char* body, int len, quote_entry* out, short* pos) {
  std::memset(out, 0, sizeof *out);
  if (!g_Online) return 1;   // not logged in: nothing consumed
  Cursor c{body, len, *pos};
  char code[7];
  int market = 0;
  KeyOf(c, code, &market);
  out->market = (std::uint8_t)market;
  std::memcpy(out->code, code, 6);
  const double div = Divisor(GetStockDecimals(code, market));
  const bool index = IsIndexCode(code, market) != 0;
  c.at += 7;
  if (c.at > len) c.at = len, c.cut = true;
  quote_record* q = &out->quote;
  std::uint16_t trades = 0;
  c.Raw(&trades, 2);
  q->trade_count = trades;
  q->last = (float)(c.P() / div);
  const double last = q->last;
  q->prev_close = (float)(c.P() / div + last);
  q->open = (float)(c.P() / div + last);
  q->high = (float)(c.P() / div + last);
  q->low = (float)(c.P() / div + last);
  c.Raw(&q->stamp_raw, 4);
  q->stamp = (float)(c.P() * 0.001);
  q->volume = Int(c.P());
  q->last_volume = Int(c.P());
  c.Raw(&q->amount, 4);
  q->inner_volume = Int(c.P());
  q->outer_volume = Int(c.P());
  q->tick_change = (float)(c.P() / div);
  q->index_average = (float)(c.P() * 0.001);
  Levels(c, q, 5, index, div);
  c.Raw(&q->flags, 2);
  c.Raw(&q->ext1, 4);
  c.Raw(&q->ext2, 4);
  quote_aux_record* a = &out->aux;
  for (int k = 0; k < 5; ++k) {
    a->bid_price[k] = (float)(c.P() / div + last);
    a->ask_price[k] = (float)(c.P() / div + last);
    a->bid_volume[k] = Int(c.P());
    a->ask_volume[k] = Int(c.P());
  }
  a->bid_average = (float)(c.P() / div + last);
  a->ask_average = (float)(c.P() / div + last);
  a->bid_total = Int(c.P());
  a->ask_total = Int(c.P());
  return Finish(c, pos);
}

int DecodeGridQuoteEntry(const unsigned char* body, int len, grid_quote_entry* out, short* pos, int fiveLevels) {
  const int at = *pos;
  out->market = at < len ? body[at] : 0;
  std::memset(out->code, 0, 7);
  for (int i = 0; i < 6 && at + 1 + i < len; ++i) out->code[i] = (char)body[at + 1 + i];
  int ok = DecodeQuote(body, len, &out->quote, pos, fiveLevels, 0);
  Cursor c{body, len, *pos};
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
  Cursor c{body, len, *pos};
  char code[7];
  int market = 0;
  KeyOf(c, code, &market);
  out->market = (std::uint8_t)market;
  std::memcpy(out->code, code, 6);
  if (!g_Online) return 1;
  c.at += 7;
  if (c.at > len) c.at = len, c.cut = true;
  const double div = Divisor(GetStockDecimals(code, market));
  order_queue_record* q = &out->queue;
  c.Raw(&q->stamp, 4);
  q->bid_price = (float)(c.P() / div);
  q->ask_price = (float)(c.P() / div);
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
