// Windows-style paths on a case-sensitive file system.
#include "platform/core/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Names compare without regard to ASCII case; other bytes (UTF-8) exactly.
bool SameNameNoCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return a[i] == 0 && i == b.size();
}

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The entry of folder dir that matches name without case; the smallest such
// name when several do (so the choice does not depend on folder order).
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (!SameNameNoCase(e->d_name, name)) continue;
    if (!any || std::string(e->d_name) < *found) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

}  // namespace

std::string ResolvePath(const std::string& winPath) {
  if (winPath.empty()) return {};
  std::string p = winPath;
  // A drive letter has no meaning here: "C:\x" is taken from the root.
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) p.erase(0, 2);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty()) return {};

  const bool absolute = p[0] == '/';
  const bool trailing = p.size() > 1 && p.back() == '/';
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < p.size();) {
    std::size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) parts.push_back(p.substr(i, j - i));
    i = j + 1;
  }

  std::string out = absolute ? "/" : "";
  // Fast path: the path exists as written.
  {
    std::string direct = out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) direct += '/';
      direct += parts[i];
    }
    if (parts.empty() || Exists(direct)) {
      if (trailing && !parts.empty()) direct += '/';
      return direct;
    }
  }

  // A new file in a folder that exists as written (the usual case of a file
  // about to be created): only the last name is looked for.
  std::size_t from = 0;
  if (parts.size() > 1) {
    std::string parent = out;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (i) parent += '/';
      parent += parts[i];
    }
    if (Exists(parent)) {
      out = parent + '/';
      from = parts.size() - 1;
    }
  }
  bool parentExists = true;
  for (std::size_t i = from; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string name = part;
    if (parentExists && part != "." && part != "..") {
      std::string candidate = out + part;
      if (!Exists(candidate)) {
        std::string found;
        if (FindNoCase(out, part, &found))
          name = found;
        else
          parentExists = false;   // nothing below a missing folder can exist
      }
    }
    out += name;
    if (i + 1 < parts.size()) out += '/';
  }
  if (trailing) out += '/';
  return out;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  std::size_t skip = 0;
  while (skip < name.size() && IsSep(name[skip])) ++skip;
  if (IsSep(dir.back())) return dir + name.substr(skip);
  return dir + "/" + name.substr(skip);
}

std::string WithTrailingBackslash(const std::string& dir) {
  std::string d = dir;
  while (!d.empty() && IsSep(d.back())) d.pop_back();
  return d + "\\";
}

bool FileExists(const std::string& winPath) {
  struct stat st;
  return !winPath.empty() && stat(ResolvePath(winPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& winPath) {
  struct stat st;
  return !winPath.empty() && stat(ResolvePath(winPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& winPath) {
  if (winPath.empty()) return false;
  std::string p = ResolvePath(winPath);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i != p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long long FileSize(const std::string& winPath) {
  struct stat st;
  if (winPath.empty() || stat(ResolvePath(winPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (long long)st.st_size;
}

bool RemoveFile(const std::string& winPath) {
  if (winPath.empty()) return false;
  std::string p = ResolvePath(winPath);
  struct stat st;
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  return rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

std::string ProgramDir() {
  static const std::string dir = [] {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string("./");
    std::string exe(buf, (std::size_t)n);
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
  }();
  return dir;
}

namespace {

// A folder only we can use: ours, not a link, no access for others.
bool IsPrivateDir(const std::string& p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string ChooseRuntimeDir(const char* xdg) {
  std::string dir;
  // The session's runtime folder only when nobody else may enter it: a
  // folder others can write to would let them put a socket or lock of
  // their own in our place.
  if (xdg && *xdg == '/' && IsPrivateDir(xdg)) {
    dir = xdg;
  } else {
    std::string p = "/tmp/kivw-" + std::to_string((unsigned long)getuid());
    mkdir(p.c_str(), 0700);
    if (IsPrivateDir(p)) {
      dir = p;
    } else {
      // Someone else holds the usual name: take a fresh private folder.
      std::string templ = p + "-XXXXXX";
      std::vector<char> buf(templ.begin(), templ.end());
      buf.push_back('\0');
      if (mkdtemp(buf.data()) && IsPrivateDir(buf.data())) dir = buf.data();
    }
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string RuntimeDir() {
  static std::mutex mu;
  static std::string cached;
  std::lock_guard<std::mutex> lock(mu);
  if (cached.empty()) cached = ChooseRuntimeDir(getenv("XDG_RUNTIME_DIR"));
  return cached;
}
