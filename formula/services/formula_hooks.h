// State and hooks of the formula, screening and alert code that the lower
// layers read or call: the alert switches, the download flag of the clever
// screening, and the tab-menu callback every grid sets on its tab bar.
#pragma once
#include "platform/core/win_types.h"

class CSwitchEx;
class CWnd;

// The radar alert and condition alert switches (status window fields 5 and 6).
extern int g_RadarOn;
extern int g_ConditionWarnOn;
// Set by the day-bar step of the after-hours download; read and cleared by the
// clever screening run.
extern int g_DayDownloadStarted;

// The click callback of the grid tab bars: builds the pop-up menu chosen by
// lParam under the clicked tab (rectangle in the bar's client coordinates) and
// lets owner receive the chosen command. Runs the handler installed with
// SetGridTabMenuHandler; does nothing while none is installed. UI thread only.
void GridTabMenuCallback(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom,
                         UINT message, int wParam, int lParam);
using GridTabMenuHandler = void (*)(CSwitchEx* bar, CWnd* owner, int left, int top, int right,
                                    int bottom, UINT message, int wParam, int lParam);
// Installs the menu builder (null removes it).
void SetGridTabMenuHandler(GridTabMenuHandler handler);
