// CCompositeXgDlg (modeless dialog 9020 "综合选股"): comprehensive screening.
// The user picks conditions from a tree (technical indicators, financial
// and quote data items, condition formulas, K-line formulas), sets for each
// an operator and a value, the formula's parameters and a date, collects up
// to 30 of them, chooses AND or OR and the period, loads and saves .czs
// schemes and runs the screening (CXgEngine, on worker threads) over the
// scope into the condition-stock block, which the quote grid then shows.
// UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "formula/condition_xg_dlg.h"
#include "formula/desc_form_dlg.h"
#include "formula/select_engine.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/tab_ctrl.h"
#include "platform/gui/tree_ctrl.h"

// One data item of the tree: caption, code, tree group (0 finance, 1 quote, 2 never shown), unit.
struct composite_xg_item {
  const char* caption;
  std::int16_t code;
  std::int16_t group;
  const char* unit;
};
extern const composite_xg_item g_CompositeXgItems[];   // ended by an empty caption
// The operator captions 0..11.
const char* XgOperatorName(int op);

class CCompositeXgDlg : public CDialog {
public:
  enum : UINT {
    IDD = 9020, IDC_TABS = 1875, IDC_TREE = 603, IDC_NOTE = 1594, IDC_ADD = 1100, IDC_DELETE = 1101,
    IDC_LOAD = 1107, IDC_SAVE = 1108, IDC_LIST = 1105, IDC_AND = 1102, IDC_OR = 1103, IDC_DATE = 1238,
    IDC_LEFT = 9021, IDC_OPERATOR = 9022, IDC_VALUE = 9023, IDC_UNIT = 9026, IDC_SCOPE = 1605,
    IDC_SCOPE_TEXT = 1370, IDC_EXACT = 1336, IDC_PERIOD = 1106, IDC_TO_BLOCK = 1113, IDC_RUN = 1109,
    IDC_PROGRESS = 1110, IDC_COUNT = 1111, IDC_SELECTED = 1112, IDC_STATUS = 1114, IDC_PARAM_BOX = 9025,
    kPanelId = 0x5810
  };
  // Tree node kinds beyond the condition kinds 0..3: a top-level group, and
  // a folder of formula group 0 (10000) or 1 (10001) with its id as index.
  enum : int { kNodeGroup = 0xFFFF, kNodeFolder = 10000 };
  // The icons of the tree's image list.
  enum : int { kIconCondition = 0, kIconFolder = 1, kIconGroup = 2 };

  explicit CCompositeXgDlg(CWnd* parent = nullptr);
  ~CCompositeXgDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static void SetLocalDataCheck(std::function<int(CWnd*, int)> check);
  // The name question of saving (true with the name on OK) and the question
  // whether loaded dates become the day's (true: reset). Tests install them.
  static void SetNameQuestion(std::function<bool(std::string* name)> ask);

  // The handlers (public for the tests, as the controls call them).
  void BuildTree(int tab);
  // The node of a kind and index at any depth (null when the tree has none),
  // and selecting it (false when there is none).
  HTREEITEM FindNode(int kind, int index) const;
  bool SelectNode(int kind, int index);
  void OnTreeSelect();
  void OnLeftChange();
  void OnOperatorChange();
  void OnAdd();
  void OnDelete();
  void OnSave();
  void OnLoad();
  void RunScreening(int block = -1);
  // "改变范围".
  void OnChangeScope();
  // "选股入板块": the run into a chosen block.
  void OnToBlock();

  const CXgEngine& Engine() const { return *m_engine; }
  const std::vector<std::int16_t>& Results() const { return m_results; }
  bool IsRunning() const { return m_running; }
  int NodeKind() const { return m_kind; }
  CTabCtrl& Tabs() { return m_tabs; }
  CTreeCtrl& Tree() { return m_tree; }
  CListBox& ConditionList() { return m_conditions; }
  CComboBox& LeftList() { return m_left; }
  CComboBox& OperatorList() { return m_operator; }
  CComboBox& ValueBox() { return m_value; }
  CComboBox& PeriodList() { return m_periods; }
  CDateTimeCtrl& Date() { return m_date; }
  CStatic& UnitText() { return m_unit; }
  CButton& Button(UINT id);
  const std::vector<scope_entry>& Scope() const { return m_scope; }
  CStatic& ScopeLabel() { return m_scopeText; }
  CColorLabel& Status() { return m_status; }
  CStatic& CountText() { return m_count; }
  CStatic& SelectedText() { return m_selected; }
  CDescFormDlg& Panel() { return m_panel; }
  std::function<void(int done)> m_onPoll;

private:
  void UpdateRadios();
  void RefillValues();
  void ShowNodeControls();
  void SetRunning(bool running);
  void ShowScope();
  const tag_INDEXINFO* Info() const;
  int FormulaGroup() const;
  bool MainChart() const;

  std::unique_ptr<CXgEngine> m_engine;
  std::vector<scope_entry> m_scope;
  std::vector<std::int16_t> m_results;
  int m_kind = -1, m_index = -1;
  bool m_running = false, m_idle = true, m_radiosEnabled = false;
  CTabCtrl m_tabs;
  CImageList m_images;
  CTreeCtrl m_tree;
  CListBox m_conditions;
  CButton m_note, m_add, m_delete, m_load, m_save, m_and, m_or, m_scopeBtn, m_exact, m_toBlock, m_run, m_close,
      m_paramBox;
  CDateTimeCtrl m_date;
  CComboBox m_left, m_operator, m_value, m_periods;
  CDescFormDlg m_panel;
  CColorLabel m_status;
  CStatic m_unit, m_count, m_selected, m_scopeText, m_countLabel, m_selectedLabel, m_periodLabel;
  CProgressCtrl m_progress;
};
