// CWebPageDlg (dialog 11002): a resizable modeless window with an embedded
// web browser showing one page, optionally following the security of the
// active standard quote page. The main frame opens it ("财经视频" at the
// configured size; "深度查询" in follow mode) and deletes it when it tells
// the frame it closed (UM_MODELESS_CLOSED). The address is filled as the
// program's own web pages are (shell/web_pages.h) and only web addresses and
// local pages of the program and user folders are shown. UI thread only.
#pragma once
#include <functional>
#include <string>

#include "platform/gui/dialog.h"

class CWebBrowser2;

class CWebPageDlg : public CDialog {
public:
  enum : UINT { IDD = 11002, IDC_BROWSER = 1803, kTimerFollow = 256 };

  CWebPageDlg(CWnd* parent, int follow);
  ~CWebPageDlg() override;

  // Filled by the frame before Open.
  std::string title;
  std::string urlTemplate;
  int cx = 400, cy = 258;   // the window size without follow mode
  int stockNo = -1;

  // Creates the window modeless: without follow mode sized width x height
  // and raised; in follow mode at the kept place (defaults on first use).
  // FALSE when the window cannot be made.
  BOOL Open(CWnd* parent);
  // Shows the page of a stock number (the template as it stands for a
  // negative one). 1 when the browser was asked to load it.
  int ShowPage(int stock);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CWebBrowser2* Browser() const { return m_browser; }
  int Follow() const { return m_follow; }
  int ShownStock() const { return m_stockShown; }

  // The follow-mode place while the program runs.
  static int s_x, s_y, s_cx, s_cy;
  // What the follow timer reads (the frame installs them; tests set their
  // own): the active view is a standard quote page, and its security.
  static std::function<bool()> activeIsQuotePage;
  static std::function<int()> activeSecurity;

private:
  void FitBrowser();
  void KeepPlace();
  int m_follow = 0;
  int m_initDone = 0;
  int m_stockShown = -1;
  CWebBrowser2* m_browser = nullptr;
};
