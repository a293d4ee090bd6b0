// Research-report pages of the held securities.
#include "shell/research_reports.h"

#include "common/text_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "platform/core/gbk.h"
#include "shell/frame_commands.h"
#include "shell/interface_options.h"
#include "shell/login_cache.h"
#include "shell/main_frame.h"
#include "shell/web_page_dlg.h"

namespace {
// Fetches research reports or announcements for a set of stock codes and shows them as a local web
// page. ShowResearchReports takes the codes from CGSDlg or from the cached records, builds the
// address with ResearchAddress and downloads with HttpGetToBuffer. The answer is turned from GBK
// into UTF-8, made into a table by CsvAsHtml and written to a file, which the web window then
// loads. A failure before the page is written shows a message and leaves the window as it was.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }
constexpr int kMaxRows = 5000, kMaxFields = 64;
}  // namespace

std::string UrlEncodeQueryValue(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned, since a byte of 0x80 or more could otherwise be negative and index outside
  // the hex table. A comma, 0x2C, becomes "%2C".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += (char)c;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> SplitUserCodes(const std::string& text, int max) {
  std::vector<std::string> out;
  std::string cur;
  // Ends the current piece. Empty pieces are skipped, so "a,,b" gives two codes; once max codes
  // are held, later ones are dropped.
  auto flush = [&] {
    if (!cur.empty() && (int)out.size() < max) out.push_back(cur.substr(0, 16));
    cur.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';' || c == '\r' || c == '\n' || c == '\t') flush();
    else cur += c;
  }
  // The last code has no separator behind it and would be lost without this call.
  flush();
  return out;
}

std::string ResearchAddress(const std::string& base, bool announcements, const std::vector<std::string>& codes,
                            int topCount) {
  if (base.empty() || codes.empty()) return std::string();
  std::string joined;
  for (const std::string& c : codes) {
    // Only the separating commas stay raw; a comma inside a code is encoded, so the two cannot be
    // confused.
    if (!joined.empty()) joined += ',';
    joined += UrlEncodeQueryValue(c);
  }
  // Trailing slashes are removed because the appended path begins with one.
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + (announcements ? "/YCPJ/GSGGByCodes.aspx?codes=" : "/YCPJ/YJBGByCodes.aspx?codes=") + joined +
         "&topcount=" + std::to_string(topCount);
}

std::string CsvAsHtml(const std::string& csv, bool announcements) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // quoted is set between quotation marks, where commas and line ends are plain text. any is set
  // once the row holds something other than a carriage return, so blank lines yield no row, while
  // a line with just "," yields two empty fields.
  bool quoted = false, any = false;
  auto endField = [&] {
    if ((int)row.size() < kMaxFields) row.push_back(field);
    field.clear();
  };
  auto endRow = [&] {
    endField();
    if (any && (int)rows.size() < kMaxRows) rows.push_back(row);
    row.clear();
    any = false;
  };
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      // The doubled quote has to be tested before the single one, or the first of the pair would
      // end the field. The extra ++i steps over the second.
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      endField();
      any = true;
    } else if (c == '\n') {
      endRow();
    } else if (c != '\r') {
      field += c;
      any = true;
    }
  }
  // Takes in a last row that has no line end after it.
  if (any || !field.empty()) endRow();
  const char* title = announcements ? "公司公告" : "研究报告";
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  html += title;
  html += "</title></head><body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    html += "<tr>";
    for (const std::string& f : rows[r]) {
      html += r == 0 ? "<th>" : "<td>";
      html += HtmlEscape(f);
      html += r == 0 ? "</th>" : "</td>";
    }
    html += "</tr>\n";
  }
  html += "</table>\n</body></html>\n";
  return html;
}

// Makes the download synchronous by running a local event loop until the reply finishes. Both the
// size limit and the timeout call abort(), which makes the reply finish and so ends the loop; *out
// stays empty on failure.
bool HttpGetToBuffer(const std::string& address, std::string* out, std::size_t maxBytes, int timeoutMs) {
  if (!out) return false;
  out->clear();
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return false;
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  bool tooLong = false;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 got, qint64) {
    if ((std::size_t)got > maxBytes) {
      tooLong = true;
      reply->abort();
    }
  });
  // With the loop as context object, the timer dies with it and cannot touch the deleted reply
  // after an early return.
  QTimer::singleShot(timeoutMs, &loop, [&] { reply->abort(); });
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  bool ok = !tooLong && reply->error() == QNetworkReply::NoError && status == 200;
  if (ok) {
    const QByteArray data = reply->readAll();
    // Checked again on the bytes actually read, as the progress signal alone need not have seen
    // the final size.
    if ((std::size_t)data.size() > maxBytes) ok = false;
    else out->assign(data.constData(), (std::size_t)data.size());
  }
  delete reply;
  return ok;
}

// A null header gives the defaults: tops of 5 and no codes. Stored values 0, 8, 250, -1 become
// tops 5 and 8, then 100 and 0 codes.
research_counts ResearchCountsFromHeader(const unsigned char* h) {
  research_counts c;
  if (!h) return c;
  std::int32_t v[4];
  std::memcpy(v, h, sizeof v);
  c.reportTop = v[0] < 1 ? 5 : v[0];
  c.announcementTop = v[1] < 1 ? 5 : v[1];
  c.reportCodes = std::clamp<std::int32_t>(v[2], 0, 100);
  c.announcementCodes = std::clamp<std::int32_t>(v[3], 0, 100);
  return c;
}

CGSDlg::CGSDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("研究报告查询");
  SetInitialSize(220 * 3 / 2, 70 * 13 / 8);
}

BOOL CGSDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_prompt.Create("请输入股票代码(多个代码用逗号分隔):", vis, Du(8, 8, 204, 10), this);
  m_edit.Create(vis | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, Du(8, 22, 204, 13), this, IDC_CODES);
  m_edit.SetLimitText(400);
  m_ok.Create("确定", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(104, 46, 50, 15), this, IDOK);
  m_cancel.Create("取消", vis | WS_TABSTOP, Du(162, 46, 50, 15), this, IDCANCEL);
  SetDefID(IDOK);
  const BOOL r = CDialog::OnInitDialog();
  GotoDlgCtrl(&m_edit);
  return r;
}

void CGSDlg::OnOK() {
  // Copied out while the edit control still exists; the caller reads it after DoModal.
  codes = m_edit.GetText();
  CDialog::OnOK();
}

int ShowResearchReports(HWND frame, int which) {
  if (which < 0 || which > 2) return 0;
  unsigned char header[1024] = {};
  ReadTradeAccountCache(nullptr, 0, header);
  const research_counts counts = ResearchCountsFromHeader(header);
  std::vector<std::string> codes;
  if (which == 0) {
    CGSDlg dlg(CWnd::FromHandle(frame));
    if (dlg.DoModal() != IDOK) return 0;
    // Converted first, so the 16-byte limit and the percent-encoding both work on GBK bytes.
    codes = SplitUserCodes(Utf8ToGbk(dlg.codes), 100);
    if (codes.empty()) return 0;
  } else {
    std::vector<unsigned char> records(100 * 96);
    const int n = std::clamp(ReadCcCache(records.data(), 100), 0, 100);
    const int want = which == 1 ? counts.reportCodes : counts.announcementCodes;
    // Empty records do not count towards the wanted number. If no code is found, the address comes
    // out empty and the failure message below is shown.
    for (int i = 0; i < n && (int)codes.size() < want; ++i) {
      const char* t = reinterpret_cast<const char*>(records.data() + (std::size_t)i * 96);
      // strnlen keeps the read within the 96-byte record even when it has no terminator.
      const std::string code(t, strnlen(t, 96));
      if (!code.empty()) codes.push_back(code);
    }
  }
  const bool announcements = which == 2;
  const std::string address =
      ResearchAddress(g_InterfaceOptions.YvekHttp, announcements, codes,
                      announcements ? counts.announcementTop : counts.reportTop);
  std::string answer;
  if (address.empty() || !HttpGetToBuffer(address, &answer)) {
    AppMessageBox(frame, "取数据失败!", MB_ICONERROR);
    return 0;
  }
  // The service answers in GBK.
  const std::string page = CsvAsHtml(GbkToUtf8(answer), announcements);
  const std::string path = g_PrivatePath + "meta_yvek.htm";
  if (!WriteFileAtomic(path, page)) {
    AppMessageBox(frame, "取数据失败!", MB_ICONERROR);
    return 0;
  }
  // The page in the program's web window, made the first time and loaded again after.
  const std::string url = QUrl::fromLocalFile(QString::fromStdString(ResolvePath(path))).toString().toStdString();
  if (!g_MainFrame) return 0;
  // A reference to the frame's slot, so the assignment below makes the new window available to the
  // next call. It is filled only after Open succeeds, which keeps a deleted window out of it.
  CWnd*& slot = g_MainFrame->m_modeless[MODELESS_RESEARCH];
  auto* d = dynamic_cast<CWebPageDlg*>(slot);
  if (!d) {
    d = new CWebPageDlg(g_MainFrame, 0);
    d->title = announcements ? "公司公告" : "研究报告";
    d->urlTemplate = url;
    d->cx = 640;
    d->cy = 420;
    if (!d->Open(g_MainFrame)) {
      delete d;
      return 0;
    }
    slot = d;
  } else {
    d->SetWindowText(announcements ? "公司公告" : "研究报告");
    d->urlTemplate = url;
    d->ShowPage(-1);
  }
  d->ShowWindow(SW_RESTORE);
  d->ShowWindow(SW_SHOW);
  return 1;
}
