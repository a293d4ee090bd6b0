// The text-mark dialog of the quote grid and the pages.
#include "grid/mark_text_dlg.h"

// Builds a multi-line edit and two buttons in code, with DoDataExchange tying the edit's text to
// m_text.
CMarkTextDlg::CMarkTextDlg(CWnd* parent) : CDialog(0, parent) {
  SetTitle("标记文字");
  SetInitialSize(300, 190);
}

BOOL CMarkTextDlg::OnInitDialog() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // ES_WANTRETURN lets Enter start a new line in the note instead of pressing the default button.
  m_edit.Create(style | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, RECT{8, 8, 292, 146}, this, IDC_TEXT);
  m_edit.SetLimitText(999);
  m_ok.Create("确定", style | BS_DEFPUSHBUTTON, RECT{140, 156, 212, 182}, this, IDOK);
  m_cancel.Create("取消", style | BS_PUSHBUTTON, RECT{220, 156, 292, 182}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CMarkTextDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_TEXT, m_text); }
