// The web page unit of the pages (WEB_UNIT): an embedded browser showing an
// address that may name the page's security ("xxxxxx" the code, "!!" sz or
// sh) and then follows it. It navigates only to http and https addresses and
// to local pages under the program and user folders. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "pages/unit.h"

class CWebBrowser2;
class CWnd;

// Fills an address template for the web unit (security may be null);
// false when the address must not be opened. The shell installs the full
// one (identity placeholders only for the allowed hosts); the default
// fills only the security's code and market.
extern std::function<bool(std::string& url, const security_record* s)> g_WebUnitExpandUrl;

// True for an address the web unit may show: http or https with a host,
// about:blank, or a file under the program folder (g_HomePath) or the user
// folder (g_PrivatePath), after its links and ".." are resolved.
bool IsWebUnitAddressAllowed(const std::string& url);

class CWebUnit : public CUnit {
public:
  explicit CWebUnit(const unit_create_info* info);
  ~CWebUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Stores the address (the last stock forgotten); per stock when it holds
  // "xxxxxx" or perStock is set; navigates at once when navigate is set. 0.
  int SetUrl(const std::string& url, int navigate, int perStock);
  std::string GetUrl() const { return m_url; }
  // Loads the filled-in address: 0 without a browser or an area, or when the
  // address is refused; 1 once it was tried.
  int Navigate();

  // The address button's dialog (CInputPathDlg): on OK the trimmed entry
  // becomes the address and is shown (a local path as its file address).
  // 1 after OK.
  int EditUrl();
  CWnd* ButtonHost() const { return m_buttonHost; }

  int Created() const { return m_created; }
  int PerStock() const { return m_perStock; }
  int LastStock() const { return m_lastStock; }
  CWebBrowser2* Browser() const { return m_browser; }
  // What the band above the page of a custom layout shows: the page's title
  // and, while it loads, "正在打开 n%".
  std::string BandText() const;

private:
  void Create();
  void Place();
  void ShowDarkBackground();
  int m_created = 0;
  CWebBrowser2* m_browser = nullptr;
  CWnd* m_buttonHost = nullptr;   // the holder of the address button (custom layouts)
  std::string m_url;
  int m_perStock = 0;
  std::int16_t m_lastStock = -1;
};

// The creator of the unit factory.
CUnit* CreateWebUnit(const unit_create_info* info);
// Registers CreateWebUnit for WEB_UNIT and the pages' setWebUnitUrl.
void RegisterWebUnit();

// The page id of the browser and of the address button of custom layouts.
inline constexpr UINT kWebBrowserId = 363;
inline constexpr UINT kWebUrlButtonId = 33155;
