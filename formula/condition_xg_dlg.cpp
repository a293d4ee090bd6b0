// The condition screening dialog.
#include "formula/condition_xg_dlg.h"

#include "controls/control_helpers_ui.h"
#include "controls/input_text_dlg.h"

#include "common/text_util.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "controls/change_scope_dlg.h"
#include "controls/select_block_dlg.h"
#include "data/block_edit.h"
#include "data/block.h"
#include "formula/index_note_dlg.h"
#include "formula/screen_runner.h"
#include "formula/xg_scheme_file_dlg.h"
#include "net/batch_requester.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "common/state/main_window.h"

// Drives a screening dialog whose condition list lives twice, as the records in m_list and as the
// lines of m_conditions, in the same order, so that a line number is also a record index. User
// actions arrive through WindowProc and go to one handler each; adding, deleting and loading
// change both copies together. RunScreening collects the settings, checks them, then hands the
// records to RunConditionScreen, whose poll callback pumps messages so that the stop button works
// during the run. m_running and m_idle are the flags by which that callback and OnCancel talk to
// each other. The free functions at the end choose the stock scope and the target block and store
// the results.
int g_LastConditionFormula = 0;

namespace {

// The quote grid view's message that shows a list (-1: the condition stocks).
// The main frame's message from a closing modeless dialog.
constexpr UINT kModelessClosed = 167;

// Holds the hook in a function-local static, shared by all instances of the dialog. It is empty
// until set, so callers test it before the call; a result of 0 makes RunScreening give up
// silently.
std::function<int(CWnd*, int)>& LocalDataCheck() {
  static std::function<int(CWnd*, int)> f;
  return f;
}
// When set, this takes the place of the name input box in OnSave: it gets the proposed name, fills
// in the chosen one and returns false to cancel.
std::function<bool(const std::string&, std::string*)>& NameQuestion() {
  static std::function<bool(const std::string&, std::string*)> f;
  return f;
}







}  // namespace

// Passing an empty function switches the check off again, since RunScreening tests it before
// calling.
void CConditionXgDlg::SetLocalDataCheck(std::function<int(CWnd*, int)> check) { LocalDataCheck() = std::move(check); }
void CConditionXgDlg::SetNameQuestion(std::function<bool(const std::string&, std::string*)> ask) {
  NameQuestion() = std::move(ask);
}

CConditionXgDlg::CConditionXgDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(624, 430); }

CConditionXgDlg::~CConditionXgDlg() = default;

// Any id not listed gets the close button, so a wrong id does not fail visibly here.
CButton& CConditionXgDlg::Button(UINT id) {
  switch (id) {
    case IDC_NOTE: return m_note;
    case IDC_ADD: return m_add;
    case IDC_DELETE: return m_delete;
    case IDC_LOAD: return m_load;
    case IDC_SAVE: return m_save;
    case IDC_SCOPE: return m_scopeBtn;
    case IDC_RUN: return m_run;
    case IDC_TO_BLOCK: return m_toBlock;
    case IDC_AND: return m_and;
    case IDC_OR: return m_or;
    case IDC_EXACT: return m_exact;
    case IDC_RISE_FALL: return m_riseFall;
    case IDC_HISTORY: return m_history;
    default: return m_close;
  }
}

// The controls are created first and filled afterwards, because the fill steps (scope text,
// formula lines, parameter panel) write into them.
BOOL CConditionXgDlg::OnInitDialog() {
  SetWindowText("条件选股");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_formulas.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{8, 8, 250, 300}, this, IDC_FORMULA);
  m_note.Create("用法注释", tab, RECT{256, 8, 330, 30}, this, IDC_NOTE);
  m_paramBox.Create("计算参数", child | BS_GROUPBOX, RECT{8, 36, 330, 250}, this, IDC_PARAM_BOX);
  // The panel: the box inset by 6, a further 20 from the top and 50 from the bottom.
  m_panel.CreatePanel(this, RECT{8 + 6, 36 + 6 + 20, 330 - 6, 250 - 6 - 50}, kPanelId);
  // With no formula in the engine ShowParams returns early, and the controls then stay hidden.
  m_panel.HideParamControls();
  m_periodLabel.Create("选股周期:", child, RECT{14, 206, 80, 224}, this);
  m_periods.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{82, 202, 180, 400}, this, IDC_PERIOD);
  m_exact.Create("精确复权", tab | BS_AUTOCHECKBOX, RECT{190, 204, 324, 222}, this, IDC_EXACT);
  // Exact adjustment is on by default, like exactAdjust in cos_run_settings.
  m_exact.SetCheck(BST_CHECKED);
  m_riseFall.Create("使用涨跌不定周期", tab | BS_AUTOCHECKBOX, RECT{14, 226, 200, 244}, this, IDC_RISE_FALL);
  m_history.Create("历史阶段选股", tab | BS_AUTOCHECKBOX, RECT{8, 258, 120, 276}, this, IDC_HISTORY);
  m_start.Create(tab | DTS_SHORTDATEFORMAT, RECT{124, 256, 224, 278}, this, IDC_START);
  m_end.Create(tab | DTS_SHORTDATEFORMAT, RECT{230, 256, 330, 278}, this, IDC_END);
  m_conditions.Create(tab | WS_BORDER | WS_VSCROLL, RECT{340, 8, 592, 200}, this, IDC_LIST);
  m_conditions.SetItemHeight(0, 16);
  m_add.Create("加入条件", tab, RECT{340, 206, 420, 230}, this, IDC_ADD);
  m_delete.Create("删除条件", tab, RECT{426, 206, 506, 230}, this, IDC_DELETE);
  m_load.Create("引入方案", tab, RECT{340, 234, 420, 258}, this, IDC_LOAD);
  m_save.Create("保存方案", tab, RECT{426, 234, 506, 258}, this, IDC_SAVE);
  m_and.Create("全部条件相与", tab | BS_AUTORADIOBUTTON, RECT{512, 206, 618, 224}, this, IDC_AND);
  m_or.Create("全部条件相或", tab | BS_AUTORADIOBUTTON, RECT{512, 228, 618, 246}, this, IDC_OR);
  m_scopeText.Create("", child, RECT{8, 290, 420, 308}, this, IDC_SCOPE_TEXT);
  m_scopeBtn.Create("改变范围", tab, RECT{426, 286, 506, 310}, this, IDC_SCOPE);
  m_countLabel.Create("股票数", child, RECT{8, 316, 60, 334}, this);
  m_count.Create("", child, RECT{62, 316, 160, 334}, this, IDC_COUNT);
  m_selectedLabel.Create("选中数", child, RECT{170, 316, 222, 334}, this);
  m_selected.Create("", child, RECT{224, 316, 330, 334}, this, IDC_SELECTED);
  m_progress.Create(child, RECT{8, 340, 592, 356}, this, IDC_PROGRESS);
  m_status.Create("", child, RECT{8, 362, 592, 380}, this, IDC_STATUS);
  m_run.Create("执行选股", tab, RECT{340, 396, 420, 422}, this, IDC_RUN);
  m_toBlock.Create("选股入板块", tab, RECT{426, 396, 506, 422}, this, IDC_TO_BLOCK);
  m_close.Create("关闭", tab, RECT{512, 396, 592, 422}, this, IDCANCEL);

  m_status.SetTextColor(RGB(240, 0, 0)).SetText("选股在下载的本地数据中进行,请确保数据完整");
  m_formulas.SetItemHeight(0, 16);
  m_periods.SetItemHeight(0, 16);
  m_scope = DefaultXgScope();
  m_scopeText.SetWindowText(ScopeText(m_scope.data(), (int)m_scope.size()));
  // The condition formulas.
  const int nf = g_CalcInterface ? (int)g_CalcInterface->GetIndexNum(ZELTAR_GROUP_CONDITION) : 0;
  // Without an engine both the count and this pointer are zero, and the dialog opens with an empty
  // formula list.
  tag_INDEXINFO* group = g_CalcInterface ? (*g_CalcInterface)[ZELTAR_GROUP_CONDITION] : nullptr;
  for (int k = 0; group && k < nf; ++k) {
    if (group[k].state & ZELTAR_STATE_DELETED) continue;
    char line[96];
    // The widths count bytes of UTF-8, not characters: a name of three Chinese characters takes 9
    // bytes and gets no padding. strnlen bounds the read when a name fills its whole array without
    // a NUL.
    std::snprintf(line, sizeof line, "%-8s - %-16s",
                  GbkToUtf8(std::string(group[k].name, strnlen(group[k].name, sizeof group[k].name))).c_str(),
                  GbkToUtf8(std::string(group[k].desc, strnlen(group[k].desc, sizeof group[k].desc))).c_str());
    const int at = m_formulas.AddString(line);
    m_formulas.SetItemData(at, (std::uintptr_t)k);
  }
  // The remembered value is a line of the combo box, not a formula number. The list may have
  // become shorter since the last dialog, so a line beyond its end falls back to the first.
  if (g_LastConditionFormula < 0 || g_LastConditionFormula >= m_formulas.GetCount()) g_LastConditionFormula = 0;
  // -1 stands for "no formula"; FormulaNumberAt passes it on as -1 and the handlers then do
  // nothing.
  m_formula = m_formulas.GetCount() > 0 ? g_LastConditionFormula : -1;
  if (m_formula >= 0) m_formulas.SetCurSel(m_formula);
  // The lines are added in index order, so the selected line can be used directly as the period
  // index.
  for (int i = 0; i < 12; ++i) m_periods.AddString(XgPeriodName(i));
  m_periods.SetCurSel(5);
  // Selecting a line in code sends no CBN_SELCHANGE, so the panel has to be filled by hand here.
  ShowParams(5);
  m_and.SetCheck(BST_CHECKED);
  UpdateRadios();
  SetDateRangeToday(&m_start);
  SetDateRangeToday(&m_end);
  const std::time_t now = std::time(nullptr);
  // 604800 seconds are 7 days, so the history range starts as the last week up to now.
  m_start.SetTime(now - 604800);
  m_end.SetTime(now);
  m_history.SetCheck(BST_UNCHECKED);
  // The dates count only in history mode, so they stay disabled until OnHistorySwitch finds the
  // box checked.
  m_start.EnableWindow(FALSE);
  m_end.EnableWindow(FALSE);
  m_running = false;
  m_idle = true;
  return CDialog::OnInitDialog();
}

// Translates a combo line to the engine's formula number through the item data. Lines outside the
// list, including the -1 of an empty one, give -1.
int CConditionXgDlg::FormulaNumberAt(int line) const {
  if (line < 0 || line >= m_formulas.GetCount()) return -1;
  return (int)m_formulas.GetItemData(line);
}

// Works on m_formula, not on the combo box, so m_formula must be updated before the call.
void CConditionXgDlg::ShowParams(int periodIndex) {
  const int number = FormulaNumberAt(m_formula);
  if (number < 0) return;
  m_panel.SetIndex(ZELTAR_GROUP_CONDITION, number, periodIndex, 0, 0, nullptr);
}

// With fewer than two conditions AND and OR mean the same, so the choice is disabled. The result
// is kept in m_radiosEnabled because SetRunning needs it to restore the buttons after a run. Call
// this after every change to the number of records.
void CConditionXgDlg::UpdateRadios() {
  m_radiosEnabled = m_list.records.size() > 1;
  m_and.EnableWindow(m_radiosEnabled);
  m_or.EnableWindow(m_radiosEnabled);
}

// Left empty so that the Enter key does not close the dialog, as the inherited handler would.
void CConditionXgDlg::OnOK() {}

void CConditionXgDlg::OnFormulaChange() {
  const int sel = m_formulas.GetCurSel();
  // Choosing the same line again changes nothing, and so does not clear a used list either.
  if (sel == m_formula || sel < 0) return;
  m_formula = sel;
  ShowParams(std::max(m_periods.GetCurSel(), 0));
  // m_stale is set after a completed run or an unknown formula. The next change of formula then
  // starts a new list, while the old one stays available for another run until that moment.
  if (m_stale) {
    m_list.records.clear();
    m_conditions.ResetContent();
    UpdateRadios();
    m_stale = false;
  }
}

void CConditionXgDlg::OnPeriodChange() {
  const int p = std::max(m_periods.GetCurSel(), 0);
  // History mode is offered only for day and longer periods. The box is cleared before
  // OnHistorySwitch, which reads it to enable or disable the dates.
  if (!IsDayOrLongerPeriod(p)) m_history.SetCheck(BST_UNCHECKED);
  ShowParams(p);
  OnHistorySwitch();
  // The period codes compared below have their own numbering, so the list line is translated first
  // and must not be compared directly.
  const int code = PeriodFromCommandIndex(p);
  const bool dayBased = code == 4 || code == 5 || code == 6 || code == 9 || code == 10 || code == 11;
  m_exact.ShowWindow(dayBased ? SW_SHOW : SW_HIDE);
}

// Reads the box itself instead of taking the new state as an argument, so that a click and a
// change of period can both use it.
void CConditionXgDlg::OnHistorySwitch() {
  const bool on = m_history.GetCheck() == BST_CHECKED;
  if (on)
    AppMessageBox(GetSafeHwnd(),
                  "历史阶段选股的含义是:\r\n如果在设置的历史时间段满足条件(而不只是当天满足),就将此股票选出.",
                  MB_OK | MB_ICONINFORMATION);
  m_start.EnableWindow(on);
  m_end.EnableWindow(on);
}

// Builds the record and its display line side by side from the panel's current values, then
// inserts both at the same position.
void CConditionXgDlg::OnAdd() {
  const int number = FormulaNumberAt(m_formula);
  if (number < 0 || !g_CalcInterface) return;
  // Equality already refuses: with 30 records in the list a 31st is not accepted.
  if ((int)m_list.records.size() >= kCosMaxConditions) {
    AppMessageBox(GetSafeHwnd(), "条件太多，不能再加入!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_CONDITION, (long)number);
  if (!info) return;
  // Starting from zero gives every field a defined value even if the panel does not write it.
  float values[kParamFields] = {};
  m_panel.ApplyValues(values);
  // Keeps the loop below inside values when a formula reports more parameters than the panel has
  // fields.
  const int k = std::min<int>(info->paramCount, kParamFields);
  const int period = std::max(m_periods.GetCurSel(), 0);
  std::string line = GbkToUtf8(std::string(info->name, strnlen(info->name, sizeof info->name))) + " (";
  xg_cos_record r{};
  // At most 13 bytes are copied into the zeroed 14-byte field, so the name always ends with a NUL.
  std::memcpy(r.name, info->name, std::min<std::size_t>(strnlen(info->name, sizeof info->name), sizeof r.name - 1));
  r.paramCount = k;
  for (int i = 0; i < k; ++i) {
    char v[32];
    // The value is printed without decimals in a width of 5 and then trimmed: 10 becomes "   10"
    // and then "10". Two values 5 and 10 give "(5,10) " after the name.
    std::snprintf(v, sizeof v, "%5.f", values[i]);
    if (i) line += ",";
    line += TrimmedCopy(v);
    r.params[i] = (std::int32_t)std::lround(values[i]);
  }
  line += ") ";
  line += XgPeriodName(period);
  r.period = period;
  // After the last condition of the same period, so that each period's data are input once.
  int at = (int)m_list.records.size();
  // Searches from the end and falls back to appending. With periods 5, 5, 7 in the list, a new
  // condition of period 5 matches at i = 1 and goes to position 2, giving 5, 5, 5, 7.
  for (int i = (int)m_list.records.size() - 1; i >= 0; --i)
    if (m_list.records[(std::size_t)i].period == period) {
      at = i + 1;
      break;
    }
  // The record and its line must go to the same index; OnDelete uses the selected line to find the
  // record.
  m_list.records.insert(m_list.records.begin() + at, r);
  m_conditions.InsertString(at, line);
  m_conditions.SetCurSel(at);
  UpdateRadios();
}

void CConditionXgDlg::OnDelete() {
  const int sel = m_conditions.GetCurSel();
  // No selection comes back as a negative number and is refused here, before the two erasures.
  if (sel < 0 || sel >= (int)m_list.records.size()) return;
  m_conditions.DeleteString(sel);
  m_list.records.erase(m_list.records.begin() + sel);
  UpdateRadios();
  if (m_conditions.GetCount() > 0) m_conditions.SetCurSel(sel >= 2 ? sel - 1 : 0);
}

void CConditionXgDlg::OnSave() {
  if (m_list.records.empty()) {
    AppMessageBox(GetSafeHwnd(), "选股条件列表中无条件,请先加入条件", MB_OK | MB_ICONWARNING);
    return;
  }
  // The radio buttons hold the current choice; m_list.combineOr is brought up to date only here,
  // on loading and at the start of a run.
  m_list.combineOr = m_or.GetCheck() == BST_CHECKED ? 1 : 0;
  std::string proposal;
  for (const xg_cos_record& r : m_list.records) {
    // The proposal joins the formula names in list order: AB and CD give "ab_cd" after the
    // lower-casing below, which changes ASCII letters only.
    if (!proposal.empty()) proposal += "_";
    proposal += GbkToUtf8(std::string(r.name, strnlen(r.name, sizeof r.name)));
  }
  proposal = AsciiLowerCopy(proposal);
  std::string name;
  if (NameQuestion()) {
    if (!NameQuestion()(proposal, &name)) return;
  } else {
    CInputTextDlg dlg(this);
    dlg.caption = "保存条件";
    dlg.prompt = "请输入存盘文件名(不写扩展名):";
    dlg.text = proposal;
    if (dlg.DoModal() != IDOK) return;
    name = dlg.text;
  }
  name = TrimmedCopy(name);
  // A name of blanks only is treated like a cancel, without a message.
  if (name.empty()) return;
  const std::string path = SchemeFilePath(name, XG_SCHEME_COS);
  // An empty path is how SchemeFilePath reports a name that could leave the per-user folder, so
  // nothing may be written then.
  if (path.empty()) {
    AppMessageBox(GetSafeHwnd(), "文件名不能含有\\ / : 或 ..", MB_OK | MB_ICONWARNING);
    return;
  }
  std::string error;
  if (!SaveCosScheme(path, m_list, &error)) AppMessageBox(GetSafeHwnd(), error.c_str(), MB_OK | MB_ICONWARNING);
}

void CConditionXgDlg::OnLoad() {
  CXgSchemeFileDlg chooser(this);
  chooser.SetKind(XG_SCHEME_COS);
  if (chooser.DoModal() != IDOK || chooser.FileName().empty()) return;
  cos_scheme loaded;
  std::string error;
  // The list is replaced only by a file read whole.
  if (!LoadCosScheme(SchemeFilePath(chooser.FileName(), XG_SCHEME_COS), &loaded, &error)) {
    AppMessageBox(GetSafeHwnd(), error.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // The list box is rebuilt from the new records in file order, which keeps lines and record
  // indexes equal.
  m_list = loaded;
  m_conditions.ResetContent();
  for (const xg_cos_record& r : m_list.records) m_conditions.AddString(CosConditionText(r));
  // Both buttons are set explicitly, because checking a radio button in code does not clear its
  // partner.
  m_and.SetCheck(m_list.combineOr ? BST_UNCHECKED : BST_CHECKED);
  m_or.SetCheck(m_list.combineOr ? BST_CHECKED : BST_UNCHECKED);
  UpdateRadios();
}

// Switches the dialog between editing and running. The close button stays enabled and becomes the
// stop button. The history box, the dates and the rise/fall box are not disabled, but RunScreening
// has copied their values before it comes here, so changing them does not affect the current run.
void CConditionXgDlg::SetRunning(bool running) {
  m_running = running;
  m_idle = !running;
  const BOOL on = running ? FALSE : TRUE;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_formulas, &m_add, &m_delete, &m_load, &m_save, &m_periods, &m_run,
                                              &m_exact, &m_scopeBtn, &m_toBlock})
    w->EnableWindow(on);
  // The combination buttons come back only if the list has more than one condition, not simply
  // because the run ended.
  m_and.EnableWindow(on && m_radiosEnabled);
  m_or.EnableWindow(on && m_radiosEnabled);
  m_close.SetWindowText(running ? "停止选股" : "关闭");
  // The button that had the focus has just been disabled, so the focus goes to the one useful
  // during a run.
  if (running) m_close.SetFocus();
}


void CConditionXgDlg::OnChangeScope() {
  // ChangeXgScope leaves m_scope alone when the user cancels, so the text needs renewing only on
  // success.
  if (m_running || !ChangeXgScope(this, &m_scope)) return;
  m_scopeText.SetWindowText(ScopeText(m_scope.data(), (int)m_scope.size()));
}

void CConditionXgDlg::OnToBlock() {
  int block = -1;
  // The order matters: the running state is tested first, so that no block is chosen and emptied
  // during a run. The emptying happens inside ChooseXgTargetBlock, before the checks of
  // RunScreening.
  if (!m_running && ChooseXgTargetBlock(this, &block)) RunScreening(block);
}

// Runs in three stages: read all settings from the controls, make every check that can refuse, and
// only then change the dialog and start. The m_running test keeps a message pumped during a run
// from starting a second one.
void CConditionXgDlg::RunScreening(int block) {
  if (m_running || !g_CalcInterface) return;
  cos_run_settings st;
  st.combineOr = m_or.GetCheck() == BST_CHECKED ? 1 : 0;
  m_list.combineOr = st.combineOr;
  st.exactAdjust = m_exact.GetCheck() == BST_CHECKED ? 1 : 0;
  st.riseFallPeriod = m_riseFall.GetCheck() == BST_CHECKED ? 1 : 0;
  st.history = m_history.GetCheck() == BST_CHECKED ? 1 : 0;
  st.startDate = (int)m_start.GetDate();
  st.endDate = (int)m_end.GetDate();
  st.periodIndex = std::max(m_periods.GetCurSel(), 0);
  // The dialog's own checks first; then the local data.
  if (!m_list.records.empty() && !(st.history && st.endDate < st.startDate) && st.periodIndex != 0 &&
      st.periodIndex != 8) {
    // An empty list or reversed dates skip this question, since CheckConditionScreen will refuse
    // them anyway. The flag is 1 for period indexes below 5 and 0 from 5 on.
    if (LocalDataCheck() && !LocalDataCheck()(this, st.periodIndex < 5 ? 1 : 0)) return;
  }
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(m_scope.data(), (int)m_scope.size(), scope.data(), 6000);
  // A negative count becomes an empty scope, which CheckConditionScreen then refuses; a count
  // above the buffer is cut to 6000.
  scope.resize((std::size_t)std::clamp(n, 0, 6000));
  // The formula lookup and the scope are checked before the dialog changes
  // anything for the run: a refusal leaves it as it was.
  std::string message;
  const int checked = CheckConditionScreen(*g_CalcInterface, m_list, st, (int)scope.size(), &message);
  if (checked != COS_RUN_DONE) {
    // The list names a formula the engine lacks, so the next formula choice may clear it.
    if (checked == COS_RUN_UNKNOWN_FORMULA) m_stale = true;
    // The icon depends on the words of the message: the scope refusal is recognised by "范围" in its
    // text. Rewording that message changes the icon.
    AppMessageBox(GetSafeHwnd(), message.c_str(),
                  MB_OK | (checked == COS_RUN_UNKNOWN_FORMULA || message.find("范围") != std::string::npos
                               ? MB_ICONWARNING
                               : MB_ICONINFORMATION));
    return;
  }
  m_count.SetWindowText(FormatInt((int)scope.size(), 0));
  m_selected.SetWindowText("0");
  // The range is one unit per security, matching the done count that the poll callback receives.
  m_progress.SetRange32(0, (int)scope.size());
  m_progress.SetStep(1);
  m_progress.SetPos(0);
  // Must come before the run starts, because the poll callback returns m_running and false would
  // stop the run at its first poll.
  SetRunning(true);
  RefreshAllQuotesIfStale(600);   // the whole market's quotes, when they are old
  CCalcBusyGuard busy;   // the main window stays open and the formula manager waits meanwhile
  m_status.SetText("正在进行选股,请稍等... ");
  screen_run_options options;
  // The callback captures by reference, so options must not outlive this function. PumpMessages
  // may deliver a click on the stop button; OnCancel then clears m_running, and the value returned
  // right after ends the run.
  options.poll = [&](int done, int) {
    m_progress.SetPos(done);
    if (m_onPoll) m_onPoll(done);
    PumpMessages();
    return m_running;
  };
  const int status = RunConditionScreen(*g_CalcInterface, m_list, st, scope.data(), (int)scope.size(), &m_results,
                                        options, &message);
  // Has to be read before SetRunning(false), which would make every run look stopped. Testing
  // m_running as well catches a stop clicked too late for the runner to report it.
  const bool stopped = status == COS_RUN_STOPPED || !m_running;
  busy.Release();
  SetRunning(false);
  if (status == COS_RUN_REFUSED || status == COS_RUN_UNKNOWN_FORMULA) {   // the checks passed above
    m_count.SetWindowText("");
    m_status.SetText("");
    AppMessageBox(GetSafeHwnd(), message.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  if (stopped) {
    // A stopped run drops its partial results, and the return below skips saving them.
    m_results.clear();
    m_progress.SetPos(0);
    m_selected.SetWindowText("");
    m_status.SetText("");
    return;
  }
  char share[48];
  // Shows the number and its share of the scope: 30 of 2000 securities give "30/1.5%". An empty
  // scope gives 0.0 instead of a division by zero.
  std::snprintf(share, sizeof share, "%d/%.1f%%", (int)m_results.size(),
                scope.empty() ? 0.0 : (double)m_results.size() * 100.0 / (double)scope.size());
  m_selected.SetWindowText(share);
  m_progress.SetPos((int)scope.size());
  m_status.SetText("选股完毕. ");
  SaveXgResults(block, m_results);
  // The list has served its run, so the next change of formula starts a new one.
  m_stale = true;
}

// While a run is active this only asks it to stop; closing takes another click once the run is
// over. m_idle covers the time between the request and the end of the run, when m_running is
// already false but RunScreening is still on the stack and using the dialog.
void CConditionXgDlg::OnCancel() {
  if (m_running || !m_idle) {
    m_running = false;   // the run stops at its next poll
    return;
  }
  m_panel.SendMessage(UM_INDEX_PARAM_RESTORE, 0, 0);
  g_LastConditionFormula = std::max(m_formulas.GetCurSel(), 0);
  // The frame destroys and deletes the dialog (its window names it).
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

// Sends the control notifications to their handlers. The close button's IDCANCEL is not listed and
// goes to the base class, which leads to OnCancel.
LRESULT CConditionXgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_FORMULA && code == CBN_SELCHANGE) return OnFormulaChange(), 0;
    if (id == IDC_PERIOD && code == CBN_SELCHANGE) return OnPeriodChange(), 0;
    if (code == BN_CLICKED) {
      switch (id) {
        case IDC_HISTORY: OnHistorySwitch(); return 0;
        case IDC_ADD: OnAdd(); return 0;
        case IDC_DELETE: OnDelete(); return 0;
        case IDC_SAVE: OnSave(); return 0;
        case IDC_LOAD: OnLoad(); return 0;
        // -1 means that no block of the user's was chosen; SaveXgResults passes it on unchanged.
        case IDC_RUN: RunScreening(-1); return 0;
        case IDC_SCOPE: OnChangeScope(); return 0;
        case IDC_TO_BLOCK: OnToBlock(); return 0;
        case IDC_NOTE: {
          const int number = FormulaNumberAt(m_formula);
          const tag_INDEXINFO* info =
              number >= 0 && g_CalcInterface ? g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_CONDITION, (long)number)
                                             : nullptr;
          if (!info) return 0;
          CIndexNoteDlg note(this);
          note.SetIndexByNumber(ZELTAR_GROUP_CONDITION, number, 0);
          note.DoModal();
          return 0;
        }
        default: break;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Index 8 lies between the accepted values but is not one of them: OnPeriodChange clears the
// history box for it as it does for 0 to 4.
bool IsDayOrLongerPeriod(int periodIndex) {
  return periodIndex == 5 || periodIndex == 6 || periodIndex == 7 || periodIndex == 9 || periodIndex == 10 ||
         periodIndex == 11;
}

// OnInitDialog takes this scope each time, so a changed scope lasts only as long as its dialog.
std::vector<scope_entry> DefaultXgScope() {
  return {MakeScopeEntryUtf8(SCOPE_LIST_TYPE, 0, "上证Ａ股"), MakeScopeEntryUtf8(SCOPE_LIST_TYPE, 2, "深证Ａ股")};
}

// Writes to *scope and returns true only after OK. Entries beyond kXgMaxScopeEntries are dropped
// from the end of the selection.
bool ChangeXgScope(CWnd* parent, std::vector<scope_entry>* scope) {
  if (!scope) return false;
  CChangeScopeDlg dlg(parent);
  dlg.SetSelection(scope->data(), (int)scope->size());
  if (dlg.DoModal() != IDOK) return false;
  std::vector<scope_entry> chosen = dlg.Selection();
  if ((int)chosen.size() > kXgMaxScopeEntries) chosen.resize((std::size_t)kXgMaxScopeEntries);
  *scope = std::move(chosen);
  return true;
}

// Returns true only when a block was chosen and could be emptied; *block is untouched otherwise.
// Results of -2 and -1 are accepted, anything lower counts as no choice.
bool ChooseXgTargetBlock(CWnd* parent, int* block) {
  if (!block) return false;
  CSelectBlockDlg chooser(parent);
  chooser.chooserMode = 1;
  if (chooser.DoModal() != IDOK || chooser.result < -2) return false;
  if (!ClearBlock(chooser.result)) return false;
  *block = chooser.result;
  return true;
}

// Block numbers below -2 are replaced by -1: -5 becomes -1, while -2 and 3 stay as they are.
int SaveXgResults(int block, const std::vector<std::int16_t>& stocks) {
  return SaveBlockStocks(stocks.data(), (int)stocks.size(), block < -2 ? -1 : block, 1);
}
