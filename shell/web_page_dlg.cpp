// The web page window (see web_page_dlg.h).
#include "shell/web_page_dlg.h"

#include <QGuiApplication>
#include <QScreen>

#include "common/globals.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "platform/gui/web_view.h"
#include "shell/frame_messages.h"
#include "shell/web_pages.h"
#include "units/panels/web_unit.h"

// Runs a modeless dialog around one browser child, in one of two modes fixed at construction. The
// caller fills the public fields and calls Open; OnInitDialog makes the browser and loads the
// first page through ShowPage, which expands the address template for a stock. In follow mode a
// 100 ms timer reloads the page when the active security changes and closes the window once no
// quote page is active. The place held in these statics outlives the window, and a negative s_x
// makes Open work out a centred one.
int CWebPageDlg::s_x = -1, CWebPageDlg::s_y = 270, CWebPageDlg::s_cx = 620, CWebPageDlg::s_cy = 330;
std::function<bool()> CWebPageDlg::activeIsQuotePage;
std::function<int()> CWebPageDlg::activeSecurity;

CWebPageDlg::CWebPageDlg(CWnd* parent, int follow) : CDialog(IDD, parent), m_follow(follow ? 1 : 0) {
  SetTitle("请稍等...");
  SetInitialSize(444, 83);   // 296 x 51 dialog units
}

CWebPageDlg::~CWebPageDlg() = default;   // the browser is a child window

BOOL CWebPageDlg::Open(CWnd* parent) {
  // Made at its size, so that it is centred on the owner and inside the screen
  // (resized after, it kept the small window's corner and ran off the screen).
  if (!m_follow) SetInitialSize(cx > 0 ? cx : 400, cy > 0 ? cy : 258);
  if (!CreateModeless(parent)) return FALSE;
  if (!m_follow) {
    raise();
    activateWindow();
  } else {
    if (s_x < 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const int sw = screen ? screen->geometry().width() : 1024;
      // Centres the default width: a screen 1920 wide gives (1920 - 620) / 2 = 650, the fallback
      // of 1024 gives 202.
      s_x = (sw - 620) / 2;
    }
    MoveWindow(s_x, s_y, s_cx, s_cy);
  }
  ShowWindow(SW_SHOW);
  FitBrowser();
  return TRUE;
}

BOOL CWebPageDlg::OnInitDialog() {
  SetWindowText(title);
  m_browser = new CWebBrowser2(this);
  m_browser->allowNavigation = IsWebUnitAddressAllowed;
  m_browser->localFolder = g_HomePath;   // a local page's pictures and styles
  if (!m_browser->Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, this, IDC_BROWSER)) {
    delete m_browser;
    m_browser = nullptr;
  } else {
    m_browser->SetSilent(1);
  }
  // FitBrowser and the WM_SIZE branch do nothing until this is set, so it has to come before the
  // first fit.
  m_initDone = 1;
  FitBrowser();
  if (m_follow) SetTimer(kTimerFollow, 100);
  ShowPage(stockNo);
  return CDialog::OnInitDialog();
}

int CWebPageDlg::ShowPage(int stock) {
  // Noted before anything can fail; otherwise the follow timer would try a stock whose page cannot
  // be opened again every 100 ms.
  m_stockShown = stock;
  if (!m_browser) return 0;
  std::string url = urlTemplate;
  // A negative number or an absent table leaves s null, and the template is then expanded without
  // a security.
  const security_record* s = stock >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!ExpandWebPageUrl(url, s)) return 0;
  return m_browser->Navigate(url);
}

void CWebPageDlg::FitBrowser() {
  if (!m_initDone || !m_browser) return;
  RECT r{};
  GetClientRect(&r);
  m_browser->MoveWindow(0, 0, r.right - r.left, r.bottom - r.top);
}

void CWebPageDlg::KeepPlace() {
  // The geometry of a minimized or maximized window is no place to reopen at, so the last normal
  // one stays.
  if (isMinimized() || isMaximized()) return;
  const QRect g = geometry();
  s_x = g.x();
  s_y = g.y();
  s_cx = g.width();
  s_cy = g.height();
}

void CWebPageDlg::OnCancel() {
  KillTimer(kTimerFollow);
  if (m_follow) KeepPlace();
  ShowWindow(SW_HIDE);
  // Posted, not sent: the owner deletes the window on this message, which must not happen while
  // OnCancel is still running.
  if (CWnd* p = GetParent()) p->PostMessage(UM_MODELESS_CLOSED, (WPARAM)GetSafeHwnd(), 0);
}

LRESULT CWebPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerFollow) {
    if (!m_follow) return 0;
    if (!activeIsQuotePage || !activeIsQuotePage()) {
      KillTimer(kTimerFollow);
      OnCancel();
      return 0;
    }
    const int stock = activeSecurity ? activeSecurity() : GetActiveSecurityNo();
    // With no active security (negative) the last page stays up.
    if (stock >= 0 && stock != m_stockShown) ShowPage(stock);
    return 0;
  }
  if (message == WM_SIZE && m_initDone) {
    const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
    FitBrowser();
    return r;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
