// The main-force statistics of the simulated day: the premium statistics
// records of request 1395 (today's active and main-force volumes so far) and
// the stored day statistics of the after-hours download (4043), both summed
// from the same trades as the ticks, the quotes and the bars. A main-force
// trade is a big one of the dragon-tiger figures (SimOrderSize 2, 200 lots
// and more); 280 lots and more count as the largest class.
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

void PutAt(Body& b, std::size_t off, const void* v, std::size_t n) { std::memcpy(b.data() + off, v, n); }

}  // namespace

SimMainForce SimMainForceOf(const SimTick* ticks, int n) {
  SimMainForce m;
  for (int i = 0; i < n; ++i) {
    const SimTick& t = ticks[i];
    const int side = t.side ? 1 : 0;
    m.active[side] += t.volume;
    if (SimOrderSize(t.volume) == 2) {
      const int cls = t.volume >= 280 ? 1 : 0;
      m.volume[cls][side] += t.volume;
      ++m.trades[cls][side];
    }
    m.total += t.volume;
    ++m.count;
  }
  return m;
}

std::vector<unsigned char> SimStatRecord(const SimMainForce& m) {
  Body b(126, 0);
  auto f32 = [&](std::size_t off, double v) {
    const float x = (float)v;
    PutAt(b, off, &x, 4);
  };
  auto u32 = [&](std::size_t off, std::int64_t v) {
    const std::uint32_t x = (std::uint32_t)std::max<std::int64_t>(0, v);
    PutAt(b, off, &x, 4);
  };
  f32(2, (double)m.active[0]);
  f32(6, (double)m.active[1]);
  f32(22, (double)m.volume[0][0]);   // big buys, big sells
  f32(26, (double)m.volume[0][1]);
  f32(30, (double)m.volume[1][0]);   // the largest buys and sells
  f32(34, (double)m.volume[1][1]);
  for (std::size_t base : {62u, 82u}) {   // trades, and the orders (one a trade here)
    u32(base, m.trades[0][0]);
    u32(base + 4, m.trades[0][1]);
    u32(base + 8, m.trades[1][0]);
    u32(base + 12, m.trades[1][1]);
  }
  u32(122, m.count);
  return b;
}

std::vector<unsigned char> SimDayStatRecord(const SimSecurity& s, const SimBar& bar, const SimTradingDay* day) {
  Body b(96, 0);
  PutAt(b, 0, &bar.date, 4);
  std::int64_t lots = 0, activeBuy = 0, mainBuy = 0, mainSell = 0, trades = 0, mainBuyTrades = 0,
               mainSellTrades = 0;
  if (day && !day->ticks.empty()) {
    const SimMainForce m = SimMainForceOf(day->ticks.data(), (int)day->ticks.size());
    lots = m.total;
    activeBuy = m.active[0];
    mainBuy = m.volume[0][0] + m.volume[1][0];
    mainSell = m.volume[0][1] + m.volume[1][1];
    trades = m.count;
    mainBuyTrades = m.trades[0][0] + m.trades[1][0];
    mainSellTrades = m.trades[0][1] + m.trades[1][1];
  } else {
    // A day of the bars alone: the buying follows the bar's body, and the
    // main force trades about half of the volume, on the same side.
    lots = s.isIndex ? bar.volume : bar.volume / std::max(1, s.volumeUnit);
    const double range = std::max<std::int32_t>(1, bar.high - bar.low);
    const double buyShare = std::clamp(0.5 + 0.4 * (bar.close - bar.open) / range, 0.1, 0.9);
    activeBuy = (std::int64_t)std::llround(lots * buyShare);
    mainBuy = (std::int64_t)std::llround(activeBuy * 0.55);
    mainSell = (std::int64_t)std::llround((lots - activeBuy) * 0.55);
    trades = std::max<std::int64_t>(1, lots / 150);
    mainBuyTrades = mainBuy / 250;
    mainSellTrades = mainSell / 250;
  }
  // Shares are parts of 50,000 of their total.
  auto share = [](std::int64_t part, std::int64_t total) {
    return (std::uint16_t)(total > 0 ? std::clamp<std::int64_t>(std::llround(50000.0 * part / total), 0, 50000) : 0);
  };
  const std::uint32_t a = (std::uint32_t)trades, t = (std::uint32_t)trades, c = (std::uint32_t)lots;
  PutAt(b, 4, &a, 4);
  const std::uint16_t s8 = share(mainBuyTrades, trades), s10 = share(mainSellTrades, trades);
  PutAt(b, 8, &s8, 2);
  PutAt(b, 10, &s10, 2);
  PutAt(b, 16, &t, 4);
  PutAt(b, 26, &c, 4);
  const std::uint16_t s30 = share(activeBuy, lots), s36 = share(mainBuy, lots), s38 = share(mainSell, lots);
  PutAt(b, 30, &s30, 2);
  PutAt(b, 36, &s36, 2);
  PutAt(b, 38, &s38, 2);
  std::memcpy(b.data() + 64, s.code.data(), std::min<std::size_t>(s.code.size(), 12));
  return b;
}

void RegisterTrajectoryHandlers(CQuoteSim& sim, const Model& model) {
  // Premium statistics records: the key, then 126 bytes, scrambled.
  sim.SetHandler(1395, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    Body b(2, 0);
    int n = 0;
    for (int i = 0; i < req.U16(2); ++i) {
      const std::size_t off = 4 + 11 * (std::size_t)i;
      SimSecurity* sec = s.Market().Find(req.U8(off), CodeAt(req, off + 1));
      if (!sec) continue;
      const SimTradingDay& day = model->Today(*sec);
      const int visible = std::min<int>(model->VisibleTicks(*sec), (int)day.ticks.size());
      const Body rec = SimStatRecord(SimMainForceOf(day.ticks.data(), visible));
      PutU8(b, sec->market);
      PutText(b, sec->code, 6);
      b.insert(b.end(), rec.begin(), rec.end());
      ++n;
    }
    b[0] = (unsigned char)n;
    b[1] = (unsigned char)(n >> 8);
    for (unsigned char& c : b) c ^= kHqL2AnswerKey;
    r.Add(b);
    return true;
  });
  // Day statistics of one exchange (d at byte 2) and one date (a): one
  // 96-byte record per security that traded that day (a past day of the
  // bars, or today once the day is over), nothing on other days; the part
  // from offset b, at most c bytes; the answer's value is the day's total.
  sim.SetHandler(4043, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const int market = req.U16(2), date = req.I32(4), offset = req.I32(8), most = req.I32(12);
    if (offset < 0 || most <= 0) return false;
    if (market > 1) {   // no such exchange: an answer of kind 2
      Body b;
      PutU16(b, 2);
      PutI32(b, 0);
      PutI32(b, 0);
      r.Add(b);
      return true;
    }
    Body day;
    const bool today = date == model->Date();
    if (date < model->Date() || (today && model->Elapsed() >= kSimDayMinutes)) {
      for (const SimSecurity& sec : s.Market().List(market)) {
        const std::vector<SimBar> bars = model->DayBars(sec);
        auto it = std::find_if(bars.rbegin(), bars.rend(), [date](const SimBar& x) { return x.date == date; });
        if (it == bars.rend()) continue;
        const SimTradingDay* d = today ? &model->Today(sec) : model->PastDay(sec, date);
        const Body rec = SimDayStatRecord(sec, *it, d);
        day.insert(day.end(), rec.begin(), rec.end());
      }
    }
    const std::size_t from = std::min(day.size(), (std::size_t)offset);
    const std::size_t n = std::min(day.size() - from, (std::size_t)most);
    Body b;
    PutU16(b, market);
    PutI32(b, (std::int32_t)day.size());
    PutI32(b, (std::int32_t)n);
    b.insert(b.end(), day.begin() + (std::ptrdiff_t)from, day.begin() + (std::ptrdiff_t)(from + n));
    r.Add(b);
    return true;
  });
}
