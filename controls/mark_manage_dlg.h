// CMarkManageDlg: the modal window 768 "标记管理" that lists every marked
// security of both exchanges (code, name, the mark's symbol and, for a text
// mark, its note), sorted by code. 取消标记 (or Delete) clears the marks of
// the selected lines, 全部取消 clears every mark after asking, 打开 (Enter
// or a double click) closes the window with the line's security chosen for
// the caller to show, and 关闭 (Esc) closes it. Every change goes to
// mark.dat at once and onMarksChanged runs, so that the views draw the
// marks as they are now. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// One marked security.
struct stock_mark_line {
  int stock = -1;       // stock number
  std::string code;     // "600000"
  std::string name;     // UTF-8
  int kind = 0;         // 1..6 the numbered marks, 7 the text mark (others as the file had them)
  std::string symbol;   // what the views draw: "①".."⑥", "T"
  std::string note;     // the text mark's note on one line (line breaks as blanks); "" for other kinds
};

// Every security of the two exchanges with a mark, by code and, for the
// same code, Shenzhen first. Empty without a securities table.
std::vector<stock_mark_line> ListStockMarks();
// Clears the marks of these stock numbers (numbers without a security or a
// mark are skipped); the number of marks cleared. Each one is written to
// mark.dat at once (the store tells the user when the file cannot take it).
int ClearStockMarks(const std::vector<int>& stocks);

class CMarkManageDlg : public CDialog {
public:
  enum : UINT {
    IDD = 768,
    IDC_LIST = 1001,
    IDC_COUNT = 1002,
    IDC_CLEAR = 1003,
    IDC_CLEAR_ALL = 1004,
    IDC_OPEN = IDOK
  };

  explicit CMarkManageDlg(CWnd* parent = nullptr);

  int current = -1;   // set before DoModal: the security whose line is selected first (when marked)
  int chosen = -1;    // after IDOK: the security to show
  std::function<void()> onMarksChanged;   // runs after each change of the marks

  BOOL OnInitDialog() override;
  void OnOK() override;   // opens the selected line; nothing without one
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Clears the marks of the selected lines; the selection then goes to the
  // line that took the first one's place. Nothing without a selection.
  void ClearSelected();
  // Asks, then clears every mark listed. Nothing when the list is empty or
  // the user says no.
  void ClearAll();
  // Closes the window with the line's security chosen. Nothing for a row outside the lines.
  void OpenLine(int row);

  const std::vector<stock_mark_line>& Lines() const { return m_lines; }
  CListCtrl& List() { return m_list; }

private:
  // Lists the marks again and selects the line of stock, else the line at
  // row (clamped), else none.
  void Fill(int stock, int row);
  void UpdateButtons();
  void Changed();
  std::vector<int> SelectedStocks() const;

  CListCtrl m_list;
  CStatic m_count;
  CButton m_open, m_clear, m_clearAll, m_close;
  std::vector<stock_mark_line> m_lines;
};
