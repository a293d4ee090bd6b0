// The questions asked before computations over the local history: whether
// the local day or 5-minute data reach the list date, and the offer of the
// after-hours download. UI thread only.
#pragma once

class CWnd;

// The after-hours download offered: 0 when offline or the user does not
// answer Yes; after Yes the download dialog runs with its automatic start, 1.
int AskDownloadData(CWnd* owner, const char* question);
// Whether a computation over local day (fiveMinute 0) or 5-minute data
// may go on: 1 when the data reach the list date or the user goes on.
int ConfirmLocalDataComplete(CWnd* owner, int fiveMinute);
int ConfirmAutoPage(CWnd* owner);
// The days between the first and the last bar of the local day file of the
// Shanghai composite; 0 when it is missing or holds no whole record.
int GetLocalDayDataAge();
// 1 when the local day file of the Shanghai composite ends before the list
// date (and the weekday after its last bar too): the close offers the download.
int LocalDayDataBehind();
