// The statistics settings dialog of the quote grid.
#include "grid/grid_stat_dlg.h"

#include <algorithm>

// Asks for one of three weightings for averages, kept in m_weighting as 0 equal, 1 流通股本 or 2 总股本;
// OnInitDialog creates the controls and DoDataExchange carries the choice between them and the
// field.
CGridStatDlg::CGridStatDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("统计参数设置");
  SetInitialSize(170, 178);   // 113 x 109 dialog units of 宋体 9
}

BOOL CGridStatDlg::OnInitDialog() {
  const DWORD style = WS_CHILD | WS_VISIBLE;
  m_group.Create("平均值权重设定", style | BS_GROUPBOX, RECT{8, 6, 162, 118}, this, 0xFFFF);
  m_equal.Create("相等权重(算术平均)", style | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, RECT{18, 26, 156, 48}, this,
                 IDC_EQUAL);
  m_float.Create("流通股本", style | BS_AUTORADIOBUTTON, RECT{18, 56, 156, 78}, this, IDC_FLOAT);
  m_total.Create("总股本", style | BS_AUTORADIOBUTTON, RECT{18, 86, 156, 108}, this, IDC_TOTAL);
  // WS_GROUP here ends the radio group begun at m_equal.
  m_ok.Create("确定", style | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, RECT{14, 134, 82, 160}, this, IDOK);
  m_cancel.Create("取消", style | WS_TABSTOP | BS_PUSHBUTTON, RECT{90, 134, 158, 160}, this, IDCANCEL);
  m_weighting = std::clamp(m_weighting, 0, 2);
  return CDialog::OnInitDialog();
}

void CGridStatDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Radio(dx, IDC_EQUAL, m_weighting);
  // DDX_Radio gives -1 when no button is checked, which falls back to equal weights.
  if (m_weighting < 0) m_weighting = 0;
}
