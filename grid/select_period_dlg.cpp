// The day and interval chooser of the report analysis view.
#include "grid/select_period_dlg.h"

#include <algorithm>

// Asks for one trading day or a first and last day, depending on m_singleDay. The caller sets the
// public members before the dialog opens, OnInitDialog lays out the pickers from them, and OnOK
// writes the choice back.
CSelectPeriodDlg::CSelectPeriodDlg(CWnd* parent) : CDialog(0, parent) {
  SetTitle("选择区间");
  SetInitialSize(260, 130);
}

BOOL CSelectPeriodDlg::OnInitDialog() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  if (m_singleDay) SetTitle("选择交易日");
  m_firstLabel.Create(m_singleDay ? "交易日:" : "第一日期:", WS_CHILD | WS_VISIBLE, RECT{10, 14, 80, 34}, this, 0xFFFF);
  m_firstPicker.Create(style, RECT{84, 10, 250, 34}, this, IDC_FIRST);
  m_firstPicker.SetFormat("yyyy-MM-dd");
  // A date of 0 is not passed on; the picker then keeps its own starting date.
  if (m_first > 0) m_firstPicker.SetDate(m_first);
  m_lastLabel.Create("第二日期:", m_singleDay ? WS_CHILD : WS_CHILD | WS_VISIBLE, RECT{10, 48, 80, 68}, this, 0xFFFF);
  m_lastPicker.Create(m_singleDay ? WS_CHILD | WS_TABSTOP : style, RECT{84, 44, 250, 68}, this, IDC_LAST);
  m_lastPicker.SetFormat("yyyy-MM-dd");
  if (m_last > 0) m_lastPicker.SetDate(m_last);
  m_ok.Create("确定", style | BS_DEFPUSHBUTTON, RECT{98, 94, 170, 120}, this, IDOK);
  m_cancel.Create("取消", style | BS_PUSHBUTTON, RECT{178, 94, 250, 120}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CSelectPeriodDlg::OnOK() {
  m_first = (int)m_firstPicker.GetDate();
  // In single-day mode m_last keeps the caller's value, as its picker is hidden.
  if (!m_singleDay) m_last = (int)m_lastPicker.GetDate();
  CDialog::OnOK();
}
