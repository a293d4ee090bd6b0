// The path or address input dialog.
#include "controls/input_path_dlg.h"

#include "platform/gui/common_dialogs.h"

// Creates its controls in code from the caller's strings when the dialog starts, and copies the
// edit back to text only in OnOK, so any other ending leaves the preset there.
CInputPathDlg::CInputPathDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(420, 150); }

BOOL CInputPathDlg::OnInitDialog() {
  SetWindowText(caption);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  m_prompt.Create(prompt.c_str(), child, RECT{12, 10, 408, 54}, this, IDC_PROMPT);
  m_path.Create(child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{12, 62, 370, 86}, this, IDC_PATH);
  m_path.SetWindowText(text);
  m_browse.Create("...", child | WS_TABSTOP, RECT{376, 62, 408, 86}, this, IDC_BROWSE);
  m_ok.Create("确定", child | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{228, 108, 308, 134}, this, IDOK);
  m_cancel.Create("取消", child | WS_TABSTOP, RECT{318, 108, 398, 134}, this, IDCANCEL);
  SetDefID(IDOK);
  CDialog::OnInitDialog();
  GotoDlgCtrl(&m_path);
  m_path.SetSel(0, -1);
  // FALSE tells the dialog that the focus is already set; TRUE would let it move to the default
  // control, away from the selected preset.
  return FALSE;
}

void CInputPathDlg::OnBrowse() {
  // The must-exist flag binds only files picked here; a typed entry, such as a web address, is not
  // checked.
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), this);
  if (dlg.DoModal() == IDOK) m_path.SetWindowText(dlg.GetPathName());
}

void CInputPathDlg::OnOK() {
  text = m_path.GetWindowText();
  EndDialog(IDOK);
}

LRESULT CInputPathDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_BROWSE) {
    OnBrowse();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
