// The options sheet and its other-options page.
#include "shell/options_sheet.h"

#include <algorithm>

#include "common/state/view_registry.h"
#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/shortcut_file.h"
#include "common/state/look_settings.h"
#include "controls/frame_bars.h"
#include "grid/hqgrid_view.h"
#include "pages/page_services.h"
#include "pages/unit_host_view.h"
#include "platform/gui/std_controls.h"
#include "shell/color_page.h"
#include "shell/ini_document.h"
#include "shell/main_frame.h"
#include "shell/shortcut_page.h"
#include "shell/tab_set_page.h"
#include "shell/user_settings.h"

namespace {
enum : UINT {
  IDC_POP_TIP = 1001, IDC_NOTIFY_DOWNLOAD, IDC_MIN_TO_TRAY, IDC_BIG_STATUS, IDC_PAGE_TIME, IDC_PAGE_LABEL,
  IDC_BIG_FONT_GRID
};
}

other_options ReadOtherOptions() {
  other_options o;
  o.HasPopTip = g_UserSettings.HasPopTip;
  o.NotifyDownLoad = g_UserSettings.NotifyDownLoad;
  o.Min2Tray = g_UserSettings.Min2Tray;
  o.BigStatusBar = g_UserSettings.BigStatusBar;
  o.AutoPageTime = g_UserSettings.AutoPageTime;
  o.BigFontGrid = g_UserSettings.BigFontGrid;
  return o;
}

int ApplyOtherOptions(const other_options& o) {
  const int changed = o.AutoPageTime != g_UserSettings.AutoPageTime;
  g_UserSettings.HasPopTip = o.HasPopTip ? 1 : 0;
  g_UserSettings.NotifyDownLoad = o.NotifyDownLoad ? 1 : 0;
  g_UserSettings.Min2Tray = o.Min2Tray ? 1 : 0;
  g_UserSettings.BigStatusBar = o.BigStatusBar ? 1 : 0;
  g_UserSettings.AutoPageTime = std::clamp(o.AutoPageTime, 4, 600);
  g_UserSettings.BigFontGrid = o.BigFontGrid ? 1 : 0;
  return changed;
}

COtherOptionsPage::COtherOptionsPage() : CPropertyPage(0, "其他选项") { SetInitialSize(360, 200); }

BOOL COtherOptionsPage::OnInitDialog() {
  struct box {
    UINT id;
    const char* text;
  };
  const box boxes[] = {{IDC_POP_TIP, "退出系统时提示"},
                       {IDC_NOTIFY_DOWNLOAD, "退出时提示下载日线数据"},
                       {IDC_MIN_TO_TRAY, "最小化到系统托盘"},
                       {IDC_BIG_STATUS, "大字状态栏"},
                       {IDC_BIG_FONT_GRID, "行情表使用大字体"}};
  int y = 12;
  for (const box& b : boxes) {
    auto* c = new CButton;
    c->Create(b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{16, y, 330, y + 20}, this, b.id);
    y += 26;
  }
  auto* label = new CStatic;
  label->Create("自动翻页间隔(秒):", WS_CHILD | WS_VISIBLE, RECT{16, y + 3, 150, y + 21}, this, IDC_PAGE_LABEL);
  auto* edit = new CEdit;
  edit->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{156, y, 216, y + 22}, this, IDC_PAGE_TIME);
  return CPropertyPage::OnInitDialog();
}

void COtherOptionsPage::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, IDC_POP_TIP, m_values.HasPopTip);
  DDX_Check(dx, IDC_NOTIFY_DOWNLOAD, m_values.NotifyDownLoad);
  DDX_Check(dx, IDC_MIN_TO_TRAY, m_values.Min2Tray);
  DDX_Check(dx, IDC_BIG_STATUS, m_values.BigStatusBar);
  DDX_Check(dx, IDC_BIG_FONT_GRID, m_values.BigFontGrid);
  DDX_Text(dx, IDC_PAGE_TIME, m_values.AutoPageTime);
  // The range the setting is read back in at the next start.
  DDV_MinMaxInt(dx, m_values.AutoPageTime, 4, 600);
}

void RestartAutoPaging(int seconds) {
  g_AutoPageTime = std::clamp(seconds, 4, 600);
  IViewRegistry* views = GetViewRegistry();
  for (int i = 0; views && i < views->GetViewCount(); ++i) {
    IOpenView* v = views->GetViewAt(i);
    if (auto* page = dynamic_cast<CUnitHostView*>(v)) {
      page->SetTimer(PAGE_TIMER_2, (UINT)g_AutoPageTime * 1000);
      page->SetTimer(PAGE_TIMER_AUTOPAGE, (UINT)g_AutoPageTime * 1000);
    } else if (auto* grid = dynamic_cast<CHqgridView*>(v)) {
      grid->SetTimer(CHqgridView::kAutoPageTimer, (UINT)g_AutoPageTime * 1000);
    }
  }
}

int RunOptionsSheet(CMainFrame& frame, int startPage) {
  CColorPage colors;          // the pages outlive the sheet
  COtherOptionsPage other;
  other.m_values = ReadOtherOptions();
  CShortCutPage shortcuts;
  shortcuts.m_table = g_Shortcuts;
  CTabSetPage tabs;
  tabs.m_tabs = UserGridTabs();
  CPropertySheet sheet("系统设置", &frame);
  sheet.AddPage(&colors);
  sheet.AddPage(&other);
  sheet.AddPage(&shortcuts);
  sheet.AddPage(&tabs);   // kOptionsTabsPage
  if (startPage >= 0 && startPage < sheet.GetPageCount()) sheet.SetActivePage(startPage);
  if (sheet.DoModal() != IDOK) return IDCANCEL;
  // Another scheme or a changed colour: every window draws in it at once,
  // and scheme.dat keeps it for the next start.
  colors.TakeChoice(&frame);
  const int bigBefore = g_UserSettings.BigStatusBar;
  const int bigGridBefore = g_UserSettings.BigFontGrid;
  if (ApplyOtherOptions(other.m_values)) RestartAutoPaging(g_UserSettings.AutoPageTime);
  if (g_UserSettings.BigFontGrid != bigGridBefore) {
    // The grids measure their font at every paint: they take the new rows at once.
    g_BigFontGrid = g_UserSettings.BigFontGrid;
    RedrawWithNewLook(&frame);
  }
  if (g_UserSettings.BigStatusBar != bigBefore) {
    // The exit does not write this key back: the choice goes into user.ini
    // now, or the next start would show the small status line again.
    CIniDocument ini;
    const std::string userIni = g_PrivatePath + "user.ini";
    ini.Load(userIni);   // a file that could not be read is not replaced
    ini.SetInt("Other", "BigStatusBar", g_UserSettings.BigStatusBar);
    ini.Save(userIni);
    // The status line takes its new height and fonts at once, as at start-up.
    CMyStatusBar& bar = frame.StatusBar();
    const int rows = g_FrameConfig.supportStatusRoll ? GetStatusBarsHeight() : 0;
    bar.SetMinHeight((g_UserSettings.BigStatusBar ? 20 : 17) + rows);
    bar.StatusWnd().Invalidate();
  }
  if (shortcuts.m_changed) {
    // The spirit takes the new shortcuts at once; shortcut.dat keeps them.
    g_Shortcuts = shortcuts.m_table;
    if (!SaveShortcuts())
      AppMessageBox(frame.GetSafeHwnd(), "快捷键文件shortcut.dat保存失败,新的快捷键只在本次运行中有效!", MB_ICONWARNING);
  }
  // The grids show the new tab row at once; gridtab.dat keeps it (the
  // writer tells the user when it cannot).
  if (tabs.m_changed) ApplyGridTabs(tabs.m_tabs);
  frame.RecalcLayout();
  return IDOK;
}
