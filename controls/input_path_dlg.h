// CInputPathDlg (dialog 268): asks for a local file path or a web address,
// with a caption, a prompt, a preset text and a file-choice filter the
// caller sets; "..." picks a file with the filter. DoModal returns IDOK
// with the entry in text. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CInputPathDlg : public CDialog {
public:
  enum : UINT { IDD = 268, IDC_PATH = 1001, IDC_BROWSE = 1002, IDC_PROMPT = 1003 };

  explicit CInputPathDlg(CWnd* parent = nullptr);

  std::string caption;
  std::string prompt;
  std::string text;     // the preset, and the entry after OK (UTF-8)
  std::string filter;   // "name|pattern|...||"

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CEdit& PathEdit() { return m_path; }
  void OnBrowse();

private:
  CStatic m_prompt;
  CEdit m_path;
  CButton m_browse, m_ok, m_cancel;
};
