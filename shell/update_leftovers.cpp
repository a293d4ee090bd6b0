// Moving user files into the per-user folder and taking over a downloaded
// resource bundle.
#include "shell/update_leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "common/globals.h"

namespace fs = std::filesystem;

namespace {

const char* const kUserFiles[] = {"user.ini",  "simuser.ini", "user_def.ini", "syscomm.ini",  "usercomm.ini", "Scheme.dat",
                                  "PriCS.dat", "PriGS.dat",   "morehint.htm", "stdqs.cfg", "gridtab.dat"};

bool LowerEndsWith(const std::string& s, const char* suffix) {
  std::size_t n = std::char_traits<char>::length(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// Copies every regular file of the home folder whose name passes the test
// into dest when dest has no file of that name; the home copy stays.
template <class Match>
void CopyMissing(const std::string& destWin, Match match) {
  std::error_code ec;
  fs::path home = ResolvePath(g_HomePath);
  for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    if (e.is_symlink(ec) || !e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    if (!match(Lower(name))) continue;
    std::string target = destWin + name;
    if (FileExists(target)) continue;
    CopyDataFile(g_HomePath + name, target);
  }
}

}  // namespace

namespace {

// Whether a data file may go over target: a regular file (not a link), not
// the target itself, and a target that is missing or writable.
bool MayReplace(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(from, ec)) || !fs::is_regular_file(from, ec)) return false;
  if (fs::exists(to, ec)) {
    if (fs::equivalent(from, to, ec) || ec) return false;
    // A read-only target is kept (by its mode: even a user who may override it does not).
    if ((fs::status(to, ec).permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  }
  return true;
}

}  // namespace

bool CopyDataFile(const std::string& fromWin, const std::string& toWin) {
  const fs::path from = ResolvePath(fromWin), to = ResolvePath(toWin);
  if (!MayReplace(from, to)) return false;
  // Copied piece by piece, whatever its size; the target is replaced only
  // when every byte of the source arrived.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  CAtomicFile out;
  bool ok = out.Open(toWin);
  std::vector<char> buf(1 << 20);
  long long copied = 0;
  while (ok) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    copied += n;
    ok = out.Write(buf.data(), (std::size_t)n);
  }
  struct stat after;
  if (ok && (::fstat(fd, &after) != 0 || after.st_size != st.st_size || copied != (long long)st.st_size)) ok = false;
  ::close(fd);
  if (!ok) {
    out.Abort();
    return false;
  }
  return out.Commit();
}

bool MoveDataFile(const std::string& fromWin, const std::string& toWin) {
  const fs::path from = ResolvePath(fromWin), to = ResolvePath(toWin);
  if (!MayReplace(from, to)) return false;
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  // Within one file system the file is renamed: nothing is copied at all.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems: copied whole, compared by size, then the source goes.
  if (!CopyDataFile(fromWin, toWin)) return false;
  std::error_code e1, e2;
  const auto a = fs::file_size(from, e1), b = fs::file_size(to, e2);
  if (e1 || e2 || a != b) return false;
  return RemoveFile(fromWin);
}

void CleanUpdateLeftovers() {
  // The upgrade program replaces itself; the terminal never moves programs.
  for (const char* name : kUserFiles) {
    std::string from = g_HomePath + name;
    if (!FileExists(from)) continue;
    MoveDataFile(from, g_PrivatePath + name);
  }
  CopyMissing(g_PrivatePath + "pad\\", [](const std::string& n) { return LowerEndsWith(n, ".sp"); });
  CopyMissing(g_PrivatePath, [](const std::string& n) {
    return LowerEndsWith(n, ".cfg") && n.find("tree") != std::string::npos;
  });
  // The proxy settings move from connect.cfg into usercomm.ini with the
  // connection settings' own reader.
}

void TakeOverResourceUpdate(const std::string& resBundleFile) {
  // A resource bundle holds data only; anything else is never taken over.
  if (!LowerEndsWith(resBundleFile, ".rcc") || resBundleFile.find_first_of("\\/") != std::string::npos) return;
  std::string from = g_PrivatePath + resBundleFile;
  if (!FileExists(from)) return;
  MoveDataFile(from, g_HomePath + resBundleFile);
}
