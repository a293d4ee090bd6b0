// The period ranking dialog: dates, kind and domain for the interval report.
#include "grid/period_rank_dlg.h"

#include <algorithm>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "grid/his_view.h"
#include "grid/history_report.h"
#include "grid/report_interval.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"

namespace {

// The name fields have a fixed size and need not end in a zero when full, so the length is bounded
// by max before the GBK text is converted.
std::string Field(const char* gbk, std::size_t max) { return GbkToUtf8(std::string(gbk, strnlen(gbk, max))); }

}  // namespace

int IsPeriodRankIntervalValid(int start, int end, int today) {
  // Dividing by 10000 leaves the year: 19891231 gives 1989 and is refused, as is an unset date of
  // 0. Month and day are not checked on their own.
  if (start / 10000 < 1990 || end / 10000 < 1990) return 0;
  if (start > today || end > today || start > end) return 0;
  return 1;
}

// The position of a name in this list is the entry that PeriodRankDomain decodes, so the order of
// the groups, their sizes and their upper limits must stay the same in both functions.
std::vector<std::string> PeriodRankRangeNames(int rangeKind) {
  std::vector<std::string> names;
  if (rangeKind == 0) {
    for (int i = 0; i <= 18; ++i) names.push_back(g_ListTypeNames[i]);
    return names;
  }
  for (int i = 0; i < 32; ++i) names.push_back(g_RegionNames[i].name);
  for (int i = 0; i < 52; ++i) names.push_back(g_IndustryNames[i].name);
  for (int i = 0; i < g_SystemBlockCount && i < kMaxSystemBlocks; ++i)
    names.push_back(Field(g_SystemBlocks[i].name, sizeof g_SystemBlocks[i].name));
  for (std::size_t i = 0; i < g_LocalIndexBlocks.size() && i < 100; ++i)
    names.push_back(Field(g_LocalIndexBlocks[i].name, sizeof g_LocalIndexBlocks[i].name));
  for (int i = 0; i < g_UserBlockCount && i < kMaxUserBlocks; ++i) names.push_back(GbkToUtf8(GetBlockName(i + 2)));
  return names;
}

// Walks the groups in the order of PeriodRankRangeNames and turns the entry into an id within its
// group's band. With 5 system blocks and 3 local indices, entry 10 gives 410, entry 40 gives 508,
// entry 86 gives 602, entry 90 gives 701 and entry 92 gives user block 0. When it returns 0 the
// outputs are left untouched.
int PeriodRankDomain(int rangeKind, int entry, int* listType, int* sectorId) {
  if (entry < 0) return 0;
  if (rangeKind == 0) {
    if (entry > 18) return 0;
    *listType = entry;
    *sectorId = -1;
    return 1;
  }
  // These are the limits used when the names were listed; a different limit here would shift each
  // group after it.
  const int systems = std::min(g_SystemBlockCount, kMaxSystemBlocks);
  const int locals = (int)std::min<std::size_t>(g_LocalIndexBlocks.size(), 100);
  const int users = std::min(g_UserBlockCount, kMaxUserBlocks);
  int id;
  if (entry < 32) id = 400 + entry;
  else if (entry < 84) id = 500 + (entry - 32);
  else if (entry < 84 + systems) id = 600 + (entry - 84);
  else if (entry < 84 + systems + locals) id = 700 + (entry - 84 - systems);
  else if (entry < 84 + systems + locals + users) id = entry - 84 - systems - locals;
  else return 0;
  *listType = -1;
  *sectorId = id;
  return 1;
}

CPeriodRankDlg::CPeriodRankDlg(CWnd* parent) : CDialog(0, parent) {
  SetTitle("阶段排行");
  SetInitialSize(380, 250);
}

BOOL CPeriodRankDlg::OnInitDialog() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_hint.Create("阶段排行功能在下载的日线数据中进行,请确保数据完整.", WS_CHILD | WS_VISIBLE, RECT{10, 8, 370, 26},
                this, IDC_HINT);
  m_hint.SetTextColor(RGB(240, 0, 0));
  // The end is settled before the start, because the default start is counted back from it. A date
  // preset by the caller wins over the remembered one. The defaults go into the globals at once,
  // so they stay there even if the dialog is cancelled.
  if (m_end == 0) {
    if (g_IntervalEnd == 0) g_IntervalEnd = g_ListDate;
    m_end = g_IntervalEnd;
  }
  if (m_start == 0) {
    if (g_IntervalStart == 0) g_IntervalStart = AddCalendarDays(m_end, -15);
    m_start = g_IntervalStart;
  }
  m_startLabel.Create("起始日期:", WS_CHILD | WS_VISIBLE, RECT{10, 36, 80, 56}, this, 0xFFFF);
  m_startPicker.Create(style, RECT{84, 32, 220, 56}, this, IDC_START);
  m_startPicker.SetFormat("yyyy-MM-dd");
  m_startPicker.SetDate(m_start);
  m_endLabel.Create("终止日期:", WS_CHILD | WS_VISIBLE, RECT{10, 66, 80, 86}, this, 0xFFFF);
  m_endPicker.Create(style, RECT{84, 62, 220, 86}, this, IDC_END);
  m_endPicker.SetFormat("yyyy-MM-dd");
  m_endPicker.SetDate(m_end);
  static const char* const kKinds[4] = {"涨跌幅度", "换手率排名", "量变幅度", "振荡幅度"};
  for (int k = 0; k < 4; ++k) {
    m_kinds[k].Create(kKinds[k], style | BS_AUTORADIOBUTTON, RECT{240, 32 + 24 * k, 370, 52 + 24 * k}, this,
                      IDC_KIND0 + (UINT)k);
    m_kinds[k].SetCheck(k == m_kind ? BST_CHECKED : BST_UNCHECKED);
  }
  m_lists.Create("常见分类", style | BS_AUTORADIOBUTTON, RECT{10, 130, 100, 150}, this, IDC_LISTS);
  m_sectors.Create("常见板块", style | BS_AUTORADIOBUTTON, RECT{110, 130, 200, 150}, this, IDC_SECTORS);
  m_lists.SetCheck(m_rangeKind == 0 ? BST_CHECKED : BST_UNCHECKED);
  m_sectors.SetCheck(m_rangeKind == 1 ? BST_CHECKED : BST_UNCHECKED);
  // For a drop-down list the rectangle's height includes the opened list, not just the closed
  // field.
  m_range.Create(style | CBS_DROPDOWNLIST, RECT{10, 156, 220, 300}, this, IDC_RANGE);
  // Index -1 sets the height of the closed field, index 0 that of the list items.
  m_range.SetItemHeight(-1, 16);
  m_range.SetItemHeight(0, 16);
  m_adjust.Create("精确复权", style | BS_AUTOCHECKBOX, RECT{240, 156, 370, 176}, this, IDC_ADJUST);
  m_adjust.SetCheck(g_HisViewAdjust ? BST_CHECKED : BST_UNCHECKED);
  m_ok.Create("确定", style | BS_DEFPUSHBUTTON, RECT{210, 214, 284, 240}, this, IDOK);
  m_cancel.Create("取消", style | BS_PUSHBUTTON, RECT{292, 214, 366, 240}, this, IDCANCEL);
  // Needs m_range to exist and m_rangeKind to be final, since it fills the box from both.
  FillRange();
  return CDialog::OnInitDialog();
}

void CPeriodRankDlg::FillRange() {
  m_range.ResetContent();
  for (const std::string& n : PeriodRankRangeNames(m_rangeKind)) m_range.AddString(n);
  // Entry 6 is the preselected list type; the sector list starts at its first entry.
  m_range.SetCurSel(m_rangeKind == 0 ? 6 : 0);
}

LRESULT CPeriodRankDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD((std::uintptr_t)wParam) == BN_CLICKED) {
    const UINT id = LOWORD((std::uintptr_t)wParam);
    if (id == IDC_LISTS || id == IDC_SECTORS) {
      m_rangeKind = id == IDC_SECTORS ? 1 : 0;
      m_lists.SetCheck(m_rangeKind == 0 ? BST_CHECKED : BST_UNCHECKED);
      m_sectors.SetCheck(m_rangeKind == 1 ? BST_CHECKED : BST_UNCHECKED);
      // The old selection means nothing in the other list, so the box is refilled and its default
      // chosen again.
      FillRange();
      return 0;
    }
    if (id >= IDC_KIND0 && id < IDC_KIND0 + 4) {
      m_kind = (int)(id - IDC_KIND0);
      for (int k = 0; k < 4; ++k) m_kinds[k].SetCheck(k == m_kind ? BST_CHECKED : BST_UNCHECKED);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Everything is checked before anything is changed, and a failed check returns without EndDialog,
// so the dialog stays open. After that the old view is closed, the choices are written to globals
// and a new view is opened.
void CPeriodRankDlg::OnOK() {
  const int entry = m_range.GetCurSel();
  if (entry < 0) return;
  const int start = (int)m_startPicker.GetDate(), end = (int)m_endPicker.GetDate();
  if (!IsPeriodRankIntervalValid(start, end, TodayDate())) {
    AppMessageBox(GetSafeHwnd(),
                  "日期输入不合理,必要时请确认您本机的时间是否正确!\r\n第一日期不能大于第二日期,且都不能大于今日日期(确认你本机时间是正确的)",
                  MB_ICONWARNING);
    GotoDlgCtrl(&m_startPicker);
    return;
  }
  int listType = 6, sectorId = -1;
  if (!PeriodRankDomain(m_rangeKind, entry, &listType, &sectorId)) return;
  // If no kind button is checked, m_kind keeps its value.
  for (int k = 0; k < 4; ++k)
    if (m_kinds[k].GetCheck() == BST_CHECKED) m_kind = k;
  // Closed before the globals change, so the view opened below does not meet one still showing the
  // previous report.
  CloseViewByName("His");
  g_HisViewAdjust = m_adjust.GetCheck() == BST_CHECKED ? 1 : 0;
  g_IntervalStart = m_start = start;
  g_IntervalEnd = m_end = end;
  g_ReportStartMode = 3;
  g_ReportStartKind = m_kind;
  // Exactly one of the two is set: a list type goes with sector -1, a sector with list type -1.
  g_ReportListType = listType;
  if (sectorId >= 0) g_ReportSectorId = sectorId;
  else g_ReportSectorId = -1;
  EndDialog(IDOK);
  // EndDialog only marks the modal loop as finished, so this code still runs. The globals above
  // have to be written by now, as they carry the choices to the view.
  m_opened = OpenViewByName("His") != nullptr;
}
