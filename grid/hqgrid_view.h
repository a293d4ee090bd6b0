// CHqgridView, the quote table page ("Grid", 行情报价): one CHqgridUnit over
// the whole client area, its window messages, timers, commands and quote
// answers routed to the unit, and the services the rest of the program asks
// of the grid view (current security, rows, list type). UI thread only.
#pragma once
#include <memory>
#include <string>

#include "grid/hqgrid_unit.h"
#include "platform/gui/window.h"
#include "shell/services/view_registry.h"

// The grid sort state in the form the view registry hands out (one record,
// refreshed on every call).
const sort_state* MakeGridSortState(int listType, int sortColumn, int direction);

class CPrintJob;
class CSwitchEx;
class CCmdUI;

class CHqgridView : public CWnd, public IOpenView {
public:
  CHqgridView();
  ~CHqgridView() override;

  // Registers the view, shows the last list (FirstGPType, FirstBlockFlag).
  void OnInitialUpdate();

  bool IsKindOf(const char* shortName) const override;
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override;
  void CloseFrame() override;
  int GetCurrentStock() override;
  int GetStockList(std::int16_t* out) override;
  const sort_state* GetSortRequest() override;
  void GetListType(int* type, int* sector) const;
  void SetTitleText(const std::string& text);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CHqgridUnit* Grid() const { return m_grid.get(); }
  // Prints every page of what the grid shows into the job; the pages printed.
  int PrintPages(CPrintJob* job);
  // 33751 clears the current security's mark, 33758 edits its text mark,
  // 33752..33761 set mark command - 33751; the grid repaints.
  void OnMarkCommand(UINT command);
  // Menu update rules of the view's commands; 1 when handled.
  int OnUpdateCommand(CCmdUI* ui);
  // The top tab bar (行情报价 and, with premium quotes, DDE决策, SUP决策,
  // 多空阵线): rebuilt, shown when it has more than the plain quotes to offer
  // and the edition is not Hong Kong only; the grid then starts below it.
  void BuildTopTabs();
  CSwitchEx* TopBar() const { return m_topBar.get(); }
  bool TopBarShown() const { return m_topShown; }
  unsigned short RequestId() const { return m_requestId; }

private:
  void Layout();
  std::unique_ptr<CHqgridUnit> m_grid;
  std::unique_ptr<CSwitchEx> m_topBar;
  bool m_topShown = false;
  short m_requestCounter = 0;
  unsigned short m_requestId = 0;
  bool m_created = false;
  bool m_registered = false;
  std::string m_title;
};
