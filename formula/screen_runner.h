// Screening over many securities on worker threads. Each worker has its own
// engine context: two formula engines copied from the terminal's engine (one
// for the formula conditions, one for the price contexts of the candlestick
// patterns, so that a pattern never replaces the bars the formulas of the
// same security compute on), reading the run's copy of the market
// (CScreenSnapshot). The caller's thread only waits, polling its callback,
// so a dialog stays responsive and may cancel; results are kept by list
// position so that merging them in list order gives what a single thread
// gives.
#pragma once
#include <functional>
#include <memory>

#include "formula/screen_data.h"
#include "libs/zeltar/calc_interface.h"

class CScreenContext {
public:
  // On the thread that owns library (the user-interface thread). Without
  // patterns the context has no pattern engine (PatternEngine() is null).
  explicit CScreenContext(const CalcInterface& library, bool patterns = true);
  CalcInterface* Engine() { return m_engine.get(); }
  CalcInterface* PatternEngine() { return m_pattern.get(); }
  // Output lines for Calc on Engine(): the first count of the 50 entries are
  // buffers of Engine() for at least n bars (kept from one security to the
  // next; values beyond what Calc wrote are left over), the rest null.
  float** Lines(int count, int n);

private:
  std::unique_ptr<CalcInterface> m_engine, m_pattern;
  float* m_lines[50] = {};
  int m_lineBars[50] = {};
  float* m_handed[50] = {};
};

// The number of workers a screen uses by default: the hardware threads, at
// most 8, at least 1.
int DefaultScreenWorkers();

struct screen_run_options {
  int workers = 0;   // 0: DefaultScreenWorkers()
  // Called on the calling thread about every 15 ms while the workers run,
  // with the number of items done; false asks the workers to stop (each
  // finishes its current item). May be empty.
  std::function<bool(int done, int total)> poll;
  // The contexts get a pattern engine (false: the work decides no pattern).
  bool patterns = true;
};

// Runs work(context, i) for i = 0 .. count-1, each item once, on the workers,
// with the snapshot as every worker's data (SetThreadScreenSnapshot). Items
// are handed out in order. Returns the number of leading items all done:
// count unless the run was stopped.
int RunScreenWorkers(const CalcInterface& library, const CScreenSnapshot& snapshot, int count,
                     const std::function<void(CScreenContext&, int)>& work, const screen_run_options& options);
