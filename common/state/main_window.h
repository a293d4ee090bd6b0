// The application's main window as the lower layers reach it (the framework's
// main window): the shell sets it when its main frame exists and clears it
// when the frame goes. Pop-up windows take it as their owner; modal ones
// disable it. UI thread only.
#pragma once
#include <string>

#include "platform/core/message.h"

// Null while there is no main window.
HWND GetMainWindowHandle();
void SetMainWindowHandle(HWND main);

// 1 while the main frame's Ctrl+Tab window-switch menu is up: the views
// leave their own Tab key alone then. 0 otherwise and without a main window.
int MainFrameFlag();
void SetMainFrameFlag(int on);

// The name of the function last opened from the frame ("财经资讯",
// "闪电委托"): at most 10 characters of text are kept, never a character
// cut in half.
void SetCurrentAccount(const char* text);
const std::string& CurrentAccount();
