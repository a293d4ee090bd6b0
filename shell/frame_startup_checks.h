// The checks the main frame runs once its window is up (UM_LOCAL_DATA_CHECK,
// posted at the end of its creation): the stored server notice, the offer to
// complete the local day data in local-data mode and the broker-services
// module's start notice. UI thread only.
#pragma once

class CMainFrame;

// The local-data question's rule: the Shanghai composite's local day file
// ends on lastLocal (YYYYMMDD), the trading date is tradingDate. 1 when the
// file ends before the trading date and either the securities list is not
// current, the time (minutes of the day) is after 15:40, or the file ends
// before the weekday preceding the trading date; else 0.
int LocalDayDataIncomplete(int lastLocal, int tradingDate, int minuteOfDay, int listNotCurrent);

// The start-up checks, in their order: the splash closes and, with user.ini
// [Other] StartTips, the tip of the day opens (command 182); unless offline and unless connect.cfg
// [Other] NoUrgent, the stored server notice is shown (posted, as
// UM_NOTICE_READY with lParam 1); online in local-data mode (user.ini [Other]
// LocalData) with incomplete local day data, the after-hours download is
// offered; the broker-services module is told that the frame exists.
void RunStartupChecks(CMainFrame* frame);
