// The history quotes report's figures on the screening workers.
#include "formula/history_report_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/code_rules.h"
#include "data/bar_record.h"
#include "formula/screen_data.h"
#include "formula/screen_runner.h"
#include "libs/zeltar/calc_interface.h"

namespace {

// Fills one record per security with its figures on a single date: five fixed columns from the day
// bars, then up to 64 indicator output lines. ComputeHistoryRecords takes a snapshot and runs the
// same per-row step on the screening workers when there is an engine library, or in a plain loop
// without indicators when there is none. Rows are collected in a private vector and copied to the
// caller's after the run, so rows that a stopped run did not reach keep their former contents.
constexpr int kMaxDays = 4000;   // the newest day bars a security is read with
constexpr int kMaxRows = 6000;

// Gives the yyyymmdd form of the date option: 2024, 3, 5 becomes 20240305.
int DateOf(const calc_bar_record& b) { return b.year * 10000 + b.month * 100 + b.day; }

bool EngineInvalid(float v) {
  // Compared by bits because this pattern is a finite float, which the isfinite test alone would
  // let through.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  return bits == 0xF8F8F8F8u || !std::isfinite(v);
}

void NoValues(history_record* r) { std::fill(std::begin(r->v), std::end(r->v), kReportNoValue); }

// The fixed columns of the security from its day bars; false without a bar on the date.
bool FixedValues(const CScreenSnapshot& snap, const screen_security& s, int date, int adjust,
                 std::vector<bar_record>* buffer, history_record* r) {
  // The buffer is passed in so that its memory is reused from one security to the next.
  buffer->resize(kMaxDays);
  const int n = snap.DayBars(s, buffer->data(), kMaxDays, adjust);
  const bar_record* bars = buffer->data();
  int j = -1;
  for (int i = 0; i < n; ++i) {
    if (bars[i].date == date) {
      j = i;
      break;
    }
    // Relies on bars in ascending date order: once past the date, no later bar can match.
    if (bars[i].date > date) break;
  }
  if (j < 0) return false;
  const bar_record& b = bars[j];
  // A close of 10.5 after 10 gives 5 percent. The first bar, or a previous close of about zero,
  // gives no value and avoids the division.
  r->v[0] = j >= 1 && bars[j - 1].close > 0.0001f ? (b.close - bars[j - 1].close) * 100.f / bars[j - 1].close
                                                  : kReportNoValue;
  r->v[1] = b.close;
  r->v[2] = (float)(std::uint32_t)b.volume;
  r->v[3] = b.amount;
  const float shares = s.sec.float_shares;
  r->v[4] = std::fabs(shares * 10000.f) > 0.0001f
                ? CalcTurnoverRate(&s.sec, (double)(std::uint32_t)b.volume, shares, 4)
                : kReportNoValue;
  return true;
}

// The indicators' output lines on the date into r from index 5 on.
void FormulaValues(CScreenContext& ctx, const screen_security& s, const history_calc_options& o, int lineColumns,
                   history_record* r) {
  CalcInterface* eng = ctx.Engine();
  if (!eng || lineColumns <= 0) return;
  // Loads the security into this worker's engine. GetData and Calc below work on that input, so
  // this must come first.
  const int n = (int)eng->InputDataInfo(s.sec.code, s.sec.market, 4, (short)-1, (std::uint8_t)(o.adjust ? 1 : 0), 0);
  const calc_bar_record* bars = eng->GetData();
  // The date is looked up again in the engine's own bars, since the output lines are indexed by
  // that series and not by the snapshot's.
  int j = -1;
  for (int i = 0; bars && i < n; ++i)
    if (DateOf(bars[i]) == o.date) {
      j = i;
      break;
    }
  int at = 5;
  for (int f : o.formulas) {
    const tag_INDEXINFO* info = eng->GetIndexInfo(0, (long)f);
    // Stops at an unknown formula just as HistoryOutputColumns does, so both count the same
    // columns.
    if (!info) break;
    const int lines = std::min<int>(info->lineCount, 16);
    if (lines <= 0) continue;
    // Without a bar on the date nothing is calculated, but the loop below still uses up the
    // formula's columns. The line buffers are asked for with the full lineCount, though at most 16
    // lines are kept.
    float** out = j >= 0 ? ctx.Lines(info->lineCount, n) : nullptr;
    const bool ok = out && eng->Calc(0, f, out) == 0;
    // Two formulas of 3 and 2 lines fill indexes 5 to 7 and 8 to 9. Index 68 is the last, 64
    // columns after the five fixed ones.
    for (int k = 0; k < lines && at < 69; ++k, ++at) {
      const float v = ok && out[k] ? out[k][j] : kReportNoValue;
      r->v[at] = ok && !EngineInvalid(v) ? v : kReportNoValue;
    }
  }
}

}  // namespace

int HistoryOutputColumns(CalcInterface* engine, const std::vector<int>& formulas) {
  if (!engine) return 0;
  int columns = 0;
  for (int f : formulas) {
    const tag_INDEXINFO* info = engine->GetIndexInfo(0, (long)f);
    if (!info) break;
    columns += std::min<int>(info->lineCount, 16);
  }
  return std::min(columns, 64);
}

int ComputeHistoryRecords(const CalcInterface* library, const std::int16_t* stocks, int count,
                          const history_calc_options& options, std::vector<history_record>* out) {
  if (!out || !stocks || count <= 0) return 0;
  count = std::min(count, kMaxRows);
  // Only grows the vector; entries beyond count stay as they are.
  if ((int)out->size() < count) out->resize((std::size_t)count);
  CScreenSnapshot snap;
  snap.Take(stocks, count);
  const int lineColumns =
      library ? HistoryOutputColumns(const_cast<CalcInterface*>(library), options.formulas) : 0;
  // Written by one worker each (by position), read after the run.
  std::vector<history_record> fresh((std::size_t)count);
  // Bytes rather than vector<bool>, whose packed bits would make workers on neighbouring rows
  // write the same memory.
  std::vector<unsigned char> reached((std::size_t)count, 0);
  auto one = [&](CScreenContext* ctx, int i, std::vector<bar_record>* buffer) {
    // Such a row is not marked as reached, so the caller's record stays untouched.
    if (stocks[i] >= 10000) return;
    history_record& r = fresh[(std::size_t)i];
    NoValues(&r);
    // Marked before the lookups, so a security without a bar on the date yields a row of no
    // values, not its old figures.
    reached[(std::size_t)i] = 1;
    const screen_security* s = snap.Find(stocks[i]);
    if (!s || !FixedValues(snap, *s, options.date, options.adjust, buffer, &r)) return;
    if (ctx) FormulaValues(*ctx, *s, options, lineColumns, &r);
  };
  int done = count;
  if (library) {
    screen_run_options ro;
    ro.workers = options.workers;
    ro.poll = options.poll;
    ro.patterns = false;
    auto work = [&](CScreenContext& ctx, int i) {
      // One buffer per worker thread, so no two workers share it.
      thread_local std::vector<bar_record> buffer;
      one(&ctx, i, &buffer);
    };
    done = RunScreenWorkers(*library, snap, count, work, ro);
  } else {
    std::vector<bar_record> buffer;
    for (int i = 0; i < count; ++i) {
      // Asked before every tenth row. On a false answer done is the number of rows handled, and
      // those are still copied out.
      if (options.poll && i % 10 == 0 && !options.poll(i, count)) {
        done = i;
        break;
      }
      one(nullptr, i, &buffer);
    }
  }
  for (int i = 0; i < count; ++i)
    if (reached[(std::size_t)i]) (*out)[(std::size_t)i] = fresh[(std::size_t)i];
  return done;
}

void FitHistoryTitle(char out[20], const char* nameGbk) {
  std::memset(out, 0, 20);
  out[0] = out[1] = ' ';
  std::size_t at = 2;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(nameGbk ? nameGbk : "");
  while (*p) {
    const std::size_t len = *p >= 0x81 && p[1] ? 2 : 1;
    // At most 17 name bytes follow the two blanks and byte 19 stays 0. Eight double-byte
    // characters reach at = 18; a ninth would need 20, so it is left out.
    if (at + len > 19) break;   // a double-byte character that does not fit stays out whole
    std::memcpy(out + at, p, len);
    at += len;
    p += len;
  }
}
