// CInputTextDlg: the modal one-line text input (dialog 267). The caller sets
// the caption, the prompt and the proposed text before DoModal; after IDOK
// text holds what the user typed (as typed, untrimmed). UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CInputTextDlg : public CDialog {
public:
  enum : UINT { IDD = 267, IDC_PROMPT = 1084, IDC_TEXT = 1085 };

  explicit CInputTextDlg(CWnd* parent = nullptr);

  // UTF-8; set before DoModal.
  std::string caption;
  std::string prompt;
  std::string text;   // the proposal before, the typed text after IDOK

  BOOL OnInitDialog() override;
  void OnOK() override;

  CEdit& Edit() { return m_edit; }
  CStatic& Prompt() { return m_prompt; }

private:
  CStatic m_prompt;
  CEdit m_edit;
  CButton m_ok, m_cancel;
};
