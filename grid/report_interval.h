// CIntervalReport, the report "区间分析报表" of the report analysis view: for
// every security of a list or sector its start price, high, low, close,
// change, amplitude, volume, amount, share of its market's amount, turnover
// and 5-day volume change over a date interval, from the local day files,
// ranked by one of four kinds (涨跌幅度, 换手率排名, 量变幅度, 振荡幅度) whose
// figure is the third column. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "grid/report_grid.h"

struct security_record;

// The interval the report and the period ranking remember (YYYYMMDD, 0 unset).
extern int g_IntervalStart;
extern int g_IntervalEnd;

// One figure: value with its format (0 price, 1 formula colour, 2 volume,
// 3 amount) and, for the change and the amplitude, a percentage.
struct interval_item {
  double value;
  int format;
  double second;
  int secondFormat;
};
// 0 start price, 1 high, 2 low, 3 close, 4 change (+ %), 5 amplitude (+ %),
// 6 volume, 7 amount, 8 market share %, 9 turnover %, 10 5-day volume change %.
struct interval_record {
  interval_item item[11];
};

inline constexpr double kIntervalNoValue = 7654321.0;

// The amount of a market's index over the trading days from start to end
// (the days the securities' own sums cover); no value without such a day.
double IntervalMarketAmount(const bar_record* bars, int n, int start, int end);
// A security's figures over start..end from its day bars up to the end date
// (oldest first; later bars are ignored). A zero change, amplitude or volume
// change is 0, not no value; a security without a bar in the interval has no
// value in every figure.
void ComputeIntervalRecord(const bar_record* bars, int n, int start, int end, const security_record* s,
                           double marketAmount, interval_record* out);
// The trading calendar: the dates of the Shanghai composite's local day bars (empty without them).
std::vector<int> ReadShanghaiCalendar();
// YYYYMMDD moved by days calendar days.
int AddCalendarDays(int yyyymmdd, int days);
const char* IntervalKindName(int kind);

class CIntervalReport : public CReportGrid {
public:
  explicit CIntervalReport(const unit_create_info* info);
  ~CIntervalReport() override;

  void SetDomain(int sectorId, int listType) override;

  // The start snaps to the first trading day on or after it (the first or
  // last one outside the calendar), an end before it becomes the start; then
  // the report is computed again. Nothing without a local calendar (0).
  int SetInterval(int start, int end);
  // Kind 0..3: re-sorted by the kind's figure, nothing computed again.
  void SetKind(int kind);
  void SetKindDirect(int kind) { if (kind >= 0 && kind <= 3) m_kind = kind; }
  void Recalculate();
  void Sort() override;

  int Kind() const { return m_kind; }
  int StartDate() const { return m_start; }
  int EndDate() const { return m_end; }
  bool Filled() const { return m_filled; }
  // The value index shown in display column c under the current kind.
  int ValueIndex(int column) const;
  const interval_record* Record(int stockNumber) const;
  std::string CellText(int row, int column) const override;
  int CodeColumn() const override { return 0; }
  std::string ColumnTitle(int column) const override;
  std::string TitleText() const override;
  double MarketAmount(int market) const { return market == 0 ? m_marketAmount[0] : m_marketAmount[1]; }

protected:
  int ReportColumnCount() const override { return 13; }
  std::string ExportTitle(int column) const override;

private:
  void Compute();
  std::vector<int> ReadCalendar() const;
  void AdjustSizes() override;
  void DrawColumn(CDC* dc, int column) override;
  int ColumnWidth(int column) const override;
  double SortValue(int stockNumber) const;

  int m_start = 0, m_end = 0;
  int m_kind = 0;
  bool m_filled = false;
  double m_marketAmount[2] = {kIntervalNoValue, kIntervalNoValue};
  std::vector<interval_record> m_records;   // by stock number, sized by the rows
  std::vector<unsigned char> m_has;
};
