// The upgrade notice and the new-version window.
#include "shell/upgrade_notice_dlg.h"

#include <cstdio>
#include <cstring>

#include <QPointer>

#include "common/globals.h"
#include "common/trading_time.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "shell/global_defaults.h"
#include "shell/ini_document.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "shell/urgent_notice.h"
#include "shell/user_settings.h"

namespace {
RECT NoticeDu(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

// One key of user.ini [LevelUp], written at once (the exit's write keeps the section).
void StoreLevelUp(const char* key, int value) {
  const std::string path = g_PrivatePath + "user.ini";
  CIniDocument ini;
  ini.Load(path);
  ini.SetInt("LevelUp", key, value);
  ini.Save(path);   // a file found unreadable at start is left alone
}
}  // namespace

CUpgradeNoticeDlg::CUpgradeNoticeDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("升级提示");
  SetInitialSize(230 * 3 / 2, 92 * 13 / 8);
}

BOOL CUpgradeNoticeDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_text.Create("您已经很长时间没有升级本系统了,\n是否现在自动升级到最新版本?", vis, NoticeDu(10, 10, 210, 30), this, IDC_TEXT);
  m_box.Create("近期不再提示", vis | WS_TABSTOP | BS_AUTOCHECKBOX, NoticeDu(10, 46, 120, 12), this, IDC_NO_REMIND);
  m_ok.Create("升级", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, NoticeDu(110, 68, 50, 15), this, IDOK);
  m_cancel.Create("取消", vis | WS_TABSTOP, NoticeDu(170, 68, 50, 15), this, IDCANCEL);
  return CDialog::OnInitDialog();
}

LRESULT CUpgradeNoticeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_NO_REMIND && HIWORD(wParam) == BN_CLICKED)
    m_noRemind = m_box.GetCheck() == BST_CHECKED;
  return CDialog::WindowProc(message, wParam, lParam);
}

CNewVersionDlg::CNewVersionDlg(CWnd* parent, const new_version_record& record) : CDialog(IDD, parent), m_record(record) {
  SetTitle("新版本提示");
  SetInitialSize(300 * 3 / 2, 200 * 13 / 8);
  setAttribute(Qt::WA_ShowWithoutActivating);   // it comes while the user may be typing
}

BOOL CNewVersionDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  char version[32];
  std::snprintf(version, sizeof version, "%.2f", (double)m_record.version);
  std::string title = std::string("发现新版本 V") + version;
  const std::string text = GbkToUtf8(FieldText(m_record.text, sizeof m_record.text));
  if (!text.empty()) title += ": " + text;
  m_title.Create(title.c_str(), vis, NoticeDu(10, 8, 280, 14), this, IDC_TITLE);
  m_changes.Create(vis | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, NoticeDu(10, 26, 280, 146), this,
                   IDC_CHANGES);
  m_changes.SetText(GbkToUtf8(FieldText(m_record.changes, sizeof m_record.changes)));
  m_ok.Create("确定", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, NoticeDu(240, 178, 50, 15), this, IDOK);
  CDialog::OnInitDialog();
  return FALSE;   // no control takes the keyboard when it opens
}

int UpgradeNoticeKind(bool noAutoup, int lastTime, int today) {
  if (!noAutoup) return kUpgradeNoticeNewVersion;
  return lastTime > 0 && today - lastTime >= 100 ? kUpgradeNoticeAsk : kUpgradeNoticeNone;
}

bool NewVersionNoticeDue(const new_version_record& record, int lastShown, int today) {
  if (record.mode > 1) return true;
  if (record.mode != 1) return false;
  return lastShown <= 0 || DaysBetween(today, lastShown) >= 7;
}

int ReadAutoUpFlag(new_version_record* record) {
  if (!record) return 0;
  std::string bytes;
  if (!ReadWholeFile(g_HomePath + "tmp\\needautoup.dat", &bytes, sizeof *record + 1) || bytes.size() != sizeof *record)
    return 0;
  std::memcpy(record, bytes.data(), sizeof *record);
  return 1;
}

namespace {
// The new-version window, kept while it is open; Qt deletes it with its owner.
QPointer<CNewVersionDlg> g_newVersionDlg;
}  // namespace

CNewVersionDlg* ShownNewVersionNotice() {
  return g_newVersionDlg && g_newVersionDlg->isVisible() ? g_newVersionDlg.data() : nullptr;
}

int ShowNewVersionNotice(CWnd* owner) {
  new_version_record record{};
  if (!ReadAutoUpFlag(&record)) return 0;
  CIniDocument ini;
  ini.Load(g_PrivatePath + "user.ini");
  const int today = g_TodayDate;
  if (!NewVersionNoticeDue(record, ini.GetInt("LevelUp", "NoticeTime", 0), today)) return 0;
  // It comes on its own after the start: beside the work, the keys stay
  // with the page; 确定 closes it. A window still open from before goes.
  if (g_newVersionDlg) delete g_newVersionDlg.data();
  g_newVersionDlg = new CNewVersionDlg(owner, record);
  bool shown = false;
  ShowKeepingKeyboard([&] {
    shown = g_newVersionDlg->CreateModeless(owner);
    if (shown) g_newVersionDlg->raise();
  });
  if (!shown) {
    delete g_newVersionDlg.data();
    return 0;
  }
  StoreLevelUp("NoticeTime", today);
  return 1;
}

void OnSaveLastTime(CMainFrame* frame) {
  if (!frame) return;
  const int today = g_TodayDate;
  bool store = false;
  switch (UpgradeNoticeKind(g_LoginConfig.NoAutoup != 0, g_UserSettings.LastTime, today)) {
    case kUpgradeNoticeAsk: {
      CUpgradeNoticeDlg dlg(frame);
      if (dlg.DoModal() == IDOK) {
        store = true;
        frame->SendMessage(WM_COMMAND, 33296, 0);
      } else {
        store = dlg.NoRemind();
      }
      break;
    }
    case kUpgradeNoticeNewVersion:
      store = ShowNewVersionNotice(frame) != 0;
      break;
    default: break;
  }
  if (!store) return;
  g_UserSettings.LastTime = today;
  StoreLevelUp("LastTime", today);
}
