// Real proxy servers for the tests (dante's danted, tinyproxy): a free
// loopback port, and a server process in a process group of its own that is
// ended (the whole group) when the object goes.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/hq_socket.h"

extern char** environ;

namespace kvtest {

// A loopback port nobody listens on at the moment.
inline int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
  const SOCKET s = ConnectSocket("127.0.0.1", port, 200);
  if (s == INVALID_SOCKET) return false;
  CloseSocket(s);
  return true;
}

class CProxyProcess {
public:
  ~CProxyProcess() { Stop(); }
  // Starts args (the program's path first) with its output appended to log;
  // true once it accepts connections on port (within 10 s).
  bool Start(const std::vector<std::string>& args, int port, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&at, 0);
    const int rc = posix_spawn(&m_pid, argv[0], &fa, &at, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    if (rc != 0) {
      m_pid = -1;
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (Accepts(port)) return true;
      int st = 0;
      if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Stop() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int st = 0;
    while (waitpid(m_pid, &st, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(m_pid, 0) == 0 || kill(-m_pid, 0) == 0) {
      kill(-m_pid, SIGKILL);
      waitpid(m_pid, &st, 0);
    }
    m_pid = -1;
  }

private:
  pid_t m_pid = -1;
};

}  // namespace kvtest
