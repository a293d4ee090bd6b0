// The comprehensive ranking answers of the simulated trading day: nine lists
// (risers, fallers, amplitude, N-minute speed up and down, volume ratio, order
// ratio from the top and the bottom, amount) of the securities of a list
// type (1205/1343) or of an extended market (9225), each entry its market
// byte, code, price and ranked value as 32-bit floats; and the industries of
// an exchange ranked by the day's turnover with their five leading shares
// (1373).
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_ds.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;

// The stocks of a home list type, as the grid's categories hold them (the SME
// board's ranking took every Shenzhen share, a bond ranking the shares of
// its exchange); indexes are never ranked.
std::vector<const SimSecurity*> ListStocks(const SimMarket& m, int listType) {
  std::vector<const SimSecurity*> out;
  for (int market = 0; market < 2; ++market)
    for (const SimSecurity& s : m.List(market))
      if (!s.isIndex && SimInCategory(s, listType)) out.push_back(&s);
  return out;
}

struct ranked {
  const SimSecurity* sec;
  SimSecurity q;     // the quote at the clock
  double v[9];       // the value of each list
};

// The nine lists of count entries over the securities, in list order.
Body RankingBody(std::vector<ranked> rows, int count, int minutes) {
  (void)minutes;
  const int c = std::clamp(std::min<int>(count, (int)rows.size()), 0, 100);
  static const bool kDescending[9] = {true, false, true, true, false, true, true, false, true};
  Body b;
  PutU8(b, c);
  for (int list = 0; list < 9; ++list) {
    std::stable_sort(rows.begin(), rows.end(), [list](const ranked& a, const ranked& x) {
      return kDescending[list] ? a.v[list] > x.v[list] : a.v[list] < x.v[list];
    });
    for (int k = 0; k < c; ++k) {
      const ranked& e = rows[(size_t)k];
      PutU8(b, e.sec->market);
      PutText(b, e.sec->code, 6);
      PutF32(b, (float)SimQuotePrice(e.q));
      PutF32(b, (float)e.v[list]);
    }
  }
  return b;
}

// minutes: the trading minutes the terminal divides the volume by for its ratio.
ranked Rank(const SimSecurity& sec, const SimSecurity& q, double speed, int minutes) {
  ranked r{&sec, q, {}};
  const double pc = q.prevClose > 0 ? q.prevClose : 1;
  // The change from the prices as the wire carries them (32-bit floats), as
  // the terminal's grid computes it from the same quote: a change of exactly
  // half a hundredth rounds the same way in the ranking and in the grid.
  const float last32 = (float)SimQuotePrice(q), prev32 = (float)pc;
  const double change = (double)((last32 - prev32) / prev32 * 100.0f);
  double bid = 0, ask = 0;
  for (int i = 0; i < 3; ++i) {
    bid += q.bidVol[i];
    ask += q.askVol[i];
  }
  r.v[0] = r.v[1] = change;
  r.v[2] = (q.high - q.low) / pc * 100;
  r.v[3] = r.v[4] = speed;
  r.v[5] = minutes > 0 && sec.avgMinuteVolume > 0 ? q.volume / minutes / sec.avgMinuteVolume : 0;
  r.v[6] = r.v[7] = bid + ask > 0 ? (bid - ask) * 100 / (bid + ask) : 0;
  r.v[8] = q.amount;
  return r;
}

}  // namespace

void RegisterRankingHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model) {
  const SimHandler home = [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const bool wide = req.code == 1343;
    const int listType = req.U8(2);
    const int count = req.U8(wide ? 11 : 3);
    const int minutes = wide ? std::clamp(req.U16(3), 1, 60) : 5;
    std::vector<ranked> rows;
    for (const SimSecurity* sec : ListStocks(s.Market(), listType)) {
      const SimSecurity q = model->QuoteAtClock(*sec);
      const double before = model->PriceMinutesBefore(*sec, minutes);
      const double speed = before > 0 ? (SimQuotePrice(q) - before) / before * 100 : 0;
      rows.push_back(Rank(*sec, q, speed, model->TradeMinutes()));
    }
    r.Add(RankingBody(std::move(rows), count, minutes));
    return true;
  };
  sim.SetHandler(1205, home);
  sim.SetHandler(1343, home);

  // An extended market: the securities of the market id at byte 2.
  // The industries of the exchange at byte 2 (1 Shanghai, else Shenzhen) by
  // the turnover so far, each with its five shares of the largest turnover.
  auto finance = std::make_shared<std::map<std::string, SimFinance>>(MakeFinanceTable(sim.Market(), sim.Options().seed));
  sim.SetHandler(1373, [model, finance](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    static const char* const kCodes[22] = {"A",  "B",  "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8",
                                           "C9", "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M"};
    const int market = req.U16(2) == 1 ? 1 : 0;
    struct group {
      double turnover = 0;
      std::vector<std::pair<double, const SimSecurity*>> members;
    };
    std::map<int, group> groups;
    for (const SimSecurity& sec : s.Market().List(market)) {
      if (sec.isIndex) continue;
      auto f = finance->find(std::to_string(market) + sec.code);
      const int industry = f == finance->end() ? 0 : (f->second.industry % 22 + 22) % 22;
      const double amount = model->QuoteAtClock(sec).amount;
      group& g = groups[industry];
      g.turnover += amount;
      g.members.push_back({amount, &sec});
    }
    std::vector<std::pair<double, int>> order;
    for (auto& [k, g] : groups) order.push_back({g.turnover, k});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Body b;
    PutF32(b, (float)order.size());
    for (int i = 0; i < 10; ++i) {
      PutText(b, i < (int)order.size() ? kCodes[order[(size_t)i].second] : "", 8);
      PutF32(b, i < (int)order.size() ? (float)order[(size_t)i].first : 0.f);
    }
    for (int i = 0; i < 10; ++i) {
      std::vector<std::pair<double, const SimSecurity*>> m;
      if (i < (int)order.size()) m = groups[order[(size_t)i].second].members;
      std::stable_sort(m.begin(), m.end(), [](const auto& a, const auto& x) { return a.first > x.first; });
      for (int k = 0; k < 5; ++k) {
        PutText(b, k < (int)m.size() ? m[(size_t)k].second->code : "", 6);
        PutF32(b, k < (int)m.size() ? (float)m[(size_t)k].first : 0.f);
      }
    }
    r.Add(b);
    return true;
  });

  auto tables = std::make_shared<SimDsTables>(sim.Options().seed, sim.Options().dsCodeCount);
  sim.SetHandler(9225, [model, tables](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const int market = req.U8(2);
    std::vector<ranked> rows;
    for (const SimDsSecurity& d : tables->Securities()) {
      if (d.sec.market != market || d.sec.isIndex) continue;
      const SimSecurity q = model->QuoteAtClock(d.sec);
      rows.push_back(Rank(d.sec, q, 0, model->Elapsed(d.sec)));
    }
    r.Add(RankingBody(std::move(rows), req.U8(11), 5));
    return true;
  });
}
