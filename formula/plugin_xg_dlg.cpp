// The plug-in screening dialog.
#include "formula/plugin_xg_dlg.h"

#include "controls/control_helpers_ui.h"
#include "controls/usage_note_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "formula/condition_scheme.h"
#include "net/batch_requester.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "platform/core/module.h"
#include "platform/core/path.h"
#include "common/state/main_window.h"

namespace {

// OnCancel posts this message number to the main window, with the dialog's handle in wParam, when
// the dialog closes.
constexpr UINT kModelessClosed = 167;
// The limit counts libraries that described themselves and got a row; files that fail to load or
// lack the entry point do not use it up.
constexpr int kMaxPlugins = 100;

// A function-local static returned by reference, so SetLocalDataCheck and RunScreening share one
// object. Until a check is set it is empty, and RunScreening tests for that before calling it.
std::function<int(CWnd*, int)>& LocalDataCheck() {
  static std::function<int(CWnd*, int)> f;
  return f;
}

// strnlen stops at the field's size, so a text that fills its field without a terminator is not
// read past its end. The bytes are GBK and the controls take UTF-8.
std::string Text(const char* s, std::size_t n) { return GbkToUtf8(std::string(s, strnlen(s, n))); }



// Compares the ending without regard to case: "Abc.DLL" passes. A name that is nothing but the
// extension, such as ".dll", is refused because it must be longer than the ending.
bool IsLibraryName(const std::string& n) {
  auto ends = [&](const char* ext) {
    const std::size_t k = std::strlen(ext);
    if (n.size() <= k) return false;
    for (std::size_t i = 0; i < k; ++i) {
      char c = n[n.size() - k + i];
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
      if (c != ext[i]) return false;
    }
    return true;
  };
  return ends(".dll") || ends(".so");
}

// Splits the decimal digits: 20240315 gives year 2024, month 20240315 / 100 % 100 = 3 and day 15.
// The remaining fields stay zero.
tag_NTime DayTime(long yyyymmdd) {
  tag_NTime t{};
  t.year = (std::int16_t)(yyyymmdd / 10000);
  t.month = (std::uint8_t)(yyyymmdd / 100 % 100);
  t.day = (std::uint8_t)(yyyymmdd % 100);
  return t;
}


}  // namespace

// Must run before the description is used: the plug-in wrote these bytes itself, and SelectPlugin
// and RunScreening index four-element arrays up to paramCount. A count of 9 becomes 4 and -3
// becomes 0. A null pointer is ignored.
void SanitizePluginInfo(plugin_xg_info* info) {
  if (!info) return;
  info->name[sizeof info->name - 1] = 0;
  info->designer[sizeof info->designer - 1] = 0;
  info->target[sizeof info->target - 1] = 0;
  info->notes[sizeof info->notes - 1] = 0;
  const int count = info->paramCount;
  info->paramCount = (std::int16_t)std::clamp(count, 0, 4);
  for (plugin_xg_param& p : info->params) p.name[sizeof p.name - 1] = 0;
}

namespace {
std::string& ProgramFolderOverride() {
  static std::string dir;
  return dir;
}
}  // namespace

void SetPluginProgramFolder(const std::string& dir) { ProgramFolderOverride() = dir; }

// The result ends in '/', because FillPluginList and RunScreening append the bare file name to it.
// If the absolute path cannot be formed, the resolved one is used as it is.
std::string PluginFolder() {
  // The program's own folder, never the working directory: a folder that
  // merely holds a connect.cfg must not bring libraries into the process.
  const std::string base = ProgramFolderOverride().empty() ? ProgramDir() : ProgramFolderOverride();
  std::string dir = ResolvePath(WithTrailingBackslash(base) + "plugin\\");
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(dir, ec);
  if (!ec) dir = abs.string();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

void CPluginXgDlg::SetLocalDataCheck(std::function<int(CWnd*, int)> check) { LocalDataCheck() = std::move(check); }

CPluginXgDlg::CPluginXgDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(560, 440); }
CPluginXgDlg::~CPluginXgDlg() = default;

// An id without a case of its own gets the close button.
CButton& CPluginXgDlg::Button(UINT id) {
  switch (id) {
    case IDC_REFRESH: return m_refresh;
    case IDC_NOTES: return m_notes;
    case IDC_SCOPE: return m_scopeBtn;
    case IDC_ALL_DATA: return m_allData;
    case IDC_RANGE: return m_range;
    case IDC_EXACT: return m_exact;
    case IDC_RUN: return m_run;
    case IDC_TO_BLOCK: return m_toBlock;
    default: return m_close;
  }
}

BOOL CPluginXgDlg::OnInitDialog() {
  SetWindowText("插件选股");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_list.Create(tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, RECT{8, 8, 552, 170}, this,
                IDC_PLUGINS);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "DLL名", LVCFMT_LEFT, 95);
  m_list.InsertColumn(1, "名称", LVCFMT_LEFT, 130);
  m_list.InsertColumn(2, "设计人", LVCFMT_LEFT, 60);
  m_list.InsertColumn(3, "选股对象", LVCFMT_LEFT, 190);
  m_refresh.Create("刷新列表", tab, RECT{8, 176, 88, 200}, this, IDC_REFRESH);
  m_notes.Create("插件注释", tab, RECT{94, 176, 174, 200}, this, IDC_NOTES);
  m_paramBox.Create("插件参数", child | BS_GROUPBOX, RECT{8, 206, 300, 330}, this, 5031);
  // The four rows lie 26 apart, at y = 224, 250, 276 and 302, inside the group box that ends at
  // 330. Their ids run on from IDC_LABEL1, IDC_EDIT1 and IDC_SPIN1, and WindowProc subtracts the
  // base id to get the row back.
  for (int r = 0; r < 4; ++r) {
    const int y = 224 + r * 26;
    m_labels[r].Create("", child, RECT{16, y + 2, 140, y + 20}, this, IDC_LABEL1 + (UINT)r);
    m_edits[r].Create(tab | WS_BORDER, RECT{144, y, 260, y + 22}, this, IDC_EDIT1 + (UINT)r);
    m_spins[r].Create(child, RECT{260, y, 276, y + 22}, this, IDC_SPIN1 + (UINT)r);
  }
  m_scopeText.Create("", child, RECT{310, 210, 470, 228}, this, IDC_SCOPE_TEXT);
  m_scopeBtn.Create("改变范围", tab, RECT{472, 206, 552, 230}, this, IDC_SCOPE);
  m_periods.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{310, 236, 400, 400}, this, IDC_PERIOD);
  m_exact.Create("精确复权", tab | BS_AUTOCHECKBOX, RECT{410, 238, 552, 256}, this, IDC_EXACT);
  m_exact.SetCheck(BST_CHECKED);
  m_allData.Create("全部本地数据", tab | BS_AUTORADIOBUTTON, RECT{310, 262, 430, 280}, this, IDC_ALL_DATA);
  m_range.Create("时间段", tab | BS_AUTORADIOBUTTON, RECT{310, 284, 380, 302}, this, IDC_RANGE);
  // The dates on the row under the two choices, wide enough for a whole date.
  m_start.Create(tab | DTS_SHORTDATEFORMAT, RECT{310, 306, 428, 328}, this, IDC_START);
  m_end.Create(tab | DTS_SHORTDATEFORMAT, RECT{434, 306, 552, 328}, this, IDC_END);
  m_countLabel.Create("股票数", child, RECT{8, 338, 60, 356}, this);
  m_count.Create("", child, RECT{62, 338, 160, 356}, this, IDC_COUNT);
  m_selectedLabel.Create("选中数", child, RECT{170, 338, 222, 356}, this);
  m_selected.Create("", child, RECT{224, 338, 330, 356}, this, IDC_SELECTED);
  m_progress.Create(child, RECT{8, 362, 552, 378}, this, IDC_PROGRESS);
  m_status.Create("", child, RECT{8, 382, 552, 400}, this, IDC_STATUS);
  m_run.Create("执行选股", tab, RECT{300, 408, 380, 434}, this, IDC_RUN);
  m_toBlock.Create("选股入板块", tab, RECT{386, 408, 466, 434}, this, IDC_TO_BLOCK);
  m_close.Create("关闭", tab, RECT{472, 408, 552, 434}, this, IDCANCEL);

  const std::time_t now = std::time(nullptr);
  SetDateRangeToday(&m_start);
  SetDateRangeToday(&m_end);
  m_status.SetTextColor(RGB(240, 0, 0)).SetText("选股在下载的本地数据中进行,请确保数据完整.");
  m_periods.SetItemHeight(0, 16);
  for (int i = 0; i < 12; ++i) m_periods.AddString(XgPeriodName(i));
  // The items are added in index order, so the selected position is the period index that
  // OnPeriodChange and RunScreening pass on.
  m_periods.SetCurSel(5);
  SetScope(DefaultXgScope());
  // Has to come after the controls are created: it fills the list and, through SelectPlugin, the
  // labels, edits and spins of the first plug-in.
  FillPluginList();
  // 31536000 seconds are 365 days, so the proposed range is the year up to now. Both dates stay
  // disabled until the range choice is checked.
  m_start.SetTime(now - 31536000);
  m_end.SetTime(now);
  m_allData.SetCheck(BST_CHECKED);
  m_start.EnableWindow(FALSE);
  m_end.EnableWindow(FALSE);
  m_running = false;
  m_idle = true;
  return CDialog::OnInitDialog();
}

// Entries beyond kXgMaxScopeEntries are dropped from the end, and the label is built from what
// remains.
void CPluginXgDlg::SetScope(std::vector<scope_entry> scope) {
  m_scope = std::move(scope);
  if ((int)m_scope.size() > kXgMaxScopeEntries) m_scope.resize((std::size_t)kXgMaxScopeEntries);
  m_scopeText.SetWindowText(ScopeText(m_scope.data(), (int)m_scope.size()));
}

void CPluginXgDlg::OnChangeScope() {
  if (m_running) return;
  // The chooser edits a copy, so a cancelled choice leaves m_scope and its label as they were.
  std::vector<scope_entry> scope = m_scope;
  if (ChangeXgScope(this, &scope)) SetScope(std::move(scope));
}

// Rebuilds m_plugins and the list together, so that a row number is also the index into m_plugins.
// The selection is reset first because the old index means nothing for the new list.
void CPluginXgDlg::FillPluginList() {
  m_list.DeleteAllItems();
  m_plugins.clear();
  m_sel = -1;
  const std::string dir = PluginFolder();
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened yields no entries instead of an exception,
  // and the list stays empty.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code ec2;
    if (!e.is_regular_file(ec2)) continue;
    const std::string n = e.path().filename().string();
    if (IsLibraryName(n)) files.push_back(n);
  }
  // Directory order is unspecified; sorting gives a stable row order and decides which libraries
  // are kept when the limit is reached.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    if ((int)m_plugins.size() >= kMaxPlugins) break;
    // Only from the plugin folder, by the file's own name there.
    HMODULE m = LoadModuleFrom(dir, file);
    if (!m) continue;
    // A library without this entry point gets no row, but is still freed below.
    if (auto get = reinterpret_cast<PluginGetCopyRightInfo>(GetProcAddress(m, "GetCopyRightInfo"))) {
      plugin_entry e;
      get(&e.info);
      SanitizePluginInfo(&e.info);
      e.file = file;
      e.path = dir + file;
      // Inserted before push_back, so the current size is the index the entry is about to get.
      const int line = m_list.InsertItem((int)m_plugins.size(), file);
      m_list.SetItemText(line, 1, Text(e.info.name, sizeof e.info.name));
      m_list.SetItemText(line, 2, Text(e.info.designer, sizeof e.info.designer));
      m_list.SetItemText(line, 3, Text(e.info.target, sizeof e.info.target));
      m_plugins.push_back(std::move(e));
    }
    // The description has been copied into the entry by now, so nothing kept in m_plugins points
    // into the library.
    FreeModule(m);
  }
  if (!m_plugins.empty()) SelectPlugin(0);
  else SelectPlugin(-1);
}

void CPluginXgDlg::SelectPlugin(int line) {
  // m_sel is set before SetItemState, whose LVN_ITEMCHANGED comes back through WindowProc: there
  // the row already equals m_sel and SelectPlugin is not entered again. A line out of range
  // becomes -1, which hides all four parameter rows.
  m_sel = line >= 0 && line < (int)m_plugins.size() ? line : -1;
  if (m_sel >= 0) m_list.SetItemState(m_sel, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  const int n = m_sel >= 0 ? m_plugins[(std::size_t)m_sel].info.paramCount : 0;
  for (int r = 0; r < 4; ++r) {
    const bool shown = r < n;
    if (shown) {
      const plugin_xg_param& p = m_plugins[(std::size_t)m_sel].info.params[r];
      m_labels[r].SetWindowText(Text(p.name, sizeof p.name));
      const int value = p.value;
      // Selecting a plug-in puts its default values back; numbers typed earlier are not kept per
      // plug-in.
      m_edits[r].SetWindowText(std::to_string(value));
    }
    m_labels[r].ShowWindow(shown ? SW_SHOW : SW_HIDE);
    m_edits[r].ShowWindow(shown ? SW_SHOW : SW_HIDE);
    m_spins[r].ShowWindow(shown ? SW_SHOW : SW_HIDE);
  }
}

// Text that does not start with a number reads as 0, and so does an empty box; OnParamKillFocus
// then brings that into the plug-in's range.
int CPluginXgDlg::ParamValue(int row) const { return (int)std::atol(m_edits[row].GetWindowText().c_str()); }

// Writes the clamped value back into the box. With limits 5 and 60, 100 becomes 60 and 2 becomes
// 5. The lower limit is applied last, so it wins if a plug-in gives a minimum above its maximum.
void CPluginXgDlg::OnParamKillFocus(int row) {
  if (m_sel < 0 || row < 0 || row >= m_plugins[(std::size_t)m_sel].info.paramCount) return;
  const plugin_xg_param& p = m_plugins[(std::size_t)m_sel].info.params[row];
  // Copied into locals because std::min and std::max take references, and members of the packed
  // struct may be unaligned.
  const int hi = p.maximum, lo = p.minimum;
  int v = ParamValue(row);
  v = std::min(v, hi);
  v = std::max(v, lo);
  m_edits[row].SetWindowText(std::to_string(v));
}

void CPluginXgDlg::OnParamStep(int row, int delta) {
  if (m_sel < 0 || row < 0 || row >= m_plugins[(std::size_t)m_sel].info.paramCount) return;
  // Just the sign of delta counts, so a step is one whatever the spin's acceleration. The sum is
  // done in 64 bits because the box may hold the largest int; OnParamKillFocus then applies the
  // plug-in's own limits, so stepping up from a maximum of 60 writes 61 and returns to 60.
  const long long v = (long long)ParamValue(row) + (delta > 0 ? 1 : -1);
  m_edits[row].SetWindowText(std::to_string((int)std::clamp<long long>(v, INT32_MIN, INT32_MAX)));
  OnParamKillFocus(row);
}

void CPluginXgDlg::OnPeriodChange() {
  const int p = std::max(m_periods.GetCurSel(), 0);
  if (IsDayOrLongerPeriod(p)) {
    m_range.EnableWindow(TRUE);
  } else {
    // A period shorter than a day works on all local data only, so a range chosen earlier is
    // undone as well as disabled. OnModeChange below then disables the two dates.
    m_allData.SetCheck(BST_CHECKED);
    m_range.SetCheck(BST_UNCHECKED);
    m_range.EnableWindow(FALSE);
  }
  OnModeChange();
  const int code = PeriodFromCommandIndex(p);
  const bool dayBased = code == 4 || code == 5 || code == 6 || code == 9 || code == 10 || code == 11;
  m_exact.ShowWindow(dayBased ? SW_SHOW : SW_HIDE);
}

void CPluginXgDlg::OnModeChange() {
  const bool range = m_range.GetCheck() == BST_CHECKED;
  m_start.EnableWindow(range);
  m_end.EnableWindow(range);
}

void CPluginXgDlg::OnNotes() {
  if (m_sel < 0) return;
  const plugin_xg_info& info = m_plugins[(std::size_t)m_sel].info;
  CUsageNoteDlg dlg(this);
  dlg.caption = Text(info.name, sizeof info.name) + " 插件注释";
  dlg.text = Text(info.notes, sizeof info.notes);
  dlg.DoModal();
}

// Left empty so that Enter neither closes the dialog nor starts a run.
void CPluginXgDlg::OnOK() {}

// Locks the controls that could change the list, the scope or the chosen plug-in while the loop
// pumps messages, and turns the close button into the stop button.
void CPluginXgDlg::SetRunning(bool running) {
  m_running = running;
  // OnCancel clears m_running alone, so between a stop request and the end of the loop both flags
  // are false. That state tells a second click that the run is still unwinding.
  m_idle = !running;
  const BOOL on = running ? FALSE : TRUE;
  for (CWnd* w :
       std::initializer_list<CWnd*>{&m_list, &m_periods, &m_run, &m_exact, &m_refresh, &m_scopeBtn, &m_toBlock})
    w->EnableWindow(on);
  m_close.SetWindowText(running ? "停止选股" : "关闭");
  // The focus is probably on the button just disabled, so it moves to the one that still works.
  if (running) m_close.SetFocus();
}

void CPluginXgDlg::OnToBlock() {
  int block = -1;
  if (!m_running && ChooseXgTargetBlock(this, &block)) RunScreening(block);
}

// Checks the input, loads the library, asks it about the securities one by one and saves the hits.
// Messages are pumped inside the loop, so this method stays on the stack while the dialog handles
// input. Each early return comes before SetRunning(true) and leaves the former m_results in place.
void CPluginXgDlg::RunScreening(int block) {
  if (m_running || m_sel < 0) return;
  // A copy, so the run does not depend on m_plugins while messages are handled.
  const plugin_entry entry = m_plugins[(std::size_t)m_sel];
  const bool range = m_range.GetCheck() == BST_CHECKED;
  const long from = m_start.GetDate(), to = m_end.GetDate();
  const int p = std::max(m_periods.GetCurSel(), 0);
  // Dates are compared as YYYYMMDD numbers; the same day for both is accepted as a one-day range.
  if (range && to < from) {
    AppMessageBox(GetSafeHwnd(), "起始日期应在终至日期之前!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (p == 0 || p == 8) {
    AppMessageBox(GetSafeHwnd(), "暂不支持此周期,请选择其它周期!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The check gets 1 for period indexes below 5 and 0 from 5 on; a result of zero gives up the
  // run. With no check set the run goes ahead.
  if (LocalDataCheck() && !LocalDataCheck()(this, p < 5 ? 1 : 0)) return;
  const tag_NTime start = DayTime(from), end = DayTime(to);
  // The buffer holds 6000 table indexes, the same limit passed to CollectSecurities; the returned
  // count is clamped before it is used as the size.
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(m_scope.data(), (int)m_scope.size(), scope.data(), 6000);
  scope.resize((std::size_t)std::clamp(n, 0, 6000));
  m_count.SetWindowText(FormatInt((int)scope.size(), 0));
  m_selected.SetWindowText("0");
  m_progress.SetRange32(0, (int)scope.size());
  m_progress.SetStep(1);
  m_progress.SetPos(0);
  // An empty scope would write an empty block: said, and nothing written.
  if (scope.empty()) {
    AppMessageBox(GetSafeHwnd(), "请选定选股范围!或选股范围中没有股票!", MB_OK | MB_ICONWARNING);
    return;
  }
  // The library again from the plugin folder only, by its file name there.
  const std::string dir = PluginFolder();
  // The path stored when the list was filled must still match the present folder. If the program
  // folder was changed since, the run is refused until the list is refreshed.
  HMODULE m = entry.path == dir + entry.file ? LoadModuleFrom(dir, entry.file) : nullptr;
  if (!m) {
    AppMessageBox(GetSafeHwnd(), "插件不能装入,不能使用!", MB_OK | MB_ICONWARNING);
    return;
  }
  auto reg = reinterpret_cast<PluginRegisterDataInterface>(GetProcAddress(m, "RegisterDataInterface"));
  auto calc1 = reinterpret_cast<PluginInputInfoThenCalc1>(GetProcAddress(m, "InputInfoThenCalc1"));
  auto calc2 = reinterpret_cast<PluginInputInfoThenCalc2>(GetProcAddress(m, "InputInfoThenCalc2"));
  // All three entry points are required, even though a run calls just one of the two calculations.
  if (!reg || !calc1 || !calc2) {
    AppMessageBox(GetSafeHwnd(), "不合法的插件，不能使用!", MB_OK | MB_ICONWARNING);
    FreeModule(m);
    return;
  }
  // The callback is handed over before the first calculation, so the plug-in can fetch data from
  // within it.
  reg(&CalcDataIO);
  std::int32_t params[4] = {0, 0, 0, 0};
  for (int r = 0; r < entry.info.paramCount; ++r) {
    // Clamps the box first, so a value whose edit has not lost the focus yet is also within
    // limits. Parameters beyond paramCount are passed as 0.
    OnParamKillFocus(r);
    params[r] = ParamValue(r);
  }
  const int period = PeriodFromCommandIndex(p);
  const std::int32_t exact = m_exact.GetCheck() == BST_CHECKED ? 1 : 0;
  m_results.clear();
  SetRunning(true);
  CCalcBusyGuard busy;
  RefreshAllQuotesIfStale(600);
  m_status.SetText("正在进行选股...");
  bool stopped = false;
  for (int i = 0; i < (int)scope.size(); ++i) {
    // Before every second security, starting with the first, waiting messages are handled. A click
    // on the stop button reaches OnCancel there, which clears m_running, and the loop ends before
    // the next calculation.
    if (i % 2 == 0) {
      if (m_onPoll) m_onPoll(i);
      PumpMessages();
      if (!m_running) {
        stopped = true;
        break;
      }
    }
    // An index without a record is skipped, but still moves the progress bar and counts in the
    // percentage.
    security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(scope[(std::size_t)i]) : nullptr;
    if (s) {
      // The plug-in gets its own copies: the record and the parameters it may write.
      security_record copy = *s;
      // Refilled from params for each security, so whatever the plug-in writes here does not carry
      // over to the next one.
      std::int32_t values[4];
      std::memcpy(values, params, sizeof values);
      const std::int32_t hit =
          range ? calc2(reinterpret_cast<char*>(&copy), (std::int16_t)s->market, values, period, start, end, exact, 0)
                : calc1(reinterpret_cast<char*>(&copy), (std::int16_t)s->market, values, period, 2000, exact, 0);
      if (hit) {
        m_results.push_back(scope[(std::size_t)i]);
        char share[48];
        // The share refers to the whole scope, not to the part done so far: 3 hits in a scope of
        // 200 show as "3/1.5%".
        std::snprintf(share, sizeof share, "%d/%.1f%%", (int)m_results.size(),
                      (double)m_results.size() * 100.0 / (double)scope.size());
        m_selected.SetWindowText(share);
      }
    }
    m_progress.StepIt();
  }
  busy.Release();
  SetRunning(false);
  // Freed after the loop because calc1 and calc2 point into the library.
  FreeModule(m);
  // A stopped run drops its partial hits and returns before SaveXgResults, so nothing is written
  // to the block.
  if (stopped) {
    m_results.clear();
    m_progress.SetPos(0);
    m_selected.SetWindowText("");
    m_status.SetText("");
    return;
  }
  m_status.SetText("选股完毕.");
  // Reached with an empty list too, when no security was selected.
  SaveXgResults(block, m_results);
}

void CPluginXgDlg::OnCancel() {
  // During a run this is just a request: the loop in RunScreening sees the cleared flag at its
  // next poll and restores the controls itself. Closing takes another click after that.
  if (m_running || !m_idle) {
    m_running = false;
    return;
  }
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

LRESULT CPluginXgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_PLUGINS && h->code == LVN_ITEMCHANGED) {
      const NMLISTVIEW* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // The notification also comes for rows losing the selection and for focus changes; those are
      // passed over, as is the row already chosen.
      if ((lv->uNewState & LVIS_SELECTED) && lv->iItem != m_sel) SelectPlugin(lv->iItem);
      return 0;
    }
    if (h->idFrom >= IDC_SPIN1 && h->idFrom < IDC_SPIN1 + 4 && h->code == UDN_DELTAPOS) {
      const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(lParam);
      OnParamStep((int)(h->idFrom - IDC_SPIN1), ud->iDelta);
      return 1;   // the dialog moved the value itself
    }
  }
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id >= IDC_EDIT1 && id < IDC_EDIT1 + 4 && code == EN_KILLFOCUS) return OnParamKillFocus((int)(id - IDC_EDIT1)), 0;
    if (id == IDC_PERIOD && code == CBN_SELCHANGE) return OnPeriodChange(), 0;
    // The close button has no case here; its IDCANCEL goes on to CDialog.
    if (code == BN_CLICKED) {
      switch (id) {
        case IDC_REFRESH: FillPluginList(); return 0;
        case IDC_NOTES: OnNotes(); return 0;
        case IDC_ALL_DATA: case IDC_RANGE: OnModeChange(); return 0;
        case IDC_RUN: RunScreening(-1); return 0;
        case IDC_SCOPE: OnChangeScope(); return 0;
        case IDC_TO_BLOCK: OnToBlock(); return 0;
        default: break;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
