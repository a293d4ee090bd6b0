// CSpeedTestDlg (dialog 717 "主站测速"): probes the quote hosts (mode 0) or
// the trading centres (mode 1) three at a time and shows every host's delay,
// load and rating in a list, best first; the user picks a quote host ("使用所选"
// or a double click) or writes the list to a text report. Opened modally by
// the login dialog and by the main frame's command 33302. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "net/host_list.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/tab_ctrl.h"

class CSpeedTestDlg : public CDialog {
public:
  enum : UINT {
    IDD = 717,
    IDC_TAB = 32954,
    IDC_LIST = 1755,
    IDC_START = 1592,
    IDC_REPORT = 1593,
    IDC_USE = 1871,
    IDC_BACK = 1872,
    IDC_STATUS = 1224,
    kTimerStart = 1,   // 100 ms: starts the test once
    kTimerPass = 2,    // 500 ms: the next pass
  };

  explicit CSpeedTestDlg(CWnd* parent = nullptr);

  // Set before DoModal: 0 the quote hosts, 1 the trading centres.
  int m_mode = 0;
  // After IDOK: the position of the chosen quote host in the shown list.
  int m_result = -1;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void StartTest();
  // One pass: probes the next (at most three) untested hosts and shows the
  // list again; false when every host was tested (the test is over).
  bool RunPass();
  void OnUseSelected();
  void OnReport();
  void OnTabChange();

  // The list the dialog works on (the caller's, for tests), and the one it
  // takes by itself: the premium quote hosts in the premium login mode, else
  // the quote hosts; in mode 1 the trading centres of connect.cfg.
  void SetHostList(const host_list& list) {
    m_list = list;
    m_ownList = true;
  }
  const host_list& HostList() const { return m_list; }
  bool IsTesting() const { return m_testing; }
  CListCtrl& List() { return m_hosts; }

  // The rating column of a probed host: "%ld" with its class, "(非常好)" up to
  // 49 ... "(非常慢)" from 500.
  static std::string RatingText(int rating);

private:
  void TakeList();
  void FillList();
  void ShowResults();
  void EndTest();

  CTabCtrl m_tab;
  CListCtrl m_hosts;
  CImageList m_images;
  CButton m_start, m_report, m_use, m_back;
  CStatic m_status;
  host_list m_list;
  bool m_ownList = false;
  bool m_testing = false;
  bool m_inPass = false;
  std::vector<int> m_tested;   // per position
};
