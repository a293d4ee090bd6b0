// The program's own web pages (see web_pages.h).
#include "shell/web_pages.h"

#include <algorithm>
#include <cctype>

#include "common/globals.h"
#include "platform/core/profile.h"
#include "units/panels/web_unit.h"

std::vector<std::string> g_WebIdentityHosts;

void LoadWebPageSettings() {
  g_WebIdentityHosts.clear();
  const std::string hosts = ProfileGetString("URL", "IdentityHosts", "", g_HomePath + "connect.cfg");
  std::size_t pos = 0;
  while (pos <= hosts.size()) {
    std::size_t comma = hosts.find(',', pos);
    if (comma == std::string::npos) comma = hosts.size();
    std::string h = hosts.substr(pos, comma - pos);
    h.erase(std::remove_if(h.begin(), h.end(), [](unsigned char c) { return std::isspace(c); }), h.end());
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (!h.empty()) g_WebIdentityHosts.push_back(h);
    pos = comma + 1;
  }
}

bool IsWebIdentityHost(const std::string& url) {
  const std::string host = WebAddressHost(url);
  if (host.empty()) return false;
  return std::find(g_WebIdentityHosts.begin(), g_WebIdentityHosts.end(), host) != g_WebIdentityHosts.end();
}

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
  const bool identity = IsWebIdentityHost(url);
  if (!identity) DropIdentityValues(v);
  if (!identity) return ExpandUrlTemplate(url, v);
  // A filled-in value must not move the address to another host.
  std::string out = url;
  if (!ExpandUrlTemplate(out, v) || WebAddressHost(out) != WebAddressHost(url)) return false;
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
