// The trading-system test: the trades a trading system's four signal lines
// make over one security's bars, their returns and the eight goal figures,
// the trade records of the detail list, the parameter combinations of the
// best-parameter search, and the run over a list of securities on worker
// threads (one engine copy per worker, results kept by list position, so the
// merge in list order equals a single-threaded run). No window here.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/screen_runner.h"
#include "libs/zeltar/calc_interface.h"

// One trade or signal day of the detail list and the performance chart.
struct test_trade_record {
  std::int32_t stock = 0;   // stock number; -1 for a signal day of a screening formula
  std::int16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int16_t kind = 0;    // 1 buy, 0 sale, -1 position valued at the range's end, 3 signal day
  float price = 0;          // close of the bar
  std::int32_t volume = 0;  // shares bought, or shares held when sold
  float profit = 0;         // value after fee - cost
  float ret = 0;            // profit x 100 / cost (percent)
  float best = 0;           // return (percent) had the shares been sold at the highest high since the last buy
  float worst = 0;          // ... at the lowest low since the last buy
};

// The eight goals of the trading-system test, in the order of the goal list.
constexpr int kSysTestGoals = 8;
const char* SysTestGoalName(int goal);   // "总收益最大化" ..; "" out of range

// The fee rate of one side of a trade (buying and selling alike).
float SysTestFeeRate(const char* code, int market);
// A signal line counts as 1 at a bar when it differs from 1 by less than 0.0001.
inline bool IsSysTestSignal(float v) { return std::fabs(v - 1.0f) < 0.0001f; }
// The signal of every bar of a trading system's four lines (null lines give
// none): SYSTEST_BUY when line 1 or 3 is at 1, else SYSTEST_SELL when line
// 2 or 4 is, else 0. kinds has room for n.
enum : std::uint8_t { SYSTEST_BUY = 1, SYSTEST_SELL = 2 };
void SysTestSignalKinds(const float* const lines[4], int n, std::uint8_t* kinds);

// One evaluation of a trading system over n bars (mode 2 money model: every
// buy signal buys 100,000 worth, a sell signal sells all).
struct systest_eval {
  bool valued = false;   // at least one purchase or sale happened
  int trades = 0, wins = 0, losses = 0;
  double goals[kSysTestGoals] = {};   // fractions (the lists show x 100)
  double winRate = 0;                 // wins / trades
  double drawdown = 0;                // largest fall of the running sum of trade returns from its peak (>= 0)
  double fees = 0;                    // money paid in fees per 100,000 bought
  std::vector<int> entries, exits;    // bar of every purchase; bar of every closing (the last bar for the end)
  std::vector<double> returns;        // return of every trade
};
systest_eval EvaluateSystemTrades(const calc_bar_record* bars, int n, const float* const lines[4], double fee);
// The same from the bars' signals (SysTestSignalKinds) into e, whose lists keep their room.
void EvaluateSystemTradesInto(const calc_bar_record* bars, int n, const std::uint8_t* kinds, double fee,
                              systest_eval* e);
// (last close - first close) / first close; 0 without bars or a first close of 0.
double SysTestPeriodRise(const calc_bar_record* bars, int n);
// The trade records of the detail list (lots of 100 shares worth about 300,000).
void BuildSysTestTradeRecords(const calc_bar_record* bars, int n, const float* const lines[4], double fee, int stock,
                              std::vector<test_trade_record>* out);
void BuildSysTestTradeRecordsOf(const calc_bar_record* bars, int n, const std::uint8_t* kinds, double fee, int stock,
                                std::vector<test_trade_record>* out);

// The eight statistics of a screening formula over its signal days (the
// first line at 1): per signal day the returns to the highest high, to the
// lowest low, to the volume-weighted price and to the close of the
// statistics period after it; totals and averages, in this order. A signal
// on the last bar has no bar after it and is not counted.
constexpr int kSysTestSignalStats = 8;
const char* SysTestSignalGoalName(int goal);   // "最高涨幅总收益最大化" ..; "" out of range
struct systest_signal_stats {
  int days = 0;   // signal days counted
  double stats[kSysTestSignalStats] = {};
};
systest_signal_stats EvaluateSysTestSignals(const calc_bar_record* bars, int n, const float* line, int period);
// The signal-day records (kind 3, stock -1) of a screening formula.
void BuildSysTestSignalRecords(const calc_bar_record* bars, int n, const float* line,
                               std::vector<test_trade_record>* out);

// The parameters of a formula as ranges for the search.
struct systest_param_range {
  float minValue = 0, maxValue = 0, step = 1;
};
// The combinations are counted with integers: parameter k takes the values
// min + i x step for i = 0 .. count_k - 1 with count_k = floor((max - min) /
// step) + 1. A step <= 0 (or not a number), max below min or more than
// limit combinations are refused with the message. 1 parameter .. 6.
constexpr std::int64_t kSysTestMaxCombinations = 100000000;
bool CountSysTestCombinations(const std::vector<systest_param_range>& ranges, std::int64_t* count,
                              std::vector<int>* perParam, std::string* message);
// The values of combination e (parameter 1 the outermost, the last the innermost).
void SysTestCombinationValues(const std::vector<systest_param_range>& ranges, const std::vector<int>& perParam,
                              std::int64_t e, float* values);

// A run over a list of securities.
struct systest_settings {
  int mode = 2;              // 2 trading system (group 2), 1 screening formula (group 1)
  int statPeriod = 20;       // mode 1: bars after a signal day, 2 .. 9999
  long formula = -1;         // number in the mode's group
  int periodIndex = 5;       // position in the period list (日线)
  int fromDate = 0, toDate = 0;   // YYYYMMDD, both included
  bool fees = true;
  bool search = false;       // false: return test with params; true: best-parameter search
  int goal = 0;              // goal of the search
  float params[6] = {};      // values of the return test
};
struct systest_security_result {
  int stock = -1;
  bool hasBars = false;
  double rise = 0;
  systest_eval eval;                      // return test; under the search: the best combination's
  systest_signal_stats signalStats;          // mode 1, likewise
  std::vector<test_trade_record> records; // return test
  double bestValue = -10000000.0;         // search: the best goal value
  std::int64_t bestCombination = -1;
  float bestParams[6] = {};
};
// The combination sums are fixed-point numbers: kSysTestSumScale units a 1.
constexpr double kSysTestSumScale = 16777216.0;
inline double SysTestSumValue(std::int64_t units) { return (double)units / kSysTestSumScale; }
struct systest_run_result {
  // search: one per combination, the fixed-point sum of every security's
  // value of it (exact, so any number of workers gives the same); after a
  // stop also what the workers had added for the securities not yet done
  std::vector<std::int64_t> sums;
  std::vector<systest_security_result> rows;   // list order
  std::int64_t best = -1;                      // search: combination with the largest sum (first on ties)
  float bestParams[6] = {};
  int paramCount = 0;
};
enum : int { SYSTEST_DONE = 0, SYSTEST_STOPPED = 1, SYSTEST_REFUSED = 2 };
// The checks of a run before anything is computed: SYSTEST_DONE or
// SYSTEST_REFUSED with the user's message.
int CheckSystemTest(CalcInterface& library, const systest_settings& st, int count, std::int64_t* combinations,
                    std::string* message);
// The detail list of one security (a stock number of g_StockTable)
// computed again with the given parameter values and the settings' days,
// period and fees: mode 2 its trade records, mode 1 its signal days. On an
// engine copy of its own (the library's parameter values stay as they are);
// the thread that owns library. 1 when computed (out may stay empty: no
// trade), 0 when there is no formula, no security, no bar or the
// computation failed.
int ComputeSysTestDetail(CalcInterface& library, const systest_settings& st, int stock, const float* params,
                         int paramCount, std::vector<test_trade_record>* out);
// The parameter values of a row of the search ("5,10,20"): the numbers
// split at ",", at most six; false for an empty text.
bool ParseSysTestParams(const std::string& text, float values[6], int* count);
// Runs the test over stocks (stock numbers of g_StockTable); the stop of
// options.poll gives SYSTEST_STOPPED with the rows done so far.
int RunSystemTest(CalcInterface& library, const systest_settings& st, const std::int16_t* stocks, int count,
                  systest_run_result* out, const screen_run_options& options, std::string* message);
