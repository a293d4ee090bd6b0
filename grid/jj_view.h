// CJJView, the document view "基金分析" ("Jj"): hosts the fund grid over its
// whole client area and routes keys, mouse, scroll bars and commands to it.
// UI thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "common/state/view_registry.h"
#include "grid/jj_grid_unit.h"
#include "platform/gui/window.h"

class CCmdUI;

class CJJView : public CWnd, public IOpenView {
public:
  CJJView();
  ~CJJView() override;

  void OnInitialUpdate();
  bool IsKindOf(const char* shortName) const override;
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override;
  void CloseFrame() override;
  // The stock number of the current row's security, -1 when it is none.
  int GetCurrentStock() override;
  int GetStockList(std::int16_t*) override { return 0; }

  CJjGridUnit* Grid() const { return m_grid.get(); }
  void SelectStock(const char* code) { m_grid->SelectFund(code); }
  void ApplyColors(int repaintMode);
  int OnUpdateCommand(CCmdUI* ui);
  // The view as it shows now, framed by a one-pixel line (the printed picture).
  void PaintPicture(CDC* dc, int width, int height);
  // Prints the view (57607, 57608) or shows the print preview (57609): on a
  // dark scheme the user is asked first; one landscape page with the view
  // stretched over it. 1 when something was printed or shown.
  int Print(bool preview);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  static constexpr UINT kTakeFocus = WM_USER + 795;
  std::unique_ptr<CJjGridUnit> m_grid;
  bool m_closing = false, m_registered = false, m_created = false;
  int m_wizardOpen = 0;
};
