// The terminal's one message box with the program caption, the restriction
// test of the terminal mode, the beep, the message pump of long loops and the
// profile-string reader. UI thread only.
#pragma once
#include "platform/core/message.h"
#include "platform/core/msgbox.h"
#include "platform/core/win_types.h"

// Shows text (UTF-8) with the caption g_AppTitle, or "Kiv" when brandCaption is
// non-zero, through PlatformMessageBox; returns the button chosen (IDOK ...).
// A null text shows an empty box. The owner may be null.
int AppMessageBox(HWND owner, const char* text, UINT type, int brandCaption = 0);

// In terminal mode: tells the user "此功能使用被限制!" and returns 1 (the caller
// stops its command); otherwise 0 and nothing is shown.
int IsFeatureRestricted();

// Two beeps: MB_ICONQUESTION then the simple beep (flag non-zero), or the
// simple beep then MB_ICONINFORMATION (flag 0). The GUI installs the sound;
// without one the beeps are silent.
using BeepBackend = void (*)(UINT type);   // type 0xFFFFFFFF = the simple beep
void SetBeepBackend(BeepBackend backend);
void PlayBeep(int flag);
// One beep of the given type (MB_ICONEXCLAMATION ..., 0xFFFFFFFF the simple beep).
void MessageBeep(UINT type);

// Keeps the windows alive during long loops: dispatches the queued messages
// until the queue is empty and returns 1; returns 0 at once (dropping the
// message taken) when the main frame is not ready. The GUI installs the pump:
// it takes one queued message, dispatches it when `dispatch` is set, and
// returns false when the queue was empty. Without a pump: 1.
using MessagePumpFn = bool (*)(bool dispatch);
void SetMessagePump(MessagePumpFn pump);
int PumpMessages();

// GetPrivateProfileString with the same arguments.
DWORD ReadProfileString(const char* section, const char* key, const char* def, char* out, DWORD size,
                        const char* file);
