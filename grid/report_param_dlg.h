// CReportParamDlg (dialog 341 "设定参数"): the five look-back periods of the
// strength report, each 1..299. OK reads every field as it stands (also one
// confirmed with Enter while it is being edited) and stores the clamped
// values into g_StrengthParams. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// The five field texts as periods: a number clamped to 1..299; a text
// without a number keeps the previous value.
void ReadStrengthParamTexts(const std::string texts[5], int values[5]);

class CReportParamDlg : public CDialog {
public:
  enum : UINT { IDD = 341, IDC_FIRST = 1265, IDC_DEFAULTS = 19 };
  explicit CReportParamDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CEdit& Field(int i) { return m_fields[i]; }

private:
  CStatic m_labels[5];
  CEdit m_fields[5];
  CButton m_defaults, m_ok, m_cancel;
};
