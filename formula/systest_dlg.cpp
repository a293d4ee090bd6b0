// The trading-system test dialog and the trade list of one security.
#include "formula/systest_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/globals.h"
#include "common/state/main_window.h"
#include "common/trading_time.h"
#include "controls/control_helpers_ui.h"
#include "controls/password_dlg.h"
#include "controls/select_stock_dlg.h"
#include "data/stock_table.h"
#include "formula/condition_scheme.h"
#include "formula/index_note_dlg.h"
#include "formula/perf_chart.h"
#include "net/batch_requester.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"
#include "platform/core/menu.h"

namespace {

constexpr UINT kModelessClosed = 167;   // the main frame's message from a closing modeless dialog

// A function-local static is built on first use, so a check can be installed before this file's
// own globals are set up. While it is empty, RunTest goes on without asking.
std::function<int(CWnd*, int)>& LocalDataCheck() {
  static std::function<int(CWnd*, int)> f;
  return f;
}

// The text is cut at 63 characters, as snprintf stays within the buffer.
std::string Fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
std::string FmtInt(const char* f, int v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The GBK name may fill its field without a terminator, hence the bounded length. With no stock
// table or no record the name is empty.
std::string StockName(int stock) {
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return "";
  return GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
}

struct column {
  const char* caption;
  int width;
};
// The columns of the return test: name, rise, the goals, the counts, win rate and drawdown.
const column kReturnColumns[] = {{"股票名称", 90},  {"同期涨幅", 80},   {"总收益(%)", 80},   {"盈利次数", 65},
                                 {"亏损次数", 65},  {"平均收益(%)", 80}, {"去顶收益(%)", 80}, {"盈利平均(%)", 80},
                                 {"亏损平均(%)", 80}, {"最大收益(%)", 80}, {"最大亏损(%)", 80}, {"交易次数", 65},
                                 {"盈亏系数(%)", 80}, {"胜率(%)", 65},    {"最大回撤(%)", 80}};
// FillResults writes the two search tables by fixed column number and ShowStockDetail reads the
// parameters back from column 4 here and column 3 of the signal table, so the order must change in
// all these places together.
const column kSearchColumns[] = {{"股票名称", 80}, {"总收益(%)", 80}, {"盈利次数", 65}, {"亏损次数", 65}, {"指标参数", 90}};
// The screening-formula test: the signal days and the eight statistics.
const column kSignalColumns[] = {{"股票名称", 90},          {"同期涨幅", 80},          {"交易次数", 65},
                                 {"总计最大涨幅(%)", 120},   {"平均最大涨幅(%)", 120},   {"总计最小亏损(%)", 120},
                                 {"平均最小亏损(%)", 120},   {"加权均价总盈亏(%)", 140}, {"加权均价平均盈亏(%)", 140},
                                 {"统计周期总盈亏(%)", 140}, {"统计周期平均盈亏(%)", 140}};
const column kSignalSearchColumns[] = {{"股票名称", 80}, {"目标收益(%)", 80}, {"交易次数", 65}, {"指标参数", 90}};
// This caption also marks the average row: deleting, the detail list and its button compare the
// first cell with it to tell that row from a security.
constexpr const char* kSummary = "综合平均";

// Values are cut to whole numbers: 5 and 12.7 give "5,12". ShowStockDetail parses this text back
// into parameter values, so its form matters beyond the display.
std::string ParamText(const float* v, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += FmtInt("%d,", (int)v[k]);
  if (!s.empty()) s.pop_back();
  return s;
}

}  // namespace

// ---- the trade list ----

CTradeDetailDlg::CTradeDetailDlg(CWnd* parent, std::string titleUtf8, std::vector<test_trade_record> records)
    : CDialog(IDD, parent), m_title(std::move(titleUtf8)), m_records(std::move(records)) {
  SetInitialSize(620, 360);
}

const char* CTradeDetailDlg::KindText(int kind) {
  switch (kind) {
    case 1: return "买入";
    case 0: return "卖出";
    case -1: return "持仓";
    case 3: return "满足条件";
    default: return "";
  }
}

BOOL CTradeDetailDlg::OnInitDialog() {
  SetWindowText(m_title);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | WS_BORDER, RECT{8, 8, 612, 310},
                this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const column cols[] = {{"日期", 90},    {"操作", 60},     {"价格", 70},        {"数量", 70},
                         {"盈亏金额", 90}, {"收益率(%)", 70}, {"最大收益(%)", 70}, {"最大亏损(%)", 70}};
  for (int c = 0; c < 8; ++c) m_list.InsertColumn(c, cols[c].caption, LVCFMT_CENTER, cols[c].width);
  for (const test_trade_record& r : m_records) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", (int)r.year, (int)r.month, (int)r.day);
    const int row = m_list.InsertItem(m_list.GetItemCount(), date);
    m_list.SetItemText(row, 1, KindText(r.kind));
    m_list.SetItemText(row, 2, Fmt("%.2f", r.price));
    m_list.SetItemText(row, 3, FmtInt("%d", r.volume));
    // Only a sale or a position still held has a profit and returns; for the other kinds these
    // four cells stay blank.
    if (r.kind == 0 || r.kind == -1) {
      m_list.SetItemText(row, 4, Fmt("%.2f", r.profit));
      m_list.SetItemText(row, 5, Fmt("%.2f", r.ret));
      m_list.SetItemText(row, 6, Fmt("%.2f", r.best));
      m_list.SetItemText(row, 7, Fmt("%.2f", r.worst));
    }
  }
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{532, 318, 612, 344}, this, IDOK);
  return CDialog::OnInitDialog();
}

// Reads the list control itself, so the text holds just the columns shown, in the present row
// order, under a heading line. Cells are parted by tabs and rows end in CR LF.
std::string SysTestListText(CListCtrl& list) {
  std::string out;
  const int cols = list.GetColumnCount();
  for (int c = 0; c < cols; ++c) out += (c ? "\t" : "") + list.GetColumnText(c);
  out += "\r\n";
  for (int r = 0; r < list.GetItemCount(); ++r) {
    for (int c = 0; c < cols; ++c) out += (c ? "\t" : "") + list.GetItemText(r, c);
    out += "\r\n";
  }
  return out;
}

// ---- the test dialog ----

void CSysTestDlg::SetLocalDataCheck(std::function<int(CWnd*, int)> check) { LocalDataCheck() = std::move(check); }

// Any mode other than 1 becomes 2, so the rest of the class has just two cases to handle.
CSysTestDlg::CSysTestDlg(CWnd* parent, int mode) : CDialog(IDD, parent), m_mode(mode == 1 ? 1 : 2) {
  SetInitialSize(700, 520);
  // The optional columns start off: mode 2 the eight of the menu, mode 1 the four totals.
  for (bool& on : m_columnOn) on = true;
  if (m_mode == 2)
    for (int c = 5; c <= 12; ++c) m_columnOn[c] = false;
  else
    for (int c : {3, 5, 7, 9}) m_columnOn[c] = false;
}

namespace {
// The table columns of the "更多收益测试^" menu by mode.
const int kSystemOptional[8] = {5, 6, 7, 8, 9, 10, 11, 12};
// The position in these arrays is the menu position, the value is the table column. Both need
// eight entries, because the menu, ToggleColumn and the command ranges in WindowProc count to 8.
const int kSignalOptional[8] = {3, 4, 5, 6, 7, 8, 9, 10};
}  // namespace

void CSysTestDlg::OnMoreColumns() {
  // The search tables have no optional columns, so the menu is offered for the return test only.
  if (m_running || m_search) return;
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (int k = 0; k < 8; ++k) {
    const int c = m_mode == 2 ? kSystemOptional[k] : kSignalOptional[k];
    const char* caption = m_mode == 2 ? kReturnColumns[c].caption : kSignalColumns[c].caption;
    menu.AppendMenu(MF_STRING | (m_columnOn[c] ? (UINT)MF_CHECKED : 0u),
                    (m_mode == 2 ? (UINT)ID_SYSTEM_COLUMN : (UINT)ID_SIGNAL_COLUMN) + (UINT)k, caption);
  }
  RECT r;
  m_more.GetWindowRect(&r);
  // The choice comes back to WindowProc as a WM_COMMAND whose id is the base of the mode plus k,
  // and goes from there to ToggleColumn.
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, r.left, r.bottom + 2, this);
}

void CSysTestDlg::ToggleColumn(int k) {
  if (m_running || k < 0 || k >= 8) return;
  const int c = m_mode == 2 ? kSystemOptional[k] : kSignalOptional[k];
  m_columnOn[c] = !m_columnOn[c];
  // RebuildColumns empties the rows and clears m_haveResult, so the flag is saved first. m_result
  // itself is untouched, which lets FillResults write the cells again without a new test.
  const bool had = m_haveResult;
  RebuildColumns();
  if (had) {
    m_haveResult = true;
    FillResults(false);
    // Called for its button states: the refill switched export and chart off, and this turns them
    // on again to match the restored result.
    SetRunning(false);
  }
}

// An id not listed gives the close button, so a mistyped id shows up as the wrong button and not
// as an error.
CButton& CSysTestDlg::Button(UINT id) {
  switch (id) {
    case IDC_NOTE: return m_note;
    case IDC_DETAIL: return m_detail;
    case IDC_EDIT_FORMULA: return m_editFormula;
    case IDC_EXPORT: return m_export;
    case IDC_CHART: return m_chartBtn;
    case IDC_SEARCH: return m_searchRadio;
    case IDC_RETURN: return m_returnRadio;
    case IDC_ADD: return m_add;
    case IDC_DELETE: return m_delete;
    case IDC_DELETE_ALL: return m_deleteAll;
    case IDC_FEES: return m_fees;
    case IDC_NO_FEES: return m_noFees;
    case IDOK: return m_startBtn;
    default: return m_close;
  }
}

// Creates the controls, then fills them in an order that matters: period before formula, formula
// list before its parameters, and the purpose before the columns, since each later step reads the
// earlier choice.
BOOL CSysTestDlg::OnInitDialog() {
  SetWindowText(m_mode == 1 ? "条件选股参数测试" : "交易系统参数测试");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_kind.Create(m_mode == 1 ? "条件选股" : "交易系统", child, RECT{8, 12, 70, 30}, this, IDC_KIND);
  m_formulas.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{72, 8, 330, 300}, this, IDC_FORMULA);
  m_note.Create("用法注释", tab, RECT{336, 8, 416, 30}, this, IDC_NOTE);
  m_more.Create("更多收益测试^", tab, RECT{422, 8, 530, 30}, this, IDC_MORE);
  m_editFormula.Create("修改公式", tab, RECT{536, 8, 616, 30}, this, IDC_EDIT_FORMULA);
  m_list.Create(tab | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER, RECT{8, 36, 692, 300}, this,
                IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_status.Create("", child, RECT{8, 304, 496, 322}, this, IDC_STATUS);
  m_chartBtn.Create("绩效图", tab, RECT{502, 302, 564, 324}, this, IDC_CHART);
  m_detail.Create("个股明细", tab, RECT{566, 302, 628, 324}, this, IDC_DETAIL);
  m_export.Create("导出结果", tab, RECT{630, 302, 692, 324}, this, IDC_EXPORT);
  m_periodLabel.Create("计算周期:", child, RECT{8, 334, 70, 352}, this);
  m_periods.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{72, 330, 160, 500}, this, IDC_PERIOD);
  m_countLabel.Create("股票总数:", child, RECT{170, 334, 232, 352}, this);
  m_count.Create("", child, RECT{234, 334, 290, 352}, this, IDC_COUNT);
  m_progress.Create(child, RECT{300, 334, 692, 350}, this, IDC_PROGRESS);
  m_purposeBox.Create("测试目的", child | BS_GROUPBOX, RECT{8, 358, 230, 412}, this, 9019);
  m_searchRadio.Create("最佳参数测试", tab | BS_AUTORADIOBUTTON, RECT{16, 374, 120, 392}, this, IDC_SEARCH);
  m_returnRadio.Create("参数收益测试", tab | BS_AUTORADIOBUTTON, RECT{124, 374, 226, 392}, this, IDC_RETURN);
  m_goalLabel.Create("测试目标:", child, RECT{240, 366, 300, 384}, this);
  m_goals.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{302, 362, 480, 560}, this, IDC_GOAL);
  for (int k = 0; k < 6; ++k) {
    const int x = 8 + k * 112;
    char label[16];
    std::snprintf(label, sizeof label, "参数%d", k + 1);
    m_paramLabel[k].Create(label, child, RECT{x, 422, x + 40, 440}, this);
    // The six edit fields have consecutive ids from IDC_PARAM1; field k starts at x = 8 + 112k, so
    // the last one starts at 568.
    m_params[k].Create(tab | WS_BORDER | ES_AUTOHSCROLL, RECT{x + 42, 418, x + 106, 440}, this, IDC_PARAM1 + (UINT)k);
  }
  m_add.Create("加入股票", tab, RECT{490, 362, 560, 386}, this, IDC_ADD);
  m_delete.Create("删除股票", tab, RECT{562, 362, 632, 386}, this, IDC_DELETE);
  m_deleteAll.Create("删除全部", tab, RECT{634, 362, 692, 386}, this, IDC_DELETE_ALL);
  // WS_GROUP starts a second radio group, so choosing a fee option does not clear the test
  // purpose.
  m_fees.Create("扣除手续费", tab | BS_AUTORADIOBUTTON | WS_GROUP, RECT{490, 390, 590, 408}, this, IDC_FEES);
  m_noFees.Create("不扣除手续费", tab | BS_AUTORADIOBUTTON, RECT{592, 390, 692, 408}, this, IDC_NO_FEES);
  m_dateLabel.Create("测试时段:", child, RECT{8, 456, 70, 474}, this);
  m_startDate.Create(tab | DTS_SHORTDATEFORMAT, RECT{72, 452, 180, 476}, this, IDC_START);
  m_endDate.Create(tab | DTS_SHORTDATEFORMAT, RECT{186, 452, 294, 476}, this, IDC_END);
  m_statLabel.Create("统计周期:", child, RECT{310, 456, 372, 474}, this, 9011);
  m_statPeriod.Create(tab | WS_BORDER | ES_AUTOHSCROLL, RECT{374, 452, 430, 476}, this, IDC_STAT_PERIOD);
  m_statPeriod.SetWindowText("20");
  // The statistics period belongs to the screening test and the performance chart to the
  // trading-system test, so each mode hides the control of the other.
  if (m_mode != 1) {
    m_statLabel.ShowWindow(SW_HIDE);
    m_statPeriod.ShowWindow(SW_HIDE);
  } else {
    m_chartBtn.ShowWindow(SW_HIDE);
  }
  m_startBtn.Create("开始测试", tab | BS_DEFPUSHBUTTON, RECT{530, 484, 608, 512}, this, IDOK);
  m_close.Create("关闭", tab, RECT{614, 484, 692, 512}, this, IDCANCEL);

  m_detail.EnableWindow(FALSE);
  m_export.EnableWindow(FALSE);
  m_chartBtn.EnableWindow(FALSE);
  SetDateRangeToday(&m_startDate);
  SetDateRangeToday(&m_endDate);
  m_status.SetTextColor(RGB(240, 0, 0)).SetText("测试前,请确保下载的日线数据完整.");
  m_goals.SetItemHeight(0, 16);
  for (int i = 0; i < 12; ++i) m_periods.AddString(XgPeriodName(i));
  // Set before OnFormulaChanged below, which uses this index to pick the parameter values to show.
  m_periods.SetCurSel(5);
  m_fees.SetCheck(BST_CHECKED);
  // Without an engine the count is 0 and the formula list stays empty, while the dialog still
  // opens.
  const int nf = g_CalcInterface ? (int)g_CalcInterface->GetIndexNum(Group()) : 0;
  for (int k = 0; k < nf; ++k) {
    const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(Group(), (long)k);
    if (!info || (info->state & ZELTAR_STATE_DELETED)) continue;
    const std::string line = GbkToUtf8(std::string(info->name, strnlen(info->name, sizeof info->name))) + "  - " +
                             GbkToUtf8(std::string(info->desc, strnlen(info->desc, sizeof info->desc)));
    const int at = m_formulas.AddString(line);
    // Deleted formulas are left out, so the row in the box can differ from the formula number. If
    // number 1 is deleted, row 1 holds number 2; the item data keeps the real one.
    m_formulas.SetItemData(at, (std::uintptr_t)k);
  }
  for (int g = 0; g < kSysTestGoals; ++g) m_goals.AddString(m_mode == 1 ? SysTestSignalGoalName(g) : SysTestGoalName(g));
  m_goals.SetCurSel(m_mode == 1 ? 1 : 0);
  if (m_formulas.GetCount() > 0) m_formulas.SetCurSel(0);
  OnFormulaChanged();
  m_returnRadio.SetCheck(BST_CHECKED);
  m_search = false;
  m_goals.EnableWindow(FALSE);
  const std::time_t now = std::time(nullptr);
  m_endDate.SetTime(now);
  // 31536000 seconds are 365 days, so the default range is the past year.
  m_startDate.SetTime(now - 31536000);
  RebuildColumns();
  return CDialog::OnInitDialog();
}

// Returns -1 when nothing is selected; otherwise the engine number from the item data, not the
// row.
long CSysTestDlg::FormulaNumber() const {
  const int sel = m_formulas.GetCurSel();
  return sel < 0 ? -1 : (long)m_formulas.GetItemData(sel);
}

// Runs on a change of formula or period and after editing. It hides all fields and shows those the
// formula has, filled with its stored values, so values typed before are replaced.
void CSysTestDlg::OnFormulaChanged() {
  for (CEdit& e : m_params) e.ShowWindow(SW_HIDE);
  for (CStatic& s : m_paramLabel) s.ShowWindow(SW_HIDE);
  const tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(Group(), FormulaNumber()) : nullptr;
  m_note.EnableWindow(info && info->note ? TRUE : FALSE);
  if (!info) return;
  // No selection gives -1, which would index before the start of the value array.
  const int period = std::max(m_periods.GetCurSel(), 0);
  // The dialog has six fields, so parameters beyond the sixth are not shown.
  for (int k = 0; k < std::min<int>(info->paramCount, 6); ++k) {
    m_params[k].SetWindowText(Fmt("%.2f", info->params[k].value[period]));
    m_params[k].ShowWindow(SW_SHOW);
    m_paramLabel[k].SetWindowText(GbkToUtf8(std::string(info->params[k].name, strnlen(info->params[k].name, 16))));
    m_paramLabel[k].ShowWindow(SW_SHOW);
  }
}

// Builds the columns for the mode and purpose and records in m_shownColumns which table column
// each list column stands for. In mode 2 at the start table columns 5 to 12 are off, so list
// column 5 is table column 13. Results are dropped, because the rows are refilled at the end.
void CSysTestDlg::RebuildColumns() {
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  m_shownColumns.clear();
  const column* cols = nullptr;
  int n = 0;
  bool optional = false;
  if (m_mode == 1) {
    cols = m_search ? kSignalSearchColumns : kSignalColumns;
    // These counts must equal the lengths of the arrays chosen above, as nothing else bounds the
    // loop.
    n = m_search ? 4 : 11;
    optional = !m_search;
  } else {
    cols = m_search ? kSearchColumns : kReturnColumns;
    n = m_search ? 5 : 15;
    optional = !m_search;
  }
  for (int c = 0; c < n; ++c) {
    if (optional && !m_columnOn[c]) continue;   // a column switched off is neither shown nor filled
    m_list.InsertColumn((int)m_shownColumns.size(), cols[c].caption, LVCFMT_CENTER, cols[c].width);
    m_shownColumns.push_back(c);
  }
  m_more.EnableWindow(!m_search && !m_running);
  RefillRows();
}

void CSysTestDlg::RefillRows() {
  m_list.DeleteAllItems();
  // The new rows hold names only, so there is nothing left to export or chart until FillResults
  // has run again.
  m_haveResult = false;
  for (std::size_t i = 0; i < m_stocks.size(); ++i) {
    const int row = m_list.InsertItem((int)i, StockName(m_stocks[i]));
    // The stock number sits in the upper 16 bits and the lower 16 are left for the row index that
    // SortByColumn writes: stock 12 gives 0xC0000.
    m_list.SetItemData(row, (std::uintptr_t)m_stocks[i] << 16);
  }
  if (!m_stocks.empty()) {
    // Keeps the selection near a deleted row: removing row 4 of five leaves m_selectRow at 4,
    // which is clamped to 3, the new last row.
    const int sel = std::clamp(m_selectRow, 0, (int)m_stocks.size() - 1);
    m_list.SetItemState(sel, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  m_count.SetWindowText(m_stocks.empty() ? std::string() : FmtInt("%d", (int)m_stocks.size()));
  UpdateDetailButton();
  m_export.EnableWindow(FALSE);
  m_chartBtn.EnableWindow(FALSE);
}

void CSysTestDlg::OnAddStocks() {
  if (m_running) return;
  CSelectStockDlg dlg(this);
  dlg.multiple = 1;
  if (dlg.DoModal() != IDOK) return;
  AddStocks(dlg.m_stocks);
}

void CSysTestDlg::AddStocks(const std::vector<int>& stocks) {
  for (int s : stocks) {
    if ((int)m_stocks.size() >= kMaxStocks) {
      AppMessageBox(GetSafeHwnd(), "测试股票最多6000只!", MB_OK | MB_ICONINFORMATION);
      break;
    }
    // Numbers outside 0 to 32767 do not fit the 16-bit list, and duplicates are skipped so that a
    // security counts once in the averages.
    if (s < 0 || s > 32767 || std::find(m_stocks.begin(), m_stocks.end(), (std::int16_t)s) != m_stocks.end()) continue;
    m_stocks.push_back((std::int16_t)s);
  }
  RefillRows();
}

void CSysTestDlg::OnDeleteStocks() {
  if (m_running) return;
  const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (sel < 0) return;
  // After a sort the row no longer matches the position in m_stocks, so the security is taken from
  // the item data and removed by number.
  const int stock = (int)(m_list.GetItemData(sel) >> 16);
  if (m_list.GetItemText(sel, 0) == kSummary) return;
  m_stocks.erase(std::remove(m_stocks.begin(), m_stocks.end(), (std::int16_t)stock), m_stocks.end());
  m_selectRow = sel;
  RefillRows();
}

void CSysTestDlg::OnDeleteAll() {
  if (m_running) return;
  m_stocks.clear();
  RefillRows();
}

void CSysTestDlg::SetPurpose(bool search) {
  // Choosing the purpose already set does nothing, which keeps the results on screen; a real
  // change rebuilds the columns and clears them.
  if (m_running || search == m_search) return;
  m_search = search;
  m_searchRadio.SetCheck(search ? BST_CHECKED : BST_UNCHECKED);
  m_returnRadio.SetCheck(search ? BST_UNCHECKED : BST_CHECKED);
  m_goals.EnableWindow(search);
  // A search finds the parameter values itself, so the fields are locked meanwhile.
  for (CEdit& e : m_params) e.EnableWindow(!search);
  RebuildColumns();
}

// Sets the state of the controls from m_running, m_haveResult, m_search and the mode, so those
// must be up to date before the call. The close button stays enabled, because it stops the test
// while one runs.
void CSysTestDlg::SetRunning(bool running) {
  m_running = running;
  // Differs from m_running after a stop request: OnCancel clears m_running at once, but m_idle
  // stays false until the run has ended and this is called again.
  m_idle = !running;
  const BOOL on = running ? FALSE : TRUE;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_formulas, &m_periods, &m_add, &m_delete, &m_deleteAll, &m_startBtn,
                                              &m_searchRadio, &m_returnRadio, &m_fees, &m_noFees})
    w->EnableWindow(on);
  m_goals.EnableWindow(on && m_search);
  UpdateDetailButton();
  m_editFormula.EnableWindow(on);
  m_export.EnableWindow(on && m_haveResult);
  m_chartBtn.EnableWindow(on && m_haveResult && !m_search && m_mode == 2);
  m_more.EnableWindow(on && !m_search);
  m_close.SetWindowText(running ? "中止测试" : "关闭");
  // The start button has just been disabled, so the focus moves to the button that stops the test.
  if (running) m_close.SetFocus();
}

// Replaces the default handling of OK, so the start button runs a test and the dialog stays open.
void CSysTestDlg::OnOK() { RunTest(); }

// Reads all settings from the controls at the moment of the call; RunTest and ShowStockDetail both
// use it. Boxes without a selection count as entry 0, and text that is not a number as 0.
systest_settings CSysTestDlg::CurrentSettings() {
  systest_settings st;
  st.mode = m_mode;
  st.statPeriod = std::atoi(m_statPeriod.GetWindowText().c_str());
  st.formula = FormulaNumber();
  st.periodIndex = std::max(m_periods.GetCurSel(), 0);
  st.fromDate = (int)m_startDate.GetDate();
  st.toDate = (int)m_endDate.GetDate();
  st.fees = m_fees.GetCheck() == BST_CHECKED;
  st.search = m_search;
  st.goal = std::max(m_goals.GetCurSel(), 0);
  for (int k = 0; k < 6; ++k) st.params[k] = (float)std::atof(m_params[k].GetWindowText().c_str());
  return st;
}

// Checks the settings, clears the rows, runs the test while messages are still handled, then shows
// the result. The checks that can refuse come before RefillRows, so a refused start keeps the
// earlier results on screen.
void CSysTestDlg::RunTest() {
  if (m_running || !g_CalcInterface) return;
  // Another long computation holds the engine (a screening, another test).
  if (g_CalcBusy > 0) {
    AppMessageBox(GetSafeHwnd(), "正在进行其它计算,请稍后再测试!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  systest_settings st = CurrentSettings();
  std::string message;
  if (CheckSystemTest(*g_CalcInterface, st, (int)m_stocks.size(), nullptr, &message) != SYSTEST_DONE) {
    AppMessageBox(GetSafeHwnd(), message.c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The second argument is 1 for the first five entries of the period box and 0 for the others; an
  // answer of 0 gives up the test.
  if (LocalDataCheck() && !LocalDataCheck()(this, st.periodIndex < 5 ? 1 : 0)) return;
  // Puts the rows back in the order of m_stocks after any sort. FillResults writes result i to row
  // i, so without this the figures would land beside the wrong names.
  RefillRows();
  m_progress.SetRange32(0, (int)m_stocks.size());
  m_progress.SetPos(0);
  m_status.SetTextColor(RGB(255, 0, 0)).SetText("正在进行测试...");
  SetRunning(true);
  RefreshAllQuotesIfStale(600);
  CCalcBusyGuard busy;   // the main window stays open and the formula manager waits meanwhile
  screen_run_options options;
  // Handling messages here lets a click on the stop button reach OnCancel, which clears m_running;
  // the value returned then tells the run to end. The settings were copied before, so the run does
  // not read the controls.
  options.poll = [&](int done, int) {
    m_progress.SetPos(done);
    if (m_onPoll) m_onPoll(done);
    PumpMessages();
    return m_running;
  };
  const int status = RunSystemTest(*g_CalcInterface, st, m_stocks.data(), (int)m_stocks.size(), &m_result, options,
                                   &message);
  // A stop clicked after the last poll leaves another status, so m_running is checked as well.
  const bool stopped = status == SYSTEST_STOPPED || !m_running;
  // Released before the message box below, which would otherwise keep the engine marked busy for
  // as long as it stays open.
  busy.Release();
  if (status == SYSTEST_REFUSED) {
    SetRunning(false);
    m_status.SetText("");
    AppMessageBox(GetSafeHwnd(), message.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // Also set after a stop, so the part already computed is shown and can be exported.
  m_haveResult = true;
  FillResults(stopped);
  SetRunning(false);
}

// Writes m_result into the rows and adds the average row. RunTest calls it after a test and
// ToggleColumn after a change of columns; both have refilled the rows just before, so row i
// belongs to result i and no old average row is left.
void CSysTestDlg::FillResults(bool stopped) {
  const int n = (int)m_stocks.size();
  // The list column of a table column; -1 when it is switched off.
  auto at = [&](int tableColumn) {
    for (std::size_t k = 0; k < m_shownColumns.size(); ++k)
      if (m_shownColumns[k] == tableColumn) return (int)k;
    return -1;
  };
  auto put = [&](int row, int tableColumn, const std::string& text) {
    // A column switched off is skipped here, while its sum is still kept, so the sums do not
    // depend on what is shown.
    if (const int c = at(tableColumn); c >= 0) m_list.SetItemText(row, c, text);
  };
  std::vector<double> sums(15, 0.0);
  // Bounded by both counts, since there may be fewer results than rows.
  for (int i = 0; i < (int)m_result.rows.size() && i < m_list.GetItemCount(); ++i) {
    const systest_security_result& r = m_result.rows[(std::size_t)i];
    // A security without bars keeps blank cells.
    if (!r.hasBars) continue;
    if (m_mode == 1) {
      const systest_signal_stats& g = r.signalStats;
      if (g.days < 1) {
        m_list.SetItemText(i, 1, "--- ");
        continue;
      }
      if (m_search) {
        // The search tables show all their columns, so the table column can be used directly
        // without put.
        m_list.SetItemText(i, 1, Fmt("%3.1f", r.bestValue * 100));
        m_list.SetItemText(i, 2, FmtInt("%d", g.days));
        m_list.SetItemText(i, 3, ParamText(r.bestParams, m_result.paramCount));
        continue;
      }
      put(i, 1, Fmt("%5.1f", r.rise * 100));
      put(i, 2, FmtInt("  %d", g.days));
      sums[1] += r.rise * 100;
      sums[2] += g.days;
      // Statistic k belongs to table column 3 + k; the results are fractions, so 0.125 is shown as
      // 12.5.
      for (int k = 0; k < kSysTestSignalStats; ++k) {
        put(i, 3 + k, Fmt("%5.1f", g.stats[k] * 100));
        sums[(std::size_t)(3 + k)] += g.stats[k] * 100;
      }
      continue;
    }
    if (r.eval.trades < 1) {
      m_list.SetItemText(i, 1, "--- ");
      continue;
    }
    const systest_eval& e = r.eval;
    if (m_search) {
      m_list.SetItemText(i, 1, Fmt("%3.1f", e.goals[0] * 100));
      m_list.SetItemText(i, 2, FmtInt("%d", e.wins));
      m_list.SetItemText(i, 3, FmtInt("%d", e.losses));
      m_list.SetItemText(i, 4, ParamText(r.bestParams, m_result.paramCount));
      continue;
    }
    // The position in this array is the table column, so it must follow the order of
    // kReturnColumns. The goals are not in one run: the trade count stands at 11 between goals[6]
    // and goals[7]. Entry 0 is the name and is not used.
    const double cells[15] = {0,           r.rise * 100,      e.goals[0] * 100, (double)e.wins, (double)e.losses,
                              e.goals[1] * 100, e.goals[2] * 100, e.goals[3] * 100, e.goals[4] * 100, e.goals[5] * 100,
                              e.goals[6] * 100, (double)e.trades, e.goals[7] * 100, e.winRate * 100, e.drawdown * 100};
    for (int c = 1; c < 15; ++c) {
      // Wins, losses and trades are whole numbers; the other columns are percentages with one
      // decimal.
      const bool count = c == 3 || c == 4 || c == 11;
      put(i, c, count ? FmtInt("  %d", (int)cells[c]) : Fmt("%5.1f", cells[c]));
      sums[(std::size_t)c] += cells[c];
    }
  }
  if (!m_search && n > 1) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), kSummary);
    // The upper half is 0xFFFF, which is outside the stock numbers AddStocks accepts, so this row
    // cannot be taken for a security.
    m_list.SetItemData(row, 0xFFFF0000u);
    // Divides by all securities in the list, those without trades included: 10 and 20 in a list of
    // four give 7.50. Columns the mode does not have are dropped by put.
    for (int c = 1; c < 15; ++c) put(row, c, Fmt("%.2f", sums[(std::size_t)c] / n));
  }
  // A stopped test keeps its partial rows but names no best parameters.
  if (stopped) {
    m_progress.SetPos(0);
    m_status.SetTextColor(RGB(132, 0, 0)).SetText("测试中断!");
    return;
  }
  m_progress.SetPos(n);
  // A negative best means the search found no winner, and the plain finished text is shown.
  if (m_search && m_result.best >= 0) {
    std::string joined;
    for (int k = 0; k < m_result.paramCount; ++k) joined += (k ? " ," : "") + FmtInt("%d", (int)m_result.bestParams[k]);
    m_status.SetTextColor(RGB(0, 0, 255)).SetText("测试完毕:最优参数为 " + joined);
  } else {
    m_status.SetText("测试完毕");
  }
}

void CSysTestDlg::UpdateDetailButton() {
  const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
  m_detail.EnableWindow(!m_running && sel >= 0 && m_list.GetItemText(sel, 0) != kSummary);
}

void CSysTestDlg::ShowStockDetail() {
  if (m_running || !g_CalcInterface) return;
  const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
  // The average row has no trades of its own, so there is nothing to list for it.
  if (sel < 0 || m_list.GetItemText(sel, 0) == kSummary) return;
  // The rows may have been sorted: the row's item data names its security.
  const int stock = (int)(m_list.GetItemData(sel) >> 16);
  const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(Group(), FormulaNumber());
  if (!info) return;
  // The figures as the dialog stands now: the parameter fields of the return
  // test, or the row's parameter values of the search, with the days, period
  // and fees chosen now.
  systest_settings st = CurrentSettings();
  float values[6] = {};
  int count = 0;
  if (m_search) {
    // Takes the parameters from the row's own text, column 3 in mode 1 and column 4 in mode 2; a
    // cell that does not parse ends the call without a list.
    if (!ParseSysTestParams(m_list.GetItemText(sel, m_mode == 1 ? 3 : 4), values, &count)) return;
  } else {
    count = 6;
    for (int k = 0; k < 6; ++k) values[k] = (float)std::atoi(m_params[k].GetWindowText().c_str());
  }
  std::vector<test_trade_record> records;
  ComputeSysTestDetail(*g_CalcInterface, st, stock, values, count, &records);
  const std::string formula = GbkToUtf8(std::string(info->name, strnlen(info->name, sizeof info->name)));
  // One trade list at a time, beside the dialog (the next detail replaces it).
  m_tradeDlg.reset();
  m_tradeDlg = std::make_unique<CTradeDetailDlg>(this, formula + ": " + StockName(stock), std::move(records));
  // If the window cannot be created, the object is dropped at once, so m_tradeDlg holds a list
  // only when its window was made.
  if (!m_tradeDlg->CreateModeless(this)) m_tradeDlg.reset();
}

void CSysTestDlg::OnEditFormula() {
  if (m_running || !g_CalcInterface) return;
  const long number = FormulaNumber();
  const tag_INDEXINFO* info = number >= 0 ? g_CalcInterface->GetIndexInfo(Group(), number) : nullptr;
  if (!info) return;
  // A formula with a password opens in the editor only after the password dialog has ended with
  // OK.
  if (info->password[0]) {
    CPasswordDlg dlg(this);
    dlg.m_label = GbkToUtf8(std::string(info->name, strnlen(info->name, sizeof info->name)));
    dlg.SetStoredBlock(info->password);
    if (dlg.DoModal() != IDOK) return;
  }
  g_CalcInterface->PopupDlg(Group(), number, PeriodFromCommandIndex(std::max(m_periods.GetCurSel(), 0)));
  OnFormulaChanged();   // the parameters may have changed
}

void CSysTestDlg::OnExport() {
  if (m_running || !m_haveResult) return;
  CFileDialog dlg(FALSE, "txt", "交易系统测试.txt", OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||",
                  this);
  if (dlg.DoModal() != IDOK || dlg.GetPathName().empty()) return;
  // Converted to GBK for the file. The text comes from the list, so columns switched off are
  // missing and the rows keep their sorted order.
  if (!WriteFileAtomic(dlg.GetPathName(), Utf8ToGbk(SysTestListText(m_list))))
    AppMessageBox(GetSafeHwnd(), "文件写入失败!", MB_OK | MB_ICONWARNING);
  else
    m_status.SetTextColor(RGB(0, 0, 255)).SetText("测试结果已导出: " + dlg.GetPathName());
}

void CSysTestDlg::OnPerformanceChart() {
  // Only the return test of the trading system has a chart; this matches the state SetRunning
  // gives the button.
  if (m_running || !m_haveResult || m_search || m_mode == 1) return;
  std::map<int, test_trade_record> dates;
  std::vector<test_trade_record> all;
  CollectSysTestChart(m_result, &dates, &all);
  if (dates.empty() || all.empty()) {
    AppMessageBox(GetSafeHwnd(), "没有交易,无法显示绩效图!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Both containers are moved into the chart dialog and must not be used here afterwards.
  CPerfChartDlg chart(this, std::move(dates), std::move(all));
  chart.DoModal();
}

namespace {
// The values of the clicked column by row index (the low 16 bits of the item data).
int CompareRowsDescending(LPARAM a, LPARAM b, LPARAM values) {
  // a and b are the item data of two rows; their lower 16 bits index the values that SortByColumn
  // collected. The larger value gives -1 and so comes first.
  const auto& v = *reinterpret_cast<const std::vector<double>*>(values);
  const double x = v[(std::size_t)(a & 0xFFFF)], y = v[(std::size_t)(b & 0xFFFF)];
  return x > y ? -1 : x < y ? 1 : 0;
}
}  // namespace

void CSysTestDlg::SortByColumn(int column) {
  // Column 0 holds names, which have no number to sort by.
  if (m_running || column <= 0 || column >= m_list.GetColumnCount()) return;
  // The row index has 16 bits in the item data, so at most 65535 rows are numbered.
  const int n = std::min(m_list.GetItemCount(), 0xFFFF);
  std::vector<double> values((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    // Renumbers each time, because an earlier sort has moved the rows; the upper half with the
    // stock number is kept. Stock 12 in row 3 becomes 0xC0003.
    m_list.SetItemData(i, (m_list.GetItemData(i) & ~(std::uintptr_t)0xFFFF) | (std::uintptr_t)i);
    values[(std::size_t)i] = std::atof(m_list.GetItemText(i, column).c_str());   // "--- " counts as 0
  }
  // The address of a local is enough, as the comparisons are finished when SortItems returns.
  m_list.SortItems(&CompareRowsDescending, reinterpret_cast<LPARAM>(&values));
}

void CSysTestDlg::OnCancel() {
  // While a test runs, closing only asks it to stop. The window must stay until RunTest has
  // returned, since that function still uses the controls and members; a second click then closes
  // it.
  if (m_running || !m_idle) {
    m_running = false;   // the run stops at its next poll
    return;
  }
  // The main window gets the handle of this dialog and does the closing; only without a main
  // window does the dialog end itself.
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

LRESULT CSysTestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_FORMULA && code == CBN_SELCHANGE) return OnFormulaChanged(), 0;
    // Parameter values are stored per period, so a new period loads them again just like a new
    // formula.
    if (id == IDC_PERIOD && code == CBN_SELCHANGE) return OnFormulaChanged(), 0;
    // The column commands count only in their own mode, because the same k means another table
    // column in the other one.
    if (m_mode == 2 && id >= ID_SYSTEM_COLUMN && id < ID_SYSTEM_COLUMN + 8) return ToggleColumn((int)(id - ID_SYSTEM_COLUMN)), 0;
    if (m_mode == 1 && id >= ID_SIGNAL_COLUMN && id < ID_SIGNAL_COLUMN + 8) return ToggleColumn((int)(id - ID_SIGNAL_COLUMN)), 0;
    // BN_CLICKED is 0, the code that menu commands carry too, so ids not listed below must go on
    // to the base class.
    if (code == BN_CLICKED) {
      switch (id) {
        case IDC_ADD: OnAddStocks(); return 0;
        case IDC_DELETE: OnDeleteStocks(); return 0;
        case IDC_DELETE_ALL: OnDeleteAll(); return 0;
        case IDC_SEARCH: SetPurpose(true); return 0;
        case IDC_RETURN: SetPurpose(false); return 0;
        case IDC_DETAIL: ShowStockDetail(); return 0;
        case IDC_EXPORT: OnExport(); return 0;
        case IDC_CHART: OnPerformanceChart(); return 0;
        case IDC_MORE: OnMoreColumns(); return 0;
        case IDC_EDIT_FORMULA: OnEditFormula(); return 0;
        case IDC_NOTE: {
          if (!g_CalcInterface || FormulaNumber() < 0) return 0;
          CIndexNoteDlg note(this);
          note.SetIndexByNumber(Group(), (int)FormulaNumber(), 0);
          note.DoModal();
          return 0;
        }
        default: break;
      }
    }
  }
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_LIST && h->code == NM_DBLCLK) return ShowStockDetail(), 0;
    // The Delete key does the same as the delete button, including its checks for a running test
    // and the average row.
    if (h->idFrom == IDC_LIST && h->code == LVN_KEYDOWN &&
        reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE)
      return OnDeleteStocks(), 0;
    if (h->idFrom == IDC_LIST && h->code == LVN_COLUMNCLICK)
      return SortByColumn(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem), 0;
    // Also sent when rows are filled or the selection changes by code, so the detail button
    // follows the selection however it came about.
    if (h->idFrom == IDC_LIST && h->code == LVN_ITEMCHANGED) {
      const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
      (void)sel;
      UpdateDetailButton();
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
