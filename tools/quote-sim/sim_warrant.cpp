// The fast order-book feed of the warrant order-book windows: a reader on a
// connection of its own (no login) asks for one security's book and gets the
// ten levels, the last price and the day's volume at the clock of the
// simulated day, as one 184-byte record.
#include <cstdio>
#include <cstring>

#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;

void PutFloatAt(Body& b, std::size_t off, double v) {
  const float f = (float)v;
  std::memcpy(&b[off], &f, 4);
}
void PutU32At(Body& b, std::size_t off, double v) {
  const std::uint32_t u = v <= 0 ? 0u : v >= 4294967295.0 ? 0xFFFFFFFFu : (std::uint32_t)(v + 0.5);
  std::memcpy(&b[off], &u, 4);
}

}  // namespace

void SimMarket::AddWarrants(int count) {
  for (int i = 0; i < count && i < 100; ++i) {
    SimSecurity s;
    s.market = 1;
    char code[8];
    std::snprintf(code, sizeof code, "58%04d", 1 + i);
    s.code = code;
    s.nameGbk = Utf8ToGbk("权证" + std::to_string(1 + i)).substr(0, 8);
    s.decimals = 3;
    s.prevClose = 0.5 + 0.137 * i;
    s.last = s.open = s.high = s.low = s.prevClose;
    s.avgMinuteVolume = 400;
    s.baseVersion = 1;
    m_sh.push_back(s);
  }
}

// Request 1396 (10 bytes): code, market byte, 6-character code, levels (5 or
// 10). Answer: the book record; all zero for a security the server does not
// have (an index has no book either).
void RegisterWarrantHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model) {
  sim.SetHandler(1396, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    Body b(184, 0);
    std::string code;
    for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(3 + i));
    const SimSecurity* sec = s.Market().Find(req.U8(2), code);
    if (sec && !sec->isIndex) {
      const SimSecurity q = model->QuoteAtClock(*sec);
      std::int32_t bid[10], ask[10], bidVol[10], askVol[10];
      model->Book(*sec, bid, ask, bidVol, askVol);
      const double unit = model->Divisor(*sec);
      const int levels = req.U8(9) == 5 ? 5 : 10;
      PutFloatAt(b, 8, q.open);
      PutFloatAt(b, 12, q.high);
      PutFloatAt(b, 16, q.last);
      PutU32At(b, 20, q.volume);
      for (int i = 0; i < levels; ++i) {
        PutFloatAt(b, 24 + 4 * (std::size_t)i, bid[i] / unit);
        PutU32At(b, 64 + 4 * (std::size_t)i, bidVol[i]);
        PutFloatAt(b, 104 + 4 * (std::size_t)i, ask[i] / unit);
        PutU32At(b, 144 + 4 * (std::size_t)i, askVol[i]);
      }
    }
    r.Add(b);
    return true;
  });
}
