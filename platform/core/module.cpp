// Run-time modules: shared libraries found by name in the program's folder.
#include "platform/core/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/core/path.h"

namespace {

// Turns a Windows-style module name into the path of a shared library, opens it with dlopen and
// hands out that handle as an HMODULE, which GetProcAddress and FreeModule cast back. LoadModule
// copies the folder held under g_dirMutex and passes it to LoadModuleFrom, which checks the name,
// settles the folder and tries several file names there. Failed loads and look-ups leave their
// reason in t_lastError; it is per thread, so GetModuleError must run on the thread that failed.
thread_local std::string t_lastError;
std::mutex g_dirMutex;
std::string g_moduleDir;


char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsRegular(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of folder dir named file: exactly, else the first entry (in name
// order) that matches without case.
std::string FindInDir(const std::string& dir, const std::string& file) {
  if (IsRegular(dir + file)) return dir + file;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (!EqualNoCase(n, file) || !IsRegular(dir + n)) continue;
    if (best.empty() || n < best) best = n;
  }
  closedir(d);
  return best.empty() ? std::string() : dir + best;
}

HMODULE Fail(std::string why) {
  t_lastError = std::move(why);
  return nullptr;
}

}  // namespace

HMODULE LoadModuleFrom(const std::string& dirIn, const std::string& nameIn) {
  std::string name = nameIn;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name.back() == '/') return Fail("no module name given");
  if (name[0] == '/' || (name.size() > 1 && name[1] == ':')) return Fail("module name must not be a full path: " + nameIn);
  // A name may lead through sub-folders of the module folder, never above it.
  std::string sub, base = name;
  if (std::size_t slash = name.rfind('/'); slash != std::string::npos) {
    sub = name.substr(0, slash + 1);
    base = name.substr(slash + 1);
    // sub ends in '/', so find always succeeds. Whole components are compared: "a/../" is refused
    // at its second one, while "a..b/" passes.
    for (std::size_t i = 0; i < sub.size();) {
      std::size_t j = sub.find('/', i);
      if (sub.compare(i, j - i, "..") == 0) return Fail("module name must stay inside its folder: " + nameIn);
      i = j + 1;
    }
  }

  std::string dir = dirIn.empty() ? ProgramDir() : dirIn;
  dir = ResolvePath(WithTrailingBackslash(dir) + sub);
  if (dir.empty() || dir.back() != '/') dir += '/';
  // A relative folder, such as ProgramDir's "./" fallback, is made absolute; realpath drops the
  // trailing slash, so it is put back.
  if (dir[0] != '/') {
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) return Fail("module folder not found: " + dir);
    dir = std::string(real) + "/";
  }

  // "Wendal.dll", "Wendal", "libWendal.so" and "Wendal.so" all name one module.
  std::string stem = base;
  if (EndsWithNoCase(stem, ".dll")) stem.resize(stem.size() - 4);
  else if (EndsWithNoCase(stem, ".so")) {
    stem.resize(stem.size() - 3);
    // The size check keeps "lib.so" from ending up with an empty stem.
    if (StartsWithNoCase(stem, "lib") && stem.size() > 3) stem.erase(0, 3);
  }
  // Order decides when several exist: "Wendal.dll" tries libWendal.so, Wendal.so, then Wendal.dll
  // itself.
  std::vector<std::string> candidates = {"lib" + stem + ".so", stem + ".so", base};
  std::string path;
  for (const std::string& c : candidates) {
    path = FindInDir(dir, c);
    if (!path.empty()) break;
  }
  if (path.empty()) return Fail("module " + nameIn + " not found in " + dir);

  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps the
  // module's symbols out of later libraries' look-ups.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    return Fail("module " + path + " failed to load: " + (e ? e : "unknown error"));
  }
  t_lastError.clear();
  return reinterpret_cast<HMODULE>(h);
}

HMODULE LoadModule(const std::string& name) {
  std::string dir;
  {
    // Only the copy is made under the lock: dlopen runs the library's initialisers, and one that
    // called back into LoadModule would deadlock on a held mutex.
    std::lock_guard<std::mutex> lock(g_dirMutex);
    dir = g_moduleDir;
  }
  return LoadModuleFrom(dir, name);
}

void* GetProcAddress(HMODULE m, const char* name) {
  if (!m || !name || !*name) {
    t_lastError = "no module or no entry point name";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(reinterpret_cast<void*>(m), name);
  if (!p) {
    const char* e = dlerror();
    t_lastError = std::string("entry point ") + name + " not found" + (e ? std::string(": ") + e : std::string());
  }
  return p;
}

void FreeModule(HMODULE m) {
  // dlopen counts references, so each successful load needs its own FreeModule.
  if (m) dlclose(reinterpret_cast<void*>(m));
}

// A successful load clears the text but a successful GetProcAddress does not, so test the returned
// pointer first.
std::string GetModuleError() { return t_lastError; }

void SetModuleDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_dirMutex);
  g_moduleDir = dir;
}
