// Local history: paths, readers of every period, today's bar from the quote,
// page cache, mergers, adjustment driver and the capital-change wrappers.
#include "data/history.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KV_WIDE_WEEKS 1
#endif

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/gbbq_table.h"
#include "data/history_file.h"
#include "data/pkday_store.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "common/state/shell_state.h"

namespace {

constexpr int kMaxDayRead = 30000;
constexpr int kClosedFundLastScaled = 20030302;

bool HomeMarket(int m) { return m == 0 || m == 1; }

// A code that may become part of a file name.
bool SafeCode(std::string_view code) {
  if (code.empty() || code == "." || code == "..") return false;
  if (code.find("..") != std::string_view::npos) return false;
  for (char c : code) {
    unsigned char u = (unsigned char)c;
    if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      return false;
  }
  return true;
}

std::string CodeOf(const security_record* s) { return std::string(FieldText(s->code, sizeof s->code)); }

int DsMarketNumber(const security_record* s) { return s->market == ' ' ? 31 : (int)(std::uint8_t)s->market; }

bool IsMin5Kind(int kind) { return kind >= 0 && kind < kHistMin5Kinds; }
bool IsDayFileKind(int kind) { return kind == 4 || kind == 5 || kind == 6 || kind == 10 || kind == 11; }
bool IsPeriodKind(int kind) { return kind == 5 || kind == 6 || kind == 9 || kind == 10 || kind == 11; }

int ClassOf(const security_record* s) {
  char code[16] = {};
  std::memcpy(code, s->code, sizeof s->code);
  return GetSecurityClass(s->market, code);
}
bool IsIndexRec(const security_record* s) { return IsIndexSecurity(s) != 0; }

int MonthLength(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 1 : 0);
}

// Weekday of a Gregorian date, 0 Sunday .. 6 Saturday.
int WeekdayOf(int y, int m, int d) {
  static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  y -= m < 3;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

}  // namespace

int WeekKeyOf(int date) {
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (y < 1980 || y > 4000 || m < 1 || m > 12 || d < 1 || d > MonthLength(y, m)) return WeekEndDate(date);
  int wd = WeekdayOf(y, m, d);
  if (wd == 0 || wd >= 5) return date;
  d += 5 - wd;   // on to Friday, perhaps into the next month or year
  int len = MonthLength(y, m);
  if (d > len) {
    d -= len;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  return y * 10000 + m * 100 + d;
}

namespace {

// The week after a Friday, then the weeks after that one by one: each
// week's Monday and Friday by adding days within the month, the month's
// length looked up only when a week runs into the next month (a day past the
// month's length goes on into the next month, of the next year after
// December).
class WeekAfter {
public:
  // The week after the Friday `friday`; false, and Monday and Friday 0, when
  // it is not a date of 1980 or later.
  bool Start(int friday) {
    m_monday = m_friday = 0;
    const int d = friday % 100, m = friday / 100 % 100;
    if (friday < 19800000 || m < 1 || m > 12 || d < 1) return false;
    m_day = d;
    m_base = friday - d;
    m_len = MonthLength(friday / 10000, m);
    m_nextBase = m_base + (m == 12 ? 8900 : 100);
    Set();
    return true;
  }
  // On to the week after the one held (which must be a week).
  void Step() {
    if (m_day + 14 <= m_len) {   // the held Friday and the next one in the same month
      m_day += 7;
      m_monday = m_friday + 3;
      m_friday += 7;
      return;
    }
    m_day += 7;
    if (m_day > m_len) {
      m_day -= m_len;
      m_base = m_nextBase;
      const int m = m_base / 100 % 100;
      m_len = MonthLength(m_base / 10000, m);
      m_nextBase = m_base + (m == 12 ? 8900 : 100);
    }
    Set();
  }
  int Monday() const { return m_monday; }
  int Friday() const { return m_friday; }

private:
  void Set() {
    m_monday = m_day + 3 > m_len ? m_nextBase + m_day + 3 - m_len : m_base + m_day + 3;
    m_friday = m_day + 7 > m_len ? m_nextBase + m_day + 7 - m_len : m_base + m_day + 7;
  }
  int m_monday = 0, m_friday = 0;
  // The Friday before the week: its day, its month's length, YYYYMM00 of its
  // month and of the month after.
  int m_day = 0, m_len = 0, m_base = 0, m_nextBase = 0;
};

// Whether runs of whole weeks in a day file may be folded several records at
// a time (SetWideWeekFolds).
std::atomic<bool> g_wideWeeks{true};

#if KV_WIDE_WEEKS
bool WideWeeksAvailable() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The running whole weeks of a day file folded with the wide instructions
// (AVX2): from p, while weeks of five rising days follow one another, each
// from the Monday to the Friday of the week after the last Friday, each
// week's bar into out (the last one too, though the fold goes on with it as
// its open period): the same fields, sums in the same order and the same
// double products rounded to float as the day-by-day fold. The number of
// weeks folded (0: p does not start one); p, prev and weeks moved past them,
// periodEnd the last one's Friday.
template <bool kLots, bool kIndex>
__attribute__((target("avx2"))) int FoldWholeWeeksWide(const day_file_record*& pIo, const day_file_record* end,
                                                       int& prevIo, WeekAfter& weeksIo, int& periodEndIo, double scale,
                                                       bar_record*& outIo) {
  // Held in locals: the stores of the bars could otherwise be taken to
  // reach the caller's week and period end, reloaded after every bar.
  const day_file_record* p = pIo;
  bar_record* out = outIo;
  long long prev = prevIo;
  WeekAfter weeks = weeksIo;
  int periodEnd = periodEndIo;
  const __m256d by = _mm256_set1_pd(scale);
  int folded = 0;
  while (end - p >= 5) {
    const long long d0 = p[0].date, d1 = p[1].date, d2 = p[2].date, d3 = p[3].date, d4 = p[4].date;
    if (((prev - d0) & (weeks.Monday() - d0 - 1) & (d4 - weeks.Friday() - 1) & (d0 - d1) & (d1 - d2) & (d2 - d3) &
         (d3 - d4)) >= 0)
      break;
    periodEnd = weeks.Friday();
    weeks.Step();
    // Date, open, high, low of each day: the largest high and smallest low;
    // with the first open and the last close, the four prices of the week.
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3));
    const __m128i r4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    const __m128i hi = _mm_max_epi32(_mm_max_epi32(_mm_max_epi32(r0, r1), _mm_max_epi32(r2, r3)), r4);
    const __m128i lo = _mm_min_epi32(_mm_min_epi32(_mm_min_epi32(r0, r1), _mm_min_epi32(r2, r3)), r4);
    const __m128i ohl = _mm_blend_epi32(_mm_blend_epi32(r0, hi, 0x4), lo, 0x8);   // date, open, high, low
    const __m128i tail4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p[4].close));
    const __m128i prices = _mm_alignr_epi8(tail4, ohl, 4);   // open, high, low, close
    bar_record& b = *out++;
    b.date = (std::int32_t)d4;
    _mm_storeu_ps(&b.open, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(prices), by)));
    float a = 0;
    a += p[0].amount;
    a += p[1].amount;
    a += p[2].amount;
    a += p[3].amount;
    a += p[4].amount;
    b.amount = a;
    long long v;
    if (kLots)
      v = (long long)(p[0].volume / 100) + (long long)(p[1].volume / 100) + (long long)(p[2].volume / 100) +
          (long long)(p[3].volume / 100) + (long long)(p[4].volume / 100);
    else
      v = (long long)p[0].volume + (long long)p[1].volume + (long long)p[2].volume + (long long)p[3].volume +
          (long long)p[4].volume;
    b.volume = (std::int32_t)std::clamp<long long>(v, INT32_MIN, INT32_MAX);
    if (kIndex) {
      const int up = p[0].up_count + p[1].up_count + p[2].up_count + p[3].up_count + p[4].up_count;
      const int down = p[0].down_count + p[1].down_count + p[2].down_count + p[3].down_count + p[4].down_count;
      b.up_count = (std::int16_t)std::clamp(up, -32768, 32767);
      b.down_count = (std::int16_t)std::clamp(down, -32768, 32767);
    } else {
      std::memcpy(&b.up_count, &p[4].up_count, 4);
    }
    prev = d4;
    p += 5;
    ++folded;
    if (d4 != periodEnd) break;
  }
  pIo = p;
  outIo = out;
  prevIo = (int)prev;
  weeksIo = weeks;
  periodEndIo = periodEnd;
  return folded;
}
#endif

// The day's key by which a period groups its days.
int PeriodKey(int kind, int date) {
  switch (kind) {
    case 5: return WeekKeyOf(date);
    case 6: return MonthStartDate(date);
    case 10: return QuarterStartDate(date);
    case 11: return YearStartDate(date);
    default: return date;
  }
}

// The last date with the same key (a key of 0, an invalid date, has none).
int PeriodEnd(int kind, int key) {
  if (key == 0) return 0;
  switch (kind) {
    case 5: return key;          // the Friday (a weekend day is its own period)
    case 6: return key + 30;     // YYYYMM01 -> YYYYMM31
    case 10: return key + 230;   // the quarter's first month + 2, day 31
    case 11: return key + 1130;  // YYYY0101 -> YYYY1231
    default: return 0;
  }
}

// Days per period bar when reading enough day bars for max periods.
long long DaysPerPeriod(int kind, int n) {
  switch (kind) {
    case 5: return 5;
    case 6: return 24;
    case 9: return n < 1 ? 1 : n;
    default: return 300;
  }
}

std::int16_t AddCount(std::int16_t a, int b) {
  int s = a + b;
  return (std::int16_t)std::clamp(s, -32768, 32767);
}

// Folds one day into a period bar that was started with its first day.
void FoldDay(bar_record& acc, const bar_record& d, bool first, long long volume, bool sumCounts) {
  if (first) {
    acc = bar_record{};
    acc.open = d.open;
    acc.high = d.high;
    acc.low = d.low;
  }
  acc.date = d.date;
  if (d.high > acc.high) acc.high = d.high;
  if (d.low < acc.low) acc.low = d.low;
  acc.close = d.close;
  acc.amount += d.amount;
  long long v = (long long)acc.volume + volume;
  acc.volume = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (std::int32_t)v;
  if (sumCounts) {
    acc.up_count = AddCount(acc.up_count, d.up_count);
    acc.down_count = AddCount(acc.down_count, d.down_count);
  } else {
    acc.up_count = d.up_count;
    acc.down_count = d.down_count;
  }
}

// Today's bar as the quote has it.
bar_record BarFromQuote(const security_record* s, const quote_record& q, int date, bool index) {
  bar_record b{};
  b.date = date;
  if (q.open >= 0.0001f && q.high >= 0.0001f && q.low >= 0.0001f && q.last >= 0.0001f) {
    b.open = q.open;
    b.high = q.high;
    b.low = q.low;
    b.close = q.last;
  } else {
    b.open = b.high = b.low = b.close = q.prev_close;
  }
  b.high = std::max(b.high, b.close);
  b.low = std::min(b.low, b.close);
  if (!index && IsIndexOrStockType(s->market, s->code))
    b.volume = ClampToInt32((double)q.volume * s->volume_unit);
  else
    b.volume = ClampToInt32((double)q.volume);
  b.amount = s->amount_factor * q.amount;
  if (index) {
    b.up_count = (std::int16_t)(q.bid_volume[0] & 0xFFFF);
    b.down_count = (std::int16_t)(q.ask_volume[0] & 0xFFFF);
  }
  return b;
}

// The volume today adds to a period bar.
long long PeriodVolume(const security_record* s, const quote_record& q, int kind, bool index) {
  int cls = ClassOf(s);
  bool stockType = IsIndexOrStockType(s->market, s->code) != 0;
  if (VolumeIsInLots(cls, kind)) {
    if (cls == kClassSzWarrant || cls == kClassShWarrant || index) return q.volume / 100;
    if (stockType) return ClampToInt32((double)q.volume * s->volume_unit * 0.01);
    return q.volume / 100;
  }
  if (index) return q.volume;
  if (stockType) return ClampToInt32((double)q.volume * s->volume_unit);
  return q.volume;
}

double DayFileFactor(const security_record* s) {
  int cls = ClassOf(s);
  if (cls == kClassSzRepo || cls == kClassShRepo) return 100.0;
  // GetPriceDecimals lowers stored decimals of extended records only; the
  // day files read here are the exchanges'.
  return GetPriceDecimals(const_cast<security_record*>(s)) == 3 ? 1000.0 : 100.0;
}

bool IsClosedFund(const security_record* s) {
  int cls = ClassOf(s);
  return cls == kClassSzClosedFund || cls == kClassShFund;
}

int ServerToday() { return g_ServerDate; }

template <class Rec>
int GroupDays(const Rec* days, int nDays, int kind, int n, bool lots, bool index, double scale,
              std::vector<bar_record>& bars);

}  // namespace

// ---------------------------------------------------------------- paths

std::string DayFilePath(const security_record* s) {
  if (!s) return {};
  std::string code = CodeOf(s);
  if (!SafeCode(code)) return {};
  if (!HomeMarket(s->market)) return g_HomePath + "vipdoc\\ds\\lday\\" + std::to_string(DsMarketNumber(s)) + "#" + code + ".day";
  std::string p = MarketPrefix(s->market);
  return g_HomePath + "vipdoc\\" + p + "\\lday\\" + p + code + ".day";
}

std::string Min5FilePath(const security_record* s) {
  if (!s) return {};
  std::string code = CodeOf(s);
  if (!SafeCode(code)) return {};
  std::string p = MarketPrefix(s->market);
  return g_HomePath + "vipdoc\\" + p + "\\fzline\\" + p + code + ".lc5";
}

const char* PeriodFileExt(int kind) {
  if (kind == 5) return "wek";
  if (kind == 6) return "mon";
  return "day";
}

std::string PeriodCachePath(const security_record* s, int market, int kind) {
  if (!s) return {};
  std::string code = CodeOf(s);
  if (!SafeCode(code)) return {};
  if (HomeMarket(market)) return g_PrivatePath + "cache\\" + MarketPrefix(market) + code + "." + PeriodFileExt(kind);
  return g_PrivatePath + "cache\\" + std::to_string(market) + "#" + code + "." + PeriodFileExt(kind);
}

// ---------------------------------------------------------------- conversions

void DayFileToMemory(const security_record* s, bar_record* bars, int n) {
  if (!s || !bars || n <= 0) return;
  DayFileToMemory(bars, n, 1.0 / DayFileFactor(s), IsIndexRec(s));
  if (IsClosedFund(s)) {
    for (int i = 0; i < n && bars[i].date <= kClosedFundLastScaled; ++i) {
      bars[i].open *= 10;
      bars[i].high *= 10;
      bars[i].low *= 10;
      bars[i].close *= 10;
      bars[i].up_count = bars[i].down_count = 0;
    }
  }
}

void DayFileToMemory(bar_record* bars, int n, double scale, bool index) {
  if (!bars || n <= 0) return;
  for (int i = 0; i < n; ++i) {
    day_file_record r;
    std::memcpy(&r, &bars[i], sizeof r);
    bar_record& b = bars[i];
    b.open = (float)(r.open * scale);
    b.high = (float)(r.high * scale);
    b.low = (float)(r.low * scale);
    b.close = (float)(r.close * scale);
    if (!index) b.up_count = b.down_count = 0;
  }
}

void MemoryToDayFile(const security_record* s, bar_record* bars, int n) {
  if (!s || !bars || n <= 0) return;
  const double factor = DayFileFactor(s);
  const bool closed = IsClosedFund(s);
  for (int i = 0; i < n; ++i) {
    bar_record b = bars[i];
    double k = (closed && b.date <= kClosedFundLastScaled) ? 0.1 : 1.0;
    day_file_record r;
    r.date = b.date;
    r.open = ClampToInt32(b.open * k * factor + 0.5);
    r.high = ClampToInt32(b.high * k * factor + 0.5);
    r.low = ClampToInt32(b.low * k * factor + 0.5);
    r.close = ClampToInt32(b.close * k * factor + 0.5);
    r.amount = b.amount;
    r.volume = b.volume;
    r.up_count = b.up_count;
    r.down_count = b.down_count;
    std::memcpy(&bars[i], &r, sizeof r);
  }
}

// ---------------------------------------------------------------- readers

int CStockTable::ReadBarFile(const security_record* s, bar_record* out, int max, int kind, int multiplier) {
  if (!s || !out || max < 1) return 0;
  if (IsMin5Kind(kind)) {
    int g = g_PeriodMinutes[kind] / 5;
    if (g <= 1) return ReadBarFileTail(Min5FilePath(s), out, max);
    long long want = (long long)max * g;
    long long inFile = BarFileRecordCount(Min5FilePath(s));
    if (inFile <= 0) return 0;
    std::vector<bar_record> buf((std::size_t)std::min(want, inFile));
    int got = ReadBarFileTail(Min5FilePath(s), buf.data(), (int)buf.size());
    int n = GroupMinuteBars(buf.data(), got, g);
    std::copy(buf.begin(), buf.begin() + n, out);
    return n;
  }
  if (kind == 4) {
    if (!HomeMarket(s->market)) return ReadBarFileTail(DayFilePath(s), out, max);
    int n = ReadBarFileTail(DayFilePath(s), out, max);
    DayFileToMemory(s, out, n);
    return n;
  }
  if (IsPeriodKind(kind)) {
    long long want = std::min<long long>((long long)max * DaysPerPeriod(kind, multiplier), kMaxDayRead);
    static thread_local std::vector<bar_record> days;
    if (days.size() < (std::size_t)want) days.resize((std::size_t)want);
    if (HomeMarket(s->market) && !IsClosedFund(s)) {
      // Straight from the file's integers; the same bars as converting each day first.
      int n = ReadBarFileTail(DayFilePath(s), days.data(), (int)want);
      if (n <= 0) {
        std::fill(out, out + max, bar_record{});
        return 0;
      }
      const bool index = IsIndexRec(s);
      const bool lots = FindStock(s->code, s->market) && VolumeIsInLots(ClassOf(s), kind);
      static thread_local std::vector<bar_record> bars;
      static_assert(sizeof(day_file_record) == sizeof(bar_record));
      const int made = GroupDays(reinterpret_cast<const day_file_record*>(days.data()), n, kind,
                                 multiplier < 1 ? 1 : multiplier, lots, index, 1.0 / DayFileFactor(s), bars);
      const int k = std::min(made, max);
      std::copy(bars.begin() + (made - k), bars.begin() + made, out);
      std::fill(out + k, out + max, bar_record{});
      if (!index)
        for (int i = 0; i < k; ++i) out[i].up_count = out[i].down_count = 0;
      return k;
    }
    int n = ReadBarFile(s, days.data(), (int)want, 4, 1);
    return MakePeriodBars(days.data(), out, max, n, kind, s->code, s->market, multiplier);
  }
  return 0;
}

namespace {

// Groups day records (oldest first) into period bars appended to bars. Rec
// is bar_record (float prices, scale 1) or day_file_record (the .day file's
// int32 prices, turned into prices with scale once per period: the largest
// and smallest of the stored integers are those of the prices). A day opens
// a period when its key differs from the day before's; the key is worked out
// only at a day that does not rise or lies after the period's last date.
template <class Rec, bool kLots, bool kIndex>
int GroupDaysOf(const Rec* days, int nDays, int kind, int n, double scale, bar_record* bars) {
  using Price = decltype(days[0].open);
  // Multi-day groups are counted from the newest day: the oldest may be short.
  const int firstLen = kind == 9 ? (nDays % n == 0 ? n : nDays % n) : 0;
  int key = 0, periodEnd = 0;
  // Weeks: the week after the last Friday key (Monday and Friday 0 when
  // there is none), a day of which opens the next week's bar.
  WeekAfter weeks;
  // The period being built, in locals; its last day's date, close and (not
  // for an index) counts are those of the day before the next period's first.
  int up = 0, down = 0;
  Price open = 0, high = 0, low = 0;
  float amount = 0;
  long long volume = 0;
  bar_record* out = bars;
  auto emit = [&](const Rec& last) {
    bar_record& b = *out++;
    b.date = last.date;
    b.open = (float)(open * scale);
    b.high = (float)(high * scale);
    b.low = (float)(low * scale);
    b.close = (float)(last.close * scale);
    b.amount = amount;
    b.volume = (std::int32_t)std::clamp<long long>(volume, INT32_MIN, INT32_MAX);
    if (kIndex) {
      b.up_count = (std::int16_t)std::clamp(up, -32768, 32767);
      b.down_count = (std::int16_t)std::clamp(down, -32768, 32767);
    } else {
      b.up_count = last.up_count;
      b.down_count = last.down_count;
    }
  };
  auto begin = [&](const Rec& d) {
    open = d.open;
    high = d.high;
    low = d.low;
    amount = 0;
    volume = 0;
    up = down = 0;
  };
  // One day into the period being built.
  auto fold = [&](const Rec& d) {
    high = d.high > high ? d.high : high;
    low = d.low < low ? d.low : low;
    amount += d.amount;
    volume += kLots ? (long long)(d.volume / 100) : (long long)d.volume;
    if (kIndex) {
      up += d.up_count;
      down += d.down_count;
    }
  };
  const Rec* p = days;
  const Rec* const end = days + nDays;
  while (p != end) {
    // The first day, or one that neither goes on with the period before
    // nor opens the week after it: its key decides.
    bool start;
    if (kind == 9) {
      const int i = (int)(p - days);
      start = i == 0 || (i >= firstLen && (i - firstLen) % n == 0);
    } else {
      const int k = PeriodKey(kind, p->date);
      start = p == days || k != key;
      key = k;
      periodEnd = PeriodEnd(kind, k);
      if (kind == 5 && k != p->date) weeks.Start(k);   // k is the Friday of the day's week
    }
    if (start) {
      if (p != days) emit(p[-1]);
      begin(*p);
    }
    fold(*p);
    int prev = p->date;
    ++p;
    if (kind == 9) continue;
    for (;;) {
      // The days after it up to the period's last date, rising: the same
      // period, folded without looking at the key. Four at a time while all
      // four rise and the fourth is still in the period (then so are the
      // three before it); a week has one such run at most.
      while (end - p >= 4) {
        const long long d0 = prev, d1 = p[0].date, d2 = p[1].date, d3 = p[2].date, d4 = p[3].date;
        if (((d0 - d1) & (d1 - d2) & (d2 - d3) & (d3 - d4) & (d4 - periodEnd - 1)) >= 0) break;
        fold(p[0]);
        fold(p[1]);
        fold(p[2]);
        fold(p[3]);
        prev = (int)d4;
        p += 4;
        if (kind == 5) break;
      }
      for (; p != end; ++p) {
        if (!(p->date > prev && p->date <= periodEnd)) break;
        prev = p->date;
        fold(*p);
      }
      if (kind != 5 || p == end || weeks.Friday() == 0) break;
      // Whole weeks one after another: five rising days from the Monday to
      // the Friday of the week after (the fifth not the Friday only where a
      // day does not exist).
      bool wide = false;
#if KV_WIDE_WEEKS
      if constexpr (std::is_same_v<Rec, day_file_record>) {
        if (g_wideWeeks.load(std::memory_order_relaxed) && WideWeeksAvailable()) {
          wide = true;
          // The open period's bar goes before the weeks': its room kept.
          const Rec* first = p;
          bar_record* const slot = out++;
          if (FoldWholeWeeksWide<kLots, kIndex>(p, end, prev, weeks, periodEnd, scale, out) == 0) {
            out = slot;
          } else {
            // The last week stays open (its bar is made again when the next
            // period starts): its days folded once more into the locals.
            bar_record* const after = out - 1;
            out = slot;
            emit(first[-1]);
            out = after;
            key = periodEnd;
            begin(p[-5]);
            for (const Rec* d = p - 5; d != p; ++d) fold(*d);
          }
        }
      }
#endif
      while (!wide && end - p >= 5) {
        const long long d0 = p[0].date, d1 = p[1].date, d2 = p[2].date, d3 = p[3].date, d4 = p[4].date;
        if (((prev - d0) & (weeks.Monday() - d0 - 1) & (d4 - weeks.Friday() - 1) & (d0 - d1) & (d1 - d2) &
             (d2 - d3) & (d3 - d4)) >= 0)
          break;
        emit(p[-1]);
        key = periodEnd = weeks.Friday();
        weeks.Step();
        begin(p[0]);
        fold(p[0]);
        fold(p[1]);
        fold(p[2]);
        fold(p[3]);
        fold(p[4]);
        prev = (int)d4;
        p += 5;
        if (d4 != periodEnd) break;
      }
      if (p == end) break;
      if (p->date > prev && p->date <= periodEnd) continue;
      // A rising day of the week after (Monday to Friday): that week's bar,
      // its key the Friday.
      const int dt = p->date;
      const unsigned from = (unsigned)weeks.Monday();
      if (!(dt > prev && (unsigned)dt - from <= (unsigned)weeks.Friday() - from)) break;
      key = periodEnd = weeks.Friday();
      weeks.Step();
      emit(p[-1]);
      begin(*p);
      fold(*p);
      prev = dt;
      ++p;
    }
  }
  if (nDays > 0) emit(days[nDays - 1]);
  return (int)(out - bars);
}

// The period bars of the days, oldest first, in bars (its room grown to
// nDays, never shrunk); their number.
template <class Rec>
int GroupDays(const Rec* days, int nDays, int kind, int n, bool lots, bool index, double scale,
              std::vector<bar_record>& bars) {
  if (nDays <= 0) return 0;
  if (bars.size() < (std::size_t)nDays) bars.resize((std::size_t)nDays);
  bar_record* b = bars.data();
  if (lots && index) return GroupDaysOf<Rec, true, true>(days, nDays, kind, n, scale, b);
  if (lots) return GroupDaysOf<Rec, true, false>(days, nDays, kind, n, scale, b);
  if (index) return GroupDaysOf<Rec, false, true>(days, nDays, kind, n, scale, b);
  return GroupDaysOf<Rec, false, false>(days, nDays, kind, n, scale, b);
}

}  // namespace

bool SetWideWeekFolds(bool on) {
  const bool was = g_wideWeeks.exchange(on);
#if KV_WIDE_WEEKS
  return was && WideWeeksAvailable();
#else
  (void)was;
  return false;
#endif
}

int CStockTable::MakePeriodBars(const bar_record* days, bar_record* out, int max, int nDays, int kind, const char* code,
                                int market, int multiplier) {
  if (!out || max < 1) return 0;
  if (!days || nDays <= 0 || !code || !IsPeriodKind(kind)) {
    std::fill(out, out + max, bar_record{});
    return 0;
  }
  const security_record* s = FindStock(code, market);
  char c[16] = {};
  std::strncpy(c, code, sizeof c - 1);
  const bool lots = s && VolumeIsInLots(GetSecurityClass(market, c), kind);
  const bool index = IsIndexCode(c, market) != 0;
  static thread_local std::vector<bar_record> bars;
  const int made = GroupDays(days, nDays, kind, multiplier < 1 ? 1 : multiplier, lots, index, 1.0, bars);
  const int k = std::min(made, max);
  std::copy(bars.begin() + (made - k), bars.begin() + made, out);
  std::fill(out + k, out + max, bar_record{});
  return k;
}

int CStockTable::ReadBars(const security_record* s, bar_record* out, int max, int kind, quote_record* quote, int* flag,
                          int multiplier) {
  if (!s || !out || max < 1 || kind == 7 || kind == 8) return 0;
  if (flag && kind >= 4) *flag = 0;
  quote_record q{};
  GetQuote(s, &q);
  if (quote) *quote = q;
  return ReadBarsWithQuote(s, out, max, kind, q, ServerToday(), g_ListNotCurrent ? 1 : 0, multiplier);
}

int CStockTable::ReadBarsWithQuote(const security_record* s, bar_record* out, int max, int kind, const quote_record& q,
                                   int today, int listNotCurrent, int multiplier) {
  if (!s || !out || max < 1 || kind == 7 || kind == 8) return 0;
  const int n = ReadBarFile(s, out, max, kind, multiplier);
  return AddQuoteBar(s, out, n, max, kind, q, today, listNotCurrent);
}

int CStockTable::AddQuoteBar(const security_record* s, bar_record* out, int n, int max, int kind, const quote_record& q,
                             int today, int listNotCurrent) {
  if (!s || !out || max < 1 || n < 0) return 0;
  if (listNotCurrent || IsMin5Kind(kind)) return n;
  const bool index = IsIndexRec(s);
  auto append = [&](const bar_record& b) {
    if (n == max) {
      std::memmove(out, out + 1, sizeof(bar_record) * (std::size_t)(n - 1));
      --n;
    }
    out[n++] = b;
  };
  auto mergeToday = [&](bar_record& b) {
    b.high = std::max(b.high, q.high);
    if (q.low > 0.0001f) b.low = std::min(b.low, q.low);
    if (q.last > 0.0001f) b.close = q.last;
    b.volume = AddVolume(b.volume, PeriodVolume(s, q, kind, index));
    b.amount += s->amount_factor * q.amount;
    b.date = today;
  };
  if (kind == 4) {
    if (n > 0 && out[n - 1].date >= today) return n;
    append(BarFromQuote(s, q, today, index));
  } else if (kind == 9) {
    if (n > 0 && out[n - 1].date < today) mergeToday(out[n - 1]);
  } else if (IsPeriodKind(kind)) {
    if (n > 0 && out[n - 1].date >= today) return n;
    if (n > 0 && PeriodKey(kind, out[n - 1].date) == PeriodKey(kind, today)) {
      mergeToday(out[n - 1]);
    } else {
      // A new period: its volume is counted as the period's other bars are.
      bar_record b = BarFromQuote(s, q, today, index);
      b.volume = ClampToInt32((double)PeriodVolume(s, q, kind, index));
      append(b);
    }
  }
  return n;
}

int CStockTable::GetHistoryBarCount(const security_record* s, int kind, int multiplier) {
  if (!s) return 1;
  if (kind == 7 || kind == 8) return 0;
  long long records;
  if (IsMin5Kind(kind)) {
    records = BarFileRecordCount(Min5FilePath(s));
    if (records < 0) return 1;
    return (int)std::min<long long>(records / (g_PeriodMinutes[kind] / 5) + 1, 1 << 30);
  }
  if (!IsDayFileKind(kind) && kind != 9) return 1;
  records = BarFileRecordCount(DayFilePath(s));
  if (records < 0) return 1;
  if (kind == 9) records /= (multiplier < 1 ? 1 : multiplier);
  return (int)std::min<long long>(records + 1, 1 << 30);
}

int CStockTable::ReadRecentBars(const security_record* s, bar_record* out, int count, int kind, int skip,
                                int multiplier) {
  if (!s || !out || count < 1 || skip < 0) return 0;
  int cap = GetHistoryBarCount(s, kind, multiplier) + 1;
  if (cap < 1) return 0;
  std::vector<bar_record> buf((std::size_t)cap);
  int t = ReadBars(s, buf.data(), cap, kind, nullptr, nullptr, multiplier);
  if (skip >= t) return 0;
  int k = std::min(count, t - skip);
  int start = std::max(0, t - skip - count);
  std::copy(buf.begin() + start, buf.begin() + start + k, out);
  return k;
}

int CStockTable::ReadBarsBetween(const security_record* s, bar_record* out, int max, int fromDate, int toDate,
                                 int kind, int multiplier) {
  if (!s || !out || max < 1 || !(kind == 4 || IsPeriodKind(kind))) return 0;
  int cap = GetHistoryBarCount(s, kind, multiplier) + 1;
  std::vector<bar_record> buf((std::size_t)cap);
  int t = ReadBars(s, buf.data(), cap, kind, nullptr, nullptr, multiplier);
  int i = 0;
  while (i < t && buf[(std::size_t)i].date < fromDate) ++i;
  if (i >= t) return 0;
  int j = i;
  while (j < t && buf[(std::size_t)j].date < toDate) ++j;
  if (j >= t) j = t - 1;
  int start = std::max(i, j - max + 1);
  std::copy(buf.begin() + start, buf.begin() + j + 1, out);
  return j - start + 1;
}

// ---------------------------------------------------------------- adjustment

int CStockTable::MergeBars(bar_record* periods, int nPeriods, const bar_record* days, int nDays, int kind, int useLast,
                           int securityClass) {
  if (!periods || nPeriods < 1 || !days || nDays < 1) return 0;
  const bool lots = VolumeIsInLots(securityClass, kind) != 0;
  std::vector<bar_record> groups;
  bar_record acc{};
  bool open = false;
  // The days up to the first period's date are dropped. When there were
  // none, the days begin somewhere inside the period of the first group (a
  // cache page, or the day bars cut at the first given bar), so that group
  // holds only part of its period's days and must not replace it.
  bool reachesBack = false;
  int p = 0;
  for (int i = 0; i < nDays; ++i) {
    const bar_record& d = days[i];
    if (d.date <= periods[0].date) {
      reachesBack = true;
      continue;
    }
    if (periods[p].date < d.date) {
      if (open) groups.push_back(acc);
      open = false;
      while (p < nPeriods && periods[p].date < d.date) ++p;
      if (p >= nPeriods) break;
    }
    FoldDay(acc, d, !open, lots ? d.volume / 100 : d.volume, true);
    open = true;
  }
  if (open && p < nPeriods) groups.push_back(acc);
  int replaced = 0;
  for (std::size_t g = reachesBack ? 0 : 1; g < groups.size(); ++g) {
    if (g + 1 == groups.size() && !useLast) break;
    for (int k = 0; k < nPeriods; ++k)
      if (periods[k].date == groups[g].date) {
        periods[k] = groups[g];
        ++replaced;
        break;
      }
  }
  return replaced;
}

int CStockTable::AdjustBars(const security_record* s, bar_record* bars, int first, int last, int count, int mode,
                            int kind) {
  if (count < 1 || !bars) return 0;
  if (!s || IsIndexRec(s)) return count;
  CGbbqTable* g = Gbbq();
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (first > last) return count;
  if (IsMin5Kind(kind) || kind == 7 || kind == 8) {
    // Minute bars carry no year: the last place where the month-day falls is
    // the new year; the bars before it belong to the year before.
    int boundary = -1;
    for (int i = last; i > first; --i)
      if (BarMonthDay(bars[i].date) < BarMonthDay(bars[i - 1].date)) {
        boundary = i;
        break;
      }
    if (boundary < 0) {
      g->AdjustMinuteBars(s, bars, first, last, count, mode, 0);
    } else {
      g->AdjustMinuteBars(s, bars, boundary, last, count, mode, 0);
      g->AdjustMinuteBars(s, bars, first, boundary - 1, count, mode, 1);
    }
    return count;
  }
  if (kind == 4) {
    g->AdjustBars(s, bars, first, last, count, mode, 4);
    return count;
  }
  security_record* own = const_cast<security_record*>(s);
  int cap = GetHistoryBarCount(s, 4, 1) + 1;
  std::vector<bar_record> days((std::size_t)cap);
  int nd = ReadBars(s, days.data(), cap, 4, nullptr, nullptr, 1);
  if (!g_Online) {
    g->AdjustBars(s, days.data(), 0, nd - 1, nd, mode, 4);
    return MakePeriodBars(days.data(), bars, count, nd, kind, own->code, own->market, GetPeriodMultiplier(kind));
  }
  g->AdjustBars(s, bars, first, last, count, mode, kind);
  const int lastDay = GetLastDayFileDate();
  const bool complete = lastDay >= g_ListDate || lastDay >= PrevTradeDay(g_ListDate) || g_TodayBarsDownloaded;
  const int cls = ClassOf(s);
  int start = 0;
  if (mode == 2 || mode == 4)
    while (start < nd && days[(std::size_t)start].date < bars[first].date) ++start;
  bool use = nd - start > 0;
  if (use && mode == 2 && start == 0 && nd > 0 && bars[first].date < days[0].date) use = false;
  if (use && mode == 4 && g_TqStart >= bars[first].date && g_TqStart < days[(std::size_t)start].date) use = false;
  if (use) {
    g->AdjustBars(s, days.data() + start, 0, nd - start - 1, nd - start, mode, 4);
    MergeBars(bars, count, days.data() + start, nd - start, kind, complete ? 1 : 0, cls);
  }
  if ((mode == 1 || mode == 3) && !complete) {
    std::vector<bar_record> page((std::size_t)std::max(g_BarsPerPage, 1));
    int np = ReadPeriodCache(s, s->market, page.data(), (int)page.size(), 4, 1);
    if (np > 0) {
      g->AdjustBars(s, page.data(), 0, np - 1, np, mode, 4);
      MergeBars(bars, count, page.data(), np, kind, 1, cls);
    }
  }
  return count;
}

// ---------------------------------------------------------------- page cache and mergers

int ReadPeriodCache(const security_record* s, int market, bar_record* out, int max, int kind, int page) {
  if (kind != 4 || page == 0) return 0;
  std::string path = PeriodCachePath(s, market, kind);
  if (path.empty()) return 0;
  return ReadPageCacheFile(path, out, max, page, g_BarsPerPage);
}

int WritePeriodCache(const security_record* s, int market, const bar_record* bars, int count, int kind, int page) {
  if (kind != 4 || page == 0 || !s || count < 0) return 0;
  std::string path = PeriodCachePath(s, market, kind);
  if (!path.empty()) WritePageCacheFile(path, bars, count, page, g_BarsPerPage);
  if (!g_DayWriteDisk || count <= 0 || !bars) return 0;
  if (market == 1 && CodeOf(s) == "000001") return 0;
  std::vector<bar_record> copy(bars, bars + count);
  if (!copy.empty() && copy.back().date >= g_ServerDate) copy.pop_back();
  if (copy.empty()) return 0;
  // Extended markets keep their day files in the in-memory form.
  if (HomeMarket(s->market)) MemoryToDayFile(s, copy.data(), (int)copy.size());
  MergeDayBars(s, copy.data(), (int)copy.size(), 4);
  return 0;
}

namespace {

int MergeInto(const std::string& path, const bar_record* bars, int count, bool byMonthDay) {
  if (count <= 0 || !bars) return 1;
  ClearLastAtomicWriteError();
  MergeResult r = path.empty() ? MergeResult::OpenFailed : MergeBarFile(path, bars, count, byMonthDay);
  if (r == MergeResult::Ok) return 1;
  // A full disk says so and where; going on would fail on every file.
  if (IsDiskFullError(LastAtomicWriteError()) && !LastAtomicWriteFailurePath().empty()) {
    AppMessageBox(nullptr, DiskFullText(LastAtomicWriteFailurePath()).c_str(), MB_OK | MB_ICONWARNING);
    return 0;
  }
  if (r == MergeResult::WriteFailed) {
    AppMessageBox(nullptr, "写文件失败,请确定目录是否可写,硬盘空间是否足够!", MB_OK | MB_ICONWARNING);
    return 0;
  }
  int answer = AppMessageBox(nullptr, "文件打开或创建失败!请确定目录是否可写或是否有防病毒软件干扰!\n是否继续?",
                             MB_OKCANCEL | MB_ICONWARNING);
  return answer == IDOK ? 1 : 0;
}

}  // namespace

std::string DiskFullText(const std::string& path) {
  return "磁盘空间已满,无法写入文件:\n" + path + "\n请清理该磁盘后重新下载.";
}

int MergeDayBars(const security_record* s, const bar_record* bars, int count, int kind) {
  if (kind != 4) return 1;
  if (!s) return 0;
  return MergeInto(DayFilePath(s), bars, count, false);
}

int MergeMin5Bars(const security_record* s, const bar_record* bars, int count, int skip) {
  if (skip) return 1;
  if (!s) return 0;
  return MergeInto(Min5FilePath(s), bars, count, true);
}

std::string LocalHistoryIndexStem(const char* folder, const char* extension) {
  auto path = [&](const char* code) {
    return g_HomePath + "vipdoc\\sh\\" + folder + "\\sh" + code + "." + extension;
  };
  if (g_StockTable && !g_StockTable->FindStock("000001", 1) && g_StockTable->FindStock("999999", 1) &&
      BarFileRecordCount(path("000001")) < 0 && BarFileRecordCount(path("999999")) >= 0)
    return "sh999999";
  return "sh000001";
}

int GetLastDayFileDate() {
  bar_record b{};
  int date = 0;
  if (ReadLastBarRecord(g_HomePath + "vipdoc\\sh\\lday\\" + LocalHistoryIndexStem("lday", "day") + ".day", &b))
    date = b.date;
  return std::max(date, 20060110);
}

int GetLastMin5FileDate(int* incomplete) {
  if (incomplete) *incomplete = 0;
  int def = g_ServerDate;
  for (int i = 0; i < 25 && def > 0; ++i) def = PrevDate(def);
  def = std::max(def, 20070101);
  bar_record b{};
  if (!ReadLastBarRecord(g_HomePath + "vipdoc\\sh\\fzline\\" + LocalHistoryIndexStem("fzline", "lc5") + ".lc5", &b))
    return def;
  int md = BarMonthDay(b.date);
  int year = g_ListDate / 10000;
  int date = year * 10000 + md;
  if (!IsValidDate(date)) return def;
  // A December bar read in early January lies in the year before.
  if (g_ListDate > 0 && date > g_ListDate) date = (year - 1) * 10000 + md;
  if (date == g_ListDate && incomplete) {
    trading_sessions ts;
    GetDefaultSessions(1, &ts);
    if (MinuteToBarIndex(BarMinute(b.date), 0, ts, 0) < BarsPerDay(0, ts, 0)) *incomplete = 1;
  }
  return std::max(def, date);
}

// ---------------------------------------------------------------- capital changes of the table

CGbbqTable* CStockTable::Gbbq() {
  if (!m_gbbq) {
    m_gbbq = std::make_shared<CGbbqTable>();
    m_gbbq->Load();
  }
  return m_gbbq.get();
}

void CStockTable::GetCapitalSeries(const security_record* s, const bar_record* items, float* first, int count,
                                   float defaultFirst) {
  if (!s || !items || !first || count < 1) return;
  std::vector<int> dates((std::size_t)count);
  for (int i = 0; i < count; ++i) dates[(std::size_t)i] = items[i].date;
  std::vector<float> second((std::size_t)count);
  Gbbq()->GetCapitalSeries(s, dates.data(), first, second.data(), count, defaultFirst, 0.f);
}

void CStockTable::GetCapitalSeriesEx(const security_record* s, const int* dates, float* first, float* second, int count,
                                     float defaultFirst, float defaultSecond) {
  if (!s) return;
  Gbbq()->GetCapitalSeries(s, dates, first, second, count, defaultFirst, defaultSecond);
}

void CStockTable::GetShareCapital(const security_record* s, int date, float* first, float* second, float defaultFirst,
                                  float defaultSecond) {
  if (!s) return;
  Gbbq()->GetShareCapital(s, date, first, second, defaultFirst, defaultSecond);
}

int CStockTable::GetCapitalChanges(const security_record* s, gbbq_record* out, int max, int pricesOnly) {
  return s ? Gbbq()->GetCapitalChanges(s, out, max, pricesOnly) : 0;
}

int CStockTable::GetRecentCapitalChanges(gbbq_record* out, int max) { return Gbbq()->GetRecentCapitalChanges(out, max); }

int CStockTable::GetRelatedStocks(const security_record* s, relation_record* out, int max) {
  return s ? Gbbq()->GetRelatedStocks(s, out, max) : 0;
}

int CStockTable::GetProfiles(char** out) { return Gbbq()->GetProfiles(out); }

int CStockTable::FindProfile(const security_record* s, char* out, int max) {
  return s ? Gbbq()->FindProfile(s, out, max) : 0;
}

int CStockTable::GetPkDayCount(const security_record* s) {
  if (!s || !g_PkDayStore) return 0;
  return g_PkDayStore->ReadStock(nullptr, s->market, s->code, 0);
}
