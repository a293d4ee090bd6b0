// The trading-system test over the fixture market: the trades and figures of
// the moving-average system checked against a plain loop of this file over
// the same bars, the fee table, the trade records, the counting of the
// parameter combinations, the refusals, and runs on several workers equal
// to a run on one.
#include "formula/systest_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// The independent computation: MA crossings and the money model, one loop.
struct plain_result {
  std::vector<int> entries, exits;
  std::vector<double> returns;
  int wins = 0, losses = 0;
  double total = 0, drawdown = 0, winRate = 0, fees = 0;
};

plain_result PlainMaSystem(const std::vector<bar_record>& b, int shortN, int longN, double fee) {
  const int n = (int)b.size();
  auto ma = [&](int k, int len) {
    double s = 0;
    for (int i = k - len + 1; i <= k; ++i) s += b[(std::size_t)i].close;
    return s / len;
  };
  // CROSS(a, b): a above b now and not above it on the bar before, both defined.
  auto up = [&](int k, bool shortOverLong) {
    if (k < longN) return false;
    const double s0 = ma(k, shortN), l0 = ma(k, longN), s1 = ma(k - 1, shortN), l1 = ma(k - 1, longN);
    return shortOverLong ? (s0 > l0 && !(s1 > l1)) : (l0 > s0 && !(l1 > s1));
  };
  plain_result r;
  double cost = 0, shares = 0;
  for (int k = 0; k < n; ++k) {
    const double c = b[(std::size_t)k].close;
    if (up(k, true)) {
      cost += (1.0 + fee) * 100000.0;
      shares += 100000.0 / c;
      r.fees += 100000.0 * fee;
      r.entries.push_back(k);
    } else if (up(k, false) && cost > 1) {
      r.returns.push_back((shares * c * (1.0 - fee) - cost) / cost);
      r.fees += shares * c * fee;
      r.exits.push_back(k);
      cost = shares = 0;
    }
  }
  if (cost > 1) {
    const double c = b.back().close;
    r.returns.push_back((shares * c * (1.0 - fee) - cost) / cost);
    r.fees += shares * c * fee;
    r.exits.push_back(n - 1);
  }
  double peak = 0;
  for (double x : r.returns) {
    r.total += x;
    peak = std::max(peak, r.total);
    r.drawdown = std::max(r.drawdown, peak - r.total);
    (x >= 0.0001 ? r.wins : r.losses)++;
  }
  r.winRate = r.returns.empty() ? 0 : (double)r.wins / (double)r.returns.size();
  return r;
}

long MaSystem() { return g_CalcInterface->GetIndexNo(ZELTAR_GROUP_SYSTEM, "MA"); }

class SysTestRun : public ::testing::Test {
protected:
  ScreenMarket market;
  systest_settings Settings(int from, int to, float s = 5, float l = 20) {
    systest_settings st;
    st.formula = MaSystem();
    st.fromDate = market.Dates()[(std::size_t)from];
    st.toDate = market.Dates()[(std::size_t)to];
    st.params[0] = s;
    st.params[1] = l;
    return st;
  }
  std::vector<bar_record> Slice(int i, int from, int to) const {
    const auto& b = market.Bars(i);
    return std::vector<bar_record>(b.begin() + from, b.begin() + to + 1);
  }
  int Run(const systest_settings& st, systest_run_result* out, int workers, int count = ScreenMarket::kSecurities) {
    screen_run_options o;
    o.workers = workers;
    std::string m;
    return RunSystemTest(*g_CalcInterface, st, market.Scope().data(), count, out, o, &m);
  }
};

TEST_F(SysTestRun, TradesAndFiguresEqualAPlainLoopOverTheSameBars) {
  ASSERT_GE(MaSystem(), 0);
  const int from = 20, to = 180;
  for (bool fees : {true, false}) {
    systest_settings st = Settings(from, to);
    st.fees = fees;
    systest_run_result got;
    ASSERT_EQ(Run(st, &got, 4), SYSTEST_DONE);
    ASSERT_EQ(got.rows.size(), (std::size_t)ScreenMarket::kSecurities);
    int withTrades = 0;
    for (int i : {0, 1, 37, 149, 150, 151, 222, 299}) {
      SCOPED_TRACE(i);
      const systest_security_result& row = got.rows[(std::size_t)i];
      ASSERT_TRUE(row.hasBars);
      const std::vector<bar_record> bars = Slice(i, from, to);
      const double fee = fees ? (i < 150 ? (double)0.0055f : (double)0.0065f) : 0.0;
      const plain_result want = PlainMaSystem(bars, 5, 20, fee);
      EXPECT_EQ(row.eval.entries, want.entries);
      EXPECT_EQ(row.eval.exits, want.exits);
      EXPECT_EQ(row.eval.returns, want.returns);
      EXPECT_EQ(row.eval.trades, (int)want.returns.size());
      EXPECT_EQ(row.eval.wins, want.wins);
      EXPECT_EQ(row.eval.losses, want.losses);
      EXPECT_EQ(row.eval.goals[0], want.total);
      EXPECT_EQ(row.eval.drawdown, want.drawdown);
      EXPECT_EQ(row.eval.winRate, want.winRate);
      EXPECT_EQ(row.eval.fees, want.fees);
      EXPECT_EQ(row.rise, ((double)bars.back().close - bars.front().close) / bars.front().close);
      if (!want.returns.empty()) ++withTrades;
      // The records: a buy record per entry, a closing record per exit.
      int buys = 0, closes = 0;
      for (const test_trade_record& r : row.records) (r.kind == 1 ? buys : closes)++;
      EXPECT_EQ(buys, (int)want.entries.size());
      EXPECT_EQ(closes, (int)want.exits.size());
    }
    EXPECT_GT(withTrades, 4);
    if (!fees) {
      for (const auto& row : got.rows) EXPECT_EQ(row.eval.fees, 0.0);
    }
  }
}

TEST_F(SysTestRun, ManyWorkersGiveWhatOneGives) {
  systest_settings st = Settings(0, 199);
  systest_run_result one, many;
  ASSERT_EQ(Run(st, &one, 1), SYSTEST_DONE);
  ASSERT_EQ(Run(st, &many, 8), SYSTEST_DONE);
  ASSERT_EQ(one.rows.size(), many.rows.size());
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    EXPECT_EQ(one.rows[i].stock, many.rows[i].stock);
    EXPECT_EQ(one.rows[i].eval.returns, many.rows[i].eval.returns);
    EXPECT_EQ(one.rows[i].records.size(), many.rows[i].records.size());
  }
  // The search: the same best rows and the same sums to the last bit.
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, MaSystem());
  const tag_INDEXPARAM keep0 = info->params[0], keep1 = info->params[1];
  info->params[0].minValue = 3, info->params[0].maxValue = 7, info->params[0].step = 2;
  info->params[1].minValue = 10, info->params[1].maxValue = 30, info->params[1].step = 5;
  st.search = true;
  st.goal = 0;
  ASSERT_EQ(Run(st, &one, 1, 60), SYSTEST_DONE);
  ASSERT_EQ(Run(st, &many, 8, 60), SYSTEST_DONE);
  EXPECT_EQ(one.sums.size(), 15u);
  EXPECT_EQ(one.sums, many.sums);
  EXPECT_EQ(one.best, many.best);
  EXPECT_EQ(one.bestParams[0], many.bestParams[0]);
  EXPECT_EQ(one.bestParams[1], many.bestParams[1]);
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    EXPECT_EQ(one.rows[i].bestCombination, many.rows[i].bestCombination);
    EXPECT_EQ(one.rows[i].bestValue, many.rows[i].bestValue);
  }
  // A security's best combination is its own return test with those values.
  const systest_security_result& r = one.rows[7];
  ASSERT_GE(r.bestCombination, 0);
  systest_settings again = Settings(0, 199, r.bestParams[0], r.bestParams[1]);
  systest_run_result check;
  ASSERT_EQ(Run(again, &check, 2, 60), SYSTEST_DONE);
  EXPECT_EQ(check.rows[7].eval.goals[0], r.bestValue);
  info->params[0] = keep0;
  info->params[1] = keep1;
}

TEST_F(SysTestRun, RefusalsComeBeforeAnyWork) {
  struct Case {
    const char* what;
    std::function<void(systest_settings&)> change;
    int count;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"dates", [](systest_settings& s) { std::swap(s.fromDate, s.toDate); }, 10, "起始日期应在终至日期之前!"},
      {"empty list", [](systest_settings&) {}, 0, "请加入测试股票！"},
      {"1分钟", [](systest_settings& s) { s.periodIndex = 0; }, 10, "暂不支持此周期,请选择其它周期!"},
      {"多分钟", [](systest_settings& s) { s.periodIndex = 8; }, 10, "暂不支持此周期,请选择其它周期!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    systest_settings st = Settings(10, 100);
    c.change(st);
    systest_run_result out;
    std::string m;
    EXPECT_EQ(RunSystemTest(*g_CalcInterface, st, market.Scope().data(), c.count, &out, {}, &m), SYSTEST_REFUSED);
    EXPECT_EQ(m, c.message);
    EXPECT_TRUE(out.rows.empty());
  }
  // Equal days are a range of one day.
  systest_run_result one;
  EXPECT_EQ(Run(Settings(50, 50), &one, 2, 3), SYSTEST_DONE);
  // A search of a million combinations over many securities is allowed (the
  // sums take one number per combination, whatever the number of
  // securities); more than 100,000,000 combinations a security are refused.
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, MaSystem());
  const tag_INDEXPARAM keep0 = info->params[0], keep1 = info->params[1];
  info->params[0].minValue = 1, info->params[0].maxValue = 1000, info->params[0].step = 1;
  info->params[1].minValue = 1, info->params[1].maxValue = 1000, info->params[1].step = 1;
  systest_settings st = Settings(0, 199);
  st.search = true;
  std::string m;
  systest_run_result out;
  std::int64_t combinations = 0;
  EXPECT_EQ(CheckSystemTest(*g_CalcInterface, st, 6000, &combinations, &m), SYSTEST_DONE) << m;
  EXPECT_EQ(combinations, 1000000);
  info->params[0].maxValue = 100000;
  info->params[1].maxValue = 1001;   // 100,100,000
  EXPECT_EQ(CheckSystemTest(*g_CalcInterface, st, 1, &combinations, &m), SYSTEST_REFUSED);
  EXPECT_EQ(m, "参数值相差太远,迭代次数太多,不能进行测试!");
  info->params[0].maxValue = 100000;
  info->params[1].maxValue = 1000;   // 100,000,000: the limit itself
  EXPECT_EQ(CheckSystemTest(*g_CalcInterface, st, 6000, &combinations, &m), SYSTEST_DONE) << m;
  info->params[1].step = 0;
  EXPECT_EQ(RunSystemTest(*g_CalcInterface, st, market.Scope().data(), 3, &out, {}, &m), SYSTEST_REFUSED);
  EXPECT_EQ(m, "参数的步长必须大于0,不能进行测试!");
  info->params[0] = keep0;
  info->params[1] = keep1;
}

// A search over fewer securities than the workers can share runs each
// security's combinations in blocks on several workers: the same rows, sums
// and best as a run without blocks, also where combinations without trades
// (a long average over more bars than there are) take the value before them
// across the blocks' bounds; the progress counts securities.
TEST_F(SysTestRun, ASearchOverFewSecuritiesInBlocksGivesWhatOneWorkerGives) {
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, MaSystem());
  const tag_INDEXPARAM keep0 = info->params[0], keep1 = info->params[1];
  info->params[0].minValue = 3, info->params[0].maxValue = 12, info->params[0].step = 1;
  info->params[1].minValue = 120, info->params[1].maxValue = 300, info->params[1].step = 20;
  for (int goal : {0, 4, 6}) {
    systest_settings st = Settings(0, 199);
    st.search = true;
    st.goal = goal;
    systest_run_result plain, blocked, single;
    ASSERT_EQ(Run(st, &plain, 1, 4), SYSTEST_DONE);   // 4 securities on one worker: no blocks
    screen_run_options o;
    o.workers = 8;
    int lastDone = -1, lastTotal = -1;
    o.poll = [&](int done, int total) {
      lastDone = std::max(lastDone, done);
      lastTotal = total;
      return true;
    };
    std::string m;
    ASSERT_EQ(RunSystemTest(*g_CalcInterface, st, market.Scope().data(), 4, &blocked, o, &m), SYSTEST_DONE) << m;
    EXPECT_LE(lastDone, 4);
    if (lastTotal >= 0) {
      EXPECT_EQ(lastTotal, 4);
    }
    ASSERT_EQ(plain.sums.size(), 100u);
    EXPECT_EQ(plain.sums, blocked.sums) << goal;
    EXPECT_EQ(plain.best, blocked.best) << goal;
    ASSERT_EQ(plain.rows.size(), blocked.rows.size());
    int noTrade = 0;
    for (std::size_t i = 0; i < plain.rows.size(); ++i) {
      EXPECT_EQ(plain.rows[i].stock, blocked.rows[i].stock);
      EXPECT_EQ(plain.rows[i].hasBars, blocked.rows[i].hasBars);
      EXPECT_EQ(plain.rows[i].rise, blocked.rows[i].rise);
      EXPECT_EQ(plain.rows[i].bestCombination, blocked.rows[i].bestCombination) << goal << " " << i;
      EXPECT_EQ(plain.rows[i].bestValue, blocked.rows[i].bestValue);
      EXPECT_EQ(plain.rows[i].eval.returns, blocked.rows[i].eval.returns);
      EXPECT_EQ(plain.rows[i].bestParams[1], blocked.rows[i].bestParams[1]);
    }
    for (double v : plain.sums) noTrade += v == plain.sums.back() ? 1 : 0;
    EXPECT_GT(noTrade, 1) << "the long averages all traded: nothing was carried";
    // One security alone: its row as in the run of four.
    ASSERT_EQ(RunSystemTest(*g_CalcInterface, st, market.Scope().data() + 2, 1, &single, o, &m), SYSTEST_DONE);
    ASSERT_EQ(single.rows.size(), 1u);
    EXPECT_EQ(single.rows[0].bestCombination, plain.rows[2].bestCombination);
    EXPECT_EQ(single.rows[0].bestValue, plain.rows[2].bestValue);
  }
  info->params[0] = keep0;
  info->params[1] = keep1;
}

// A combination whose formula computation fails adds nothing to its sum
// (not the no-value mark), so it cannot outweigh one that was computed.
TEST_F(SysTestRun, AFailedComputationAddsNothingToTheSums) {
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, MaSystem());
  const tag_INDEXINFO keep = *info;
  info->params[0].minValue = 3, info->params[0].maxValue = 7, info->params[0].step = 2;
  info->params[1].minValue = 10, info->params[1].maxValue = 30, info->params[1].step = 10;
  systest_settings st = Settings(0, 199);
  st.search = true;
  for (int workers : {1, 8}) {
    systest_run_result ok, failed;
    ASSERT_EQ(Run(st, &ok, workers, 6), SYSTEST_DONE);
    ASSERT_EQ(ok.sums.size(), 9u);
    info->state |= ZELTAR_STATE_DISABLED;   // every computation of the formula fails
    ASSERT_EQ(Run(st, &failed, workers, 6), SYSTEST_DONE);
    info->state = keep.state;
    ASSERT_EQ(failed.sums.size(), 9u);
    for (std::int64_t s : failed.sums) EXPECT_EQ(s, 0) << workers;
    for (const systest_security_result& r : failed.rows) EXPECT_EQ(r.bestCombination, -1);
    // The computed run's sums are those of its securities' values.
    bool anyNonZero = false;
    for (std::int64_t s : ok.sums) anyNonZero |= s != 0;
    EXPECT_TRUE(anyNonZero);
  }
  *info = keep;
}

TEST_F(SysTestRun, AStopKeepsTheRowsDone) {
  systest_settings st = Settings(0, 199);
  systest_run_result out;
  screen_run_options o;
  o.workers = 2;
  int polls = 0;
  o.poll = [&](int, int) { return ++polls < 2; };
  std::string m;
  const int status = RunSystemTest(*g_CalcInterface, st, market.Scope().data(), 300, &out, o, &m);
  if (status == SYSTEST_STOPPED) {
    EXPECT_LT(out.rows.size(), 300u);
  } else {
    EXPECT_EQ(out.rows.size(), 300u);   // all done before the second poll
  }
  o.poll = [](int, int) { return false; };
  EXPECT_EQ(RunSystemTest(*g_CalcInterface, st, market.Scope().data(), 300, &out, o, &m), SYSTEST_STOPPED);
  EXPECT_TRUE(out.rows.empty());
}

TEST(SysTestCombinations, CountedWithIntegers) {
  struct Case {
    std::vector<systest_param_range> ranges;
    bool ok;
    std::int64_t count;
  };
  const std::vector<Case> cases = {
      {{{5, 5, 1}}, true, 1},
      {{{0.1f, 0.3f, 0.1f}}, true, 3},   // a float loop adding 0.1 misses 0.3
      {{{1, 10, 1}, {2, 20, 2}}, true, 100},
      {{{1, 10, 3}}, true, 4},           // 1, 4, 7, 10
      {{{1, 10, 0}}, false, 0},
      {{{1, 10, -1}}, false, 0},
      {{{10, 1, 1}}, false, 0},
      {{{0, 9999, 1}, {0, 9999, 1}, {0, 9, 1}}, false, 0},   // above 100,000,000
      {{}, false, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::int64_t c = -1;
    std::vector<int> each;
    std::string m;
    EXPECT_EQ(CountSysTestCombinations(cases[i].ranges, &c, &each, &m), cases[i].ok);
    EXPECT_EQ(c, cases[i].count);
    if (!cases[i].ok) {
      EXPECT_FALSE(m.empty());
    }
  }
  // The values: min + i x step, the last parameter the innermost.
  const std::vector<systest_param_range> r = {{1, 3, 1}, {0.1f, 0.3f, 0.1f}};
  std::vector<int> each;
  std::int64_t c = 0;
  ASSERT_TRUE(CountSysTestCombinations(r, &c, &each, nullptr));
  ASSERT_EQ(c, 9);
  float v[6] = {};
  SysTestCombinationValues(r, each, 5, v);
  EXPECT_EQ(v[0], 2.f);
  EXPECT_EQ(v[1], (float)(0.1f + 2.0 * 0.1f));
  SysTestCombinationValues(r, each, 8, v);
  EXPECT_EQ(v[0], 3.f);
}

TEST(SysTestFees, RateByMarketAndFirstCharacter) {
  struct Case {
    const char* code;
    int market;
    float rate;
  };
  for (const Case& c : std::vector<Case>{{"000001", 0, 0.0055f},
                                         {"200001", 0, 0.0055f},
                                         {"300001", 0, 0.f},
                                         {"500001", 1, 0.0025f},
                                         {"600000", 1, 0.0065f},
                                         {"900901", 1, 0.0055f},
                                         {"700001", 1, 0.f},
                                         {"600000", 0, 0.f}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SysTestFeeRate(c.code, c.market), c.rate);
  }
}

TEST(SysTestTrades, EdgeCasesOfTheMoneyModel) {
  std::vector<calc_bar_record> bars(5);
  const float closes[5] = {10, 11, 12, 9, 4000};
  for (int i = 0; i < 5; ++i) {
    bars[(std::size_t)i] = calc_bar_record{};
    bars[(std::size_t)i].close = bars[(std::size_t)i].high = bars[(std::size_t)i].low = closes[i];
    bars[(std::size_t)i].year = 2024;
  }
  std::vector<float> buy(5, 0), sell(5, 0), none(5, 0);
  const float* const l4[4] = {buy.data(), sell.data(), none.data(), none.data()};
  // A sell without a position is ignored; no buy and no sale: no values.
  sell[0] = 1;
  systest_eval e = EvaluateSystemTrades(bars.data(), 5, l4, 0.0055);
  EXPECT_FALSE(e.valued);
  EXPECT_EQ(e.trades, 0);
  // Two buys before a sale make one trade of twice the cost.
  buy[1] = buy[2] = 1;
  sell[3] = 1;
  e = EvaluateSystemTrades(bars.data(), 5, l4, 0.0);
  ASSERT_EQ(e.trades, 1);
  EXPECT_EQ(e.returns[0], ((100000.0 / 11 + 100000.0 / 12) * 9 - 200000.0) / 200000.0);
  EXPECT_EQ(e.losses, 1);
  // The only buy on the last bar: one losing trade of -2 fee / (1 + fee).
  std::fill(buy.begin(), buy.end(), 0.f);
  std::fill(sell.begin(), sell.end(), 0.f);
  buy[4] = 1;
  e = EvaluateSystemTrades(bars.data(), 5, l4, 0.0055);
  ASSERT_EQ(e.trades, 1);
  EXPECT_NEAR(e.returns[0], -2 * 0.0055 / 1.0055, 1e-12);
  EXPECT_EQ(e.losses, 1);
  // In the records a buy above 3000 buys no lot: no sale and no end record.
  std::vector<test_trade_record> recs;
  BuildSysTestTradeRecords(bars.data(), 5, l4, 0.0055, 7, &recs);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].kind, 1);
  EXPECT_EQ(recs[0].volume, 0);
  // Lots of 100 shares worth about 300,000.
  buy[4] = 0;
  buy[0] = 1;
  sell[2] = 1;
  recs.clear();
  BuildSysTestTradeRecords(bars.data(), 5, l4, 0.0, 7, &recs);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].volume, 30000);
  EXPECT_EQ(recs[1].kind, 0);
  EXPECT_FLOAT_EQ(recs[1].profit, 30000.f * 2.f);
  EXPECT_FLOAT_EQ(recs[1].ret, 20.f);
}

}  // namespace

namespace {

// The screening-formula test: the statistics of the signal days of MA金叉
// against a plain loop over the same bars.
TEST_F(SysTestRun, SignalStatisticsEqualAPlainLoop) {
  systest_settings st = Settings(10, 190, 5, 10);
  st.mode = 1;
  st.statPeriod = 7;
  st.formula = g_CalcInterface->GetIndexNo(ZELTAR_GROUP_CONDITION, Utf8ToGbk("MA金叉").c_str());
  ASSERT_GE(st.formula, 0);
  systest_run_result got;
  ASSERT_EQ(Run(st, &got, 3, 40), SYSTEST_DONE);
  int withSignals = 0;
  for (int i : {0, 5, 17, 33}) {
    SCOPED_TRACE(i);
    const std::vector<bar_record> b = Slice(i, 10, 190);
    const int n = (int)b.size();
    auto ma = [&](int k, int len) {
      double s = 0;
      for (int j = k - len + 1; j <= k; ++j) s += b[(std::size_t)j].close;
      return s / len;
    };
    double sums[4] = {};
    int days = 0, records = 0;
    for (int k = 10; k < n; ++k) {
      if (!(ma(k, 5) > ma(k, 10) && !(ma(k - 1, 5) > ma(k - 1, 10)))) continue;
      ++records;
      const int m = std::min(7, n - 1 - k);
      if (m < 1) continue;
      const double c = b[(std::size_t)k].close;
      double hi = b[(std::size_t)k + 1].high, lo = b[(std::size_t)k + 1].low, money = 0;
      long long vol = 0;
      for (int j = k + 1; j <= k + m; ++j) {
        const double h = b[(std::size_t)j].high, l = b[(std::size_t)j].low, v = (float)b[(std::size_t)j].volume;
        hi = std::max(hi, h);
        lo = std::min(lo, l);
        money += (double)b[(std::size_t)j].close * v;
        vol += (long long)v;
      }
      const double end = b[(std::size_t)(k + m)].close, w = vol >= 1 ? money / (double)vol : end;
      sums[0] += (hi - c) / c;
      sums[1] += (lo - c) / c;
      sums[2] += (w - c) / c;
      sums[3] += (end - c) / c;
      ++days;
    }
    const systest_signal_stats& g = got.rows[(std::size_t)i].signalStats;
    EXPECT_EQ(g.days, days);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(g.stats[2 * k], sums[k]);
      EXPECT_EQ(g.stats[2 * k + 1], days ? sums[k] / days : 0);
    }
    EXPECT_EQ((int)got.rows[(std::size_t)i].records.size(), records);
    if (days) ++withSignals;
  }
  EXPECT_GT(withSignals, 1);
  // A statistics period outside 2 .. 9999 is refused.
  st.statPeriod = 1;
  std::string m;
  systest_run_result out;
  EXPECT_EQ(RunSystemTest(*g_CalcInterface, st, market.Scope().data(), 3, &out, {}, &m), SYSTEST_REFUSED);
  EXPECT_EQ(m, "统计周期应在2到9999之间!");
}

}  // namespace
