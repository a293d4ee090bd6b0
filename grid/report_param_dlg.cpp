// The strength report's period dialog.
#include "grid/report_param_dlg.h"

#include <cstdlib>

#include "grid/strength_report.h"

// Lets the user edit the five strength-report periods. OnInitDialog fills the fields from
// g_StrengthParams, and OnOK reads them back through ReadStrengthParamTexts, which overwrites an
// entry only where strtol finds digits, so the caller must fill values beforehand.
void ReadStrengthParamTexts(const std::string texts[5], int values[5]) {
  for (int i = 0; i < 5; ++i) {
    const char* s = texts[i].c_str();
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s) continue;
    // Bounded before the cast: where long has 64 bits, 4294967299 would otherwise become 3 and
    // pass the clamp.
    values[i] = ClampStrengthParam((int)std::max(-1000000L, std::min(v, 1000000L)));
  }
}

CReportParamDlg::CReportParamDlg(CWnd* parent) : CDialog(0, parent) {
  SetTitle("设定参数");
  SetInitialSize(230, 220);
}

BOOL CReportParamDlg::OnInitDialog() {
  static const char* const kLabels[5] = {"区间天数１:", "区间天数２:", "区间天数３:", "区间天数４:", "区间天数５:"};
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  for (int i = 0; i < 5; ++i) {
    const int y = 10 + 30 * i;
    m_labels[i].Create(kLabels[i], WS_CHILD | WS_VISIBLE, RECT{10, y + 3, 100, y + 23}, this);
    m_fields[i].Create(style | ES_NUMBER, RECT{104, y, 220, y + 24}, this, IDC_FIRST + (UINT)i);
    m_fields[i].SetText(std::to_string(ClampStrengthParam(g_StrengthParams[i])));
  }
  m_defaults.Create("缺省参数", style | BS_PUSHBUTTON, RECT{10, 184, 80, 210}, this, IDC_DEFAULTS);
  m_ok.Create("确定", style | BS_DEFPUSHBUTTON, RECT{86, 184, 150, 210}, this, IDOK);
  m_cancel.Create("取消", style | BS_PUSHBUTTON, RECT{156, 184, 220, 210}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CReportParamDlg::OnOK() {
  std::string texts[5];
  for (int i = 0; i < 5; ++i) texts[i] = m_fields[i].GetText();
  int values[5];
  // Starts from the current periods, so an emptied field keeps its old one.
  for (int i = 0; i < 5; ++i) values[i] = ClampStrengthParam(g_StrengthParams[i]);
  ReadStrengthParamTexts(texts, values);
  for (int i = 0; i < 5; ++i) g_StrengthParams[i] = values[i];
  CDialog::OnOK();
}

LRESULT CReportParamDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_DEFAULTS) {
    static const int kDefaults[5] = {3, 5, 10, 20, 60};
    // Changes the field texts only; g_StrengthParams stays as it is until OK, so Cancel still
    // discards the defaults.
    for (int i = 0; i < 5; ++i) m_fields[i].SetText(std::to_string(kDefaults[i]));
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
