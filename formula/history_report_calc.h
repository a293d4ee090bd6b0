// The figures of the history quotes report: for one trading day, each
// security's change against the day before, close, volume, amount and
// turnover from its local day file, and the output lines of up to four
// technical indicators on that day. Computed on the screening workers (one
// engine context each) over a copy of the market; results are kept by list
// position, so any number of workers gives what one thread gives.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

class CalcInterface;

// The reports' no-value marker.
inline constexpr float kReportNoValue = 7654321.0f;

// One security's figures: 0 change %, 1 close, 2 volume, 3 amount,
// 4 turnover %, 5.. the indicators' output lines in column order.
struct history_record {
  float v[69];
};

struct history_calc_options {
  int date = 0;                  // YYYYMMDD of the report
  int adjust = 1;                // 1: bars adjusted forward for capital changes
  std::vector<int> formulas;     // formula numbers of group 0, in column order
  int workers = 0;               // 0: the screening default; 1: this thread only
  // Polled on the calling thread while the workers run; false cancels.
  std::function<bool(int done, int total)> poll;
};

// The number of output-line columns the formulas give (each at most 16, 64
// in all); the engine may be null (no columns).
int HistoryOutputColumns(CalcInterface* engine, const std::vector<int>& formulas);

// UI thread. Fills out[i] for stocks[i] (i < count, at most 6,000; stock
// numbers of 10000 and up are extended markets and left untouched). A
// security without a bar on the date gets no value in every column; rows a
// cancelled run did not reach keep what out held. library may be null: the
// fixed columns are computed on this thread, the indicator columns get no
// value. Returns the number of leading rows computed (count unless cancelled).
int ComputeHistoryRecords(const CalcInterface* library, const std::int16_t* stocks, int count,
                          const history_calc_options& options, std::vector<history_record>* out);

// "  " + name fitted into a column title of 19 bytes without cutting a GBK
// character in two (name and result GBK).
void FitHistoryTitle(char out[20], const char* nameGbk);
