// Premium extra records, market statistics, tick-by-tick trades,
// premium rankings, monitor events and the popularity lists.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "net/wire/answer_keys.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;
using Model = std::shared_ptr<SimDayModel>;

std::string CodeAt(const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(off + i));
  return code;
}

// XOR undoes itself, so applying the same key again restores the bytes. Callers run it last, once
// the count and every record are in place.
void Scramble(Body& b, unsigned char key) {
  for (unsigned char& c : b) c ^= key;
}

// The stocks of both markets (indexes left out), Shenzhen first.
std::vector<const SimSecurity*> Stocks(const SimMarket& m) {
  // The pointers lead into the lists that List() hands out, so use them only while those lists
  // stay unchanged.
  std::vector<const SimSecurity*> out;
  for (int market = 0; market < 2; ++market)
    for (const SimSecurity& s : m.List(market))
      if (!s.isIndex) out.push_back(&s);
  return out;
}

void Key7(Body& b, const SimSecurity& s) {
  PutU8(b, s.market);
  PutText(b, s.code, 6);
}

}  // namespace

// An event depends only on the stock list, the kind and the position, so asking for the same
// position again gives the same record. The position must not be negative; the 1379 handler clamps
// its start to 0 for that.
void SimMonitorEvent(const SimMarket& market, int kind, int position, unsigned char out[32]) {
  std::memset(out, 0, 32);
  const std::vector<const SimSecurity*> stocks = Stocks(market);
  // With no stocks the record stays all zero, and the modulo below never divides by zero.
  if (stocks.empty()) return;
  const SimSecurity& s = *stocks[(size_t)position % stocks.size()];
  const std::int16_t m = (std::int16_t)s.market;
  std::memcpy(out, &m, 2);
  // Copies six bytes whatever the length of the code, so the code must have at least six
  // characters. Byte 8 stays zero.
  std::memcpy(out + 2, s.code.data(), 6);
  const std::int16_t k = (std::int16_t)kind;
  std::memcpy(out + 9, &k, 2);
  std::memcpy(out + 11, &position, 4);
  out[15] = (unsigned char)(position % 8);
  const std::int32_t value = 1000 + position;
  std::memcpy(out + 16, &value, 4);
  const float volume = 100.f * (float)(1 + position % 50);
  std::memcpy(out + 20, &volume, 4);
  // The time runs through 120 minutes from 570 (09:30) and then starts again. Position 75 gives
  // 645, stored as hour 10 and 45 * 100 = 4500.
  const int minute = 570 + position % 120;
  out[29] = (unsigned char)(minute / 60);
  const std::int16_t mm = (std::int16_t)((minute % 60) * 100);
  std::memcpy(out + 30, &mm, 2);
}

// Counts and big volumes come from the first n ticks, while the order totals come from the volume
// and book of s. The caller must keep n within the tick array.
std::vector<unsigned char> SimBriefRecord(const SimSecurity& s, const SimTick* ticks, int n, std::uint32_t stamp) {
  Body b(52, 0);
  auto f32 = [&](std::size_t off, double v) {
    const float x = (float)v;
    std::memcpy(b.data() + off, &x, 4);
  };
  auto u32 = [&](std::size_t off, std::int64_t v) {
    const std::uint32_t x = (std::uint32_t)std::max<std::int64_t>(0, v);
    std::memcpy(b.data() + off, &x, 4);
  };
  std::int64_t trades[2] = {}, big[2] = {}, bigTrades[2] = {};
  for (int i = 0; i < n; ++i) {
    const int side = ticks[i].side ? 1 : 0;
    ++trades[side];
    // Every trade is counted, but only those of size class 2 (200 lots and up) add volume. A buy
    // of 250 and a sale of 60 give trades 1 and 1, big volume 250 and 0, big trades 1 and 0.
    if (SimOrderSize(ticks[i].volume) == 2) {
      big[side] += ticks[i].volume;
      ++bigTrades[side];
    }
  }
  u32(0, stamp);
  f32(4, (double)(big[0] + big[1]));   // the big trades' volume, bought, sold
  f32(8, (double)big[0]);
  f32(12, (double)big[1]);
  u32(16, trades[0]);                  // trades bought and sold
  u32(20, trades[1]);
  u32(24, bigTrades[0] + bigTrades[1]);
  u32(28, bigTrades[0]);
  u32(32, bigTrades[1]);
  // The day's orders of each side: what traded, what still waits in the
  // book (its totals) and what was withdrawn.
  double bidTotal = 0, askTotal = 0;
  SimBookTotals(s, &bidTotal, &askTotal);
  // Withdrawn orders are taken as a tenth of the day's volume, rounded down, and are part of both
  // totals. Volume 1005 with 300 waiting bids gives 100 withdrawn and 1405 ordered on the buy
  // side.
  const double cancelled = std::floor(s.volume * 0.1);
  f32(36, s.volume + bidTotal + cancelled);
  f32(40, cancelled);
  f32(44, s.volume + askTotal + cancelled);
  f32(48, cancelled);
  return b;
}

void RegisterPremiumHandlers(CQuoteSim& sim, const Model& model) {
  // Premium brief records (52 bytes) of the trades so far; the statistics
  // records (1395) are sim_trajectory.cpp's.
  const SimHandler extra = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    // Room for the count, which is filled in after the loop because securities that are not found
    // are skipped and leave no gap.
    Body b(2, 0);
    int n = 0;
    for (int i = 0; i < req.U16(2); ++i) {
      // Entries are 11 bytes apart from byte 4: the market, six code characters, and four bytes
      // that are not read here.
      const std::size_t off = 4 + 11 * (std::size_t)i;
      SimSecurity* sec = s.Market().Find(req.U8(off), CodeAt(req, off + 1));
      if (!sec) continue;
      const SimTradingDay& day = model->Today(*sec);
      // Capped at the stored ticks, since SimBriefRecord reads that many through a bare pointer.
      const int visible = std::min<int>(model->VisibleTicks(*sec), (int)day.ticks.size());
      Key7(b, *sec);
      const std::vector<unsigned char> rec = SimBriefRecord(*sec, day.ticks.data(), visible, model->ClockMinute() * 60);
      b.insert(b.end(), rec.begin(), rec.end());
      ++n;
    }
    // Low byte first, and before the scrambling, which covers the count too.
    b[0] = (unsigned char)n;
    b[1] = (unsigned char)(n >> 8);
    Scramble(b, kHqL2AnswerKey);
    r.Add(b);
    return true;
  };
  sim.SetHandler(1390, extra);

  // Market statistics: the five pivot prices, the trend flag and three prices.
  sim.SetHandler(1322, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = s.Market().Find(req.U16(2) == 1 ? 1 : 0, CodeAt(req, 4));
    if (!sec) return false;
    const SimSecurity q = model->QuoteAtClock(*sec);
    const double div = PriceDivisor(*sec);
    // The last price weighs double. High 10.40, low 10.00 and last 10.20 give a pivot of 10.20 and
    // a range of 0.40, so the five prices are 10.20, 10.40, 10.00, 10.60 and 9.80.
    const double pivot = (q.high + q.low + 2 * q.last) / 4;
    const double range = q.high - q.low;
    Body b;
    // In the answer's order: CDP, NH, NL, AH, AL.
    for (double v : {pivot, pivot + range / 2, pivot - range / 2, pivot + range, pivot - range})
      PutPacked(b, std::round(v * div));
    // The direction, then the balance, the stop-loss and the target: a long
    // side stops below (the low) and takes its profit above (the high), a
    // short side stops above and covers below.
    const bool rising = q.last >= q.prevClose;
    // A price equal to the previous close counts as rising.
    PutU8(b, rising ? 1 : 0);
    for (double v : {q.last, rising ? q.low : q.high, rising ? q.high : q.low}) PutPacked(b, std::round(v * div));
    r.Add(b);
    return true;
  });

  // Tick-by-tick trades: the count so far, then slices of them, scrambled.
  sim.SetHandler(1360, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = s.Market().Find(req.U16(2) == 1 ? 1 : 0, CodeAt(req, 4));
    if (!sec) return false;
    Body b;
    PutU16(b, sec->market);
    PutText(b, sec->code, 6);
    PutI32(b, model->VisibleTicks(*sec));
    r.Add(b);
    return true;
  });
  const SimHandler more = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = s.Market().Find(req.U16(2) == 1 ? 1 : 0, CodeAt(req, 4));
    if (!sec) return false;
    const std::vector<SimTick>& ticks = model->Today(*sec).ticks;
    const int visible = model->VisibleTicks(*sec);
    const int at = std::clamp(req.I32(10), 0, visible);
    const int count = std::min(req.U16(14), 1000);
    // 1361 reads forward from the given position and 1362 backward, both in ascending order. With
    // 500 visible trades, position 490 and count 20, 1361 sends 490 to 499 and returns 500, while
    // 1362 sends 470 to 489 and returns 470. The returned position is where the next request in
    // that direction goes on, without overlap.
    const int from = req.code == 1361 ? at : std::max(0, at - count);
    const int to = req.code == 1361 ? std::min(visible, at + count) : at;
    Body b;
    PutU16(b, to - from);
    PutI32(b, req.code == 1361 ? to : from);
    // Starts at zero in each answer, so the first price is absolute and the rest are differences:
    // 1020, 1021, 1019 go out as 1020, 1, -2. A slice can thus be decoded on its own.
    std::int64_t price = 0;
    for (int i = from; i < to; ++i) {
      const SimTick& t = ticks[(size_t)i];
      PutU16(b, t.minute);
      PutPacked(b, (double)(t.price - price));
      price = t.price;
      PutPacked(b, t.volume);
      PutPacked(b, t.side);
    }
    Scramble(b, kHqAnswerKeys[1]);
    r.Add(b);
    return true;
  };
  sim.SetHandler(1361, more);
  sim.SetHandler(1362, more);

  // Premium ranking blocks, filled with a pattern of the request.
  auto block = [&sim](unsigned short code, std::size_t size) {
    sim.SetHandler(code, [size](CQuoteSim&, const SimRequest& req, SimReply& r) {
      Body b(size);
      // The sum is cut to one byte: with 1 in the request the block begins 1, 14, 27, and byte 20
      // is 261 - 256 = 5.
      for (std::size_t i = 0; i < size; ++i) b[i] = (unsigned char)(i * 13 + (std::size_t)req.U16(2));
      r.Add(b);
      return true;
    });
  };
  block(1370, 280);
  block(1371, 320);
  block(1372, 200);

  // Monitor events: positions from start, at most count (and 100) of them;
  // the day holds ten events a minute so far.
  sim.SetHandler(1379, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    if (req.U16(2) > 1) return false;
    const int total = model->Elapsed() * 10;
    const int start = std::max(0, req.I32(4));
    // The inner max keeps the upper bound from falling below 0, as clamp requires. With 30 events,
    // start 25 and count 100 this gives 5; a start past the end or a negative count gives 0.
    const int n = std::clamp(std::min(req.I32(8), 100), 0, std::max(0, total - start));
    Body b;
    PutU16(b, n);
    for (int i = 0; i < n; ++i) {
      unsigned char e[32];
      SimMonitorEvent(s.Market(), req.U16(2), start + i, e);
      b.insert(b.end(), e, e + 32);
    }
    r.Add(b);
    return true;
  });
  sim.SetHandler(4055, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const int total = model->Elapsed() * 10;
    const int start = std::max(0, req.I32(2));
    const int n = std::clamp(std::min(req.I32(6), 500), 0, std::max(0, total - start));
    const std::vector<const SimSecurity*> stocks = Stocks(s.Market());
    Body b;
    // The position after the last event sent, from which the next request can go on.
    PutI32(b, start + n);
    PutI32(b, n);
    for (int i = 0; i < n && !stocks.empty(); ++i) {
      const int p = start + i;
      // Picks the stock as SimMonitorEvent does, so 1379 and 4055 agree on the stock and minute of
      // a position. The volume differs in scale: 1379 carries 100 times the figure sent here.
      const SimSecurity& sec = *stocks[(size_t)p % stocks.size()];
      Key7(b, sec);
      PutU16(b, 570 + p % 120);
      PutI32(b, 1000 + p);
      PutI32(b, 1 + p % 50);
      PutU8(b, p % 8);
    }
    r.Add(b);
    return true;
  });

  // The online popularity lists.
  sim.SetHandler(4051, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::vector<const SimSecurity*> stocks = Stocks(s.Market());
    Body b;
    PutI32(b, 123456);
    PutI32(b, 7890);
    PutI32(b, 42);
    PutText(b, "quote-sim", 21);
    const int n = std::min<int>(20, (int)stocks.size());
    for (int list = 0; list < 4; ++list) PutU16(b, n);
    for (int list = 0; list < 4; ++list) {
      // Each list fills 80 slots of 11 bytes whatever n is, so the lists and the text after them
      // keep fixed offsets.
      for (int i = 0; i < 80; ++i) {
        if (i < n) {
          // Each list starts seven stocks after the one before and wraps at the end. The values
          // fall by 100 a rank: list 2, entry 3 has 10000 - 300 - 2 = 9698.
          Key7(b, *stocks[(size_t)(list * 7 + i) % stocks.size()]);
          PutI32(b, 10000 - 100 * i - list);
        } else {
          PutText(b, "", 11);
        }
      }
    }
    const std::string text = "online";
    PutI32(b, (std::int32_t)text.size());
    PutText(b, text, text.size());
    r.Add(b);
    return true;
  });
}
