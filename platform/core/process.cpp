// Starting outside programs with an argument vector; no shell ever sees them.
#include "platform/core/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/core/path.h"

extern char** environ;

namespace {

std::atomic<ProcessLauncher> g_launcher{nullptr};

long SpawnDetached(const std::vector<std::string>& argv, const std::string& workDir) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::string program = argv[0];
  const bool hasFolder = program.find('/') != std::string::npos || program.find('\\') != std::string::npos;
  if (hasFolder) program = ResolvePath(program);

  std::string dir;
  if (!workDir.empty()) {
    dir = ResolvePath(workDir);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  args.push_back(program.data());
  for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // Its own session: our terminal's signals do not reach it, as with a
  // program started from the desktop.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  bool ok = true;
  if (!dir.empty()) ok = posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) == 0;

  pid_t pid = -1;
  int rc = -1;
  if (ok) {
    rc = hasFolder ? posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ)
                   : posix_spawnp(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;

  // The child runs on its own; a waiter collects its exit so it never stays a zombie.
  try {
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the child still runs; it is collected at our exit.
  }
  return (long)pid;
}

}  // namespace

long StartProcess(const std::vector<std::string>& argv, const std::string& workDir) {
  if (ProcessLauncher l = g_launcher.load()) return l(argv, workDir);
  return SpawnDetached(argv, workDir);
}

bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  // A leading '-' would read as an option of xdg-open.
  std::string arg = target[0] == '-' ? "./" + target : target;
  return StartProcess({"xdg-open", arg}) > 0;
}

void SetProcessLauncher(ProcessLauncher launcher) { g_launcher.store(launcher); }
