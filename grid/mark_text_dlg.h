// CMarkTextDlg (标记文字): the note of a security's text mark, edited as
// several lines of text. The caller fills m_text and reads it back on OK.
// UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CMarkTextDlg : public CDialog {
public:
  enum : UINT { IDC_TEXT = 1001 };
  explicit CMarkTextDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  std::string m_text;   // UTF-8, lines separated by CR LF
  CEdit& Edit() { return m_edit; }

private:
  CEdit m_edit;
  CButton m_ok, m_cancel;
};
