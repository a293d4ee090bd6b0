// The indicator test: the scoring of a combination's trades on index_hand-made
// bars, the same scoring checked against a plain loop of this file over the
// fixture market's moving-average crossings for every goal and every
// combination, the totals and refusals before a run, and runs on several
// workers equal to a run on one.
#include "formula/index_test_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Hand-made bars: closes and amounts; 'B' buy, 'S' sell, '.' no signal.
struct index_hand {
  // The bars and the signal lines run in parallel, with one entry for each character of the signal
  // text.
  std::vector<calc_bar_record> bars;
  std::vector<float> buy, sell, none;
  // closes and amounts must have at least as many entries as signals has characters. The open is
  // set to the close, so the fallback to the last open when nothing was bought with an amount
  // gives that same price.
  index_hand(const std::string& signals, const std::vector<float>& closes, const std::vector<float>& amounts) {
    for (std::size_t i = 0; i < signals.size(); ++i) {
      calc_bar_record b{};
      b.year = 2026;
      b.month = 1;
      b.day = (std::uint8_t)(i + 1);
      b.close = closes[i];
      b.open = closes[i];
      b.amount = amounts[i];
      bars.push_back(b);
      buy.push_back(signals[i] == 'B' ? 1.f : 0.f);
      sell.push_back(signals[i] == 'S' ? 1.f : 0.f);
      none.push_back(0.f);
    }
  }
  index_test_score Score(int goal) const {
    // The scoring takes four lines. Buy and sell carry the signals, the other two stay 0 on all
    // bars and so add none.
    const float* const lines[4] = {buy.data(), sell.data(), none.data(), none.data()};
    return ScoreIndexTest(bars.data(), (int)bars.size(), lines, goal);
  }
};

// ---- the independent computation ----

struct plain_trade {
  // Average prices weighted by amount, not the price of a single bar.
  double entry, exit;
};
// The trades of the signals: closed ones, then the unfinished one.
void PlainIndexTrades(const std::vector<calc_bar_record>& b, const std::vector<bool>& buy, const std::vector<bool>& sell,
                 bool whole, std::vector<plain_trade>* closed, plain_trade* last, bool* any) {
  // Walks the bars once. Buy bars add to the entry, sell bars to the exit, and a trade is closed
  // when a buy comes after a quiet bar that followed the selling. What is still open at the end
  // goes to last. The bars must not be empty, since the last one supplies the fallback prices.
  const int n = (int)b.size();
  *any = false;
  // a and s are the amounts bought and sold, sa and ss the same amounts times the close. Two buys
  // at 10 and 12 with amounts 100 and 300 give 4600 / 400 = 11.5.
  double a = 0, sa = 0, s = 0, ss = 0;
  int state = 0;   // 0 nothing yet, 1 buying, 2 selling, 3 sold and a quiet bar seen
  for (int i = 0; i < n; ++i) {
    // With whole set the fraction of the amount is dropped before weighting, which shifts the
    // average prices a little. It is used for goal 3.
    const double amt = whole ? std::trunc((double)b[(std::size_t)i].amount) : (double)b[(std::size_t)i].amount;
    const double c = b[(std::size_t)i].close;
    if (buy[(std::size_t)i]) {
      // A trade without an amount on either side has no usable average price and is dropped. The
      // entry must also be above 0.0001, because the returns divide by it.
      if (state == 3 && a >= 0.0001 && s >= 0.0001 && sa / a > 0.0001) closed->push_back({sa / a, ss / s});
      // The sums start again just in state 3. A buy in state 2, right after a sell, keeps them and
      // so extends the same trade.
      if (state == 3) a = sa = s = ss = 0;
      a += amt;
      sa += c * amt;
      state = 1;
      *any = true;
    } else if (state == 0) {
      // Bars before the first buy are passed over, sells included.
      continue;
    } else if (sell[(std::size_t)i]) {
      // A sell after the quiet bar still belongs to the exit of the same trade, and state 3 stays,
      // so the next buy closes it.
      s += amt;
      ss += c * amt;
      if (state != 3) state = 2;
    } else if (state == 2) {
      state = 3;
    }
  }
  // An open trade that was never sold is valued at the last close. Without an amount bought, the
  // last bar's open stands in for the entry.
  last->exit = s >= 0.0001 ? ss / s : (double)b.back().close;
  last->entry = a >= 0.0001 ? sa / a : (double)b.back().open;
}

// Scores the trades for one goal. Closed trades count in full, while the unfinished one mostly
// enters with half its result, though it counts as a whole win or loss. No buy signal at all
// returns the default, unscored value.
index_test_score PlainIndexScore(const std::vector<calc_bar_record>& b, const std::vector<bool>& buy,
                            const std::vector<bool>& sell, int goal) {
  std::vector<plain_trade> t;
  plain_trade u{};
  bool any = false;
  PlainIndexTrades(b, buy, sell, goal == 3, &t, &u, &any);
  index_test_score s;
  if (!any) return s;
  s.scored = true;
  double sum = 0, pos = 0, neg = 0, w = 0, l = 0;
  double bigD = 0, bigR = 0, smallD = 0, smallR = 0;
  for (const plain_trade& x : t) {
    // d is the difference in price and r the return on the entry. The two can rank trades
    // differently: 10 to 11 has the larger r, 100 to 105 the larger d.
    const double d = x.exit - x.entry, r = d / x.entry;
    sum += r;
    (r >= 0 ? pos : neg) += r;
    (d >= 0 ? w : l) += d;
    (d >= 0 ? s.wins : s.losses)++;
    // The largest gain and loss are picked by price difference, but the return of that trade is
    // what gets reported. Both start at 0, so without a gain or a loss the result is 0.
    if (d > bigD) bigD = d, bigR = r;
    if (d < smallD) smallD = d, smallR = r;
  }
  const double d = u.exit - u.entry;
  (d >= 0 ? s.wins : s.losses)++;
  // Half the unfinished trade's return: entry 10 and last price 12 give 0.1 instead of 0.2.
  const double half = d / (2 * u.entry);
  switch (goal) {
    // The sum of the returns, with the unfinished trade at half weight.
    case 0: s.value = sum + half; break;
    // The mean over the closed trades and the unfinished one, hence the plus 1, which also keeps
    // the divisor above 0.
    case 1: s.value = (sum + half) / (double)(t.size() + 1); break;
    // The sum without the best trade. Here the unfinished trade counts in full, both in the sum
    // and when it is itself the one left out.
    case 2: s.value = sum + d / u.entry - (d > bigD ? d / u.entry : bigR); break;
    // Gains are divided by the number of all trades, not by that of the winners. Goal 4 does the
    // same with the losses.
    case 3: s.value = (pos + (half >= 0 ? half : 0)) / (s.wins + s.losses); break;
    case 4: s.value = (neg + (half < 0 ? half : 0)) / (s.wins + s.losses); break;
    // The unfinished trade has to beat the best closed one with half its price difference, and it
    // is reported with half its return.
    case 5: s.value = d * 0.5 > bigD ? d * 0.5 / u.entry : bigR; break;
    case 6: s.value = d * 0.5 < smallD ? d * 0.5 / u.entry : smallR; break;
    default: {
      (d * 0.5 >= 0 ? w : l) += d * 0.5;
      // The balance of gains and losses in price: 3 won and 1 lost give (3 - 1) / (3 + 1) = 0.5.
      // With nearly nothing won the plain loss is returned instead.
      s.value = std::fabs(w) >= 0.0001 ? (std::fabs(w) - std::fabs(l)) / (std::fabs(w) + std::fabs(l)) : l;
    }
  }
  return s;
}

TEST(IndexTestScore, HandMadeTrades) {
  // Two buy bars at 10 and 12 with amounts 100 and 300: entry 11.5; sold at 13.
  index_hand h("BBS.", {10, 12, 13, 14}, {100, 300, 50, 10});
  index_test_score s = h.Score(0);
  ASSERT_TRUE(s.scored);
  // Unfinished trade: entry 11.5, exit 13; halved in goal 0.
  EXPECT_DOUBLE_EQ(s.value, (13 - 11.5) / (2 * 11.5));
  // Even a single unfinished trade is counted, here as a win.
  EXPECT_EQ(s.wins, 1);
  EXPECT_EQ(s.losses, 0);
  // Three buy bars and two sell bars before a quiet bar and the next buy: one trade.
  index_hand one("BBBSS.B.", {10, 10, 10, 12, 12, 12, 20, 20}, {1, 1, 1, 1, 1, 1, 1, 1});
  s = one.Score(0);
  // The trade from 10 to 12 returns 0.2. The last buy at 20 is never sold and is valued at the
  // final close of 20, so it adds 0 and counts as a win.
  EXPECT_EQ(s.wins + s.losses, 2);   // the closed trade and the unfinished one
  EXPECT_DOUBLE_EQ(s.value, 0.2 + 0.0);
  // A buy right after a sell bar (no quiet bar) adds to the same trade.
  index_hand joined("BSBS.", {10, 12, 14, 16, 16}, {1, 1, 1, 1, 1});
  // Entry is the average of 10 and 14, exit that of 12 and 16, all in one trade that is never
  // closed.
  EXPECT_EQ(joined.Score(0).wins + joined.Score(0).losses, 1);
  // Bars before the first buy are passed over; no buy bar gives no score.
  EXPECT_FALSE(index_hand("S.S.", {1, 2, 3, 4}, {1, 1, 1, 1}).Score(0).scored);
  index_hand late("SS.BS.B", {50, 50, 50, 10, 11, 11, 11}, {1, 1, 1, 1, 1, 1, 1});
  // The two sells at 50 leave no trace. The first trade goes from 10 to 11 and the last buy, at
  // 11, ends at 11.
  EXPECT_DOUBLE_EQ(late.Score(0).value, 0.1);
  // Goal 6 without a losing trade is 0; goal 5 without a winning trade is 0.
  index_hand rising("BS.BS.BS", {10, 11, 11, 12, 13, 13, 14, 15}, {1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(rising.Score(6).value, 0.0);
  index_hand falling("BS.BS.BS", {15, 14, 14, 13, 12, 12, 11, 10}, {1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(falling.Score(5).value, 0.0);
  // Each trade loses 1, so the first one stays the largest loss, at -1/15. The unfinished one has
  // just half its difference compared.
  EXPECT_LT(falling.Score(6).value, 0.0);
  // An amount of 0 on the buy bars: the closed trade has no entry and is passed over.
  index_hand noAmount("BS.BS", {10, 12, 12, 10, 11}, {0, 1, 1, 1, 1});
  s = noAmount.Score(0);
  EXPECT_TRUE(s.scored);
  // What remains is the unfinished trade from 10 to 11.
  EXPECT_EQ(s.wins + s.losses, 1);
  EXPECT_TRUE(std::isfinite(s.value));
}

TEST(IndexTestScore, EveryGoalEqualsThePlainLoopOnRandomSignals) {
  // A fixed seed repeats the same signals on each run, so a failure can be reproduced from its
  // trace.
  unsigned seed = 12345;
  // The state wraps as unsigned arithmetic does. The comma operator returns the second part, 15
  // bits taken from the higher half of the state.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 200; ++round) {
    std::string signals;
    std::vector<float> closes, amounts;
    // Between 5 and 64 bars, so short series with few or no trades turn up beside longer ones.
    const int n = 5 + (int)(next() % 60);
    for (int i = 0; i < n; ++i) {
      const unsigned k = next() % 10;
      // Two in ten bars buy, two in ten sell and the rest are quiet, which leaves enough quiet
      // bars to close trades.
      signals += k < 2 ? 'B' : k < 4 ? 'S' : '.';
      closes.push_back(5.f + (float)(next() % 1000) / 100.f);
      // Dividing by 7 gives amounts with fractions, so dropping the fraction for goal 3 makes a
      // difference. The added 1 keeps the cut amount above 0.
      amounts.push_back(1.f + (float)(next() % 5000) / 7.f);
    }
    index_hand h(signals, closes, amounts);
    std::vector<bool> buy, sell;
    for (char c : signals) buy.push_back(c == 'B'), sell.push_back(c == 'S');
    for (int goal = 0; goal < kIndexTestGoals; ++goal) {
      SCOPED_TRACE(signals + " goal " + std::to_string(goal));
      const index_test_score got = h.Score(goal), want = PlainIndexScore(h.bars, buy, sell, goal);
      ASSERT_EQ(got.scored, want.scored);
      // Without a buy signal there is no value to compare, and agreement on that is enough.
      if (!want.scored) continue;
      EXPECT_NEAR(got.value, want.value, 1e-12);
      EXPECT_EQ(got.wins, want.wins);
      EXPECT_EQ(got.losses, want.losses);
    }
  }
}

long IndexMaSystem() { return g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA"); }

// Runs the whole test on the fixture market with the MA system. The parameter ranges are set in
// the engine's own record, which every run in the test then sees, and TearDown puts back the saved
// copy.
class IndexTestRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_GE(IndexMaSystem(), 0);
    info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, IndexMaSystem());
    keep = *info;
    // Three short lengths times five long ones: 15 combinations.
    Ranges(3, 7, 2, 10, 30, 5);
  }
  void TearDown() override {
    if (info) *info = keep;
  }
  // Sets first, last and step of the two MA parameters. The change stays until the next call or
  // the end of the test.
  void Ranges(float a0, float a1, float as, float b0, float b1, float bs) {
    info->params[0].minValue = a0, info->params[0].maxValue = a1, info->params[0].step = as;
    info->params[1].minValue = b0, info->params[1].maxValue = b1, info->params[1].step = bs;
  }
  // Settings for one security and one goal with MA as the sole system. Period and date range keep
  // their defaults unless a test changes them.
  index_test_settings Settings(int i, int goal) {
    index_test_settings st;
    st.stock = market.Scope()[(std::size_t)i];
    st.goal = goal;
    st.systems = {IndexMaSystem()};
    return st;
  }
  ScreenMarket market;
  tag_INDEXINFO* info = nullptr;
  tag_INDEXINFO keep{};
};

// The moving-average crossings of the fixture's bars, as a plain loop.
void PlainIndexMaSignals(const std::vector<bar_record>& b, int shortN, int longN, std::vector<bool>* buy,
                    std::vector<bool>* sell) {
  const int n = (int)b.size();
  // The average of the len closes ending at bar k, so k must be at least len - 1.
  auto ma = [&](int k, int len) {
    double s = 0;
    for (int i = k - len + 1; i <= k; ++i) s += b[(std::size_t)i].close;
    return s / len;
  };
  buy->assign((std::size_t)n, false);
  sell->assign((std::size_t)n, false);
  // Starts at longN because the bar before is needed as well: at k = longN the earlier long
  // average covers bars 0 to longN - 1. The short length must not exceed the long one.
  for (int k = longN; k < n; ++k) {
    // A crossing needs this bar and the one before. Equal averages count as not yet above, so a
    // line that first touches and then rises gives its signal on the rise.
    const double s0 = ma(k, shortN), l0 = ma(k, longN), s1 = ma(k - 1, shortN), l1 = ma(k - 1, longN);
    (*buy)[(std::size_t)k] = s0 > l0 && !(s1 > l1);
    (*sell)[(std::size_t)k] = l0 > s0 && !(l1 > s1);
  }
}

TEST_F(IndexTestRun, TheBestCombinationEqualsAPlainLoopOverTheSameBars) {
  for (int i : {0, 37, 151, 299}) {
    std::vector<calc_bar_record> bars;
    for (const bar_record& r : market.Bars(i)) {
      calc_bar_record c{};
      // The plain scoring reads just open, close and amount, so the date can stay 0.
      c.open = r.open, c.high = r.high, c.low = r.low, c.close = r.close, c.amount = r.amount;
      bars.push_back(c);
    }
    for (int goal = 0; goal < kIndexTestGoals; ++goal) {
      SCOPED_TRACE("security " + std::to_string(i) + " goal " + std::to_string(goal));
      index_test_result got;
      std::string m;
      ASSERT_EQ(RunIndexTest(*g_CalcInterface, Settings(i, goal), &got, nullptr, 4, &m), INDEXTEST_DONE) << m;
      ASSERT_EQ(got.rows.size(), 1u);
      EXPECT_EQ(got.total, 15);
      EXPECT_EQ(got.done, 15);
      double best = kIndexTestNoScore;
      int wins = 0, losses = 0;
      float p0 = 0, p1 = 0;
      // Goes through the combinations with the second parameter changing fastest. The order
      // matters for ties, see the comparison inside.
      for (int s = 3; s <= 7; s += 2)
        for (int l = 10; l <= 30; l += 5) {
          std::vector<bool> buy, sell;
          PlainIndexMaSignals(market.Bars(i), s, l, &buy, &sell);
          const index_test_score v = PlainIndexScore(bars, buy, sell, goal);
          // A later combination must be better by more than rounding. Of equal scores the first
          // one stays, and the parameters compared below depend on that.
          if (v.scored && v.value > best + 1e-12) best = v.value, wins = v.wins, losses = v.losses, p0 = (float)s, p1 = (float)l;
        }
      const index_test_row& r = got.rows[0];
      EXPECT_TRUE(r.complete);
      EXPECT_TRUE(r.hasBars);
      // Makes sure that the plain loop found a score, otherwise two missing scores would pass as
      // equal.
      ASSERT_GT(best, kIndexTestNoScore);
      EXPECT_NEAR(r.best, best, 1e-9);
      EXPECT_EQ(r.wins, wins);
      EXPECT_EQ(r.losses, losses);
      EXPECT_EQ(r.params[0], p0);
      EXPECT_EQ(r.params[1], p1);
      // Whole numbers are shown without decimals and joined by a comma, such as "3,10".
      EXPECT_EQ(IndexTestParamText(r.params, 2), std::to_string((int)p0) + "," + std::to_string((int)p1));
    }
  }
}

TEST_F(IndexTestRun, ADateRangeTakesOnlyItsBars) {
  const int i = 12, from = 30, to = 170;
  // Both end dates belong to the range, hence the plus 1 for the iterator: bars 30 to 170 are 141
  // bars.
  std::vector<bar_record> slice(market.Bars(i).begin() + from, market.Bars(i).begin() + to + 1);
  std::vector<calc_bar_record> bars;
  for (const bar_record& r : slice) {
    calc_bar_record c{};
    c.open = r.open, c.close = r.close, c.amount = r.amount;
    bars.push_back(c);
  }
  index_test_settings st = Settings(i, 1);
  st.dateRange = true;
  st.fromDate = market.Dates()[(std::size_t)from];
  st.toDate = market.Dates()[(std::size_t)to];
  index_test_result got;
  std::string m;
  ASSERT_EQ(RunIndexTest(*g_CalcInterface, st, &got, nullptr, 3, &m), INDEXTEST_DONE) << m;
  double best = kIndexTestNoScore;
  for (int s = 3; s <= 7; s += 2)
    for (int l = 10; l <= 30; l += 5) {
      std::vector<bool> buy, sell;
      // The signals are computed from the slice alone, so the averages start anew inside the
      // range. Using earlier bars for them would give signals sooner and another score.
      PlainIndexMaSignals(slice, s, l, &buy, &sell);
      const index_test_score v = PlainIndexScore(bars, buy, sell, 1);
      if (v.scored && v.value > best + 1e-12) best = v.value;
    }
  ASSERT_GT(best, kIndexTestNoScore);
  EXPECT_NEAR(got.rows[0].best, best, 1e-9);
}

TEST_F(IndexTestRun, ManyWorkersGiveWhatOneGives) {
  // More combinations than the other comparison has, so the work is really divided among the
  // workers.
  Ranges(2, 9, 1, 10, 40, 1);   // 8 x 31 = 248 combinations, several blocks
  for (int goal : {0, 2, 7}) {
    index_test_result one, many;
    std::string m;
    ASSERT_EQ(RunIndexTest(*g_CalcInterface, Settings(5, goal), &one, nullptr, 1, &m), INDEXTEST_DONE);
    ASSERT_EQ(RunIndexTest(*g_CalcInterface, Settings(5, goal), &many, nullptr, 8, &m), INDEXTEST_DONE);
    EXPECT_EQ(one.total, 248);
    // Exact equality, not nearness: the same combination must win whichever worker finishes first.
    // The parameters below would show a tie decided by chance.
    EXPECT_EQ(one.rows[0].best, many.rows[0].best);
    EXPECT_EQ(one.rows[0].wins, many.rows[0].wins);
    EXPECT_EQ(one.rows[0].params[0], many.rows[0].params[0]);
    EXPECT_EQ(one.rows[0].params[1], many.rows[0].params[1]);
  }
}

TEST_F(IndexTestRun, TotalsAndRefusalsBeforeARun) {
  Ranges(1, 5, 1, 10, 20, 5);
  std::int64_t total = -1;
  std::string m;
  EXPECT_EQ(CheckIndexTest(*g_CalcInterface, Settings(0, 0), &total, &m), INDEXTEST_DONE);
  // 1 to 5 makes five values and 10, 15, 20 three.
  EXPECT_EQ(total, 15);
  // Steps that are not whole numbers: the count reaches the maximum.
  Ranges(0.1f, 0.7f, 0.1f, 10, 10, 1);
  EXPECT_EQ(CheckIndexTest(*g_CalcInterface, Settings(0, 0), &total, &m), INDEXTEST_DONE);
  // 0.1 to 0.7 gives seven values although 0.1 has no exact float form: rounding must not lose the
  // last one. The second parameter has a single value, as its first and last are equal.
  EXPECT_EQ(total, 7);
  struct Case {
    // what names the case in the trace, change spoils valid settings in one way, and a null
    // message means that any text other than an empty one will do.
    const char* what;
    std::function<void(index_test_settings&)> change;
    const char* message;
  };
  // The last case asks for about a billion values of the first parameter, which is refused for its
  // number and not for its step.
  const std::vector<Case> cases = {
      {"dates", [](index_test_settings& s) { s.dateRange = true, s.fromDate = 20260102, s.toDate = 20260101; },
       "起始日期应在终至日期之前!"},
      {"1分钟", [](index_test_settings& s) { s.periodIndex = 0; }, "暂不支持此周期,请选择其它周期!"},
      {"多分钟", [](index_test_settings& s) { s.periodIndex = 8; }, "暂不支持此周期,请选择其它周期!"},
      {"step 0", [this](index_test_settings&) { Ranges(1, 5, 0, 10, 20, 5); }, "MA: 参数的步长必须大于0,不能进行测试!"},
      {"step < 0", [this](index_test_settings&) { Ranges(1, 5, -1, 10, 20, 5); }, "MA: 参数的步长必须大于0,不能进行测试!"},
      {"too many", [this](index_test_settings&) { Ranges(0, 1e7f, 0.01f, 10, 20, 5); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some cases change the engine's ranges and not the settings, so valid ranges are set again
    // before each one.
    Ranges(1, 5, 1, 10, 20, 5);
    index_test_settings st = Settings(0, 0);
    c.change(st);
    index_test_result out;
    // Cleared so that a message left from the case before cannot pass for this one.
    m.clear();
    EXPECT_EQ(RunIndexTest(*g_CalcInterface, st, &out, nullptr, 2, &m), INDEXTEST_REFUSED);
    if (c.message) EXPECT_EQ(m, c.message);
    else EXPECT_FALSE(m.empty());
    // A refusal comes before any row is made.
    EXPECT_TRUE(out.rows.empty());
  }
}

TEST_F(IndexTestRun, MoreThanSixParametersAreNotEvaluatedAndStopsKeepFinishedSystems) {
  // Seven parameters are more than the test handles: the system adds nothing to the total, and the
  // run still ends normally with an empty score.
  info->paramCount = 7;
  std::int64_t total = -1;
  std::string m;
  EXPECT_EQ(CheckIndexTest(*g_CalcInterface, Settings(0, 0), &total, &m), INDEXTEST_DONE);
  EXPECT_EQ(total, 0);
  index_test_result out;
  ASSERT_EQ(RunIndexTest(*g_CalcInterface, Settings(0, 0), &out, nullptr, 2, &m), INDEXTEST_DONE);
  // The system keeps its row, so the result still lines up with the systems asked for.
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_FALSE(out.rows[0].HasScore());
  EXPECT_EQ(out.done, 0);
  // Back to the real count, or the stopped run below would have nothing to evaluate.
  info->paramCount = keep.paramCount;
  // A stop at the first poll: nothing finished shows a score.
  Ranges(2, 30, 1, 10, 200, 1);
  // Counts the polls: the first one makes it 1, which is not below 1, so the function asks for a
  // stop right away.
  int polls = 0;
  const int status = RunIndexTest(*g_CalcInterface, Settings(0, 0), &out,
                                  [&](std::int64_t, std::int64_t) { return ++polls < 1; }, 2, &m);
  // Both outcomes are valid, since the workers may finish before the first poll. After a stop, an
  // unfinished system must not show the score it had so far.
  if (status == INDEXTEST_STOPPED) {
    EXPECT_FALSE(out.rows[0].complete);
    EXPECT_FALSE(out.rows[0].HasScore());
    EXPECT_LT(out.done, out.total);
  } else {
    EXPECT_EQ(status, INDEXTEST_DONE);   // the workers were done before the first poll
  }
}

}  // namespace
