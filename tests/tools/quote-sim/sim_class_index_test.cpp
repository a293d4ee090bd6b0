// The simulator's composites (999999, 399001) and indexes of the A and B
// shares (999998, 999997, 399002, 399003) trade what their securities trade,
// and the composites carry the amounts of the other classes in their book's
// prices, as the index panel reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/records.h"
#include "net/quote_decoders.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

namespace {

struct class_index_case {
  int market;
  const char* code;
  int category;   // the terminal's list type of its securities
};

class SimClassIndex : public ::testing::TestWithParam<int> {
protected:
  static SimOptions Options(int clock) {
    SimOptions o;
    o.seed = 5;
    o.date = 20260105;
    o.clockMinute = clock;
    o.dayQuotes = true;
    return o;
  }
};

const class_index_case kClassIndexCases[] = {{1, "999998", 0}, {1, "999997", 1}, {0, "399002", 2},
                                             {0, "399003", 3}, {1, "999999", 10}, {0, "399001", 10}};

TEST_P(SimClassIndex, TradesWhatItsSecuritiesTrade) {
  CQuoteSim sim(Options(GetParam()));
  for (const class_index_case& c : kClassIndexCases) {
    SCOPED_TRACE(c.code);
    const SimSecurity* x = sim.Market().Find(c.market, c.code);
    ASSERT_NE(nullptr, x);
    ASSERT_TRUE(x->isIndex);
    double amount = 0, volume = 0, change = 0;
    int n = 0;
    for (const SimSecurity& s : sim.Market().List(c.market)) {
      if (!SimInCategory(s, c.category)) continue;
      ++n;
      amount += s.amount;
      volume += s.volume;
      change += s.last / s.prevClose - 1.0;
    }
    ASSERT_GE(n, 3);
    EXPECT_NEAR(amount, x->amount, amount * 1e-9 + 1e-6);
    EXPECT_DOUBLE_EQ(volume, x->volume);
    if (GetParam() >= kSimAuctionMatch) {
      EXPECT_GT(x->amount, 0);
      // The level moves with the mean change of its securities.
      EXPECT_NEAR(x->prevClose * (1.0 + change / n), x->last, 0.006);
    } else {
      EXPECT_DOUBLE_EQ(x->prevClose, x->last);
    }
    // Its minutes, ticks and day bar say the same as its quote.
    SimDayModel& day = sim.Day();
    const SimTradingDay& d = day.Today(*x);
    double minuteAmount = 0, tickAmount = 0;
    for (int k = 0; k < day.Elapsed(); ++k) minuteAmount += d.minutes[(size_t)k].amount;
    for (int i = 0; i < day.VisibleTicks(*x); ++i) tickAmount += d.ticks[(size_t)i].amount;
    EXPECT_NEAR(tickAmount, x->amount, x->amount * 1e-9 + 1e-6);
    if (day.Elapsed() > 0) {
      EXPECT_NEAR(minuteAmount, x->amount, x->amount * 1e-9 + 1e-6);
      const std::vector<SimBar> bars = day.DayBars(*x);
      ASSERT_FALSE(bars.empty());
      EXPECT_EQ(20260105, bars.back().date);
      EXPECT_NEAR(bars.back().amount, x->amount, x->amount * 1e-9 + 1e-6);
      EXPECT_EQ(std::lround(x->last * 100), bars.back().close);
    }
  }
}

// The composite's quote as the terminal decodes it: funds in bid price 1,
// bonds in 2, government bonds in 3, warrants in ask price 1, the others in
// ask price 2, each the sum of the exchange's securities of that class.
TEST_P(SimClassIndex, CompositeCarriesTheOtherClassesAmounts) {
  SimOptions o = Options(GetParam());
  o.warrants = 4;
  CQuoteSim sim(o);
  for (int market : {0, 1}) {
    const SimSecurity* x = sim.Market().Find(market, market == 1 ? "999999" : "399001");
    ASSERT_NE(nullptr, x);
    double sums[5] = {};
    for (const SimSecurity& s : sim.Market().List(market))
      if (SimAmountClass(s) >= 0) sums[SimAmountClass(s)] += s.amount;
    if (market == 1 && GetParam() >= kSimAuctionMatch) {
      EXPECT_GT(sums[kSimFundAmount], 0);     // 510050
      EXPECT_GT(sums[kSimWarrantAmount], 0);  // 580001..
    }
    std::vector<unsigned char> b;
    sim.Market().AppendQuoteItem(b, *x, true, false);
    quote_record q{};
    short pos = 0;
    ASSERT_EQ(1, DecodeQuote(b.data(), (int)b.size(), &q, &pos, 1, 0));
    const float got[5] = {q.bid_price[0], q.bid_price[1], q.bid_price[2], q.ask_price[0], q.ask_price[1]};
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(sums[c], got[c], 10000.0 + sums[c] * 1e-6) << market << " class " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SimClassIndex, ::testing::Values(9 * 60 + 20, 9 * 60 + 26, 10 * 60 + 30, 15 * 60 + 30));

}  // namespace
