// CPeriodRankDlg (dialog 547 "阶段排行"): a date interval, a ranking kind and
// a list or sector; OK opens the report analysis view on the interval report
// with them. The checks and the choice of the domain are plain functions the
// tests call. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// 1 when start..end (YYYYMMDD) is an interval the ranking takes: both from
// 1990 on, neither after today, the start not after the end.
int IsPeriodRankIntervalValid(int start, int end, int today);
// The range entries: kind 0 the list types (UTF-8 names, the list type is the
// entry), kind 1 the regions, industries, sector-file sectors, combined
// indices and user sectors in this order.
std::vector<std::string> PeriodRankRangeNames(int rangeKind);
// The list type and sector id of entry (-1 / the sector for kind 1); 0 for an entry out of range.
int PeriodRankDomain(int rangeKind, int entry, int* listType, int* sectorId);

class CPeriodRankDlg : public CDialog {
public:
  enum : UINT {
    IDD = 547, IDC_HINT = 1224, IDC_RANGE = 1742, IDC_START = 1237, IDC_END = 1238, IDC_KIND0 = 1373,
    IDC_LISTS = 1377, IDC_SECTORS = 1378, IDC_ADJUST = 1065
  };
  explicit CPeriodRankDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void FillRange();

  int m_start = 0, m_end = 0;   // YYYYMMDD, 0 not preset
  int m_kind = 0;               // 0..3
  int m_rangeKind = 0;          // 0 lists, 1 sectors
  // Test hook: what OK did instead of opening the view (no window work).
  bool m_opened = false;

  CDateTimeCtrl& Start() { return m_startPicker; }
  CDateTimeCtrl& End() { return m_endPicker; }
  CComboBox& Range() { return m_range; }
  CButton& KindButton(int k) { return m_kinds[k]; }

private:
  CStatic m_hint, m_startLabel, m_endLabel, m_rangeLabel;
  CDateTimeCtrl m_startPicker, m_endPicker;
  CComboBox m_range;
  CButton m_kinds[4], m_lists, m_sectors, m_adjust, m_ok, m_cancel;
};
