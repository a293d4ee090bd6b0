// The quote panel's figures from a quote and a security record.
#include "units/panels/hq_panel_values.h"

#include <cmath>
#include <cstring>

#include "common/code_rules.h"

// Turns copies of quotes and a security record into the figures of the quote panel, with one path
// for ordinary securities and one for indexes. Each path fills a zeroed local result and copies it
// to the caller at the end, so a figure whose inputs are missing stays 0. The index path also adds
// up quotes of one or both markets and keeps its trend between calls in a state the caller owns.
// This table decides which Shanghai funds take their previous IOPV from the inputs.
const hq_etf_entry kHqEtfTable[kHqEtfCount] = {
    {1, "510050", "\xc9\xcf\xd6\xa4" "50  ETF", "510051", "000016"},
    {1, "510180", "\xc9\xcf\xd6\xa4" "180 ETF", "510181", "000010"},
    {1, "510880", "\xc9\xcf\xd6\xa4\xba\xec\xc0\xfb" "ETF", "510881", "000015"},
    {1, "510060", "\xc9\xcf\xd6\xa4\xd1\xeb\xc6\xf3" "ETF", "510061", "000042"},
    {1, "510010", "\xc9\xcf\xd6\xa4" "180\xd6\xce\xc0\xed" "ETF", "510011", "000021"},
    {0, "159901", "\xc9\xee\xd6\xa4" "100 ETF", "159901", "399004"},
    {0, "159902", "\xd6\xd0\xd0\xa1\xb0\xe5" "  ETF", "159902", "399005"},
};

namespace {

// Comparing seven characters includes the terminator of a six-digit code, so a longer code with
// the same start does not match.
bool CodeIs(const security_record& s, const char* code) { return std::strncmp(s.code, code, 7) == 0; }

// Reads the 32 bits as a float without converting the number: 0x3F800000 gives 1.0. Infinities and
// NaN become 0 so that they cannot spread into the figures.
float FloatBits(std::uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return std::isfinite(f) ? f : 0.f;
}

}  // namespace

int IndexMarketChoice(const security_record& s) {
  if (CodeIs(s, "399300") || CodeIs(s, "000300")) return 2;
  return s.market == 1 ? 1 : 0;
}

const char* FindEtfIopvCode(const char* code) {
  if (!code) return nullptr;
  // The Shenzhen rows are skipped; they repeat the fund's own code in the IOPV column.
  for (const hq_etf_entry& e : kHqEtfTable)
    if (e.market == 1 && std::strncmp(e.code, code, 7) == 0) return e.iopvCode;
  return nullptr;
}

const char* EarningsLabel(float months) {
  const int m = (int)months;
  // A fractional count such as 4.5 is cut to 4, no longer equals the input and gets the plain
  // label.
  if ((float)m != months) return "收益";
  switch (m) {
    case 3: return "收益㈠";
    case 6: return "收益㈡";
    case 9: return "收益㈢";
    case 12: return "收益㈣";
    default: return "收益";
  }
}

void ComputePanelValues(const hq_value_inputs& in, hq_panel_values* out) {
  hq_panel_values v{};
  const quote_record& q = in.quote;
  security_record s = in.security;
  v.prevClose = q.prev_close;
  v.open = q.open;
  // In replay the book, the last price and the volumes stay 0. The figures below then follow from
  // that: no change is worked out, and the P/E falls back on the previous close.
  if (!in.inReplay) {
    // The sums are 64 bits wide, as ten 32-bit volumes can exceed 32 bits. The ratio uses the wide
    // sums: bids of 300 against asks of 100 give 50, and the range is -100 to 100.
    std::uint64_t bid = 0, ask = 0;
    for (int i = 0; i < 5; ++i) {
      bid += q.bid_volume[i];
      ask += q.ask_volume[i];
    }
    if (in.hasLevel2)
      for (int i = 0; i < 5; ++i) {
        bid += in.aux.bid_volume[i];
        ask += in.aux.ask_volume[i];
      }
    v.bidVolumeSum = (std::uint32_t)bid;
    v.askVolumeSum = (std::uint32_t)ask;
    v.orderDifference = (std::int32_t)((std::int64_t)bid - (std::int64_t)ask);
    if (bid + ask > 0) v.orderRatio = (float)(((double)bid - (double)ask) * 100.0 / (double)(bid + ask));
    for (int i = 0; i < 5; ++i) {
      v.bidPrice[i] = q.bid_price[i];
      v.bidVolume[i] = q.bid_volume[i];
      v.askPrice[i] = q.ask_price[i];
      v.askVolume[i] = q.ask_volume[i];
    }
    v.averagePrice = GetAveragePrice(&s, &q);
    v.lastPrice = q.last;
    v.high = q.high;
    v.low = q.low;
    v.volume = q.volume;
    v.currentVolume = q.last_volume;
    v.outerVolume = q.outer_volume;
    // Both volumes are unsigned, so an outer volume above the total would wrap to a huge number; 0
    // is used instead.
    v.innerVolume = q.volume >= q.outer_volume ? q.volume - q.outer_volume : 0;
  }
  // Before the open the matched price stands at bid 1 = ask 1.
  float price = v.lastPrice;
  // Just the local price takes the matched value; v.lastPrice stays 0. With 10.50 on both sides
  // and a previous close of 10.00, the change is 0.50 or 5 percent.
  if (price < 0.0001f && v.bidPrice[0] > 0.0001f && std::fabs(v.bidPrice[0] - v.askPrice[0]) < 0.0001f)
    price = v.bidPrice[0];
  if (price > 0.0001f) {
    v.change = price - v.prevClose;
    if (v.prevClose > 0.0001f) {
      v.changePercent = v.change / v.prevClose * 100.f;
      if (v.high > 0.0001f && v.low > 0.0001f) v.amplitude = (v.high - v.low) / v.prevClose * 100.f;
    }
  }
  v.amount = q.amount;
  v.tradeCount = q.ext1;
  // Volume per elapsed minute against the usual one: 12000 in 60 minutes with an average of 100
  // gives 2.0.
  if (in.minutes > 0 && s.avg_minute_volume > 0)
    v.volumeRatio = (float)((double)v.volume / in.minutes / s.avg_minute_volume);
  v.totalShares = TotalCapital(s);
  v.floatShares = FloatCapital(s);
  if (v.floatShares > 1.f) {
    const float unit = s.volume_unit > 0 ? s.volume_unit : 100.f;
    // The divisor 100 yields a percentage when floatShares counts ten thousands of shares: 5000
    // lots of 100 against 10000 give 0.5.
    v.turnoverRate = (float)((double)v.volume * unit / ((double)v.floatShares * 100.0));
  }
  const float refPrice = v.lastPrice > 0.0001f ? v.lastPrice : v.prevClose;
  if (v.totalShares > 1.f && s.report_months > 0.f) {
    // Profit is stretched to a full year first: 300 after 3 months becomes 1200, which over 2400
    // shares is 0.5 each, and a price of 10 gives a P/E of 20. A loss leaves the ratio 0.
    const float annual = NetProfit(s) * 12.f / s.report_months / v.totalShares;
    if (annual > 0.0001f && refPrice > 0.0001f) v.peRatio = refPrice / annual;
  }
  v.quoteExtra = q.index_average;
  // The two lowest bits are dropped and the rest counts hundredths: 1402 gives 350, thus 3.50.
  v.yieldToMaturity = (float)(q.flags >> 2) * 0.01f;
  v.realtimeValue = FloatBits(q.ext2);
  if (s.market == 0 && IsEtfCode(&s)) v.prevIopv = v.quoteExtra * 0.01f;
  else if (s.market == 1 && FindEtfIopvCode(s.code)) v.prevIopv = in.iopvPrevClose;
  v.upperLimit = CalcLimitPrice(&s, v.prevClose, 1);
  v.lowerLimit = CalcLimitPrice(&s, v.prevClose, 0);
  const int cls = GetSecurityClass(s.market, s.code);
  if (cls == 1 || cls == 12) CalcWarrantValues(&s, &q, &v.warrantLeverage, &v.warrantValue, &v.warrantPremium);
  if (v.totalShares > 1.f) {
    v.netAssetsPerShare = std::fabs(NetAssets(s)) < 0.0001f ? RecordNavPerShare(s) : NetAssets(s) / v.totalShares;
    // The earnings of the last report per share. The record's field at +116
    // is the base table's employee-share column (ZGG) for a home security,
    // a count of shares and not earnings, so it is not read here.
    if (std::fabs(NetProfit(s)) > 0.0001f) v.earningsPerShare = NetProfit(s) / v.totalShares;
  }
  *out = v;
}

namespace {

// Adds just the fields the index figures use. The price slots of these quotes carry amounts, which
// is why summing them across markets makes sense.
void AddQuote(quote_record* to, const quote_record& q) {
  to->amount += q.amount;
  to->volume += q.volume;
  for (int i = 0; i < 5; ++i) {
    to->bid_price[i] += q.bid_price[i];
    to->ask_price[i] += q.ask_price[i];
  }
}

void StepTrend(hq_trend_state* t, int slot, float value) {
  // The first amount sets no direction, and an unchanged one keeps the old: 0, 120, 150, 150 gives
  // 0, 0, 1, 1.
  if (t->last[slot] > 0.0001f && std::fabs(value - t->last[slot]) > 0.0001f)
    t->dir[slot] = value > t->last[slot] ? 1 : -1;
  t->last[slot] = value;
}

}  // namespace

void ComputeIndexValues(const hq_value_inputs& in, hq_trend_state* trend, hq_index_values* out) {
  hq_index_values v{};
  const quote_record& q = in.quote;
  v.prevClose = q.prev_close;
  // Replay returns before the trend is stepped, so the stored amounts and directions survive it.
  if (in.inReplay) {
    *out = v;
    return;
  }
  const int choice = IndexMarketChoice(in.security);
  // Index 0: the composite (999999 / 399001), 1: A shares, 2: B shares; the
  // Shenzhen long/short amounts ride in 999997's bid side, Shanghai's in its ask side.
  quote_record comp{}, a{}, b{};
  float buy1 = 0, sell1 = 0, buy5 = 0, sell5 = 0;
  std::uint32_t volume = 0;
  const quote_record& sh3 = in.sh[2];
  // Choice 2 enters this block and the next, so its figures are the sums of both markets.
  if (choice == 0 || choice == 2) {
    AddQuote(&comp, in.sz[0]);
    AddQuote(&a, in.sz[1]);
    AddQuote(&b, in.sz[2]);
    buy1 += sh3.bid_price[0];
    sell1 += sh3.bid_price[1];
    buy5 += sh3.bid_price[3];
    sell5 += sh3.bid_price[4];
    volume += in.sz[0].volume;
  }
  if (choice == 1 || choice == 2) {
    AddQuote(&comp, in.sh[0]);
    AddQuote(&a, in.sh[1]);
    AddQuote(&b, in.sh[2]);
    buy1 += sh3.ask_price[0];
    sell1 += sh3.ask_price[1];
    buy5 += sh3.ask_price[3];
    sell5 += sh3.ask_price[4];
    volume += in.sh[0].volume;
  }
  v.categoryAmount[0] = a.amount;
  v.categoryAmount[1] = b.amount;
  v.categoryAmount[2] = comp.bid_price[2];   // +68
  v.categoryAmount[3] = comp.bid_price[0];   // +60
  v.categoryAmount[4] = comp.ask_price[0];   // +100
  v.categoryAmount[5] = comp.bid_price[1];   // +64
  v.categoryAmount[6] = comp.ask_price[1];   // +104
  v.buyAmount1 = buy1;
  v.sellAmount1 = sell1;
  v.buyAmount5 = buy5;
  v.sellAmount5 = sell5;
  if (trend) {
    // Each choice has its own pair of slots, 0 and 1, 2 and 3, or 4 and 5, so switching between
    // indexes does not mix their trends.
    StepTrend(trend, choice * 2, buy5);
    StepTrend(trend, choice * 2 + 1, sell5);
  }
  v.open = q.open;
  v.high = q.high;
  v.low = q.low;
  v.volume = q.volume;
  v.amount = q.amount;
  v.upCount = q.bid_volume[0];
  v.downCount = q.ask_volume[0];
  v.tickChange = q.tick_change;
  v.last = q.last;
  if (v.last > 0.0001f) {
    v.change = v.last - v.prevClose;
    if (v.prevClose > 0.0001f) v.changePercent = v.change / v.prevClose * 100.f;
  }
  if (v.prevClose > 0.f) {
    const float range = v.high > 0.0001f && v.low > 0.0001f ? v.high - v.low : 0.f;
    v.amplitude = range / v.prevClose * 100.f;
  }
  // Uses the summed volume of the chosen markets, not the index's own, and skips a capital of
  // about 0.1 or less.
  if (in.tradableCapital * 10.f > 1.f) v.turnoverRate = (float)((double)volume / in.tradableCapital);
  *out = v;
}
