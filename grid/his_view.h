// CHisView, the document view "报表分析" ("His"): hosts the report objects
// over its whole client area and shows one at a time (mode 0 hot sectors,
// 1 history quotes, 2 strength, 3 interval analysis); routes window
// messages, keys, mouse and commands to the report of the current mode.
// UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "common/state/view_registry.h"
#include "grid/history_report.h"
#include "grid/report_hot_sector.h"
#include "grid/report_interval.h"
#include "grid/strength_report.h"
#include "platform/gui/window.h"

class CCmdUI;

// The mode and interval kind a new view starts with, and the domain that
// survives the view (list type, sector id).
extern int g_ReportStartMode;
extern int g_ReportStartKind;
extern int g_ReportListType;
extern int g_ReportSectorId;
// 1 for the report modes this build has (all four).
bool IsReportModeBuilt(int mode);

class CHisView : public CWnd, public IOpenView {
public:
  CHisView();
  ~CHisView() override;

  void OnInitialUpdate();
  bool IsKindOf(const char* shortName) const override;
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override;
  void CloseFrame() override;
  int GetCurrentStock() override;
  int GetStockList(std::int16_t* out) override;

  // Shows the report of mode (kind: the interval statistic of mode 3).
  void SetMode(int mode, int kind);
  int Mode() const { return m_mode; }
  int ListType() const { return m_listType; }
  int SectorId() const { return m_sectorId; }
  CHistoryReport* History() const { return m_history.get(); }
  CStrengthReport* Strength() const { return m_strength.get(); }
  CHotSectorReport* HotSector() const { return m_hot.get(); }
  CIntervalReport* Interval() const { return m_interval.get(); }
  // Opens the selected sector of the hot-sector report in the quote grid.
  void OpenSelectedSector();
  // Timer 2: today's hot sectors again while online, in a session (15
  // minutes either side), with this view active and no download running; 1 when rebuilt.
  int OnHotSectorTimer();
  // The report of the current mode.
  CGridBase* Active() const;
  // Report commands 33082..33088 (only built modes act).
  void OnReportCommand(UINT id);
  // Opens the current row's security in the chart page, paging through the rows.
  void OpenCurrent();
  // The export of the active report to a text or spreadsheet file; 1 when written.
  int ExportTo(const std::string& path, int kind, int allRows);
  // The view as a picture (BMP) with a frame; 1 when written, else the user
  // is told "文件创建错误!" and 0 (an older file stays).
  int ExportPicture(const std::string& path);
  // Prints the report as the view shows it (57607, 57608), or shows the
  // print preview (57609, after the window is brought up to date); 1 when
  // printed or accepted, 0 when the user cancelled.
  int Print(bool preview);
  int OnUpdateCommand(CCmdUI* ui);
  // The report and its frame drawn into dc (w by h pixels).
  void PaintPicture(CDC* dc, int w, int h);
  // 33751 clears the current row's mark, 33752..33757 set mark id - 33751,
  // 33758 edits its text mark; other ids do nothing.
  void OnMarkCommand(UINT id);
  // 加入到板块股 (32795), 加入到自选股 (32796), 从板块中删除 (32797) on the
  // current row's security; 1 when the id is one of them.
  int OnSectorCommand(UINT id);
  // 批量操作 (7010): all rows or the rows on the screen into the batch dialog.
  void BatchOperations();
  // 更改排序指标 / 加入排序指标: the indicator chooser for the last indicator or
  // a new one (up to four); on OK the report is recalculated.
  void ChooseSortIndicator(bool add);
  // The report's pop-up at a client point (the row under it selected first):
  // 打开, 前交易日, 后交易日, 重新计算, the sort-indicator commands, 股票类型切换.
  void ShowContextMenu(int x, int y);
  void StepListType(int forward);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void ApplyDomain(int sectorId, int listType);
  // The report commands of the hot-sector and interval reports; 1 when handled.
  int OnHotOrIntervalCommand(UINT id);
  std::unique_ptr<CHotSectorReport> m_hot;
  std::unique_ptr<CHistoryReport> m_history;
  std::unique_ptr<CStrengthReport> m_strength;
  std::unique_ptr<CIntervalReport> m_interval;
  int m_mode = 1, m_prevMode = -1;
  int m_filled[4] = {};
  int m_listType = 6, m_sectorId = -1;
  bool m_closing = false, m_registered = false, m_created = false;
};
