// CReportGrid, the grid the reports of the report analysis view share: a
// title line, a line of column titles (a click sorts by the column, again
// reverses it) and one row per security or sector (a click selects it);
// painted off screen with the row highlight on top, exported as the title
// line, the column titles and every row's cells. UI thread only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "grid/grid_base.h"

class CCalcBusyGuard;
class CProgressWnd;

class CReportGrid : public CGridBase {
public:
  CReportGrid(int frozenColumns, const unit_create_info* info, int sortColumn, int descending);

  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The frozen columns from the number column on, then the others from
  // firstColumn on (0 width for a column scrolled off to the left).
  int GetColumnX(int column, int* width) override;
  // A header click sorts; a click on a row selects it.
  void OnLButtonDown(int x, int y);
  virtual void Sort() = 0;
  // Back on screen: the owner window titled, the colours and a full redraw.
  void Show();

  int SortColumn() const { return m_sortColumn; }
  int SortDescending() const { return m_descending; }
  bool Calculating() const { return m_calculating; }
  // The list or sector the rows come from (UTF-8).
  const std::string& DomainName() const { return m_domainName; }
  // The cell text (UTF-8) as drawn and exported; "--- " for no value.
  virtual std::string CellText(int row, int column) const = 0;
  // A column's title as drawn, with the sort arrow.
  virtual std::string ColumnTitle(int column) const = 0;
  virtual std::string TitleText() const = 0;
  // The column of the security's code (-1 for none): the one cell of a row a
  // spreadsheet export writes as a formula text (="000001"), so that the
  // leading zeros stay; the figures go as numbers.
  virtual int CodeColumn() const { return -1; }

protected:
  // One computation of the report: the report is calculating while it
  // lives; Begin opens the progress window (with an owner window only) and
  // marks the calculation engine busy; the window is closed at the end.
  class Calculation {
  public:
    explicit Calculation(CReportGrid* report);
    ~Calculation();
    Calculation(const Calculation&) = delete;
    Calculation& operator=(const Calculation&) = delete;
    void Begin(int range, int step, bool withProgress = true);
    CProgressWnd* Progress() const { return m_progress.get(); }
    void CloseProgress();
    // The user cancelled: the progress window closed and the user told the
    // report is incomplete.
    void TellCancelled();
    // Every tenth row the progress moves and the messages are pumped; true
    // (told as above) when the user cancelled at row.
    bool CancelledAt(int row);
    void EndBusy();

  private:
    CReportGrid* m_report;
    std::unique_ptr<CProgressWnd> m_progress;
    std::unique_ptr<CCalcBusyGuard> m_busy;
  };

  // What the owner window's title names after "报表分析-": the domain.
  virtual std::string WindowName() const { return m_domainName; }
  // The base's domain, then its name from the list type or the sector.
  void TakeDomain(int sectorId, int listType);
  // The owner window titled "报表分析-" and the window name.
  void TitleOwner();
  // The columns exported and hit by a header click.
  virtual int ReportColumnCount() const = 0;
  // A column's title as exported (no sort arrow).
  virtual std::string ExportTitle(int column) const = 0;
  virtual int ColumnWidth(int column) const = 0;
  // The report drawn off screen: the background, the sizes, the title
  // line, each column on screen with its title, then the row lines.
  void Draw(CDC* dc);
  // The sizes after MeasureFont, for a report of other sizes.
  virtual void AdjustSizes() {}
  // The cells of one column on screen (its title is drawn).
  virtual void DrawColumn(CDC* dc, int column) = 0;
  // Anything over the rows once they are drawn (the pen of the lines selected).
  virtual void DrawAfterRows(CDC*, int) {}
  // The rows exported: all of them unless the report says otherwise.
  virtual void ExportRows(int* from, int* to) const;
  // True when y (inside the grid) is on the line of column titles.
  virtual bool OnColumnTitles(int localY) const { return localY >= titleLineHeight && localY < headerHeight; }
  // The sort after a click on column: the code column always ascending, a
  // new column descending, the same column reversed.
  virtual void ChooseSortColumn(int column);
  // The rows of securities by code (column 0, always ascending) or by name
  // (column 1, in GBK byte order); false for another sort column.
  bool SortByCodeOrName();
  // The rows by value(stock number), those where noValue(value) holds behind
  // all others whichever the direction; equal values in stock number order.
  template <class Value, class NoValue>
  void SortByValue(Value value, NoValue noValue) {
    std::stable_sort(rows, rows + std::clamp(rowCount, 0, kGridRows), [&](std::int16_t a, std::int16_t b) {
      const auto va = value(a), vb = value(b);
      const bool na = noValue(va), nb = noValue(vb);
      if (na != nb) return nb;
      if (va != vb) return m_descending ? va > vb : va < vb;
      return a < b;
    });
  }
  // title with the arrow of the sort when column is the sort column.
  std::string MarkSorted(int column, std::string title) const;
  // The sizes from the font selected in dc: a title line, a line of column
  // titles, rows of the font height and 7 points.
  void MeasureFont(CDC* dc);
  // visibleColumns: the scrolled columns that fit in width after the frozen ones.
  void CountVisibleColumns(int width);
  // The separators under the rows and the row numbers, right-aligned in
  // the number column and padded to digits (0 none).
  void DrawRowLines(CDC* dc, int width, COLORREF numberColour, int digits);

  int m_sortColumn;
  int m_descending;
  bool m_calculating = false;
  std::string m_domainName;
  int m_titleX = 4, m_titleY = 3;   // where the title line is drawn
  int m_numberDigits = 0;           // the row numbers padded to
};
