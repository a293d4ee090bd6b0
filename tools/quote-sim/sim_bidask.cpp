// The simulator's detailed bid/ask answers (4013 today, 4023 a past day): one
// book snapshot per trade of the day, the trade's minute, price, volume and
// side with the five best bids and asks as the book stood after it. The
// newest snapshot of today is the book of the day's quote at the clock.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;

SimSecurity* SecurityAt(CQuoteSim& sim, const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(off + 2 + i));
  return sim.Market().Find(req.U16(off) == 1 ? 1 : 0, code);
}

// The `count` snapshots that end `start` before the newest of n trades: [from, to).
void Window(int n, int start, int count, int* from, int* to) {
  *to = std::max(0, n - std::max(0, start));
  *from = std::max(0, *to - std::clamp(count, 0, 200));
}

void AppendSnapshots(Body& b, const SimDayModel& model, const SimSecurity& s, const SimTradingDay& d, int from,
                     int to) {
  for (int i = from; i < to; ++i) {
    const SimTick& t = d.ticks[(size_t)i];
    std::int32_t bid[10], ask[10], bidVol[10], askVol[10];
    model.BookAfter(s, d, i + 1, bid, ask, bidVol, askVol);
    PutU16(b, t.minute);
    PutPacked(b, t.price);
    PutPacked(b, (double)t.volume);
    for (int l = 0; l < 5; ++l) {
      PutPacked(b, bid[l]);
      PutPacked(b, bidVol[l]);
      PutPacked(b, ask[l]);
      PutPacked(b, askVol[l]);
    }
    PutU16(b, t.side);
  }
}

}  // namespace

void RegisterBidAskHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model) {
  sim.SetHandler(4013, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = SecurityAt(s, req, 2);
    if (!sec) return false;
    const SimTradingDay& day = model->Today(*sec);
    int from, to;
    Window(model->VisibleTicks(*sec), req.U16(10), req.U16(12), &from, &to);
    Body b;
    PutU16(b, to - from);
    AppendSnapshots(b, *model, *sec, day, from, to);
    r.Add(b);
    return true;
  });
  sim.SetHandler(4023, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = SecurityAt(s, req, 6);
    if (!sec) return false;
    const SimTradingDay* d = model->PastDay(*sec, req.I32(2));
    int from = 0, to = 0;
    if (d) Window((int)d->ticks.size(), req.U16(14), req.U16(16), &from, &to);
    Body b;
    PutU16(b, to - from);
    PutU16(b, d ? 1 : 0);
    if (d) AppendSnapshots(b, *model, *sec, *d, from, to);
    r.Add(b);
    return true;
  });
}
