// Trends, sub-pane series, ticks, price levels, book snapshots and bars.
#include "tools/quote-sim/sim_series.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <functional>
#include <map>

#include "tools/quote-sim/quote_sim.h"

namespace {

using Body = std::vector<unsigned char>;
using Model = std::shared_ptr<SimDayModel>;

std::string CodeAt(const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(off + i));
  return code;
}

// The security named by a 16-bit market and a code at off; null when unknown.
SimSecurity* Security(CQuoteSim& sim, const SimRequest& req, std::size_t off) {
  return sim.Market().Find(req.U16(off) == 1 ? 1 : 0, CodeAt(req, off + 2));
}

bool Fund(const SimSecurity& s) { return s.code.rfind("51", 0) == 0 || s.code.rfind("159", 0) == 0 || s.code.rfind("16", 0) == 0; }

// The trend points of minutes [0, n) of a day.
void AppendPoints(Body& b, const SimTradingDay& d, int n, const SimSecurity& s, bool secondLine) {
  std::int64_t price = 0, average = 0, line = 0;
  for (int k = 0; k < n; ++k) {
    const SimMinute& m = d.minutes[(size_t)k];
    const std::int32_t close = m.tickCount ? m.close : (k ? d.minutes[(size_t)k - 1].close : d.prevClose);
    const std::int32_t p = close ? close : d.prevClose;
    PutPacked(b, (double)(p - price));
    const std::int64_t avgPrev = k == 0 ? (std::int64_t)p * 100 : average;
    PutPacked(b, (double)(m.average - avgPrev));
    // An index's minute carries its amount: the terminal reads it x 100 as
    // the amount in hundreds.
    PutPacked(b, s.isIndex ? std::round(m.amount / 10000.0) : (double)m.volume);
    if (secondLine) {
      const std::int64_t v = m.average + 50;   // the fund's reference value, close to its average
      PutPacked(b, (double)(v - line));
      line = v;
    }
    price = p;
    average = m.average;
  }
}

// Closes of minutes that had no trade carry the last price on.
void FillGaps(SimTradingDay& d) {
  std::int32_t last = d.prevClose;
  for (SimMinute& m : d.minutes) {
    if (m.tickCount) last = m.close;
    else m.close = last;
  }
}

void AppendTicks(Body& b, const std::vector<SimTick>& ticks, int from, int to, bool third, bool index) {
  std::int64_t price = 0;
  for (int i = from; i < to; ++i) {
    const SimTick& t = ticks[(size_t)i];
    PutU16(b, t.minute);
    PutPacked(b, (double)(t.price - price));
    price = t.price;
    // An index's trade carries its amount: the terminal reads it / 100 as the amount in ten thousands.
    PutPacked(b, index ? std::round(t.amount / 100.0) : (double)t.volume);
    if (third) PutPacked(b, t.trades);
    PutU16(b, t.side);
  }
}

// The `count` items that end `start` before the newest of n: [from, to).
void Window(int n, int start, int count, int* from, int* to) {
  *to = std::max(0, n - std::max(0, start));
  *from = std::max(0, *to - std::max(0, count));
}

// Price levels of ticks [0, n): price, volume, bought, sold.
void AppendLevels(Body& b, const std::vector<SimTick>& ticks, int n, int* count) {
  std::map<std::int32_t, std::array<std::int64_t, 3>> levels;
  for (int i = 0; i < n; ++i) {
    auto& l = levels[ticks[(size_t)i].price];
    l[0] += ticks[(size_t)i].volume;
    l[ticks[(size_t)i].side ? 2 : 1] += ticks[(size_t)i].volume;
  }
  std::int64_t price = 0;
  for (const auto& [p, l] : levels) {
    PutPacked(b, (double)(p - price));
    price = p;
    for (std::int64_t v : l) PutPacked(b, (double)v);
  }
  *count = (int)levels.size();
}

// The trend of a day asked by its date: a past day with minutes whole, today
// (a history window opened on today's bar) as far as the clock has come,
// no minutes for other dates. The day's previous close in thousandths first.
void AppendTrendOfDate(Body& b, const Model& model, const SimSecurity& sec, int date, bool secondLine) {
  const bool today = date == model->Date();
  const SimTradingDay* d = today ? &model->Today(sec) : model->PastDay(sec, date);
  const int n = !d ? 0 : today ? std::min(model->Elapsed(), kSimDayMinutes) : kSimDayMinutes;
  PutU16(b, n);
  PutI32(b, d ? (std::int32_t)std::llround(d->prevClose * 1000.0 / PriceDivisor(sec)) : 0);
  if (d && n > 0) {
    SimTradingDay day = *d;
    FillGaps(day);
    AppendPoints(b, day, n, sec, secondLine);
  }
}

}  // namespace

std::shared_ptr<SimDayModel> RegisterDayHandlers(CQuoteSim& sim) {
  const SimOptions& o = sim.Options();
  auto model = std::make_shared<SimDayModel>(o.seed, o.date, o.clockMinute, o.clockRuns);
  // The composites and the indexes of the A and B shares trade what their
  // securities trade.
  SimMarket& market = sim.Market();
  model->SetMembers(
      [&market](const SimSecurity& s, std::vector<SimSecurity>* members) { return market.IndexMembers(s, members); });
  if (o.dayQuotes) {
    sim.Market().SetDayStep([model](SimSecurity& s) {
      const SimSecurity q = model->QuoteAtClock(s);
      s = q;
    });
    sim.Market().SetPriceSource(
        [model](const SimSecurity& s, int minutes) { return model->PriceMinutesBefore(s, minutes); });
    // A scripted move is a trade of the day: the ticks, minutes, bars and
    // books of the security show it as its quote does.
    sim.Market().SetMoveHandler([model](const SimSecurity& s, double price, int lots) {
      return model->MoveNow(s, (std::int32_t)std::llround(price * PriceDivisor(s)), lots);
    });
    sim.Market().Step();
  }
  RegisterSeriesHandlers(sim, model);
  RegisterPremiumHandlers(sim, model);
  RegisterPremiumTickHandlers(sim, model);
  RegisterBigOrderHandlers(sim, model);
  RegisterTextHandlers(sim, model);
  RegisterWarrantHandlers(sim, model);
  RegisterTrajectoryHandlers(sim, model);
  return model;
}

void RegisterSeriesHandlers(CQuoteSim& sim, const Model& model) {
  // Today's trend, with the day's quote first when asked.
  const SimHandler trend = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = Security(s, req, 2);
    if (!sec) return false;
    SimTradingDay day = model->Today(*sec);
    FillGaps(day);
    const int n = model->Elapsed();
    Body b;
    PutU16(b, n);
    PutU16(b, 0);
    if (req.U16(10) == 1) s.Market().AppendQuoteItem(b, model->QuoteAtClock(*sec), false, false);
    AppendPoints(b, day, n, *sec, req.code == 1326);
    r.Add(b);
    return true;
  };
  sim.SetHandler(1309, trend);
  sim.SetHandler(1326, trend);
  // A past day's trend: the day's previous close in thousandths as the value.
  const SimHandler history = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = s.Market().Find(req.U8(6) == 1 ? 1 : 0, CodeAt(req, 7));
    if (!sec) return false;
    Body b;
    AppendTrendOfDate(b, model, *sec, req.I32(2), req.code == 4036);
    r.Add(b);
    return true;
  };
  sim.SetHandler(4020, history);
  sim.SetHandler(4036, history);

  // The sub-pane series: one item per minute so far.
  auto series = [model, &sim](unsigned short code, std::function<void(Body&, const SimTradingDay&, int)> item,
                              bool counted) {
    sim.SetHandler(code, [model, item, counted](CQuoteSim& s, const SimRequest& req, SimReply& r) {
        SimSecurity* sec = Security(s, req, 2);
      if (!sec) return false;
      const SimTradingDay& day = model->Today(*sec);
      const int n = counted ? model->Elapsed() : 1;
      Body b;
      if (counted) PutU16(b, n);
      for (int k = 0; k < n; ++k) item(b, day, k);
      r.Add(b);
      return true;
    });
  };
  series(1307, [](Body& b, const SimTradingDay& d, int k) {
    PutPacked(b, (double)(d.minutes[(size_t)k].volume * 3));
    PutPacked(b, (double)(d.minutes[(size_t)k].volume * 2));
  }, true);
  series(1308, [](Body& b, const SimTradingDay&, int k) { PutPacked(b, 100 + k % 50); }, true);
  series(1380, [](Body& b, const SimTradingDay& d, int k) {
    PutI32(b, (std::int32_t)d.minutes[(size_t)k].volume * 10);
    PutPacked(b, d.minutes[(size_t)k].close);
    PutI32(b, (std::int32_t)d.minutes[(size_t)k].volume * 9);
    PutPacked(b, d.minutes[(size_t)k].close + 1);
  }, true);
  series(1381, [](Body& b, const SimTradingDay& d, int k) {
    for (int i = 0; i < 4; ++i) PutI32(b, (std::int32_t)d.minutes[(size_t)k].volume * (i + 1) - k);
  }, true);
  series(1392, [](Body& b, const SimTradingDay&, int k) {
    for (int i = 0; i < 15; ++i) PutPacked(b, (k * 7 + i * 3) % 41 - 20);
  }, true);
  series(1393, [](Body& b, const SimTradingDay& d, int k) {
    for (int i = 0; i < 15; ++i) PutI32(b, (std::int32_t)(d.minutes[(size_t)k].volume * (i + 1) / 15));
  }, true);
  series(1394, [](Body& b, const SimTradingDay&, int) {
    for (int i = 0; i < 15; ++i) {
      PutI32(b, 1000 * (i + 1));
      PutPacked(b, 37 * i - 200);
    }
  }, false);
  sim.SetHandler(1385, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    if (!Security(s, req, 2)) return false;
    Body b;
    const int n = 10;   // the call auction's minutes 09:15-09:24
    PutU16(b, n);
    for (int k = 0; k < n; ++k) {
      PutU16(b, 555 + k);
      PutI32(b, 1000 + k);
      PutI32(b, 50 * (k + 1));
      PutI32(b, 20 * k);
      PutU16(b, 0);
    }
    r.Add(b);
    return true;
  });

  // Today's ticks, the newest `count` after skipping `start` from the newest.
  const SimHandler ticks = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = Security(s, req, 2);
    if (!sec) return false;
    const SimTradingDay& day = model->Today(*sec);
    int from, to;
    Window(model->VisibleTicks(*sec), req.U16(10), req.U16(12), &from, &to);
    Body b;
    PutU16(b, to - from);
    AppendTicks(b, day.ticks, from, to, true, sec->isIndex);
    r.Add(b);
    return true;
  };
  sim.SetHandler(1327, ticks);
  sim.SetHandler(4037, ticks);
  const SimHandler pastTicks = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = Security(s, req, 6);
    if (!sec) return false;
    const SimTradingDay* d = model->PastDay(*sec, req.I32(2));
    int from = 0, to = 0;
    if (d) Window((int)d->ticks.size(), req.U16(14), req.U16(16), &from, &to);
    Body b;
    PutU16(b, to - from);
    PutI32(b, d ? (int)d->ticks.size() : 0);
    if (d) AppendTicks(b, d->ticks, from, to, req.code == 4038, sec->isIndex);
    r.Add(b);
    return true;
  };
  sim.SetHandler(4021, pastTicks);
  sim.SetHandler(4038, pastTicks);

  sim.SetHandler(1306, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = Security(s, req, 2);
    if (!sec) return false;
    Body levels;
    int n = 0;
    AppendLevels(levels, model->Today(*sec).ticks, model->VisibleTicks(*sec), &n);
    Body b;
    PutU16(b, n);
    s.Market().AppendQuoteItem(b, model->QuoteAtClock(*sec), false, false);
    b.insert(b.end(), levels.begin(), levels.end());
    r.Add(b);
    return true;
  });
  sim.SetHandler(4024, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = Security(s, req, 6);
    if (!sec) return false;
    const SimTradingDay* d = model->PastDay(*sec, req.I32(2));
    Body levels;
    int n = 0;
    if (d) AppendLevels(levels, d->ticks, (int)d->ticks.size(), &n);
    Body b;
    PutU16(b, n);
    PutI32(b, d ? d->prevClose : 0);
    b.insert(b.end(), levels.begin(), levels.end());
    r.Add(b);
    return true;
  });
  RegisterBidAskHandlers(sim, model);   // 4013, 4023

  // Bars of every period, the newest `count` after skipping `skip`, oldest first.
  const SimHandler bars = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const bool external = req.code == 1323;
    SimSecurity* sec = Security(s, req, 2);
    if (!sec) return false;
    const int period = external ? 4 : req.U16(10);
    const int skip = req.U16(external ? 10 : 14), count = req.U16(external ? 12 : 16);
    const std::vector<SimBar> all = model->Bars(*sec, period, external ? 1 : req.U16(12));
    int from, to;
    Window((int)all.size(), skip, std::min(count, 8000), &from, &to);
    const double toMilli = 1000.0 / PriceDivisor(*sec);
    Body b;
    PutU16(b, to - from);
    std::int64_t prevClose = 0;
    for (int i = from; i < to; ++i) {
      const SimBar& bar = all[(size_t)i];
      const std::int64_t o = std::llround(bar.open * toMilli), c = std::llround(bar.close * toMilli);
      PutI32(b, bar.date);
      PutPacked(b, (double)(o - prevClose));
      PutPacked(b, (double)(c - o));
      PutPacked(b, (double)(std::llround(bar.high * toMilli) - o));
      PutPacked(b, (double)(std::llround(bar.low * toMilli) - o));
      PutPacked(b, (double)bar.volume);
      PutF32(b, (float)bar.amount);
      if (sec->isIndex) {
        PutU16(b, bar.up);
        PutU16(b, bar.down);
      } else if (req.code == 1325) {
        PutI32(b, 0);
      }
      prevClose = c;
    }
    r.Add(b);
    return true;
  };
  sim.SetHandler(1323, bars);
  sim.SetHandler(1324, bars);
  sim.SetHandler(1325, bars);
  (void)Fund;
}
