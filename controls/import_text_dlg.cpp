// The text import dialog: a multi-line edit, a file reader and OK/Cancel.
#include "controls/import_text_dlg.h"

#include <QString>

#include "common/app_msgbox.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"

namespace {
constexpr std::size_t kMaxTextFile = (std::size_t)4 << 20;   // a text to pick securities from, not a database
}

CImportTextDlg::CImportTextDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(460, 330); }

BOOL CImportTextDlg::OnInitDialog() {
  SetWindowText("从文本中导入");
  m_note.Create("请在下面输入或粘贴含有股票代码或名称的文本:", WS_CHILD | WS_VISIBLE, RECT{10, 8, 440, 26}, this);
  m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                RECT{10, 30, 450, 282}, this, IDC_TEXT);
  m_edit.SetText(text);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_load.Create("读入文本文件", button, RECT{10, 292, 120, 318}, this, IDC_LOAD);
  m_ok.Create("确定", button, RECT{270, 292, 355, 318}, this, IDOK);
  m_cancel.Create("取消", button, RECT{365, 292, 450, 318}, this, IDCANCEL);
  CDialog::OnInitDialog();
  m_edit.SetFocus();
  return FALSE;
}

void CImportTextDlg::OnOK() {
  text = m_edit.GetText();
  EndDialog(IDOK);
}

int CImportTextDlg::LoadFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxTextFile)) return 0;
  const QString u = QString::fromUtf8(bytes.data(), (qsizetype)bytes.size());
  // Text files of this market are GBK; a file that reads back as the same
  // bytes through UTF-8 is taken as UTF-8.
  const bool utf8 = u.toUtf8().toStdString() == bytes && !u.contains(QChar::ReplacementCharacter);
  m_edit.SetText(utf8 ? bytes : GbkToUtf8(bytes));
  return 1;
}

LRESULT CImportTextDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_LOAD) {
    CFileDialog dlg(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !LoadFile(dlg.GetPathName()))
      AppMessageBox(GetSafeHwnd(), "不能打开此导入文件!", MB_ICONWARNING);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
