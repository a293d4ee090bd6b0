// The research-report and announcement pages of the held securities: the
// address of the satellite news service for a list of codes, the answer (a
// comma-separated table) fetched and written as an HTML page into the
// per-user folder, then shown in the program's web view; and the lookup
// dialog CGSDlg (860) for codes the user types. Codes typed by the user are
// URL-encoded in the address, every field of the answer HTML-escaped in the
// page. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "common/text_util.h"   // HtmlEscape
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ (a query value).
std::string UrlEncodeQueryValue(const std::string& text);
// The codes of a user's text: split at commas, blanks, semicolons and line
// ends, empty pieces dropped, at most max codes of at most 16 bytes each.
std::vector<std::string> SplitUserCodes(const std::string& text, int max);
// The lookup address: base + "/YCPJ/YJBGByCodes.aspx?codes=...&topcount=n"
// (reports) or ".../GSGGByCodes.aspx..." (announcements); each code
// URL-encoded, joined with ",". Empty for an empty base or no codes.
std::string ResearchAddress(const std::string& base, bool announcements, const std::vector<std::string>& codes,
                            int topCount);
// The CSV text (UTF-8) as an HTML page with a table: the first row is the
// header. Quoted fields ("a,b", "" for a quote) are read; at most 5,000 rows
// of 64 fields are taken. Every field is escaped.
std::string CsvAsHtml(const std::string& csv, bool announcements);

// Fetches an http or https address into *out (at most maxBytes, within
// timeoutMs); false on any failure, a status other than 200, or a longer answer.
bool HttpGetToBuffer(const std::string& address, std::string* out, std::size_t maxBytes = 4u << 20,
                     int timeoutMs = 10000);

// The four numbers of the trading account cache header used here.
struct research_counts {
  int reportTop = 5, announcementTop = 5;
  int reportCodes = 0, announcementCodes = 0;
};
// From the 1,024-byte header of zxcache.dat: int32 at 0, 4, 8 and 12; tops
// below 1 become 5, code numbers are bounded to 0..100.
research_counts ResearchCountsFromHeader(const unsigned char* header1024);

class CGSDlg : public CDialog {
public:
  enum : UINT { IDD = 860, IDC_CODES = 1001 };
  explicit CGSDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string codes;   // UTF-8, read back after OK

private:
  CStatic m_prompt;
  CEdit m_edit;
  CButton m_ok, m_cancel;
};

// Message 6054: wParam 0 the lookup dialog, 1 the reports and 2 the
// announcements of the cached codes. Shows "取数据失败!" when nothing could be
// fetched. 1 when a page was shown.
int ShowResearchReports(HWND frame, int which);
