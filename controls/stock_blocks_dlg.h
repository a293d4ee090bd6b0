// CStockBlocksDlg: the modeless window 568 "所属板块" that names one security
// and lists every sector holding it, grouped by kind (regions, industries,
// concept sectors, combined indexes, CSRC industries, Hong Kong sectors, the
// favourites, the condition stocks and the user sectors). A double click or Enter on a line
// shows that sector in the quote grid with the security selected (message
// 9001) and hides the window; Esc hides it and the keyboard goes back to the
// window that had it. The main frame keeps the one window and sends it
// UM_SHOW_STOCK_BLOCKS for each security. UI thread only.
#pragma once
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// To the main window: wParam a stock number (shows its sectors), lParam 0.
// The frame hands it on to the window with the same wParam and lParam.
inline constexpr UINT UM_SHOW_STOCK_BLOCKS = 6040;

// One line of the window: a sector that holds the security.
struct stock_block_line {
  std::string kind;    // "地区板块", "行业板块" ... (UTF-8)
  std::string name;    // the sector's name (UTF-8)
  int sectorId = 0;    // what message 9001 takes: -2 favourites, -1 condition stocks, else a sector id
  int members = 0;     // securities in the sector
  // A server page section (sectorId -3): the page, its sub-page and the row
  // of the security there; -1 for a sector.
  int page = -1, subPage = 0, row = 1;
};

// The server page sections that list a security, and the way to open one of
// them in the grid (its open request filled before message 9001 with -3):
// the grid's page files, which the shell hands in. Without them the window
// lists sectors only.
struct stock_page_source {
  std::function<std::vector<stock_block_line>(int stockNumber)> pagesOf;
  std::function<void(const stock_block_line&)> requestOpen;
};
void SetStockPageSource(stock_page_source source);

// The sectors holding the security, grouped by kind in the order regions
// (地区板块), industries (行业板块), concept sectors (概念板块), combined
// indexes (组合板块), CSRC industries (证监会行业板块), for a security of the
// extended markets the Hong Kong sectors (港股板块), favourites (自选股),
// condition stocks (条件股), user sectors (用户板块), then the server page
// sections that list it (each under its page's name); within a kind in the
// order of its table. Empty for a stock number the table does not hold or
// a security no sector holds.
std::vector<stock_block_line> ListStockBlocks(int stockNumber);

class CStockBlocksDlg : public CDialog {
public:
  enum : UINT { IDD = 568, IDC_LIST = 1001, IDC_SECURITY = 1002, IDC_OPEN = IDOK };

  explicit CStockBlocksDlg(CWnd* parent = nullptr);

  int stock = -1;   // the security shown; set before creation, then by UM_SHOW_STOCK_BLOCKS

  BOOL OnInitDialog() override;
  void OnOK() override;       // opens the selected line
  void OnCancel() override;   // hides the window, the keyboard goes back
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Fills the window for a security; 0 (nothing changed) for a stock number
  // the table does not hold.
  int ShowStock(int stockNumber);
  // Shows the sector of the line in the quote grid (opened when needed) with
  // the security selected, then hides the window and gives the grid the
  // keyboard. Nothing for a row outside the lines.
  void OpenLine(int row);
  // Remembers the widget that had the keyboard before the window came up, to
  // give it back on Esc (a widget of this window is not remembered).
  void RememberFocus(QWidget* had);

  const std::vector<stock_block_line>& Lines() const { return m_lines; }
  CListCtrl& List() { return m_list; }
  std::string SecurityText() const;

private:
  void Fill();
  CListCtrl m_list;
  CStatic m_security;
  CButton m_open, m_close;
  std::vector<stock_block_line> m_lines;
  QPointer<QWidget> m_hadFocus;
};
