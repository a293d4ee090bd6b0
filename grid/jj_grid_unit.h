// CJjGridUnit, the grid of the fund analysis view (基金分析): the funds of the
// fund base file in three lists (kind 0 open-end, 1 closed-end, 2
// money-market) and, as kind 3, every stock the funds hold with its totals
// over all fund holdings. Sorting by any column, the four tabs, the pop-up
// menus and the holdings dialog. The records come from the fund files
// (data/fund_holdings.h). UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/fund_records.h"
#include "grid/grid_base.h"

struct security_record;

// One stock held by funds, with its totals over the holdings.
struct fund_stock_total {
  std::string code;        // 6 characters
  std::string name;        // GBK
  int fundCount = 0;
  float totalShares = 0;   // shares
  float companyShare = 0;  // percent of the company's total shares; no value when those are unknown
  float marketValue = 0;   // yuan
  float quarterChange = 0; // shares
};

// A fund row's best-gaining holding today.
struct fund_chief_stock {
  std::string code;   // empty: the fund has no holdings record
  float gain = 0;     // yuan
};

// Asks for a fresh download of the fund data (the data-update dialog) unless
// this run has one already; set by the shell, none in tests.
extern std::function<void()> g_JjUpdateFundData;
// The user setting NoXHCol: no row-number column (set by the shell; 0 by default).
extern int g_JjNoRowNumbers;

class CJjGridUnit : public CGridBase {
public:
  enum : UINT { kTabFirst = 34062, kCmdOpen = 32792, kCmdChief = 34069, kCmdTopTen = 34053, kCmdHolders = 34054 };
  explicit CJjGridUnit(const unit_create_info* info);

  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void BuildTabBar(int argument) override;
  void PageLeft() override;
  int GetColumnX(int column, int* width) override;

  // -1 keeps the kind, above 3 becomes 0: loads the fund files (once), then
  // rebuilds and sorts the rows of the kind. Always 1.
  int SetKind(int kind);
  int Kind() const { return m_kind; }
  void BuildRows();
  void BuildStockTotals();
  void Sort();
  // Sorts by column: a new column descending, the sort column reversed,
  // column 0 the file order.
  void SortByColumn(int column);
  // Makes the fund of this code current (switching to its kind); nothing for an unknown code.
  void SelectFund(const char* code);

  // The current row's fund (kinds 0-2) or held stock (kind 3); null when none.
  const fund_base* CurrentFund() const;
  const fund_stock_total* CurrentTotal() const;
  // The security of the current row's code (any market); null when it is no security.
  security_record* CurrentSecurity() const;
  fund_chief_stock GetChiefStock(const fund_base& f) const;

  // The texts a user sees: a cell of a row (UTF-8, "" when empty), a column caption.
  std::string CellText(int row, int column) const;
  std::string ColumnCaption(int column) const;
  std::string ListTitle() const;
  int ColumnCount() const;   // all columns of the kind
  float GetSortValue(int row, int column) const;
  int SortColumn() const { return m_sortColumn; }
  bool Descending() const { return m_descending != 0; }
  const std::vector<fund_base>& Funds() const { return m_funds; }
  const std::vector<fund_hold>& Holds() const { return m_holds; }
  const std::vector<fund_stock_total>& Totals() const { return m_totals; }

  // Row under a host point (below the captions), -1 outside.
  int RowAtPoint(int x, int y) const;
  // Left click: selects the row, or on a caption sorts by its column.
  void OnLButtonDown(int x, int y);
  // The pop-up of the row under the point (selected first): its commands by kind.
  std::vector<std::pair<UINT, const char*>> MenuItems() const;
  void OnContextMenu(int x, int y);
  // Runs a command of the grid; 1 when it was one.
  int OnCommand(UINT id);
  // The holdings dialog of the current row (the fund's holdings or the stock's funds).
  void ShowHoldings();
  // Whether a cell of the kind's column is drawn left-aligned 5 pixels after
  // the column's left edge (else right-aligned 5 pixels before its right).
  static bool CellLeftAligned(int kind, int column);
  // The pixel width of one character of the grid's font (set by a paint).
  int CharWidth() const { return charWidth; }

  // The hook the tests use instead of the modal dialog (mode, code, total net value, caption).
  std::function<void(int, const std::string&, float, const std::string&)> holdingsHook;

private:
  void LoadRecords();
  void Draw(CDC* dc);
  int ColumnWidth(int column) const;
  bool IsTextColumn(int column) const;
  std::string SortText(int index, int column) const;
  float SortValue(int index, int column) const;
  int DisplayedColumns() const;

  int m_kind = 0;
  int m_sortColumn = 0, m_descending = 0;
  std::vector<fund_base> m_funds;
  std::vector<std::string> m_fundNames;   // UTF-8, by fund index
  std::vector<fund_hold> m_holds;
  std::unordered_map<std::string, std::size_t> m_holdOf;   // fund code -> its first holdings record
  std::vector<fund_stock_total> m_totals;
};
