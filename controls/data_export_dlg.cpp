// The data export dialog 464.
#include "controls/data_export_dlg.h"

#include <cstring>
#include <strings.h>

#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/text_util.h"
#include "platform/core/path.h"
#include "platform/gui/common_dialogs.h"

// Asks for a kind, a folder and a name and joins them into one full path. OnInitDialog fills the
// controls from what the last accepted export left in two function-level statics, WindowProc lets
// a file dialog fill the folder and name fields, and OnOK puts the fields together through
// ExportPath. OnOK stores the results, the statics and g_PersonalPath only when that path is not
// empty, so a refused name or a cancel leaves them as they were.
CDataExportDlg::CDataExportDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(420, 190); }

const char* CDataExportDlg::KindExtension(int k) { return k == 2 ? ".BMP" : k == 1 ? ".XLS" : ".TXT"; }

std::string CDataExportDlg::ExportPath(const std::string& folderUtf8, const std::string& nameUtf8, int k) {
  const std::string name = TrimmedCopy(nameUtf8);
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return {};
  std::string folder = TrimmedCopy(folderUtf8);
  // An empty folder gets no separator, so the result is a bare relative name and not a path at the
  // root.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const char* ext = KindExtension(k);
  const std::size_t n = std::strlen(ext);
  // The size test is strict: ".txt" alone with kind 0 becomes ".txt.TXT", while "a.txt" stays as
  // it is.
  const bool hasExt = name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
  return folder + name + (hasExt ? "" : ext);
}

int& CDataExportDlg::LastKind() {
  static int k = 0;
  return k;
}

std::string& CDataExportDlg::LastFolder() {
  static std::string f;
  return f;
}

BOOL CDataExportDlg::OnInitDialog() {
  SetWindowText("数据导出");
  m_kindLabel.Create("导出格式：", WS_CHILD | WS_VISIBLE, RECT{12, 14, 90, 34}, this);
  m_text.Create("文本文件(*.TXT)", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, RECT{94, 12, 230, 34}, this,
                IDC_KIND_TEXT);
  m_sheet.Create("Excel文件(*.XLS)", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{94, 36, 230, 58}, this,
                 IDC_KIND_SHEET);
  m_picture.Create("图片文件(*.BMP)", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{94, 60, 230, 82}, this,
                   IDC_KIND_PICTURE);
  m_folderLabel.Create("导出目录：", WS_CHILD | WS_VISIBLE, RECT{12, 96, 90, 116}, this);
  m_folder.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{94, 94, 320, 116}, this, IDC_FOLDER);
  m_browse.Create("浏览...", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{326, 93, 408, 117}, this, IDC_BROWSE);
  m_nameLabel.Create("文件名称：", WS_CHILD | WS_VISIBLE, RECT{12, 126, 90, 146}, this);
  m_name.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{94, 124, 320, 146}, this, IDC_NAME);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{246, 156, 324, 182}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{330, 156, 408, 182}, this, IDCANCEL);
  if (!pictureAllowed) m_picture.EnableWindow(FALSE);
  int k = LastKind();
  // A remembered picture kind falls back to text when this caller allows no pictures, as that
  // button is disabled above.
  if (k < 0 || k > 2 || (k == 2 && !pictureAllowed)) k = 0;
  KindButton(k).SetCheck(BST_CHECKED);
  // The folder of the last export, kept from one start to the next (user.ini
  // PersonalPath, the export folder of the user's folder at first).
  std::string folder = LastFolder();
  if (folder.empty()) folder = ResolvePath(g_PersonalPath.empty() ? g_HomePath : g_PersonalPath);
  m_folder.SetText(folder);
  m_name.SetText(suggestedName);
  BOOL r = CDialog::OnInitDialog();
  GotoDlgCtrl(&m_name);
  return r;
}

void CDataExportDlg::OnOK() {
  int k = 0;
  if (m_sheet.GetCheck() == BST_CHECKED) k = 1;
  // With neither this button nor the sheet button checked, k stays 0, text.
  if (m_picture.GetCheck() == BST_CHECKED && pictureAllowed) k = 2;
  const std::string p = ExportPath(m_folder.GetText(), m_name.GetText(), k);
  if (p.empty()) {
    AppMessageBox(GetSafeHwnd(), "请输入文件名称!", MB_ICONWARNING);
    GotoDlgCtrl(&m_name);
    return;
  }
  kind = k;
  path = p;
  LastKind() = k;
  // An emptied folder field clears the folder remembered for this run, but g_PersonalPath keeps
  // its earlier value.
  LastFolder() = TrimmedCopy(m_folder.GetText());
  if (!LastFolder().empty()) g_PersonalPath = WithTrailingBackslash(LastFolder());
  EndDialog(IDOK);
}

LRESULT CDataExportDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_BROWSE) {
    int k = m_sheet.GetCheck() == BST_CHECKED ? 1 : m_picture.GetCheck() == BST_CHECKED ? 2 : 0;
    // Adding 1 skips the dot, so ".TXT" gives "TXT" as the default extension.
    const std::string ext = KindExtension(k) + 1;
    CFileDialog dlg(FALSE, ext.c_str(), (TrimmedCopy(m_name.GetText()) + KindExtension(k)).c_str(), OFN_OVERWRITEPROMPT,
                    nullptr, this);
    dlg.SetInitialDir(TrimmedCopy(m_folder.GetText()));
    if (dlg.DoModal() == IDOK) {
      m_folder.SetText(dlg.GetFolderPath());
      // A name that comes back with the kind's extension gets no second one in ExportPath.
      m_name.SetText(dlg.GetFileName());
    }
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
