// CCustomXgDlg (modeless dialog 383 "定制选股"): custom screening. The user
// picks items of a fixed table (base data and share capital, the current
// quote, days since listing, the last value of five indicators), sets for
// each a comparison and a threshold in CCustomConditionDlg, collects up to 50
// conditions, combines them with AND or OR, loads and saves .cus schemes and
// runs the screening over the scope into the condition-stock block, which
// the quote grid then shows. The run is on the user-interface thread and
// lets the message queue run every second security; its stop button ends it
// and writes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "formula/condition_scheme.h"
#include "formula/condition_xg_dlg.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/tab_ctrl.h"

struct security_record;
struct quote_record;

// One item of custom screening.
struct custom_xg_item {
  const char* name;     // UTF-8
  std::int16_t id;
  std::int16_t tab;     // 0 基本资料, 1 行情, 2 其它条件
  std::int16_t kind;    // 0 a decimal value, 1 a whole number
  const char* unit;     // UTF-8
};
// The item table, ended by an entry with an empty name.
extern const custom_xg_item g_CustomXgItems[];
const custom_xg_item* FindCustomXgItem(int id);

// The display text of a condition: "%s %s %.2f%s" or "%s %s %d%s", cut to
// 49 bytes of GBK on a character boundary.
std::string CustomConditionText(const custom_xg_item& item, int comparison, double threshold);

// CCustomConditionDlg (modal dialog 429 "定制条件"): one condition for an
// item, added or edited. OK fills the record; Cancel leaves it as it was.
class CCustomConditionDlg : public CDialog {
public:
  enum : UINT { IDD = 429, IDC_NAME = 1000, IDC_COMPARISON = 1001, IDC_VALUE = 1002, IDC_UNIT = 1003 };
  CCustomConditionDlg(CWnd* parent, const custom_xg_item& item, bool adding, xg_cus_record* record);
  BOOL OnInitDialog() override;
  void OnOK() override;
  CComboBox& Comparison() { return m_comparison; }
  CEdit& Value() { return m_value; }

private:
  const custom_xg_item& m_item;
  bool m_adding;
  xg_cus_record* m_record;
  CColorLabel m_name;
  CStatic m_unit;
  CComboBox m_comparison;
  CEdit m_value;
  CButton m_ok, m_cancel;
};

class CCustomXgDlg : public CDialog {
public:
  enum : UINT {
    IDD = 383, IDC_TABS = 1296, IDC_ITEMS = 1302, IDC_ADD = 1100, IDC_EDIT = 1104, IDC_LIST = 1105, IDC_DELETE = 1101,
    IDC_LOAD = 1107, IDC_SAVE = 1108, IDC_SCOPE = 1605, IDC_AND = 1102, IDC_OR = 1103, IDC_EXACT = 1336,
    IDC_RUN = 1109, IDC_TO_BLOCK = 1113, IDC_STATUS = 1114, IDC_COUNT = 1111, IDC_SELECTED = 1112,
    IDC_SCOPE_TEXT = 1370, IDC_PROGRESS = 1110
  };

  explicit CCustomXgDlg(CWnd* parent = nullptr);
  ~CCustomXgDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;       // Enter does not close the dialog
  void OnCancel() override;   // close, or stop a running screening
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The condition editor (item, adding, record): true on OK with the record
  // filled. Without one CCustomConditionDlg asks. Tests install one.
  static void SetConditionEditor(std::function<bool(const custom_xg_item&, bool, xg_cus_record*)> edit);
  // The name question of saving (true with the name on OK); without one a
  // small dialog asks.
  static void SetNameQuestion(std::function<bool(std::string* name)> ask);

  // One condition on a security and its current quote: 1 when it holds.
  int EvaluateCondition(const security_record& s, const xg_cus_record& c, const quote_record& q) const;
  // The last value of the indicator of item 61..65 on 140 day bars: 1 with
  // the value, 0 when there is none.
  int GetIndicatorValue(const security_record& s, int item, float* value) const;

  // The handlers (public for the tests, as the controls call them).
  void ShowTab(int tab);
  void SelectItem(int line);
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnSave();
  void OnLoad();
  // The run; -1 the condition-stock block.
  void RunScreening(int block = -1);
  // "改变范围".
  void OnChangeScope();
  // "选股入板块": the run into a chosen block.
  void OnToBlock();

  const cus_scheme& Conditions() const { return m_list; }
  const std::vector<std::int16_t>& Results() const { return m_results; }
  bool IsRunning() const { return m_running; }
  int ItemLine() const { return m_item; }
  CTabCtrl& Tabs() { return m_tabs; }
  CListCtrl& Items() { return m_items; }
  CListBox& ConditionList() { return m_conditions; }
  CButton& Button(UINT id);
  const std::vector<scope_entry>& Scope() const { return m_scope; }
  CStatic& ScopeLabel() { return m_scopeText; }
  CColorLabel& Status() { return m_status; }
  CStatic& CountText() { return m_count; }
  CStatic& SelectedText() { return m_selected; }
  CProgressCtrl& Progress() { return m_progress; }
  // Called by the run at each poll (tests press the stop button here).
  std::function<void(int done)> m_onPoll;

private:
  const custom_xg_item* ItemAt(int tab, int line) const;
  void Rebuild(int select);
  void SetRunning(bool running);

  cus_scheme m_list;
  std::vector<scope_entry> m_scope;
  std::vector<std::int16_t> m_results;
  int m_tab = 0, m_item = -1;
  int m_tabCounts[3] = {};
  bool m_running = false, m_idle = true;
  CTabCtrl m_tabs;
  CListCtrl m_items;
  CListBox m_conditions;
  CButton m_add, m_edit, m_delete, m_load, m_save, m_scopeBtn, m_and, m_or, m_exact, m_run, m_toBlock, m_close;
  CColorLabel m_status;
  CStatic m_count, m_selected, m_scopeText, m_countLabel, m_selectedLabel;
  CProgressCtrl m_progress;
};
