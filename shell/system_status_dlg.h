// CSystemStatusDlg (dialog 387 "系统状态"): the terminal's state in a list of
// two columns (栏目, 状态): program, start, connections, the trading system,
// the user level, the network setting, the adjustment and the local day
// data; "查看通告" shows the notices. Also the local day-file span that the
// data checks use. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// The date of the last record of the local day file of the security
// (market 0 Shenzhen, 1 Shanghai) and, in *first, that of its first; both 0
// when the file cannot be read or holds no whole 32-byte record.
int GetDayFileLastDate(int market, const std::string& code, int* first);
// Whole days between the first and the last local day record of the
// Shanghai composite ("000001"); a date that is 0 or invalid counts as today.
int GetLocalDayDataSpan();

struct status_row {
  int image = 0;
  std::string item, state;   // UTF-8
};
// The rows of the dialog from the terminal's state, in their order.
std::vector<status_row> CollectSystemStatus();

class CSystemStatusDlg : public CDialog {
public:
  enum : UINT { IDD = 387, IDC_LIST = 1026, IDC_NOTICES = 1606, kCmdShowNotices = 33307 };

  explicit CSystemStatusDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CListCtrl& List() { return m_list; }
  // The rows shown (tests may set them before the dialog opens).
  std::vector<status_row> rows;

private:
  CListCtrl m_list;
  CImageList m_images;
  CButton m_notices, m_close;
};
