// CHistoryReport, the report "历史行情报表" of the report analysis view: for
// one trading day every security of a list or sector with that day's change,
// close, volume, amount and turnover from the local day files, and the
// output lines of up to four indicator formulas on that day, sortable by any
// column and exported as text. UI thread only (the figures are computed on
// the screening workers, formula/history_report_calc.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "formula/history_report_calc.h"
#include "grid/report_grid.h"

// The report's sort indicators (user.ini [Other] IndexSortNum, ZBSort%02d,
// ZBReportSortIndex): count 1..4, the formula names (GBK), the sort column.
struct sort_indicator {
  int formula = 21;
  int period = 4;
  int params[16] = {};
};
extern int g_SortIndicatorCount;
extern int g_SortIndicatorColumn;
extern int g_SortIndicatorEdit;
extern std::string g_SortIndicatorNames[4];
extern sort_indicator g_SortIndicators[4];
// The ex-rights adjustment of the reports (user.ini [Other] HisViewZu, 1 by default).
extern int g_HisViewAdjust;

// Stores a chosen formula and its parameter values into sort indicator edit
// (0..3; edit == count adds one, up to four): 1 when stored, 0 for an edit
// slot outside 0..count or 4 and a negative formula.
int StoreSortIndicator(int edit, int formula, const float* values, int valueCount);
// Removes the last sort indicator while more than one is left; 1 when removed.
int RemoveLastSortIndicator();

class CHistoryReport : public CReportGrid {
public:
  explicit CHistoryReport(const unit_create_info* info);
  ~CHistoryReport() override;

  void SetDomain(int sectorId, int listType) override;

  // Day d (YYYYMMDD): the report moves to the first trading day on or after
  // d (the first or last one outside the calendar) and recalculates when it
  // is d; otherwise it tells the user and keeps its table, showing the date
  // the table was computed for.
  void SetDate(int step, int yyyymmdd);
  // 1 the next, 2 the previous trading day.
  void StepDay(int step);
  void Recalculate();
  void Sort() override;

  int Date() const { return m_date; }
  int ShownDate() const { return m_tableDate; }
  bool Filled() const { return m_filled; }
  std::string CellText(int row, int column) const override;
  int CodeColumn() const override { return 0; }
  std::string ColumnTitle(int column) const override;
  std::string TitleText() const override;
  // The record of a stock number (null when it has none).
  const history_record* Record(int stockNumber) const;
  // Workers of the computation (0: the screening default); tests set 1.
  static void SetWorkers(int workers);
  // The calendar (the Shanghai index's day dates), read at every computation.
  const std::vector<int>& Calendar() const { return m_calendar; }
  int exportAllRows = 1;

protected:
  int ReportColumnCount() const override { return 2 + columnCount; }
  std::string ExportTitle(int column) const override { return m_titles[column]; }
  // Without exportAllRows only the rows on screen.
  void ExportRows(int* from, int* to) const override;

private:
  void Compute();
  void ReadCalendar();
  void DrawAfterRows(CDC* dc, int width) override;
  void DrawColumn(CDC* dc, int column) override;
  float Value(int stockNumber, int index) const;
  int ColumnWidth(int column) const override;

  int m_date = -1;
  int m_tableDate = -1;   // the date the table holds figures of
  bool m_filled = false;
  std::string m_titles[71];
  std::string m_indicatorText;   // the indicators and parameters the table was computed with
  std::vector<int> m_calendar;
  // Sized by the securities of the table: one record per stock number.
  std::vector<history_record> m_records;
  std::vector<unsigned char> m_hasRecord;
};
