// The notice publishing dialog (see publish_notice_dlg.h).
#include "shell/publish_notice_dlg.h"

#include "common/app_msgbox.h"

namespace {

// Inner blanks stay; blank-only input gives an empty string, which OnOK refuses. For " ab ", b is
// 1 and the last hit 2, giving substr(1, 2).
std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n";
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

}  // namespace

CPublishNoticeDlg::CPublishNoticeDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(420, 240); }

BOOL CPublishNoticeDlg::OnInitDialog() {
  SetWindowText("发布通告");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  m_prompt.Create("请输入要发布的通告内容:", child, RECT{12, 10, 408, 30}, this, IDC_PROMPT);
  // ES_WANTRETURN lets Enter start a new line instead of pressing the default button.
  m_text.Create(child | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL,
                RECT{12, 34, 408, 182}, this, IDC_TEXT);
  m_text.SetLimitText(kMaxChars);
  m_ok.Create("发布", child | WS_TABSTOP, RECT{228, 196, 308, 222}, this, IDOK);
  m_cancel.Create("取消", child | WS_TABSTOP, RECT{318, 196, 398, 222}, this, IDCANCEL);
  CDialog::OnInitDialog();
  GotoDlgCtrl(&m_text);
  // FALSE keeps the focus just set; after TRUE the dialog manager would choose it.
  return FALSE;
}

void CPublishNoticeDlg::OnOK() {
  const std::string t = Trimmed(m_text.GetText());
  if (t.empty()) {
    AppMessageBox(GetSafeHwnd(), "请输入通告内容!", MB_ICONINFORMATION);
    GotoDlgCtrl(&m_text);
    return;
  }
  // Assigned only on this path, before the dialog ends; refused input leaves it unchanged.
  text = t;
  EndDialog(IDOK);
}
