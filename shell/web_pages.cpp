// The program's own web pages (see web_pages.h).
#include "shell/web_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <QString>
#include <QUrl>

#include "common/globals.h"
#include "common/view_switch.h"
#include "common/state/view_registry.h"
#include "pages/com_view.h"
#include "platform/gui/web_view.h"
#include "shell/frame_commands.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "shell/web_page_dlg.h"
#include "platform/core/profile.h"
#include "units/panels/web_unit.h"

// Decides which address each of the program's web pages opens and which personal values may be put
// into it. InstallWebPages loads the settings and hands the expansion to the web unit; the Open
// functions check address and engine, then share OpenWebPageWindow, whose dialog calls
// ExpandWebPageUrl again when it loads a page. The settings have to be loaded first: until then
// the host list is empty, so personal values are dropped for every address, and the deep query has
// no address.
std::vector<std::string> g_WebIdentityHosts;
std::string g_WebDeepQueryUrl;

void LoadWebPageSettings() {
  g_WebIdentityHosts.clear();
  const std::string file = g_HomePath + "connect.cfg";
  g_WebDeepQueryUrl = ProfileGetString("URL", "DeepQueryURL", "", file);
  const std::string hosts = ProfileGetString("URL", "IdentityHosts", "", file);
  std::size_t pos = 0;
  // Each round takes the text up to the next comma or the end. " A,,b" gives the pieces " A", ""
  // and "b", of which "a" and "b" are kept. The last piece sets pos to size + 1, which ends the
  // loop.
  while (pos <= hosts.size()) {
    std::size_t comma = hosts.find(',', pos);
    if (comma == std::string::npos) comma = hosts.size();
    std::string h = hosts.substr(pos, comma - pos);
    // The unsigned char parameter matters: std::isspace and std::tolower are undefined for
    // negative values, which plain char can give for bytes above 127.
    h.erase(std::remove_if(h.begin(), h.end(), [](unsigned char c) { return std::isspace(c); }), h.end());
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (!h.empty()) g_WebIdentityHosts.push_back(h);
    pos = comma + 1;
  }
}

std::string SiteAddress(const std::string& site, const char* pathAndQuery) {
  // Outer spaces and trailing slashes are cut, so that a path beginning with '/' joins the site
  // with a single slash.
  std::string base = site;
  while (!base.empty() && (base.back() == '/' || base.back() == ' ')) base.pop_back();
  while (!base.empty() && base.front() == ' ') base.erase(base.begin());
  // Only the site is tested, before the path is added; the result keeps the site's own spelling,
  // not the normalised one.
  if (base.empty() || NormaliseWebAddress(base).empty()) return std::string();
  return base + (pathAndQuery ? pathAndQuery : "");
}

std::string ConfiguredSiteAddress(const char* key, const char* pathAndQuery) {
  return SiteAddress(ProfileGetString("URL", key, "", g_HomePath + "connect.cfg"), pathAndQuery);
}

std::string ExchangeCalendarAddress(const std::string& urlTemplate, int year) {
  if (NormaliseWebAddress(urlTemplate).empty()) return std::string();
  char yy[8];
  // The added 100 brings negative years into 0..99 too: 2005 gives "05", 2026 gives "26" and -1
  // gives "99".
  std::snprintf(yy, sizeof yy, "%02d", ((year % 100) + 100) % 100);
  const std::string mark = "#ShortYear#";
  std::string out = urlTemplate;
  // The search goes on behind the two digits just put in, so a replaced mark is not scanned again.
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 2)) out.replace(at, mark.size(), yy);
  return out;
}

bool IsWebIdentityHost(const std::string& url) {
  const std::string host = WebAddressHost(url);
  if (host.empty()) return false;
  // Whole hosts are compared, so a listed host does not cover its subdomains.
  return std::find(g_WebIdentityHosts.begin(), g_WebIdentityHosts.end(), host) != g_WebIdentityHosts.end();
}

// A new personal field in url_template_values has to be emptied here as well, or it would be
// filled in for hosts outside the list.
void DropIdentityValues(url_template_values& v) {
  v.userName.clear();
  v.password.clear();
  v.homePath.clear();
  v.privatePath.clear();
  v.favouriteCodes.clear();
  v.cachedAccount.clear();
  v.branch = 0;
  v.accountType = 0;
  v.tradeAccountSwitch = false;
  v.tradeLoggedIn = false;
  v.tradeAccount.clear();
  v.tradeCache.clear();
}

bool ExpandWebPageUrl(std::string& url, const url_template_values& values) {
  url_template_values v = values;
  // Decided on the template as given, before any value is filled in, so a value cannot make an
  // address count as an identity host.
  const bool identity = IsWebIdentityHost(url);
  if (!identity) DropIdentityValues(v);
  if (!identity) return ExpandUrlTemplate(url, v);
  // A filled-in value must not move the address to another host.
  std::string out = url;
  if (!ExpandUrlTemplate(out, v) || WebAddressHost(out) != WebAddressHost(url)) return false;
  // Reached only when both checks passed; on failure in this branch the caller's url is unchanged.
  url = out;
  return true;
}

bool ExpandWebPageUrl(std::string& url, const security_record* s) {
  return ExpandWebPageUrl(url, DefaultUrlValues(s));
}

void InstallWebPages() {
  LoadWebPageSettings();
  g_WebUnitExpandUrl = [](std::string& url, const security_record* s) { return ExpandWebPageUrl(url, s); };
  RegisterWebUnit();
}

namespace {

// One web page window per slot of the frame: made the first time, shown again after.
void OpenWebPageWindow(CMainFrame& f, int slot, const char* title, const std::string& url, int follow, int cx,
                       int cy, int stock) {
  // A reference into the frame's array, so assigning w below fills the slot. While the slot is
  // filled, title, url, size and stock are not looked at; the existing window is just shown.
  CWnd*& w = f.m_modeless[slot];
  if (!w) {
    CWebPageDlg::activeIsQuotePage = [] {
      IViewRegistry* r = GetViewRegistry();
      return r && dynamic_cast<CComView*>(r->GetActiveView()) != nullptr;
    };
    auto* d = new CWebPageDlg(&f, follow);
    d->title = title;
    d->urlTemplate = url;
    d->cx = cx;
    d->cy = cy;
    d->stockNo = stock;
    // The slot is filled only after Open has succeeded, so a failure leaves it null and the next
    // command tries again.
    if (!d->Open(&f)) {
      delete d;
      return;
    }
    w = d;
  }
  w->ShowWindow(SW_RESTORE);
  w->ShowWindow(SW_SHOW);
}

}  // namespace

bool FinanceVideoAvailable() {
  if (g_LoginConfig.VideoURL.empty()) return false;
  if (g_LoginConfig.VideoFlag == 1) return true;
  // Mode 1 goes to the link opener and needs no engine; mode 2 does, and any other value turns the
  // command off.
  return g_LoginConfig.VideoFlag == 2 && WebEngineAvailable();
}

void OpenFinanceVideo(CMainFrame& f) {
  if (!FinanceVideoAvailable()) return;
  if (g_LoginConfig.VideoFlag == 1) {
    OpenLink(f.GetSafeHwnd(), g_LoginConfig.VideoURL, 0);
    return;
  }
  OpenWebPageWindow(f, MODELESS_VIDEO, "财经视频", g_LoginConfig.VideoURL, 0, g_LoginConfig.WndCx,
                    g_LoginConfig.WndCy, -1);
}

bool F11WebPageAvailable() { return !g_LoginConfig.F11WebPageURL.empty() && WebEngineAvailable(); }

void OpenF11WebPage(CMainFrame& f) {
  if (!F11WebPageAvailable()) return;
  const std::string& name = g_LoginConfig.F11WebPageName;
  OpenWebPageWindow(f, MODELESS_F11_PAGE, name.empty() ? "F11资讯" : name.c_str(), g_LoginConfig.F11WebPageURL, 0, 760,
                    520, -1);
}

bool OpenHelpPage(CMainFrame& f, const std::string& file) {
  if (file.empty() || !WebEngineAvailable()) return false;
  // Full encoding turns a space or '#' in the path into %20 or %23, so that no part of the file
  // name is read as a fragment.
  const std::string url = QUrl::fromLocalFile(QString::fromStdString(file)).toString(QUrl::FullyEncoded).toStdString();
  OpenWebPageWindow(f, MODELESS_HELP_PAGE, "帮助说明书", url, 0, 820, 600, -1);
  // OpenWebPageWindow returns nothing; the filled slot is the sign of success.
  return f.m_modeless[MODELESS_HELP_PAGE] != nullptr;
}

void OpenDeepQuery(CMainFrame& f) {
  if (g_WebDeepQueryUrl.empty() || !WebEngineAvailable()) return;
  // The active security here is only the starting one; later changes reach the window through its
  // own timer.
  OpenWebPageWindow(f, MODELESS_DEEP_QUERY, "深度查询", g_WebDeepQueryUrl, 1, 620, 330, GetActiveSecurityNo());
}
