// CXgSchemeFileDlg (dialog 301 "选择选股方案文件"): the chooser of screening
// scheme files in the per-user folder that the condition, custom and
// comprehensive screening dialogs share: the files of one kind in a list,
// OK or a double click takes the selected one, "删除文件" deletes it at once.
// UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CXgSchemeFileDlg : public CDialog {
public:
  enum : UINT { IDD = 301, IDC_LIST = 1137, IDC_DELETE = 20 };

  explicit CXgSchemeFileDlg(CWnd* parent = nullptr);
  // 0 .cos, 1 .cus, 2 .czs (XgSchemeKind); set before showing the dialog.
  void SetKind(int kind) { m_kind = kind; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Lists the kind's files (name with extension) and selects line select
  // when it is not negative.
  void FillList(int select);
  // The chosen name with extension, no folder (after IDOK).
  const std::string& FileName() const { return m_fileName; }
  CListBox& List() { return m_list; }

private:
  void OnDelete();
  int m_kind = 0;
  std::string m_fileName;
  CListBox m_list;
  CButton m_ok, m_delete, m_cancel;
};
