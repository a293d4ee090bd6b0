// The start page, the advertisement texts and the trend-navigation tables.
#include "shell/start_page_dlg.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>

#include "common/globals.h"
#include "grid/xml_pages.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/gui/web_view.h"

namespace fs = std::filesystem;

// Opens a dialog that shows a local page for a few seconds, reads two short texts from an ini file
// and keeps item tables parsed from XML. ShowStartPageIfPresent tests the address before it builds
// the dialog; OnInitDialog then derives the address again, and a timer ends the dialog. The first
// address and later navigation both pass the Inside test on the home folder. LoadTendXmlInfo
// refills g_TendItems through ParseTendXml, so an index from FindTendItemByName holds only until
// the next load or free.
std::string g_AdString1, g_AdString2;
std::vector<tend_item> g_TendItems;
std::vector<std::string> g_StartPagesShown;

namespace {

// 4 MiB. The loader asks for one byte more, so a file of exactly this size is kept and a longer
// one is told apart.
constexpr std::size_t kMaxXmlBytes = 4u << 20;

// Compares whole path components, not text, so a folder "app" does not match "app2". The caller
// passes file already canonical. An empty last component, as a trailing separator leaves, ends the
// comparison.
bool Inside(const fs::path& file, const std::string& folder) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(ResolvePath(folder)), ec);
  if (ec) return false;
  auto b = base.begin(), f = file.begin();
  for (; b != base.end() && !b->empty(); ++b, ++f)
    if (f == file.end() || *f != *b) return false;
  return true;
}

std::string Cut(std::string s, std::size_t most) {
  if (s.size() <= most) return s;
  s.resize(most);
  // Do not leave half a UTF-8 character at the end.
  while (!s.empty() && ((unsigned char)s.back() & 0xC0) == 0x80) s.pop_back();
  // A lead byte left without its followers goes too: three-byte characters cut at 64 end at 63
  // bytes.
  if (!s.empty() && ((unsigned char)s.back() & 0x80)) s.pop_back();
  return s;
}

}  // namespace

std::string StartPageAddress(const std::string& urlTemplate) {
  std::string path = urlTemplate;
  const std::string mark = "##homepath##";
  const std::size_t at = path.find(mark);
  // Without the mark there is no address, even if the path exists.
  if (at == std::string::npos) return std::string();
  path.replace(at, mark.size(), g_HomePath);
  std::error_code ec;
  // Resolving ".." and links first lets Inside judge where the file really lies.
  const fs::path file = fs::weakly_canonical(fs::path(ResolvePath(path)), ec);
  if (ec || !fs::is_regular_file(file, ec) || !Inside(file, g_HomePath)) return std::string();
  return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString();
}

CStartPageDlg::CStartPageDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(640, 420); }

BOOL CStartPageDlg::OnInitDialog() {
  m_address = StartPageAddress(urlTemplate);
  m_browser = new CWebBrowser2(this);
  m_browser->SetSilent(1);
  m_browser->localFolder = g_HomePath;   // the pictures and styles beside the pages
  // Only the installation's own pages.
  m_browser->allowNavigation = [](const std::string& url) {
    const QUrl u(QString::fromStdString(url));
    if (!u.isLocalFile()) return false;
    std::error_code ec;
    // Resolved as in StartPageAddress, so a link with ".." cannot lead out of the home folder.
    const fs::path file = fs::weakly_canonical(fs::path(u.toLocalFile().toStdString()), ec);
    return !ec && Inside(file, g_HomePath);
  };
  RECT rc;
  GetClientRect(&rc);
  m_browser->Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_BROWSER);
  if (!m_address.empty()) m_browser->Navigate(m_address);
  SetTimer(kTimerClose, kCloseMs);
  return CDialog::OnInitDialog();
}

LRESULT CStartPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerClose) {
    KillTimer(kTimerClose);
    EndDialog(IDOK);
    return 0;
  }
  // Sizes can arrive before OnInitDialog has made the browser.
  if (message == WM_SIZE && m_browser) {
    RECT rc;
    GetClientRect(&rc);
    m_browser->MoveWindow(&rc);
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

int ShowStartPageIfPresent() {
  const std::string tmpl = "##homepath##pages\\kc.htm";
  // Checked up front so that no empty dialog appears.
  if (StartPageAddress(tmpl).empty() || !WebEngineAvailable()) return 0;
  CStartPageDlg dlg;
  dlg.urlTemplate = tmpl;
  dlg.DoModal();
  g_StartPagesShown.push_back(dlg.Address());
  return 1;
}

void ReadAdStrings() {
  const std::string file = g_PrivatePath + "hq_cache\\neednote.dat";
  // Converted before the cut, because the limit counts UTF-8 bytes.
  g_AdString1 = Cut(GbkToUtf8(ProfileGetString("F10", "ADSTR1", "", file)), 255);
  g_AdString2 = Cut(GbkToUtf8(ProfileGetString("F10", "ADSTR2", "", file)), 255);
}

std::vector<tend_item> ParseTendXml(const std::string& xml, int table) {
  std::vector<tend_item> out;
  QXmlStreamReader r(QByteArray(xml.data(), (qsizetype)xml.size()));
  // atEnd also turns true after a parse error, which ends the loop with the earlier items kept.
  while (!r.atEnd() && (int)out.size() < kTendItemsPerFile) {
    if (r.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = r.attributes();
    const std::string name = Cut(a.value("name").toString().trimmed().toStdString(), 64);
    if (name.empty()) continue;
    tend_item it;
    it.name = name;
    bool ok = false;
    const int id = a.value("id").toInt(&ok);
    // A missing or non-numeric id becomes 0, the same as a written 0.
    it.id = ok ? id : 0;
    // A "url" attribute wins by being present, even when it is empty.
    const QStringView link = a.hasAttribute("url") ? a.value("url") : a.value("cmd");
    it.link = Cut(link.toString().toStdString(), 512);
    it.table = table;
    out.push_back(std::move(it));
  }
  return out;
}

int LoadTendXmlInfo() {
  g_TendItems.clear();
  // The position in this array is the table number stored in each item.
  const char* const files[3] = {"tend_std.xml", "tend_qs.xml", "diy\\tend_diy.xml"};
  for (int t = 0; t < 3; ++t) {
    std::string text;
    // A table beyond the bound counts as missing.
    if (!ReadWholeFile(g_PrivatePath + files[t], &text, kMaxXmlBytes + 1) || text.size() > kMaxXmlBytes) continue;
    std::vector<tend_item> items = ParseTendXml(text, t);
    g_TendItems.insert(g_TendItems.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  // The XML pages' categories, groups and pages of the same files.
  LoadXmlNavigation(g_PrivatePath);
  return (int)g_TendItems.size();
}

void FreeTendXmlInfo() {
  g_TendItems.clear();
  g_TendItems.shrink_to_fit();
  g_XmlNav = xml_navigation{};
}

int FindTendItemByName(const std::string& name) {
  auto lower = [](std::string s) {
    // Bytes of multi-byte characters lie above the ASCII range and stay as they are.
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
  };
  const std::string want = lower(name);
  // With duplicate names the first item wins, so a lower table number comes before a higher one.
  for (std::size_t i = 0; i < g_TendItems.size(); ++i)
    if (lower(g_TendItems[i].name) == want) return (int)i;
  return -1;
}
