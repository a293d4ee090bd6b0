// The web page unit (see web_unit.h).
#include "units/panels/web_unit.h"

#include <QUrl>
#include <filesystem>
#include <system_error>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/text_util.h"
#include "controls/input_path_dlg.h"
#include "controls/owner_buttons.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "platform/core/path.h"
#include "platform/gui/web_view.h"
#include "platform/gui/window.h"

namespace fs = std::filesystem;

namespace {

// The security's code and market only: no identity, no paths.
bool FillSecurityOnly(std::string& url, const security_record* s) {
  std::string out;
  for (std::size_t i = 0; i < url.size();) {
    if (s && url.compare(i, 6, "xxxxxx") == 0) {
      // The code may fill its array without a closing zero, so the length is bounded by the array.
      out.append(s->code, strnlen(s->code, sizeof s->code));
      i += 6;
    } else if (s && url.compare(i, 2, "!!") == 0 && (s->market == 0 || s->market == 1)) {
      // Markets other than 0 and 1 have no prefix here; their "!!" is copied through unchanged.
      out += s->market == 0 ? "sz" : "sh";
      i += 2;
    } else {
      out += url[i++];
    }
  }
  url = out;
  return true;
}

// Compares whole path components instead of a string prefix: a folder /a/prog does not admit
// /a/prog2/x.htm. The file must already be in canonical form.
bool Under(const fs::path& file, const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // Resolved the same way as the file, otherwise a link in the folder's own path would make every
  // comparison fail.
  const fs::path root = fs::weakly_canonical(fs::path(ResolvePath(folder)), ec);
  if (ec || root.empty()) return false;
  auto r = root.begin(), f = file.begin();
  for (; r != root.end(); ++r, ++f) {
    if (r->empty()) continue;   // the trailing separator of a folder
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}

}  // namespace

// May be replaced at run time; Navigate falls back to the default when it holds no function.
std::function<bool(std::string& url, const security_record* s)> g_WebUnitExpandUrl = FillSecurityOnly;

// Each kind of address is decided on its own branch, and a scheme not named here ends in a
// refusal.
bool IsWebUnitAddressAllowed(const std::string& url) {
  const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  if (!u.isValid()) return false;
  const QString scheme = u.scheme().toLower();
  if (scheme == "http" || scheme == "https") return !u.host().isEmpty() && u.userInfo().isEmpty();
  if (scheme == "about") return u.path() == "blank";
  // A file address with a host would point to another machine, so only an empty host passes.
  if (scheme != "file" || !u.host().isEmpty()) return false;
  const std::string local = u.toLocalFile().toStdString();
  if (local.empty()) return false;
  std::error_code ec;
  // Links and ".." must be gone before Under compares components, or a path could start in the
  // folder and still end outside it. Weakly canonical also accepts a file that does not exist.
  const fs::path file = fs::weakly_canonical(fs::path(local), ec);
  if (ec) return false;
  return Under(file, g_HomePath) || Under(file, g_PrivatePath);
}

// The holder of the address button of custom layouts: takes the button's
// click and lets the unit ask for another address.
class CWebUrlButtonHost : public CWnd {
public:
  // The unit is only pointed to, not owned; its destructor destroys this host first, so the
  // pointer stays valid.
  explicit CWebUrlButtonHost(CWebUnit* unit, QWidget* parent) : CWnd(parent), m_unit(unit) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == kWebUrlButtonId) {
      m_unit->EditUrl();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  CFlatButton button;

private:
  CWebUnit* m_unit;
};

CWebUnit::CWebUnit(const unit_create_info* info) : CUnit(info) {}

// The dialog is modal. Cancelling returns 0 with the stored address untouched; the template is
// edited, not the filled-in address.
int CWebUnit::EditUrl() {
  CInputPathDlg dlg(owner);
  dlg.caption = "输入文件路径或网址";
  dlg.prompt = "请输入本地文件路径或网址:\r\n(网址中若有xxxxxx,浏览时替换为证券代码,!!替换为sz或sh)";
  dlg.text = m_url;
  dlg.filter = "浏览器可支持类型(*.*)|*.*||";
  if (dlg.DoModal() != IDOK) return 0;
  std::string entry = dlg.text;
  TrimCString(entry);
  // A local file is shown by its address.
  if (!entry.empty() && entry[0] == '/') entry = QUrl::fromLocalFile(QString::fromStdString(entry)).toString().toStdString();
  SetUrl(entry, 1, 0);
  return 1;
}

// Both windows are owned here and are destroyed before their objects are deleted. The browser's
// changed callback holds this unit, so the browser must not outlive it.
CWebUnit::~CWebUnit() {
  if (m_buttonHost) {
    m_buttonHost->DestroyWindow();
    delete m_buttonHost;
    m_buttonHost = nullptr;
  }
  if (m_browser) {
    m_browser->DestroyWindow();
    delete m_browser;
    m_browser = nullptr;
  }
}

int CWebUnit::SetUrl(const std::string& url, int navigate, int perStock) {
  m_url = url;
  // Forgetting the last stock makes the next data paint of a per-stock address load again, even
  // for the same security.
  m_lastStock = -1;
  m_perStock = (url.find("xxxxxx") != std::string::npos || perStock) ? 1 : 0;
  if (navigate) Navigate();
  return 0;
}

// The result tells WM_PAINT whether the stock counts as shown. Without an area or a browser it is
// 0, so a later paint tries again; a refusal by the filler gives 1, so it is not repeated on each
// paint.
int CWebUnit::Navigate() {
  if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0 || !m_browser) return 0;
  m_browser->SetSilent(1);
  // The filling works on a copy; m_url keeps its marks for the next security.
  std::string url = m_url;
  const auto& expand = g_WebUnitExpandUrl ? g_WebUnitExpandUrl : FillSecurityOnly;
  if (!expand(url, m_perStock ? security : nullptr)) return 1;
  m_browser->Navigate(url);   // refused addresses leave the page as it is
  return 1;
}

// Needs a browser, which Create checks before the call. With a light background colour or no such
// page, nothing is loaded.
void CWebUnit::ShowDarkBackground() {
  const std::string page = g_HomePath + "kivwebbk.htm";
  if (!IsDarkColor(g_Colors[0]) || !CanOpenFile(page)) return;
  m_browser->SetSilent(1);
  // A file address needs an absolute path, while the program folder may be given as a relative
  // one.
  const fs::path file = fs::absolute(fs::path(ResolvePath(page))).lexically_normal();
  m_browser->Navigate(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString());
}

// Run once, from the first WM_SIZE that finds a security. The windows start with provisional sizes
// and Place positions them afterwards.
void CWebUnit::Create() {
  if (owner) {
    auto* b = new CWebBrowser2(owner);
    // The address check is installed before the window exists, so it covers the very first
    // navigation too.
    b->allowNavigation = IsWebUnitAddressAllowed;
    b->localFolder = g_HomePath;   // a local page's pictures and styles
    // The title and the progress show in the band above the page.
    b->changed = [this] {
      if (!inLayout || !owner) return;
      // The first 16 pixels of the band belong to the address button. A unit from (100, 50) to
      // right edge 500 refreshes x 116 to 500 and y 50 to 66.
      RECT band{rect.left + 16, rect.top, rect.right, rect.top + 16};
      owner->InvalidateRect(&band, FALSE);
    };
    if (b->Create("", WS_CHILD | WS_VISIBLE, RECT{}, owner, kWebBrowserId)) {
      m_browser = b;
    } else {
      // m_browser stays null after a failure, and Navigate, Place and BandText then return early.
      delete b;
    }
  }
  if (m_browser) {
    // The dark page goes first, so that it stays when no address is set and otherwise precedes the
    // real page.
    ShowDarkBackground();
    if (!m_url.empty()) Navigate();
  }
  // The address button of custom layouts.
  if (inLayout && owner) {
    auto* h = new CWebUrlButtonHost(this, owner);
    // The button is created only if its host was; failure of either drops the host, and the unit
    // works without a button.
    if (h->Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 16, 16}, owner) &&
        h->button.Create("…", WS_CHILD | WS_VISIBLE, RECT{0, 0, 16, 16}, h, kWebUrlButtonId)) {
      h->button.SetDrawTransparent(FALSE);
      h->button.SetDrawBorder(FALSE, FALSE);
      h->button.setToolTip("输入文件路径或网址");
      m_buttonHost = h;
    } else {
      delete h;
    }
  }
  // Set even when a window could not be created, so later size messages do not try again.
  m_created = 1;
}

// A title "News" at 40 percent gives "News  正在打开 40%"; without a title the two separating spaces
// are left out.
std::string CWebUnit::BandText() const {
  if (!m_browser) return {};
  std::string t = m_browser->Title();
  if (m_browser->Loading()) t += (t.empty() ? "" : "  ") + std::string("正在打开 ") + std::to_string(m_browser->Progress()) + "%";
  return t;
}

void CWebUnit::Place() {
  if (!m_browser) return;
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (m_buttonHost) m_buttonHost->MoveWindow(rect.left, rect.top, 16, 16, TRUE);
  // The page loses the 16 rows of the band: a height of 300 leaves 284, and one of 10 gives 0
  // instead of -6.
  if (inLayout) m_browser->MoveWindow(rect.left, rect.top + 16, w, h > 16 ? h - 16 : 0);
  else m_browser->MoveWindow(rect.left, rect.top, w, h);
  m_browser->ShowWindow(SW_SHOW);
}

LRESULT CWebUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The layout page's 33155 (the address button's command) for its active web unit.
      if (LOWORD(wParam) == kWebUrlButtonId) return EditUrl();
      return CUnit::ProcessMsg(message, wParam, lParam);
    case WM_SIZE:
      CUnit::ProcessMsg(message, wParam, lParam);
      // No browser is made for a unit without a security; creation waits for a later size message.
      if (!security) return 1;
      if (!m_created) Create();
      Place();
      return 1;
    case WM_PAINT: {
      const int w = RectWidth(rect);
      if (!security) {
        PaintInMemory([&](CDC* dc) {
          RECT r{0, 0, w, RectHeight(rect)};
          if (CBrush* b = g_DrawKit.GetBrush(6); b && !b->IsNull()) dc->FillRect(&r, b);
          else dc->FillSolidRect(&r, g_Colors[0]);
        });
        return 1;
      }
      // Navigate stands last because it acts: it runs only on a data paint (wParam 1) whose stock
      // differs from the last one. The stock is remembered only after a nonzero result.
      if (wParam == 1 && m_perStock && stockNo != m_lastStock && Navigate()) m_lastStock = stockNo;
      // The band above the browser in a custom layout (none on the standard
      // page): the page's title, and the progress while it loads.
      if (inLayout && w > 16) {
        CDC* target = BeginPaintDC();
        if (target) {
          RECT band{rect.left + 16, rect.top, rect.right, rect.top + 16};
          if (CBrush* b = g_DrawKit.GetBrush(7); b && !b->IsNull()) target->FillRect(&band, b);
          else target->FillSolidRect(&band, g_Colors[0]);
          const std::string text = BandText();
          if (!text.empty()) {
            CFont* old = target->SelectObject(g_DrawKit.GetFont(2));
            target->SetBkMode(TRANSPARENT);
            target->SetTextColor(g_Colors[7]);
            RECT r{band.left + 4, band.top, band.right - 2, band.bottom};
            target->DrawText(text.c_str(), (int)text.size(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            if (old) target->SelectObject(old);
          }
        }
        EndPaintDC(target);
      }
      return 1;
    }
    default:
      return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

CUnit* CreateWebUnit(const unit_create_info* info) { return new CWebUnit(info); }

void RegisterWebUnit() {
  RegisterUnitCreator(WEB_UNIT, CreateWebUnit);
  // Units of another class are ignored, and a null address is stored as an empty one.
  PageServices().setWebUnitUrl = [](CUnit* u, const char* url, int perStock) {
    if (auto* w = dynamic_cast<CWebUnit*>(u)) w->SetUrl(url ? url : "", 1, perStock);
  };
  // Gives the stored template with its marks, not the address after filling.
  PageServices().getWebUnitUrl = [](CUnit* u) {
    auto* w = dynamic_cast<CWebUnit*>(u);
    return w ? w->GetUrl() : std::string();
  };
}
