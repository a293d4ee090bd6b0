// The main frame's alert engine: created with the frame, fed by the frame's
// watch-list answers (timer 7), its lists closed through UM_MODELESS_CLOSED,
// its logs emptied with the data reload; and the copy of the alert settings
// between the settings files' tables and the engine's records. UI thread only.
#pragma once

class CMainFrame;

// Creates g_WarnEngine for the frame and installs the frame hooks (radar and
// condition quotes, the watch list, the radar units, the list windows, the
// quick orders). A second call for the same frame changes nothing.
void InstallWarnEngine(CMainFrame* frame);
// Deletes the frame's engine (and the lists still open).
void UninstallWarnEngine(CMainFrame* frame);
// The data reload: both logs and the recent big volumes emptied, the
// per-stock formula states dropped (the stock numbers may change).
void ResetWarnEngineData();

// Command 33093: the radar sheet; after OK the offer to switch the radar on,
// the watch list rebuilt and the timer's pass count back to 0.
void RunRadarSettings(CMainFrame& frame);
// Command 33719: the condition sheet; after OK the offer to switch the
// condition alerts on, the watch list rebuilt, the chart page told (2247).
void RunConditionSettings(CMainFrame& frame);
// Command 5350 (Ctrl+Y): dialog 356 for one security, with the new-condition
// check and the extra buttons; the entry appended for it is removed again on
// Cancel, and the stock's entry on a delete request.
void RunStockConditionDialog(CMainFrame& frame, int stockNumber);
