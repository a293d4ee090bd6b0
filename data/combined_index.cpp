// Combined index computation: calendar, per-stock values, weights, the
// accumulation, compaction, chain linking, scaling and the day file.
#include "data/combined_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "data/history.h"
#include "data/history_file.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

namespace {

// Base dates earlier than this are raised to it, and the calendar starts here, so each base date
// in use has a place at or after the first calendar day.
constexpr int kFirstDate = 19901219;
constexpr float kTiny = 0.0001f;

// Volume, amount and share counts stay as they were. On a freshly zeroed day this makes a flat day
// without trading.
void SetFive(index_day_value& d, float v) { d.open = d.high = d.low = d.close = d.ref_close = v; }

float Band(float g) {
  if (g > 0.8f) return 1.f;
  if (g > 0.7f) return 0.8f;
  if (g > 0.6f) return 0.7f;
  if (g > 0.5f) return 0.6f;
  if (g > 0.4f) return 0.5f;
  if (g > 0.3f) return 0.4f;
  if (g > 0.2f) return 0.3f;
  if (g > 0.1f) return 0.2f;
  return g < 0 ? 0.f : g;
}

// ref_close is deliberately left out: the chain linking divides by the unscaled reference, and the
// weightings that need it scaled do that themselves.
void Scale(index_day_value& d, float k) {
  d.open *= k;
  d.high *= k;
  d.low *= k;
  d.close *= k;
}

// Days since 1970-01-01 of a valid YYYYMMDD date (the civil calendar), or
// false for a date that names no day.
bool DaysOf(int yyyymmdd, long* out) {
  const int y0 = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  static const int kLen[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y0 % 4 == 0 && y0 % 100 != 0) || y0 % 400 == 0;
  // The month is checked before kLen is indexed; the order of these tests keeps the index within
  // the table.
  if (y0 < 1 || m < 1 || m > 12 || d < 1 || d > kLen[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of its year.
  const long y = m <= 2 ? y0 - 1 : y0;
  const long era = y / 400, yoe = y - era * 400;
  // Day within the March-based year: 1 March gives 0 and 29 February gives 365. For 1970-01-01, y
  // is 1969, era 4, yoe 369 and doy 306, which sum to 719468, so the result is 0.
  const long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  *out = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return true;
}
// The inverse of DaysOf, built on the same March-based year. It checks nothing; MakeCalendar
// passes it day numbers lying between two dates that DaysOf accepted.
int DateOf(long days) {
  days += 719468;
  const long era = days / 146097, doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return (int)(y * 10000 + m * 100 + d);
}

// The calendar from 19901219 to the server date, made once per server date.
bool MakeCalendar(combined_index_work& w) {
  if (w.calendarEnd == g_ServerDate && !w.calendar.empty()) return true;
  long first = 0, last = 0;
  if (!DaysOf(kFirstDate, &first) || !DaysOf(g_ServerDate, &last)) return false;
  // Both end days count, so a server date equal to kFirstDate gives one day. A server date before
  // it gives less than one and fails below.
  const long n = last - first + 1;
  if (n < 1 || n >= 100000) return false;
  w.calendar.resize((std::size_t)n);
  for (long i = 0; i < n; ++i) w.calendar[(std::size_t)i] = DateOf(first + i);
  // Set last, so the early return above trusts the calendar only once it has been filled
  // completely.
  w.calendarEnd = g_ServerDate;
  return true;
}

}  // namespace

namespace {

// Walks the calendar days and the stock's bars together and hands each day's
// per-stock values to put(d, value) once, in day order.
template <class Put>
void WalkStockDays(const day_file_record* bars, int m, const std::int32_t* dates, int L, int skipNew, float w, Put put) {
  // A stock without bars still yields a zeroed day for each date, so a caller's reused array keeps
  // nothing from the stock before.
  if (!bars || m <= 0 || L <= 0) {
    for (int d = 0; d < L; ++d) {
      index_day_value v{};
      v.date = dates[d];
      put(d, v);
    }
    return;
  }
  // With N at least 0, the test i > N below also guarantees that bars[i - 1] exists. The first bar
  // therefore gives no values even with skipNew 0, as it has no previous close.
  const int N = std::max(0, skipNew);
  float lastClose = 0;   // the previous day's close of this stock
  int i = 0;
  for (int d = 0; d < L; ++d) {
    const std::int32_t date = dates[d];
    // Bars before the day give way to the next one while there is one.
    while (i + 1 < m && bars[i].date < date) ++i;
    index_day_value v{};
    v.date = date;
    const day_file_record& b = bars[i];
    if (b.date < date) {          // the last bar lies behind: its close carries on
      if (i > N) SetFive(v, w * (float)b.close);
    } else if (b.date > date) {   // no bar this day
      // On the first day lastClose holds nothing yet, so the close comes from the bar before the
      // one waiting. On later days it is 0 until the stock has had a valued day.
      if (i > N) SetFive(v, d == 0 ? w * (float)bars[i - 1].close : lastClose);
    } else {
      if (i > N) {
        v.open = w * (float)b.open;
        v.high = w * (float)b.high;
        v.low = w * (float)b.low;
        v.close = w * (float)b.close;
        v.ref_close = w * (float)bars[i - 1].close;
        v.volume = (float)b.volume;
        v.amount = b.amount;
      }
      // Moving on at once lets the following days see a later bar and carry lastClose. The last
      // bar is not passed, so days after it take the branch for a bar that lies behind.
      if (i + 1 < m) ++i;
    }
    lastClose = v.close;
    put(d, v);
  }
}

void AddDay(index_day_value& acc, const index_day_value& v, float previousClose, bool first) {
  acc.open += v.open;
  acc.high += v.high;
  acc.low += v.low;
  acc.close += v.close;
  acc.ref_close += v.ref_close;
  acc.volume += v.volume;
  acc.amount += v.amount;
  acc.float_shares += v.float_shares;
  acc.total_shares += v.total_shares;
  // The first day has no day before it to compare with. Changes within kTiny count neither as up
  // nor as down.
  if (!first) {
    if (v.close > previousClose + kTiny) ++acc.up_count;
    else if (v.close < previousClose - kTiny) ++acc.down_count;
  }
}

}  // namespace

void BuildStockDays(const day_file_record* bars, int m, index_day_value* days, int L, int skipNew, float w) {
  if (!days || L <= 0) return;
  // The dates are copied out first because each put overwrites a whole element of days, date
  // included.
  std::vector<std::int32_t> dates((std::size_t)L);
  for (int d = 0; d < L; ++d) dates[(std::size_t)d] = days[d].date;
  WalkStockDays(bars, m, dates.data(), L, skipNew, w, [&](int d, const index_day_value& v) { days[d] = v; });
}

// The changes must be sorted by ascending date: the loops below move through days and changes
// together and do not go back.
int ApplyWeights(const local_index_record& rec, const security_record* s, index_day_value* days, int L,
                 const gbbq_record* changes, int nc) {
  if (!s) return 0;
  if (!days || L <= 0) return 1;
  if (!changes) nc = 0;
  // 1. The share counts in force on each day.
  float fl = 0, total = 0;
  bool haveFloat = false, haveTotal = false;
  // The opening counts come from the "before" values v1 and v2 of the earliest capital changes
  // that have them. With a first change of v1 1000 and v3 2000, days before it use 1000 and days
  // from its date on use 2000. Float and total are searched separately, since one change may hold
  // just one of them.
  for (int k = 0; k < nc && !(haveFloat && haveTotal); ++k) {
    if (!IsCapitalKind(changes[k].kind)) continue;
    if (!haveFloat && changes[k].v1 > 1) fl = changes[k].v1, haveFloat = true;
    if (!haveTotal && changes[k].v2 > 1) total = changes[k].v2, haveTotal = true;
  }
  if (!haveFloat) fl = s->float_shares;
  if (!haveTotal) total = s->finance[0];
  for (int d = 0, k = 0; d < L; ++d) {
    // A change counts from its own date on, and those older than the first day are all taken up on
    // that day. Values of 1 or less leave the count in force.
    for (; k < nc && changes[k].date <= days[d].date; ++k) {
      if (!IsCapitalKind(changes[k].kind)) continue;
      if (changes[k].v3 > 1) fl = changes[k].v3;
      if (changes[k].v4 > 1) total = changes[k].v4;
    }
    days[d].float_shares = fl;
    days[d].total_shares = total;
  }
  const int type = rec.weighting;
  // 2. The reference closes of the capital adjustment days.
  if (type != 3) {
    for (int k = 0, d = 0; k < nc; ++k) {
      const gbbq_record& c = changes[k];
      if (c.kind != 1 && c.kind != 11) continue;
      while (d < L && days[d].date < c.date) ++d;
      if (d >= L) break;
      float& ref = days[d].ref_close;
      if (c.kind == 1) {
        const float den = c.v3 + c.v4 + 10;
        // With a previous close of 20, v1 5, v3 10 and v2 and v4 0, den is 20: types 0 to 2 give
        // 10, the others 9.75. The share-weighted types leave v1 out, so the reference times the
        // new share count matches the old value: 10 * 2000 equals 20 * 1000.
        if (den > kTiny) ref = type <= 2 ? (c.v2 * c.v4 + 10 * ref) / den : (10 * ref - c.v1 + c.v2 * c.v4) / den;
      } else if (c.v3 > 1) {
        ref /= c.v3;
      }
    }
  }
  // 3. The weighting of the five prices.
  auto weigh = [](index_day_value& d, float k) {
    Scale(d, k);
    d.ref_close *= k;
  };
  // Type 3 and unknown types fall to the default and keep plain prices, so dearer stocks weigh
  // more in the sum.
  switch (type) {
    case 0:
      for (int d = 0; d < L; ++d) weigh(days[d], days[d].float_shares);
      break;
    case 1:
      for (int d = 0; d < L; ++d) {
        const float t = days[d].total_shares;
        const float g = t > kTiny ? days[d].float_shares / t : 1.f;
        // With 350 floating of 1000 total shares the ratio 0.35 becomes 0.4, and the prices are
        // weighted by 400 shares.
        weigh(days[d], Band(g) * t);
      }
      break;
    case 2:
      for (int d = 0; d < L; ++d) weigh(days[d], days[d].total_shares);
      break;
    case 4: {
      // Adjusts forwards, leaving the first day as it is. If a close of 20 is followed by a
      // reference of 10 and a close of 11, h becomes 2 and the close 22. b keeps the unscaled
      // close, because days[d - 1].close has already been scaled when the next day needs it.
      float h = 1, b = days[0].close;
      for (int d = 1; d < L; ++d) {
        if (days[d].ref_close > kTiny && b > kTiny) h = h * b / days[d].ref_close;
        b = days[d].close;
        Scale(days[d], h);
        days[d].ref_close = days[d - 1].close;
      }
      break;
    }
    case 5: {
      // Adjusts backwards, leaving the last day as it is: a close of 20 before a reference of 10
      // makes h 0.5 and the close 10. h must be updated before Scale, while both values are still
      // unadjusted.
      float h = 1;
      for (int d = L - 2; d >= 0; --d) {
        if (days[d + 1].ref_close > kTiny && days[d].close > kTiny) h = h * days[d + 1].ref_close / days[d].close;
        Scale(days[d], h);
        days[d + 1].ref_close = days[d].close;
      }
      break;
    }
    case 6:
      for (int d = 0; d < L; ++d) {
        index_day_value& v = days[d];
        // Each stock counts as 1 whatever its price: a reference of 20 and a close of 21 give 1
        // and 1.05. Days without a reference become a flat 1, so a stock not yet listed adds
        // equally to both sides of the link.
        if (v.ref_close > kTiny) {
          Scale(v, 1.f / v.ref_close);
          v.ref_close = 1;
        } else {
          SetFive(v, 1);
        }
      }
      break;
    default: break;
  }
  return 1;
}

int ComputeCombinedIndex(CLocalStockStore& store, int index, combined_index_work& w,
                         const std::function<int(int done, int total, const char* code)>& progress) {
  local_index_record* rec = store.IndexRecord(index);
  if (!rec) return kIndexFailed;
  // Cleared before anything can fail, so each early return leaves the index marked as not
  // computed.
  rec->computed = 0;
  const local_sample_record* samples = nullptr;
  int count = 0;
  if (!store.ReadSamples(index, &samples, &count) || count <= 0 || !samples) return kIndexFailed;
  const std::vector<local_sample_record> list(samples, samples + count);   // ReadSamples' buffer is reused
  if (!MakeCalendar(w)) return kIndexFailed;
  if (rec->base_date < kFirstDate) rec->base_date = kFirstDate;
  const std::int32_t base = rec->base_date;
  // Leading days more than a year before the base date take no part.
  const auto start = std::find_if(w.calendar.begin(), w.calendar.end(), [&](std::int32_t d) { return d + 366 >= base; });
  const int L = (int)(w.calendar.end() - start);
  if (L <= 0) return kIndexFailed;
  // The arrays do not shrink and may hold older results. The sums are therefore reset below, while
  // the stock array is overwritten for all L days by WalkStockDays.
  if ((int)w.sum.size() < L + 300) w.sum.resize((std::size_t)L + 300);
  if ((int)w.stock.size() < L + 300) w.stock.resize((std::size_t)L + 300);
  for (int d = 0; d < L; ++d) {
    w.sum[(std::size_t)d] = index_day_value{};
    w.sum[(std::size_t)d].date = start[d];
  }
  CGbbqTable* gbbq = g_StockTable ? g_StockTable->Gbbq() : nullptr;
  // Without any capital change records the record's weighting is not applied, and the index is a
  // sum of plain prices.
  const bool weigh = gbbq && gbbq->Count() > 0;
  bool cancelled = false;
  std::string bytes;
  for (int k = 0; k < count; ++k) {
    const local_sample_record& smp = list[(std::size_t)k];
    const std::string code(FieldText(smp.code, sizeof smp.code));
    if (progress && progress(k, count, code.c_str())) {
      cancelled = true;
      // Leaves the sample loop but not the function: the samples summed so far are still linked,
      // scaled and written.
      break;
    }
    security_record* s = g_StockTable ? g_StockTable->FindStock(code.c_str(), smp.market) : nullptr;
    if (!s) continue;
    if (!ReadWholeFile(DayFilePath(s), &bytes) || bytes.empty() || bytes.size() % kBarRecordSize != 0) continue;
    const int m = (int)(bytes.size() / kBarRecordSize);
    const auto* bars = reinterpret_cast<const day_file_record*>(bytes.data());
    const int dec = GetPriceDecimals(s);
    const float factor = dec == 0 ? 1.f : dec == 1 ? 0.1f : dec == 3 ? 0.001f : 0.01f;
    index_day_value* acc = w.sum.data();
    if (!weigh) {
      // Without capital changes the days go straight into the sums.
      float previous = 0;
      WalkStockDays(bars, m, &*start, L, rec->skip_new_days, factor, [&](int d, const index_day_value& v) {
        AddDay(acc[d], v, previous, d == 0);
        previous = v.close;
      });
      continue;
    }
    index_day_value* v = w.stock.data();
    WalkStockDays(bars, m, &*start, L, rec->skip_new_days, factor, [&](int d, const index_day_value& x) { v[d] = x; });
    w.changes.resize(2000);
    // Keeps the count within the buffer, so that the sort and ApplyWeights stay inside it whatever
    // is returned.
    const int nc = std::clamp(gbbq->GetCapitalChanges(s, w.changes.data(), (int)w.changes.size(), 0), 0, 2000);
    std::sort(w.changes.begin(), w.changes.begin() + nc,
              [](const gbbq_record& a, const gbbq_record& b) { return a.date < b.date; });
    if (!ApplyWeights(*rec, s, v, L, w.changes.data(), nc)) continue;
    for (int d = 0; d < L; ++d) AddDay(acc[d], v[d], d > 0 ? v[d - 1].close : 0.f, d == 0);
  }
  // Compaction: the traded days; of those up to the base date only the last.
  index_day_value* acc = w.sum.data();
  int kept = 0, baseDay = -1;
  for (int d = 0; d < L; ++d) {
    if (acc[d].volume < kTiny) continue;
    if (acc[d].date <= base) baseDay = d;
  }
  // Compacting in place works because the base day goes to slot 0 and later days lie behind it, so
  // writing does not overtake reading. The overwritten slot has a date up to the base date and is
  // not picked up again below.
  if (baseDay >= 0) acc[kept++] = acc[baseDay];
  for (int d = 0; d < L; ++d)
    if (acc[d].volume >= kTiny && acc[d].date > base) acc[kept++] = acc[d];
  if (kept == 0) return kIndexFailed;
  // Chain linking across stocks that join later: the ratio of the last day
  // that could be linked carries over a day whose sums are near zero.
  double ratio = 1.0;
  for (int e = 1; e < kept; ++e) {
    // The previous close is already scaled and this reference is not, so the ratio accumulates.
    // For a close of 100, then reference 200 and close 220, it is 0.5 and the close 110; a next
    // reference of 220 gives 110 / 220, again 0.5.
    if (acc[e - 1].close > kTiny && acc[e].ref_close > kTiny) ratio = acc[e - 1].close / acc[e].ref_close;
    Scale(acc[e], ratio);
  }
  // Scaling to the base value; nothing to scale by fails the computation.
  const double u = acc[0].date <= base ? acc[0].close : acc[0].open;
  // Written as a negation so that a NaN fails too.
  if (!(u >= kTiny)) return kIndexFailed;
  // The file's prices are hundredths: a base value of 1000 and u of 50 give k 2000, so a sum of 51
  // is stored as 102000, meaning 1020.00.
  const double k = (double)rec->base_value / u * 100.0;
  std::vector<day_file_record> out;
  out.reserve((std::size_t)kept);
  for (int e = 0; e < kept; ++e) {
    // The base day serves just for linking and scaling. If no later day was traded, the file is
    // written empty.
    if (acc[e].date <= base) continue;
    day_file_record r{};
    r.date = acc[e].date;
    r.open = ClampToInt32(acc[e].open * k + 0.5);
    r.high = ClampToInt32(acc[e].high * k + 0.5);
    r.low = ClampToInt32(acc[e].low * k + 0.5);
    r.close = ClampToInt32(acc[e].close * k + 0.5);
    r.amount = acc[e].amount;
    r.volume = ClampToInt32(acc[e].volume * 0.01);
    r.up_count = acc[e].up_count;
    r.down_count = acc[e].down_count;
    out.push_back(r);
  }
  const std::string path = CLocalStockStore::DayFilePath(rec->code);
  const std::string_view data(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(day_file_record));
  // The day file is made from the samples again whenever it is stale (and
  // every index is stale after a start), so it is written in place, as the
  // exchanges' day files are, rather than through a synced temporary.
  if (path.empty()) return kIndexNotWritten;
  {
    const std::string native = ResolvePath(path);
    const std::size_t slash = native.rfind('/');
    if (slash != std::string::npos) MakeDirs(native.substr(0, slash + 1));
    std::FILE* f = std::fopen(native.c_str(), "wb");
    if (!f) return kIndexNotWritten;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose flushes what fwrite buffered, so a full disk may show up first here.
    if (std::fclose(f) != 0 || !ok) return kIndexNotWritten;
  }
  if (cancelled) return kIndexCancelled;
  rec->computed = 1;
  return kIndexDone;
}
