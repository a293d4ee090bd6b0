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

// The alert settings of the column files (g_ColumnSettings) into the engine's
// records, and back. ReadColumnFiles and WriteColumnFiles call them.
void TakeWarnSettingsFromColumns();
void PutWarnSettingsIntoColumns();
