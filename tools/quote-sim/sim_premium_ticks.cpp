// The premium trade-by-trade answers from the simulated trading day: the
// tick-by-tick trades (1360 the latest position, 1361 older trades, 1362
// newer ones) and the dragon-tiger figures (1394), both made of the very
// trades the ticks answers carry, so that they add up to the day's quote.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "net/wire/answer_keys.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;
using Model = std::shared_ptr<SimDayModel>;

SimSecurity* SecurityAt(CQuoteSim& sim, const SimRequest& req) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(4 + i));
  return sim.Market().Find(req.U16(2) == 1 ? 1 : 0, code);
}

// The second of the day of every trade: the trades of a minute spread evenly over its 60 seconds.
std::vector<int> TradeSeconds(const SimTradingDay& day) {
  std::vector<int> out(day.ticks.size(), 0);
  for (const SimMinute& m : day.minutes)
    for (int j = 0; j < m.tickCount; ++j) {
      const std::size_t i = (std::size_t)(m.firstTick + j);
      // The opening auction's trade keeps its own time (09:25).
      if (i < out.size())
        out[i] = day.ticks[i].minute < m.label ? day.ticks[i].minute * 60 : m.label * 60 + j * 60 / std::max(1, m.tickCount);
    }
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!out[i]) out[i] = day.ticks[i].minute * 60;
  return out;
}

}  // namespace

// The size class of a trade of the day (lots): 2 big, 1 medium, 0 small.
int SimOrderSize(std::int32_t volume) { return volume >= 200 ? 2 : volume >= 50 ? 1 : 0; }

void RegisterPremiumTickHandlers(CQuoteSim& sim, const Model& model) {
  // The latest position: the number of trades so far.
  sim.SetHandler(1360, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = SecurityAt(s, req);
    if (!sec) return false;
    Body b;
    PutU16(b, sec->market);
    PutText(b, sec->code, 6);
    PutI32(b, model->VisibleTicks(*sec));
    r.Add(b);
    return true;
  });
  // 1361: `count` trades older than the newest `start`; 1362: trades from position `start` on.
  // The value is the position after the newest trade of the answer (1361: all trades so far).
  const SimHandler more = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = SecurityAt(s, req);
    if (!sec) return false;
    const SimTradingDay& day = model->Today(*sec);
    const int visible = std::min<int>(model->VisibleTicks(*sec), (int)day.ticks.size());
    const int start = std::max(0, req.I32(10)), count = std::min(req.U16(14), 2000);
    int from, to, value;
    if (req.code == 1361) {
      to = std::max(0, visible - start);
      from = std::max(0, to - count);
      value = visible;
    } else {
      from = std::min(start, visible);
      to = std::min(visible, from + count);
      value = to;
    }
    const std::vector<int> seconds = TradeSeconds(day);
    const double toTenThousandths = 10000.0 / PriceDivisor(*sec);
    Body b;
    PutU16(b, to - from);
    PutI32(b, value);
    std::int64_t price = 0;
    for (int i = from; i < to; ++i) {
      const SimTick& t = day.ticks[(size_t)i];
      PutU16(b, seconds[(size_t)i] - 21600);
      const std::int64_t p = std::llround(t.price * toTenThousandths);
      PutPacked(b, (double)(p - price));
      price = p;
      PutPacked(b, t.volume);
      PutPacked(b, (double)((t.side & 0xFF) << 8));   // no fraction; the direction in the high byte
    }
    for (unsigned char& c : b) c ^= kHqAnswerKeys[1];
    r.Add(b);
    return true;
  };
  sim.SetHandler(1361, more);
  sim.SetHandler(1362, more);

  // The dragon-tiger figures of the trades so far: volumes (lots) and counts
  // of all, big and medium orders, each as active buy, active sell, other
  // buy, other sell, undetermined. A trade that moved the price is active,
  // one at the price before it is another; the opening trade is undetermined.
  sim.SetHandler(1394, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = SecurityAt(s, req);
    if (!sec) return false;
    const SimTradingDay& day = model->Today(*sec);
    const int visible = std::min<int>(model->VisibleTicks(*sec), (int)day.ticks.size());
    double volume[3][5] = {};
    std::int32_t count[3][5] = {};
    for (int i = 0; i < visible; ++i) {
      const SimTick& t = day.ticks[(size_t)i];
      int k = 4;
      if (i > 0) {
        const bool active = t.price != day.ticks[(size_t)i - 1].price;
        k = (active ? 0 : 2) + (t.side ? 1 : 0);
      }
      volume[0][k] += t.volume;
      count[0][k] += 1;
      const int size = SimOrderSize(t.volume);
      if (k < 4 && size > 0) {
        volume[size == 2 ? 1 : 2][k] += t.volume;
        count[size == 2 ? 1 : 2][k] += 1;
      }
    }
    Body b;
    for (int g = 0; g < 3; ++g)
      for (int k = 0; k < 5; ++k) {
        PutF32(b, (float)volume[g][k]);
        PutPacked(b, count[g][k]);
      }
    r.Add(b);
    return true;
  });
}
