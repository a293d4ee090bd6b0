// The quote panel's figures per security class, with the zero and missing cases.
#include "units/panels/hq_panel_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/services/server_state.h"

namespace {

// Inputs for one security of category 1 with a volume unit of 100. The previous close goes into
// both the security record and the quote, so that a test gets the same reference whichever of the
// two the calculation reads. strncpy fills the rest of the eight code bytes with zeros after a
// six-digit code.
hq_value_inputs Stock(int market, const char* code, float prev) {
  hq_value_inputs in;
  std::strncpy(in.security.code, code, 8);
  in.security.market = (std::int8_t)market;
  in.security.category = 1;
  in.security.volume_unit = 100;
  in.security.prev_close = prev;
  in.quote.prev_close = prev;
  return in;
}

// With no last price, equal best bid and ask prices stand for the matched price: 10 - 9.5 = 0.5,
// and 0.5 / 9.5 is 5.26%. The last price itself must stay 0, because nothing has traded yet.
TEST(HqPanelValues, MatchedPriceBeforeTheOpenGivesTheChange) {
  hq_value_inputs in = Stock(0, "000001", 9.5f);
  in.quote.bid_price[0] = in.quote.ask_price[0] = 10.f;
  in.quote.bid_volume[0] = 300;
  in.quote.ask_volume[0] = 100;
  hq_panel_values v;
  ComputePanelValues(in, &v);
  EXPECT_FLOAT_EQ(v.lastPrice, 0.f);
  EXPECT_NEAR(v.change, 0.5f, 1e-5);
  EXPECT_NEAR(v.changePercent, 5.26f, 0.01);
  EXPECT_EQ(v.orderDifference, 200);
  // The ratio is the difference over the sum of both sides in percent: (300 - 100) / (300 + 100) =
  // 50.
  EXPECT_NEAR(v.orderRatio, 50.f, 1e-4);
  EXPECT_FLOAT_EQ(v.amplitude, 0.f);   // no high and low yet
}

TEST(HqPanelValues, PremiumDataCountsTenLevelsASide) {
  hq_value_inputs in = Stock(1, "600000", 8.f);
  for (int i = 0; i < 5; ++i) {
    in.quote.bid_volume[i] = 10;
    in.quote.ask_volume[i] = 10;
    // Just the bid side of the deeper book is filled, so counting it makes the two sides unequal
    // and moves the ratio away from 0.
    in.aux.bid_volume[i] = 30;
  }
  hq_panel_values v;
  ComputePanelValues(in, &v);
  EXPECT_EQ(v.bidVolumeSum, 50u);
  EXPECT_FLOAT_EQ(v.orderRatio, 0.f);
  in.hasLevel2 = 1;
  // The same result object is used again, so the sums must be replaced and not added to. The bid
  // side becomes 5 x 10 + 5 x 30 = 200 against 50 on the ask side, and the ratio 150 / 250 = 60%.
  // Without hasLevel2 the deeper volumes are ignored even though they are present.
  ComputePanelValues(in, &v);
  EXPECT_EQ(v.bidVolumeSum, 200u);
  EXPECT_EQ(v.askVolumeSum, 50u);
  EXPECT_NEAR(v.orderRatio, 60.f, 1e-4);
}

TEST(HqPanelValues, ZeroAndMissingCases) {
  // The rows below are filled by position: seven float inputs, the volume, two minute figures,
  // then the five expected results. A new field has to be added at the same place in each row.
  struct Case {
    const char* what;
    float last, high, low, floatShares, totalShares, months, profit;
    unsigned volume;
    int minutes, avgMinute;
    float change, amplitude, turnover, volumeRatio, pe;
  };
  // The traded row by hand, at a previous close of 10: amplitude (11.5 - 10) / 10 = 15%; volume
  // ratio 5000 / 100 minutes / 10 = 5; P/E 11 / (400 / 2000) = 55. Turnover is 5000 lots of 100
  // over 1000 x 10,000 shares = 5%. The later rows set one divisor after another to 0 or 1, and
  // the figure that needs it must come out as 0.
  const Case cases[] = {
      {"untraded", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"traded", 11, 11.5f, 10, 1000, 2000, 12, 400, 5000, 100, 10, 1, 15, 5, 5, 55},
      {"capital at 1 gives no turnover or P/E", 11, 11.5f, 10, 1, 1, 12, 400, 5000, 0, 10, 1, 15, 0, 0, 0},
      {"report of 0 months", 11, 11.5f, 10, 1000, 2000, 0, 400, 5000, 100, 0, 1, 15, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hq_value_inputs in = Stock(0, "000001", 10.f);
    in.quote.last = c.last;
    in.quote.high = c.high;
    in.quote.low = c.low;
    in.quote.volume = c.volume;
    in.security.float_shares = c.floatShares;
    in.security.finance[0] = c.totalShares;
    in.security.report_months = c.months;
    in.security.finance[26] = c.profit;
    in.security.avg_minute_volume = c.avgMinute;
    in.minutes = c.minutes;
    hq_panel_values v;
    ComputePanelValues(in, &v);
    EXPECT_NEAR(v.change, c.change, 1e-4);
    EXPECT_NEAR(v.amplitude, c.amplitude, 1e-3);
    EXPECT_NEAR(v.turnoverRate, c.turnover, 1e-4);
    EXPECT_NEAR(v.volumeRatio, c.volumeRatio, 1e-4);
    EXPECT_NEAR(v.peRatio, c.pe, 1e-3);
  }
}

TEST(HqPanelValues, ReplayKeepsOnlyTheDaysReferences) {
  hq_value_inputs in = Stock(0, "000001", 10.f);
  in.quote.open = 10.2f;
  in.quote.last = 11.f;
  in.quote.volume = 900;
  in.quote.bid_volume[0] = 5;
  in.quote.amount = 1e6f;
  // Replay drops the day's trading figures although the quote holds them: volume, book, last price
  // and change come out as 0. The previous close, the open and the amount pass through.
  in.inReplay = 1;
  hq_panel_values v;
  ComputePanelValues(in, &v);
  EXPECT_FLOAT_EQ(v.prevClose, 10.f);
  EXPECT_FLOAT_EQ(v.open, 10.2f);
  EXPECT_EQ(v.volume, 0u);
  EXPECT_EQ(v.bidVolumeSum, 0u);
  EXPECT_FLOAT_EQ(v.lastPrice, 0.f);
  EXPECT_FLOAT_EQ(v.change, 0.f);
  EXPECT_FLOAT_EQ(v.amount, 1e6f);
}

TEST(HqPanelValues, EtfPreviousIopv) {
  g_EtfFeature = 1;
  hq_value_inputs sz = Stock(0, "159901", 3.f);
  // The Shenzhen value comes from the quote's index_average, which holds a hundred times the
  // price: 298 / 100 = 2.98. The Shanghai value below is handed in through iopvPrevClose instead.
  sz.quote.index_average = 298.f;
  hq_panel_values v;
  ComputePanelValues(sz, &v);
  EXPECT_NEAR(v.prevIopv, 2.98f, 1e-5);
  hq_value_inputs sh = Stock(1, "510050", 2.f);
  sh.iopvPrevClose = 2.05f;
  ComputePanelValues(sh, &v);
  EXPECT_FLOAT_EQ(v.prevIopv, 2.05f);
  EXPECT_STREQ(FindEtfIopvCode("510050"), "510051");
  EXPECT_EQ(FindEtfIopvCode("159901"), nullptr);   // Shenzhen rows are not searched
  hq_value_inputs other = Stock(1, "600000", 8.f);
  other.iopvPrevClose = 2.05f;
  // The result still holds 2.05 from the fund before. A code that is not an ETF must reset it to
  // 0, even with iopvPrevClose filled in.
  ComputePanelValues(other, &v);
  EXPECT_FLOAT_EQ(v.prevIopv, 0.f);
}

// The earnings per share are the last report's net profit over the total
// shares, whatever the base table's employee shares (kept at +116) are,
// and agree with the P/E drawn beside them.
TEST(HqPanelValues, EarningsPerShareAreTheNetProfitPerShare) {
  struct Case {
    const char* what;
    float employeeShares, totalShares, profit, months, eps, pe;
  };
  // The quarter by hand: 3469.5 / 12850 = 0.27 a share, not scaled to a year. The P/E does scale
  // it: 0.27 x 12 / 3 = 1.08, and 10.8 / 1.08 = 10. A loss keeps its negative earnings per share
  // but has a P/E of 0.
  const Case cases[] = {
      {"a quarter's report", 12.85f, 12850.f, 3469.5f, 3, 0.27f, 10.f},
      {"no employee shares", 0, 12850.f, 3469.5f, 3, 0.27f, 10.f},
      {"a loss", 40.f, 1000.f, -500.f, 12, -0.5f, 0},
      {"no profit reported", 12.85f, 12850.f, 0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hq_value_inputs in = Stock(1, "600000", 10.f);
    in.quote.last = 10.8f;
    in.security.finance[0] = c.totalShares;
    in.security.finance[6] = c.employeeShares;
    in.security.finance[26] = c.profit;
    in.security.report_months = c.months;
    hq_panel_values v;
    ComputePanelValues(in, &v);
    EXPECT_NEAR(v.earningsPerShare, c.eps, 1e-4);
    EXPECT_NEAR(v.peRatio, c.pe, 1e-3);
  }
}

TEST(HqPanelValues, EarningsLabels) {
  EXPECT_STREQ(EarningsLabel(3), "收益㈠");
  EXPECT_STREQ(EarningsLabel(6), "收益㈡");
  EXPECT_STREQ(EarningsLabel(9), "收益㈢");
  EXPECT_STREQ(EarningsLabel(12), "收益㈣");
  // A month count that is not the end of a quarter gets the label without a number.
  EXPECT_STREQ(EarningsLabel(5), "收益");
}

TEST(HqIndexValues, MarketFiguresByChoiceAndTheTrend) {
  hq_value_inputs in = Stock(1, "999999", 3000.f);
  in.isIndex = 1;
  in.quote.last = 3030.f;
  in.quote.high = 3050.f;
  in.quote.low = 2990.f;
  in.quote.volume = 1000;
  in.quote.bid_volume[0] = 700;
  in.quote.ask_volume[0] = 300;
  // The index records carry market figures in their price and volume slots, so a bid_price here is
  // an amount and not a price. Each slot gets its own value, which makes a mixed-up slot show in
  // the checks.
  in.sh[0].bid_price[2] = 11;   // 国债 +68
  in.sh[0].bid_price[0] = 12;   // 基金 +60
  in.sh[0].ask_price[0] = 13;   // 权证 +100
  in.sh[0].bid_price[1] = 14;   // 债券 +64
  in.sh[0].volume = 1000;
  in.sh[1].amount = 5e9f;
  in.sh[2].amount = 1e8f;
  in.sh[2].ask_price[3] = 500;   // Shanghai buy total of five levels
  in.sh[2].ask_price[4] = 400;
  in.sz[0].volume = 3000;
  in.sz[0].bid_price[2] = 100;
  in.tradableCapital = 50;
  // The trend state belongs to the caller and has to live across the calls, since each direction
  // comes from comparing the new value with the one kept from the call before.
  hq_trend_state trend;
  hq_index_values v;
  ComputeIndexValues(in, &trend, &v);
  EXPECT_FLOAT_EQ(v.categoryAmount[0], 5e9f);
  EXPECT_FLOAT_EQ(v.categoryAmount[1], 1e8f);
  EXPECT_FLOAT_EQ(v.categoryAmount[2], 11);
  EXPECT_FLOAT_EQ(v.categoryAmount[3], 12);
  EXPECT_FLOAT_EQ(v.categoryAmount[4], 13);
  EXPECT_FLOAT_EQ(v.categoryAmount[5], 14);
  EXPECT_FLOAT_EQ(v.buyAmount5, 500);
  EXPECT_FLOAT_EQ(v.sellAmount5, 400);
  EXPECT_EQ(v.upCount, 700u);
  EXPECT_EQ(v.downCount, 300u);
  EXPECT_NEAR(v.change, 30.f, 1e-3);
  EXPECT_NEAR(v.changePercent, 1.f, 1e-4);
  EXPECT_NEAR(v.amplitude, 2.f, 1e-4);
  EXPECT_NEAR(v.turnoverRate, 20.f, 1e-4);   // 999999's volume over the tradable capital
  EXPECT_EQ(trend.dir[3], 0);                // the first value only sets the last value
  in.sh[2].ask_price[4] = 450;
  ComputeIndexValues(in, &trend, &v);
  EXPECT_EQ(trend.dir[3], 1);                // sell total rose
  ComputeIndexValues(in, &trend, &v);
  EXPECT_EQ(trend.dir[3], 1);                // stays until the next change
  in.sh[2].ask_price[4] = 420;
  ComputeIndexValues(in, &trend, &v);
  EXPECT_EQ(trend.dir[3], -1);
  // 399300 adds both markets.
  hq_value_inputs hs = in;
  std::strncpy(hs.security.code, "399300", 8);
  hs.security.market = 0;
  // A null trend is accepted: the figures are computed without directions. Both markets now count,
  // 11 + 100 = 111 for the amount and (1000 + 3000) / 50 = 80 for the turnover.
  ComputeIndexValues(hs, nullptr, &v);
  EXPECT_FLOAT_EQ(v.categoryAmount[2], 111);
  EXPECT_NEAR(v.turnoverRate, 80.f, 1e-4);
}

TEST(HqIndexValues, ReplaySetsOnlyThePreviousClose) {
  hq_value_inputs in = Stock(1, "999999", 3000.f);
  in.isIndex = 1;
  in.inReplay = 1;
  in.quote.last = 3030.f;
  in.sh[1].amount = 5e9f;
  hq_index_values v;
  ComputeIndexValues(in, nullptr, &v);
  EXPECT_FLOAT_EQ(v.prevClose, 3000.f);
  EXPECT_FLOAT_EQ(v.last, 0.f);
  EXPECT_FLOAT_EQ(v.categoryAmount[0], 0.f);
}

}  // namespace
