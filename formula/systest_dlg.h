// CSysTestDlg (modeless dialog 491 "交易系统参数测试"): the trading-system
// test. The user picks a trading system, its parameter values or the search
// over their ranges, the bar period, the days, the fee switch and a list of
// securities; "开始测试" computes on worker threads (RunSystemTest) while the
// dialog stays responsive and "中止测试" stops; the list shows the figures
// per security and their average, "个股明细" the trades of one security and
// "导出结果" writes the list to a text file. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "formula/systest_eval.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// The trade list of one security (shown beside the test dialog): date, kind, price, shares,
// profit, return, best and worst return.
class CTradeDetailDlg : public CDialog {
public:
  enum : UINT { IDD = 492, IDC_LIST = 4921 };
  CTradeDetailDlg(CWnd* parent, std::string titleUtf8, std::vector<test_trade_record> records);
  BOOL OnInitDialog() override;
  CListCtrl& List() { return m_list; }
  // The text of a record's kind: "买入", "卖出", "持仓", "满足条件".
  static const char* KindText(int kind);

private:
  std::string m_title;
  std::vector<test_trade_record> m_records;
  CListCtrl m_list;
  CButton m_ok;
};

// The list as text, a line per row, the cells separated by tabs (UTF-8).
std::string SysTestListText(CListCtrl& list);

class CSysTestDlg : public CDialog {
public:
  enum : UINT {
    IDD = 491, IDC_KIND = 9004, IDC_FORMULA = 1400, IDC_NOTE = 1608, IDC_LIST = 1398, IDC_STATUS = 1409,
    IDC_DETAIL = 9283, IDC_PERIOD = 1401, IDC_PROGRESS = 1406, IDC_COUNT = 9003, IDC_SEARCH = 9007,
    IDC_RETURN = 9008, IDC_GOAL = 1402, IDC_PARAM1 = 9013, IDC_ADD = 1403, IDC_DELETE = 1404, IDC_DELETE_ALL = 9010,
    IDC_FEES = 1410, IDC_NO_FEES = 1411, IDC_START = 1237, IDC_END = 1238, IDC_EXPORT = 9284, IDC_CHART = 9009, IDC_STAT_PERIOD = 9012, IDC_MORE = 9006,
    IDC_EDIT_FORMULA = 7011, ID_SYSTEM_COLUMN = 9040, ID_SIGNAL_COLUMN = 9048
  };
  static constexpr int kMaxStocks = 6000;

  // mode 2: trading systems (交易系统测试); mode 1: screening formulas (条件选股测试).
  explicit CSysTestDlg(CWnd* parent = nullptr, int mode = 2);
  int Mode() const { return m_mode; }
  CEdit& StatPeriod() { return m_statPeriod; }
  BOOL OnInitDialog() override;
  void OnOK() override;       // "开始测试"
  void OnCancel() override;   // stop a run, or close
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The handlers (public for the tests, as the buttons call them).
  void RunTest();
  void OnFormulaChanged();
  void OnAddStocks();
  void AddStocks(const std::vector<int>& stocks);
  void OnDeleteStocks();
  void OnDeleteAll();
  void SetPurpose(bool search);
  // "个股明细": the trades (signal days) of the selected security computed
  // again with the parameter fields (return test) or the row's parameter
  // values (search), in a trade list beside the dialog.
  void ShowStockDetail();
  // "修改公式": the formula editor, after the formula's password when it has one.
  void OnEditFormula();
  CTradeDetailDlg* TradeDetail() const { return m_tradeDlg.get(); }
  void OnExport();
  // "绩效图": the performance chart of every trade of the return test.
  void OnPerformanceChart();
  // A click on a column header: the rows by that column's value, largest first.
  void SortByColumn(int column);
  // "更多收益测试^": the optional columns of the mode, each marked when shown;
  // a choice switches its column on or off (k: 0 .. 7 of the menu).
  void OnMoreColumns();
  void ToggleColumn(int k);
  bool ColumnOn(int tableColumn) const { return m_columnOn[tableColumn]; }
  // The check of the local data before a run (owner, 1 for 5-minute data).
  static void SetLocalDataCheck(std::function<int(CWnd*, int)> check);

  // State for the tests.
  bool IsRunning() const { return m_running; }
  const std::vector<std::int16_t>& Stocks() const { return m_stocks; }
  const systest_run_result& Result() const { return m_result; }
  CListCtrl& List() { return m_list; }
  CComboBox& FormulaList() { return m_formulas; }
  CComboBox& PeriodList() { return m_periods; }
  CComboBox& GoalList() { return m_goals; }
  CEdit& Param(int k) { return m_params[k]; }
  CDateTimeCtrl& StartDate() { return m_startDate; }
  CDateTimeCtrl& EndDate() { return m_endDate; }
  CColorLabel& Status() { return m_status; }
  CButton& Button(UINT id);
  // Called by the run between polls (tests press the stop button here).
  std::function<void(int done)> m_onPoll;

private:
  long FormulaNumber() const;
  int Group() const { return m_mode == 1 ? ZELTAR_GROUP_CONDITION : ZELTAR_GROUP_SYSTEM; }
  void RebuildColumns();
  void RefillRows();
  void FillResults(bool stopped);
  void SetRunning(bool running);
  void UpdateDetailButton();
  systest_settings CurrentSettings();

  int m_mode = 2;
  std::vector<std::int16_t> m_stocks;
  systest_run_result m_result;
  bool m_search = false, m_running = false, m_idle = true, m_haveResult = false;
  int m_selectRow = 0;
  bool m_columnOn[15] = {};      // by the table's column of the mode's return test
  std::vector<int> m_shownColumns;   // list column -> table column
  CStatic m_kind, m_periodLabel, m_countLabel, m_count, m_goalLabel, m_dateLabel, m_statLabel, m_paramLabel[6];
  CComboBox m_formulas, m_periods, m_goals;
  std::unique_ptr<CTradeDetailDlg> m_tradeDlg;
  CButton m_editFormula;
  CButton m_more, m_note, m_detail, m_export, m_chartBtn, m_searchRadio, m_returnRadio, m_add, m_delete, m_deleteAll, m_fees, m_noFees,
      m_purposeBox, m_startBtn, m_close;
  CEdit m_params[6], m_statPeriod;
  CDateTimeCtrl m_startDate, m_endDate;
  CListCtrl m_list;
  CColorLabel m_status;
  CProgressCtrl m_progress;
};

// The screening-formula test (条件选股参数测试): the same dialog over the
// condition formulas, measuring what followed each signal day.
class CFormulaTestDlg : public CSysTestDlg {
public:
  explicit CFormulaTestDlg(CWnd* parent = nullptr) : CSysTestDlg(parent, 1) {}
};
