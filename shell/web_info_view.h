// CIEBrowserView, the page "资讯" (view kind "WebInfo"): the program's own web
// view. The frame shows it for a link opened inside the program (OpenLink
// with inProgramView, UM_OPEN_WEB_URL kind 5) and sends it UM_IE_NAVIGATE;
// it then loads the link's address (g_LinkUrl). Only web addresses and the
// local pages of the program and user folders are shown (the web unit's
// rule); an address of the link-command host is no page: from a local page
// of the program it runs as the program's link, from any other page it is
// refused. Without the web engine the kind is not installed. UI thread only.
#pragma once
#include <string>

#include "pages/placeholder_view.h"

class CWebBrowser2;

class CIEBrowserView : public CPlaceholderView {
public:
  enum : UINT { IDC_BROWSER = 1803 };

  CIEBrowserView();
  ~CIEBrowserView() override;

  // Registers the view and makes its browser (once).
  void OnFirstUpdate();
  // Loads g_LinkUrl; 1 when the browser was asked to.
  int NavigateToLink();
  CWebBrowser2* Browser() const { return m_browser; }
  // The address the view was last asked to show ("" none).
  const std::string& Address() const { return m_address; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Installs the view kind "WebInfo" into the document templates when the
  // build has the web engine.
  static void Install();

private:
  bool AllowNavigation(const std::string& url);
  void FitBrowser();
  CWebBrowser2* m_browser = nullptr;
  std::string m_address;
};
