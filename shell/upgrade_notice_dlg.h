// The upgrade notices the frame shows after the start: CUpgradeNoticeDlg
// (dialog 642), which offers the automatic upgrade when the client-version
// check is switched off and the last notice is long ago, and the new-version
// window, which shows the server's new-version record (tmp\needautoup.dat)
// when its upgrade mode asks for it. UI thread only.
#pragma once
#include <string>

#include "net/hq_protocol.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CMainFrame;

class CUpgradeNoticeDlg : public CDialog {
public:
  enum : UINT { IDD = 642, IDC_TEXT = 1001, IDC_NO_REMIND = 1002 };
  explicit CUpgradeNoticeDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The check box's state, also after the dialog ended.
  bool NoRemind() const { return m_noRemind; }
  CButton& NoRemindBox() { return m_box; }
  std::string Text() const { return m_text.GetWindowText(); }

private:
  CStatic m_text;
  CButton m_box, m_ok, m_cancel;
  bool m_noRemind = false;
};

// The new-version window: the newest version, the record's text and its
// change list (GBK in the record), with 确定. It comes on its own, so it
// opens modeless and without taking the keyboard.
class CNewVersionDlg : public CDialog {
public:
  enum : UINT { IDD = 643, IDC_TITLE = 1001, IDC_CHANGES = 1002 };
  CNewVersionDlg(CWnd* parent, const new_version_record& record);
  BOOL OnInitDialog() override;
  std::string Title() const { return m_title.GetWindowText(); }
  std::string Changes() const { return m_changes.GetText(); }

private:
  new_version_record m_record;
  CStatic m_title;
  CEdit m_changes;
  CButton m_ok;
};

// Which notice the frame's UM_SAVE_LAST_TIME shows.
enum upgrade_notice_kind { kUpgradeNoticeNone = 0, kUpgradeNoticeAsk = 1, kUpgradeNoticeNewVersion = 2 };
// noAutoup: connect.cfg [Other] NoAutoup; lastTime and today: dates
// (YYYYMMDD). With NoAutoup the upgrade dialog once the last notice is at
// least 100 date numbers ago (never without a last notice), else the
// new-version window.
int UpgradeNoticeKind(bool noAutoup, int lastTime, int today);
// Whether the new-version window is due for this record: mode 2 and above
// always, mode 1 when it was never shown (lastShown 0) or at least 7 days
// ago, mode 0 never.
bool NewVersionNoticeDue(const new_version_record& record, int lastShown, int today);

// Reads the stored new-version record of tmp\needautoup.dat (exactly 2,173
// bytes); 0 when there is none or it has another length.
int ReadAutoUpFlag(new_version_record* record);
// Shows the new-version window when the stored record asks for it
// (NewVersionNoticeDue against user.ini [LevelUp] NoticeTime, which it then
// sets to today), leaving the keyboard where it was; 1 when shown.
int ShowNewVersionNotice(CWnd* owner);
// The new-version window while it is open, else null.
CNewVersionDlg* ShownNewVersionNotice();
// The frame's UM_SAVE_LAST_TIME: the notice of UpgradeNoticeKind; user.ini
// [LevelUp] LastTime becomes today when the user saw the new version, chose
// the upgrade (command 33296 then goes to the frame) or asked not to be
// reminded.
void OnSaveLastTime(CMainFrame* frame);
