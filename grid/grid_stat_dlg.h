// CGridStatDlg (dialog 667, 统计参数设置): the weighting of the quote grid's
// 平均值 row, the user setting GridHZType (0 equal weights, 1 floating
// shares, 2 total shares). UI thread only.
#pragma once
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CGridStatDlg : public CDialog {
public:
  enum : UINT { IDD = 667, IDC_EQUAL = 1853, IDC_FLOAT = 1854, IDC_TOTAL = 1855 };
  explicit CGridStatDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  int m_weighting = 0;

private:
  CButton m_group, m_equal, m_float, m_total, m_ok, m_cancel;
};
