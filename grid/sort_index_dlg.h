// CSortIndexDlg (dialog 336 "选择排序指标"): chooses the formula of the
// technical group, and its parameter values, of one sort indicator of the
// history report (entry g_SortIndicatorEdit of g_SortIndicators): the
// formula list, the parameter panel of the chosen formula, its output lines.
// The caller sets g_SortIndicatorEdit before DoModal and recalculates the
// report after IDOK. UI thread only.
#pragma once
#include <memory>
#include <vector>

#include "formula/desc_form_dlg.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CSortIndexDlg : public CDialog {
public:
  enum : UINT {
    IDD = 336, IDC_FRAME = 1409, IDC_LINES = 1255, IDC_FORMULAS = 1254, IDC_PERIOD = 1106, IDC_PROGRESS = 1110,
    IDC_PROGRESS_LABEL = 1114
  };
  explicit CSortIndexDlg(CWnd* parent = nullptr);
  ~CSortIndexDlg() override;

  BOOL OnInitDialog() override;
  // The chosen formula and the panel's values into the edited sort indicator.
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // A row of the formula list: its output lines and its parameters; OK is
  // disabled for a row without formula information.
  void SelectRow(int row);

  CListCtrl& Formulas() { return m_formulas; }
  CListBox& Lines() { return m_lines; }
  CDescFormDlg* Panel() const { return m_panel.get(); }
  CButton& OkButton() { return m_ok; }
  int SelectedRow() const { return m_row; }

private:
  int PeriodCode() const;

  CStatic m_frame, m_linesLabel, m_progressLabel, m_periodLabel;
  CListCtrl m_formulas;
  CListBox m_lines;
  CComboBox m_periods;
  CProgressCtrl m_progress;
  CButton m_ok, m_cancel;
  std::unique_ptr<CDescFormDlg> m_panel;
  std::vector<int> m_rowFormula;   // list row -> formula number of group 0
  int m_row = -1;
  bool m_periodHidden = false;
};
