// The options sheet "系统设置" (command 32958) with the settings pages this
// build has: the colours (shell/color_page.h) and the other options (exit
// question, download offer, the notification area, the automatic paging
// interval, the status bar) and the user's security shortcuts
// (shell/shortcut_page.h) and the quote grid's tabs (shell/tab_set_page.h). What
// OK writes is in plain functions the tests call. UI thread only.
#pragma once
#include "platform/gui/property_sheet.h"

class CMainFrame;

struct other_options {
  int HasPopTip = 1;        // ask before the program exits
  int NotifyDownLoad = 1;   // offer the after-hours download at exit
  int Min2Tray = 0;         // minimise to the notification area
  int BigStatusBar = 0;
  int AutoPageTime = 8;     // seconds, 4..600
  int BigFontGrid = 0;      // the quote grids in the large font (font setting 7)
};
// The current values of the user settings.
other_options ReadOtherOptions();
// Copies the values into the user settings; 1 when the paging interval changed.
int ApplyOtherOptions(const other_options& o);

class COtherOptionsPage : public CPropertyPage {
public:
  COtherOptionsPage();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  other_options m_values;
};

// The automatic page turning of every open page and quote grid every
// seconds (4..600) from now on, as the setting is.
void RestartAutoPaging(int seconds);

// The sheet's pages by position: the tabs page is the fourth.
enum : int { kOptionsColorPage = 0, kOptionsOtherPage = 1, kOptionsShortcutPage = 2, kOptionsTabsPage = 3 };

// Shows the sheet (the first page startPage when it exists) and applies OK.
// Returns IDOK or IDCANCEL.
int RunOptionsSheet(CMainFrame& frame, int startPage);
