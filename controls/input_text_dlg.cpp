// The one-line text input dialog.
#include "controls/input_text_dlg.h"

// Shows the caller's text in an edit created at start and writes it back only in OnOK, so a
// cancelled dialog leaves the proposal unchanged.
CInputTextDlg::CInputTextDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(320, 110); }

BOOL CInputTextDlg::OnInitDialog() {
  SetWindowText(caption);
  m_prompt.Create(prompt.c_str(), WS_CHILD | WS_VISIBLE, RECT{8, 8, 312, 26}, this, IDC_PROMPT);
  m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, RECT{8, 30, 312, 52}, this, IDC_TEXT);
  m_edit.SetWindowText(text);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{150, 70, 225, 96}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{235, 70, 312, 96}, this, IDCANCEL);
  m_edit.SetFocus();
  // 0 to -1 selects everything, so the first key typed replaces the proposal.
  m_edit.SetSel(0, -1);
  return CDialog::OnInitDialog();
}

void CInputTextDlg::OnOK() {
  text = m_edit.GetWindowText();
  CDialog::OnOK();
}
