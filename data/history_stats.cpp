// The large-order statistics of every home security: the history sums over
// the stored day statistics (the short and the long period) and today's
// values from the premium records and the live quote. Every division by a
// count, a volume or the float gives 0 when there is nothing to divide by.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "data/history_stats.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"

// Computes per-security statistics in two stages that share one stock_stat_record.
// ComputeHistorySums walks past days from newest to oldest and stores short and long sums;
// ComputeTodayStats then derives today's values and adds them to those sums, so it has to run
// second. CalcHistoryStats applies both to each market with a granted permission. The history
// stage reads files and runs only while g_StatsDirty is set, whereas today's stage runs on every
// call.
int g_StatsDirty = 1;

namespace {

constexpr int kFields = kPkDayItemSize / 4;

// Copies the bytes instead of casting the pointer, because offsets used below, such as 22 or 122,
// are not multiples of 4.
template <class T>
T At(const void* p, int off) {
  T v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(p) + off, sizeof v);
  return v;
}

// a ÷ b, 0 when b is too small to divide by.
double Ratio(double a, double b) { return b > 0.0001 || b < -0.0001 ? a / b : 0.0; }

struct day_item {
  std::int32_t date;
  float f[kFields - 1];   // fields 1 .. 29
  // Field numbers count the date as column 0, so field 1 is f[0]; F(0) is not valid.
  double F(int field) const { return f[field - 1]; }
};
// Raw store bytes are cast to this struct, so its size has to equal the stride of the items.
static_assert(sizeof(day_item) == kPkDayItemSize);

// Packs two 16-bit counters into the bytes of one float slot. The slot has to be read back with
// GetPair, since its value as a float means nothing; clamping keeps a large counter from wrapping.
void PutPair(stock_stat_record& st, int field, int first, int second) {
  const std::int16_t pair[2] = {(std::int16_t)std::clamp(first, -32768, 32767), (std::int16_t)std::clamp(second, -32768, 32767)};
  std::memcpy(&st.values[field], pair, sizeof pair);
}
void GetPair(const stock_stat_record& st, int field, int* first, int* second) {
  std::int16_t pair[2];
  std::memcpy(pair, &st.values[field], sizeof pair);
  *first = pair[0];
  *second = pair[1];
}

bool Granted(int market) { return market == 0 ? g_L2PermSz != 0 : g_L2PermSh != 0; }

}  // namespace

void ComputeHistorySums(const security_record& s, const void* items, int count, const bar_record* bars, int barCount,
                        int shortDays, int longDays, stock_stat_record* st) {
  if (!st) return;
  // Cleared before the check of the items, so a security without day statistics ends with zeros
  // and not with earlier sums. Zero bytes also read back as the pair 0, 0 in field 11.
  for (int f : {3, 4, 7, 8, 11, 22, 23, 26, 27}) st->values[f] = 0.f;
  shortDays = std::max(shortDays, 2);
  longDays = std::max(longDays, 2);
  const int n = std::max(shortDays, longDays);
  if (!items || count <= 0) return;
  const auto* it = static_cast<const day_item*>(items);
  const double fl = s.float_shares;
  double s1 = 0, l1 = 0, s2 = 0, l2 = 0, s3 = 0, l3 = 0, s4 = 0, l4 = 0;
  int run = 0, red9 = 0;
  bool running = true;
  int b = barCount - 1;      // day bars oldest first; searched from the newest
  bool noBar = bars == nullptr || barCount <= 0;
  double lastD3 = 0;
  int days = 0;
  // Today's value is added later, hence one day fewer than the period. With periods 5 and 10, up
  // to 9 past days are visited and the newest 4 of them enter the short sums. Skipped items do not
  // count as days.
  for (int i = count - 1; i >= 0 && days < n - 1; --i) {
    const day_item& d = it[i];
    if (d.date >= g_ListDate) continue;   // today is not a history day
    const double buy = d.F(17), sell = d.F(18);
    const double d1 = Ratio(buy - sell, fl);
    const double d2 = d.F(1) > 0.0001 ? (d.F(3) - d.F(2)) / d.F(1) : 0.0;
    // Both series run backwards in time, so b only moves down and the bars are walked once for all
    // days. Amount over volume gives the day's average price; without any bars the value stays 0.
    if (!noBar) {
      while (b >= 0 && bars[b].date > d.date) --b;
      if (b >= 0 && bars[b].date == d.date) lastD3 = (buy - sell) * s.volume_unit * Ratio(bars[b].amount, (double)bars[b].volume);
      else noBar = true;   // this day and every older one keep the last value
    }
    const double d3 = lastD3;
    const double d4 = Ratio(sell + buy, 2 * fl);
    if (days < longDays - 1) {
      l1 += d1;
      l2 += d2;
      l3 += d3;
      l4 += d4;
    }
    if (days < shortDays - 1) {
      s1 += d1;
      s2 += d2;
      s3 += d3;
      s4 += d4;
    }
    // run ends for good at the first day that isn't positive, while red9 counts positive days
    // among the newest nine. Newest first, +, +, -, + gives run 2 and red9 3.
    if (running && d1 > 0) ++run;
    else running = false;
    if (days < 9 && d1 > 0) ++red9;
    ++days;
  }
  st->values[3] = (float)s1;
  st->values[4] = (float)l1;
  st->values[7] = (float)s2;
  st->values[8] = (float)l2;
  st->values[22] = (float)s3;
  st->values[23] = (float)l3;
  st->values[26] = (float)s4;
  st->values[27] = (float)l4;
  PutPair(*st, 11, run, red9);
}

void ComputeTodayStats(const security_record& s, const quote_record& q, const extra_brief_record& brief,
                       const extra_stat_record& stat, stock_stat_record* st) {
  if (!st) return;
  const double fl = s.float_shares;
  // sf and su take byte offsets into the record, but bf takes the index of a 4-byte column.
  auto sf = [&](int off) { return (double)At<float>(&stat, off); };
  auto su = [&](int off) { return (double)At<std::uint32_t>(&stat, off); };
  auto bf = [&](int i) { return (double)At<float>(&brief, i * 4); };
  const double trades = su(122);
  const double vol = q.volume, amount = q.amount;
  const double big = sf(30) + sf(22) - sf(26) - sf(34);
  float* v = st->values;
  v[0] = (float)Ratio(big, fl);
  v[1] = (float)(trades > 0 ? (su(74) + su(66) - su(62) - su(70)) / trades * 100 : 0.0);
  v[2] = (float)(trades > 0 ? (su(90) + su(82) - su(94) - su(86)) / trades * 100 : 0.0);
  // Sums go into separate fields and leave the history fields unchanged, so repeated calls with
  // new quotes do not add today twice.
  v[5] = v[3] + v[0];
  v[6] = v[4] + v[0];
  v[9] = v[7] + v[1];
  v[10] = v[8] + v[1];
  int run = 0, red = 0;
  GetPair(*st, 11, &run, &red);
  // From a stored pair 3, 5, a positive v[0] gives 4, 6 and any other value gives 0, 5. Field 11
  // keeps the history pair for the next call.
  PutPair(*st, 12, v[0] > 0 ? run + 1 : 0, v[0] > 0 ? red + 1 : red);
  v[13] = (float)(vol > 0 ? (sf(38) + sf(30) + sf(22)) * 100 / vol : 0.0);
  v[14] = (float)(vol > 0 ? (sf(38) + sf(34) + sf(26)) * 100 / vol : 0.0);
  const double w = std::max(0.0, bf(9) - bf(10) - vol), x = std::max(0.0, bf(11) - bf(12) - vol);
  v[15] = (float)(w + x > 1 ? (w - x) * 100 / (w + x) : 0.0);
  v[17] = (float)(trades > 0 ? vol / trades : 0.0);
  double bidVol = 0, askVol = 0, bidAmount = 0, askAmount = 0;
  for (int i = 0; i < 5; ++i) {
    bidVol += q.bid_volume[i];
    askVol += q.ask_volume[i];
    bidAmount += (double)q.bid_volume[i] * q.bid_price[i];
    askAmount += (double)q.ask_volume[i] * q.ask_price[i];
  }
  // With 300 on the bid side and 100 on the ask side this is 200 * 100 / 400 = 50; an empty book
  // gives 0.
  v[18] = (float)(bidVol + askVol > 0 ? (bidVol - askVol) * 100 / (bidVol + askVol) : 0.0);
  v[19] = (float)(bidAmount + askAmount > 0.0001 ? (bidAmount - askAmount) * 100 / (bidAmount + askAmount) : 0.0);
  v[20] = (float)(vol > 0 ? amount / vol * big : 0.0);
  v[21] = (float)Ratio(2 * sf(38) + sf(34) + sf(30) + sf(26) + sf(22), 2 * fl);
  v[24] = v[22] + v[20];
  v[25] = v[23] + v[20];
  v[28] = v[26] + v[21];
  v[29] = v[27] + v[21];
  v[30] = (float)(vol > 0 ? amount / vol * (sf(2) - sf(6)) : 0.0);
  const double cap = fl * q.last * 10000;
  v[31] = (float)(cap > 0.0001 ? v[30] * 100 / cap : 0.0);
}

int CStockTable::CalcHistoryStats(int shortDays, int longDays,
                                  const std::function<int(int done, int total, const char* name)>& progress) {
  shortDays = std::max(shortDays, 2);
  longDays = std::max(longDays, 2);
  const int n = std::max(shortDays, longDays);
  int result = 1;
  if (g_StatsDirty) {
    std::vector<std::uint8_t> items((std::size_t)n * kPkDayItemSize);
    std::vector<bar_record> bars((std::size_t)n * 2);
    const int total = GetCount(0) + GetCount(4);
    int done = 0;
    bool cancelled = false;
    for (int m : {0, 1}) {
      if (!Granted(m) || cancelled) continue;
      const int count = GetCount(m == 0 ? 0 : 4);
      for (int p = 0; p < count; ++p, ++done) {
        security_record* s = GetStock(m, p);
        stock_stat_record* st = GetStatRecord(m, p);
        if (!s || !st) continue;
        if (progress) {
          // A nonzero return from progress cancels the history stage. The flag then stays set, so
          // the next call starts this stage again from the first security.
          if (progress(done, total, s->name)) {
            cancelled = true;
            break;
          }
        }
        const int k = ReadPkDayStats(s, items.data(), n);
        // The result becomes the bar count for ComputeHistorySums, so it is held between 0 and the
        // buffer size.
        const int nb = std::clamp(ReadBarFile(s, bars.data(), (int)bars.size(), 4, 1), 0, (int)bars.size());
        ComputeHistorySums(*s, items.data(), k, bars.data(), nb, shortDays, longDays, st);
      }
    }
    if (cancelled) result = 0;
    else g_StatsDirty = 0;
  }
  // Also runs after a cancelled history stage; securities not reached there are combined with the
  // sums they already had.
  for (int m : {0, 1}) {
    if (!Granted(m)) continue;
    const int count = GetCount(m == 0 ? 0 : 4);
    for (int p = 0; p < count; ++p) {
      security_record* s = GetStock(m, p);
      stock_stat_record* st = GetStatRecord(m, p);
      if (!s || !st) continue;
      // Fresh zeroed records for each security keep values of the previous one from carrying over.
      quote_record q{};
      extra_brief_record brief{};
      extra_stat_record stat{};
      GetQuote(s, &q);
      GetExtraRecords(s, &brief, &stat);
      ComputeTodayStats(*s, q, brief, stat, st);
    }
  }
  return result;
}
