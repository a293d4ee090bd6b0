/*
 * Keeps the main window handle, a flag and a short text; the flag reads 0 whenever the stored
 * handle no longer names a window.
 */
#include "common/state/main_window.h"

namespace {
HWND g_mainWindow = nullptr;
int g_mainFrameFlag = 0;
std::string g_currentAccount;
}

HWND GetMainWindowHandle() { return IsWindow(g_mainWindow) ? g_mainWindow : nullptr; }
void SetMainWindowHandle(HWND main) { g_mainWindow = main; }

int MainFrameFlag() { return GetMainWindowHandle() && g_mainFrameFlag ? 1 : 0; }
void SetMainFrameFlag(int on) { g_mainFrameFlag = on ? 1 : 0; }

void SetCurrentAccount(const char* text) {
  g_currentAccount.clear();
  if (!text) return;
  // UTF-8: a character is its lead byte and the continuation bytes after it.
  int characters = 0;
  for (const char* p = text; *p; ++p) {
    // Continuation bytes (10xxxxxx) are not counted; the eleventh lead byte ends the copy before
    // it is stored.
    if (((unsigned char)*p & 0xC0) != 0x80 && ++characters > 10) break;
    g_currentAccount.push_back(*p);
  }
}

const std::string& CurrentAccount() { return g_currentAccount; }
