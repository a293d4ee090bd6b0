// fast-relay [port]: runs the fast-channel relay on 127.0.0.1 until killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "tools/fast-relay/fast_relay.h"

// Starts the relay, prints the port it got, waits in sigwait and stops the relay afterwards.
int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 0;
  CFastRelay relay;
  if (!relay.Start(port)) {
    std::fprintf(stderr, "fast-relay: cannot listen on port %d\n", port);
    return 1;
  }
  std::printf("%d\n", relay.Port());
  // Piped output is fully buffered, so without this a reader would not see the port yet.
  std::fflush(stdout);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int sig = 0;
  sigwait(&set, &sig);
  relay.Stop();
  return 0;
}
