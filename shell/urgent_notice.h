// The urgent notice: the server's notice stored by the login and the main
// frame (tmp\urgent.dat) or by the notice thread (tmp\bg_urgent.dat), shown
// in a small window with its title and text.
#pragma once
#include <functional>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CWnd;

// The urgent-notice window: the title as its caption, the text read-only. It
// opens without taking the keyboard.
class CUrgentNoticeDlg : public CDialog {
public:
  enum : UINT { IDC_TEXT = 1000 };
  explicit CUrgentNoticeDlg(CWnd* parent = nullptr);
  std::string title;   // UTF-8
  std::string text;    // UTF-8
  BOOL OnInitDialog() override;
  CEdit& Text() { return m_text; }

private:
  CEdit m_text;
  CButton m_close;
};

// The notice file of kind 0 (server notice) and 2 (background notice, the
// notice thread's); empty for any other kind.
std::string UrgentNoticeFile(int kind);
// Reads the stored notice of kind and shows the urgent-notice window when
// its end date (YYYYMMDD) is not before today and its text is not empty;
// nothing while the main window is hidden. automatic: shown on its own
// (after an answer) rather than asked for. The window is one, kept, showing
// the newest notice, and it leaves the keyboard where it was. 1 when it
// showed the notice.
int ShowUrgentNotice(int automatic, int kind);
// The urgent-notice window while it is open, else null.
CUrgentNoticeDlg* ShownUrgentNotice();
// Runs show, which opens or raises a window that comes on its own, and
// leaves the keyboard where it was: the window that was active (else the
// main window) is active again, and the focus widget has the focus again.
void ShowKeepingKeyboard(const std::function<void()>& show);
// The open urgent-notice window takes the keyboard (the user asked for it).
void ActivateUrgentNotice();
