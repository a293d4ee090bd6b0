// The settings that hold the cipher keys of each role.
#include "common/blowfish.h"

#include <mutex>

#include "platform/core/profile.h"

namespace {
// Keeps the settings file path under a mutex and looks up keys there, falling back to the caller's
// built-in key. GetCipherKey copies the path under the lock and reads the file after releasing it.
std::mutex g_keyFileLock;
std::string g_keyFile;
}  // namespace

void SetCipherKeyFile(const std::string& winPath) {
  std::lock_guard<std::mutex> lock(g_keyFileLock);
  g_keyFile = winPath;
}

std::string GetCipherKey(const char* role, const char* builtinKey) {
  std::string file;
  {
    std::lock_guard<std::mutex> lock(g_keyFileLock);
    file = g_keyFile;
  }
  const std::string def = builtinKey ? builtinKey : "";
  if (file.empty() || !role || !*role) return def;
  std::string v = ProfileGetString("CipherKeys", role, def.c_str(), file);
  return v.empty() ? def : v;
}
