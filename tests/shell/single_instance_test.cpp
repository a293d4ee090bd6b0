// The instance lock's close channel: a copy of this user that sends
// "_CLOSECLIENT" makes the holder close; a connection of another user id is
// closed unread and closes nothing.
#include "shell/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A second process asks the holder to close: 0 it answered "OK", 1 the
// connection ended without it, 2 no connection. uid >= 0: it runs as that
// user first (needs root).
pid_t AskToClose(const std::string& sock, int uid) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (uid >= 0 && (::setgid((gid_t)uid) != 0 || ::setuid((uid_t)uid) != 0)) ::_exit(3);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  if (fd < 0 || ::connect(fd, (const sockaddr*)&addr, sizeof addr) != 0) ::_exit(2);
  const char request[] = "_CLOSECLIENT\n";
  if (::write(fd, request, sizeof request - 1) != (ssize_t)(sizeof request - 1)) ::_exit(1);
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) ::_exit(1);
    char buf[16];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, (std::size_t)n);
  }
  ::_exit(got == "OK\n" ? 0 : 1);
}

// Pumps the holder's events until the asking process ends; its exit code, -1 on a time-out.
int Finish(pid_t pid) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(InstanceLock, OnlyACopyOfThisUserMayAskTheHolderToClose) {
  std::string templ = (fs::temp_directory_path() / "kv_lock_XXXXXX").string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  ASSERT_NE(nullptr, ::mkdtemp(buf.data()));
  const std::string dir = buf.data();
  CInstanceLock lock;
  lock.folder = dir;
  ASSERT_TRUE(lock.Acquire(dir + "/home/"));
  int closes = 0;
  ASSERT_TRUE(lock.Listen([&] { ++closes; }));
  std::string sock;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".sock") sock = e.path().string();
  ASSERT_FALSE(sock.empty());

  if (::getuid() == 0) {
    // Another user who can reach the socket (a runtime folder others may
    // enter, as a careless XDG_RUNTIME_DIR would be) is still refused.
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0711));
    ASSERT_EQ(0, ::chmod(sock.c_str(), 0777));
    EXPECT_EQ(1, Finish(AskToClose(sock, 65534))) << "the other user's request was answered (or never connected)";
    EXPECT_EQ(0, closes) << "another user made the holder close";
    EXPECT_EQ(1, lock.refusedPeers);
  }
  EXPECT_EQ(0, Finish(AskToClose(sock, -1)));
  EXPECT_EQ(1, closes);
  lock.Release();
  fs::remove_all(dir);
}

}  // namespace
