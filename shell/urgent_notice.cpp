// The urgent-notice window and the reading of the stored notice.
#include "shell/urgent_notice.h"

#include <cstring>
#include <ctime>

#include <QApplication>

#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "shell/main_frame.h"
#include "common/globals.h"

CUrgentNoticeDlg::CUrgentNoticeDlg(CWnd* parent) : CDialog(0, parent) { SetInitialSize(420, 300); }

BOOL CUrgentNoticeDlg::OnInitDialog() {
  SetWindowText(title.empty() ? std::string("服务器通告") : title);
  m_text.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                RECT{8, 8, 412, 256}, this, IDC_TEXT);
  m_text.SetWindowText(text);
  m_close.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{330, 266, 412, 292}, this, IDOK);
  return CDialog::OnInitDialog();
}

std::string UrgentNoticeFile(int kind) {
  if (kind == 0) return g_HomePath + "tmp\\urgent.dat";
  if (kind == 2) return g_HomePath + "tmp\\bg_urgent.dat";
  return std::string();
}

namespace {

// The server's trading date once it is known (the notice's end date is the
// server's), else the machine's date.
int Today() {
  if (g_ServerDate > 0) return g_ServerDate;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

std::string Field(const char* p, std::size_t size) { return GbkToUtf8(std::string_view(p, strnlen(p, size))); }

}  // namespace

int ShowUrgentNotice(int, int kind) {
  const std::string file = UrgentNoticeFile(kind);
  if (file.empty()) return 0;
  CWnd* owner = g_MainFrame;
  if (owner && !owner->IsWindowVisible()) return 0;   // the program is hidden
  std::string bytes;
  if (!ReadWholeFile(file, &bytes, sizeof(urgent_notice)) || bytes.size() < sizeof(urgent_notice)) return 0;
  urgent_notice n;
  std::memcpy(&n, bytes.data(), sizeof n);
  if (n.end_date < Today()) return 0;
  const std::string text = Field(n.text, sizeof n.text);
  if (text.empty()) return 0;
  CUrgentNoticeDlg dlg(owner);
  dlg.title = Field(n.title, sizeof n.title);
  dlg.text = text;
  dlg.DoModal();
  // The main window gets the keyboard back, as the window system gives it
  // back to the owner of a closed modal window (the notice can come at the
  // start, before anything else was active; without a window manager nobody
  // else does it).
  if (owner && owner->IsWindowVisible() && !QApplication::activeWindow()) {
    owner->activateWindow();
    QApplication::setActiveWindow(owner);
  }
  return 1;
}
