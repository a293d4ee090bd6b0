// The indicator test (探索最佳指标): for one security, every ticked trading
// system is run over the security's bars with every combination of its
// parameter values; the signals are played as trades, each combination is
// scored by the chosen goal and the best score with its wins, losses and
// parameter values is kept per trading system. The combinations are cut
// into blocks handed to the screening workers (one engine copy per worker);
// the blocks' bests are merged in order, so the result equals a run on one
// thread (the earlier combination wins a tie). No window here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formula/screen_runner.h"
#include "libs/zeltar/calc_interface.h"

// The goals, in the order of the goal list.
constexpr int kIndexTestGoals = 8;
const char* IndexTestGoalName(int goal);   // "总收益最大化" ..; "" out of range

// The score of one combination: false when there was no buy bar (nothing
// changes). value is the goal's figure as a fraction (the list shows x 100).
struct index_test_score {
  bool scored = false;
  double value = 0;
  int wins = 0, losses = 0;
};
// The trades of the four signal lines over n bars scored by goal 0 .. 7.
// A buy bar has line 1 or 3 at 1, a sell bar (not a buy bar) line 2 or 4 at
// 1; the buy and the sell bars of a trade are priced at their closes
// weighted by their amounts; a trade closes at the first buy bar after a
// signal-free bar that followed a sell bar; the unfinished trade at the end
// is scored as well. A trade with no entry price (an amount of 0 or a price
// of 0) or no exit price is passed over.
index_test_score ScoreIndexTest(const calc_bar_record* bars, int n, const float* const lines[4], int goal);

struct index_test_settings {
  int stock = 14;             // the security (stock number of g_StockTable)
  int periodIndex = 5;        // position in the period list (日线)
  int goal = 0;
  bool dateRange = false;     // false: all local bars
  int fromDate = 0, toDate = 0;   // YYYYMMDD, with dateRange
  std::vector<long> systems;  // ticked trading systems (group 2 numbers), list order
};

constexpr double kIndexTestNoScore = -10000000.0;
struct index_test_row {
  long system = -1;
  bool complete = false;      // every combination evaluated (false after a stop)
  bool hasBars = false;
  int paramCount = 0;         // of the trading system (more than 6: not evaluated)
  std::int64_t combinations = 0;   // evaluations of this trading system
  double best = kIndexTestNoScore;
  int wins = 0, losses = 0;
  float params[6] = {};
  // True when the row shows a result (best above -9,999,999.9).
  bool HasScore() const { return best > -9999999.9; }
};
struct index_test_result {
  std::vector<index_test_row> rows;   // one per ticked trading system, list order
  std::int64_t total = 0;              // evaluations of the trading systems with parameters
  std::int64_t done = 0;               // evaluations done
};

enum : int { INDEXTEST_DONE = 0, INDEXTEST_STOPPED = 1, INDEXTEST_REFUSED = 2 };
// The checks before a run: the dates, the period, every parameter range
// (steps above 0, counts in whole numbers) and the total.
int CheckIndexTest(CalcInterface& library, const index_test_settings& st, std::int64_t* total, std::string* message);
// Runs the test; poll(done, total) is called on the calling thread while the
// workers compute (false stops the run: the trading systems finished keep
// their rows). workers 0: DefaultScreenWorkers().
int RunIndexTest(CalcInterface& library, const index_test_settings& st, index_test_result* out,
                 const std::function<bool(std::int64_t done, std::int64_t total)>& poll, int workers,
                 std::string* message);
// The text of a row's parameter values: each whole part with "%d," and the last comma removed.
std::string IndexTestParamText(const float* values, int count);
