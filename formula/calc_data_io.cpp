// The formula engine's data callback and the engine's record layouts.
#include "formula/calc_data_io.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/block_colour.h"
#include "data/history_file.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"

// Answers the formula engine's data requests. DataIO finds the security, clamps the date bounds
// and dispatches on the type number: 0 to 11 go to Bars, the sector types to SectorList, the rest
// to the cases of its switch. Bars and quotes from the stock table pass through
// ConvertToCalcRecords, which writes the engine's packed layouts at fixed byte offsets. For
// several types a count of -1 asks for the size needed, so a caller asks first and reads second.
// Day-based bars share DayBarConverter with the two in-place converters, while minute bars use
// ConvertBar. This record is filled during the chart state request and copied out from there.
calc_chart_state g_CalcChartState{};

namespace {

// Decides how a bar's date field is read: these periods pack month, day and minute into it, while
// the others hold a plain YYYYMMDD. It also decides whether Bars honours a date range.
bool IsMinutePeriod(int p) { return (p >= 0 && p <= 3) || p == 7 || p == 8; }

// A time whose first seven bytes are all zero stands for "no bound", which is why a year of 0 has
// to survive the clamping in DataIO.
bool IsUnset(const tag_NTime& t) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&t);
  for (int i = 0; i < 7; ++i)
    if (b[i]) return false;
  return true;
}

// Gives the YYYYMMDD form the history reader takes: 5 March 2024 becomes 20240305.
int DateOf(const tag_NTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

std::int64_t LocalSeconds(const tag_NTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // With -1 mktime works out itself whether summer time applies on that date; a fixed 0 would put
  // summer times an hour off.
  tm.tm_isdst = -1;
  return (std::int64_t)std::mktime(&tm);
}

// The same bounds come with every security of a run: the last two answers
// of this thread are kept (mktime reads the time zone each call).
std::int64_t SecondsOf(const tag_NTime& t) {
  struct memo {
    tag_NTime key;
    std::int64_t seconds;
    bool set;
  };
  // Two slots, because a range query asks for its from and its to in turn; with a single slot each
  // would push the other out. Being thread_local, they need no lock.
  thread_local memo last[2] = {};
  thread_local int next = 0;
  for (const memo& m : last)
    if (m.set && std::memcmp(&m.key, &t, sizeof t) == 0) return m.seconds;
  memo& m = last[next];
  // Flips between 0 and 1, so a new answer replaces the older of the two.
  next ^= 1;
  m.key = t;
  m.seconds = LocalSeconds(t);
  m.set = true;
  return m.seconds;
}

// Whole days of a span, rounded up so that a size estimate is never too small.
std::int64_t DaysUp(std::int64_t seconds) {
  if (seconds <= 0) return 0;
  // 86400 seconds give 1 day, 86401 give 2.
  return (seconds + 86399) / 86400;
}
// Rounds up as DaysUp does: 6 days at 5 per bar give 2 bars. Zero and negative amounts give 0, so
// a bound in the future does not produce a negative count.
std::int64_t DivUp(std::int64_t a, std::int64_t d) { return a <= 0 ? 0 : (a + d - 1) / d; }

// A short name is padded with zeros. One of 8 bytes or more fills the field completely, so the
// result has no terminator and must be read by length.
void Copy8(char* dst, const char* src, std::size_t srcSize) {
  std::memset(dst, 0, 8);
  std::size_t n = strnlen(src, srcSize);
  std::memcpy(dst, src, std::min<std::size_t>(n, 8));
}

// Clearing the item first pads a short code with zeros. At most six code bytes are taken, and
// strnlen keeps the read inside a source field that has no terminator.
void FillSecurityItem(const security_record* s, calc_security_item* it) {
  std::memset(it, 0, sizeof *it);
  it->market = (std::uint8_t)s->market;
  std::memcpy(it->code, s->code, std::min<std::size_t>(strnlen(s->code, sizeof s->code), 6));
  Copy8(it->name, s->name, sizeof s->name);
}

void ConvertQuote(const security_record* s, const quote_record& q, calc_quote_record* o, int index) {
  // An index uses a shorter record: its 16 bytes of statistics start at offset 61 and end at 77.
  // Only those 77 bytes are cleared, and whatever the caller has behind them stays untouched.
  std::memset(o, 0, index ? 77 : sizeof *o);
  o->trades = (std::int32_t)q.trade_count;
  o->prev_close = q.prev_close;
  o->open = q.open;
  o->high = q.high;
  o->low = q.low;
  o->last = q.last;
  o->open_positions = (std::int32_t)q.stamp_raw;
  o->volume = (std::int32_t)q.volume;
  o->last_volume = (std::int32_t)q.last_volume;
  o->amount = q.amount;
  // Derived, not stored: a volume of 1000 with 600 outer leaves 400 inner.
  o->inner_volume = (std::int32_t)(q.volume - q.outer_volume);
  o->outer_volume = (std::int32_t)q.outer_volume;
  o->tick_change = q.tick_change;
  o->direction = (std::uint8_t)(q.flags & 3);
  // The four bytes are copied as they stand, without a numeric conversion between the two fields'
  // types.
  std::memcpy(&o->settlement, &q.ext1, 4);
  std::memcpy(&o->after_settlement, &q.ext2, 4);
  if (index) {
    // The index's own statistics: the value between OP and V, then the slots of OI, b1 and s1.
    std::uint32_t v[4];
    std::memcpy(&v[0], &q.stamp, 4);
    std::memcpy(&v[1], &q.index_average, 4);
    v[2] = q.bid_volume[0];
    v[3] = q.ask_volume[0];
    std::memcpy(reinterpret_cast<unsigned char*>(o) + 61, v, 16);
    return;
  }
  // Reached by ordinary securities only, since in an index record these places already hold the
  // statistics.
  for (int i = 0; i < 5; ++i) {
    o->bid_price[i] = q.bid_price[i];
    o->bid_volume[i] = (std::int32_t)q.bid_volume[i];
    o->ask_price[i] = q.ask_price[i];
    o->ask_volume[i] = (std::int32_t)q.ask_volume[i];
  }
}

void ConvertBriefQuote(const quote_record& q, calc_brief_quote_record* o, int index) {
  // The index form ends at byte 83: nine four-byte values from offset 47.
  std::memset(o, 0, index ? 83 : sizeof *o);
  // The field has 16 bits, so large counts wrap: 70000 trades arrive as 4464 and 40000 as -25536.
  o->trades = (std::int16_t)(q.trade_count & 0xFFFF);
  o->prev_close = q.prev_close;
  o->open = q.open;
  o->high = q.high;
  o->low = q.low;
  o->last = q.last;
  o->volume = (std::int32_t)q.volume;
  o->last_volume = (std::int32_t)q.last_volume;
  o->amount = q.amount;
  o->inner_volume = (std::int32_t)(q.volume - q.outer_volume);
  o->outer_volume = (std::int32_t)q.outer_volume;
  o->tick_change = q.tick_change;
  o->direction = (std::uint8_t)(q.flags & 3);
  if (index) {
    // Here the index block also takes three bid and two ask prices, after the same four values
    // that ConvertQuote writes. The order in v is the order in the record.
    std::uint32_t v[9];
    std::memcpy(&v[0], &q.stamp, 4);
    std::memcpy(&v[1], &q.index_average, 4);
    v[2] = q.bid_volume[0];
    v[3] = q.ask_volume[0];
    std::memcpy(&v[4], &q.bid_price[0], 4);
    std::memcpy(&v[5], &q.bid_price[1], 4);
    std::memcpy(&v[6], &q.bid_price[2], 4);
    std::memcpy(&v[7], &q.ask_price[0], 4);
    std::memcpy(&v[8], &q.ask_price[1], 4);
    std::memcpy(reinterpret_cast<unsigned char*>(o) + 47, v, 36);
    return;
  }
  // The best bid and ask go out twice, here and as the first entry of the three levels below.
  o->bid1 = q.bid_price[0];
  o->ask1 = q.ask_price[0];
  for (int i = 0; i < 3; ++i) {
    o->bid_price[i] = q.bid_price[i];
    o->bid_volume[i] = (std::int32_t)q.bid_volume[i];
    o->ask_price[i] = q.ask_price[i];
    o->ask_volume[i] = (std::int32_t)q.ask_volume[i];
  }
}

// Finance columns (security_record::finance) by their base-data names.
enum { F_ZGB = 0, F_BG = 4, F_HG = 5, F_ZZC = 7, F_ZBGJJ = 14, F_JZC = 15, F_JLY = 26, F_WFPLY = 27, F_TZMGJZ = 28 };

// Share counts and money columns are multiplied by 10000 on the way out. Ratios are taken from the
// unscaled columns, where the factor cancels out.
void ConvertFinance(const security_record* s, calc_finance_record* o) {
  std::memset(o, 0, sizeof *o);
  Copy8(o->name, s->name, sizeof s->name);
  o->volume_unit = (std::int16_t)s->volume_unit;
  o->avg_minute_volume = s->avg_minute_volume;
  std::memcpy(o->after_avg, &s->cdp_prices[0], 8);
  std::memcpy(o->after_next, &s->cdp_prices[3], 8);
  o->long_short_kind = s->long_short_state;
  o->balance_value = s->balance_price;
  o->second_value = s->stop_price;
  o->first_value = s->target_price;
  // 29 columns, so that the highest index used, F_TZMGJZ at 28, is inside the copy.
  float f[29];
  std::memcpy(f, s->finance, sizeof f);
  o->float_shares = s->float_shares * 10000.f;
  o->listing_date = s->listing_date;
  o->region = s->region;
  o->industry = s->industry;
  o->total_shares = f[F_ZGB] * 10000.f;
  o->b_shares = f[F_BG] * 10000.f;
  o->h_shares = f[F_HG] * 10000.f;
  // Figure i is column 7 + i, so the 21 figures cover columns 7 to 27 in order: F_ZBGJJ lands in
  // figure 7, F_JLY in 19 and F_WFPLY in 20.
  for (int i = 0; i < 21; ++i) o->figures[i] = f[F_ZZC + i] * 10000.f;
  std::memcpy(&o->net_assets_per_share_raw, &f[F_TZMGJZ], 4);
  // A percentage: 12 over net assets of 80 gives 15. Net assets that are zero or negative give 0
  // rather than a division by zero or a misleading sign.
  o->return_on_equity = f[F_JZC] > 0.0001f ? f[F_JLY] / f[F_JZC] * 100.f : 0.f;
  const int cls = GetSecurityClass(s->market, s->code);
  // Chooses the meaning of three slots: for classes 1 and 12 the per-share fields carry leverage,
  // intrinsic value and premium instead.
  const bool warrant = cls == 1 || cls == 12;
  if (warrant) {
    // A warrant's leverage, intrinsic value and premium from its current quote; 193 stays 0.
    if (f[F_ZGB] > 1 && g_StockTable) {
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      float leverage = 0, intrinsic = 0, premium = 0;
      CalcWarrantValues(s, &q, &leverage, &intrinsic, &premium);
      o->undistributed_per_share = leverage;
      o->annual_eps = intrinsic;
      o->reserve_per_share = premium;
    }
  } else if (f[F_ZGB] > 1) {
    // Both columns are in the same unit, so the quotient is per share. For the annualised figure,
    // 900 earned in 9 months on 1000 shares gives 900 * 12 / 9 / 1000 = 1.2. With F_ZGB at 1 or
    // below, this branch is not entered and the fields stay 0.
    o->undistributed_per_share = f[F_WFPLY] / f[F_ZGB];
    // Annualised earnings need the report's months; a report of 0 months has none.
    o->annual_eps = s->report_months >= 1 ? f[F_JLY] * 12.f / s->report_months / f[F_ZGB] : ZeltarMissing();
    o->reserve_per_share = f[F_ZBGJJ] / f[F_ZGB];
    o->net_assets_per_share = f[F_JZC] / f[F_ZGB];
    // When the quotient is practically zero, the ready-made column 28 takes its place, bit for
    // bit.
    if (std::fabs(o->net_assets_per_share) < 0.0001f) std::memcpy(&o->net_assets_per_share, &f[F_TZMGJZ], 4);
  }
  // A plain fraction, unlike the return on equity above: 40 of 100 gives 0.4.
  o->equity_ratio = f[F_ZZC] > 0.0001f ? f[F_JZC] / f[F_ZZC] : 0.f;
}

// Name and member selector of entry k of a sector type; false past the end.
bool SectorEntry(int type, int k, std::string* name, std::uint32_t* selector) {
  // The selector holds the kind of list in its low 16 bits and the entry number above them: entry
  // 3 of type 109 is 2 + 3 * 65536 = 196610. The kinds do not follow the type numbers, as 111 maps
  // to 5 and 112 to 4.
  switch (type) {
    case 107:
      if (k >= 19) return false;
      *name = Utf8ToGbk(g_ListTypeNames[k] ? g_ListTypeNames[k] : "");
      *selector = 0 + (std::uint32_t)k * 65536u;
      return true;
    case 108:
      if (k >= 32) return false;
      *name = Utf8ToGbk(g_RegionNames[k].name ? g_RegionNames[k].name : "");
      *selector = 1 + (std::uint32_t)k * 65536u;
      return true;
    case 109:
      if (k >= 52) return false;
      *name = Utf8ToGbk(g_IndustryNames[k].name ? g_IndustryNames[k].name : "");
      *selector = 2 + (std::uint32_t)k * 65536u;
      return true;
    case 110:
      // The smaller of count and capacity bounds the index, so a count beyond the table cannot
      // read past it. Block record names are taken as stored, while the names from the other
      // tables pass through Utf8ToGbk.
      if (k >= std::min(g_SystemBlockCount, kMaxSystemBlocks)) return false;
      *name = std::string(g_SystemBlocks[k].name, strnlen(g_SystemBlocks[k].name, sizeof g_SystemBlocks[k].name));
      *selector = 3 + (std::uint32_t)k * 65536u;
      return true;
    case 111:
      // The short name is asked for at k + 2, but the selector carries k itself; the two
      // numberings must not be mixed up.
      if (k >= std::min(g_UserBlockCount, kMaxUserBlocks)) return false;
      *name = Utf8ToGbk(GetBlockShortName(k + 2));
      *selector = 5 + (std::uint32_t)k * 65536u;
      return true;
    case 112:
      if (k >= (int)g_LocalIndexBlocks.size()) return false;
      *name = std::string(g_LocalIndexBlocks[k].name, strnlen(g_LocalIndexBlocks[k].name, sizeof g_LocalIndexBlocks[k].name));
      *selector = 4 + (std::uint32_t)k * 65536u;
      return true;
  }
  return false;
}

// Fills out with the table indexes of a sector's members, at most 6000. The clamp turns a negative
// answer into an empty list and keeps the resize within what was allocated.
int SectorMembers(std::uint32_t selector, std::vector<std::int16_t>* out) {
  out->assign(6000, -1);
  const int n = std::clamp(ListSecuritiesByClass(selector, out->data(), 6000), 0, 6000);
  out->resize(n);
  return n;
}

// The size query adds up 15 bytes per listed member. Filling takes no buffer length, so the caller
// must supply at least the size answered before. Members without a record are counted in the size
// but skipped when filling.
std::int32_t SectorList(int type, void* buffer, int count) {
  std::vector<std::int16_t> members;
  if (count == -1 || !buffer) {
    std::int64_t total = 0;
    std::string name;
    std::uint32_t sel = 0;
    for (int k = 0; k < kCalcSectorMax && SectorEntry(type, k, &name, &sel); ++k) total += SectorMembers(sel, &members);
    return (std::int32_t)(kCalcSectorHeader + 15 * total);
  }
  unsigned char* b = static_cast<unsigned char*>(buffer);
  // Layout: byte 0 holds the number of sectors, then come name slots of 20 bytes from byte 1, then
  // a two-byte member count per sector, and from kCalcSectorHeader on the items of all sectors
  // back to back.
  std::memset(b, 0, kCalcSectorHeader);
  std::size_t at = kCalcSectorHeader;
  int k = 0;
  std::string name;
  std::uint32_t sel = 0;
  for (; k < kCalcSectorMax && SectorEntry(type, k, &name, &sel); ++k) {
    // At most 9 bytes of the 20-byte slot are used; the cleared header supplies the terminator.
    std::memcpy(b + 1 + 20 * k, name.data(), std::min<std::size_t>(name.size(), 9));
    const int n = SectorMembers(sel, &members);
    int written = 0;
    for (int i = 0; i < n; ++i) {
      const security_record* s = g_StockTable->GetStockByIndex(members[i]);
      if (!s) continue;
      calc_security_item it;
      FillSecurityItem(s, &it);
      std::memcpy(b + at, &it, sizeof it);
      at += sizeof it;
      ++written;
    }
    // The count of items really written, not n: a reader finds the next sector's items by adding
    // up these counts, so skipped members must not be included.
    const std::int16_t c = (std::int16_t)written;
    std::memcpy(b + 1 + 20 * kCalcSectorMax + 2 * k, &c, 2);
  }
  // Known only once SectorEntry has refused an entry or the maximum is reached, hence stored last.
  b[0] = (unsigned char)k;
  return 1;
}

// With a count of -1 returns an estimate of the bars in the range, otherwise the number of bars
// written, at most count. Minute periods deliver the most recent bars and use neither the date
// bounds nor adjust.
std::int32_t Bars(security_record* s, int period, void* buffer, int count, tag_NTime from, tag_NTime to,
                  std::uint8_t adjust, std::uintptr_t extra) {
  const int mult = GetPeriodMultiplier(period);
  if (count == -1) {
    const int n = g_StockTable->GetHistoryBarCount(s, period, mult);
    return CalcBarSizeQuery(n, period, from, to, (std::int64_t)g_ServerTime);
  }
  if (count < 0 || !buffer) return 0;
  // One record more than asked for, as the range reader below is given room for count + 1 bars.
  std::vector<bar_record> area((std::size_t)count + 1);
  std::memset(area.data(), 0, area.size() * sizeof(bar_record));
  int n = 0;
  if (IsMinutePeriod(period)) {
    n = g_StockTable->ReadRecentBars(s, area.data(), count, period, 0, mult);
  } else {
    // Missing bounds become 0 and 99991231, which let every date through.
    const int fromDate = IsUnset(from) ? 0 : DateOf(from);
    const int toDate = IsUnset(to) ? 99991231 : DateOf(to);
    // The table's reader ends with the first bar on or after the last day;
    // when the last day is no trading day (a weekend, a holiday) that bar
    // lies after it and does not belong to the range. One more is read, so
    // that the newest count bars of the range are there once it is dropped.
    n = g_StockTable->ReadBarsBetween(s, area.data(), count + 1, fromDate, toDate, period, mult);
    // With Sunday 20240310 as the last day, a final bar of 20240311 is dropped here.
    if (n > 0 && area[(std::size_t)n - 1].date > toDate) --n;
    // Nothing was dropped and the extra bar is still there: with a count of 5 and six bars in
    // range, the oldest goes and the other five move to the front.
    if (n > count) {
      std::memmove(area.data(), area.data() + (n - count), (std::size_t)count * sizeof(bar_record));
      n = count;
    }
    // Adjusting comes after the trimming, so indexes 0 to n - 1 are exactly the bars kept, and
    // before any merging, which compares closes and has to see the adjusted ones.
    if (adjust && n > 0) g_StockTable->AdjustBars(s, area.data(), 0, n - 1, n, 1, period);
  }
  n = std::clamp(n, 0, count);
  // An extra of 100 asks for bars joined by direction; the number returned can then be well below
  // count.
  if (extra == 100) n = MergeSameDirectionBars(n, area.data());
  if (n <= 0) return 0;
  return ConvertToCalcRecords(s->code, s->market, (std::int16_t)period, area.data(), buffer, (std::int16_t)n) ? n : 0;
}

// Common body of both entry points. Returns -1 when the stock table or the named security is
// missing; 0 usually means a missing buffer, an unknown type or no data. What a positive answer
// means depends on the type: a flag, a number of items or a size.
std::int32_t DataIO(bool trading, char* code, std::int16_t market, std::int16_t dataType, void* buffer,
                    std::int16_t count, tag_NTime from, tag_NTime to, std::uint8_t adjust, std::uintptr_t extra) {
  if (!g_StockTable && dataType != CALC_ENVIRONMENT && dataType != CALC_TRADE_ACCOUNT) return -1;
  // These types work without a named security; the others fail with -1 unless FindStock finds one.
  const bool needsStock = !((dataType >= CALC_ALL_STOCKS && dataType <= CALC_SECTORS_LAST) ||
                            dataType == CALC_ENVIRONMENT || dataType == CALC_CHART_STATE ||
                            dataType == CALC_ACTIVE_STOCK || dataType == CALC_STOCK_INFO ||
                            dataType == CALC_TRADE_ACCOUNT || dataType == CALC_WINDOW_RECTS);
  security_record* s = nullptr;
  char code6[7] = {};
  if (code) std::memcpy(code6, code, strnlen(code, 6));
  // CALC_STOCK_NUMBER is left out because it searches by code in any market, so a lookup in the
  // given market must not reject it first.
  if (needsStock && dataType != CALC_STOCK_NUMBER) {
    s = code ? g_StockTable->FindStock(code6, market) : nullptr;
    if (!s) return -1;
  }
  // Only the year is raised: 1 June 1985 becomes 1 June 1990. Year 0 is left alone so that an
  // unset bound stays unset.
  if (from.year != 0 && from.year < 1990) from.year = 1990;
  if (to.year != 0 && to.year < 1990) to.year = 1990;

  if (dataType >= 0 && dataType <= 11) return Bars(s, dataType, buffer, count, from, to, adjust, extra);
  switch (dataType) {
    case CALC_DAY_STATS: {
      // The size answer is in items, not bytes, and lies ten above the day count, so it is an
      // upper figure and not the number of days available.
      const int n = g_StockTable->GetPkDayCount(s) + 10;
      if (count == -1 || !buffer) return n;
      if (count < 0) return 0;
      std::memset(buffer, 0, (std::size_t)count * kPkDayItemSize);
      return g_StockTable->ReadPkDayStats(s, buffer, count);
    }
    case CALC_QUOTE:
    case CALC_BRIEF_QUOTE: {
      if (!buffer) return 0;
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      return ConvertToCalcRecords(s->code, s->market, dataType, &q, buffer, 1);
    }
    case CALC_FINANCE:
      if (!buffer) return 0;
      return ConvertToCalcRecords(s->code, s->market, dataType, s, buffer, 1);
    case CALC_CAPITAL: {
      if (!buffer) return 0;
      auto* items = static_cast<calc_capital_item*>(buffer);
      // The present share counts serve as starting values and as fallback arguments. They are set
      // afresh for each date, so one date's result does not carry over into the next.
      const float ltag = s->float_shares, zgb = s->finance[F_ZGB];
      if (extra == 0) {
        float a = ltag, b = zgb;
        g_StockTable->GetShareCapital(s, IsUnset(from) ? g_ListDate : DateOf(from), &a, &b, ltag, zgb);
        items[0] = {b * 10000.f, a * 10000.f};
        return 1;
      }
      // A non-zero extra is the address of count dates in YYYYMMDD form, and buffer must hold as
      // many items. Each item has the total shares first and the float shares second.
      const auto* dates = reinterpret_cast<const std::int32_t*>(extra);
      for (int k = 0; k < count; ++k) {
        float a = ltag, b = zgb;
        g_StockTable->GetShareCapital(s, dates[k], &a, &b, ltag, zgb);
        items[k] = {b * 10000.f, a * 10000.f};
      }
      return 1;
    }
    case CALC_ALL_STOCKS: {
      const int n = std::max<int>(0, g_StockTable->GetCount(10));
      // Two bytes for the count and 15 per security. As missing records are skipped when filling,
      // the count stored can be lower than the size suggests.
      if (count == -1 || !buffer) return 15 * n + 2;
      unsigned char* b = static_cast<unsigned char*>(buffer);
      std::int16_t written = 0;
      for (int i = 0; i < n; ++i) {
        const security_record* r = g_StockTable->GetStockByIndex(i);
        if (!r) continue;
        calc_security_item it;
        FillSecurityItem(r, &it);
        std::memcpy(b + 2 + 15 * written, &it, sizeof it);
        ++written;
      }
      std::memcpy(b, &written, 2);
      return 1;
    }
    case CALC_LIMIT_PRICES: {
      if (!buffer) return 0;
      float* v = static_cast<float*>(buffer);
      // The buffer is input and output: the caller puts the base price in v[0], and v[1] and v[2]
      // receive the limits. Written as a negation, the test also turns away a NaN.
      if (!(v[0] > 0.0001f)) return 0;
      v[1] = CalcLimitPrice(s, v[0], 1);
      v[2] = CalcLimitPrice(s, v[0], 0);
      return 1;
    }
    case CALC_NAME_COLOUR: {
      if (!buffer) return 0;
      // The caller must provide 200 bytes, although only the first four carry the colour.
      std::memset(buffer, 0, 200);
      const std::int32_t colour = (std::int32_t)FindBlockColourOf(s, SchemeColor(29), -1);   // 29: the code colour
      std::memcpy(buffer, &colour, 4);
      return 1;
    }
    case CALC_ENVIRONMENT: {
      if (!buffer) return 0;
      auto* e = static_cast<calc_env_record*>(buffer);
      std::memset(e, 0, sizeof *e);
      // Without a code, or with one that is not found, no_live_bar stays 0 and the rest of the
      // record is still filled.
      if (code && code[0] && g_StockTable) {
        const security_record* r = g_StockTable->FindStock(code6, market);
        if (r) e->no_live_bar = (IsSzSpecialIndex(r) || (r->market != 0 && r->market != 1) || g_ListNotCurrent) ? 1 : 0;
      }
      e->list_date = g_ListDate;
      e->online = g_Online ? 1 : 0;
      e->level2_on = IsLevel2Enabled() ? 1 : 0;
      e->server_date = g_ServerDate;
      SYSTEMTIME t{};
      GetLocalTimeAdjusted(&t);
      // Packed as HHMMSS: 14:05:09 becomes 140509.
      e->local_time = t.wHour * 10000 + t.wMinute * 100 + t.wSecond;
      return 1;
    }
    case CALC_CHART_STATE: {
      // The standard page passes the message to its analysis chart, which fills the area.
      if (buffer) std::memset(buffer, 0, sizeof(calc_chart_state));
      // Cleared before the message, so that an earlier chart's answer cannot be taken for this
      // one.
      std::memset(&g_CalcChartState, 0, sizeof g_CalcChartState);
      IViewRegistry* views = GetViewRegistry();
      IOpenView* view = views ? views->GetActiveView() : nullptr;
      if (!view || !view->IsKindOf("Com")) return 0;
      // SendMessage returns only after the window has handled the message, so the record is
      // complete when it is copied below. A posted message would not give that. A zero answer
      // leaves the caller's buffer cleared.
      if (!::SendMessage(view->GetViewHwnd(), kChartStateMessage, 0, 0)) return 0;
      if (buffer) std::memcpy(buffer, &g_CalcChartState, sizeof g_CalcChartState);
      return 1;
    }
    case CALC_ACTIVE_STOCK: return GetActiveSecurityNo();
    case CALC_STOCK_NUMBER: return g_StockTable->FindIndexAnyMarket(code6);
    case CALC_STOCK_INFO: {
      if (!buffer) return 0;
      // For this type extra is a plain table index, not an address.
      security_record* r = g_StockTable->GetStockByIndex((int)(std::intptr_t)extra);
      if (!r) return 0;
      auto* i = static_cast<calc_security_info*>(buffer);
      std::memset(i, 0, sizeof *i);
      std::memcpy(i->code, r->code, strnlen(r->code, sizeof r->code));
      std::memcpy(i->name, r->name, strnlen(r->name, sizeof r->name));
      i->market = r->market;
      i->decimals = (std::int16_t)GetPriceDecimals(r);
      return 1;
    }
    case CALC_TRADE_ACCOUNT: {
      // The trading account goes to the trading module alone.
      if (!trading || !buffer) return 0;
      std::memset(buffer, 0, sizeof(calc_trade_account_record));
      return 1;
    }
    case CALC_WINDOW_RECTS: {
      // A rectangle whose window does not exist stays as the caller left it.
      if (!buffer) return 0;
      auto* r = static_cast<calc_window_rects*>(buffer);
      r->main[0] = 0;
      auto put = [](HWND h, std::int32_t* out) {
        CWnd* w = h ? CWnd::FromHandle(h) : nullptr;
        if (!w) return;
        RECT rc{};
        w->GetWindowRect(&rc);
        out[0] = rc.left;
        out[1] = rc.top;
        out[2] = rc.right;
        out[3] = rc.bottom;
      };
      put(GetMainWindowHandle(), r->main);
      IViewRegistry* views = GetViewRegistry();
      IOpenView* view = views ? views->GetActiveView() : nullptr;
      if (view) put(view->GetViewHwnd(), r->view);
      return 1;
    }
    case CALC_TRADE_MINUTE: {
      if (!buffer) return 0;
      trading_sessions ts{};
      // Markets other than 0 are given the sessions of market 1.
      GetDefaultSessions(s->market == 0 ? 0 : 1, &ts);
      const std::int16_t m = (std::int16_t)CurrentTradeMinute(ts);
      std::memcpy(buffer, &m, 2);
      return 1;
    }
    default:
      // The sector types form a range and are tested here instead of being listed as cases.
      if (dataType >= CALC_SECTORS_FIRST && dataType <= CALC_SECTORS_LAST) return SectorList(dataType, buffer, count);
      return 0;
  }
}

}  // namespace

// Number of days one bar stands for; 0 marks periods for which a date range cannot be turned into
// a bar count. Quarter and year are multiples of the month's 24: 72 and 288.
int CalcPeriodDayDivisor(int period) {
  switch (period) {
    case kPeriodDay: return 1;
    case kPeriodWeek: return 5;
    case kPeriodMonth: return 24;
    // Held at 1 or more, as a 0 would be read as "no estimate possible".
    case kPeriodMultiDay: return std::max(1, GetPeriodMultiplier(kPeriodMultiDay));
    case kPeriodQuarter: return 72;
    case kPeriodYear: return 288;
    default: return 0;
  }
}

// Estimates from calendar days how many of the n stored bars fall in a range. Weekly bars from 1
// to 31 March: 30 days apart, plus 1 is 31, divided by 5 and rounded up gives 7. With only an end
// 30 days back, 500 daily bars leave 470.
int CalcBarSizeQuery(int n, int period, tag_NTime from, tag_NTime to, std::int64_t now) {
  if (n < 0) n = 0;
  const int d = CalcPeriodDayDivisor(period);
  if (d <= 0) return n;
  const bool hasFrom = !IsUnset(from), hasTo = !IsUnset(to);
  std::int64_t r = n;
  // A range holds both its first and its last day: Monday to Friday are
  // five days, a range of one day is one.
  if (hasFrom && !hasTo) r = std::min<std::int64_t>(n, DivUp(DaysUp(now - SecondsOf(from)) + 1, d));
  else if (!hasFrom && hasTo) r = std::max<std::int64_t>(0, DivUp(n - DaysUp(now - SecondsOf(to)), d));
  else if (hasFrom && hasTo && SecondsOf(to) >= SecondsOf(from))
    r = std::min<std::int64_t>(n, DivUp(DaysUp(SecondsOf(to) - SecondsOf(from)) + 1, d));
  else if (hasFrom && hasTo) r = 0;   // the wrong way round: no day
  // Each branch keeps r between 0 and n, so the narrowing loses nothing.
  return (int)r;
}

// Converts one bar of any period. The output is cleared before the bar is read, so the two must
// not overlap, unlike with DayBarConverter::Put.
void ConvertBar(const bar_record& b, int period, int securityClass, int isIndex, int market, calc_bar_record* o) {
  std::memset(o, 0, sizeof *o);
  if (IsMinutePeriod(period)) {
    const int md = BarMonthDay(b.date), minute = BarMinute(b.date);
    // The packed minute date has no year, so none can be given. The rest splits up plainly:
    // month-day 1231 is month 12, day 31, and minute 570 is 9:30.
    o->year = 0;
    o->month = (std::uint8_t)(md / 100);
    o->day = (std::uint8_t)(md % 100);
    o->hour = (std::uint8_t)(minute / 60);
    o->minute = (std::uint8_t)(minute % 60);
  } else {
    o->year = (std::int16_t)(b.date / 10000);
    o->month = (std::uint8_t)((b.date % 10000) / 100);
    o->day = (std::uint8_t)(b.date % 100);
  }
  o->open = b.open;
  o->high = b.high;
  o->low = b.low;
  o->close = b.close;
  o->amount = b.amount;
  // Going through the unsigned type keeps volumes above 2147483647 positive.
  float v = (float)(std::uint32_t)b.volume;
  // Volumes held in lots go out in single units, 100 to the lot.
  if (VolumeIsInLots(securityClass, period)) v *= 100.f;
  o->volume = v;
  o->advance = b.up_count;
  o->decline = b.down_count;
  // In markets 0 and 1 the advance and decline counts are kept only for an index, and for
  // day-based bars only from 1997 on. The period is tested before the year because minute bars
  // carry year 0 and would otherwise lose their counts. Other markets keep theirs.
  if ((market == 0 || market == 1) && (!isIndex || (!IsMinutePeriod(period) && o->year < 1997))) {
    o->advance = 0;
    o->decline = 0;
  }
}

namespace {

// Day-based bars into the engine's layout: what ConvertBar does, the tests of
// the security taken once. The record goes out in four stores: the time with
// a spare byte that the prices then cover, the four prices as they lie in the
// bar, the amount with the volume, the two counts. The year, month and the
// counts rule are worked out once per month: a date within 0..99 of the
// month's YYYYMM00 is of that month.
class DayBarConverter {
public:
  // The period must be a day-based one, since Head reads the date as YYYYMMDD. Market, class and
  // index flag are fixed here, so one converter serves one security.
  DayBarConverter(int market, int securityClass, int isIndex, int period)
      : m_volumeFactor(VolumeIsInLots(securityClass, period) ? 100.f : 1.f),
        m_home(market == 0 || market == 1),
        m_index(isIndex != 0) {}

  // The time of a bar of date alone (8 bytes stored: the spare byte is
  // the first of the open's).
  void PutTime(int date, unsigned char* dst) {
    const std::uint64_t head = Head(date);
    std::memcpy(dst, &head, 8);
  }

  // b is read whole before anything is stored: dst may overlap it.
  void Put(const bar_record& b, unsigned char* dst) {
    // The block copies below rely on these neighbouring fields; if either layout changes, the
    // build stops here instead of producing shifted records.
    static_assert(offsetof(bar_record, open) + 16 == offsetof(bar_record, amount));
    static_assert(offsetof(bar_record, up_count) + 2 == offsetof(bar_record, down_count));
    static_assert(offsetof(calc_bar_record, open) == 7 && offsetof(calc_bar_record, amount) == 23);
    static_assert(offsetof(calc_bar_record, volume) == 27 && offsetof(calc_bar_record, advance) == 31);
    const std::uint64_t head = Head(b.date);
    unsigned char prices[16];
    std::memcpy(prices, &b.open, 16);
    const float volume = (float)(std::uint32_t)b.volume * m_volumeFactor;
    std::uint32_t amountBits, volumeBits, counts = 0;
    std::memcpy(&amountBits, &b.amount, 4);
    std::memcpy(&volumeBits, &volume, 4);
    // Both 16-bit counts travel as one four-byte copy; when they do not apply, the zeros set above
    // go out.
    if (m_keepCounts) std::memcpy(&counts, &b.up_count, 4);
    // On a little-endian machine the low half is stored first, which puts the amount at offset 23
    // and the volume at 27.
    const std::uint64_t tail = (std::uint64_t)amountBits | (std::uint64_t)volumeBits << 32;
    // The order matters: the eighth byte of head falls on offset 7, the first byte of the open,
    // and the prices stored next put it right. The other way round, the open would be damaged.
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + 7, prices, 16);
    std::memcpy(dst + 23, &tail, 8);
    std::memcpy(dst + 31, &counts, 4);
  }

private:
  // The record's first eight bytes for date: year, month, day, a zero time.
  std::uint64_t Head(int date) {
    // One unsigned comparison covers both sides: 20240315 less 20240300 is 15 and passes, while
    // 20240229 wraps to a huge number and starts a new month.
    if (!m_haveMonth || (std::uint32_t)date - m_monthStart >= 100u) {
      const int ym = date / 100;
      const int year = ym / 100;
      m_yearMonth = (std::uint64_t)(std::uint16_t)year | (std::uint64_t)(std::uint8_t)(ym % 100) << 16;
      // The same rule as at the end of ConvertBar, in its day-based form; the two must be changed
      // together.
      m_keepCounts = !m_home || (m_index && year >= 1997);
      m_monthStart = (std::uint32_t)(ym * 100);
      m_haveMonth = ym >= 0;   // below 0 the test above would not hold: every record works it out
    }
    // For 20240315 the bytes are 2024 in the first two, 3, 15, then three zeros for the time and
    // the spare byte.
    return m_yearMonth | (std::uint64_t)(std::uint8_t)((std::uint32_t)date - m_monthStart) << 24;
  }

  float m_volumeFactor;
  bool m_home, m_index;
  bool m_haveMonth = false;
  std::uint32_t m_monthStart = 0;   // YYYYMM00 of the month last seen
  std::uint64_t m_yearMonth = 0;    // its year and month as the record's first three bytes
  bool m_keepCounts = false;
};

struct security_kind {
  int cls = 0, idx = 0;
};
// Cuts the code to six characters and ends it with a zero before the lookups; a null code is
// looked up as an empty one.
security_kind KindOf(const char* code, std::int16_t market) {
  char code6[7] = {};
  if (code) std::memcpy(code6, code, strnlen(code, 6));
  return {GetSecurityClass(market, code6), IsIndexCode(code6, market) ? 1 : 0};
}

}  // namespace

// Turns bar_record entries into the engine's records within one buffer, which must have room for
// count of the output records. Minute periods are refused because their date field is packed
// differently.
int ConvertDayBarsInPlace(const char* code, std::int16_t market, std::int16_t period, void* buffer, int count) {
  if (count < 1 || !buffer || IsMinutePeriod(period) || period < 0 || period > 11) return 0;
  const security_kind k = KindOf(code, market);
  DayBarConverter put(market, k.cls, k.idx, period);
  unsigned char* b = static_cast<unsigned char*>(buffer);
  // From the last record back: record i's output starts at or after its
  // input, so no input is covered before it is read.
  for (int i = count - 1; i >= 0; --i) {
    bar_record r;
    std::memcpy(&r, b + (std::size_t)i * sizeof(bar_record), sizeof r);
    put.Put(r, b + (std::size_t)i * sizeof(calc_bar_record));
  }
  return 1;
}

int ConvertDayFileInPlace(const char* code, std::int16_t market, void* buffer, int count, double scale,
                          int keepCounts, std::uint32_t fields, float* closes) {
  if (count < 1 || !buffer) return 0;
  const security_kind k = KindOf(code, market);
  DayBarConverter put(market, k.cls, k.idx, 4);
  unsigned char* b = static_cast<unsigned char*>(buffer);
  // True when nothing besides close and time is asked for, including a mask of 0. Fields outside
  // the mask are not produced on this path, so callers must not read them.
  if ((fields & ~(ZELTAR_FIELD_CLOSE | ZELTAR_FIELD_TIME)) == 0) {
    // The close (and the time) only; the same values as the whole record's.
    const bool time = (fields & ZELTAR_FIELD_TIME) != 0;
    // Shared by both loops: with 10 bars the block loop takes 6 to 9 and then 2 to 5, and the
    // single loop finishes 1 and 0.
    int i = count - 1;
#if defined(__SSE2__)
    // Four bars at a time, the newest first: the four closes are loaded
    // before any of their records is stored (the stores of records i-3..i
    // lie past every record below i-3 still to be read). The same double
    // product and rounding to float as one at a time.
    if (!time) {
      const __m128d by = _mm_set1_pd(scale);
      for (; i >= 3; i -= 4) {
        std::int32_t c[4];
        for (int j = 0; j < 4; ++j)
          std::memcpy(&c[j], b + (std::size_t)(i - 3 + j) * sizeof(day_file_record) + offsetof(day_file_record, close),
                      4);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), by));
        // The conversion to double takes only the two low integers, so the shuffle first brings
        // the upper two down.
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0x0E)), by));
        const __m128 f4 = _mm_movelh_ps(lo, hi);
        // With a separate array the closes go there alone and the records in the buffer stay as
        // they were.
        if (closes) {
          _mm_storeu_ps(closes + (i - 3), f4);
          continue;
        }
        float f[4];
        _mm_storeu_ps(f, f4);
        for (int j = 0; j < 4; ++j)
          std::memcpy(b + (std::size_t)(i - 3 + j) * sizeof(calc_bar_record) + offsetof(calc_bar_record, close), &f[j],
                      4);
      }
    }
#endif
    for (; i >= 0; --i) {
      const unsigned char* in = b + (std::size_t)i * sizeof(day_file_record);
      // Both values are read before anything is stored, because the output record can cover its
      // own input; for record 0 they start at the same address.
      std::int32_t date, close;
      std::memcpy(&date, in + offsetof(day_file_record, date), 4);
      std::memcpy(&close, in + offsetof(day_file_record, close), 4);
      unsigned char* out = b + (std::size_t)i * sizeof(calc_bar_record);
      const float c = (float)(close * scale);
      if (time) put.PutTime(date, out);
      if (closes) closes[i] = c;
      else std::memcpy(out + offsetof(calc_bar_record, close), &c, 4);
    }
    return 1;
  }
  for (int i = count - 1; i >= 0; --i) {
    day_file_record r;
    std::memcpy(&r, b + (std::size_t)i * sizeof(day_file_record), sizeof r);
    // Going through a bar_record lets Put apply the same volume and count rules as for bars from
    // the stock table.
    bar_record m;
    m.date = r.date;
    m.open = (float)(r.open * scale);
    m.high = (float)(r.high * scale);
    m.low = (float)(r.low * scale);
    m.close = (float)(r.close * scale);
    m.amount = r.amount;
    m.volume = r.volume;
    // Without keepCounts both counts are zero from the start; with it, Put can still drop them by
    // its market and year rule.
    m.up_count = keepCounts ? r.up_count : (std::int16_t)0;
    m.down_count = keepCounts ? r.down_count : (std::int16_t)0;
    put.Put(m, b + (std::size_t)i * sizeof(calc_bar_record));
    if (closes) closes[i] = m.close;
  }
  return 1;
}

// The type decides what source points to: bar_record entries for 0 to 11, a quote_record for
// quotes, a security_record for finance. Count matters only for bars, as the others write a single
// record. A type not handled here also returns 1, with nothing written.
int ConvertToCalcRecords(const char* code, std::int16_t market, std::int16_t dataType, const void* source,
                         void* destination, std::int16_t count) {
  if (count < 1 || !source || !destination) return 0;
  char code6[7] = {};
  if (code) std::memcpy(code6, code, strnlen(code, 6));
  if (dataType >= 0 && dataType <= 11) {
    const security_kind k = KindOf(code, market);
    const auto* bars = static_cast<const bar_record*>(source);
    auto* out = static_cast<calc_bar_record*>(destination);
    if (IsMinutePeriod(dataType)) {
      for (int i = 0; i < count; ++i) ConvertBar(bars[i], dataType, k.cls, k.idx, market, &out[i]);
      return 1;
    }
    DayBarConverter put(market, k.cls, k.idx, dataType);
    unsigned char* dst = reinterpret_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, dst += sizeof(calc_bar_record)) put.Put(bars[i], dst);
    return 1;
  }
  if (dataType == CALC_QUOTE || dataType == CALC_BRIEF_QUOTE) {
    const auto& q = *static_cast<const quote_record*>(source);
    const int idx = IsIndexCode(code6, market) ? 1 : 0;
    security_record* s = g_StockTable ? g_StockTable->FindStock(code6, market) : nullptr;
    if (dataType == CALC_QUOTE) ConvertQuote(s, q, static_cast<calc_quote_record*>(destination), idx);
    else ConvertBriefQuote(q, static_cast<calc_brief_quote_record*>(destination), idx);
    return 1;
  }
  if (dataType == CALC_FINANCE) {
    ConvertFinance(static_cast<const security_record*>(source), static_cast<calc_finance_record*>(destination));
    return 1;
  }
  return 1;
}

// Joins runs of bars whose closes move the same way and returns the new number of bars. Closes 10,
// 11, 12, 11, 11, 13 become three bars closing at 12, 11 and 13.
int MergeSameDirectionBars(int count, bar_record* bars) {
  if (count <= 0 || !bars) return 0;
  // Works from a copy, as the results overwrite the caller's array; clearing that array leaves
  // zeros behind the last merged bar.
  std::vector<bar_record> in(bars, bars + count);
  std::memset(bars, 0, sizeof(bar_record) * (std::size_t)count);
  bars[0] = in[0];
  // state is 0 until the first change of price, then 1 while rising and -1 while falling; i is the
  // number of bars written so far.
  int i = 1, state = 0;
  auto merge = [&](const bar_record& b) {
    // The open stays that of the run's first bar, while date and close move on to the latest.
    bar_record& o = bars[i - 1];
    o.date = b.date;
    o.high = std::max(o.high, b.high);
    o.low = std::min(o.low, b.low);
    o.close = b.close;
    o.volume = AddVolume(o.volume, b.volume);   // held at the bounds of the field, as the period bars are
    o.amount += b.amount;
  };
  for (int j = 1; j < count; ++j) {
    const float c = in[j].close, p = in[j - 1].close;
    if (c > p) {
      // Only a turn from falling starts a new bar. The first move finds state 0 and therefore
      // joins the opening bar.
      if (state == -1) bars[i++] = in[j];
      else merge(in[j]);
      state = 1;
    } else if (c < p) {
      if (state == 1) bars[i++] = in[j];
      else merge(in[j]);
      state = -1;
    } else {
      // An unchanged close joins the current bar and leaves the direction as it was, so a pause
      // does not split a run.
      merge(in[j]);
    }
  }
  return i;
}

// Entry for formulas: a request for the trading account returns 0 here and leaves the buffer
// alone.
std::int32_t CalcDataIO(char* code, std::int16_t market, std::int16_t dataType, void* buffer, std::int16_t count,
                        tag_NTime from, tag_NTime to, std::uint8_t adjust, std::uintptr_t extra) {
  return DataIO(false, code, market, dataType, buffer, count, from, to, adjust, extra);
}

// Same as CalcDataIO, except that CALC_TRADE_ACCOUNT is answered.
std::int32_t CalcDataIOForTrading(char* code, std::int16_t market, std::int16_t dataType, void* buffer,
                                  std::int16_t count, tag_NTime from, tag_NTime to, std::uint8_t adjust,
                                  std::uintptr_t extra) {
  return DataIO(true, code, market, dataType, buffer, count, from, to, adjust, extra);
}

// Registers the entry without account access as the engine's callback; the trading variant has to
// be passed on separately by whoever needs it.
void InstallCalcDataIO() { SetCalcDataIO(&CalcDataIO); }
