// Quote grid answers: the quotes of a page of securities (1315, 1342 with
// the speed-ranking minutes) and a sorted page of a category (1316, 1341).
// Each item is the full quote with five levels and no tail, followed by the
// grid's own fields.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "net/wire/hq_frame.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

using Body = std::vector<unsigned char>;

// The most items one grid answer carries.
constexpr int kMaxGridItems = 200;

double Change(const SimSecurity& s) { return s.prevClose > 0 ? (SimQuotePrice(s) - s.prevClose) / s.prevClose : 0; }

bool Starts(const std::string& code, const char* prefix) { return code.rfind(prefix, 0) == 0; }

// Whether the security belongs to the terminal's market category: 0 Shanghai
// A, 1 Shanghai B, 2 Shenzhen A, 3 Shenzhen B, 6 both A, 7 both B, 9 funds,
// 10 every security but the indexes, 11 the indexes, 12 the SME board, 14
// ChiNext; the bond and warrant categories hold nothing here.
bool InCategory(const SimSecurity& s, int category) {
  const bool sh = s.market == 1;
  const bool a = !s.isIndex && (sh ? Starts(s.code, "60") : Starts(s.code, "00") || Starts(s.code, "30"));
  const bool b = !s.isIndex && Starts(s.code, sh ? "900" : "200");
  const bool fund = !s.isIndex && (sh ? Starts(s.code, "5") : Starts(s.code, "15") || Starts(s.code, "16"));
  switch (category) {
    case 0: return sh && a;
    case 1: return sh && b;
    case 2: return !sh && a;
    case 3: return !sh && b;
    case 6: return a;
    case 7: return b;
    case 9: return fund;
    case 10: return !s.isIndex;
    case 11: return s.isIndex;
    case 12: return !sh && a && Starts(s.code, "002");
    case 14: return !sh && a && Starts(s.code, "300");
    default: return false;
  }
}

// The value a sorted page orders by, for the grid's quote columns (the
// column numbers of the terminal's catalogue); the change from the previous
// close for the others (the rise speed, 46, is the market's). tradeMinutes:
// the day's trade minutes so far, for the volume ratio (35: the volume per
// minute against the security's average per minute).
// tradable: the stock's tradable shares (10,000 shares; 0 for an index),
// for 换手% (36), 流通股本 (37) and 流通市值 (38): without them a security
// sorts below every stock.
double SortValue(const SimSecurity& s, int column, int tradeMinutes, double tradable) {
  switch (column) {
    case 36: return tradable > 0 ? (double)s.volume / tradable : -1;
    case 37: return tradable > 0 ? tradable : -1;
    case 38: return tradable > 0 ? SimQuotePrice(s) * tradable : -1;
    case 2: return s.prevClose;
    case 3: return s.open;
    case 4: return s.high;
    case 5: return s.low;
    case 6: return s.last;
    case 7: return s.bid[0];
    case 8: return s.ask[0];
    case 9: return s.volume;
    case 10: return s.amount;
    case 11: return s.lastVolume;
    case 12: return SimQuotePrice(s) - s.prevClose;
    case 15: return s.prevClose > 0 ? (s.high - s.low) / s.prevClose : 0;
    case 16: return s.volume > 0 ? s.amount / s.volume : 0;
    case 19: return s.inner;
    case 20: return s.outer;
    case 18: case 22: {   // 委比%, 委量差: the five levels' bids against their asks
      double d = 0, sum = 0;
      for (int k = 0; k < 5; ++k) {
        d += s.bidVol[k] - s.askVol[k];
        sum += s.bidVol[k] + s.askVol[k];
      }
      return column == 22 ? d : sum > 0 ? d * 100 / sum : 0;
    }
    case 35:
      return tradeMinutes > 0 && s.avgMinuteVolume > 0 ? (double)s.volume / tradeMinutes / s.avgMinuteVolume : 0;
    case 48: return s.tradeCount > 0 ? s.volume / s.tradeCount : 0;   // 每笔均量
    default: return Change(s);
  }
}

// The speed-ranking minutes of a wide request (1342 at byte 2, 1341 at byte
// 12), else 5.
int SpeedMinutes(const SimRequest& req) {
  const int n = req.code == 1342 ? req.U16(2) : req.code == 1341 ? req.U16(12) : 5;
  return std::clamp(n, 1, 60);
}

// The full quote, then the flag, three prices from the last price, the rise
// speed over the speed-ranking minutes in hundredths of a percent and the
// activity.
void AppendGridItem(const SimMarket& m, Body& out, const SimSecurity& s, int speedMinutes) {
  m.AppendQuoteItem(out, s, true, false);
  const double div = s.decimals <= 2 ? 100.0 : std::pow(10.0, s.decimals);
  PutU8(out, s.last > s.prevClose ? 1 : s.last < s.prevClose ? 0xFF : 0);
  for (double f : {1.01, 0.97, 1.05}) PutPacked(out, std::round((s.last * f - s.last) * div));
  const double rate = std::clamp(m.RiseSpeed(s, speedMinutes) * 100.0, -32768.0, 32767.0);
  PutU16(out, (std::int16_t)std::lround(rate));
  PutU16(out, s.tradeCount & 0xFFFF);
}

// The answer: the number of securities considered at byte 0, the count of
// items at byte 2, the items from byte 4.
Body GridAnswer(const SimMarket& m, const std::vector<const SimSecurity*>& secs, int considered, int speedMinutes) {
  Body b(4, 0);
  StoreU16(&b[0], (std::uint16_t)considered);
  StoreU16(&b[2], (std::uint16_t)secs.size());
  for (const SimSecurity* s : secs) AppendGridItem(m, b, *s, speedMinutes);
  return b;
}

}  // namespace

bool SimInCategory(const SimSecurity& s, int category) { return InCategory(s, category); }

void RegisterGridHandlers(CQuoteSim& sim) {
  // Items from byte 4 (1315) or, after the minutes and a gap, from byte 12 (1342).
  const SimHandler page = [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    s.Market().Step();
    const std::size_t first = req.code == 1342 ? 12 : 4;
    const int n = req.U16(first - 2);
    std::vector<const SimSecurity*> secs;
    for (int i = 0; i < n && first + 7 * (std::size_t)i + 7 <= req.body.size(); ++i) {
      const std::size_t at = first + 7 * (std::size_t)i;
      std::string code;
      for (std::size_t c = 0; c < 6; ++c) code.push_back((char)req.U8(at + 1 + c));
      if (const SimSecurity* sec = s.Market().Find(req.U8(at), code)) {
        secs.push_back(sec);
        s.Market().NoteServed(*sec);
      }
      if ((int)secs.size() == kMaxGridItems) break;
    }
    r.Add(GridAnswer(s.Market(), secs, n, SpeedMinutes(req)));
    return true;
  };
  sim.SetHandler(1315, page);
  sim.SetHandler(1342, page);
  // The securities of the category (InCategory); column 0 sorts by code,
  // any other by its value (SortValue); order 1 descending, 0 (unsorted) and
  // 2 ascending.
  auto finance = std::make_shared<std::map<std::string, SimFinance>>(MakeFinanceTable(sim.Market(), sim.Options().seed));
  const SimHandler sorted = [finance](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    s.Market().Step();
    const int category = req.U16(2), column = req.U16(4), start = req.U16(6), order = req.U16(10);
    const int count = std::min(req.U16(8), kMaxGridItems);
    std::vector<const SimSecurity*> all;
    for (int market = 0; market < 2; ++market)
      for (const SimSecurity& sec : s.Market().List(market))
        if (InCategory(sec, category)) all.push_back(&sec);
    const int minutes = SpeedMinutes(req);
    const SimMarket& m = s.Market();
    const int tradeMinutes = s.Day().TradeMinutes();
    const auto value = [&](const SimSecurity* x) {
      if (column == 46) return m.RiseSpeed(*x, minutes);
      double tradable = 0;
      if (column >= 36 && column <= 38) {
        const auto it = finance->find(std::to_string(x->market) + x->code);
        if (it != finance->end()) tradable = it->second.tradable;
      }
      return SortValue(*x, column, tradeMinutes, tradable);
    };
    std::stable_sort(all.begin(), all.end(), [&](const SimSecurity* a, const SimSecurity* b) {
      return column == 0 ? a->code < b->code : value(a) < value(b);
    });
    if (order == 1) std::reverse(all.begin(), all.end());
    std::vector<const SimSecurity*> secs;
    for (int i = start; i < (int)all.size() && (int)secs.size() < count; ++i) secs.push_back(all[(std::size_t)i]);
    r.Add(GridAnswer(s.Market(), secs, (int)all.size(), SpeedMinutes(req)));
    return true;
  };
  sim.SetHandler(1316, sorted);
  sim.SetHandler(1341, sorted);
}
