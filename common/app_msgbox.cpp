// The message box and the small user-feedback helpers (see app_msgbox.h).
#include "common/app_msgbox.h"

#include <cstring>
#include <string>
#include "platform/core/profile.h"
#include "common/state/shell_state.h"

namespace {
// Routes message boxes, beeps and message pumping to the platform or to callbacks that the GUI
// installs. Until a callback is set, beeps do nothing and the pump reports an empty queue.
BeepBackend g_beep = nullptr;
MessagePumpFn g_pump = nullptr;
}  // namespace

int AppMessageBox(HWND owner, const char* text, UINT type, int brandCaption) {
  (void)owner;   // the platform box is modal to the whole program
  // strnlen bounds the read, so a title that fills its array without a NUL is still taken
  // correctly.
  std::string caption = brandCaption ? std::string("Kiv")
                                     : std::string(g_AppTitle, strnlen(g_AppTitle, sizeof g_AppTitle));
  return PlatformMessageBox(text ? std::string(text) : std::string(), caption, type);
}

int IsFeatureRestricted() {
  if (!g_TerminalMode) return 0;
  AppMessageBox(nullptr, "此功能使用被限制!", MB_ICONWARNING, 0);
  return 1;
}

void SetBeepBackend(BeepBackend backend) { g_beep = backend; }

void MessageBeep(UINT type) {
  if (g_beep) g_beep(type);
}

void PlayBeep(int flag) {
  if (!g_beep) return;
  if (flag) {
    g_beep(MB_ICONQUESTION);
    g_beep(0xFFFFFFFFu);
  } else {
    g_beep(0xFFFFFFFFu);
    g_beep(MB_ICONINFORMATION);
  }
}

void SetMessagePump(MessagePumpFn pump) { g_pump = pump; }

int PumpMessages() {
  if (!g_pump) return 1;
  for (;;) {
    // Read again for each message, because dispatching one may change the flag. An empty queue
    // still returns 1 when the frame is not ready.
    const bool ready = g_MainFrameReady != 0;
    if (!g_pump(ready)) return 1;
    if (!ready) return 0;
  }
}

DWORD ReadProfileString(const char* section, const char* key, const char* def, char* out, DWORD size,
                        const char* file) {
  return GetPrivateProfileString(section, key, def, out, size, file);
}
