// The per-folder instance lock and its close channel.
#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <cstdio>
#include <cstdlib>

#include "common/local_link.h"
#include "platform/core/path.h"

namespace {

// Allows one running copy per home folder and lets a later copy ask the holder to quit. The
// folder's canonical path is hashed into a base name shared by the lock file and the local socket,
// so different spellings of one path meet at the same lock. Acquire has to succeed before Listen,
// which replaces the socket on the strength of holding the lock. TellRunningCopyToClose is the
// client side: it sends one line and waits for the answer.
std::string CanonicalFolder(const std::string& homePath) {
  std::string p = ResolvePath(homePath);
  char real[4096];
  if (::realpath(p.c_str(), real)) p = real;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The multiplication wraps modulo 2^64 by design. Changing either constant changes the file names,
// and copies using the old names would no longer be noticed.
std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The newline is part of the request: the listener waits for a complete line and compares all of
// it.
const char kCloseRequest[] = "_CLOSECLIENT\n";

}  // namespace

CInstanceLock::CInstanceLock() = default;
CInstanceLock::~CInstanceLock() { Release(); }

namespace {

std::string BaseIn(std::string dir, const std::string& homePath) {
  if (dir.empty()) return std::string();
  // Sixteen hex digits and the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)Fnv1a(CanonicalFolder(homePath)));
  if (dir.back() != '/') dir += '/';
  return dir + "kivw-" + hex;
}

}  // namespace

std::string CInstanceLock::BaseName(const std::string& homePath) { return BaseIn(RuntimeDir(), homePath); }

bool CInstanceLock::Acquire(const std::string& homePath) {
  if (m_fd >= 0) return true;
  const std::string base = folder.empty() ? BaseName(homePath) : BaseIn(folder, homePath);
  if (base.empty()) return false;
  // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited one would hold
  // the lock after this process ends. O_NOFOLLOW makes the open fail if the name is a symbolic
  // link.
  int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // The folder the lock stands for, for whoever looks at the file.
  std::string text = CanonicalFolder(homePath) + " Kivw Mutex\n";
  // Emptied only once the lock is held, so a copy that fails to get it cannot wipe the holder's
  // text.
  if (::ftruncate(fd, 0) == 0) {
    ssize_t w = ::write(fd, text.data(), text.size());
    (void)w;
  }
  m_fd = fd;
  m_base = base;
  return true;
}

void CInstanceLock::Release() {
  // The socket goes before the lock. The other way round, a new holder could already be listening
  // under this name when close removes the socket.
  if (m_server) {
    m_server->close();
    m_server.reset();
  }
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
}

bool CInstanceLock::Listen(std::function<void()> onClose) {
  if (m_fd < 0) return false;
  m_onClose = std::move(onClose);
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  QString name = QString::fromStdString(m_base + ".sock");
  QLocalServer::removeServer(name);   // a socket left by a copy that died; we hold the lock
  if (!m_server->listen(name)) {
    m_server.reset();
    return false;
  }
  QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this]() {
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
      // Only a copy of this user may ask us to close.
      if (!LocalPeerIsThisUser((int)s->socketDescriptor())) {
        ++refusedPeers;
        s->abort();
        s->deleteLater();
        continue;
      }
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QLocalSocket::readyRead, s, [this, s]() {
        // Data may arrive in pieces; an incomplete line waits for the next readyRead.
        if (!s->canReadLine()) {
          if (s->bytesAvailable() > 64) s->disconnectFromServer();   // not a request of ours
          return;
        }
        QByteArray line = s->readLine(64);
        if (line == kCloseRequest) {
          s->write("OK\n");
          // The answer is pushed out before the callback, which may begin shutting the program
          // down.
          s->flush();
          if (m_onClose) m_onClose();
        }
        s->disconnectFromServer();
      });
    }
  });
  return true;
}

bool CInstanceLock::TellRunningCopyToClose(const std::string& homePath) {
  const std::string base = BaseName(homePath);
  if (base.empty()) return false;
  QLocalSocket s;
  s.connectToServer(QString::fromStdString(base + ".sock"));
  if (!s.waitForConnected(2000)) return false;
  s.write(kCloseRequest);
  if (!s.waitForBytesWritten(2000)) return false;
  // True means the request was accepted, not that the other copy has gone; its lock may still be
  // held for a while. The three waits can block for up to 9 seconds in total.
  bool ok = s.waitForReadyRead(5000) && s.readLine(8) == "OK\n";
  s.disconnectFromServer();
  return ok;
}
