// The web pages the program shows itself (the web unit of the pages and the
// web page window): how their address templates are filled. The identity
// and path placeholders (user name, passwords, accounts, branch, the trading
// cache, the favourites, the program and user folders) are filled only for
// the hosts of connect.cfg [URL] IdentityHosts (comma separated, none by
// default); for any other address they become empty. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "shell/link_opener.h"

struct security_record;

// The hosts (lower case) that may receive the identity placeholders.
extern std::vector<std::string> g_WebIdentityHosts;
// Reads [URL] IdentityHosts of connect.cfg in g_HomePath (missing: none).
void LoadWebPageSettings();
// True when the address is http or https on one of g_WebIdentityHosts.
bool IsWebIdentityHost(const std::string& url);
// Empties the identity and path values of v (the security stays).
void DropIdentityValues(url_template_values& v);
// Fills the address with the values of the program's state (security may be
// null); the identity values only for an identity host. False when the
// address must not be opened.
bool ExpandWebPageUrl(std::string& url, const url_template_values& values);
bool ExpandWebPageUrl(std::string& url, const security_record* s);
// The deep-query address template (connect.cfg [URL] DeepQueryURL; empty: none).
extern std::string g_WebDeepQueryUrl;

// The web addresses of the frame's information commands, from connect.cfg
// [URL] (the site of each, "http://host[:port]", without a path): ReportSite
// (研究报告, "/view.aspx?gpdm=xxxxxx"), NewsSite (公司新闻,
// "/web/list.aspx?code=xxxxxx"), UserCenterSite ("/usercenter/login.aspx"),
// OptionSite (the options page, "/ggqh/"), and CalendarURL, the whole
// address of the exchange calendar with "#ShortYear#" for the year. Each
// is "" when its key is not set or is no http or https address.
std::string SiteAddress(const std::string& site, const char* pathAndQuery);
std::string ConfiguredSiteAddress(const char* key, const char* pathAndQuery);
// The calendar address: every "#ShortYear#" replaced by the two-digit year
// ("%02d" of the year modulo 100).
std::string ExchangeCalendarAddress(const std::string& urlTemplate, int year);

class CMainFrame;
// "财经视频" by the configured mode ([Video] VideoFlag): 1 the address through
// the link opener, 2 the web page window at the configured size. True when
// the command can do something (mode 2 needs the web engine).
bool FinanceVideoAvailable();
void OpenFinanceVideo(CMainFrame& frame);
// "F11资讯": the web page window on [EXTERN] F11WebPageURL, captioned with
// F11WebPageName; available with an address and the web engine.
bool F11WebPageAvailable();
void OpenF11WebPage(CMainFrame& frame);
// "深度查询": the web page window on the deep-query address, following the
// active quote page's security; nothing without an address or the engine.
void OpenDeepQuery(CMainFrame& frame);
// "帮助说明书": the installation's HTML help (a local file, UTF-8 path) in
// the web page window. False without the web engine or when the window
// cannot be made.
bool OpenHelpPage(CMainFrame& frame, const std::string& file);
// Installs the web unit (creator, setWebUnitUrl, this expansion).
void InstallWebPages();
