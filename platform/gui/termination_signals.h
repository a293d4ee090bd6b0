// Termination signals (SIGTERM, SIGHUP, SIGINT) as a call on the UI thread:
// the session's end or a kill asks the program to close as its own exit
// does, so that what it keeps on exit is written. A second signal while the
// close runs ends the process at once.
#pragma once
#include <functional>

// Installs the handlers once (later calls replace the call); onSignal runs on
// the UI thread's event loop. False when the handlers could not be set.
bool WatchTerminationSignals(std::function<void()> onSignal);
