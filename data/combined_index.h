// The computation of the combined indexes of the local instruments: the day
// bars of an index made from the local day files of its sample stocks,
// weighted by shares, price or equally, chained across stocks joining later,
// scaled to the base value on the base day, and written as the index's own
// day file. No windows here: the caller shows progress and messages
// (controls/local_index_calc.h). UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "data/gbbq_table.h"
#include "data/local_stock_store.h"
#include "data/records.h"

// One calendar day of the computation (48 bytes).
struct index_day_value {
  std::int32_t date;
  float open, high, low, close;
  float ref_close;          // the previous close this day is linked against
  float volume, amount;
  std::int16_t up_count, down_count;   // accumulator only
  float float_shares, total_shares;
  float spare;
};
static_assert(sizeof(index_day_value) == 48);

// What a computation ended with.
enum combined_index_result : int {
  kIndexFailed = 0,      // no samples, an impossible date span, nothing to scale by
  kIndexDone = 1,        // written, the computed flag set
  kIndexCancelled = 2,   // written from the samples taken before the cancel; the flag stays 0
  kIndexNotWritten = 3,  // the day file could not be written; the flag stays 0
};

// The working arrays, kept between computations (grown only when too small).
struct combined_index_work {
  std::vector<index_day_value> sum, stock;
  std::vector<std::int32_t> calendar;   // the dates from 19901219 to the server date
  int calendarEnd = 0;                  // the server date the calendar was made for
  std::vector<gbbq_record> changes;
};

// The weights of one sample stock over its days (`ApplyWeights`): the share
// counts in force per day, the reference closes of the capital adjustment
// days (all types but 3) and the weighting of the five prices by the
// record's type. 0 only without a security.
int ApplyWeights(const local_index_record& rec, const security_record* s, index_day_value* days, int count,
                 const gbbq_record* changes, int changeCount);

// The per-stock values of the calendar days (`days`, dates set) from a
// stock's day-file records: the first skipNew + 1 bars give nothing, days
// without a bar carry the last close with no volume; priceFactor turns the
// file's integer prices into prices.
void BuildStockDays(const day_file_record* bars, int barCount, index_day_value* days, int dayCount, int skipNew,
                    float priceFactor);

// Computes combined index `index` of the store and writes its day file.
// progress (may be empty) gets each sample before it is taken (done, total,
// GBK code) and returns non-zero to stop taking samples. The record's
// computed flag is set only with kIndexDone; the base date is raised to
// 19901219 when earlier. g_ServerDate ends the calendar.
int ComputeCombinedIndex(CLocalStockStore& store, int index, combined_index_work& work,
                         const std::function<int(int done, int total, const char* code)>& progress = {});
