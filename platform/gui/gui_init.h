// One call that wires the platform layer to Qt once the QApplication exists.
#pragma once

// Installs Qt's Chinese catalogues, the Qt event-loop dispatcher (sends, posts and timers run on the
// calling thread, which must be the GUI thread), the Qt message box and the
// menu tracker.
// Calling it again changes nothing.
void PlatformGuiInit();
