#include "common/state/main_window.h"

namespace {
HWND g_mainWindow = nullptr;
}

HWND GetMainWindowHandle() { return IsWindow(g_mainWindow) ? g_mainWindow : nullptr; }
void SetMainWindowHandle(HWND main) { g_mainWindow = main; }
