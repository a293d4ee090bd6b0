// The program's web view (see web_info_view.h).
#include "shell/web_info_view.h"

#include <QMetaObject>
#include <QUrl>

#include "common/globals.h"
#include "common/state/view_registry.h"
#include "platform/gui/web_view.h"
#include "shell/doc_templates.h"
#include "shell/frame_commands.h"
#include "shell/link_opener.h"
#include "shell/main_frame.h"
#include "units/panels/web_unit.h"

// Hosts one browser child inside a placeholder view and keeps it filling the client area. The
// factory set by Install creates the view, and its second callback has OnFirstUpdate build the
// browser. After that, window messages drive it: UM_IE_NAVIGATE loads the address in g_LinkUrl and
// WM_SIZE refits the child. The browser puts its navigations to AllowNavigation, which lets a page
// load, refuses it, or refuses it and queues a program command in its place.
CIEBrowserView::CIEBrowserView() : CPlaceholderView("WebInfo", "资讯") {}

CIEBrowserView::~CIEBrowserView() {
  // The callback captures this, and the browser outlives this destructor body; cleared, it cannot
  // call into a view that is already half destroyed.
  if (m_browser) m_browser->allowNavigation = nullptr;   // a child window, deleted with the view
}

void CIEBrowserView::OnFirstUpdate() {
  OnInitialUpdate();
  if (m_browser) return;
  m_browser = new CWebBrowser2(this);
  m_browser->allowNavigation = [this](const std::string& url) { return AllowNavigation(url); };
  m_browser->localFolder = g_HomePath;
  // A null m_browser is the state the other methods test for, so a failed creation leaves a view
  // that does nothing, and a later OnFirstUpdate can try again.
  if (!m_browser->Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, this, IDC_BROWSER)) {
    delete m_browser;
    m_browser = nullptr;
    return;
  }
  m_browser->SetSilent(1);
  FitBrowser();
}

bool CIEBrowserView::AllowNavigation(const std::string& url) {
  const std::string host = WebAddressHost(url);
  if (host == kLinkCommandHost || host == std::string("www.") + kLinkCommandHost) {
    // A link of the program: only a local page of the program may run one.
    const bool local = m_browser && QUrl(QString::fromStdString(m_browser->Url())).isLocalFile();
    if (local && url.size() <= 500 && g_MainFrame) {
      CMainFrame* frame = g_MainFrame;
      const std::string link = url;
      // Queued so that the command runs after the browser's callback has returned. The link is a
      // copy because url is a reference, and with this as context Qt drops the call if the view is
      // destroyed first.
      QMetaObject::invokeMethod(
          this, [frame, link] { OpenLink(frame->GetSafeHwnd(), link, 0, link_source{LINK_FROM_LOCAL_PAGE, true}); },
          Qt::QueuedConnection);
    }
    return false;
  }
  return IsWebUnitAddressAllowed(url);
}

int CIEBrowserView::NavigateToLink() {
  if (g_LinkUrl.empty()) return 0;
  // Kept even when there is no browser, so Address() tells what was asked for, not what was
  // loaded.
  m_address = g_LinkUrl;
  return m_browser ? m_browser->Navigate(m_address) : 0;
}

void CIEBrowserView::FitBrowser() {
  if (!m_browser) return;
  RECT rc;
  GetClientRect(&rc);
  m_browser->MoveWindow(&rc);
}

LRESULT CIEBrowserView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_IE_NAVIGATE: return NavigateToLink();
    case WM_SIZE: {
      const LRESULT r = CPlaceholderView::WindowProc(message, wParam, lParam);
      FitBrowser();
      return r;
    }
    default: break;
  }
  return CPlaceholderView::WindowProc(message, wParam, lParam);
}

void CIEBrowserView::Install() {
  if (!WebEngineAvailable()) return;
  SetViewFactory(
      "WebInfo", []() -> CWnd* { return new CIEBrowserView(); },
      [](CWnd* v) {
        if (auto* w = dynamic_cast<CIEBrowserView*>(v)) w->OnFirstUpdate();
      });
}
