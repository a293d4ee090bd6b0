// CPointInfoDlg (dialog 452): the floating data window of the analysis chart,
// the rows of the bar under the cursor (时间, 数值, 开盘价 ... 流通股) taken
// from the chart's data-window strings on UM_POINT_INFO. Modeless; the chart
// creates, places and closes it. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

enum : UINT { UM_POINT_INFO = 5134 };

class CPointInfoDlg : public CDialog {
public:
  enum : UINT { IDD = 452, IDC_TURNOVER_LABEL = 1934, IDC_CAPITAL_LABEL = 1935, IDC_VALUE_FIRST = 1940 };
  static constexpr int kRows = 12;

  explicit CPointInfoDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Fills the rows from g_FxtDataWindow.
  void Refill();
  // The label and the value text of a row (tests).
  std::string RowLabel(int row) const;
  std::string RowValue(int row) const;

private:
  CStatic m_label[kRows];
  CStatic m_value[kRows];
};

// Where a saved position puts the window on a screen of w x h pixels: the
// saved point, or (600, 500) when it lies off the screen's usable part.
POINT FxtDataWindowPosition(int x, int y, int screenW, int screenH);
