// Incremental quote answers (1318, and 1349 with the deeper premium book)
// and the premium order queues (1319). The server scrambles these bodies
// with the agreed one-byte keys; an item is sent only when the quote moved
// since the stamp the terminal holds.
#include <cmath>

#include "net/wire/answer_keys.h"
#include "net/wire/hq_frame.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using Body = std::vector<unsigned char>;

double Tick(const SimSecurity& s) { return s.isIndex ? 0.01 : 1.0 / std::pow(10.0, s.decimals); }

// The stamp of a security's quote: it grows with every trade of the walk.
std::uint32_t Stamp(const SimSecurity& s) { return (std::uint32_t)s.tradeCount; }

void Scramble(Body& b, unsigned char key) {
  for (unsigned char& c : b) c ^= key;
}

// The item of the incremental answer: the key, the quote with its stamp and
// five levels, the flags and extension fields, levels 6-10 and the book totals.
void AppendSinceItem(Body& out, const SimSecurity& s) {
  const double div = PriceDivisor(s);
  auto diff = [&](double v) { PutPacked(out, std::round((v - s.last) * div)); };
  SimMarket::AppendQuoteHead(out, s);
  PutI32(out, (std::int32_t)Stamp(s));
  PutPacked(out, std::round(s.last * 1000));   // byte 28, thousandths
  PutPacked(out, s.volume);
  PutPacked(out, s.lastVolume);
  PutF32(out, (float)s.amount);
  PutPacked(out, s.inner);
  PutPacked(out, s.outer);
  PutPacked(out, 0);                            // tick change
  PutPacked(out, 0);                            // byte 56, thousandths
  for (int k = 0; k < 5; ++k) {
    if (s.isIndex) {
      SimMarket::AppendIndexLevelPrices(out, s, k);
    } else {
      diff(s.bid[k]);
      diff(s.ask[k]);
    }
    PutPacked(out, s.bidVol[k]);
    PutPacked(out, s.askVol[k]);
  }
  PutU16(out, 0);
  PutI32(out, s.tradeCount);
  PutF32(out, 0.0f);
  for (int k = 0; k < 5; ++k) {   // levels 6-10 continue the book
    diff(s.bid[4] - Tick(s) * (k + 1));
    diff(s.ask[4] + Tick(s) * (k + 1));
    PutPacked(out, SimDeepVolume(s, 0, k));
    PutPacked(out, SimDeepVolume(s, 1, k));
  }
  double bidTotal = 0, askTotal = 0;
  SimBookTotals(s, &bidTotal, &askTotal);
  diff(s.bid[2]);
  diff(s.ask[2]);
  PutPacked(out, bidTotal);
  PutPacked(out, askTotal);
}

// The order queue at the best prices: the key, the stamp, both prices, the
// counts and one volume per order.
void AppendOrderQueueItem(Body& out, const SimSecurity& s) {
  const double div = PriceDivisor(s);
  PutU8(out, s.market);
  PutText(out, s.code, 6);
  PutI32(out, (std::int32_t)Stamp(s));
  PutPacked(out, std::round(s.bid[0] * div));
  PutPacked(out, std::round(s.ask[0] * div));
  const int bids = 10, asks = 8;
  PutPacked(out, bids);
  PutPacked(out, asks);
  for (int k = 0; k < bids; ++k) PutPacked(out, s.bidVol[k % 5] + k);
  for (int k = 0; k < asks; ++k) PutPacked(out, s.askVol[k % 5] + k);
}

struct Key11 {
  int market;
  std::string code;
  std::uint32_t stamp;
};

// The key11 items of a request (count at byte 2, items from byte 4).
std::vector<Key11> Items(const SimRequest& req) {
  std::vector<Key11> items;
  const int n = req.U16(2);
  for (int i = 0; i < n && 4 + 11 * (std::size_t)i + 11 <= req.body.size(); ++i) {
    const std::size_t at = 4 + 11 * (std::size_t)i;
    Key11 k{req.U8(at), std::string(), (std::uint32_t)req.I32(at + 7)};
    for (std::size_t c = 0; c < 6; ++c) k.code.push_back((char)req.U8(at + 1 + c));
    items.push_back(std::move(k));
  }
  return items;
}

}  // namespace

double SimDeepVolume(const SimSecurity& s, int side, int k) { return side ? s.askVol[k] + 7 : s.bidVol[k] + 5; }

void SimBookTotals(const SimSecurity& s, double* bid, double* ask) {
  double b = 0, a = 0;
  for (int k = 0; k < 5; ++k) {
    b += s.bidVol[k] + SimDeepVolume(s, 0, k);
    a += s.askVol[k] + SimDeepVolume(s, 1, k);
  }
  *bid = b;
  *ask = a;
}

void RegisterIncrementalHandlers(CQuoteSim& sim) {
  const SimHandler since = [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    s.Market().Step();
    Body b(2, 0);
    int kept = 0;
    for (const Key11& k : Items(req)) {
      const SimSecurity* sec = s.Market().Find(k.market, k.code);
      if (!sec || Stamp(*sec) == k.stamp) continue;   // unknown, or nothing new
      AppendSinceItem(b, *sec);
      ++kept;
    }
    StoreU16(b.data(), (std::uint16_t)kept);
    Scramble(b, kHqAnswerKeys[req.code == 1349 ? 3 : 2]);
    r.Add(std::move(b));
    return true;
  };
  sim.SetHandler(1318, since);
  sim.SetHandler(1349, since);
  sim.SetHandler(1319, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    Body b(2, 0);
    int kept = 0;
    for (const Key11& k : Items(req)) {
      const SimSecurity* sec = s.Market().Find(k.market, k.code);
      if (!sec) continue;
      AppendOrderQueueItem(b, *sec);
      ++kept;
    }
    StoreU16(b.data(), (std::uint16_t)kept);
    Scramble(b, kHqAnswerKeys[0]);
    r.Add(std::move(b));
    return true;
  });
}
