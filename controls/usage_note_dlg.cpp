// The note dialog.
#include "controls/usage_note_dlg.h"

// Builds a small note window whose caption and text are read once, in OnInitDialog, so the caller
// must set both before the dialog opens.
CUsageNoteDlg::CUsageNoteDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(380, 240); }

BOOL CUsageNoteDlg::OnInitDialog() {
  SetWindowText(caption.empty() ? std::string("用法注释") : caption);
  m_text.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, RECT{8, 8, 372, 196}, this,
                IDC_TEXT);
  m_text.SetWindowText(text);
  m_ok.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{292, 204, 372, 230}, this, IDOK);
  return CDialog::OnInitDialog();
}
