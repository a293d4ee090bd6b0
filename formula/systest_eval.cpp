// The trading-system test: trades, goals, records, combinations and the run.
#include "formula/systest_eval.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "common/trading_time.h"
#include "data/stock_table.h"
#include "formula/screen_data.h"

namespace {

// One threshold serves two purposes: a close must lie above it to be traded or measured, and a
// trade's return must reach it to count as a win.
constexpr double kTiny = 0.0001;
// Stands for the value of an evaluation without trades when no earlier one had any. It lies inside
// the range SumUnits keeps, so it enters the sums in full and pushes such combinations far down.
constexpr double kNoValue = -10000000.0;

// The signals of the bars of one evaluation, kept from one to the next.
const std::uint8_t* KindsOf(const float* const lines[4], int n) {
  // The buffer belongs to the thread and is overwritten by the next call on it, so a caller must
  // be finished with the returned pointer before calling again. It never shrinks: entries from n
  // on may be left over from a longer series.
  thread_local std::vector<std::uint8_t> kinds;
  if (kinds.size() < (std::size_t)n) kinds.resize((std::size_t)n);
  SysTestSignalKinds(lines, n, kinds.data());
  return kinds.data();
}

// Splits a decimal date: 20240315 gives year 2024, month 3 and day 15. The time fields stay zero.
tag_NTime DayTime(int yyyymmdd) {
  tag_NTime t{};
  t.year = (std::int16_t)(yyyymmdd / 10000);
  t.month = (std::uint8_t)(yyyymmdd / 100 % 100);
  t.day = (std::uint8_t)(yyyymmdd % 100);
  return t;
}

// The highest high and lowest low of bars first..last, up to a bar whose close is missing.
void ScanHoldingRange(const calc_bar_record* bars, int first, int last, float* high, float* low) {
  *high = bars[first].high;
  *low = bars[first].low;
  // Bar first has already supplied the starting values, so the result is set even if the loop
  // stops at once.
  for (int i = first; i <= last; ++i) {
    if (IsZeltarMissing(bars[i].close)) break;
    const float h = bars[i].high, l = bars[i].low;   // packed records: read by value
    *high = std::max(*high, h);
    *low = std::min(*low, l);
  }
}

// Fills the time stamp, the kind and the price (the bar's close). Shares, profit and returns keep
// the record's defaults until the caller sets them. The kinds passed in this file are 1 for a buy,
// 0 for a sale, -1 for a position still held at the last bar and 3 for a signal day.
test_trade_record RecordAt(const calc_bar_record& b, int stock, int kind) {
  test_trade_record r;
  r.stock = stock;
  r.year = b.year;
  r.month = b.month;
  r.day = b.day;
  r.hour = b.hour;
  r.minute = b.minute;
  r.second = b.second;
  r.kind = (std::int16_t)kind;
  r.price = b.close;
  return r;
}

// Callers pass the period's command index and its ZeltarPeriodSlot as the two slots and write both
// before Calc. Parameters after the sixth are left as they are, whatever count says.
void WriteParamValues(tag_INDEXINFO* info, const float* values, int count, int slotA, int slotB) {
  for (int k = 0; k < count && k < 6; ++k) {
    info->params[k].value[slotA] = values[k];
    info->params[k].value[slotB] = values[k];
  }
}

}  // namespace

// The order must match the goals array filled by EvaluateSystemTradesInto, because the same index
// selects the name and the value. An index out of range gives an empty text.
const char* SysTestGoalName(int goal) {
  static const char* const names[kSysTestGoals] = {"总收益最大化",     "平均收益最大化",     "扣除最大赢利后收益最大化",
                                                   "平均赢利最大化",   "平均亏损最小化",     "单次最大赢利最大化",
                                                   "单次最大亏损最小化", "盈亏系数最大化"};
  return goal >= 0 && goal < kSysTestGoals ? names[goal] : "";
}

// Here the order follows EvaluateSysTestSignals: for each of four measures the total comes first,
// then the average.
const char* SysTestSignalGoalName(int goal) {
  static const char* const names[kSysTestSignalStats] = {
      "最高涨幅总收益最大化", "最高涨幅平均收益最大化", "最低亏损总收益最大化", "最低亏损平均收益最大化",
      "加权均价总收益最大化", "加权均价平均收益最大化", "固定周期总收益最大化", "固定周期平均收益最大化"};
  return goal >= 0 && goal < kSysTestSignalStats ? names[goal] : "";
}

systest_signal_stats EvaluateSysTestSignals(const calc_bar_record* bars, int n, const float* line, int period) {
  systest_signal_stats s;
  if (!bars || !line || n <= 0) return s;
  double sums[4] = {};
  for (int i = 0; i < n; ++i) {
    const double c = bars[i].close;
    // The negated comparison also rejects a close that is not a number, which a plain c <= kTiny
    // would let through.
    if (!IsSysTestSignal(line[i]) || !(c > kTiny)) continue;
    // The window is cut at the end of the data: with n = 10, i = 7 and period = 5 it holds 2 bars.
    // A signal on the last bar has nothing after it, so it is skipped and not counted as a day.
    const int m = std::min(period, n - 1 - i);
    if (m < 1) continue;
    double hi = bars[i + 1].high, lo = bars[i + 1].low, money = 0;
    long long volume = 0;
    for (int k = i + 1; k <= i + m; ++k) {
      const double h = bars[k].high, l = bars[k].low, v = bars[k].volume;
      hi = std::max(hi, h);
      lo = std::min(lo, l);
      money += (double)bars[k].close * v;
      volume += (long long)v;
    }
    const double end = bars[i + m].close;
    // The volume-weighted price of the window: 100 shares at 10.2 and 300 at 10.6 give 4200 / 400
    // = 10.5. Without any volume the window's last close takes its place, which avoids a division
    // by zero.
    const double weighted = volume >= 1 ? money / (double)volume : end;
    sums[0] += (hi - c) / c;
    sums[1] += (lo - c) / c;
    sums[2] += (weighted - c) / c;
    sums[3] += (end - c) / c;
    ++s.days;
  }
  for (int k = 0; k < 4; ++k) {
    // Totals go to the even places and averages per counted day to the odd ones, the order in
    // which the goal index reads them.
    s.stats[2 * k] = sums[k];
    s.stats[2 * k + 1] = s.days ? sums[k] / s.days : 0;
  }
  return s;
}

// Appends to out without clearing it. A signal on the last bar gets a record too, although
// EvaluateSysTestSignals skips it, so there can be more records than counted days.
void BuildSysTestSignalRecords(const calc_bar_record* bars, int n, const float* line,
                               std::vector<test_trade_record>* out) {
  if (!bars || !line || !out) return;
  for (int i = 0; i < n; ++i)
    if (IsSysTestSignal(line[i]) && bars[i].close > kTiny) out->push_back(RecordAt(bars[i], -1, 3));
}

// Chooses the rate by market and the first character of the code. It is a fraction charged on the
// buy and again on the sale: 0.0055 of 100000 is 550. A null code or a pair not listed gives 0, so
// such a security is tested without fees.
float SysTestFeeRate(const char* code, int market) {
  const char c = code ? code[0] : '\0';
  if (market == 0 && (c == '0' || c == '2')) return 0.0055f;
  if (market == 1 && c == '5') return 0.0025f;
  if (market == 1 && c == '6') return 0.0065f;
  if (market == 1 && c == '9') return 0.0055f;
  return 0.f;
}

void SysTestSignalKinds(const float* const lines[4], int n, std::uint8_t* kinds) {
  if (!kinds || n <= 0) return;
  std::fill(kinds, kinds + n, std::uint8_t{0});
  if (!lines) return;
  // One pass a line (each vectorises); a buy bar is no sell bar.
  for (int k = 0; k < 4; ++k) {
    const float* l = lines[k];
    if (!l) continue;
    const std::uint8_t bit = (k == 0 || k == 2) ? SYSTEST_BUY : SYSTEST_SELL;
    for (int i = 0; i < n; ++i) kinds[i] |= IsSysTestSignal(l[i]) ? bit : std::uint8_t{0};
  }
  // With both bits set the buy wins and the sell bit is dropped. The evaluators rely on this,
  // since they compare the byte with SYSTEST_BUY for equality and treat any other non-zero value
  // as a sale.
  for (int i = 0; i < n; ++i) kinds[i] = (kinds[i] & SYSTEST_BUY) ? std::uint8_t{SYSTEST_BUY} : kinds[i];
}

systest_eval EvaluateSystemTrades(const calc_bar_record* bars, int n, const float* const lines[4], double fee) {
  systest_eval e;
  if (!bars || n <= 0 || !lines) return e;
  EvaluateSystemTradesInto(bars, n, KindsOf(lines, n), fee, &e);
  return e;
}

// Each buy signal puts another 100000 plus fee into the position, and a sell signal closes all of
// it. With a fee of 0.0055, a buy at 10 costs 100550 for 10000 shares; a sale at 11 brings 109395,
// a return of about 0.088, and the fees come to 550 + 605 = 1155.
void EvaluateSystemTradesInto(const calc_bar_record* bars, int n, const std::uint8_t* kinds, double fee,
                              systest_eval* out) {
  systest_eval& e = *out;
  // A search passes the same object for each combination, so every figure is reset here before the
  // early return. Clearing the lists keeps their memory for the next evaluation.
  e.valued = false;
  e.trades = e.wins = e.losses = 0;
  std::fill(std::begin(e.goals), std::end(e.goals), 0.0);
  e.winRate = e.drawdown = e.fees = 0;
  e.entries.clear();
  e.exits.clear();
  e.returns.clear();
  if (!bars || n <= 0 || !kinds) return;
  double cost = 0, shares = 0;
  // Divides by cost, so it may be called only with a position open; both callers check cost > 1
  // first. Setting cost and shares back to 0 is what marks the position as closed.
  auto close = [&](int i) {
    const double r = (shares * bars[i].close * (1.0 - fee) - cost) / cost;
    e.fees += shares * bars[i].close * fee;
    e.returns.push_back(r);
    e.exits.push_back(i);
    cost = 0;
    shares = 0;
  };
  for (int i = 0; i < n; ++i) {
    const std::uint8_t kind = kinds[i];
    if (!kind) continue;
    const double c = bars[i].close;
    if (kind == SYSTEST_BUY) {
      if (c > kTiny) {
        cost += (1.0 + fee) * 100000.0;
        shares += 100000.0 / c;
        e.fees += 100000.0 * fee;
        e.entries.push_back(i);
        e.valued = true;
      }
    } else if (cost > 1 && c > kTiny) {
      // Reached only with an open position, so a sell signal before the first buy, or a second one
      // in a row, has no effect.
      close(i);
      e.valued = true;
    }
  }
  // A position still open at the end is sold at the last close and counts as a trade. Bought on
  // that same bar with a fee of 0.0055, it returns about -0.011, the two fees alone.
  if (cost > 1 && bars[n - 1].close > kTiny) close(n - 1);
  // Without a usable buy the goals stay 0 and valued stays false. RunSystemTest tells such a
  // combination by that flag, not by its zeros.
  if (!e.valued) return;
  double sum = 0, winSum = 0, lossSum = 0, maxWin = 0, minLoss = 0, peak = 0;
  for (double r : e.returns) {
    sum += r;
    peak = std::max(peak, sum);
    // The largest fall of the running total below its highest point so far, which starts at 0.
    // Returns of 0.10, -0.04 and -0.03 give totals of 0.10, 0.06 and 0.03, so the drawdown is
    // 0.07.
    e.drawdown = std::max(e.drawdown, peak - sum);
    // Anything below kTiny, a return of exactly 0 included, counts as a loss.
    if (r >= kTiny) {
      ++e.wins;
      winSum += r;
      maxWin = std::max(maxWin, r);
    } else {
      ++e.losses;
      lossSum += r;
      minLoss = std::min(minLoss, r);
    }
  }
  e.trades = (int)e.returns.size();
  const double t = e.trades;
  // For returns of 0.10, -0.04 and -0.03 the goals are: total 0.03, average 0.01, total without
  // the best trade -0.07, wins per trade 0.033, losses per trade -0.023, best 0.10, worst -0.04.
  // Wins are averaged over all trades, not over the winning ones.
  e.goals[0] = sum;
  // There can be no trades even though valued is true: a position was bought, no sale followed,
  // and the last close was not usable. The averages are then 0.
  e.goals[1] = e.trades ? sum / t : 0;
  e.goals[2] = sum - (e.wins ? maxWin : 0);
  e.goals[3] = e.trades ? winSum / t : 0;
  // The average loss over all trades: 0 or below (a better system loses less).
  e.goals[4] = e.trades ? lossSum / t : 0;
  if (e.goals[4] > kTiny) e.goals[4] = 0;
  e.goals[5] = e.wins ? maxWin : 0;
  e.goals[6] = minLoss > kTiny ? 0 : minLoss;
  const double w = std::fabs(winSum), l = std::fabs(lossSum);
  // Runs from -1 (only losses) to 1 (only wins); wins of 0.10 against losses of 0.07 give 0.03 /
  // 0.17, about 0.18. Two sums near zero give 0 instead of a division by almost nothing.
  e.goals[7] = w + l < kTiny ? 0 : (w - l) / (w + l);
  e.winRate = e.trades ? e.wins / t : 0;
}

// The change from the first close to the last as a fraction, 0.1 for 10 to 11. A first close of
// zero or one that is not a number gives 0.
double SysTestPeriodRise(const calc_bar_record* bars, int n) {
  if (!bars || n <= 0 || !(std::fabs(bars[0].close) > 0)) return 0;
  return ((double)bars[n - 1].close - bars[0].close) / bars[0].close;
}

void BuildSysTestTradeRecords(const calc_bar_record* bars, int n, const float* const lines[4], double fee, int stock,
                              std::vector<test_trade_record>* out) {
  if (!bars || n <= 0 || !lines || !out) return;
  BuildSysTestTradeRecordsOf(bars, n, KindsOf(lines, n), fee, stock, out);
}

// Walks the signals as EvaluateSystemTradesInto does, but with 300000 for each buy, whole lots of
// 100 shares and returns in percent, so its figures can differ slightly from the evaluation's. It
// appends to out, one record for each buy and one for each sale.
void BuildSysTestTradeRecordsOf(const calc_bar_record* bars, int n, const std::uint8_t* kinds, double fee, int stock,
                                std::vector<test_trade_record>* out) {
  if (!bars || n <= 0 || !kinds || !out) return;
  auto inBounds = [](double c) { return c > kTiny && c < 10000000.0; };
  long long held = 0;
  double cost = 0;
  int lastBuy = 0;
  auto sale = [&](int i, int kind) {
    test_trade_record r = RecordAt(bars[i], stock, kind);
    r.volume = (std::int32_t)held;
    const double value = bars[i].close * (1.0 - fee) * (double)held;
    r.profit = (float)(value - cost);
    // After the fee on the sale, against a cost that includes the fees of the buys. Without fees,
    // 30000 shares bought at 10 and sold at 11 give a profit of 30000 and a return of 10.
    r.ret = (float)((value - cost) * 100.0 / cost);
    float hi = 0, lo = 0;
    // The range starts at the latest buy, while cost and held cover every buy since the last sale.
    // Best and worst are what selling the whole position at that high or low would have returned.
    ScanHoldingRange(bars, lastBuy, i, &hi, &lo);
    r.best = (float)((hi * (1.0 - fee) * (double)held - cost) * 100.0 / cost);
    r.worst = (float)((lo * (1.0 - fee) * (double)held - cost) * 100.0 / cost);
    out->push_back(r);
    held = 0;
    cost = 0;
  };
  for (int i = 0; i < n; ++i) {
    const std::uint8_t kind = kinds[i];
    if (!kind) continue;
    const double c = bars[i].close;
    if (kind == SYSTEST_BUY) {
      if (!inBounds(c)) continue;
      // The cast drops the fraction first, so the integer division can round down to a full lot:
      // at 7, 300000 / 7 is 42857, which becomes 42800 shares.
      const long long shares = (long long)(300000.0 / c) / 100 * 100;
      held += shares;
      cost += (double)shares * c * (1.0 + fee);
      lastBuy = i;
      test_trade_record r = RecordAt(bars[i], stock, 1);
      r.volume = (std::int32_t)shares;
      out->push_back(r);
    } else if (cost > 1 && inBounds(c)) {
      sale(i, 0);
    }
  }
  // Kind -1 marks a position that is still held: it is valued at the last close, with no sell
  // signal behind it.
  if (cost > 1 && inBounds(bars[n - 1].close)) sale(n - 1, -1);
}

// Multiplies the number of values of each range: 5 to 10 by 1 has 6 and 1 to 3 by 0.5 has 5,
// together 30. On refusal count is set to 0, while perParam is not touched.
bool CountSysTestCombinations(const std::vector<systest_param_range>& ranges, std::int64_t* count,
                              std::vector<int>* perParam, std::string* message) {
  auto refuse = [&](const char* text) {
    if (message) *message = text;
    if (count) *count = 0;
    return false;
  };
  if (ranges.empty() || ranges.size() > 6) return refuse("该专家系统没有参数，不能探索最佳参数!");
  std::int64_t c = 1;
  std::vector<int> each;
  for (const systest_param_range& r : ranges) {
    if (!(r.step > 0) || !std::isfinite(r.step) || !std::isfinite(r.minValue) || !std::isfinite(r.maxValue))
      return refuse("参数的步长必须大于0,不能进行测试!");
    if (r.maxValue < r.minValue) return refuse("参数的最大值小于最小值,不能进行测试!");
    // A tiny allowance so that (max - min) / step landing just under a whole number still counts the maximum.
    const double steps = std::floor(((double)r.maxValue - r.minValue) / r.step + 1e-6);
    // Each range is checked alone while steps is still a double, so a huge quotient is refused
    // before it is converted to int.
    if (steps + 1 > (double)kSysTestMaxCombinations) return refuse("参数值相差太远,迭代次数太多,不能进行测试!");
    const int k = (int)steps + 1;
    c *= k;
    if (c > kSysTestMaxCombinations) return refuse("参数值相差太远,迭代次数太多,不能进行测试!");
    each.push_back(k);
  }
  if (count) *count = c;
  if (perParam) *perParam = std::move(each);
  return true;
}

// Reads e as a number whose digits are the parameter positions, the last parameter changing
// fastest. With 6 values from 5 by 1 and 5 values from 1 by 0.5, e = 7 gives positions 1 and 2, so
// the values are 6 and 2.
void SysTestCombinationValues(const std::vector<systest_param_range>& ranges, const std::vector<int>& perParam,
                              std::int64_t e, float* values) {
  const int k = (int)std::min(ranges.size(), perParam.size());
  for (int p = k - 1; p >= 0; --p) {
    const int n = std::max(perParam[(std::size_t)p], 1);
    const int i = (int)(e % n);
    e /= n;
    // Computed from the minimum each time rather than by repeated adding, so rounding errors do
    // not pile up along the range.
    values[p] = (float)((double)ranges[(std::size_t)p].minValue + (double)i * ranges[(std::size_t)p].step);
  }
}

namespace {

std::vector<systest_param_range> RangesOf(const tag_INDEXINFO* info) {
  std::vector<systest_param_range> v;
  const int k = std::min<int>(info->paramCount, 16);
  for (int p = 0; p < k; ++p) v.push_back({info->params[p].minValue, info->params[p].maxValue, info->params[p].step});
  return v;
}

// A goal value as the fixed-point number the sums add (values beyond the
// range a sum of 6000 securities can hold are cut; no number adds nothing).
std::int64_t SumUnits(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -5.0e7, 5.0e7);
  return (std::int64_t)std::llround(v * kSysTestSumScale);
}

// What a block of a security's combinations left for the merge: the
// evaluations without trades before its first one with trades take the value
// of the blocks before it, known once all blocks are done.
struct search_block_tail {
  std::vector<std::pair<std::int64_t, std::int64_t>> pending;   // [first, end) runs of such combinations
  bool valued = false;                                          // an evaluation with a value in the block
  double last = 0;                                              // the value of its last one
};

}  // namespace

// The first failed check decides the message, so the order matters: the formula has to be found
// before its parameters are looked at. The number of combinations is 1 unless a search passes its
// range checks.
int CheckSystemTest(CalcInterface& library, const systest_settings& st, int count, std::int64_t* combinations,
                    std::string* message) {
  auto refuse = [&](const char* text) {
    if (message) *message = text;
    return SYSTEST_REFUSED;
  };
  if (combinations) *combinations = 1;
  if (st.fromDate > st.toDate) return refuse("起始日期应在终至日期之前!");
  const tag_INDEXINFO* info = library.GetIndexInfo(st.mode == 1 ? ZELTAR_GROUP_CONDITION : ZELTAR_GROUP_SYSTEM, st.formula);
  if (!info) return refuse(st.mode == 1 ? "请选择条件选股公式!" : "请选择交易系统!");
  if (st.mode == 1 && (st.statPeriod < 2 || st.statPeriod > 9999)) return refuse("统计周期应在2到9999之间!");
  if (st.search && info->paramCount == 0) return refuse("该专家系统没有参数，不能探索最佳参数!");
  if (count <= 0) return refuse("请加入测试股票！");
  if (st.periodIndex == 0 || st.periodIndex == 8 || st.periodIndex < 0 || st.periodIndex > 11)
    return refuse("暂不支持此周期,请选择其它周期!");
  if (st.search) {
    // Tested here because CountSysTestCombinations answers more than six ranges with the same text
    // it uses for none.
    if (info->paramCount > 6) return refuse("参数多于6个的交易系统不能探索最佳参数!");
    std::int64_t c = 0;
    std::string why;
    if (!CountSysTestCombinations(RangesOf(info), &c, nullptr, &why)) return refuse(why.c_str());
    if (combinations) *combinations = c;
  }
  return SYSTEST_DONE;
}

// Blank parts are skipped and take up no place: "5,,12" gives 5 and 12. The numbers are read as
// integers, so "3.7" becomes 3, and text after the sixth value is ignored. Places that are not
// filled keep what the caller had in them.
bool ParseSysTestParams(const std::string& text, float values[6], int* count) {
  int k = 0;
  std::size_t at = 0;
  while (at <= text.size() && k < 6) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(at, comma - at);
    if (part.find_first_not_of(" \t") == std::string::npos) {
      if (comma >= text.size()) break;
    } else {
      values[k++] = (float)std::atoi(part.c_str());
    }
    at = comma + 1;
  }
  if (count) *count = k;
  return k > 0;
}

// Returns 1 once the formula has been computed, even if that gave no trades, and 0 otherwise. The
// list is emptied first, so a failure does not leave the previous security's trades in it.
int ComputeSysTestDetail(CalcInterface& library, const systest_settings& st, int stock, const float* params,
                         int paramCount, std::vector<test_trade_record>* out) {
  if (!out) return 0;
  out->clear();
  const int group = st.mode == 1 ? ZELTAR_GROUP_CONDITION : ZELTAR_GROUP_SYSTEM;
  if (!library.GetIndexInfo(group, st.formula) || stock < 0 || stock > 0x7FFF) return 0;
  // The security's data as the run reads it, on an engine of its own: the
  // library's parameter values stay as they are.
  const std::int16_t one = (std::int16_t)stock;
  CScreenSnapshot snap;
  snap.Take(&one, 1);
  const screen_security* ss = snap.Find(one);
  if (!ss) return 0;
  CScreenContext ctx(library, false);
  // The thread now refers to the local snapshot, so every path from here must reach the reset at
  // the end. That is why failures below fall through with done at 0 instead of returning.
  SetThreadScreenSnapshot(&snap);
  int done = 0;
  CalcInterface* eng = ctx.Engine();
  tag_INDEXINFO* own = eng ? eng->GetIndexInfo(group, st.formula) : nullptr;
  const int code = PeriodFromCommandIndex(st.periodIndex);
  const int n = own ? (int)eng->InputDataInfo(ss->sec.code, ss->sec.market, (short)code, DayTime(st.fromDate),
                                              DayTime(st.toDate), 1, 0)
                    : 0;
  const calc_bar_record* bars = own ? eng->GetData() : nullptr;
  if (n > 0 && bars) {
    WriteParamValues(own, params, std::clamp(paramCount, 0, std::min<int>(own->paramCount, 6)), st.periodIndex,
                     ZeltarPeriodSlot(code));
    float** lines = ctx.Lines(st.mode == 1 ? 1 : 4, n);
    if (eng->Calc(group, st.formula, lines) == 0) {
      if (st.mode == 1) {
        BuildSysTestSignalRecords(bars, n, lines[0], out);
      } else {
        const double fee = st.fees ? SysTestFeeRate(ss->sec.code, ss->sec.market) : 0.0;
        const float* const l4[4] = {lines[0], lines[1], lines[2], lines[3]};
        BuildSysTestTradeRecordsOf(bars, n, KindsOf(l4, n), fee, stock, out);
      }
      done = 1;
    }
  }
  SetThreadScreenSnapshot(nullptr);
  return done;
}

// Runs the checks, spreads the securities (in a search also blocks of combinations) over the
// workers, then merges on the calling thread. The old results are cleared before the checks, so a
// refused run leaves no rows, no sums and best at -1.
int RunSystemTest(CalcInterface& library, const systest_settings& st, const std::int16_t* stocks, int count,
                  systest_run_result* out, const screen_run_options& options, std::string* message) {
  out->rows.clear();
  out->sums.clear();
  out->best = -1;
  if (!stocks) count = 0;
  count = std::clamp(count, 0, 6000);
  std::int64_t combinations = 1;
  const int checked = CheckSystemTest(library, st, count, &combinations, message);
  if (checked != SYSTEST_DONE) return checked;
  const int group = st.mode == 1 ? ZELTAR_GROUP_CONDITION : ZELTAR_GROUP_SYSTEM;
  const tag_INDEXINFO* info = library.GetIndexInfo(group, st.formula);
  const std::vector<systest_param_range> ranges = RangesOf(info);
  std::vector<int> perParam;
  if (st.search) CountSysTestCombinations(ranges, nullptr, &perParam, nullptr);
  const int paramCount = std::min<int>(info->paramCount, 6);
  out->paramCount = paramCount;
  // The combination sums, shared by the workers: each evaluation adds its
  // fixed-point value at once (integer sums are the same in any order, so
  // the result does not depend on the workers), and the memory is one
  // number per combination whatever the number of securities.
  std::vector<std::int64_t>& sums = out->sums;
  // A search over fewer securities than the workers can share cuts each
  // security's combinations into blocks of their own (the bars are read for
  // each block); the blocks' bests are merged in order.
  const int workers = std::max(options.workers > 0 ? options.workers : DefaultScreenWorkers(), 1);
  std::int64_t blocks = 1;
  // Aims at about four work items per worker, with at least 16 combinations to a block. For 3
  // securities, 8 workers and 1000 combinations that is (32 + 2) / 3 = 11 blocks of 91, the last
  // one holding 90.
  if (st.search && count > 0 && count < workers * 4)
    blocks = std::clamp<std::int64_t>((workers * 4 + count - 1) / count, 1, std::max<std::int64_t>(combinations / 16, 1));
  const std::int64_t blockLength = (combinations + blocks - 1) / blocks;
  // Rounding the length up can leave fewer blocks than asked for, so they are counted again to
  // avoid empty ones: 1000 combinations in 62 blocks give a length of 17, and 59 blocks suffice.
  blocks = (combinations + blockLength - 1) / blockLength;
  std::vector<systest_security_result> blockBest;
  std::vector<search_block_tail> tails;
  // All shared storage gets its size before the workers start. They hold references into these
  // vectors, which must not be resized while they run.
  try {
    out->rows.resize((std::size_t)count);
    if (st.search) {
      sums.assign((std::size_t)combinations, 0);
      if (blocks > 1) {
        blockBest.resize((std::size_t)(count * blocks));
        tails.resize((std::size_t)(count * blocks));
      }
    }
  } catch (const std::bad_alloc&) {
    out->rows.clear();
    sums.clear();
    if (message) *message = "内存不足,不能进行测试!";
    return SYSTEST_REFUSED;
  }
  CScreenSnapshot snap;
  snap.Take(stocks, count);
  const int code = PeriodFromCommandIndex(st.periodIndex);
  const int slot = ZeltarPeriodSlot(code);
  const tag_NTime from = DayTime(st.fromDate), to = DayTime(st.toDate);
  // One item is one block of one security: with 11 blocks, item 25 is block 3 of the security at
  // position 2. Each item writes to a row and tail of its own, so only the sums need atomic
  // access.
  auto work = [&](CScreenContext& ctx, int item) {
    const int pos = (int)(item / blocks);
    const std::int64_t block = item % blocks;
    systest_security_result& row = blocks > 1 ? blockBest[(std::size_t)item] : out->rows[(std::size_t)pos];
    row.stock = stocks[pos];
    const screen_security* ss = snap.Find(stocks[pos]);
    // The row then keeps its stock number with hasBars false, which is how a security without data
    // shows in the result.
    if (!ss) return;
    CalcInterface* eng = ctx.Engine();
    tag_INDEXINFO* own = eng->GetIndexInfo(group, st.formula);
    if (!own) return;
    const int n = (int)eng->InputDataInfo(ss->sec.code, ss->sec.market, (short)code, from, to, 1, 0);
    const calc_bar_record* bars = eng->GetData();
    if (n <= 0 || !bars) return;
    row.hasBars = true;
    row.rise = SysTestPeriodRise(bars, n);
    const double fee = st.fees ? SysTestFeeRate(ss->sec.code, ss->sec.market) : 0.0;
    if (st.mode == 1 && !st.search) {
      WriteParamValues(own, st.params, paramCount, st.periodIndex, slot);
      float** lines = ctx.Lines(1, n);
      if (eng->Calc(group, st.formula, lines) != 0) return;
      row.signalStats = EvaluateSysTestSignals(bars, n, lines[0], st.statPeriod);
      BuildSysTestSignalRecords(bars, n, lines[0], &row.records);
      return;
    }
    if (!st.search) {
      WriteParamValues(own, st.params, paramCount, st.periodIndex, slot);
      float** lines = ctx.Lines(4, n);
      if (eng->Calc(ZELTAR_GROUP_SYSTEM, st.formula, lines) != 0) return;
      const float* const l4[4] = {lines[0], lines[1], lines[2], lines[3]};
      // Both calls below use the same signals, and nothing between them may call KindsOf, which
      // would overwrite the buffer.
      const std::uint8_t* kinds = KindsOf(l4, n);
      EvaluateSystemTradesInto(bars, n, kinds, fee, &row.eval);
      BuildSysTestTradeRecordsOf(bars, n, kinds, fee, stocks[pos], &row.records);
      return;
    }
    // An evaluation whose formula computation failed adds nothing; one
    // without trades adds the value of the evaluation before it (-10,000,000
    // before the first). Only the first block knows that value from its start.
    double current = kNoValue;
    bool known = block == 0;
    search_block_tail* tail = blocks > 1 ? &tails[(std::size_t)item] : nullptr;
    auto add = [&](std::int64_t e, double value) {
      // Relaxed order is enough because the sums are not read until RunScreenWorkers has returned;
      // only the addition itself must be indivisible.
      std::atomic_ref<std::int64_t>(sums[(std::size_t)e]).fetch_add(SumUnits(value), std::memory_order_relaxed);
    };
    auto valued = [&](std::int64_t e, double value) {
      current = value;
      known = true;
      add(e, value);
      if (tail) {
        tail->valued = true;
        tail->last = value;
      }
    };
    auto noTrade = [&](std::int64_t e) {
      if (known) {
        add(e, current);
        return;
      }
      // Neighbouring combinations are joined into one run: 100, 101 and 102 become the pair (100,
      // 103). A failed computation in between starts a new run, so it still adds nothing.
      if (!tail->pending.empty() && tail->pending.back().second == e) ++tail->pending.back().second;
      else tail->pending.emplace_back(e, e + 1);
    };
    float v[6] = {};
    systest_eval ev;   // one evaluation's figures, its lists' room kept for the next
    const std::int64_t first = block * blockLength, last = std::min(combinations, first + blockLength);
    for (std::int64_t e = first; e < last; ++e) {
      SysTestCombinationValues(ranges, perParam, e, v);
      WriteParamValues(own, v, paramCount, st.periodIndex, slot);
      if (st.mode == 1) {
        float** lines = ctx.Lines(1, n);
        if (eng->Calc(group, st.formula, lines) != 0) continue;
        systest_signal_stats sg = EvaluateSysTestSignals(bars, n, lines[0], st.statPeriod);
        valued(e, sg.stats[std::clamp(st.goal, 0, kSysTestSignalStats - 1)]);
        // In this mode a combination without signal days still adds its value of 0 to the sums,
        // but it cannot become the security's best. The strict comparison keeps the earliest of
        // equal combinations.
        if (sg.days > 0 && current > row.bestValue) {
          row.bestValue = current;
          row.bestCombination = e;
          std::copy(v, v + 6, row.bestParams);
          row.signalStats = sg;
        }
        continue;
      }
      float** lines = ctx.Lines(4, n);
      if (eng->Calc(ZELTAR_GROUP_SYSTEM, st.formula, lines) != 0) continue;
      const float* const l4[4] = {lines[0], lines[1], lines[2], lines[3]};
      EvaluateSystemTradesInto(bars, n, KindsOf(l4, n), fee, &ev);
      if (!ev.valued) {
        noTrade(e);
        continue;
      }
      valued(e, ev.goals[std::clamp(st.goal, 0, kSysTestGoals - 1)]);
      if (current > row.bestValue) {
        row.bestValue = current;
        row.bestCombination = e;
        std::copy(v, v + 6, row.bestParams);
        // Copied, not moved, because ev and the memory of its lists are used again for the next
        // combination.
        row.eval = ev;
      }
    }
  };
  screen_run_options noPatterns = options;
  noPatterns.patterns = false;
  noPatterns.workers = workers;
  if (options.poll && blocks > 1)   // the caller counts securities
    noPatterns.poll = [&](int doneItems, int) { return options.poll((int)(doneItems / blocks), count); };
  const int doneItems = RunScreenWorkers(library, snap, (int)(count * blocks), work, noPatterns);
  // Rounded down, so a security with some blocks unfinished does not count as done.
  const int done = (int)(doneItems / blocks);
  if (st.search && blocks > 1) {
    // Each security's best: the first block's best that no later block beats.
    for (int pos = 0; pos < done; ++pos) {
      systest_security_result& row = out->rows[(std::size_t)pos];
      row.stock = stocks[pos];
      for (std::int64_t b = 0; b < blocks; ++b) {
        systest_security_result& part = blockBest[(std::size_t)(pos * blocks + b)];
        if (part.hasBars && !row.hasBars) {
          row.hasBars = true;
          row.rise = part.rise;
        }
        if (part.bestCombination >= 0 && part.bestValue > row.bestValue) {
          row.bestValue = part.bestValue;
          row.bestCombination = part.bestCombination;
          std::copy(part.bestParams, part.bestParams + 6, row.bestParams);
          row.eval = std::move(part.eval);
          row.signalStats = part.signalStats;
        }
      }
    }
  }
  if (st.search) {
    // The blocks' evaluations without trades at their starts take the last
    // value of the blocks before them.
    for (int pos = 0; pos < done && blocks > 1; ++pos) {
      // If block 0 ends on 0.12 and block 1 has no trades at all, all of block 1 takes 0.12 and so
      // does the start of block 2. This gives the same sums as one uncut pass over the
      // combinations.
      double carry = kNoValue;
      for (std::int64_t b = 0; b < blocks; ++b) {
        const search_block_tail& tail = tails[(std::size_t)(pos * blocks + b)];
        const std::int64_t units = SumUnits(carry);
        for (const auto& run : tail.pending)
          for (std::int64_t e = run.first; e < run.second; ++e) sums[(std::size_t)e] += units;
        if (tail.valued) carry = tail.last;
      }
    }
    if (done > 0) {
      // Picks the combination with the highest sum over the securities, which need not be the best
      // one of any single security. On a tie the lowest number wins.
      std::int64_t best = 0;
      for (std::int64_t e = 1; e < combinations; ++e)
        if (out->sums[(std::size_t)e] > out->sums[(std::size_t)best]) best = e;
      out->best = best;
      SysTestCombinationValues(ranges, perParam, best, out->bestParams);
    }
  }
  if (done < count) {
    // Rows of unfinished securities are cut off, so the number of rows tells how far a stopped run
    // got.
    out->rows.resize((std::size_t)done);
    return SYSTEST_STOPPED;
  }
  return SYSTEST_DONE;
}
