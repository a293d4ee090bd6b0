// Day statistics items: the stored day records of the day-statistics store
// spread into thirty fields, and today's item from the live quote and the
// premium statistics records. Shares in the stored records are parts of
// 50,000 of their totals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "data/pkday_store.h"
#include "data/stock_table.h"

namespace {

// Builds an array of day items for one security, history first and the current day last.
// ReadPkDayStats fetches the stored records, StoredItem turns their scaled shares back into
// amounts, and TodayItem computes an item from the live tables when the history ends before
// g_ListDate. Both builders collect doubles in v, indexed by field number with slot 0 unused, and
// narrow them to float at the end. A few fields are copied as raw four-byte values instead, and
// fields 27 to 29 stay zero.
struct DayItem {
  std::int32_t date;
  float f[29];   // fields 1..29
};
static_assert(sizeof(DayItem) == kPkDayItemSize);

// Copies the bytes out because many offsets, such as 26 or 62, are not aligned for a four-byte
// type.
template <class T>
T At(const std::uint8_t* p, int off) {
  T v;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

// With total 999 and share 12500 this gives 249.75, cut to 249. A share above 50000 gives the
// total itself.
double Part(double total, double share) { return std::trunc(std::max(0.0, std::min(total, total * share / 50000.0))); }
// Subtracting the truncated part keeps the sum whole: 999 less 249 is 750.
double Rest(double total, double x) { return std::max(0.0, std::min(total, total - x)); }
double Clamp(double t, double x) { return std::max(0.0, std::min(t, x)); }

void SetField(DayItem* it, int field, double v) { it->f[field - 1] = (float)v; }
// Keeps the bit pattern, with no conversion to float.
void CopyField(DayItem* it, int field, const void* raw) { std::memcpy(&it->f[field - 1], raw, 4); }

DayItem StoredItem(const pkday_record& r) {
  DayItem it{};
  const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
  it.date = r.date;
  const double a = At<std::uint32_t>(p, 4), b = At<std::uint32_t>(p, 16), c = At<std::uint32_t>(p, 26);
  auto share = [&](int off) { return (double)At<std::uint16_t>(p, off); };
  double v[30] = {};
  v[1] = a;
  v[2] = Part(a, share(8));
  v[3] = Part(a, share(10));
  // Shares can be nested: this one is a part of field 2, not of a, so field 2 must be computed
  // first.
  v[4] = Part(v[2], share(12));
  v[5] = Part(v[3], share(14));
  v[6] = b;
  v[7] = Part(b, share(20));
  v[8] = Rest(b, v[7]);
  v[9] = Part(b, share(22));
  v[10] = Part(v[9], share(24));
  v[11] = Rest(v[9], v[10]);
  v[12] = Part(c, share(30));
  v[13] = Rest(c, v[12]);
  v[14] = Part(c, share(32));
  v[15] = Part(v[14], share(34));
  v[16] = Rest(v[14], v[15]);
  v[17] = Part(c, share(36));
  v[18] = Part(c, share(38));
  const double m40 = At<float>(p, 40), m44 = At<float>(p, 44), m48 = At<float>(p, 48), m52 = At<float>(p, 52);
  v[19] = m40;
  v[20] = m44;
  v[21] = m48;
  v[22] = m52;
  // What remains of m40 after m44 and c, floored at zero: 900, 300 and 200 give 400.
  v[23] = std::max(0.0, m40 - m44 - c);
  v[24] = std::max(0.0, m48 - m52 - c);
  for (int k = 1; k <= 24; ++k) SetField(&it, k, v[k]);
  CopyField(&it, 25, p + 56);
  CopyField(&it, 26, p + 60);
  return it;
}

bool AnyByte(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::any_of(b, b + n, [](std::uint8_t x) { return x != 0; });
}

DayItem TodayItem(CStockTable* table, const security_record* s) {
  DayItem it{};
  quote_record q{};
  quote_aux_record x{};
  const bool hasQuote = table->GetQuote(s, &q, &x) != 0;
  extra_brief_record brief{};
  extra_stat_record stat{};
  // Records that are found but hold only zero bytes count as absent, so the quote's own volumes
  // are used below.
  const bool premium = table->GetExtraRecords(s, &brief, &stat) && (AnyByte(&brief, sizeof brief) || AnyByte(&stat, sizeof stat));
  const auto* B = reinterpret_cast<const std::uint8_t*>(&brief);
  const auto* S = reinterpret_cast<const std::uint8_t*>(&stat);
  const auto* X = reinterpret_cast<const std::uint8_t*>(&x);
  auto bu = [&](int off) { return At<std::uint32_t>(B, off); };
  auto bf = [&](int off) { return (double)At<float>(B, off); };
  auto su = [&](int off) { return At<std::uint32_t>(S, off); };
  auto sf = [&](int off) { return (double)At<float>(S, off); };
  double v[30] = {};
  it.date = hasQuote ? g_ListDate : 0;
  v[1] = q.ext1;
  v[6] = q.trade_count;
  if (premium) {
    v[2] = (std::uint32_t)(su(62) + su(70) + su(78));
    v[3] = (std::uint32_t)(su(66) + su(74) + su(78));
    v[4] = (std::uint32_t)(su(82) + su(90) + su(98));
    v[5] = (std::uint32_t)(su(86) + su(94) + su(98));
    // Solves a split from its total and difference: with 100 in total and counts of 60 and 40,
    // (100 + 60 - 40) / 2 gives 60, and field 8 gets the other 40. Doubles let the difference go
    // negative.
    v[7] = Clamp(v[6], (v[6] + (double)bu(16) - (double)bu(20)) * 0.5);
    v[8] = Clamp(v[6], v[6] - v[7]);
    v[9] = Clamp(v[6], bu(24));
    // Unsigned arithmetic may wrap midway and come back: 3 - 5 + 10 is 8, halved to 4.
    v[10] = Clamp(v[9], (std::uint32_t)((bu(28) - bu(32) + bu(24)) / 2u));
    v[11] = Clamp(v[9], v[9] - v[10]);
    v[14] = Clamp(q.volume, bf(4));
    v[15] = Clamp(v[14], (bf(8) + bf(4) - bf(12)) * 0.5);
    v[16] = Clamp(v[14], v[14] - v[15]);
    v[17] = (float)sf(38) + (float)sf(30) + (float)sf(22);
    v[18] = (float)sf(34) + (float)sf(26) + (float)sf(38);
    v[19] = bf(36);
    v[20] = bf(40);
    v[21] = bf(44);
    v[22] = bf(48);
  } else {
    v[12] = q.outer_volume;
    v[13] = q.inner_volume;
  }
  v[23] = x.bid_total;
  v[24] = x.ask_total;
  for (int k = 1; k <= 24; ++k) SetField(&it, k, v[k]);
  // These copies must follow the loop, which has just stored the zeros of v[12] and v[13] in the
  // same fields.
  if (premium) {
    CopyField(&it, 12, S + 2);
    CopyField(&it, 13, S + 6);
  }
  CopyField(&it, 25, X + 80);
  CopyField(&it, 26, X + 84);
  return it;
}

}  // namespace

// Writes at most count items of kPkDayItemSize bytes each to items and returns how many.
int CStockTable::ReadPkDayStats(const security_record* s, void* items, int count) {
  if (!s || !items || count < 1) return 0;
  std::vector<pkday_record> stored;
  // A null buffer asks the store only for the number of records.
  const int n = g_PkDayStore ? g_PkDayStore->ReadStock(nullptr, s->market, s->code, 0) : 0;
  if (n > 0) {
    stored.resize((std::size_t)n);
    // The store's lock is released between the two calls, so the second may deliver fewer records;
    // the surplus is dropped.
    stored.resize((std::size_t)std::clamp(g_PkDayStore->ReadStock(stored.data(), s->market, s->code, n), 0, n));
  }
  const bool today = stored.empty() || stored.back().date < g_ListDate;
  // The current day takes one slot, and the latest records fill the rest: with count 5 and eight
  // older records, the last four are kept.
  const int keep = std::min<int>((int)stored.size(), today ? count - 1 : count);
  auto* out = static_cast<std::uint8_t*>(items);
  int written = 0;
  for (std::size_t i = stored.size() - (std::size_t)keep; i < stored.size(); ++i) {
    const DayItem it = StoredItem(stored[i]);
    std::memcpy(out + (std::size_t)written++ * kPkDayItemSize, &it, sizeof it);
  }
  if (today) {
    const DayItem it = TodayItem(this, s);
    std::memcpy(out + (std::size_t)written++ * kPkDayItemSize, &it, sizeof it);
  }
  return written;
}
