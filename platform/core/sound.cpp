// Wave sounds through the installed backend.
#include "platform/core/sound.h"

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/core/path.h"

namespace {
// Counts each play request, resolves its path and passes regular files to the installed backend;
// both globals are atomic because requests may come from several threads.
std::atomic<WaveBackend> g_backend{nullptr};
std::atomic<int> g_requests{0};
}  // namespace

void SetWaveBackend(WaveBackend backend) { g_backend = backend; }
int WaveRequestCount() { return g_requests.load(); }

BOOL PlaySoundA(const char* pathUtf8, void*, DWORD) {
  ++g_requests;
  if (!pathUtf8 || !pathUtf8[0]) return FALSE;
  const std::string path = ResolvePath(pathUtf8);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return FALSE;
  // Loaded once, so the null test and the call use the same pointer.
  const WaveBackend b = g_backend.load();
  return b && b(path.c_str()) ? TRUE : FALSE;
}
