// The urgent-notice window and the reading of the stored notice.
#include "shell/urgent_notice.h"

#include <cstring>
#include <ctime>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "shell/main_frame.h"
#include "common/globals.h"

CUrgentNoticeDlg::CUrgentNoticeDlg(CWnd* parent) : CDialog(0, parent) {
  SetInitialSize(420, 300);
  setAttribute(Qt::WA_ShowWithoutActivating);   // it comes while the user may be typing
}

BOOL CUrgentNoticeDlg::OnInitDialog() {
  SetWindowText(title.empty() ? std::string("服务器通告") : title);
  m_text.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                RECT{8, 8, 412, 256}, this, IDC_TEXT);
  m_text.SetWindowText(text);
  m_close.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{330, 266, 412, 292}, this, IDOK);
  CDialog::OnInitDialog();
  return FALSE;   // no control takes the keyboard when it opens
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

// The window of the notices that come on their own: one, kept, shown again
// with the newest notice. Qt deletes it with the main window.
QPointer<CUrgentNoticeDlg> g_shownNotice;

// The keyboard stays where it was: the window that was active is active
// again and the widget that had the focus has it again (the window system
// may activate a window that is shown, and does so later, so this is done
// at once and once more when the events of the show are through).
void KeepKeyboard(const QPointer<QWidget>& active, const QPointer<QWidget>& focus) {
  if (!active || !active->isVisible() || QApplication::activeModalWidget()) return;
  if (QApplication::activeWindow() != active) {
    active->activateWindow();
    QApplication::setActiveWindow(active);
  }
  if (focus && focus->isVisible() && focus->window() == active && QApplication::focusWidget() != focus)
    focus->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

CUrgentNoticeDlg* ShownUrgentNotice() {
  return g_shownNotice && g_shownNotice->isVisible() ? g_shownNotice.data() : nullptr;
}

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
  const std::string title = Field(n.title, sizeof n.title);
  // The notice does not take the keyboard: it comes on its own, at the
  // start or with an answer, while the user may be typing a code. It opens
  // beside the work; 关闭 (or Esc once it is clicked) closes it.
  const bool made = !g_shownNotice;
  if (made) g_shownNotice = new CUrgentNoticeDlg(owner);
  g_shownNotice->title = title;
  g_shownNotice->text = text;
  bool shown = true;
  ShowKeepingKeyboard([&] {
    if (made) {
      if (!g_shownNotice->CreateModeless(owner)) {
        delete g_shownNotice.data();
        shown = false;
        return;
      }
    } else {
      g_shownNotice->SetWindowText(title.empty() ? std::string("服务器通告") : title);
      g_shownNotice->Text().SetWindowText(text);
      ShowTopLevelPainted(g_shownNotice);
    }
    g_shownNotice->raise();
  });
  return shown ? 1 : 0;
}

void ShowKeepingKeyboard(const std::function<void()>& show) {
  // (At the start nothing may be active yet: the main window is then.)
  QWidget* was = QApplication::activeWindow();
  if (!was && g_MainFrame) was = g_MainFrame->window();
  const QPointer<QWidget> active = was, focus = QApplication::focusWidget();
  show();
  KeepKeyboard(active, focus);
  QTimer::singleShot(0, [active, focus] { KeepKeyboard(active, focus); });
}

void ActivateUrgentNotice() {
  CUrgentNoticeDlg* w = ShownUrgentNotice();
  if (!w) return;
  w->activateWindow();
  QApplication::setActiveWindow(w);
  if (QWidget* close = w->GetDlgItem(IDOK)) close->setFocus(Qt::ActiveWindowFocusReason);
}
