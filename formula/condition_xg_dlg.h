// CConditionXgDlg (modeless dialog 299 "条件选股"): condition screening. The
// user adds condition formulas with their parameters and period to a list
// of up to 30, combines them with AND or OR, chooses the period and a
// history range, loads and saves .cos schemes, and runs the screening over
// the scope; the selected securities go into the condition-stock block,
// which the quote grid then shows. The run computes on worker threads
// (RunConditionScreen) while this dialog keeps its window responsive; its
// stop button ends the run and writes nothing. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "data/scope_entry.h"
#include "formula/condition_scheme.h"
#include "formula/desc_form_dlg.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// The formula chosen when the dialog last closed (program lifetime).
extern int g_LastConditionFormula;

// The screening dialogs keep at most this many scope entries.
constexpr int kXgMaxScopeEntries = 100;
// The scope a screening dialog opens with: 上证Ａ股 and 深证Ａ股.
std::vector<scope_entry> DefaultXgScope();
// "改变范围": the scope dialog shows the current entries ticked; on OK the
// scope becomes the first 100 entries chosen (possibly none) and the result
// is true; Cancel leaves it as it was (false).
bool ChangeXgScope(CWnd* parent, std::vector<scope_entry>* scope);
// Period indexes of a day or longer (day, week, month, multi-day, quarter, year).
bool IsDayOrLongerPeriod(int periodIndex);
// "选股入板块": the block chooser (dialog 378), then ClearBlock of the chosen
// block, which asks before securities in it are replaced. True with *block
// the chosen sector id (-2 favourites, -1 condition stocks, n user sector n)
// when both agree; false when the user cancels either.
bool ChooseXgTargetBlock(CWnd* parent, int* block);
// A finished screen's result replaces the target block (-1 the condition
// stocks) and the grid shows that block; a failed write tells the user. 1/0.
int SaveXgResults(int block, const std::vector<std::int16_t>& stocks);

class CConditionXgDlg : public CDialog {
public:
  enum : UINT {
    IDD = 299, IDC_FORMULA = 1645, IDC_NOTE = 1594, IDC_ADD = 1100, IDC_DELETE = 1101, IDC_LOAD = 1107,
    IDC_SAVE = 1108, IDC_SCOPE = 1605, IDC_PERIOD = 1106, IDC_HISTORY = 1863, IDC_RUN = 1109, IDC_TO_BLOCK = 1113,
    IDC_STATUS = 1114, IDC_COUNT = 1111, IDC_SELECTED = 1112, IDC_SCOPE_TEXT = 1370, IDC_PROGRESS = 1110,
    IDC_AND = 1102, IDC_OR = 1103, IDC_LIST = 1105, IDC_EXACT = 1336, IDC_RISE_FALL = 1337, IDC_START = 1237,
    IDC_END = 1238, IDC_PARAM_BOX = 5030, kPanelId = 0x5800
  };

  explicit CConditionXgDlg(CWnd* parent = nullptr);
  ~CConditionXgDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;       // Enter does not close the dialog
  void OnCancel() override;   // close, or stop a running screening
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The check of the local data before a run (owner, 1 for 5-minute data):
  // 0 ends the run silently. The shell installs ConfirmLocalDataComplete;
  // without one the run goes on.
  static void SetLocalDataCheck(std::function<int(CWnd*, int)> check);
  // The name of a scheme to save (caption, prompt, proposal): false when
  // the user cancels. Without one a small dialog of this file asks.
  static void SetNameQuestion(std::function<bool(const std::string& proposal, std::string* name)> ask);

  // The handlers (public for the tests, as the buttons call them).
  void OnFormulaChange();
  void OnPeriodChange();
  void OnHistorySwitch();
  void OnAdd();
  void OnDelete();
  void OnSave();
  void OnLoad();
  // The run into a block: -1 ("执行选股") the condition-stock block, else
  // the block chosen by "选股入板块".
  void RunScreening(int block = -1);
  // "改变范围".
  void OnChangeScope();
  // "选股入板块": the run into a chosen block.
  void OnToBlock();

  // State for the tests.
  const cos_scheme& Conditions() const { return m_list; }
  const std::vector<std::int16_t>& Results() const { return m_results; }
  bool IsRunning() const { return m_running; }
  bool IsStale() const { return m_stale; }
  int FormulaIndex() const { return m_formula; }
  CComboBox& FormulaList() { return m_formulas; }
  CComboBox& PeriodList() { return m_periods; }
  CListBox& ConditionList() { return m_conditions; }
  CButton& Button(UINT id);
  const std::vector<scope_entry>& Scope() const { return m_scope; }
  CStatic& ScopeLabel() { return m_scopeText; }
  CDateTimeCtrl& StartDate() { return m_start; }
  CDateTimeCtrl& EndDate() { return m_end; }
  CDescFormDlg& Panel() { return m_panel; }
  CColorLabel& Status() { return m_status; }
  CStatic& CountText() { return m_count; }
  CStatic& SelectedText() { return m_selected; }
  CProgressCtrl& Progress() { return m_progress; }
  // Called by the run between polls (tests press the stop button here).
  std::function<void(int done)> m_onPoll;

private:
  void UpdateRadios();
  void SetRunning(bool running);
  void ShowParams(int periodIndex);
  int FormulaNumberAt(int line) const;

  cos_scheme m_list;
  std::vector<scope_entry> m_scope;
  std::vector<std::int16_t> m_results;
  int m_formula = -1;
  bool m_running = false, m_idle = true, m_stale = false, m_radiosEnabled = false;
  CComboBox m_formulas, m_periods;
  CListBox m_conditions;
  CButton m_note, m_add, m_delete, m_load, m_save, m_scopeBtn, m_run, m_toBlock, m_close, m_and, m_or, m_exact,
      m_riseFall, m_history, m_paramBox;
  CDateTimeCtrl m_start, m_end;
  CDescFormDlg m_panel;
  CColorLabel m_status;
  CStatic m_count, m_selected, m_scopeText, m_periodLabel, m_countLabel, m_selectedLabel;
  CProgressCtrl m_progress;
};
