// The analysis chart's interval statistics and the report analysis view:
// its 阶段排行 button opens the period ranking with the marked dates, its
// 板块排行 button the hot-sector report of the view for them.
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "grid/his_view.h"
#include "grid/period_rank_dlg.h"
#include "platform/gui/window.h"
#include "shell/local_data_questions.h"
#include "shell/user_settings.h"
#include "units/fxt/interval_stat_dlg.h"

void InstallReportWiring() {
  // The hot-sector kind the report starts with (user.ini [Other] CurBlockFlag).
  g_HotSectorKind = g_UserSettings.CurBlockFlag >= 0 && g_UserSettings.CurBlockFlag <= 6 ? g_UserSettings.CurBlockFlag : 0;
  g_HotSectorLocalDataCheck = [](CWnd* owner) { return ConfirmLocalDataComplete(owner, 0); };
  g_IntervalStatPeriodRank = [](int start, int end) {
    HWND main = GetMainWindowHandle();
    CPeriodRankDlg dlg(main ? CWnd::FromHandle(main) : nullptr);
    dlg.m_start = start;
    dlg.m_end = end;
    dlg.DoModal();
  };
  g_IntervalStatHotSectors = [](int start, int end) {
    CloseViewByName("His");
    g_ReportStartMode = 0;
    if (auto* view = dynamic_cast<CHisView*>(OpenViewByName("His")))
      if (view->HotSector()) view->HotSector()->SetDate(start, end);
  };
}
