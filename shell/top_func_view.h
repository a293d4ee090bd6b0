// CTopFuncView, the page "深度分析功能": a view whose whole content the
// top-function module (Glimra) draws and runs. The view gives the module its
// window, passes it every message, hands it the security the user picks in
// the keyboard spirit and asks it which security it shows. Without the
// module it is an empty page on the scheme's background. UI thread only.
#pragma once
#include <string>

#include "pages/placeholder_view.h"

class CTopFuncView : public CPlaceholderView {
public:
  static constexpr const char* kTitle = "深度分析功能";
  enum : UINT { kToolBarSet = 13 };

  CTopFuncView();
  ~CTopFuncView() override;

  // Registers the view, titles its frame and lets the module build its content (once).
  void OnFirstUpdate();
  // The stock number of the security the module shows; -1 without the module
  // or when the securities table does not know it.
  int GetModuleStock();
  // Hands the security to the module; its answer (non-zero: taken), 0 without the module.
  int CallModule(const char* code, int market);

  int GetCurrentStock() override { return GetModuleStock(); }
  int SetStock(const char* code, int market) override { return CallModule(code, market); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Installs the view kind "TopFunc" into the document templates.
  static void Install();

private:
  bool m_shown = false;
  bool m_destroying = false;
};
