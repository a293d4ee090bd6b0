// CImportTextDlg: the modal dialog 782 "从文本中导入", where the user types or
// pastes a piece of text (or reads it from a text file) in which the
// securities to import are named. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CImportTextDlg : public CDialog {
public:
  enum : UINT { IDD = 782, IDC_TEXT = 1001, IDC_LOAD = 1002 };
  explicit CImportTextDlg(CWnd* parent = nullptr);

  // After IDOK: the text the user typed or loaded (UTF-8, possibly empty).
  std::string text;

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CEdit& Edit() { return m_edit; }
  // Reads a text file (GBK, or UTF-8 when it is valid UTF-8) into the edit;
  // 0 when it cannot be read (the edit then stays as it was).
  int LoadFile(const std::string& path);

private:
  CEdit m_edit;
  CButton m_ok, m_cancel, m_load;
  CStatic m_note;
};
