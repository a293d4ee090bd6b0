// The start-up extras: the start page (CStartPageDlg, dialog 11012, a web
// page of the installation shown for a few seconds while the terminal
// starts), the advertisement texts of the F10 pages (ReadAdStrings) and the
// trend-navigation tables (LoadTendXmlInfo). The files come from the
// installation and the server's updates: every one is read bounded and a
// malformed one counts as missing. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class CWebBrowser2;

class CStartPageDlg : public CDialog {
public:
  enum : UINT { IDD = 11012, IDC_BROWSER = 1001, kTimerClose = 1, kCloseMs = 6000 };
  explicit CStartPageDlg(CWnd* parent = nullptr);
  // "##homepath##" becomes the installation folder.
  std::string urlTemplate;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The address the template gave (a file address), empty when none.
  std::string Address() const { return m_address; }
  CWebBrowser2* Browser() const { return m_browser; }

private:
  std::string m_address;
  CWebBrowser2* m_browser = nullptr;
};

// The file address of a template ("##homepath##pages\kc.htm"); empty when the
// file it names is not inside the installation or is missing.
std::string StartPageAddress(const std::string& urlTemplate);
// Start step: the start page when pages\kc.htm is there and the build can
// show web pages; it closes itself. 1 when it was shown.
int ShowStartPageIfPresent();
// The address each start page of this run showed (for the checks of a run).
extern std::vector<std::string> g_StartPagesShown;

// The two advertisement texts ([F10] ADSTR1 and ADSTR2 of
// hq_cache\neednote.dat, UTF-8, at most 255 bytes each; empty when missing).
extern std::string g_AdString1, g_AdString2;
void ReadAdStrings();

// One entry of the trend-navigation tables.
struct tend_item {
  std::string name;    // UTF-8, at most 64 bytes
  int id = 0;
  std::string link;    // the item's "url" or "cmd" attribute, at most 512 bytes
  int table = 0;       // 0 tend_std.xml, 1 tend_qs.xml, 2 diy\tend_diy.xml
};
extern std::vector<tend_item> g_TendItems;
inline constexpr int kTendItemsPerFile = 2000;
// The items of one table's XML text: every element with a non-empty "name"
// attribute, at most kTendItemsPerFile; a malformed text gives the items read
// before the fault.
std::vector<tend_item> ParseTendXml(const std::string& xml, int table);
// Loads tend_std.xml, tend_qs.xml and diy\tend_diy.xml of the per-user folder
// (at most 4 MiB each) into g_TendItems; returns the number of items.
int LoadTendXmlInfo();
void FreeTendXmlInfo();
// The index in g_TendItems of the item of that name (ASCII letters compared
// without regard to case); -1 when none.
int FindTendItemByName(const std::string& name);
