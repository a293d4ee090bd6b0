// Whole-file reads and atomic replacement of files.
#include "platform/core/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/core/path.h"

bool ReadWholeFile(const std::string& winPath, std::string* out, std::size_t maxBytes) {
  if (!out) return false;
  out->clear();
  if (winPath.empty()) return false;
  int fd = open(ResolvePath(winPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  if (S_ISREG(st.st_mode) && st.st_size > 0) out->reserve((std::size_t)std::min<long long>(st.st_size, (long long)maxBytes));
  char buf[65536];
  bool ok = true;
  while (out->size() < maxBytes) {
    std::size_t want = std::min(sizeof buf, maxBytes - out->size());
    ssize_t n = read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    out->append(buf, (std::size_t)n);
  }
  close(fd);
  if (!ok) out->clear();
  return ok;
}

bool WriteFileAtomic(const std::string& winPath, std::string_view data) {
  CAtomicFile f;
  if (!f.Open(winPath)) return false;
  if (!f.Write(data.data(), data.size())) return false;
  return f.Commit();
}

CAtomicFile::~CAtomicFile() { Abort(); }

bool CAtomicFile::Open(const std::string& winPath) {
  Abort();
  if (winPath.empty()) return false;
  std::string target = ResolvePath(winPath);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return false;
  if (!dir.empty() && !MakeDirs(dir)) return false;

  std::string templ = dir + "." + base + ".tmp-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  mode_t mode = 0644;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  fchmod(fd, mode);
  m_fd = fd;
  m_failed = false;
  m_target = target;
  m_temp = buf.data();
  return true;
}

bool CAtomicFile::Write(const void* data, std::size_t len) {
  if (m_fd < 0 || m_failed) return false;
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = write(m_fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_failed = true;
      return false;
    }
    p += n;
    len -= (std::size_t)n;
  }
  return true;
}

bool CAtomicFile::Commit() {
  if (m_fd < 0) return false;
  if (m_failed || fsync(m_fd) != 0) {
    Abort();
    return false;
  }
  int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0 || rename(m_temp.c_str(), m_target.c_str()) != 0) {
    unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
    return false;
  }
  // Make the rename itself durable (best effort).
  std::size_t slash = m_target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : m_target.substr(0, slash + 1);
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  m_temp.clear();
  m_target.clear();
  return true;
}

void CAtomicFile::Abort() {
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  m_target.clear();
  m_failed = false;
}
