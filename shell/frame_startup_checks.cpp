// The main frame's start-up checks.
#include "shell/frame_startup_checks.h"

#include "shell/splash_wnd.h"

#include "common/globals.h"
#include "common/state/shell_state.h"
#include "common/trading_time.h"
#include "data/history.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "shell/link_opener.h"
#include "shell/local_data_questions.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"

namespace {

constexpr int kAfterClose = 940;   // 15:40, the day's data are complete on the server

}  // namespace

int LocalDayDataIncomplete(int lastLocal, int tradingDate, int minuteOfDay, int listNotCurrent) {
  if (!IsValidDate(tradingDate) || lastLocal >= tradingDate) return 0;
  int before = PrevDate(tradingDate);
  for (int i = 0; i < 7 && (Weekday(before) == 0 || Weekday(before) == 6); ++i) before = PrevDate(before);
  return listNotCurrent || minuteOfDay > kAfterClose || lastLocal < before ? 1 : 0;
}

void RunStartupChecks(CMainFrame* frame) {
  if (!frame) return;
  // The splash goes; the tip of the day when the user asked for it at start.
  CSplashWnd::HideSplashScreen();
  if (g_UserSettings.StartTips) frame->PostMessage(WM_COMMAND, 182, 0);
  // The server's notice stored by the login, shown as asked for (not as a
  // fresh answer).
  // Then the upgrade notice (no edition here suppresses it).
  if (!g_Offline) {
    if (!g_FrameConfig.noUrgent) frame->PostMessage(UM_NOTICE_READY, 0, 1);
    frame->PostMessage(UM_SAVE_LAST_TIME, 0, 0);
  }

  if (g_Online && g_UserSettings.LocalData) {
    const int trading = g_ServerDate > 0 ? g_ServerDate : g_ListDate;
    SYSTEMTIME t;
    GetLocalTimeAdjusted(&t);
    if (LocalDayDataIncomplete(GetLastDayFileDate(), trading, t.wHour * 60 + t.wMinute, g_ListNotCurrent))
      AskDownloadData(frame, "您选择了本地数据模式,经检测,本地日线数据可能不全,\r\n\r\n现在是否要下载补全?\n\n");
  }

  // The link the server asked to show at login, offered now.
  AskServerLink(frame->GetSafeHwnd());

  if (g_Dorrick.handle && g_Dorrick.QS_MainFrameCreated) {
    using MainFrameCreatedFn = int (*)(HWND frame, int value);
    reinterpret_cast<MainFrameCreatedFn>(g_Dorrick.QS_MainFrameCreated)(frame->GetSafeHwnd(), 0);
  }
}
