/*
 * Holds the alert and download switches, all starting at 0, and passes grid tab clicks to the one
 * installed handler; a later install replaces the earlier.
 */
#include "formula/services/formula_hooks.h"

int g_RadarOn = 0;
int g_ConditionWarnOn = 0;
int g_DayDownloadStarted = 0;

namespace {
GridTabMenuHandler g_gridTabMenuHandler = nullptr;
}

void SetGridTabMenuHandler(GridTabMenuHandler handler) { g_gridTabMenuHandler = handler; }

void GridTabMenuCallback(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom,
                         UINT message, int wParam, int lParam) {
  if (g_gridTabMenuHandler) g_gridTabMenuHandler(bar, owner, left, top, right, bottom, message, wParam, lParam);
}
