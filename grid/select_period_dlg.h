// CSelectPeriodDlg (dialog 340 "选择区间"): one trading day, or a first and a
// last day, for the report analysis view. The caller sets the dates
// (YYYYMMDD) before DoModal and reads them back after IDOK. UI thread only.
#pragma once
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CSelectPeriodDlg : public CDialog {
public:
  enum : UINT { IDD = 340, IDC_FIRST = 1237, IDC_LAST = 1238 };
  explicit CSelectPeriodDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_first = 0;       // YYYYMMDD
  int m_last = 0;        // YYYYMMDD (interval mode)
  int m_singleDay = 1;   // 1: one trading day (the second picker hidden)

  CDateTimeCtrl& First() { return m_firstPicker; }
  CDateTimeCtrl& Last() { return m_lastPicker; }

private:
  CStatic m_firstLabel, m_lastLabel;
  CDateTimeCtrl m_firstPicker, m_lastPicker;
  CButton m_ok, m_cancel;
};
