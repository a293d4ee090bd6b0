// The auxiliary pane's web pages.
#include "shell/assis_wnd.h"

#include <QShowEvent>

#include "common/state/look_settings.h"
#include "controls/buffered_paint.h"
#include "platform/gui/dc.h"
#include "platform/gui/web_view.h"
#include "units/panels/web_unit.h"

namespace {
// The browser's commands of the pane's buttons and the page's activation.
constexpr UINT kWebBack = 6464, kWebForward = 6465, kWebHome = 6466, kPageActive = 2578;
}  // namespace

CAssisWnd::~CAssisWnd() = default;

// Kinds other than 0 and 1 end up with an empty address, so HasPage is false, Load does nothing
// and Notice says that no address is set. A browser that already exists is not navigated here; it
// takes the new address at the next kWebHome.
void CAssisWnd::SetPage(const std::string& caption, int kind, const std::string& url) {
  m_caption = caption;
  m_kind = kind;
  m_url = kind == 0 || kind == 1 ? url : std::string();
}

bool CAssisWnd::HasPage() const { return !m_url.empty() && IsWebUnitAddressAllowed(m_url); }

// The empty address is tested before HasPage, so a false HasPage further down can only mean that
// the address check refused it. An empty result without a browser means that Load can still try
// the page.
std::string CAssisWnd::Notice() const {
  if (m_browser) return std::string();
  if (!WebEngineAvailable()) return "本版本不支持网页显示";
  if (m_url.empty()) return "此页没有设置网址";
  if (!HasPage()) return "此页的网址不能打开: " + m_url;
  return std::string();
}

// Called from showEvent or kPageActive, whichever comes first, and by both only while there is no
// browser, so showing the page again does not navigate it again.
void CAssisWnd::Load() {
  if (!HasPage() || !WebEngineAvailable()) return;
  if (!m_browser) {
    m_browser = new CWebBrowser2(this);
    m_browser->SetSilent(1);
    // Set before the first Navigate, so the check is in place for the page's own address too.
    m_browser->allowNavigation = IsWebUnitAddressAllowed;
    RECT rc{};
    GetClientRect(&rc);
    m_browser->Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_BROWSER);
  }
  if (!m_browser->Navigate(m_url)) {
    m_browser->DestroyWindow();
    delete m_browser;
    m_browser = nullptr;
    m_url.clear();   // nothing more to try; the notice says so
  }
  Invalidate();
}

void CAssisWnd::FitBrowser() {
  if (!m_browser) return;
  RECT rc{};
  GetClientRect(&rc);
  m_browser->MoveWindow(0, 0, rc.right - rc.left, rc.bottom - rc.top);
}

void CAssisWnd::showEvent(QShowEvent* e) {
  CWnd::showEvent(e);
  if (!m_browser) Load();
}

LRESULT CAssisWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: FitBrowser(); break;
    // Reported as done because WM_PAINT fills the whole client area itself; a separate erase would
    // only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case kWebHome:
      if (m_browser) m_browser->Navigate(m_url);
      return 0;
    case kWebBack:
      if (m_browser) m_browser->RunScript("history.back()");
      return 0;
    case kWebForward:
      if (m_browser) m_browser->RunScript("history.forward()");
      return 0;
    case kPageActive:
      if (!m_browser) Load();
      return 0;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) {
        dc->FillSolidRect(&c, g_Colors[0]);
        const std::string notice = Notice();
        if (notice.empty()) return;
        CFont font;
        font.CreateSimple("宋体", 12);
        CFont* old = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(g_Colors[1]);
        RECT t{8, 6, c.right - 8, c.bottom - 4};
        // DT_NOPREFIX keeps an "&" inside a refused address visible instead of turning it into an
        // underline.
        dc->DrawText((m_caption.empty() ? std::string() : m_caption + ": ") + notice, &t,
                     DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        // The font is local to this paint, so it has to leave the dc before it is destroyed.
        dc->SelectObject(old);
      });
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
