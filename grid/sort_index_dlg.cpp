// The sort-indicator chooser of the history report.
#include "grid/sort_index_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "common/trading_time.h"
#include "grid/history_report.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/core/gbk.h"

namespace {

// Lets the user pick a formula and its parameters as one of the history report's sort indicators.
// OnInitDialog lists the engine's formulas, and SelectRow brings the output lines, the parameter
// panel and the OK button in line with the chosen row. OnOK copies the panel's numbers into the
// engine and into the indicator numbered g_SortIndicatorEdit. Once the formulas are listed the
// period controls are hidden and the day period applies throughout.
const char* const kPeriodNames[12] = {"1分钟", "5分钟",  "15分钟", "30分钟", "60分钟", "日线",
                                      "周线",  "月线",   "多分钟", "多日线", "季线",   "年线"};

// Engine texts are GBK in fixed-size fields that may lack a terminator, so the length is bounded
// by the field size.
std::string Field(const char* p, std::size_t n) { return GbkToUtf8(std::string(p, strnlen(p, n))); }

}  // namespace

CSortIndexDlg::CSortIndexDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("选择排序指标");
  SetInitialSize(520, 400);
}

CSortIndexDlg::~CSortIndexDlg() = default;

BOOL CSortIndexDlg::OnInitDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_formulas.Create(tab | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER, RECT{8, 8, 252, 250}, this,
                    IDC_FORMULAS);
  m_formulas.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_formulas.InsertColumn(0, "指标名称", LVCFMT_LEFT, 100);
  m_formulas.InsertColumn(1, "中文名称", LVCFMT_LEFT, 130);
  m_linesLabel.Create("输出线", child, RECT{8, 256, 80, 274}, this);
  m_lines.Create(tab | WS_BORDER | WS_VSCROLL, RECT{8, 276, 252, 350}, this, IDC_LINES);
  m_frame.Create("", child, RECT{260, 8, 512, 250}, this, IDC_FRAME);
  m_periodLabel.Create("计算周期", child, RECT{260, 262, 330, 280}, this);
  m_periods.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{334, 258, 440, 460}, this, IDC_PERIOD);
  m_progressLabel.Create("", child, RECT{260, 290, 330, 308}, this, IDC_PROGRESS_LABEL);
  m_progress.Create(child, RECT{334, 290, 512, 306}, this, IDC_PROGRESS);
  m_ok.Create("确定", tab | BS_DEFPUSHBUTTON, RECT{340, 360, 420, 388}, this, IDOK);
  m_cancel.Create("取消", tab, RECT{432, 360, 512, 388}, this, IDCANCEL);
  for (const char* p : kPeriodNames) m_periods.AddString(p);
  // Entry 5 is the daily line in kPeriodNames.
  m_periods.SetCurSel(5);
  // The parameter panel over the frame, two pixels inside it.
  m_panel = std::make_unique<CDescFormDlg>();
  m_panel->CreatePanel(this, RECT{262, 10, 510, 248}, 0x5801);
  m_panel->SetContext(262, 10, 510, 248, this);
  m_panel->HideParamControls();
  const int count = g_CalcInterface ? (int)g_CalcInterface->GetIndexNum(0) : 0;
  // Without formulas the list stays empty and the period controls stay visible; the steps below
  // need at least one formula.
  if (count <= 0 || !g_CalcInterface->GetIndexInfo(0, 0)) return CDialog::OnInitDialog();
  m_panel->SetIndex(0, 0, ZeltarPeriodSlot(PeriodCode()), 0, 0, nullptr);
  for (int i = 0; i < count; ++i) {
    const tag_INDEXINFO* ii = g_CalcInterface->GetIndexInfo(0, i);
    const int row = m_formulas.InsertItem(i, ii ? Field(ii->name, sizeof ii->name) : std::string());
    if (ii) m_formulas.SetItemText(row, 1, Field(ii->desc, sizeof ii->desc));
    // Added even when the formula has no info, so that list rows and this table stay in step.
    m_rowFormula.push_back(i);
  }
  // The sort indicators compute on day bars: no period choice, no progress;
  // the formula list takes their room.
  for (CWnd* w : std::initializer_list<CWnd*>{&m_progress, &m_lines, &m_linesLabel, &m_progressLabel, &m_periodLabel,
                                              &m_periods})
    w->ShowWindow(SW_HIDE);
  // Must be set before SelectRow below, which passes PeriodCode to the panel.
  m_periodHidden = true;
  // The height of 344 brings the list down to y = 352, over the place of the hidden line list.
  m_formulas.MoveWindow(8, 8, 244, 242 + 102);
  // The indicator being edited starts selected (a new one on the first row).
  int first = 0;
  if (g_SortIndicatorEdit >= 0 && g_SortIndicatorEdit < g_SortIndicatorCount && g_SortIndicatorEdit < 4)
    first = std::clamp(g_SortIndicators[g_SortIndicatorEdit].formula, 0, count - 1);
  m_formulas.SetItemState(first, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SelectRow(first);
  return CDialog::OnInitDialog();
}

int CSortIndexDlg::PeriodCode() const {
  // Hidden, the period is the day.
  if (m_periodHidden) return 4;
  // With nothing selected GetCurSel gives -1; the first entry is used instead.
  return PeriodFromCommandIndex(std::max(m_periods.GetCurSel(), 0));
}

// A row outside the table or a formula without info disables OK and leaves the panel as it was.
void CSortIndexDlg::SelectRow(int row) {
  m_row = row;
  const int number = row >= 0 && row < (int)m_rowFormula.size() ? m_rowFormula[(std::size_t)row] : -1;
  const tag_INDEXINFO* ii = g_CalcInterface && number >= 0 ? g_CalcInterface->GetIndexInfo(0, number) : nullptr;
  m_ok.EnableWindow(ii ? TRUE : FALSE);
  m_lines.ResetContent();
  if (!ii) return;
  const int lines = std::min<int>(ii->lineCount, 50);
  for (int k = 0; k < lines; ++k) m_lines.AddString(Field(ii->lines[k].name, sizeof ii->lines[k].name));
  if (lines > 0) m_lines.SetCurSel(0);
  if (m_panel) m_panel->SetIndex(0, number, ZeltarPeriodSlot(PeriodCode()), 0, 0, nullptr);
}

void CSortIndexDlg::OnOK() {
  // This return and the ones below leave the dialog open with nothing stored.
  if (!g_CalcInterface) return;
  const int row = m_row >= 0 ? m_row : 0;
  const int number = row < (int)m_rowFormula.size() ? m_rowFormula[(std::size_t)row] : -1;
  tag_INDEXINFO* ii = number >= 0 ? g_CalcInterface->GetIndexInfo(0, number) : nullptr;
  if (!ii) return;
  const int period = PeriodCode();
  // Limits the loop to the size of values, whatever number of parameters the formula declares.
  const int count = std::min<int>(ii->paramCount, kParamFields);
  float values[kParamFields] = {};
  for (int i = 0; i < count; ++i) {
    // Parameters are read as whole numbers: "12.7" gives 12, and a text without a leading number
    // gives 0.
    const int v = m_panel ? std::atoi(m_panel->Edit(i).GetWindowText().c_str()) : 0;
    values[i] = (float)v;
    // The engine computes with the values of the slot the report reads.
    ii->params[i].value[ZeltarPeriodSlot(period)] = (float)v;
  }
  if (!StoreSortIndicator(g_SortIndicatorEdit, number, values, count)) return;
  // Set only after the store succeeded; the clamp keeps the index inside the four indicators.
  g_SortIndicators[std::clamp(g_SortIndicatorEdit, 0, 3)].period = period;
  CDialog::OnOK();
}

void CSortIndexDlg::OnCancel() {
  // Sent before the base class closes the dialog, while the panel still has a window to receive
  // it.
  if (m_panel && m_panel->GetSafeHwnd()) m_panel->SendMessage(UM_INDEX_PARAM_RESTORE, 0, 0);
  CDialog::OnCancel();
}

LRESULT CSortIndexDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_FORMULAS && h->code == LVN_ITEMCHANGED) {
      const int sel = m_formulas.GetNextItem(-1, LVNI_SELECTED);
      // The list sends this notification for the row losing the selection as well as the one
      // gaining it, so a moment without selection and repeats for the current row are skipped.
      if (sel >= 0 && sel != m_row) SelectRow(sel);
      return 0;
    }
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_PERIOD && HIWORD(wParam) == CBN_SELCHANGE) {
    // The row is the same, but the panel must be loaded again for the new period's slot.
    SelectRow(m_row);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
