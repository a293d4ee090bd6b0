// One running copy per installation folder. The copy that starts first holds
// an exclusive lock (flock) on a file in the per-user runtime folder whose
// name is made from the canonical path of the home folder, so copies in two
// folders run side by side and the lock dies with its process. The holder
// also listens on a local socket of the same name; a later copy of the same
// user can ask it to close by sending the line "_CLOSECLIENT" (connections of
// other user ids are closed unread). The runtime folder is the checked
// private one of RuntimeDir.
#pragma once
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

class CInstanceLock {
public:
  CInstanceLock();
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // Takes the lock of the folder; false when another copy holds it or the
  // lock file cannot be made. Calling it again while held returns true.
  bool Acquire(const std::string& homePath);
  bool IsHeld() const { return m_fd >= 0; }
  // Stops listening and releases the lock (also done by the destructor).
  void Release();
  // Listens for close requests while the lock is held; onClose runs on the
  // user-interface thread (needs a Qt application object). False when the
  // socket cannot be made.
  bool Listen(std::function<void()> onClose);

  // The lock file and socket of a folder (full paths, without extension);
  // "" without a private runtime folder.
  static std::string BaseName(const std::string& homePath);
  // Where this lock keeps its file and socket ("": the runtime folder); set
  // before Acquire.
  std::string folder;
  // Close requests refused because the peer was another user (for tests and the log).
  int refusedPeers = 0;
  // Asks the copy running in the folder to close; true when it took the request.
  static bool TellRunningCopyToClose(const std::string& homePath);

private:
  int m_fd = -1;
  std::string m_base;
  std::unique_ptr<QLocalServer> m_server;
  std::function<void()> m_onClose;
};
