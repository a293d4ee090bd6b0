// The indicator test dialog.
#include "formula/index_test_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/globals.h"
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "formula/condition_scheme.h"
#include "formula/systest_dlg.h"
#include "net/batch_requester.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"

namespace {

constexpr UINT kIndexTestClosed = 167;   // the main frame's message from a closing modeless dialog

// The function-local static is created on first use, so a check can be installed at any time, even
// during start-up.
std::function<int(CWnd*, int)>& IndexLocalDataCheck() {
  static std::function<int(CWnd*, int)> f;
  return f;
}

// The format must take exactly one double; text beyond 63 bytes is cut.
std::string IndexCell(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
std::string IndexCount(long long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%lld", v);
  return b;
}

std::string IndexStockName(int stock) {
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return "";
  // strnlen stops at the field's end, since a name that fills the field has no terminator.
  return GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
}

// The progress bar keeps ints: a very long run is drawn at a scale.
int IndexProgressScale(std::int64_t total) { return total > 1000000000 ? (int)(total / 1000000000 + 1) : 1; }

}  // namespace

// The check is shared by every instance of this dialog; an empty function switches it off.
void CIndexTestDlg::SetLocalDataCheck(std::function<int(CWnd*, int)> check) { IndexLocalDataCheck() = std::move(check); }

CIndexTestDlg::CIndexTestDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(560, 430); }

CEdit& CIndexTestDlg::Field(UINT id) {
  switch (id) {
    case IDC_STOCKS: return m_stocks;
    case IDC_TOTAL: return m_total;
    default: return m_done;
  }
}

CButton& CIndexTestDlg::Button(UINT id) {
  switch (id) {
    case IDOK: return m_start;
    case IDC_TOGGLE_ALL: return m_toggleAll;
    case IDC_ALL_DATA: return m_allData;
    case IDC_DATE_RANGE: return m_dateRange;
    case IDC_EXPORT: return m_export;
    default: return m_close;
  }
}

// Builds the controls, then sets defaults: period entry 5, the first goal, all local data and
// disabled date fields. Export stays disabled until a run has produced results.
BOOL CIndexTestDlg::OnInitDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_list.Create(tab | LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, RECT{8, 8, 552, 240}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
  m_list.InsertColumn(0, "指标名称", LVCFMT_LEFT, 80);
  m_list.InsertColumn(1, "目标收益(%)", LVCFMT_CENTER, 80);
  m_list.InsertColumn(2, "盈利交易", LVCFMT_CENTER, 70);
  m_list.InsertColumn(3, "亏损交易", LVCFMT_CENTER, 70);
  m_list.InsertColumn(4, "指标参数", LVCFMT_LEFT, 100);
  m_toggleAll.Create("全部选中", tab, RECT{8, 246, 88, 270}, this, IDC_TOGGLE_ALL);
  m_status.Create("", child, RECT{96, 250, 470, 268}, this, IDC_STATUS);
  m_export.Create("导出结果", tab, RECT{472, 246, 552, 270}, this, IDC_EXPORT);
  m_periodLabel.Create("计算周期:", child, RECT{8, 282, 70, 300}, this);
  m_periods.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{72, 278, 170, 460}, this, IDC_PERIOD);
  m_goalLabel.Create("测试目标:", child, RECT{184, 282, 246, 300}, this);
  m_goals.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{248, 278, 440, 460}, this, IDC_GOAL);
  m_stocksLabel.Create("股票总数:", child, RECT{8, 312, 70, 330}, this);
  m_stocks.Create(child | WS_BORDER | ES_READONLY, RECT{72, 308, 140, 330}, this, IDC_STOCKS);
  m_totalLabel.Create("测试总量:", child, RECT{150, 312, 212, 330}, this);
  m_total.Create(child | WS_BORDER | ES_READONLY, RECT{214, 308, 300, 330}, this, IDC_TOTAL);
  m_doneLabel.Create("已完成量:", child, RECT{310, 312, 372, 330}, this);
  m_done.Create(child | WS_BORDER | ES_READONLY, RECT{374, 308, 460, 330}, this, IDC_DONE);
  m_progress.Create(child, RECT{8, 338, 552, 354}, this, IDC_PROGRESS);
  m_rangeBox.Create("数据范围", child | BS_GROUPBOX, RECT{8, 360, 410, 422}, this, 9019);
  m_allData.Create("全部本地数据", tab | BS_AUTORADIOBUTTON | WS_GROUP, RECT{16, 376, 130, 394}, this, IDC_ALL_DATA);
  m_dateRange.Create("指定时间段", tab | BS_AUTORADIOBUTTON, RECT{16, 398, 130, 416}, this, IDC_DATE_RANGE);
  m_fromLabel.Create("从", child, RECT{136, 400, 152, 416}, this);
  m_from.Create(tab | DTS_SHORTDATEFORMAT, RECT{154, 396, 270, 418}, this, IDC_FROM);
  m_toLabel.Create("到", child, RECT{276, 400, 292, 416}, this);
  m_to.Create(tab | DTS_SHORTDATEFORMAT, RECT{294, 396, 404, 418}, this, IDC_TO);
  m_start.Create("开始测试", tab | BS_DEFPUSHBUTTON, RECT{418, 366, 552, 390}, this, IDOK);
  m_close.Create("关闭", tab, RECT{418, 396, 552, 420}, this, IDCANCEL);

  m_status.SetTextColor(RGB(240, 0, 0)).SetText("测试前,请确保下载的日线数据完整.");
  RebuildList();
  for (int i = 0; i < 12; ++i) m_periods.AddString(XgPeriodName(i));
  m_periods.SetCurSel(5);
  for (int g = 0; g < kIndexTestGoals; ++g) m_goals.AddString(IndexTestGoalName(g));
  m_goals.SetCurSel(0);
  m_periods.SetItemHeight(0, 16);
  m_goals.SetItemHeight(0, 16);
  m_stocks.SetWindowText("1");
  m_progress.SetRange32(0, 1);
  m_progress.SetPos(0);
  m_progress.SetStep(1);
  m_export.EnableWindow(FALSE);
  const int active = GetActiveSecurityNo();
  // Falls back to stock number 14 when no security is active or the active number isn't in the
  // table.
  m_stock = active >= 0 && g_StockTable && g_StockTable->GetStockByIndex(active) ? active : 14;
  SetWindowText("探索最佳指标--" + IndexStockName(m_stock));
  const std::time_t now = std::time(nullptr);
  m_to.SetTime(now);
  // 31536000 seconds are 365 days of 86400 seconds, so the range starts about a year back.
  m_from.SetTime(now - 31536000);
  m_allData.SetCheck(BST_CHECKED);
  m_dateRange.SetCheck(BST_UNCHECKED);
  m_from.EnableWindow(FALSE);
  m_to.EnableWindow(FALSE);
  // From here OnCancel closes the dialog; while this is false it only asks a run to stop.
  m_idle = true;
  return CDialog::OnInitDialog();
}

// Refused during a run, so the caption keeps naming the security being tested; an unknown number
// changes nothing.
void CIndexTestDlg::SetSecurity(int stock) {
  if (m_running || !g_StockTable || !g_StockTable->GetStockByIndex(stock)) return;
  m_stock = stock;
  SetWindowText("探索最佳指标--" + IndexStockName(m_stock));
}

// Refills the list from the engine, restores the ticks and rebuilds m_ticked. It also discards
// earlier results and disables export, because the new rows carry no scores.
void CIndexTestDlg::RebuildList() {
  // The check states by trading system, so that a rebuild keeps them.
  if (m_list.GetItemCount() > 0) {
    m_checkedSystems.clear();
    for (int i = 0; i < m_list.GetItemCount(); ++i)
      if (m_list.GetCheck(i)) m_checkedSystems.push_back((long)m_list.GetItemData(i));
  }
  m_list.DeleteAllItems();
  m_ticked.clear();
  m_haveResult = false;
  const int n = g_CalcInterface ? (int)g_CalcInterface->GetIndexNum(ZELTAR_GROUP_SYSTEM) : 0;
  for (int k = 0; k < n; ++k) {
    const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, (long)k);
    if (!info) break;
    if (info->state & ZELTAR_STATE_DELETED) continue;
    const int row = m_list.InsertItem(m_list.GetItemCount(), GbkToUtf8(std::string(info->name, strnlen(info->name, sizeof info->name))));
    // Row and system number differ once a deleted system is skipped: if system 1 is deleted, rows
    // 0, 1 and 2 hold systems 0, 2 and 3. Ticks are therefore remembered by this number.
    m_list.SetItemData(row, (std::uintptr_t)k);
    const bool on = std::find(m_checkedSystems.begin(), m_checkedSystems.end(), (long)k) != m_checkedSystems.end();
    m_list.SetCheck(row, on ? TRUE : FALSE);
    // Filled in list order, the order in which OnStart later matches results to ticked rows.
    if (on) m_ticked.push_back(k);
  }
  m_export.EnableWindow(FALSE);
}

void CIndexTestDlg::OnToggleAll() {
  if (m_running) return;
  m_toggle = !m_toggle;
  m_checkedSystems.clear();
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    // The boxes must be set before RebuildList, which reads the ticks back from the list.
    m_list.SetCheck(i, m_toggle ? TRUE : FALSE);
    if (m_toggle) m_checkedSystems.push_back((long)m_list.GetItemData(i));
  }
  m_toggleAll.SetWindowText(m_toggle ? "全部取消" : "全部选中");
  RebuildList();
}

void CIndexTestDlg::OnPeriodChange() {
  const int p = m_periods.GetCurSel();
  // Entries 5 to 7 and 9 to 11 allow a date range. Choosing entry 3, for instance, switches back
  // to all data and disables the range button.
  const bool days = (p >= 5 && p <= 7) || (p >= 9 && p <= 11);
  if (!days) {
    m_allData.SetCheck(BST_CHECKED);
    m_dateRange.SetCheck(BST_UNCHECKED);
  }
  m_dateRange.EnableWindow(days ? TRUE : FALSE);
  OnRangeChoice();
}

void CIndexTestDlg::OnRangeChoice() {
  const BOOL range = m_dateRange.GetCheck() == BST_CHECKED ? TRUE : FALSE;
  m_from.EnableWindow(range && !m_running);
  m_to.EnableWindow(range && !m_running);
}

// m_running must be set first, because OnRangeChoice reads it to decide on the date fields.
// m_haveResult must also be final before a call with false, since it decides whether export is
// enabled.
void CIndexTestDlg::SetRunning(bool running) {
  m_running = running;
  m_idle = !running;
  const BOOL on = running ? FALSE : TRUE;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_goals, &m_periods, &m_start, &m_toggleAll, &m_allData})
    w->EnableWindow(on);
  const int p = m_periods.GetCurSel();
  m_dateRange.EnableWindow(on && ((p >= 5 && p <= 7) || (p >= 9 && p <= 11)));
  OnRangeChoice();
  m_export.EnableWindow(on && m_haveResult);
  m_close.SetWindowText(running ? "中止测试" : "关闭");
  // The start button has just been disabled, so the focus moves to the button that now stops the
  // run.
  if (running) m_close.SetFocus();
}

// best is a fraction: 0.1234 is shown as 12.3. At most six parameters are listed, and a row
// without a score gets only dashes in column 1.
void CIndexTestDlg::FillRow(int row, const index_test_row& r) {
  if (r.HasScore()) {
    m_list.SetItemText(row, 1, IndexCell("%3.1f", r.best * 100));
    m_list.SetItemText(row, 2, IndexCount(r.wins));
    m_list.SetItemText(row, 3, IndexCount(r.losses));
    m_list.SetItemText(row, 4, IndexTestParamText(r.params, std::min(r.paramCount, 6)));
  } else {
    m_list.SetItemText(row, 1, "--- ");
  }
}

// OK is the start button here, so Enter begins a test instead of closing the dialog.
void CIndexTestDlg::OnOK() { OnStart(); }

// Reads the settings, checks them, runs the test on this thread while pumping messages, and fills
// the list. Every refusal before SetRunning(true) returns with the controls still enabled; after
// it, each way out calls SetRunning(false).
void CIndexTestDlg::OnStart() {
  if (m_running || !g_CalcInterface) return;
  if (g_CalcBusy > 0) {   // another long computation holds the engine
    AppMessageBox(GetSafeHwnd(), "正在进行其它计算,请稍后再测试!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  index_test_settings st;
  st.stock = m_stock;
  // GetCurSel gives -1 when nothing is selected, so the first entry is used instead.
  st.periodIndex = std::max(m_periods.GetCurSel(), 0);
  st.goal = std::max(m_goals.GetCurSel(), 0);
  st.dateRange = m_dateRange.GetCheck() == BST_CHECKED;
  st.fromDate = (int)m_from.GetDate();
  st.toDate = (int)m_to.GetDate();
  RebuildList();   // the check states as the user left them
  st.systems = m_ticked;
  std::string message;
  std::int64_t total = 0;
  if (CheckIndexTest(*g_CalcInterface, st, &total, &message) != INDEXTEST_DONE) {
    AppMessageBox(GetSafeHwnd(), message.c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (st.systems.empty()) {
    AppMessageBox(GetSafeHwnd(), "请选择要测试的交易系统!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The second argument is 1 for period entries 1 to 4 and 0 for the others; a zero answer
  // abandons the start.
  if (IndexLocalDataCheck() && !IndexLocalDataCheck()(this, st.periodIndex >= 1 && st.periodIndex <= 4 ? 1 : 0)) return;
  m_total.SetWindowText(IndexCount(total));
  m_done.SetWindowText("0");
  // A total of 2,500,000,000 gives scale 3 and a bar range of 833,333,333, which fits an int.
  // Every later position must be divided by the same scale.
  const int scale = IndexProgressScale(total);
  m_progress.SetRange32(0, (int)std::max<std::int64_t>(total / scale, 1));
  m_progress.SetStep(50);
  m_progress.SetPos(0);
  m_status.SetTextColor(RGB(255, 0, 0)).SetText("正在进行测试...");
  SetRunning(true);
  RefreshAllQuotesIfStale(600);
  CCalcBusyGuard busy;
  // PumpMessages lets a click on the stop button reach OnCancel, which clears m_running. The flag
  // must be read after pumping, so the click ends the run at this same poll.
  auto poll = [&](std::int64_t done, std::int64_t) {
    m_progress.SetPos((int)(std::min(done, total) / scale));
    m_done.SetWindowText(IndexCount(done));
    if (m_onPoll) m_onPoll(done);
    PumpMessages();
    return m_running;
  };
  const int status = RunIndexTest(*g_CalcInterface, st, &m_result, poll, 0, &message);
  // m_running is tested as well, so that a stop clicked during the last poll still counts even if
  // the run reports completion.
  const bool stopped = status == INDEXTEST_STOPPED || !m_running;
  // Released by hand before the message box below can open, rather than at the end of the
  // function.
  busy.Release();
  // m_haveResult is still false from RebuildList, so export stays disabled after a refusal.
  if (status == INDEXTEST_REFUSED) {
    SetRunning(false);
    m_status.SetText("");
    AppMessageBox(GetSafeHwnd(), message.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // Each trading system's own row (the ticked rows, in list order).
  int k = 0;
  // Result rows exist only for ticked systems, so k advances only on ticked rows. With rows 0 and
  // 3 ticked, results 0 and 1 go to rows 0 and 3.
  for (int row = 0; row < m_list.GetItemCount() && k < (int)m_result.rows.size(); ++row) {
    if (!m_list.GetCheck(row)) continue;
    const index_test_row& r = m_result.rows[(std::size_t)k++];
    // After a stop, only systems that were tested to the end are shown; the other rows stay as
    // they were.
    if (r.complete || !stopped) FillRow(row, r);
  }
  // Set for a stopped run too, so its finished rows can be exported.
  m_haveResult = true;
  if (stopped) {
    m_progress.SetPos(0);
    m_status.SetTextColor(RGB(132, 0, 0)).SetText("测试中断!");
  } else {
    m_progress.SetPos((int)(total / scale));
    m_done.SetWindowText(IndexCount(m_result.done));
    m_status.SetTextColor(RGB(0, 0, 255)).SetText("测试完毕!");
  }
  SetRunning(false);
}

// Writes the caption, which names the security, followed by the list's text, converted to GBK.
// Cancelling the file dialog writes nothing.
void CIndexTestDlg::OnExport() {
  if (m_running || !m_haveResult) return;
  CFileDialog dlg(FALSE, "txt", "探索最佳指标.txt", OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||",
                  this);
  if (dlg.DoModal() != IDOK || dlg.GetPathName().empty()) return;
  const std::string text = GetWindowText() + "\r\n" + SysTestListText(m_list);
  if (!WriteFileAtomic(dlg.GetPathName(), Utf8ToGbk(text)))
    AppMessageBox(GetSafeHwnd(), "文件写入失败!", MB_OK | MB_ICONWARNING);
  else
    m_status.SetTextColor(RGB(0, 0, 255)).SetText("测试结果已导出: " + dlg.GetPathName());
}

// During a run this only clears the flag that poll returns. The dialog must stay alive, because
// OnStart is still on the call stack beneath this message and will use its controls.
void CIndexTestDlg::OnCancel() {
  if (m_running || !m_idle) {
    m_running = false;   // the run stops at its next poll
    return;
  }
  // With a main window the dialog is modeless: its handle is posted there and the frame handles
  // the closing. Without one it ends as a modal dialog.
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kIndexTestClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

LRESULT CIndexTestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_PERIOD && code == CBN_SELCHANGE) return OnPeriodChange(), 0;
    if (code == BN_CLICKED) {
      switch (id) {
        case IDC_TOGGLE_ALL: OnToggleAll(); return 0;
        // Both radio buttons share one handler, since it reads the resulting check state rather
        // than which was clicked.
        case IDC_ALL_DATA:
        case IDC_DATE_RANGE: OnRangeChoice(); return 0;
        case IDC_EXPORT: OnExport(); return 0;
        default: break;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
