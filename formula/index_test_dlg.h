// CIndexTestDlg (modeless dialog 493 "探索最佳指标--" and the security's
// name): the best parameter values of the trading systems for one security.
// The user ticks trading systems, picks the bar period, the data range and
// the goal; "开始测试" runs every combination of each ticked system's
// parameters on worker threads (RunIndexTest) while the dialog stays
// responsive, "中止测试" stops; the list shows per trading system the best
// score, its winning and losing trades and its parameter values, and
// "导出结果" writes the list to a text file. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "controls/color_progress_ctrl.h"
#include "formula/index_test_eval.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CIndexTestDlg : public CDialog {
public:
  enum : UINT {
    IDD = 493, IDC_LIST = 1398, IDC_TOGGLE_ALL = 1408, IDC_STATUS = 1409, IDC_PERIOD = 1401, IDC_GOAL = 1402,
    IDC_STOCKS = 1397, IDC_TOTAL = 1399, IDC_DONE = 1407, IDC_PROGRESS = 1406, IDC_ALL_DATA = 1374,
    IDC_DATE_RANGE = 1420, IDC_FROM = 1237, IDC_TO = 1238, IDC_EXPORT = 9284
  };
  explicit CIndexTestDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;       // "开始测试"
  void OnCancel() override;   // "中止测试" while running, else close
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The handlers (public for the tests, as the controls call them).
  void OnStart();
  void OnToggleAll();
  void OnPeriodChange();
  void OnRangeChoice();
  void OnExport();
  // Another security for the test (not while a test runs); the caption follows.
  void SetSecurity(int stock);
  // The check of the local data before a run (owner, 1 for 5-minute data).
  static void SetLocalDataCheck(std::function<int(CWnd*, int)> check);

  // State for the tests.
  int Stock() const { return m_stock; }
  bool IsRunning() const { return m_running; }
  bool IsIdle() const { return m_idle; }
  const index_test_result& Result() const { return m_result; }
  const std::vector<long>& Ticked() const { return m_ticked; }
  CListCtrl& List() { return m_list; }
  CComboBox& PeriodList() { return m_periods; }
  CComboBox& GoalList() { return m_goals; }
  CDateTimeCtrl& FromDate() { return m_from; }
  CDateTimeCtrl& ToDate() { return m_to; }
  CColorLabel& Status() { return m_status; }
  CColorProgressCtrl& Progress() { return m_progress; }
  CEdit& Field(UINT id);   // IDC_STOCKS, IDC_TOTAL, IDC_DONE
  CButton& Button(UINT id);   // IDOK, IDCANCEL, IDC_TOGGLE_ALL, IDC_ALL_DATA, IDC_DATE_RANGE, IDC_EXPORT
  // Called at every poll of a run (tests press the stop button here).
  std::function<void(std::int64_t done)> m_onPoll;

private:
  void RebuildList();
  void SetRunning(bool running);
  void FillRow(int row, const index_test_row& r);

  int m_stock = 14;
  bool m_running = false, m_idle = true, m_toggle = false, m_haveResult = false;
  std::vector<long> m_ticked;
  std::vector<long> m_checkedSystems;   // the check states kept over a rebuild
  index_test_result m_result;
  CListCtrl m_list;
  CButton m_toggleAll, m_allData, m_dateRange, m_start, m_close, m_export, m_rangeBox;
  CColorLabel m_status;
  CStatic m_periodLabel, m_goalLabel, m_stocksLabel, m_totalLabel, m_doneLabel, m_fromLabel, m_toLabel;
  CComboBox m_periods, m_goals;
  CEdit m_stocks, m_total, m_done;
  CColorProgressCtrl m_progress;
  CDateTimeCtrl m_from, m_to;
};
