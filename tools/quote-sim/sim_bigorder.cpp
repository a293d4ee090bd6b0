// The main-force events of the simulated trading day, made of the same
// trades the tick answers carry. Feed 0
// of the incremental answer (1379) and the basic answer (4055) hold the big
// trades (main-force buys and sells: a single order of nearly 300 lots);
// feed 1 holds the price and volume events of the minutes, at most one per
// security and half hour: quick rises and falls (a 3-minute move of 1.2% or
// more), rebounds from a low and drops from a high, single-order shocks
// and volume bursts (a minute of four times the volume of the ten before). Events are ordered by their time;
// those of minutes not yet traded at the clock are not sent. A request from
// position -1 (the terminal holds none yet) gets the newest events.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;
using Model = std::shared_ptr<SimDayModel>;

constexpr int kBigLots = 298;        // a single order of this many lots is a main-force trade
constexpr double kQuickMove = 0.012; // a 3-minute move
constexpr double kShock = 0.0019;    // a single order's price jump ...
constexpr int kShockLots = 280;      // ... of this many lots
constexpr double kBurst = 4.0;       // a minute's volume over the ten before

std::vector<const SimSecurity*> BigOrderStocks(const SimMarket& m) {
  std::vector<const SimSecurity*> out;
  for (int market = 0; market < 2; ++market)
    for (const SimSecurity& s : m.List(market))
      if (!s.isIndex) out.push_back(&s);
  return out;
}

}  // namespace

std::vector<SimBigOrderEvent> SimBigOrderEvents(const SimMarket& market, SimDayModel& model, int feed) {
  std::vector<SimBigOrderEvent> out;
  for (const SimSecurity* sp : BigOrderStocks(market)) {
    const SimSecurity& s = *sp;
    const SimTradingDay& day = model.Today(s);
    const double div = model.Divisor(s);
    if (day.ticks.empty() || div <= 0) continue;
    auto add = [&](int minuteIndex, int second, int kind, int side, float first, float second2, std::int32_t lots) {
      SimBigOrderEvent e;
      e.sec = &s;
      e.minuteIndex = minuteIndex;
      e.second = second;
      e.kind = kind;
      e.side = side;
      e.first = first;
      e.second2 = second2;
      e.lots = lots;
      out.push_back(e);
    };
    if (feed == 0) {
      for (std::size_t k = 0; k < day.minutes.size(); ++k) {
        const SimMinute& m = day.minutes[k];
        for (int j = 0; j < m.tickCount; ++j) {
          const std::size_t i = (std::size_t)(m.firstTick + j);
          if (i >= day.ticks.size()) break;
          const SimTick& t = day.ticks[i];
          if (SimOrderSize(t.volume) < 2 || t.volume < kBigLots || t.trades != 1) continue;
          add((int)k, m.label * 60 + j * 60 / std::max(1, m.tickCount), 3, t.side == 1 ? 1 : 0,
              (float)(t.price / div), (float)t.volume * (float)s.volumeUnit, t.volume);
        }
      }
      continue;
    }
    // Feed 1: the minute events, at most one per security and half hour.
    int lastAt = -100;
    double low = day.prevClose, high = day.prevClose;
    const double prev = std::max<double>(1, day.prevClose);
    for (std::size_t k = 0; k < day.minutes.size(); ++k) {
      const SimMinute& m = day.minutes[k];
      if (m.tickCount <= 0) continue;
      const int at = m.label * 60 + 59;
      auto event = [&](int kind, float value) {
        if ((int)k - lastAt < 30) return;
        lastAt = (int)k;
        add((int)k, at, kind, 0, value, 0, 0);
      };
      if (k >= 3 && day.minutes[k - 3].close > 0) {
        const double move = (double)m.close / day.minutes[k - 3].close - 1;
        if (move >= kQuickMove) event(4, (float)move);
        if (move <= -kQuickMove) event(5, (float)move);
      }
      if (low < prev * 0.97 && m.close >= low * 1.015 && m.low > low) event(6, (float)(m.close / low - 1));
      if (high > prev * 1.03 && m.close <= high * 0.985 && m.high < high) event(7, (float)(m.close / high - 1));
      low = std::min<double>(low, m.low);
      high = std::max<double>(high, m.high);
      for (int j = 1; j < m.tickCount; ++j) {
        const std::size_t i = (std::size_t)(m.firstTick + j);
        if (i >= day.ticks.size() || day.ticks[i - 1].price <= 0) break;
        const double jump = (double)day.ticks[i].price / day.ticks[i - 1].price - 1;
        if (std::fabs(jump) >= kShock && day.ticks[i].trades == 1 && day.ticks[i].volume >= kShockLots) {
          event(10, (float)jump);
          break;
        }
      }
      if (k >= 10) {
        double before = 0;
        for (std::size_t b = k - 10; b < k; ++b) before += (double)day.minutes[b].volume;
        before /= 10;
        if (before > 0 && (double)m.volume >= kBurst * before) event(11, (float)((double)m.volume / before));
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const SimBigOrderEvent& a, const SimBigOrderEvent& b) {
    return a.second < b.second;
  });
  return out;
}

void SimBigOrderRecord(const SimBigOrderEvent& e, int position, unsigned char out[32]) {
  std::memset(out, 0, 32);
  const std::int16_t market = (std::int16_t)e.sec->market;
  std::memcpy(out, &market, 2);
  std::memcpy(out + 2, e.sec->code.data(), std::min<std::size_t>(6, e.sec->code.size()));
  const std::int16_t kind = (std::int16_t)e.kind;
  std::memcpy(out + 9, &kind, 2);
  std::memcpy(out + 11, &position, 4);
  out[15] = (unsigned char)e.side;
  std::memcpy(out + 16, &e.first, 4);
  std::memcpy(out + 20, &e.second2, 4);
  out[29] = (unsigned char)(e.second / 3600);
  const std::int16_t minute = (std::int16_t)(e.second / 60 % 60 * 100 + e.second % 60);
  std::memcpy(out + 30, &minute, 2);
}

void RegisterBigOrderHandlers(CQuoteSim& sim, const Model& model) {
  // The day's events per feed, made on the first request (the whole day;
  // the clock decides how much of it is sent).
  struct Cache {
    bool made[2] = {false, false};
    std::vector<SimBigOrderEvent> events[2];
  };
  auto cache = std::make_shared<Cache>();
  auto feedOf = [cache, model](CQuoteSim& s, int feed) -> const std::vector<SimBigOrderEvent>& {
    if (!cache->made[feed]) {
      cache->events[feed] = SimBigOrderEvents(s.Market(), *model, feed);
      cache->made[feed] = true;
    }
    return cache->events[feed];
  };
  // The events of a feed whose minute the clock has passed: a prefix.
  auto visible = [model](const std::vector<SimBigOrderEvent>& v) {
    const int elapsed = model->Elapsed();
    int n = 0;
    while (n < (int)v.size() && v[(size_t)n].minuteIndex < elapsed) ++n;
    return n;
  };
  sim.SetHandler(1379, [feedOf, visible](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const int feed = req.U16(2);
    if (feed > 1) return false;
    const std::vector<SimBigOrderEvent>& v = feedOf(s, feed);
    const int total = visible(v);
    const int count = std::clamp(req.I32(8), 0, 100);
    // A terminal that holds no position yet (-1) gets the newest events.
    const int start = req.I32(4) < 0 ? std::max(0, total - count) : req.I32(4);
    const int n = std::clamp(count, 0, std::max(0, total - start));
    Body b;
    PutU16(b, n);
    for (int i = 0; i < n; ++i) {
      unsigned char e[32];
      SimBigOrderRecord(v[(size_t)(start + i)], start + i, e);
      b.insert(b.end(), e, e + 32);
    }
    r.Add(b);
    return true;
  });
  sim.SetHandler(4055, [feedOf, visible](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::vector<SimBigOrderEvent>& v = feedOf(s, 0);
    const int total = visible(v);
    const int count = std::clamp(req.I32(6), 0, 500);
    const int start = req.I32(2) < 0 ? std::max(0, total - count) : req.I32(2);
    const int n = std::clamp(count, 0, std::max(0, total - start));
    Body b;
    PutI32(b, start + n);
    PutI32(b, n);
    for (int i = 0; i < n; ++i) {
      const SimBigOrderEvent& e = v[(size_t)(start + i)];
      PutU8(b, e.sec->market);
      PutText(b, e.sec->code, 6);
      PutU16(b, e.second / 60);
      PutF32(b, e.first);
      PutI32(b, e.lots);
      PutU8(b, e.side);
    }
    r.Add(b);
    return true;
  });
}
