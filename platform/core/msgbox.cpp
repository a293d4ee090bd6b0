// The message box behind AppMessageBox, with the GUI's backend or none.
#include "platform/core/msgbox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
MessageBoxBackend g_backend;

}  // namespace

void SetMessageBoxBackend(MessageBoxBackend backend) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_backend = std::move(backend);
}

int PlatformMessageBox(const std::string& text, const std::string& caption, UINT type) {
  MessageBoxBackend backend;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    backend = g_backend;
  }
  if (backend) return backend(text, caption, type);
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return DefaultMessageBoxResult(type);
}

int DefaultMessageBoxResult(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},                    // MB_OK
      {IDOK, IDCANCEL, 0},             // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO, 0},                // MB_YESNO
      {IDRETRY, IDCANCEL, 0},          // MB_RETRYCANCEL
  };
  UINT set = type & 0xF;
  if (set >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
  UINT def = (type & 0xF00) >> 8;   // MB_DEFBUTTON1..3
  // A default button the box does not have falls back to the first one.
  if (def >= 3 || kButtons[set][def] == 0) def = 0;
  return kButtons[set][def];
}
