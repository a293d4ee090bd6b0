#include "common/state/main_window.h"

namespace {
HWND g_mainWindow = nullptr;
int g_mainFrameFlag = 0;
}

HWND GetMainWindowHandle() { return IsWindow(g_mainWindow) ? g_mainWindow : nullptr; }
void SetMainWindowHandle(HWND main) { g_mainWindow = main; }

int MainFrameFlag() { return GetMainWindowHandle() && g_mainFrameFlag ? 1 : 0; }
void SetMainFrameFlag(int on) { g_mainFrameFlag = on ? 1 : 0; }
