// Capital changes, price adjustment and the reference data files.
#include "data/gbbq_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/blowfish.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/history_file.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"

namespace {

// Loads the capital-change table from the cache folder on first use and answers from it: the
// events of a security, its share capital at given dates, and the adjustment of bars over those
// events. Load keeps a numeric code beside each record, and Belongs matches securities through it.
// The relation and profile files are loaded in the same lazy way, and for all three a failure is
// remembered and not tried again. The two HK reference files are not kept: their fields go
// straight into the stock records.
constexpr const char kHkKeyRole[] = "HkReference";
constexpr const char kHkBuiltinKey[] = "GUARDS19641127_PLMQZ";   // hkcwdata.dat, hkwarrant.dat
constexpr std::size_t kMaxGbbqFile = (std::size_t)256 << 20;

// Codes are compared as numbers, so leading zeros drop out: "000001" gives 1. Text without leading
// digits gives 0, which Belongs treats as no match.
std::int32_t CodeValue(const char* code, std::size_t size) {
  std::string s(FieldText(code, size));
  errno = 0;
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT_MAX || v < INT_MIN) return 0;
  return (std::int32_t)v;
}

// The code of a relation or profile record: bytes that are neither ASCII
// letters nor digits become blanks, the last byte of the field ends it, and
// the text is trimmed.
void CleanCode(char* code, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = (unsigned char)code[i];
    if (c != 0 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) code[i] = ' ';
  }
  code[size - 1] = 0;
  std::size_t len = std::strlen(code), start = 0;
  while (start < len && code[start] == ' ') ++start;
  while (len > start && code[len - 1] == ' ') --len;
  // Source and target overlap, hence memmove. The zeroed rest also ends the text: a 7-byte field
  // holding " 700  " becomes "700" and four zero bytes.
  std::memmove(code, code + start, len - start);
  std::memset(code + (len - start), 0, size - (len - start));
}

// Dates are yyyymmdd numbers, so 20240315 / 10000 gives 2024.
int CurrentYear() {
  int d = g_ServerDate > 0 ? g_ServerDate : TodayDate();
  return d / 10000;
}

// Modes 1 and 3 rewrite the bars before an event, 2 and 4 those from it on. With any other mode
// both adjusting methods return without touching a bar.
bool Forward(int mode) { return mode == 1 || mode == 3; }
bool Backward(int mode) { return mode == 2 || mode == 4; }
bool IsMultiDay(int kind) { return kind == 5 || kind == 6 || kind == 9 || kind == 10 || kind == 11; }

void AdjustPricesForward(bar_record& b, const gbbq_record& e) {
  b.open = AdjustPriceForward(b.open, e);
  b.high = AdjustPriceForward(b.high, e);
  b.low = AdjustPriceForward(b.low, e);
  b.close = AdjustPriceForward(b.close, e);
}
void AdjustPricesBackward(bar_record& b, const gbbq_record& e) {
  b.open = AdjustPriceBackward(b.open, e);
  b.high = AdjustPriceBackward(b.high, e);
  b.low = AdjustPriceBackward(b.low, e);
  b.close = AdjustPriceBackward(b.close, e);
}
// A share split (kind 11) keeps amount = price x volume: the volume moves by
// the factor the prices move against, the amount stays; a factor of 1 or
// less is no split and changes nothing. Bonus and rights shares change the
// amount by the cash paid in and out.
void AdjustVolumeForward(bar_record& b, const gbbq_record& e) {
  if (e.kind == 11) {
    if (e.v3 > 1.0f) b.volume = ClampToInt32(b.volume * (double)e.v3);
    return;
  }
  double vol = b.volume;
  // Both lines need the volume from before the event, so it is held in vol. With vol 1000, v1 2,
  // v2 5, v3 3 and v4 1 the amount gains 500 and loses 200, and the volume becomes 14 * 1000 * 0.1
  // = 1400.
  b.amount = (float)(b.amount + vol * e.v2 * e.v4 * 0.1 - vol * e.v1 * 0.1);
  b.volume = ClampToInt32((e.v4 + e.v3 + 10.0) * vol * 0.1);
}
void AdjustVolumeBackward(bar_record& b, const gbbq_record& e) {
  if (e.kind == 11) {
    if (e.v3 > 1.0f) b.volume = ClampToInt32(b.volume / (double)e.v3);
    return;
  }
  double d = e.v3 + e.v4 + 10.0;
  if (std::fabs(d) < 1e-6) return;
  // Takes the forward step back, so the volume comes first and the amount uses the reduced one:
  // 1400 * 10 / 14 = 1000, then the amount loses 500 and gains 200.
  b.volume = ClampToInt32(b.volume * 10.0 / d);
  double vol = b.volume;
  b.amount = (float)(b.amount - vol * e.v2 * e.v4 * 0.1 + vol * e.v1 * 0.1);
}
// An event the formulas cannot apply (a zero divisor) changes nothing.
bool Usable(const gbbq_record& e) {
  // Passes whatever its factor, since the kind 11 formulas do not divide by a factor of 1 or less.
  if (e.kind == 11) return true;
  return std::fabs(e.v4 + e.v3 + 10.0) > 1e-6;
}

// The weights add up to 1, so the result lies between both prices, nearer the second: 10 and 20
// give 3.82 + 12.36 = 16.18.
const float kBlendOld = 0.382f, kBlendNew = 0.618f;
float Blend(float a, float b) { return kBlendOld * a + kBlendNew * b; }

}  // namespace

float AdjustPriceForward(float p, const gbbq_record& e) {
  if (e.kind == 11) return e.v3 > 1.0f ? p / e.v3 : p;
  double d = e.v4 + e.v3 + 10.0;
  if (std::fabs(d) < 1e-6) return p;
  // The values count against ten shares. A price of 20 with v1 2, v2 5, v3 3 and v4 1 becomes (200
  // - 2 + 5) / 14 = 14.5.
  return (float)((10.0 * p - e.v1 + e.v4 * e.v2) / d);
}

// The inverse of AdjustPriceForward: with the same event 14.5 becomes (14 * 14.5 + 2 - 5) * 0.1 =
// 20. It divides by nothing that can be zero, so it needs no test for it.
float AdjustPriceBackward(float p, const gbbq_record& e) {
  if (e.kind == 11) return e.v3 > 1.0f ? p * e.v3 : p;
  return (float)(((e.v3 + e.v4 + 10.0) * p + e.v1 - e.v2 * e.v4) * 0.1);
}

// Without a path of its own the table follows g_PrivatePath as it stands at each file access.
CGbbqTable::CGbbqTable() : m_useGlobalPath(true) {}
CGbbqTable::CGbbqTable(const std::string& dataPath) : m_dataPath(dataPath), m_useGlobalPath(false) {}
CGbbqTable::~CGbbqTable() = default;

// No separator is put before hq_cache, so either path must end with one.
std::string CGbbqTable::CachePath(const char* name) const {
  return (m_useGlobalPath ? g_PrivatePath : m_dataPath) + "hq_cache\\" + name;
}

int CGbbqTable::Load() {
  // A table without records counts as loaded and gives 0, which is why callers test for a result
  // below 0.
  if (m_state == 1) return (int)m_records.size();
  if (m_state == -1) return -1;
  // Set before the read, so that each early return below leaves the failure recorded. It becomes 1
  // only when every record is ready.
  m_state = -1;
  std::string bytes;
  if (!ReadWholeFile(CachePath("gbbq"), &bytes, kMaxGbbqFile) || bytes.size() < 4) return -1;
  std::int32_t n;
  std::memcpy(&n, bytes.data(), 4);
  // The leading count must agree exactly with the file length; a partial or surplus record refuses
  // the whole file. The sign is tested before n is converted to an unsigned size.
  if (n < 0 || (bytes.size() - 4) % sizeof(gbbq_record) != 0 ||
      (std::size_t)n != (bytes.size() - 4) / sizeof(gbbq_record))
    return -1;
  try {
    m_records.resize((std::size_t)n);
    // m_codes runs in step with m_records, index for index, so a failed allocation of either
    // empties both.
    m_codes.resize((std::size_t)n);
  } catch (const std::bad_alloc&) {
    m_records.clear();
    m_codes.clear();
    AppMessageBox(nullptr, "内存申请错", MB_OK);
    return -1;
  }
  std::string key = GetCipherKey(kGbbqKeyRole, kGbbqBuiltinKey);
  CBlowfish bf(key.data(), (short)key.size());
  for (std::int32_t i = 0; i < n; ++i) {
    unsigned char raw[sizeof(gbbq_record)];
    std::memcpy(raw, bytes.data() + 4 + (std::size_t)i * sizeof(gbbq_record), sizeof raw);
    // Each record is enciphered on its own: its first 24 bytes, three 8-byte blocks, are
    // deciphered and the rest is taken as it is.
    bf.Decrypt(raw, 24);
    raw[7] = 0;
    gbbq_record& r = m_records[(std::size_t)i];
    std::memcpy(&r, raw, sizeof r);
    m_codes[(std::size_t)i] = CodeValue(r.code, sizeof r.code);
    // Dividends are held in the trading currency of B shares.
    if (r.kind == 1 && r.v1 > 0.0001f) {
      char code[7] = {};
      std::memcpy(code, r.code, 6);
      int cls = GetSecurityClass(r.market, code);
      // A rate of 0.0001 or less leaves the dividend as filed. The division happens once, at load,
      // so a later change of the rate does not reach records already in memory. With a rate of 0.9
      // a v1 of 1.8 becomes 2.
      if (cls == kClassShBShare && g_DollarRate > 0.0001f) r.v1 /= g_DollarRate;
      if (cls == kClassSzBShare && g_HongKongRate > 0.0001f) r.v1 /= g_HongKongRate;
    }
  }
  m_state = 1;
  return n;
}

// For a security of market 0 or 1 the record's market must agree too, since the same number can
// occur in both. For other markets the code alone decides.
bool CGbbqTable::Belongs(std::size_t i, const security_record* s) const {
  std::int32_t code = CodeValue(s->code, sizeof s->code);
  if (code == 0 || m_codes[i] != code) return false;
  return (s->market != 0 && s->market != 1) || m_records[i].market == (std::uint8_t)s->market;
}

// Events come in file order and copying stops at max, so a small buffer holds the first ones of
// the file. A result of 0 stands for bad arguments, a failed load or no events alike.
int CGbbqTable::GetCapitalChanges(const security_record* s, gbbq_record* out, int max, int pricesOnly) {
  if (!s || !out || max < 1 || Load() < 0) return 0;
  int n = 0;
  for (std::size_t i = 0; i < m_records.size() && n < max; ++i) {
    const gbbq_record& r = m_records[i];
    if (r.date <= 9 || !Belongs(i, s) || (pricesOnly && !IsPriceKind(r.kind))) continue;
    out[n++] = r;
  }
  return n;
}

// Takes the events of all securities dated from g_ListDate on, in file order, until max are
// copied.
int CGbbqTable::GetRecentCapitalChanges(gbbq_record* out, int max) {
  if (!out || max < 1 || Load() < 0) return 0;
  int n = 0;
  for (const gbbq_record& r : m_records)
    if (r.date > 9 && r.date >= g_ListDate && n < max) out[n++] = r;
  return n;
}

void CGbbqTable::GetShareCapital(const security_record* s, int date, float* first, float* second, float d1, float d2) {
  float f1 = d1, f2 = d2;
  if (s && Load() >= 0) {
    // Relies on the records of a security forming one unbroken run with rising dates: the second
    // loop ends at the first record that belongs to another. Without a capital event d1 and d2
    // stand.
    std::size_t i = 0;
    while (i < m_records.size() && !Belongs(i, s)) ++i;
    for (; i < m_records.size() && Belongs(i, s); ++i) {
      const gbbq_record& r = m_records[i];
      if (r.date <= 9 || !IsCapitalKind(r.kind)) continue;
      // An event holds the capital before it in v1 and v2 and after it in v3 and v4. With 100 to
      // 150 in 2020 and 150 to 200 in 2022, a date in 2019 gives 100, one in 2021 gives 150 and
      // one in 2023 gives 200.
      if (date < r.date) {
        f1 = r.v1;
        f2 = r.v2;
        break;
      }
      f1 = r.v3;
      f2 = r.v4;
    }
  }
  if (first) *first = f1;
  if (second) *second = f2;
}

// Works in layers: the whole series gets a starting value, then each event overwrites everything
// from its date to the end, so later events win. Dates must rise.
void CGbbqTable::GetCapitalSeries(const security_record* s, const int* dates, float* first, float* second, int count,
                                  float d1, float d2) {
  if (!dates || count < 1) return;
  auto fill = [&](int from, float a, float b) {
    for (int i = from; i < count; ++i) {
      if (first) first[i] = a;
      if (second) second[i] = b;
    }
  };
  // Events before the first date are not needed, because the first capital event kept tells the
  // level before it in v1 and v2.
  std::vector<const gbbq_record*> kept;
  if (s && Load() >= 0)
    for (std::size_t i = 0; i < m_records.size(); ++i)
      if (m_records[i].date > 9 && m_records[i].date >= dates[0] && Belongs(i, s)) kept.push_back(&m_records[i]);
  const gbbq_record* decide = nullptr;
  for (const gbbq_record* r : kept)
    if (IsCapitalKind(r->kind) && r->v1 > 1.0f) {
      decide = r;
      break;
    }
  // -1 means not known yet, and the loop below writes nothing while either value is negative. This
  // keeps the defaults in place until a capital event supplies v3 and v4.
  float c1 = -1.f, c2 = -1.f;
  if (decide && decide->v1 != -1.f && decide->v2 != -1.f) {
    c1 = decide->v1;
    c2 = decide->v2;
    fill(0, c1, c2);
  } else {
    fill(0, d1, d2);
    if (decide) {
      c1 = decide->v1;
      c2 = decide->v2;
    }
  }
  for (const gbbq_record* r : kept) {
    if (IsCapitalKind(r->kind) && r->v3 > 0.0001f) {
      c1 = r->v3;
      c2 = r->v4;
    }
    // Events after the last date are passed over. For dates 0102, 0103 and 0104, an event on 0103
    // from 100 to 150 gives 100, 150, 150.
    if (c1 >= 0 && c2 >= 0 && dates[count - 1] >= r->date) {
      int from = 0;
      while (from < count && dates[from] < r->date) ++from;
      fill(from, c1, c2);
    }
  }
}

// Rewrites the bars in place; they must be in date order. first and last bound only the search for
// the event bar, while the rewriting runs back to bar 0 or on to count.
void CGbbqTable::AdjustBars(const security_record* s, bar_record* bars, int first, int last, int count, int mode,
                            int periodKind) {
  if (!s || !bars || count < 1 || (!Forward(mode) && !Backward(mode)) || Load() < 0) return;
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (first > last) return;
  std::vector<gbbq_record> events;
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const gbbq_record& r = m_records[i];
    if ((r.kind == 1 || r.kind == 11) && r.date > 9 && Belongs(i, s) && Usable(r)) events.push_back(r);
  }
  // In this setting g_PartZu splits the events: forward adjustment uses those up to that date,
  // backward adjustment those from it on.
  const bool partial = g_ZuType == 3;
  const bool volumes = g_VolZu != 0;
  const bool multi = IsMultiDay(periodKind);
  if (Forward(mode)) {
    for (const gbbq_record& e : events) {
      if (partial && e.date > g_PartZu) continue;
      int j = -1;
      for (int i = first; i <= last; ++i) {
        if (bars[i].date < e.date) continue;
        // The bar before must be older than the event; otherwise the event lies ahead of the
        // searched range and j stays -1. Bar 0 has no bar before it, so only the exact date counts
        // there.
        if (i == 0 ? bars[i].date == e.date : bars[i - 1].date < e.date) j = i;
        break;
      }
      if (j < 0) continue;
      // Bars from the event on already trade at the new level and stay. A bar ahead of several
      // events is adjusted once for each, in turn.
      for (int i = 0; i < j; ++i) {
        AdjustPricesForward(bars[i], e);
        if (volumes) AdjustVolumeForward(bars[i], e);
      }
      if (!multi || j == 0) continue;
      // The event bar holds days before and after the event.
      bar_record& b = bars[j];
      const bar_record& prev = bars[j - 1];
      // The previous bar has just been adjusted, so both neighbours are on the new price level and
      // can be blended. The close stays, since the period ends after the event, and high and low
      // are widened to include it.
      if (j < count - 1) {
        const bar_record& next = bars[j + 1];
        b.open = Blend(prev.open, next.open);
        b.high = std::max(Blend(prev.high, next.high), b.close);
        b.low = std::min(Blend(prev.low, next.low), b.close);
      } else {
        float oldOpen = b.open, oldHigh = b.high;
        b.open = AdjustPriceForward(b.open, e);
        b.high = AdjustPriceForward(b.high, e);
        // Without a next bar the bar's own prices are adjusted, but a result under 90% of the
        // previous close is taken back: with a previous close of 10, a high below 9 returns to its
        // old value.
        if (0.9f * prev.close > b.high) b.high = oldHigh;
        // A high left under the close is mirrored to the other side of it: high 9.5 and close 10
        // give 10.5. The low is mirrored about the open in the same way below.
        if (b.high < b.close) b.high = 2 * b.close - b.high;
        if (0.9f * prev.close > b.open) {
          b.open = oldOpen;
          b.high = oldHigh;
        }
        if (b.open < b.low) b.low = 2 * b.open - b.low;
      }
    }
  } else {
    // Latest event first: a bar after two events must be taken back over the later one before the
    // earlier. The order matters because the formulas add as well as multiply.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      const gbbq_record& e = *it;
      if (e.date < bars[0].date || (partial && e.date < g_PartZu)) continue;
      int k = -1;
      for (int i = first; i <= last; ++i)
        if (bars[i].date >= e.date) {
          k = i;
          break;
        }
      if (k < 0) continue;
      // The later bars go first, because the blend below reads the next bar and needs it on the
      // old price level, where the previous bar already is. Here the close is blended too, as it
      // comes from after the event.
      for (int i = k + 1; i < count; ++i) {
        AdjustPricesBackward(bars[i], e);
        if (volumes) AdjustVolumeBackward(bars[i], e);
      }
      bar_record& b = bars[k];
      if (multi && k > 0 && k < count - 1) {
        const bar_record& prev = bars[k - 1];
        const bar_record& next = bars[k + 1];
        b.open = Blend(prev.open, next.open);
        b.close = Blend(prev.close, next.close);
        b.high = std::max(Blend(prev.high, next.high), b.close);
        b.low = std::min(Blend(prev.low, next.low), b.close);
      } else {
        AdjustPricesBackward(b, e);
      }
    }
  }
}

void CGbbqTable::AdjustMinuteBars(const security_record* s, bar_record* bars, int first, int last, int count, int mode,
                                  int yearsBack) {
  if (!s || !bars || count < 1 || (!Forward(mode) && !Backward(mode)) || Load() < 0) return;
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (first > last) return;
  // Minute bars are matched by month and day alone, so only the events of a single year may take
  // part; yearsBack picks which.
  const int year = CurrentYear() - yearsBack;
  std::vector<gbbq_record> events;
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const gbbq_record& r = m_records[i];
    if ((r.kind == 1 || r.kind == 11) && r.date > 9 && r.date / 10000 == year && Belongs(i, s) && Usable(r))
      events.push_back(r);
  }
  const bool partial = g_ZuType == 3;
  const bool volumes = g_VolZu != 0;
  // The bar of the event's month-day, or the first bar after it whose
  // predecessor lies before it.
  auto eventBar = [&](const gbbq_record& e) {
    // For an event on 0615 with bars on 0614 and then 0617, this gives the first bar of 0617. When
    // the day itself has bars, its first one is found.
    int md = e.date % 10000;
    for (int i = first; i <= last; ++i) {
      int d = BarMonthDay(bars[i].date);
      if (d == md) return i;
      if (d > md && i > 0 && BarMonthDay(bars[i - 1].date) < md) return i;
    }
    return -1;
  };
  if (Forward(mode)) {
    for (const gbbq_record& e : events) {
      if (partial && e.date > g_PartZu) continue;
      // With no event bar this is -1 and the loop below does not run.
      int j = eventBar(e);
      for (int i = 0; i < j; ++i) {
        AdjustPricesForward(bars[i], e);
        if (volumes) AdjustVolumeForward(bars[i], e);
      }
    }
  } else {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (partial && it->date < g_PartZu) continue;
      int k = eventBar(*it);
      if (k < 0) continue;
      // A minute bar lies wholly on one side of the event, so the event bar is adjusted like the
      // rest and nothing is blended.
      for (int i = k; i < count; ++i) {
        AdjustPricesBackward(bars[i], *it);
        if (volumes) AdjustVolumeBackward(bars[i], *it);
      }
    }
  }
}

void CGbbqTable::LoadRelations() {
  if (m_relationState) return;
  m_relationState = -1;
  std::string b;
  if (!ReadWholeFile(CachePath("relation.dat"), &b) || b.size() < 2) return;
  std::int16_t g;
  std::memcpy(&g, b.data(), 2);
  // The file holds a 16-bit group count, one 16-bit size for each group, then the records of all
  // groups back to back. Two groups of 3 and 4 put the first record at byte 6 and need 7 records;
  // surplus bytes are ignored.
  if (g < 1 || b.size() < 2 + 2 * (std::size_t)g) return;
  std::vector<std::int16_t> sizes((std::size_t)g);
  std::memcpy(sizes.data(), b.data() + 2, 2 * (std::size_t)g);
  std::size_t total = 0;
  for (std::int16_t s : sizes) {
    if (s < 0) return;
    total += (std::size_t)s;
  }
  std::size_t base = 2 + 2 * (std::size_t)g;
  if (b.size() < base + total * sizeof(relation_record)) return;
  m_relations.resize(total);
  if (total) std::memcpy(m_relations.data(), b.data() + base, total * sizeof(relation_record));
  for (relation_record& r : m_relations) CleanCode(r.code, sizeof r.code);
  m_groupSizes = std::move(sizes);
  m_relationState = 1;
}

// Copies each group that contains the security, whole and with the security itself in it.
int CGbbqTable::GetRelatedStocks(const security_record* s, relation_record* out, int max) {
  if (!s || !out || max < 1) return 0;
  LoadRelations();
  if (m_relationState != 1) return 0;
  std::string code(FieldText(s->code, sizeof s->code));
  int copied = 0;
  std::size_t start = 0;
  for (std::int16_t size : m_groupSizes) {
    bool match = false;
    for (std::size_t i = start; i < start + (std::size_t)size; ++i) {
      const relation_record& r = m_relations[i];
      // A record whose own market is neither 0 nor 1 matches by code alone.
      if ((r.market == s->market || (r.market != 0 && r.market != 1)) && code == r.code) {
        match = true;
        break;
      }
    }
    if (match) {
      // Groups are not split, and the total must stay below max: with max 10 and 6 copied, a group
      // of 3 is taken, while one of 4 ends the search.
      if (copied + size >= max) break;
      std::copy(m_relations.begin() + (std::ptrdiff_t)start, m_relations.begin() + (std::ptrdiff_t)(start + (std::size_t)size),
                out + copied);
      copied += size;
    }
    start += (std::size_t)size;
  }
  return copied;
}

void CGbbqTable::LoadProfiles() {
  if (m_profileState) return;
  m_profileState = -1;
  std::string b;
  if (!ReadWholeFile(CachePath("profile.dat"), &b) || b.empty() || b.size() % kProfileRecordSize != 0) return;
  m_profiles.assign(b.begin(), b.end());
  for (std::size_t off = 0; off < m_profiles.size(); off += kProfileRecordSize) {
    char* r = m_profiles.data() + off;
    CleanCode(r + 1, 7);
    // These zeros stop a string read that starts ahead of them from running on past the record.
    r[16] = 0;
    r[63] = 0;
  }
  m_profileState = 1;
}

// Hands out the table's own memory, not a copy: the caller must not free it, and it lasts no
// longer than the table.
int CGbbqTable::GetProfiles(char** out) {
  LoadProfiles();
  if (m_profileState != 1) {
    if (out) *out = nullptr;
    return -1;
  }
  if (out) *out = m_profiles.data();
  return (int)(m_profiles.size() / kProfileRecordSize);
}

// out must have room for max records of kProfileRecordSize bytes. Unlike the other lookups, the
// market must agree for every security.
int CGbbqTable::FindProfile(const security_record* s, char* out, int max) {
  if (!s || !out || max < 1) return 0;
  LoadProfiles();
  if (m_profileState != 1) return 0;
  std::string code(FieldText(s->code, sizeof s->code));
  int n = 0;
  for (std::size_t off = 0; off < m_profiles.size() && n < max; off += kProfileRecordSize) {
    const char* r = m_profiles.data() + off;
    if ((std::uint8_t)r[0] == (std::uint8_t)s->market && code == std::string(FieldText(r + 1, 7))) {
      std::memcpy(out + (std::size_t)n * kProfileRecordSize, r, kProfileRecordSize);
      ++n;
    }
  }
  return n;
}

namespace {

// The plain text of an enciphered reference file, cut into lines of at most
// 1,023 bytes (a longer line goes on in the next one).
std::vector<std::string> ReadEncipheredLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string b;
  if (!ReadWholeFile(path, &b) || b.empty()) return lines;
  std::string key = GetCipherKey(kHkKeyRole, kHkBuiltinKey);
  CBlowfish bf(key.data(), (short)key.size());
  // A last block that ends exactly at the file end is left as read: 17 bytes have 16 deciphered,
  // 16 bytes only 8. The test for an empty file keeps size - 1 from wrapping.
  bf.Decrypt(b.data(), (unsigned)((b.size() - 1) / 8 * 8));
  // The text ends at the first zero byte, if there is one.
  std::string_view text(b.data(), std::strlen(b.c_str()) < b.size() ? std::strlen(b.c_str()) : b.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (end - pos > 1023) end = pos + 1023;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// Splits a reference line into at most 10 fields: an empty field between two
// bars reads "0"; CR and LF end the line.
std::vector<std::string> SplitReferenceLine(const std::string& line) {
  std::string w;
  for (std::size_t i = 0; i < line.size(); ++i) {
    w += line[i];
    // "a||b" becomes "a|0|b", so later fields keep their positions. A bar at the line end adds no
    // field, which is why callers test the field count before each use.
    if (line[i] == '|' && i + 1 < line.size() && line[i + 1] == '|') w += '0';
  }
  std::vector<std::string> f;
  std::string cur;
  for (char c : w) {
    if (c == '|' || c == '\r' || c == '\n') {
      if (c == '|' || !cur.empty()) f.push_back(cur);
      cur.clear();
      if (c != '|') break;
    } else {
      cur += c;
    }
    if (f.size() == 10) break;
  }
  if (!cur.empty() && f.size() < 10) f.push_back(cur);
  return f;
}

long ParseLong(const std::string& s) {
  errno = 0;
  long v = std::strtol(s.c_str(), nullptr, 10);
  return std::clamp(v, (long)INT_MIN, (long)INT_MAX);
}

// Copies bytes, so the offset needs no alignment. The size of T decides how much is overwritten,
// so callers name the type that belongs at the offset.
template <class T>
void Put(security_record* s, std::size_t offset, T v) {
  std::memcpy(reinterpret_cast<char*>(s) + offset, &v, sizeof v);
}

// The callback is asked only while there is no stock table; a miss in the table is final. An
// unknown market gives null.
security_record* FindInMarket(const char* shortName, const std::string& code) {
  int id = GetDsMarketIdByName(shortName);
  if (id < 0) return nullptr;
  if (g_StockTable) return g_StockTable->FindDsStock(id, code.c_str());
  return CodeRuleData().findDsStock ? CodeRuleData().findDsStock(id, code.c_str()) : nullptr;
}

}  // namespace

void CGbbqTable::LoadHkReferenceData() {
  for (const std::string& line : ReadEncipheredLines(CachePath("hkcwdata.dat"))) {
    std::vector<std::string> f = SplitReferenceLine(line);
    if (f.empty() || f[0].empty()) continue;
    // The second market is tried only when the first has no such code; lines for unknown codes are
    // skipped.
    security_record* s = FindInMarket("KH", f[0]);
    if (!s) s = FindInMarket("KG", f[0]);
    if (!s) continue;
    auto num = [&](std::size_t i) { return std::atof(f[i].c_str()); };
    // Fields missing at the line end leave the stock record as it was, while an empty field in the
    // middle reads "0" and overwrites with zero. A first value of 1250000 is stored as 125.
    if (f.size() > 1) Put<float>(s, 112, (float)(num(1) * 0.0001));
    if (f.size() > 2) Put<std::int32_t>(s, 84, (std::int32_t)ParseLong(f[2]));
    if (f.size() > 3) Put<float>(s, 156, (float)num(3));
    if (f.size() > 4) Put<float>(s, 204, (float)(num(4) * 0.01));
    if (f.size() > 5) Put<float>(s, 116, (float)(num(5) * 0.01));
    if (f.size() > 6) Put<float>(s, 120, (float)num(6));
    if (f.size() > 7) Put<float>(s, 152, (float)num(7));
    if (f.size() > 8) Put<float>(s, 196, (float)num(8));
  }
  for (const std::string& line : ReadEncipheredLines(CachePath("hkwarrant.dat"))) {
    std::vector<std::string> f = SplitReferenceLine(line);
    if (f.empty() || f[0].empty()) continue;
    security_record* s = FindInMarket("KR", f[0]);
    if (!s) continue;
    if (f.size() > 1) Put<std::int32_t>(s, 88, (std::int32_t)ParseLong(f[1]));
    // The same offset as field 4 of hkcwdata.dat, but stored here without the factor 0.01.
    if (f.size() > 2) Put<float>(s, 204, (float)std::atof(f[2].c_str()));
    if (f.size() > 3) Put<std::int16_t>(s, 80, (std::int16_t)ParseLong(f[3]));
    if (f.size() > 4) Put<std::int16_t>(s, 82, (std::int16_t)ParseLong(f[4]));
    if (f.size() > 5) Put<float>(s, 200, (float)std::atof(f[5].c_str()));
  }
}
