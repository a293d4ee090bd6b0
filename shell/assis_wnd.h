// A page of the auxiliary pane (辅助区): the web page of its connect.cfg
// [Integrity] entry, loaded the first time the page is shown. UI thread only.
#pragma once
#include <string>

#include "platform/gui/window.h"

class CWebBrowser2;

class CAssisWnd : public CWnd {
public:
  enum : UINT { IDC_BROWSER = 1803 };
  CAssisWnd() = default;
  ~CAssisWnd() override;

  // The page's caption, kind and address (kinds 0 and 1 have one). Call before the page is shown.
  void SetPage(const std::string& caption, int kind, const std::string& url);
  const std::string& Caption() const { return m_caption; }
  const std::string& Address() const { return m_url; }
  // Whether the page has an address the program's web view may show (http,
  // https, or a file of the installation).
  bool HasPage() const;
  // The browser once the page was shown (null before, and for a page without an address).
  CWebBrowser2* Browser() const { return m_browser; }
  // What the page says instead of a web page ("" while it shows one).
  std::string Notice() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void Load();
  void FitBrowser();
  std::string m_caption, m_url;
  int m_kind = 0;
  CWebBrowser2* m_browser = nullptr;   // a child, owned by the window
};
