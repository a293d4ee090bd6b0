// CPlaceholderView, the stand-in of a view kind that is not built yet (the
// quote grid, the news and text views, the browser pages ...): it opens in a
// child frame like the real view, registers under its short name's display
// name, answers the view lookups by its short name and draws its title, so
// the start-up's first page and the view commands work before the view does.
// UI thread only.
#pragma once
#include <string>

#include "platform/gui/window.h"
#include "common/state/view_registry.h"

class CPlaceholderView : public CWnd, public IOpenView {
public:
  // shortName: "Grid", "HomePage" ...; title: the display name it registers under (UTF-8).
  CPlaceholderView(const char* shortName, const char* title);
  ~CPlaceholderView() override;

  // Registers the view in the open-view registry.
  void OnInitialUpdate();

  bool IsKindOf(const char* shortName) const override;
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override;
  void CloseFrame() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const std::string& ShortName() const { return m_shortName; }
  const std::string& Title() const { return m_title; }

private:
  std::string m_shortName;
  std::string m_title;
  bool m_registered = false;
};
