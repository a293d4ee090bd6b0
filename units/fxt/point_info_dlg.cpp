// The analysis chart's floating data window.
#include "units/fxt/point_info_dlg.h"

#include "units/fxt/fxt_interact.h"

namespace {
// Shows the chart's data-window strings as twelve label and value rows. OnInitDialog creates the
// rows and fills them once; afterwards each UM_POINT_INFO message makes Refill copy
// g_FxtDataWindow again. The strings must therefore be updated before the message is sent. The
// label order has to match the value order in Refill.
const char* const kLabels[CPointInfoDlg::kRows] = {"时间", "数值", "开盘价", "最高价", "最低价", "收盘价",
                                                   "成交量", "成交额", "涨跌", "振幅", "换手率", "流通股"};
}  // namespace

CPointInfoDlg::CPointInfoDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("数据窗口");
  SetInitialSize(150, 20 * kRows + 12);
}

BOOL CPointInfoDlg::OnInitDialog() {
  const DWORD style = WS_CHILD | WS_VISIBLE;
  for (int i = 0; i < kRows; ++i) {
    const int y = 6 + 20 * i;
    // Only the turnover and capital labels get IDs of their own; the other labels share 0xFFFF.
    UINT labelId = 0xFFFF;
    if (i == 10) labelId = IDC_TURNOVER_LABEL;
    if (i == 11) labelId = IDC_CAPITAL_LABEL;
    m_label[i].Create(kLabels[i], style, RECT{6, y, 52, y + 18}, this, labelId);
    m_value[i].Create("", style, RECT{54, y, 146, y + 18}, this, IDC_VALUE_FIRST + (UINT)i);
  }
  Refill();
  return CDialog::OnInitDialog();
}

void CPointInfoDlg::Refill() {
  const fxt_data_window& d = g_FxtDataWindow;
  const std::string* v[kRows] = {&d.time,   &d.value,  &d.open,   &d.high,      &d.low,      &d.close,
                                 &d.volume, &d.amount, &d.change, &d.amplitude, &d.turnover, &d.capital};
  for (int i = 0; i < kRows; ++i) {
    // A refill that arrives before the controls exist is skipped row by row.
    if (!m_value[i].GetSafeHwnd()) continue;
    std::string t = *v[i];
    // A futures-like security has no amount: its open interest takes the row.
    if (i == 7 && t.empty() && !d.openInterest.empty()) {
      t = d.openInterest;
      m_label[i].SetWindowText("持仓量");
    } else if (i == 7) {
      // Puts the amount label back after a security that showed its open interest in this row.
      m_label[i].SetWindowText(kLabels[i]);
    }
    m_value[i].SetWindowText(t);
  }
}

std::string CPointInfoDlg::RowLabel(int row) const {
  return row >= 0 && row < kRows && m_label[row].GetSafeHwnd() ? m_label[row].GetWindowText() : std::string();
}
std::string CPointInfoDlg::RowValue(int row) const {
  return row >= 0 && row < kRows && m_value[row].GetSafeHwnd() ? m_value[row].GetWindowText() : std::string();
}

LRESULT CPointInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_POINT_INFO) {
    Refill();
    return 1;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

POINT FxtDataWindowPosition(int x, int y, int screenW, int screenH) {
  // Keeps a strip of the window reachable. On a 1920 x 1080 screen x may run from -39 to 1879 and
  // y from -59 to 1019.
  if (x < -39 || x >= screenW - 40 || y < -59 || y >= screenH - 60) return POINT{600, 500};
  return POINT{x, y};
}
