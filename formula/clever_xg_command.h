// The signal screening command: runs the signal engine under its progress
// window and, when it has results, opens the signal window with it.
// UI thread only.
#pragma once
#include <functional>

class CWnd;

// The new window (owning its engine), or null when the run gave nothing
// (the local data declined, or stopped before any security). confirmLocalData
// is the question about incomplete local day data (may be empty).
CWnd* OpenSignalScreening(CWnd* owner, const std::function<int(CWnd*, int)>& confirmLocalData);
