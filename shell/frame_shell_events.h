// Messages of the modules to the main window that its other handlers leave:
// the trading module's feedback (its strategy settings changed), the
// information module's mine counts, the quote refresh requests and the
// research-report pages. UI thread only.
#pragma once
#include <cstdint>

#include "platform/core/message.h"

class CMainFrame;

// Private messages handled here (and UM_REFRESH_ALL_STATS, 4059: the frame's
// watch stocks refreshed with the dialog, mode 3 when wParam is set, else 2).
enum : UINT {
  UM_REFRESH_JOB = 4058,        // wParam: a refresh job (refresh_hq_job*), refreshed with the dialog
  UM_RESEARCH_REPORTS = 6054,   // wParam 0 lookup dialog, 1 reports, 2 announcements of the cached codes
};

// The information-mine count of each home stock number (0..5,999); 0 or
// less: not known yet.
inline constexpr int kMineCountMax = 6000;
extern std::int16_t g_MineCounts[kMineCountMax];
// The count of a stock number, 0 outside the table.
int MineCountOf(int stockNumber);
void ClearMineCounts();
// Takes the last count answer of the information module into g_MineCounts;
// entries whose security is not in the table are skipped. Returns how many
// were stored.
int StoreHqMineInfo();

// The ETF funds of the fixed list as a pop-up menu at the cursor (commands
// 33361 + index), and the fund of a command opened in the view: nothing for
// an index outside the list or a fund the securities table lacks (0).
void TrackEtfMenu(CMainFrame* frame);
int OpenEtfFund(UINT command);

// Binds the frame's hooks of the mine poll to the information module.
void InstallFrameShellEvents(CMainFrame* frame);
// 1 when the message was one of those above (with *result set).
int FrameShellEventMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
