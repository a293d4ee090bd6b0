// The premium order queues (1319) and the market-wide cancellation and
// order rankings (1370, 1371, 1372), drawn from the same book and trades as
// the quotes: a queue holds the single orders waiting at the best bid and
// ask of the quote, their volumes adding up to the level's volume; as the
// security trades, orders at the head are dealt and new ones join the tail.
// The rankings list the market's stocks by volumes that follow their day.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "net/wire/answer_keys.h"
#include "net/wire/hq_frame.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using Body = std::vector<unsigned char>;

std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
  h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h * 0x85EBCA6Bu;
}

std::uint32_t CodeHash(const SimSecurity& s) {
  std::uint32_t h = (std::uint32_t)s.market * 131u + 7u;
  for (char c : s.code) h = Mix(h, (std::uint8_t)c);
  return h;
}

}  // namespace

std::vector<int> SimOrderQueue(const SimSecurity& s, int side) {
  const double price = side ? s.ask[0] : s.bid[0];
  const double level = side ? s.askVol[0] : s.bidVol[0];
  std::vector<int> orders;
  if (s.isIndex || price <= 0.0001 || level < 1) return orders;
  const std::uint32_t base = Mix(Mix(CodeHash(s), (std::uint32_t)side), (std::uint32_t)std::lround(price * 1000));
  // The head moves on with the trades: every third trade deals one order.
  const int start = s.tradeCount / 3;
  const int headCut = s.tradeCount % 3;
  long left = std::lround(level);
  for (int k = start; left > 0 && orders.size() < 400; ++k) {
    const std::uint32_t h = Mix(base, (std::uint32_t)k);
    int v = (int)(h % 40) + 1;              // mostly small orders
    if (h % 11 == 0) v = (int)(h % 900) + 100;   // now and then a big one
    if (k == start && headCut > 0 && v > 1) v -= std::max(1, v * headCut / 4);   // the head partly dealt
    v = (int)std::min<long>(v, left);
    orders.push_back(std::min(v, 32767));
    left -= v;
  }
  return orders;
}

std::vector<SimRankEntry> SimRankList(const SimMarket& market, int listMarket, int code, int upper) {
  std::vector<SimRankEntry> all;
  for (const SimSecurity& s : market.List(listMarket == 0 ? 0 : 1)) {
    if (s.isIndex || s.last <= 0.0001) continue;
    const std::uint32_t h = Mix(Mix(CodeHash(s), (std::uint32_t)code), (std::uint32_t)upper);
    const double shares = s.volume * s.volumeUnit;   // traded today
    SimRankEntry e;
    e.code = s.code;
    const double share = 0.02 + (double)(h % 1000) / 10000.0;   // 2% .. 12% of the day
    e.first = std::floor(shares * share / s.volumeUnit) * s.volumeUnit;
    if (code == 1370) {   // ordered volume and what of it traded
      e.first = std::floor(shares * (share * 2) / s.volumeUnit) * s.volumeUnit;
      e.second = std::floor(e.first * (0.3 + (double)(h % 50) / 100.0) / s.volumeUnit) * s.volumeUnit;
    } else {              // an order price a few ticks off the book
      const double tick = 1.0 / std::pow(10.0, s.decimals);
      e.second = upper ? s.ask[0] + tick * (double)(h % 5) : s.bid[0] - tick * (double)(h % 5);
      if (e.second < tick) e.second = tick;
    }
    all.push_back(e);
  }
  std::stable_sort(all.begin(), all.end(), [](const SimRankEntry& a, const SimRankEntry& b) { return a.first > b.first; });
  if (all.size() > 10) all.resize(10);
  return all;
}

void RegisterPremiumQueueHandlers(CQuoteSim& sim) {
  sim.SetHandler(1319, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    Body b(2, 0);
    int kept = 0;
    const int n = req.U16(2);
    for (int i = 0; i < n && 4 + 11 * (std::size_t)i + 11 <= req.body.size(); ++i) {
      const std::size_t at = 4 + 11 * (std::size_t)i;
      std::string code;
      for (std::size_t c = 0; c < 6; ++c) code.push_back((char)req.U8(at + 1 + c));
      const SimSecurity* sec = s.Market().Find(req.U8(at), code);
      if (!sec) continue;
      const double div = PriceDivisor(*sec);
      const std::vector<int> bids = SimOrderQueue(*sec, 0), asks = SimOrderQueue(*sec, 1);
      PutU8(b, sec->market);
      PutText(b, sec->code, 6);
      PutI32(b, (std::int32_t)sec->tradeCount);
      PutPacked(b, std::round(sec->bid[0] * div));
      PutPacked(b, std::round(sec->ask[0] * div));
      PutPacked(b, (double)bids.size());
      PutPacked(b, (double)asks.size());
      for (int v : bids) PutPacked(b, v);
      for (int v : asks) PutPacked(b, v);
      ++kept;
    }
    StoreU16(b.data(), (std::uint16_t)kept);
    for (unsigned char& c : b) c ^= kHqAnswerKeys[0];
    r.Add(std::move(b));
    return true;
  });
  // The rankings: the upper (sell) list of ten entries, then the lower (buy) list.
  for (const unsigned short code : {1370, 1371, 1372}) {
    sim.SetHandler(code, [code](CQuoteSim& s, const SimRequest& req, SimReply& r) {
      const int size = code == 1371 ? 16 : code == 1372 ? 10 : 14;
      Body b;
      for (int upper : {1, 0}) {
        std::vector<SimRankEntry> list = SimRankList(s.Market(), req.U16(2), code, upper);
        for (std::size_t i = 0; i < 10; ++i) {
          Body e((std::size_t)size, 0);
          if (i < list.size()) {
            const SimRankEntry& x = list[i];
            std::memcpy(e.data(), x.code.data(), std::min<std::size_t>(6, x.code.size()));
            const float first = (float)x.first, second = (float)x.second;
            const std::size_t off = code == 1371 ? 8 : 6;
            std::memcpy(&e[off], &first, 4);
            if (code != 1372) std::memcpy(&e[off + 4], &second, 4);
          }
          b.insert(b.end(), e.begin(), e.end());
        }
      }
      r.Add(std::move(b));
      return true;
    });
  }
}
