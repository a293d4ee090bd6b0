// CPluginXgDlg (modeless dialog 458 "插件选股"): plug-in screening. Outside
// libraries in the program's own plugin folder decide, security by security,
// which securities of the scope to select. The dialog lists them with their
// descriptions, lets the user set up to four whole-number parameters, hands
// the chosen one the terminal's data callback and asks it about each
// security of the scope; the selected ones go into the condition-stock
// block, which the quote grid then shows. A plug-in is loaded only while it
// describes itself and during a run, always by its full path in that
// folder. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "formula/condition_xg_dlg.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

#pragma pack(push, 1)
// One parameter of a plug-in (30 bytes).
struct plugin_xg_param {
  char name[14];            // GBK
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t value;       // the default
  std::uint8_t unused[4];
};
// The description a plug-in writes (662 bytes).
struct plugin_xg_info {
  char name[80];            // GBK
  char designer[30];
  char target[130];         // what it selects
  char notes[300];
  std::int16_t paramCount;  // 0..4
  plugin_xg_param params[4];
};
#pragma pack(pop)
static_assert(sizeof(plugin_xg_param) == 30);
static_assert(sizeof(plugin_xg_info) == 662);

// The entry points of a screening plug-in.
extern "C" {
using PluginGetCopyRightInfo = void (*)(plugin_xg_info* info);
using PluginRegisterDataInterface = void (*)(CalcDataIOFunc io);
using PluginInputInfoThenCalc1 = std::int32_t (*)(char* security, std::int16_t market, std::int32_t* params,
                                                  std::int32_t period, std::int32_t count, std::int32_t exact,
                                                  std::int32_t reserved);
using PluginInputInfoThenCalc2 = std::int32_t (*)(char* security, std::int16_t market, std::int32_t* params,
                                                  std::int32_t period, tag_NTime from, tag_NTime to,
                                                  std::int32_t exact, std::int32_t reserved);
}

// A description as the terminal keeps it: every string terminated at its
// last byte and the parameter count within 0..4.
void SanitizePluginInfo(plugin_xg_info* info);
// The plug-in folder: the program's own folder + "plugin/", as an absolute
// path (never the installation folder taken from the working directory).
std::string PluginFolder();
// Another program folder for PluginFolder (tests); empty: the program's.
void SetPluginProgramFolder(const std::string& dir);

class CPluginXgDlg : public CDialog {
public:
  enum : UINT {
    IDD = 458, IDC_PLUGINS = 1367, IDC_REFRESH = 1372, IDC_NOTES = 1373, IDC_LABEL1 = 1115, IDC_EDIT1 = 1121,
    IDC_SPIN1 = 1127, IDC_SCOPE = 1605, IDC_PERIOD = 1106, IDC_ALL_DATA = 1374, IDC_RANGE = 1375, IDC_EXACT = 1336,
    IDC_START = 1237, IDC_END = 1238, IDC_RUN = 1109, IDC_TO_BLOCK = 1113, IDC_STATUS = 1114, IDC_COUNT = 1111,
    IDC_SELECTED = 1112, IDC_SCOPE_TEXT = 1370, IDC_PROGRESS = 1110
  };
  struct plugin_entry {
    plugin_xg_info info{};
    std::string file;   // the file name in the plugin folder
    std::string path;   // its full path
  };

  explicit CPluginXgDlg(CWnd* parent = nullptr);
  ~CPluginXgDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The check of the local data before a run (owner, 1 for 5-minute data).
  static void SetLocalDataCheck(std::function<int(CWnd*, int)> check);

  void FillPluginList();
  void SelectPlugin(int line);
  void OnParamKillFocus(int row);
  void OnParamStep(int row, int delta);
  void OnPeriodChange();
  void OnModeChange();
  void OnNotes();
  // The run; -1 the condition-stock block.
  void RunScreening(int block = -1);
  // "改变范围".
  void OnChangeScope();
  // "选股入板块": the run into a chosen block.
  void OnToBlock();
  // The scope (tests; the scope chooser of the securities table is not there yet).
  void SetScope(std::vector<scope_entry> scope);

  const std::vector<plugin_entry>& Plugins() const { return m_plugins; }
  int Selected() const { return m_sel; }
  const std::vector<std::int16_t>& Results() const { return m_results; }
  bool IsRunning() const { return m_running; }
  CListCtrl& PluginList() { return m_list; }
  CEdit& ParamEdit(int row) { return m_edits[row]; }
  CStatic& ParamLabel(int row) { return m_labels[row]; }
  CComboBox& PeriodList() { return m_periods; }
  CDateTimeCtrl& StartDate() { return m_start; }
  CDateTimeCtrl& EndDate() { return m_end; }
  CButton& Button(UINT id);
  const std::vector<scope_entry>& Scope() const { return m_scope; }
  CStatic& ScopeLabel() { return m_scopeText; }
  CColorLabel& Status() { return m_status; }
  CStatic& CountText() { return m_count; }
  CStatic& SelectedText() { return m_selected; }
  std::function<void(int done)> m_onPoll;

private:
  void SetRunning(bool running);
  int ParamValue(int row) const;

  std::vector<plugin_entry> m_plugins;
  std::vector<scope_entry> m_scope;
  std::vector<std::int16_t> m_results;
  int m_sel = -1;
  bool m_running = false, m_idle = true;
  CListCtrl m_list;
  CButton m_refresh, m_notes, m_paramBox, m_scopeBtn, m_allData, m_range, m_exact, m_run, m_toBlock, m_close;
  CStatic m_labels[4];
  CEdit m_edits[4];
  CSpinButtonCtrl m_spins[4];
  CComboBox m_periods;
  CDateTimeCtrl m_start, m_end;
  CColorLabel m_status;
  CStatic m_count, m_selected, m_scopeText, m_countLabel, m_selectedLabel;
  CProgressCtrl m_progress;
};
