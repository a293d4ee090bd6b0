// The series decoders.
#include "net/series_decoders.h"

#include "net/packed_cursor.h"

namespace {

// A packed value rounded half up toward zero, as the minute series store them.
std::int32_t RoundedInt(double v) { return (std::int32_t)PackedInt(v + 0.5); }

// The running sums of wire values wrap as the 64-bit counters they are kept
// in: an answer whose values overflow them decodes to nonsense, never to
// undefined arithmetic.
std::int64_t WrapAdd(std::int64_t a, std::int64_t b) { return (std::int64_t)((std::uint64_t)a + (std::uint64_t)b); }
std::int64_t WrapMul(std::int64_t a, std::int64_t m) { return (std::int64_t)((std::uint64_t)a * (std::uint64_t)m); }

// Ends a decode: *pos moves to the cursor; the item in progress counts only when whole.
int Done(const PackedCursor& c, int* pos, int whole) {
  *pos = c.at;
  return whole;
}

}  // namespace

// Each item holds steps from the item before, so a point can't be decoded without all the earlier
// ones. The sums stay in 64-bit integers and are divided only when stored, so float rounding does
// not build up along the series.
int DecodeTrendPoints(const unsigned char* body, int len, trend_point* out, int n, int* pos, int decimals,
                      int isIndex, int secondLine) {
  PackedCursor c(body, len, *pos);
  const double div = PriceDivisorOf(decimals);
  const double avgDiv = div * 100.0;
  // Running sums in the wire's units: prices in 1/div, averages and the
  // second line in 1/(100 div), the average starting at the first price.
  std::int64_t price = 0, average = 0, line = 0;
  int i = 0;
  for (; i < n; ++i) {
    const std::int64_t p = WrapAdd(price, c.I());
    // The average has 100 times the resolution of the price. With a first price of 1000 and an
    // average step of 25, the first average is 1000 * 100 + 25 = 100025; later steps add to the
    // previous average.
    const std::int64_t a = WrapAdd(i == 0 ? WrapMul(p, 100) : average, c.I());
    const std::int64_t v = c.I();
    // Read only when the answer has the second line; reading it otherwise would take the next
    // item's first value and shift every later point.
    const std::int64_t l = secondLine ? WrapAdd(line, c.I()) : 0;
    // Tested after the whole item is read and before anything is stored, so a cut point changes
    // neither out[i] nor the running sums.
    if (c.cut) break;
    price = p;
    average = a;
    line = l;
    trend_point& t = out[i];
    t.price = (float)((double)price / div);
    t.average = (float)((double)average / avgDiv);
    t.volume = (std::int32_t)(isIndex ? WrapMul(v, 100) : v);
    if (secondLine) t.fund_value = (float)((double)line / avgDiv);
  }
  return Done(c, pos, i);
}

int DecodeTicks(const unsigned char* body, int len, tick_record* out, int n, int* pos, int decimals, int thirdValue,
                int isIndex) {
  PackedCursor c(body, len, *pos);
  // Brings prices to thousandths: with 2 decimals a running sum of 1050 is stored as 10500, with 3
  // decimals 10500 stays as it is.
  const int scale = decimals < 3 ? 10 : 1;
  std::int64_t price = 0;
  int i = 0;
  for (; i < n; ++i) {
    const std::int16_t time = c.I16();
    price = WrapAdd(price, c.I());
    const std::int64_t v = c.I();
    // Without the third value nothing is read for it and 0 is stored; the flag must match the
    // answer's layout or the following fields shift.
    const std::int64_t third = thirdValue ? c.I() : 0;
    const std::int16_t value = c.I16();
    if (c.cut) break;
    tick_record& t = out[i];
    t.time = time;
    t.price = (std::int32_t)WrapMul(price, scale);
    // For an index 250 becomes 2, while 99 and negative values become 0.
    t.volume = (std::int32_t)(isIndex ? (v >= 100 ? v / 100 : 0) : v);   // an index in lots of 100, 0 below one
    t.third = (std::int32_t)third;
    t.value = value;
  }
  return Done(c, pos, i);
}

// Levels are chained by price: each sends its distance from the level before, the first from 0.
// The volume and the two further values are absolute.
int DecodePriceLevels(const unsigned char* body, int len, price_level* out, int n, int* pos, int decimals) {
  PackedCursor c(body, len, *pos);
  const int scale = decimals < 3 ? 10 : 1;
  std::int64_t price = 0;
  int i = 0;
  for (; i < n; ++i) {
    price += (std::int64_t)PackedInt(c.P());
    std::int32_t v[3];
    for (std::int32_t& x : v) x = (std::int32_t)PackedInt(c.P());
    if (c.cut) break;
    out[i].price = (std::int32_t)(price * scale);
    out[i].volume = v[0];
    out[i].values[0] = v[1];
    out[i].values[1] = v[2];
  }
  return Done(c, pos, i);
}

int DecodeBidAskDetail(const unsigned char* body, int len, book_snapshot* out, int n, int* pos, int decimals) {
  PackedCursor c(body, len, *pos);
  const double div = PriceDivisorOf(decimals);
  int i = 0;
  for (; i < n; ++i) {
    // Built in a zeroed local and copied only when whole, so the filler bytes are 0 and a cut
    // snapshot leaves out[i] alone.
    book_snapshot b{};
    b.time = c.I16();
    // Book prices are absolute, not steps from the last snapshot, so each snapshot stands on its
    // own.
    b.price = (float)(c.P() / div);
    b.volume = (std::int32_t)PackedInt(c.P());
    for (int k = 0; k < 5; ++k) {
      b.bid_price[k] = (float)(c.P() / div);
      b.bid_volume[k] = (std::int32_t)PackedInt(c.P());
      b.ask_price[k] = (float)(c.P() / div);
      b.ask_volume[k] = (std::int32_t)PackedInt(c.P());
    }
    b.value = c.I16();
    if (c.cut) break;
    out[i] = b;
  }
  return Done(c, pos, i);
}

int DecodeBars(const unsigned char* body, int len, bar_record* out, int n, int* pos, int isIndex, int etf) {
  PackedCursor c(body, len, *pos);
  double close = 0;
  int i = 0;
  for (; i < n; ++i) {
    bar_record b{};
    b.date = c.I32();
    const double open = close + c.P() * 0.001;
    // The close comes before high and low in the answer; the order of these reads is the wire
    // order and must stay.
    const double cl = open + c.P() * 0.001;
    const double high = open + c.P() * 0.001;
    const double low = open + c.P() * 0.001;
    b.volume = (std::int32_t)PackedInt(c.P());
    c.Raw(&b.amount, 4);
    if (isIndex) {
      b.up_count = c.I16();
      b.down_count = c.I16();
    } else if (etf) {
      c.Raw(&b.up_count, 4);   // a 32-bit value over both counts
    }
    if (c.cut) break;
    b.open = (float)open;
    b.close = (float)cl;
    b.high = (float)high;
    b.low = (float)low;
    out[i] = b;
    // The next bar builds on the unrounded double, not on the float in the record, so rounding
    // does not add up over a long series.
    close = cl;
  }
  return Done(c, pos, i);
}

// The price is a running sum kept in the server's unit; with no decimals argument, scaling is left
// to the caller.
int DecodeTickByTick(const unsigned char* body, int len, tick_by_tick_record* out, int n, int* pos) {
  PackedCursor c(body, len, *pos);
  std::int64_t price = 0;
  int i = 0;
  for (; i < n; ++i) {
    const std::int16_t time = c.I16();
    price += (std::int64_t)PackedInt(c.P());
    const std::int32_t volume = (std::int32_t)PackedInt(c.P());
    const std::int16_t value = (std::int16_t)PackedInt(c.P());
    if (c.cut) break;
    out[i] = tick_by_tick_record{time, (std::int32_t)price, volume, value};
  }
  return Done(c, pos, i);
}

// Writes only the two totals of each point, so prices, averages and labels already in the array
// survive.
int DecodeForceSeries(const unsigned char* body, int len, trend_point* out, int n, int* pos) {
  PackedCursor c(body, len, *pos);
  int i = 0;
  for (; i < n; ++i) {
    const std::int32_t a = (std::int32_t)PackedInt(c.P()), b = (std::int32_t)PackedInt(c.P());
    if (c.cut) break;
    out[i].bid_total = a;
    out[i].ask_total = b;
  }
  return Done(c, pos, i);
}

// For an index the items are steps of 1/10000 that are summed: 12000 then -500 gives 1.2 then
// 1.15. For other securities each item is the value itself.
int DecodeRatioSeries(const unsigned char* body, int len, float* out, int n, int* pos, int isIndex) {
  PackedCursor c(body, len, *pos);
  double sum = 0;
  int i = 0;
  for (; i < n; ++i) {
    const double v = c.P();
    if (c.cut) break;
    if (isIndex) {
      sum += v * 0.0001;
      out[i] = (float)sum;
    } else {
      out[i] = (float)v;
    }
  }
  return Done(c, pos, i);
}

// Fills only totals; DecodeOrderFlow fills flows of the same records, so the two answers can share
// one array in either order.
int DecodeTotalBidAsk(const unsigned char* body, int len, minute_flow_record* out, int n, int* pos) {
  PackedCursor c(body, len, *pos);
  int i = 0;
  for (; i < n; ++i) {
    std::int32_t v[4];
    v[0] = c.I32();
    v[1] = RoundedInt(c.P());
    v[2] = c.I32();
    v[3] = RoundedInt(c.P());
    if (c.cut) break;
    for (int k = 0; k < 4; ++k) out[i].totals[k] = v[k];
  }
  return Done(c, pos, i);
}

int DecodeOrderFlow(const unsigned char* body, int len, minute_flow_record* out, int n, int* pos) {
  PackedCursor c(body, len, *pos);
  int i = 0;
  for (; i < n; ++i) {
    std::int32_t v[4];
    for (std::int32_t& x : v) x = c.I32();
    if (c.cut) break;
    for (int k = 0; k < 4; ++k) out[i].flows[k] = v[k];
  }
  return Done(c, pos, i);
}

// Fills only cause, and DecodeActiveTrades only active, so both answers can be merged into one
// array.
int DecodeBigOrderCause(const unsigned char* body, int len, minute_order_record* out, int n, int* pos) {
  PackedCursor c(body, len, *pos);
  int i = 0;
  for (; i < n; ++i) {
    std::int32_t v[15];
    for (std::int32_t& x : v) x = RoundedInt(c.P());
    if (c.cut) break;
    for (int k = 0; k < 15; ++k) out[i].cause[k] = v[k];
  }
  return Done(c, pos, i);
}

int DecodeActiveTrades(const unsigned char* body, int len, minute_order_record* out, int n, int* pos) {
  PackedCursor c(body, len, *pos);
  int i = 0;
  for (; i < n; ++i) {
    std::int32_t v[15];
    for (std::int32_t& x : v) x = c.I32();
    if (c.cut) break;
    for (int k = 0; k < 15; ++k) out[i].active[k] = v[k];
  }
  return Done(c, pos, i);
}

// The two sets of 15 values are interleaved in the answer, one of each per turn. They are
// collected in local arrays first, so a cut answer leaves *out unchanged.
int DecodeLhkp(const unsigned char* body, int len, minute_order_record* out, int* pos) {
  PackedCursor c(body, len, *pos);
  std::int32_t raw[15], packed[15];
  for (int k = 0; k < 15; ++k) {
    raw[k] = c.I32();
    packed[k] = RoundedInt(c.P());
  }
  if (c.cut) return Done(c, pos, 0);
  for (int k = 0; k < 15; ++k) {
    out->active[k] = raw[k];
    out->cause[k] = packed[k];
  }
  return Done(c, pos, 1);
}

int DecodeMarketStats(const unsigned char* body, int len, market_stats* out, int* pos, int decimals) {
  PackedCursor c(body, len, *pos);
  const double div = PriceDivisorOf(decimals);
  market_stats m{};
  for (float& v : m.cdp) v = (float)(c.P() / div);
  // The flag takes one signed byte on the wire but 16 bits in the record; going through an int8
  // keeps its sign, so byte 0xFF is stored as -1.
  std::int8_t flag = 0;
  c.Raw(&flag, 1);
  m.flag = flag;
  for (float& v : m.prices) v = (float)(c.P() / div);
  if (c.cut) return Done(c, pos, 0);
  *out = m;
  return Done(c, pos, 1);
}
