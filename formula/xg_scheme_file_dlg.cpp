// The chooser of screening scheme files.
#include "formula/xg_scheme_file_dlg.h"

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "formula/condition_scheme.h"
#include "platform/core/path.h"

// Shows the scheme files of one kind in a list and hands the picked name back through m_fileName
// when the dialog ends with IDOK. OnInitDialog fills the list from m_kind, so the kind has to be
// set before the dialog runs. Deleting works on the file at once and refills the list, and
// cancelling afterwards does not bring the file back.
CXgSchemeFileDlg::CXgSchemeFileDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(300, 260); }

BOOL CXgSchemeFileDlg::OnInitDialog() {
  SetWindowText("选择选股方案文件");
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP, RECT{8, 8, 200, 250}, this, IDC_LIST);
  m_list.SetItemHeight(0, 16);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{210, 8, 292, 34}, this, IDOK);
  m_delete.Create("删除文件", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{210, 44, 292, 70}, this, IDC_DELETE);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{210, 80, 292, 106}, this, IDCANCEL);
  FillList(0);
  return CDialog::OnInitDialog();
}

void CXgSchemeFileDlg::FillList(int select) {
  m_list.ResetContent();
  for (const std::string& name : ListSchemeFiles(m_kind)) m_list.AddString(name);
  // The range check covers an emptied list: with 0 rows, select 0 fails it and nothing is
  // selected.
  if (select >= 0 && select < m_list.GetCount()) m_list.SetCurSel(select);
}

void CXgSchemeFileDlg::OnOK() {
  const int sel = m_list.GetCurSel();
  if (sel < 0) return;   // nothing chosen: the dialog stays
  const std::string name = m_list.GetText(sel);
  if (!IsValidSchemeName(name)) return;
  m_fileName = name;
  EndDialog(IDOK);
}

void CXgSchemeFileDlg::OnDelete() {
  const int sel = m_list.GetCurSel();
  if (sel < 0) {
    FillList(0);
    return;
  }
  const std::string name = m_list.GetText(sel);
  const std::string path = SchemeFilePath(name, m_kind);
  // An empty path counts as a failure without reaching RemoveFile.
  if (path.empty() || !RemoveFile(path)) AppMessageBox(GetSafeHwnd(), "文件删除错误!", MB_OK | MB_ICONWARNING);
  // Deleting row 3 selects row 2; rows 0 and 1 both lead to row 0.
  FillList(sel >= 2 ? sel - 1 : 0);
}

LRESULT CXgSchemeFileDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_DELETE && code == BN_CLICKED) {
      OnDelete();
      return 0;
    }
    if (id == IDC_LIST && code == LBN_DBLCLK) {
      OnOK();
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
