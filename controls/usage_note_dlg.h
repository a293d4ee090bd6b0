// CUsageNoteDlg: the modal note dialog 300 "用法注释": a caption and a
// read-only text, both set by the caller before DoModal. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CUsageNoteDlg : public CDialog {
public:
  enum : UINT { IDD = 300, IDC_TEXT = 1996 };

  explicit CUsageNoteDlg(CWnd* parent = nullptr);

  // UTF-8; an empty caption leaves "用法注释".
  std::string caption;
  std::string text;

  BOOL OnInitDialog() override;

  CEdit& TextCtrl() { return m_text; }

private:
  CEdit m_text;
  CButton m_ok;
};
