// The message box behind AppMessageBox: flags and results with Win32 values,
// a backend the GUI installs, and a hook for tests that records the call.
#pragma once
#include <functional>
#include <string>
#include "platform/core/win_types.h"

enum : UINT {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200, MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
  MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// text and caption are UTF-8. Returns the ID of the chosen button.
using MessageBoxBackend = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
// The GUI installs a modal dialog; tests install a recorder. With none
// installed, the text goes to stderr and the default button's ID comes back.
void SetMessageBoxBackend(MessageBoxBackend backend);
int PlatformMessageBox(const std::string& text, const std::string& caption, UINT type);
// The button a box of this type returns when nobody answers (its default button).
int DefaultMessageBoxResult(UINT type);
