// CDataExportDlg: the modal dialog 464 "数据导出" that asks where and in which
// form a page, a list or a report is exported: text (.TXT), spreadsheet text
// (.XLS) or a picture (.BMP), in a folder under a name the caller suggests.
// The kind and the folder of the last export are proposed again; the folder
// also at the next start (g_PersonalPath, user.ini PersonalPath). UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CDataExportDlg : public CDialog {
public:
  enum : UINT {
    IDD = 464, IDC_KIND_TEXT = 1501, IDC_KIND_SHEET = 1502, IDC_KIND_PICTURE = 1503, IDC_FOLDER = 1504,
    IDC_NAME = 1505, IDC_BROWSE = 1506
  };

  explicit CDataExportDlg(CWnd* parent = nullptr);

  // Set before DoModal (UTF-8): the suggested file name (no folder, no
  // extension) and whether a picture may be chosen.
  std::string suggestedName;
  int pictureAllowed = 1;
  // After IDOK: the kind (0 text, 1 spreadsheet text, 2 picture) and the full
  // path, the kind's extension appended.
  int kind = 0;
  std::string path;

  // The file extension of a kind (".TXT", ".XLS", ".BMP"; text for anything else).
  static const char* KindExtension(int kind);
  // The full path for a folder, a name and a kind: "" when the name is empty
  // or holds a folder separator (the folder is chosen in its own field). The
  // kind's extension is added unless the name already ends with it (in any case).
  static std::string ExportPath(const std::string& folderUtf8, const std::string& nameUtf8, int kind);
  // The kind and folder of the last export of this run (proposed next time).
  static int& LastKind();
  static std::string& LastFolder();

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CEdit& NameEdit() { return m_name; }
  CEdit& FolderEdit() { return m_folder; }
  CButton& KindButton(int k) { return k == 2 ? m_picture : k == 1 ? m_sheet : m_text; }

private:
  CStatic m_kindLabel, m_folderLabel, m_nameLabel;
  CButton m_text, m_sheet, m_picture, m_browse, m_ok, m_cancel;
  CEdit m_folder, m_name;
};
