// The interval statistics: the engine, the value texts and the entry.
#include "units/zst/interval_stats.h"

#include "units/zst/zst_interval_stat_dlg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/format.h"
#include "platform/core/gbk.h"

// Sums the ticks of a marked range into totals, price levels and a list of large trades, then
// turns those results into box texts, pie slices, list rows and an export text. Range, threshold
// and index flag must be set before ticks are added, because each tick is tested against them as
// it arrives. Large trades collect in a sorted map that is copied into vectors when read; retaking
// them after a threshold change switches to filling the vectors directly. The entry function runs
// either a replacement runner or the modal dialog.
int g_BigVol = 500;
std::function<void(int)> g_BigVolChanged;
int g_IntervalStatTab = 0;

namespace {
// The function object is a local static, built on first use, so it can be set even while other
// globals are still being initialised.
std::function<int(const interval_stat_args&)>& Runner() {
  static std::function<int(const interval_stat_args&)> r;
  return r;
}
}  // namespace

void SetIntervalStatRunner(std::function<int(const interval_stat_args&)> runner) { Runner() = std::move(runner); }

int RunIntervalStatDlg(CZstUnit* owner, int stockNo, int date, int endDay, int endMinute, int startDay,
                       int startMinute) {
  interval_stat_args a;
  a.owner = owner;
  a.stockNo = stockNo;
  a.date = date;
  a.endDay = endDay;
  a.endMinute = endMinute;
  a.startDay = startDay;
  a.startMinute = startMinute;
  // The runner comes before the argument checks, so a replacement also receives a null owner or a
  // negative stockNo.
  if (Runner()) return Runner()(a);
  if (!owner || stockNo < 0) return 0;
  CZstIntervalStatDlg dlg;
  dlg.owner = owner;
  dlg.stockNo = stockNo;
  dlg.baseDate = date;
  dlg.laterDay = endDay;
  dlg.endMinute = endMinute;
  dlg.earlierDay = startDay;
  dlg.startMinute = startMinute;
  const int r = (int)dlg.DoModal();
  // dlg lives on this stack frame, so the global pointer must not outlast the modal run.
  g_IntervalStatDlg = nullptr;
  return r;
}

// ---- the engine ----

void CIntervalStats::SetRange(int startDay, int startMinute, int endDay, int endMinute) {
  m_startDay = startDay;
  m_startMinute = startMinute;
  m_endDay = endDay;
  m_endMinute = endMinute;
}

// Day indices grow into the past, so the valid days run from m_endDay up to m_startDay, and both
// boundary minutes are included. With SetRange(2, 600, 0, 700), day 2 counts from 600 on, day 1
// counts whole, day 0 counts up to 700, and day 3 returns 0.
int CIntervalStats::Counts(int day, int time) const {
  if (day < m_endDay || day > m_startDay) return 0;
  if (m_startDay == m_endDay) return time >= m_startMinute && time <= m_endMinute ? 1 : 0;
  if (day == m_endDay) return time <= m_endMinute ? 1 : 0;
  if (day == m_startDay) return time >= m_startMinute ? 1 : 0;
  return 1;
}

// Trades whose value is neither 0 nor 1 enter just the overall figures, so the buy and sell counts
// may add up to less than bigCount.
void CIntervalStats::AddLarge(const tick_record& t, int date) {
  ++m_t.bigCount;
  m_t.bigVolume += t.volume;
  if (t.value == 0) {
    ++m_t.bigBuyCount;
    m_t.bigBuyVolume += (float)t.volume;
  } else if (t.value == 1) {
    ++m_t.bigSellCount;
    m_t.bigSellVolume += (float)t.volume;
  }
}

// Results add up across calls and nothing detects a repeat, so a range fed twice is counted twice.
void CIntervalStats::AddRange(int day, int date, const tick_record* ticks, int n) {
  if (!ticks || n <= 0) return;
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    const tick_record t = ticks[i];
    if (!Counts(day, t.time)) continue;
    if (first < 0) first = i;
    last = i;
    ++m_t.tickCount;
    // A tick without a positive price still counts in tickCount and volume, but must not pull the
    // low to zero or enter the amount.
    if (t.price > 0) {
      if (t.price > m_t.high) m_t.high = t.price;
      // low starts at 0, below any real price, so the first priced tick has to set it through the
      // flag.
      if (!m_lowSet || t.price < m_t.low) m_t.low = t.price;
      m_lowSet = true;
      // The product is formed in double because price times volume can exceed 32 bits.
      m_t.amount += (float)((double)t.price * (double)t.volume);
    }
    m_t.volume += (float)t.volume;
    if (!m_isIndex) {
      if (t.value == 0) m_t.buyVolume += (float)t.volume;
      else if (t.value == 1) m_t.sellVolume += (float)t.volume;
    }
    if (t.volume >= m_bigVol && !m_isIndex) {
      AddLarge(t, date);
      // Newest date first, within a date the latest time first; a trade goes
      // before entries of its date at the same or an earlier time.
      if (!m_bigArray) {
        const big_key key{date, t.time};
        // lower_bound finds the first entry with an equal or older key, and the hint places the
        // new trade right before it. A plain emplace would put it after its equals. Trades at 600,
        // 601 and 601 are thus listed third, second, first.
        m_bigMap.emplace_hint(m_bigMap.lower_bound(key), key, t);
        m_bigDirty = true;
      } else {
        std::size_t at = 0;
        while (at < m_big.size() &&
               (m_bigDates[at] > date || (m_bigDates[at] == date && m_big[at].time > t.time)))
          ++at;
        // Both vectors take the insertion at the same index, which keeps each date beside its
        // trade.
        m_big.insert(m_big.begin() + (std::ptrdiff_t)at, t);
        m_bigDates.insert(m_bigDates.begin() + (std::ptrdiff_t)at, date);
      }
    }
  }
  if (first < 0) return;
  // The open is overwritten by each call that has a counted tick, while the close stays with the
  // first such call. Feeding day 0 and then day 1 gives the close from day 0's last tick and the
  // open from day 1's first.
  m_t.open = ticks[first].price;
  if (!m_closeSet) {
    m_t.close = ticks[last].price;
    m_closeSet = true;
  }
  // Price levels need both a positive price and a positive volume, a stricter test than the totals
  // use, so the level counts can sum to less than tickCount.
  for (int i = first; i <= last; ++i) {
    const tick_record t = ticks[i];
    if (!Counts(day, t.time) || t.price <= 0 || t.volume <= 0) continue;
    const std::int32_t price = t.price;
    auto it = m_levels.find(price);
    if (it == m_levels.end()) {
      interval_price_level l;
      l.price = price;
      it = m_levels.emplace(price, l).first;
    }
    interval_price_level& l = it->second;
    l.volume += t.volume;
    if (t.value == 0) {
      l.buyVolume += t.volume;
      ++l.buyCount;
    } else if (t.value == 1) {
      l.sellVolume += t.volume;
      ++l.sellCount;
    }
    ++l.count;
  }
}

// Range, threshold and index flag survive; the large-trade list goes back to map mode.
void CIntervalStats::Clear() {
  m_t = interval_totals{};
  m_closeSet = false;
  m_lowSet = false;
  m_levels.clear();
  m_bigMap.clear();
  m_bigArray = false;
  m_bigDirty = false;
  m_big.clear();
  m_bigDates.clear();
}

// m_bigArray is left alone, so the list stays in its current mode.
void CIntervalStats::ClearLarge() {
  m_t.bigCount = 0;
  m_t.bigVolume = 0;
  m_t.bigBuyCount = 0;
  m_t.bigBuyVolume = 0;
  m_t.bigSellCount = 0;
  m_t.bigSellVolume = 0;
  m_bigMap.clear();
  m_bigDirty = false;
  m_big.clear();
  m_bigDates.clear();
}

// It can run from const getters because the vectors and the flag are mutable. In array mode the
// flag stays false; otherwise the empty map would wipe the vectors.
void CIntervalStats::Flatten() const {
  if (!m_bigDirty) return;
  m_big.clear();
  m_bigDates.clear();
  m_big.reserve(m_bigMap.size());
  m_bigDates.reserve(m_bigMap.size());
  for (const auto& [key, t] : m_bigMap) {
    m_big.push_back(t);
    m_bigDates.push_back(key.first);
  }
  m_bigDirty = false;
}

// The reference is to the member vector, so adding or clearing trades later changes what the
// caller holds.
const std::vector<tick_record>& CIntervalStats::BigTicks() const {
  Flatten();
  return m_big;
}

const std::vector<int>& CIntervalStats::BigDates() const {
  Flatten();
  return m_bigDates;
}

// Reads the stored ticks again because the list holds just the trades that met the old threshold,
// and a lower one needs those left out before. The new threshold must be set first, and dayTicks
// must hold a vector for each day walked.
void CIntervalStats::RetakeLarge(const std::vector<tick_record>* dayTicks, const int* dayDates, int days) {
  ClearLarge();
  m_bigArray = true;
  if (m_isIndex || !dayTicks) return;
  for (int d = std::min(days, kIntervalDays) - 1; d >= 0; --d) {
    const int date = dayDates ? dayDates[d] : 0;
    for (const tick_record& t : dayTicks[d]) {
      if (!Counts(d, t.time) || t.volume < m_bigVol) continue;
      AddLarge(t, date);
      m_big.push_back(t);
      m_bigDates.push_back(date);
    }
  }
}

// ---- texts ----

const unsigned kIntervalBoxIds[IS_BOX_COUNT] = {1354, 1812, 1367, 1356, 1357, 1358, 1359, 1815, 1360,
                                                1284, 1362, 1363, 1810, 1811, 1366, 1287, 1288, 1289};
// Entries are matched to the IS_ values by position, so a new box needs its id and label at the
// same index.
const char* const kIntervalBoxLabels[IS_BOX_COUNT] = {
    "起始时间", "终止时间", "分钟数目", "起始价", "最高价", "最低价", "终止价", "区间均价", "总成交量",
    "每笔均量", "区间涨幅", "区间振幅", "区间内盘", "区间外盘", "分笔数目", "大单成交", "主买大单", "主卖大单"};

namespace {

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
  // Text beyond 127 bytes is cut off by vsnprintf.
  char buf[128];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Prices are in thousandths: 12340 gives 12.340 or 12.34, padded to nine characters.
std::string PriceText(std::int32_t p, int decimals3) {
  return decimals3 ? Printf("%9.3f", p * 0.001) : Printf("%9.2f", p * 0.001);
}

// The negated comparisons also catch NaN, which becomes INT32_MIN. Converting an out-of-range
// float to an integer directly would be undefined.
std::int32_t VolumeInt(float v) {
  if (!(v > -2147483648.0f)) return INT32_MIN;
  if (!(v < 2147483647.0f)) return INT32_MAX;
  return (std::int32_t)v;
}

}  // namespace

void FormatIntervalBoxes(const interval_display_input& in, std::string* texts) {
  // Clearing first leaves a box blank when its value can't be computed below.
  for (int i = 0; i < IS_BOX_COUNT; ++i) texts[i].clear();
  texts[IS_START_TIME] = FormatMonthDay(in.startDate) + "/" + FormatClockMinutes(in.startMinute);
  texts[IS_END_TIME] = FormatMonthDay(in.endDate) + "/" + FormatClockMinutes(in.endMinute);
  texts[IS_MINUTES] = std::to_string(in.minutes) + "个";
  if (!in.totals) return;
  const interval_totals& t = *in.totals;
  texts[IS_HIGH] = PriceText(t.high, in.decimals3);
  texts[IS_OPEN] = PriceText(t.open, in.decimals3);
  texts[IS_LOW] = PriceText(t.low, in.decimals3);
  texts[IS_CLOSE] = PriceText(t.close, in.decimals3);
  if (t.amount > 0.0001f && !in.isIndex && t.volume > 0) {
    // The amount is a sum of scaled price times volume, so the quotient is the weighted average in
    // thousandths. 100 at 10000 and 300 at 10400 give 4120000 / 400 = 10300, shown as 10.30.
    const double avg = t.amount * 0.001 / t.volume;
    texts[IS_AVERAGE] = in.decimals3 ? Printf("%9.3f", avg) : Printf("%9.2f", avg);
  }
  texts[IS_VOLUME] = FormatVolumeText(VolumeInt(t.volume));
  if (t.open > 1) {
    // An open of 10000 and a close of 10250 give 0.25(2.50%).
    const double d = (t.close - t.open) * 0.001, pct = (t.close - t.open) * 100.0 / t.open;
    texts[IS_RISE] = in.decimals3 ? Printf("%.3f(%.2f%%)", d, pct) : Printf("%.2f(%.2f%%)", d, pct);
  }
  // The swing is measured against the low, not the open: 10500 over 10000 gives 5.00.
  if (t.low > 1) texts[IS_SWING] = Printf("%.2f", (t.high - t.low) * 100.0 / t.low);
  if (t.tickCount > 0) texts[IS_PER_TICK] = std::to_string((long long)(t.volume / (float)t.tickCount));
  texts[IS_INNER] = FormatVolumeText(VolumeInt(t.sellVolume));
  texts[IS_OUTER] = FormatVolumeText(VolumeInt(t.buyVolume));
  texts[IS_TICKS] = std::to_string(t.tickCount) + "个";
  texts[IS_BIG] = FormatVolumeText(t.bigVolume) + "[" + std::to_string(t.bigCount) + "个]";
  texts[IS_BIG_BUY] = FormatVolumeText(VolumeInt(t.bigBuyVolume)) + "[" + std::to_string(t.bigBuyCount) + "个]";
  texts[IS_BIG_SELL] = FormatVolumeText(VolumeInt(t.bigSellVolume)) + "[" + std::to_string(t.bigSellCount) + "个]";
}

std::vector<interval_pie_slice> IntervalPieSlices(const interval_totals& t, int isIndex) {
  std::vector<interval_pie_slice> v;
  if (isIndex || !(t.volume > 0)) return v;
  // Angles are truncated to whole degrees, and the last slice takes what is left of 360. With
  // volume 1000, buys 500 (200 large) and sells 400 (100 large), the slices are 72, 108, 36, 108
  // and 36.
  auto angle = [&](double part) { return (int)(part * 360.0 / t.volume); };
  const int a0 = angle(t.bigBuyVolume);
  const int a1 = angle((double)t.buyVolume - t.bigBuyVolume);
  const int a2 = angle(t.bigSellVolume);
  const int a3 = angle((double)t.sellVolume - t.bigSellVolume);
  const int a4 = std::max(0, 360 - a0 - a1 - a2 - a3);
  const struct {
    const char* fmt;
    unsigned colour;
    int a;
  } parts[] = {{"主买大单:%2.0f%%", 0x0000C8, a0},
               {"主买小单:%2.0f%%", 0x000078, a1},
               {"主卖大单:%2.0f%%", 0x00BE00, a2},
               {"主卖小单:%2.0f%%", 0x006E00, a3},
               {"不明成交:%2.0f%%", 0x000000, a4}};
  for (const auto& p : parts) {
    interval_pie_slice s;
    s.colour = p.colour;
    s.angle = p.a;
    // The percentage comes from the truncated angle, so a part below one degree reads 0%.
    s.label = Printf(p.fmt, p.a * 100.0 / 360.0);
    v.push_back(s);
  }
  return v;
}

std::string IntervalDirectionText(int direction) {
  return direction == 0 ? "主买" : direction == 1 ? "主卖" : "中性";
}

void IntervalBigRow(const tick_record& t, int date, int decimals3, std::string cells[5]) {
  cells[0] = IntervalDirectionText(t.value);
  cells[1] = decimals3 ? Printf("%-5.3f", t.price * 0.001) : Printf("%-5.2f", t.price * 0.001);
  cells[2] = Printf("%d", t.volume);
  cells[3] = FormatMonthDay(date);
  cells[4] = Printf("%02d:%02d", t.time / 60, t.time % 60);
}

int CompareIntervalRows(const std::string a[5], const std::string b[5], int col) {
  if (col < 0 || col > 4) return 0;
  if (col == 1 || col == 2) {
    // As text, 9.50 would sort after 10.20.
    const double x = std::atof(a[col].c_str()), y = std::atof(b[col].c_str());
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // strcmp on GBK bytes orders Chinese text by its GBK codes rather than by UTF-8 bytes.
  const std::string x = Utf8ToGbk(a[col]), y = Utf8ToGbk(b[col]);
  const int c = std::strcmp(x.c_str(), y.c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string IntervalExportText(const std::string& nameUtf8, const std::string& code,
                               const std::vector<tick_record>& ticks, const std::vector<int>& dates, int decimals3) {
  std::string out;
  out += Printf("                  %s (%s)\n", Utf8ToGbk(nameUtf8).c_str(), code.c_str());
  out += "\r\n";
  // Printf pads by bytes, so the headings are converted first: two Chinese characters take four
  // bytes in GBK but six in UTF-8.
  out += Printf("%8s\t%6s\t%8s\t%15s\t%8s\t", Utf8ToGbk("日期").c_str(), Utf8ToGbk("时间").c_str(),
                Utf8ToGbk("价格").c_str(), Utf8ToGbk("数量").c_str(), Utf8ToGbk("方向").c_str());
  out += "\r\n";
  const std::size_t n = std::min(ticks.size(), dates.size());
  // The test happens before the decrement takes effect, so the unsigned index stops at 0 and an
  // empty list is skipped.
  for (std::size_t k = n; k-- > 0;) {
    const tick_record& t = ticks[k];
    // The space flag puts a blank before the hour: 575 prints as " 9:35" and 605 as " 10:05".
    out += Printf("%8s\t% 02d:%02d\t", FormatMonthDay(dates[k]).c_str(), t.time / 60, t.time % 60);
    out += decimals3 ? Printf("%-8.3f\t", t.price * 0.001) : Printf("%-8.2f\t", t.price * 0.001);
    out += Printf("%15u\t", (unsigned)t.volume);
    out += Printf("%8s", Utf8ToGbk(IntervalDirectionText(t.value)).c_str());
    out += "\n";
  }
  return out;
}
