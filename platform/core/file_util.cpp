// Whole-file reads and atomic replacement of files.
#include "platform/core/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/path.h"

namespace {

std::string FolderOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
}

thread_local unsigned t_syncs = 0;   // fsync calls of this thread

// The last failed atomic write of this thread: errno and target. Plain
// storage only: a thread-local with a destructor would register it on first
// use, under the loader's lock, in whatever thread (the writer's too) and at
// whatever moment, which a fork must never catch.
thread_local int t_lastWriteErrno = 0;
thread_local char t_lastFailedPath[4096];

void NoteFailure(const std::string& target, int err) {
  t_lastWriteErrno = err ? err : EIO;
  const std::size_t n = std::min(target.size(), sizeof t_lastFailedPath - 1);
  std::memcpy(t_lastFailedPath, target.data(), n);
  t_lastFailedPath[n] = 0;
}

int Sync(int fd) {
  ++t_syncs;
  return fsync(fd);
}

void SyncFolder(const std::string& dir) {
  // Makes a rename in the folder durable (best effort).
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    Sync(dfd);
    close(dfd);
  }
}

// The writer thread of WriteFileAtomicLater: it syncs each written temporary,
// renames it over its target, and syncs the folders of a run of writes once
// when the queue runs dry. A target keeps its old content until its new one
// is on disk, so a crash at any point leaves one whole version.
class CWriteBehind {
public:
  static CWriteBehind& Get() {
    // Never destroyed: writes may still be handed over while the program's
    // other objects go away; the exit handler waits for them.
    static const bool once = [] {
      s_instance.store(new CWriteBehind, std::memory_order_release);
      // A child made by fork has no writer thread: it starts with a writer
      // of its own (the parent's queue stays the parent's, its lock may have
      // been held at the fork).
      pthread_atfork(nullptr, nullptr, [] {
        s_inherited = s_instance.load(std::memory_order_relaxed);   // kept, never used
        s_instance.store(new CWriteBehind, std::memory_order_release);
        s_started.store(false, std::memory_order_release);
      });
      return true;
    }();
    (void)once;
    return *s_instance.load(std::memory_order_acquire);
  }
  static bool Started() { return s_started.load(std::memory_order_acquire); }

  void Add(int fd, std::string temp, std::string target) {
    std::unique_lock<std::mutex> lk(m_mu);
    DropQueued(target);
    m_newest[target] = temp;
    m_queue.push_back(Item{fd, std::move(temp), std::move(target)});
    if (!Started()) {
      std::thread([this] { Run(); }).detach();
      s_started.store(true, std::memory_order_release);
      static const bool atExit = [] { return std::atexit([] { FlushAtomicWrites(); }) == 0; }();
      (void)atExit;
    }
    m_work.notify_one();
  }

  // Before target is written or removed by other means: a queued write of it
  // is dropped, one in progress is waited for.
  void Supersede(const std::string& target) {
    std::unique_lock<std::mutex> lk(m_mu);
    DropQueued(target);
    m_idle.wait(lk, [&] { return m_current != target; });
    m_newest.erase(target);
  }

  void WaitFor(const std::string& target) {
    std::unique_lock<std::mutex> lk(m_mu);
    m_idle.wait(lk, [&] {
      return m_current != target &&
             std::none_of(m_queue.begin(), m_queue.end(), [&](const Item& i) { return i.target == target; });
    });
  }

  bool Flush(std::vector<std::string>* failed) {
    std::unique_lock<std::mutex> lk(m_mu);
    m_idle.wait(lk, [&] { return m_queue.empty() && !m_busy; });
    const bool ok = m_failedTargets.empty();
    if (failed) *failed = std::move(m_failedTargets);
    m_failedTargets.clear();
    return ok;
  }

  int Pending() {
    std::lock_guard<std::mutex> lk(m_mu);
    return (int)m_queue.size() + (m_current.empty() ? 0 : 1);
  }

  // True for the temporary of a write still queued or in progress.
  bool Holds(const std::string& temp) {
    std::lock_guard<std::mutex> lk(m_mu);
    for (const auto& [target, t] : m_newest)
      if (t == temp) return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Item& i) { return i.temp == temp; });
  }

  // The temporary that holds the newest content of target; empty when none.
  std::string Newest(const std::string& target) {
    std::lock_guard<std::mutex> lk(m_mu);
    auto it = m_newest.find(target);
    return it == m_newest.end() ? std::string() : it->second;
  }

private:
  struct Item {
    int fd;
    std::string temp, target;
  };

  void DropQueued(const std::string& target) {
    for (auto it = m_queue.begin(); it != m_queue.end();) {
      if (it->target != target) {
        ++it;
        continue;
      }
      close(it->fd);
      unlink(it->temp.c_str());
      it = m_queue.erase(it);
    }
  }

  void Run() {
    std::unique_lock<std::mutex> lk(m_mu);
    for (;;) {
      m_work.wait(lk, [&] { return !m_queue.empty(); });
      m_busy = true;
      std::set<std::string> folders;
      while (!m_queue.empty()) {
        Item it = std::move(m_queue.front());
        m_queue.pop_front();
        m_current = it.target;
        lk.unlock();
        bool ok = Sync(it.fd) == 0;
        ok = close(it.fd) == 0 && ok;
        ok = ok && rename(it.temp.c_str(), it.target.c_str()) == 0;
        if (ok) folders.insert(FolderOf(it.target));
        else unlink(it.temp.c_str());
        lk.lock();
        auto n = m_newest.find(it.target);
        if (n != m_newest.end() && n->second == it.temp) m_newest.erase(n);
        if (!ok && std::find(m_failedTargets.begin(), m_failedTargets.end(), it.target) == m_failedTargets.end())
          m_failedTargets.push_back(it.target);
        m_current.clear();
        m_idle.notify_all();
      }
      lk.unlock();
      for (const std::string& dir : folders) SyncFolder(dir);
      lk.lock();
      if (m_queue.empty()) {
        m_busy = false;
        m_idle.notify_all();
      }
    }
  }

  static std::atomic<bool> s_started;
  static std::atomic<CWriteBehind*> s_instance;
  static CWriteBehind* s_inherited;   // a forked child's copy of its parent's writer
  std::mutex m_mu;
  std::condition_variable m_work, m_idle;
  std::deque<Item> m_queue;
  std::map<std::string, std::string> m_newest;   // target -> temporary with its newest content
  std::string m_current;                         // the target being synced and renamed
  bool m_busy = false;
  std::vector<std::string> m_failedTargets;   // writes that failed since the last flush
};

std::atomic<bool> CWriteBehind::s_started{false};
std::atomic<CWriteBehind*> CWriteBehind::s_instance{nullptr};
CWriteBehind* CWriteBehind::s_inherited = nullptr;

// The target as CAtomicFile::Open names it.
std::string TargetPath(const std::string& winPath) {
  std::string target = ResolvePath(winPath);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  return target;
}

}  // namespace

bool WriteFileAtomicLater(const std::string& winPath, std::string_view data) {
  CAtomicFile f;
  if (!f.Open(winPath)) return false;
  if (!f.Write(data.data(), data.size())) return false;
  return f.CommitLater();
}

bool FlushAtomicWrites(std::vector<std::string>* failed) {
  if (failed) failed->clear();
  return CWriteBehind::Started() ? CWriteBehind::Get().Flush(failed) : true;
}

unsigned FileSyncsOfThisThread() { return t_syncs; }

int LastAtomicWriteError() { return t_lastWriteErrno; }

std::string LastAtomicWriteFailurePath() { return t_lastFailedPath; }

void ClearLastAtomicWriteError() {
  t_lastWriteErrno = 0;
  t_lastFailedPath[0] = 0;
}

bool IsDiskFullError(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

int PendingAtomicWrites() { return CWriteBehind::Started() ? CWriteBehind::Get().Pending() : 0; }

void DiscardAtomicWrite(const std::string& winPath) {
  if (CWriteBehind::Started() && !winPath.empty()) CWriteBehind::Get().Supersede(TargetPath(winPath));
}

std::string MoveFileAside(const std::string& winPath) {
  if (winPath.empty()) return std::string();
  // Beside the file as it is spelt on disk.
  const std::string real = ResolvePath(winPath);
  std::string aside = real + ".bad";
  for (int n = 1; n < 100 && (FileExists(aside) || DirExists(aside)); ++n) aside = real + ".bad" + std::to_string(n);
  if (FileExists(aside) || DirExists(aside) || !RenameFile(real, aside)) return std::string();
  return aside;
}

bool IsAtomicWriteTemporary(const std::string& name) {
  // "." + the target's name + ".tmp-" + the six characters mkostemp adds.
  constexpr std::size_t kTag = 5, kRandom = 6;
  if (name.size() < 1 + 1 + kTag + kRandom || name[0] != '.') return false;
  const std::size_t tag = name.size() - kRandom - kTag;
  if (name.compare(tag, kTag, ".tmp-") != 0) return false;
  for (std::size_t i = name.size() - kRandom; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

namespace {

int RemoveTemporariesIn(const std::string& dir, int depthLeft) {
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  std::vector<std::string> folders;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;   // links are never followed
    if (S_ISDIR(st.st_mode)) {
      if (depthLeft > 0) folders.push_back(path);
    } else if (S_ISREG(st.st_mode) && IsAtomicWriteTemporary(name) &&
               !(CWriteBehind::Started() && CWriteBehind::Get().Holds(path)) && unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  closedir(d);
  for (const std::string& f : folders) removed += RemoveTemporariesIn(f, depthLeft - 1);
  return removed;
}

}  // namespace

int RemoveStaleAtomicTemporaries(const std::string& winFolder, int depth) {
  if (winFolder.empty()) return 0;
  std::string dir = ResolvePath(winFolder);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return RemoveTemporariesIn(dir, std::max(0, depth));
}

bool CAtomicFile::SetMode(unsigned mode) { return m_fd >= 0 && fchmod(m_fd, (mode_t)mode) == 0; }

void WaitForAtomicWrite(const std::string& winPath) {
  if (CWriteBehind::Started() && !winPath.empty()) CWriteBehind::Get().WaitFor(TargetPath(winPath));
}

bool ReadWholeFile(const std::string& winPath, std::string* out, std::size_t maxBytes) {
  if (!out) return false;
  out->clear();
  if (winPath.empty()) return false;
  int fd = -1;
  // A write still on its way to disk: its temporary holds the newest content
  // (gone once renamed, and then the file itself has it).
  if (CWriteBehind::Started()) {
    const std::string newest = CWriteBehind::Get().Newest(TargetPath(winPath));
    if (!newest.empty()) fd = open(newest.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) fd = open(ResolvePath(winPath).c_str(), O_RDONLY | O_CLOEXEC);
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

bool IsReadOnlyFile(const std::string& winPath) {
  if (winPath.empty()) return false;
  const std::string target = ResolvePath(winPath);
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0;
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
  if (!dir.empty() && !MakeDirs(dir)) {
    NoteFailure(target, errno);
    return false;
  }

  std::string templ = dir + "." + base + ".tmp-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    NoteFailure(target, errno);
    return false;
  }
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
      NoteFailure(m_target, errno);
      m_failed = true;
      return false;
    }
    p += n;
    len -= (std::size_t)n;
  }
  return true;
}

bool CAtomicFile::CommitLater() {
  if (m_fd < 0) return false;
  if (m_failed) {
    Abort();
    return false;
  }
  const int fd = m_fd;
  m_fd = -1;
  CWriteBehind::Get().Add(fd, std::move(m_temp), std::move(m_target));
  m_temp.clear();
  m_target.clear();
  return true;
}

bool CAtomicFile::Commit() {
  if (m_fd < 0) return false;
  // A write of the same file still queued would land after this one.
  if (CWriteBehind::Started()) CWriteBehind::Get().Supersede(m_target);
  if (m_failed || Sync(m_fd) != 0) {
    if (!m_failed) NoteFailure(m_target, errno);
    Abort();
    return false;
  }
  int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0 || rename(m_temp.c_str(), m_target.c_str()) != 0) {
    NoteFailure(m_target, errno);
    unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
    return false;
  }
  SyncFolder(FolderOf(m_target));   // the rename itself durable
  t_lastWriteErrno = 0;
  t_lastFailedPath[0] = 0;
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
