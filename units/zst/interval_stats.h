// Interval statistics of the intraday chart: the trades (ticks) of a marked
// time range of one or several days summed up, the large trades listed, the
// volume by price level, and the entry the chart calls to open the modal
// dialog that loads the ticks and shows them (units/zst/zst_interval_stat_dlg.h).
// UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "data/zst_records.h"

class CZstUnit;
struct security_record;

inline constexpr int kIntervalDays = 11;         // day indices 0..10
inline constexpr int kIntervalPageTicks = 1000;  // ticks asked for per page
inline constexpr int kIntervalStatOwner = 15;    // the owner number of the dialog's requests
inline constexpr int kBigVolMin = 10;

// What the chart hands over. Day index d is the d-th trading day before the
// base date (0 the base date itself); the later day has the smaller index.
// Minutes are tick times (minutes after midnight).
struct interval_stat_args {
  CZstUnit* owner = nullptr;
  int stockNo = -1;
  int date = 0;              // base date YYYYMMDD (today's list date for a chart of today)
  int endDay = 0;
  int endMinute = 0;         // E
  int startDay = 0;
  int startMinute = 0;       // S
};

// Opens the interval statistics for a marked range (the chart has already
// refused offline and extended-market securities, and handed over its marks
// as end minute + 1 and start minute - 1). Runs the dialog modally and
// returns its result; 0 when it could not run (no owner or no security).
int RunIntervalStatDlg(CZstUnit* owner, int stockNo, int date, int endDay, int endMinute, int startDay,
                       int startMinute);
// Tests (the chart's among them) replace the dialog: the runner gets the
// arguments and its result is returned. An empty function restores the dialog.
void SetIntervalStatRunner(std::function<int(const interval_stat_args&)> runner);

// The large-trade threshold (user.ini [Other] BigVol, default 500); the
// shell copies the setting in at start and the dialog writes it back here
// when the user changes it.
extern int g_BigVol;
// Told the new threshold when the user changes it (the shell keeps it in
// the user settings written at exit); may be empty.
extern std::function<void(int)> g_BigVolChanged;
// The tab the dialog opens with (the last one shown in this run).
extern int g_IntervalStatTab;

// One price level of the volume-by-price chart.
struct interval_price_level {
  std::int32_t price = 0;
  double volume = 0, buyVolume = 0, sellVolume = 0;
  int buyCount = 0, sellCount = 0, count = 0;
};

// The sums over the ticks that count.
struct interval_totals {
  int tickCount = 0;
  std::int32_t high = 0, open = 0, low = 0, close = 0;   // scaled prices (thousandths)
  float volume = 0;        // total volume
  float amount = 0;        // sum of price x volume (scaled price)
  float buyVolume = 0;     // direction 0, active buy ("外盘")
  float sellVolume = 0;    // direction 1, active sell ("内盘")
  int bigCount = 0;
  std::int32_t bigVolume = 0;
  int bigBuyCount = 0;
  float bigBuyVolume = 0;
  int bigSellCount = 0;
  float bigSellVolume = 0;
};

// The statistics engine: ticks are fed a range at a time (the later day
// first, then ever earlier days); the tick rule picks the ticks of a day
// that lie in the interval.
class CIntervalStats {
public:
  // The interval: start day/minute and end day/minute as the chart handed them.
  void SetRange(int startDay, int startMinute, int endDay, int endMinute);
  void SetIndex(int isIndex) { m_isIndex = isIndex; }
  void SetThreshold(int bigVol) { m_bigVol = bigVol; }
  int Threshold() const { return m_bigVol; }

  // 1 when a tick of day index `day` at `time` counts.
  int Counts(int day, int time) const;
  // Adds the counted ticks of one range of a day (ticks oldest first).
  void AddRange(int day, int date, const tick_record* ticks, int n);
  // Clears everything (the totals, the price map, the large trades).
  void Clear();
  // Clears the large-trade figures and list only (a threshold change).
  void ClearLarge();
  // Takes the large trades again from all days' ticks, earliest day first,
  // each day's ticks in time order (so the list is then oldest first).
  void RetakeLarge(const std::vector<tick_record>* dayTicks, const int* dayDates, int days);

  const interval_totals& Totals() const { return m_t; }
  const std::map<std::int32_t, interval_price_level>& Levels() const { return m_levels; }
  // The large-trade list in its order (and the date of each entry).
  const std::vector<tick_record>& BigTicks() const;
  const std::vector<int>& BigDates() const;

private:
  void AddLarge(const tick_record& t, int date);
  int m_startDay = 0, m_startMinute = 0, m_endDay = 0, m_endMinute = 0;
  int m_isIndex = 0;
  int m_bigVol = 500;
  interval_totals m_t;
  bool m_closeSet = false;
  bool m_lowSet = false;
  std::map<std::int32_t, interval_price_level> m_levels;
  // While the list is kept newest first it lives in an ordered map (date,
  // time descending; a new entry before equal ones), so a long interval does
  // not insert into the middle of an array for every large trade. After a
  // threshold change it is an array in time order that later trades join by
  // the same rule.
  using big_key = std::pair<int, int>;   // date, time
  std::multimap<big_key, tick_record, std::greater<big_key>> m_bigMap;
  bool m_bigArray = false;
  mutable bool m_bigDirty = false;
  mutable std::vector<tick_record> m_big;
  mutable std::vector<int> m_bigDates;
  void Flatten() const;
};

// The texts of the 18 value boxes, in the order of the ids below.
enum : int {
  IS_START_TIME, IS_END_TIME, IS_MINUTES, IS_OPEN, IS_HIGH, IS_LOW, IS_CLOSE, IS_AVERAGE, IS_VOLUME, IS_PER_TICK,
  IS_RISE, IS_SWING, IS_INNER, IS_OUTER, IS_TICKS, IS_BIG, IS_BIG_BUY, IS_BIG_SELL, IS_BOX_COUNT
};
// The edit ids of the boxes (IS_START_TIME first).
extern const unsigned kIntervalBoxIds[IS_BOX_COUNT];
extern const char* const kIntervalBoxLabels[IS_BOX_COUNT];

struct interval_display_input {
  const interval_totals* totals = nullptr;
  int decimals3 = 0;        // the security has 3 price decimals
  int isIndex = 0;
  int startDate = 0, endDate = 0;        // dates shown for the earlier and the later day
  int startMinute = 0, endMinute = 0;    // S and E clamped into the trading hours
  int minutes = 0;          // trading minutes of the interval
};
// Fills texts (IS_BOX_COUNT strings, UTF-8) from the totals.
void FormatIntervalBoxes(const interval_display_input& in, std::string* texts);

// One slice of the pie.
struct interval_pie_slice {
  unsigned colour = 0;
  int angle = 0;
  std::string label;
};
// The five slices of the pie; empty for an index or without volume.
std::vector<interval_pie_slice> IntervalPieSlices(const interval_totals& t, int isIndex);

// The large-trade list's row texts: direction, price, volume, date, time.
std::string IntervalDirectionText(int direction);
void IntervalBigRow(const tick_record& t, int date, int decimals3, std::string cells[5]);
// Sorting of the list: < 0 when row a goes before row b in column col
// (price and volume numerically, the others as GBK text).
int CompareIntervalRows(const std::string a[5], const std::string b[5], int col);

// The export text of the large trades (GBK bytes, as the file holds them):
// title line, header, then one line per list entry from the last to the first.
std::string IntervalExportText(const std::string& nameUtf8, const std::string& code,
                               const std::vector<tick_record>& ticks, const std::vector<int>& dates, int decimals3);
